// The Image Quality page's levels reaching the application: a scan with
// levels typed into the page compared with the same correction applied here
// to an unadjusted scan of the same area.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "ids_main_dialog.h"
#include "ids_pages.h"
#include "ui/scan_dialog_fixture.h"

namespace {

constexpr UINT kValidate = 0x9013;  // the pages' "commit pending fields"

BOOL CALLBACK FindQualityPage(HWND child, LPARAM found) {
    if (GetDlgItem(child, IDC_QUALITY_MIDTONE) && GetDlgItem(child, IDC_QUALITY_INPUT_STRIP)) {
        *reinterpret_cast<HWND*>(found) = child;
        return FALSE;
    }
    return TRUE;
}

// The level correction written out: inputs below the shadow give the output
// shadow, above the highlight the output highlight, and in between the
// power curve of gamma midtone / 100.
uint8_t Corrected(int value, int shadow, int highlight, int midtone, int outShadow, int outHighlight) {
    if (value <= shadow) return static_cast<uint8_t>(outShadow);
    if (value >= highlight) return static_cast<uint8_t>(outHighlight);
    const double t = double(value - shadow) / double(highlight - shadow);
    return static_cast<uint8_t>((outHighlight - outShadow) * std::pow(t, 100.0 / midtone) + outShadow);
}

class QualityScanTest : public ScanDialogTest {
protected:
    HWND QualityPage() const {
        HWND page = nullptr;
        EnumChildWindows(Dialog(), FindQualityPage, reinterpret_cast<LPARAM>(&page));
        return page;
    }
    ScannedImage Scan() {
        dsm.Reset();
        Click(IDC_MAIN_SCAN);
        ScannedImage image;
        EXPECT_EQ(NoticesSent(MSG_XFERREADY), 1);
        EXPECT_EQ(NativeTransfer(&image).rc, TWRC_XFERDONE);
        TW_UINT16 count = 0xFFFF;
        EXPECT_EQ(EndTransfer(&count), kSuccess);
        Pump();
        return image;
    }
};

TEST_F(QualityScanTest, TypedLevelsReachTheScannedImage) {
    // 2 x 1.5 inches in grey at 100 dpi.
    StoreDefaultScanMode(DefaultScanModeBytes(6, 100, 1200, 600, 3600, 2400));
    ASSERT_EQ(OpenAndEnableWithUi(), kSuccess);
    const ScannedImage plain = Scan();
    ASSERT_EQ(plain.width, 200);
    ASSERT_EQ(plain.height, 150);

    HWND page = QualityPage();
    ASSERT_NE(page, nullptr);
    const struct {
        int control;
        const char* text;
    } typed[] = {{IDC_QUALITY_INPUT_SHADOW, "40"},
                 {IDC_QUALITY_INPUT_HIGHLIGHT, "200"},
                 {IDC_QUALITY_MIDTONE, "1.50"},
                 {IDC_QUALITY_OUTPUT_SHADOW, "10"},
                 {IDC_QUALITY_OUTPUT_HIGHLIGHT, "230"}};
    for (const auto& field : typed) SetDlgItemTextA(page, field.control, field.text);
    EXPECT_EQ(SendMessageA(page, kValidate, 0, 0), 1);
    const ScannedImage levelled = Scan();
    ASSERT_EQ(levelled.width, plain.width);
    ASSERT_EQ(levelled.height, plain.height);

    int distinct[256] = {};
    int worst = 0;
    for (int y = 0; y < plain.height; ++y) {
        for (int x = 0; x < plain.width; ++x) {
            const int in = plain.At(x, y).red;
            ++distinct[in];
            const int expected = Corrected(in, 40, 200, 150, 10, 230);
            const int difference = std::abs(int(levelled.At(x, y).red) - expected);
            if (difference > worst) worst = difference;
        }
    }
    EXPECT_LE(worst, 1) << "the scan applies the levels shown in the page";
    int values = 0;
    for (int count : distinct) values += count > 0;
    EXPECT_GE(values, 8) << "the chart gives the correction enough grey values to show";
}

}  // namespace
