// The automatic correction: built from a preview DIB through the correction
// library, applied to colour bands in the order the library expects, and
// used by a scan.
#include "scan_engine_fixture.h"

#include <cstring>

#include "device/auto_correction_binding.h"

namespace {

// Tests of the automatic correction. CreateAutoCorrection takes a 24-bit DIB in a global block and
// returns a nonzero handle, with AutoCorrectLib.dll loaded. ApplyAutoCorrection corrects 24-bit
// band lines through that handle. ReleaseAutoCorrection unloads the library, after which
// ApplyAutoCorrection returns 0. Unusable previews give handle 0 and leave the library unloaded. A
// grey scan given a correction handle runs the device in colour but still delivers 8-bit lines.
constexpr int kPreviewWidth = 50, kPreviewHeight = 40;

uint32_t Stride24(int width)
{
    // Rows are padded to whole 32-bit words: 50 pixels take 150 bytes and round to 152, 51 take
    // 153 and round to 156.
    return uint32_t((width * 24 + 31) / 32 * 4);
}

// A preview whose red only spans 100..150 while green and blue span 0..255.
HGLOBAL MakePreview(bool topDown, int bitCount = 24)
{
    const uint32_t stride = Stride24(kPreviewWidth);
    // A 40-byte BITMAPINFOHEADER followed straight by the pixel rows, with no colour table.
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, 40 + stride * kPreviewHeight);
    uint8_t* dib = static_cast<uint8_t*>(GlobalLock(block));
    BITMAPINFOHEADER header{};
    header.biSize = 40;
    header.biWidth = kPreviewWidth;
    // A negative height marks top-down rows; both orders are tested.
    header.biHeight = topDown ? -kPreviewHeight : kPreviewHeight;
    header.biPlanes = 1;
    header.biBitCount = WORD(bitCount);
    std::memcpy(dib, &header, sizeof header);
    for (int y = 0; y < kPreviewHeight; ++y)
        for (uint32_t i = 0; i < stride; ++i) {
            const int x = int(i / 3);
            uint8_t* p = dib + 40 + y * stride + i;
            switch (i % 3) {
            // DIB bytes are blue, green, red. Blue and green sweep the full 0..255 range in
            // opposite directions, while red stays within 100..150. The padding bytes are written
            // by the same pattern.
            case 0: *p = uint8_t((x * 255 / (kPreviewWidth - 1) + y) % 256); break;  // blue
            case 1: *p = uint8_t(255 - (x * 255 / (kPreviewWidth - 1) + y) % 256); break;  // green
            default: *p = uint8_t(100 + (x + y) % 51); break;  // red
            }
        }
    GlobalUnlock(block);
    return block;
}

std::vector<uint8_t> Bytes(HGLOBAL block)
{
    const uint8_t* data = static_cast<const uint8_t*>(GlobalLock(block));
    std::vector<uint8_t> bytes(data, data + GlobalSize(block));
    GlobalUnlock(block);
    return bytes;
}

bool CorrectionLibraryLoaded()
{
    return GetModuleHandleA("AutoCorrectLib.dll") != nullptr;
}

TEST_F(ScanEngineTest, CorrectionFromThePreviewStretchesItsNarrowChannel)
{
    for (bool topDown : {true, false}) {
        SCOPED_TRACE(topDown ? "top-down preview" : "bottom-up preview");
        HGLOBAL preview = MakePreview(topDown);
        std::vector<uint8_t> before = Bytes(preview);
        int32_t handle = CreateAutoCorrection(preview);
        ASSERT_NE(handle, 0);
        // Compared byte for byte, header included, for both row orders.
        EXPECT_EQ(Bytes(preview), before) << "the preview is handed back as it was";
        EXPECT_TRUE(CorrectionLibraryLoaded());

        // One band line: blue and green ramps, red over the preview's range.
        const int width = 51;
        // Width 51 uses 153 of 156 bytes; the three padding bytes keep 0xAB to show the correction
        // writes only pixels.
        std::vector<uint8_t> band(Stride24(width), 0xAB);
        for (int x = 0; x < width; ++x) {
            band[3 * x] = uint8_t(x * 5);
            band[3 * x + 1] = uint8_t(x * 5);
            // Red 100..150 matches the preview's red range, so the correction is expected to
            // stretch it to nearly 0..255 while blue and green move by at most 16.
            band[3 * x + 2] = uint8_t(100 + x);
        }
        std::vector<uint8_t> corrected = band;
        ASSERT_EQ(ApplyAutoCorrection(handle, corrected.data(), width, 1), 1);
        EXPECT_LT(corrected[2], 20) << "red 100 becomes dark";
        EXPECT_GT(corrected[3 * 50 + 2], 235) << "red 150 becomes light";
        for (int x = 0; x < width; ++x) {
            EXPECT_NEAR(corrected[3 * x], band[3 * x], 16) << "blue keeps its range at " << x;
            EXPECT_NEAR(corrected[3 * x + 1], band[3 * x + 1], 16) << "green keeps its range at " << x;
        }
        EXPECT_EQ(corrected[3 * width], 0xAB) << "padding untouched";

        ReleaseAutoCorrection(handle);
        EXPECT_FALSE(CorrectionLibraryLoaded());
        // After release the handle no longer works, and the call returns 0.
        EXPECT_EQ(ApplyAutoCorrection(handle, corrected.data(), width, 1), 0);
        GlobalFree(preview);
    }
}

TEST_F(ScanEngineTest, UnusablePreviewsGiveNoCorrection)
{
    HGLOBAL grey = MakePreview(true, 8);
    // An 8-bit preview gives no handle.
    EXPECT_EQ(CreateAutoCorrection(grey), 0);
    EXPECT_FALSE(CorrectionLibraryLoaded());
    GlobalFree(grey);

    // A header promising more lines than the block holds.
    HGLOBAL shortBlock = MakePreview(true);
    BITMAPINFOHEADER* header = static_cast<BITMAPINFOHEADER*>(GlobalLock(shortBlock));
    // A height of 80 rows in a block sized for 40, which must be refused.
    header->biHeight = -(kPreviewHeight * 2);
    GlobalUnlock(shortBlock);
    EXPECT_EQ(CreateAutoCorrection(shortBlock), 0);
    EXPECT_FALSE(CorrectionLibraryLoaded());
    GlobalFree(shortBlock);

    EXPECT_EQ(CreateAutoCorrection(nullptr), 0);
    EXPECT_FALSE(CorrectionLibraryLoaded());
}

TEST_F(ScanEngineTest, GreyScanWithACorrectionIsScannedInColour)
{
    Glass("colour");
    HGLOBAL preview = MakePreview(true);
    ScanSession session;
    const AreaRect area = {576, 576, 2400, 1776};
    SetUpSession(&session, TWPT_GRAY, kScanModeGray, 150, area);
    session.autoCorrectionHandle = CreateAutoCorrection(preview);
    ASSERT_NE(session.autoCorrectionHandle, 0);
    EngineScan scan = RunEngineScan(&session);
    ASSERT_EQ(scan.endResult, ScanResult::Done);
    // The device runs in colour, yet each line is padded for 8 bits per pixel of the image width,
    // so the delivered image stays grey.
    EXPECT_EQ(scan.deviceMode, kDeviceModeColor);
    EXPECT_EQ(scan.lineBytes, PaddedLineBytes(session.imageWidth, 8));
    EXPECT_EQ(scan.lines.size(), size_t(scan.lineBytes) * session.imageLength);
    ReleaseAutoCorrection(session.autoCorrectionHandle);
    GlobalFree(preview);
}

}  // namespace
