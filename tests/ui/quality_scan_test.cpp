// The Image Quality page's levels reaching the application: a scan with
// levels typed into the page compared with the same correction applied here
// to an unadjusted scan of the same area.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "ids_main_dialog.h"
#include "ids_pages.h"
#include "ui/scan_dialog_fixture.h"

#include <vector>

#include <commctrl.h>

namespace {

constexpr UINT kValidate = 0x9013;           // the pages' "commit pending fields"
constexpr UINT kGetProcessedCrop = 0x900F;   // the preview's processed pixels under the selection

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
    // The page as a user reaches it: through its tab.
    HWND QualityPage() {
        HWND shown = ShowTab(1);
        HWND page = nullptr;
        EnumChildWindows(Dialog(), FindQualityPage, reinterpret_cast<LPARAM>(&page));
        EXPECT_EQ(shown, page) << "the Image Quality tab shows its page";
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

// The preview's histogram on the page, compared with one counted here from
// the preview's processed image: every column of the graph as high as the
// clipped bin of its value says.
TEST_F(QualityScanTest, TheGraphShowsTheHistogramOfThePreview) {
    // The selection over the whole glass, so the processed crop is the whole preview.
    StoreDefaultScanMode(DefaultScanModeBytes(4, 50, 0, 0, 10199, 14030));
    ASSERT_EQ(OpenAndEnableWithUi(), kSuccess);
    Click(IDC_MAIN_PREVIEW);
    HWND page = QualityPage();
    ASSERT_NE(page, nullptr);
    // Automatic correction: the graph shows the histogram alone.
    SendMessageA(GetDlgItem(page, IDC_QUALITY_AUTO), BM_CLICK, 0, 0);
    Pump();
    ASSERT_EQ(IsDlgButtonChecked(page, IDC_QUALITY_AUTO), BST_CHECKED);

    HWND preview = FindWindowExA(Dialog(), nullptr, "PrevCtl", nullptr);
    ASSERT_NE(preview, nullptr);
    HGLOBAL crop = reinterpret_cast<HGLOBAL>(SendMessageA(preview, kGetProcessedCrop, 0, 0));
    ASSERT_NE(crop, nullptr);
    const uint8_t* bytes = static_cast<const uint8_t*>(GlobalLock(crop));
    BITMAPINFOHEADER header;
    std::memcpy(&header, bytes, sizeof header);
    const int width = header.biWidth;
    const int lines = header.biHeight < 0 ? -header.biHeight : header.biHeight;
    const int stride = (width * 3 + 3) & ~3;
    std::vector<int64_t> bins(256, 0);
    for (int y = 0; y < lines; ++y) {
        const uint8_t* row = bytes + sizeof header + size_t(y) * stride;
        for (int x = 0; x < width; ++x) {
            for (int c = 0; c < 3; ++c) ++bins[row[3 * x + c]];
        }
    }
    GlobalUnlock(crop);
    GlobalFree(crop);
    ASSERT_GT(width, 300);
    const int64_t clip = int64_t(double(lines) * width * 3 * 0.02);
    int64_t largest = 1;
    for (int64_t& bin : bins) {
        bin = bin > clip ? clip : bin;
        largest = bin > largest ? bin : largest;
    }

    HWND graph = GetDlgItem(page, IDC_QUALITY_GRAPH);
    RECT client;
    GetClientRect(graph, &client);
    const int w = client.right, h = client.bottom;
    HDC screen = GetDC(graph);
    HDC dc = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, w, h);
    HGDIOBJ old = SelectObject(dc, bitmap);
    SendMessageA(graph, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc), PRF_CLIENT);
    const int64_t step = largest / h > 1 ? largest / h : 1;
    const int64_t top = largest / step;
    int columns = 0, mismatches = 0, filled = 0;
    for (int i = 0; i < 256; ++i) {
        const int left = i * w / 256, right = (i + 1) * w / 256;
        if (right <= left) continue;
        const int expected = int((bins[i] / step) * h / top);
        int drawn = 0;
        for (int y = 0; y < h; ++y) drawn += GetPixel(dc, left, y) == RGB(0, 0, 0);
        ++columns;
        filled += expected > 2;
        if (std::abs(drawn - expected) > 1) {
            ++mismatches;
            ADD_FAILURE() << "value " << i << ": drawn " << drawn << " pixels high, counted " << expected;
        }
    }
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
    ReleaseDC(graph, screen);
    EXPECT_GT(columns, 100);
    EXPECT_GT(filled, 20) << "the chart fills many columns";
    EXPECT_EQ(mismatches, 0);
}

