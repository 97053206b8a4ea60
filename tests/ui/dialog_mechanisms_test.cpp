// Scan from the dialog through each transfer mechanism the application can
// negotiate: the image it receives has the dialog's size and type.
#include <gtest/gtest.h>

#include "ids_main_dialog.h"
#include "transfers/scan_images.h"
#include "ui/scan_dialog_fixture.h"

namespace {

// One parameter per run: the name becomes the test-name suffix and the mechanism is negotiated as
// ICAP_XFERMECH.
struct MechanismCase {
    const char* name;
    TW_UINT16 mechanism;
};

class DialogMechanismTest : public ScanDialogTest, public ::testing::WithParamInterface<MechanismCase> {};

TEST_P(DialogMechanismTest, ScanDeliversTheDialogsImage) {
    // 2 x 1.5 inches in grey at 100 dpi, stored by an earlier scan.
    StoreDefaultScanMode(DefaultScanModeBytes(6, 100, 1200, 600, 3600, 2400));
    ASSERT_EQ(app->Open(), kSuccess);
    // The mechanism is set before the source is enabled, and the branch below picks the matching
    // transfer call from the same value.
    ASSERT_EQ(SetOneValue(ICAP_XFERMECH, TWTY_UINT16, GetParam().mechanism), kSuccess);
    ASSERT_EQ(EnableWithUi(), kSuccess);
    Click(IDC_MAIN_SCAN);
    // Pressing Scan must notify the application exactly once that a transfer is ready.
    EXPECT_EQ(NoticesSent(MSG_XFERREADY), 1);

    int width = 0, height = 0, bits = 0;
    if (GetParam().mechanism == TWSX_NATIVE) {
        ScannedImage image;
        ASSERT_EQ(NativeTransfer(&image).rc, TWRC_XFERDONE);
        width = image.width, height = image.height, bits = image.bitsPerPixel;
    } else if (GetParam().mechanism == TWSX_FILE) {
        const std::string path = OriginalPath("dialog-scan.bmp");
        ASSERT_EQ(FileTransfer(path).rc, TWRC_XFERDONE);
        std::vector<uint8_t> bytes = ReadWholeFile(path);
        // The file must hold more than its file header, since decoding starts at the info header
        // right after it.
        ASSERT_GT(bytes.size(), sizeof(BITMAPFILEHEADER));
        ScannedImage image = DecodeDib(bytes.data() + sizeof(BITMAPFILEHEADER), bytes.size() - sizeof(BITMAPFILEHEADER));
        width = image.width, height = image.height, bits = image.bitsPerPixel;
        DeleteFileA(path.c_str());
    } else {
        MemoryImage taken = MemoryTransfer();
        ASSERT_EQ(taken.outcome.rc, TWRC_XFERDONE);
        ASSERT_FALSE(taken.stripHeaders.empty());
        const TW_IMAGEMEMXFER& last = taken.stripHeaders.back();
        // Memory strips arrive top to bottom, so the last strip's YOffset plus Rows is the full
        // height, e.g. YOffset 140 + 10 rows = 150.
        width = int(last.Columns), height = int(last.YOffset + last.Rows);
        // Bits per pixel come from the strip row size: 200 bytes × 8 / 200 columns = 8 for grey.
        bits = int(last.BytesPerRow * 8 / last.Columns);
    }
    // 2 inches at 100 dpi gives 200 columns and 1.5 inches gives 150 lines, whatever the
    // mechanism.
    EXPECT_EQ(width, 200);
    EXPECT_EQ(height, 150);
    EXPECT_EQ(bits, 8);
    // Seeded with a non-zero value so that a zero can only come from EndTransfer writing the
    // remaining count.
    TW_UINT16 count = 0xFFFF;
    EXPECT_EQ(EndTransfer(&count), kSuccess);
    EXPECT_EQ(count, 0);
    EXPECT_NE(Dialog(), nullptr) << "the dialog stays open after a scan";
    EXPECT_EQ(app->Disable(), kSuccess);
    // Disabling after the scan must also let the device go.
    EXPECT_TRUE(DeviceReleased());
}

const MechanismCase kMechanisms[] = {{"Native", TWSX_NATIVE}, {"Memory", TWSX_MEMORY}, {"File", TWSX_FILE}};

// The lambda turns each case's name into the instance name, e.g.
// Mechanisms/DialogMechanismTest.Native.
INSTANTIATE_TEST_SUITE_P(Mechanisms, DialogMechanismTest, ::testing::ValuesIn(kMechanisms),
                         [](const ::testing::TestParamInfo<MechanismCase>& info) { return std::string(info.param.name); });

}  // namespace

namespace {

// An application that lets the user preview in the dialog, takes the close
// request and then scans without the dialog gets a full scan, not one made
// at the preview's device resolution.
TEST_F(ScanDialogTest, AScanWithoutTheDialogAfterAPreviewIsAFullScan) {
    ScanSettings settings;
    settings.dpi = 300;
    // A scan without the dialog at 300 dpi, before any preview, is the reference image.
    OpenAndEnable(settings);
    ScannedImage fresh;
    ASSERT_EQ(NativeTransfer(&fresh).rc, TWRC_XFERDONE);
    TW_UINT16 count = 0xFFFF;
    ASSERT_EQ(EndTransfer(&count), kSuccess);
    ASSERT_EQ(app->Disable(), kSuccess);

    ASSERT_EQ(EnableWithUi(), kSuccess);
    Click(IDC_MAIN_PREVIEW);
    // Disabling here stands in for the application handling the dialog's close request after the
    // preview.
    ASSERT_EQ(app->Disable(), kSuccess);

    ASSERT_EQ(app->EnableWithoutUi(), kSuccess);
    ScannedImage after;
    ASSERT_EQ(NativeTransfer(&after).rc, TWRC_XFERDONE);
    // Equal sizes are asserted first so that indexing fresh.pixels with after's indices stays in
    // range.
    ASSERT_EQ(after.width, fresh.width);
    ASSERT_EQ(after.height, fresh.height);
    int differing = 0;
    for (size_t i = 0; i < after.pixels.size(); ++i) {
        const Rgb a = after.pixels[i], b = fresh.pixels[i];
        differing += a.red != b.red || a.green != b.green || a.blue != b.blue;
    }
    EXPECT_EQ(differing, 0) << "the same chart at the same settings";
    EXPECT_EQ(EndTransfer(&count), kSuccess);
}

}  // namespace