BOOL CALLBACK FindBasicPage(HWND child, LPARAM found) {
    if (GetDlgItem(child, IDC_BASIC_IMAGE_TYPE) && GetDlgItem(child, IDC_BASIC_RESOLUTION)) {
        *reinterpret_cast<HWND*>(found) = child;
        return FALSE;
    }
    return TRUE;
}

// The threshold set with the page's track bar reaches a line-art scan: every
// pixel clearly darker than it in a grey scan of the same area is black,
// every one clearly brighter white.
TEST_F(QualityScanTest, TheTrackBarsThresholdReachesTheLineArtScan) {
    StoreDefaultScanMode(DefaultScanModeBytes(6, 100, 1200, 600, 3600, 2400));
    ASSERT_EQ(OpenAndEnableWithUi(), kSuccess);
    const ScannedImage grey = Scan();
    ASSERT_EQ(grey.width, 200);

    HWND basic = nullptr;
    EnumChildWindows(Dialog(), FindBasicPage, reinterpret_cast<LPARAM>(&basic));
    ASSERT_NE(basic, nullptr);
    HWND types = GetDlgItem(basic, IDC_BASIC_IMAGE_TYPE);
    const int count = int(SendMessageA(types, CB_GETCOUNT, 0, 0));
    int lineArt = -1;
    for (int i = 0; i < count; ++i) {
        if (SendMessageA(types, CB_GETITEMDATA, WPARAM(i), 0) == 0) lineArt = i;
    }
    ASSERT_GE(lineArt, 0);
    SendMessageA(types, CB_SETCURSEL, WPARAM(lineArt), 0);
    SendMessageA(basic, WM_COMMAND, MAKEWPARAM(IDC_BASIC_IMAGE_TYPE, CBN_SELCHANGE), reinterpret_cast<LPARAM>(types));
    Pump();

    HWND page = QualityPage();
    ASSERT_NE(page, nullptr);
    SendMessageA(page, 0x9003, 0, 0);  // shown again after the type changed
    HWND bar = GetDlgItem(page, IDC_QUALITY_TRACKBAR);
    ASSERT_TRUE(IsWindowEnabled(bar));
    SendMessageA(bar, TBM_SETPOS, TRUE, 100);
    SendMessageA(page, WM_HSCROLL, MAKEWPARAM(TB_THUMBPOSITION, 100), reinterpret_cast<LPARAM>(bar));
    SendMessageA(page, WM_HSCROLL, MAKEWPARAM(TB_ENDTRACK, 0), reinterpret_cast<LPARAM>(bar));
    Pump();
    char shown[8] = {};
    GetDlgItemTextA(page, IDC_QUALITY_THRESHOLD_FIELD, shown, sizeof shown);
    EXPECT_STREQ(shown, "100");

    const ScannedImage art = Scan();
    ASSERT_EQ(art.width, grey.width);
    ASSERT_EQ(art.height, grey.height);
    EXPECT_EQ(art.bitsPerPixel, 1);
    int dark = 0, bright = 0, wrong = 0;
    for (int y = 0; y < grey.height; ++y) {
        for (int x = 0; x < grey.width; ++x) {
            const int value = grey.At(x, y).red;
            const int out = art.At(x, y).red;
            if (value < 100 - 8) {
                ++dark;
                wrong += out != 0;
            } else if (value > 100 + 8) {
                ++bright;
                wrong += out != 255;
            }
        }
    }
    EXPECT_GT(dark, 100);
    EXPECT_GT(bright, 100);
    EXPECT_EQ(wrong, 0);
}

}  // namespace
