// The Image Quality page's corrections reaching the application: a scan with
// levels, threshold, tone curves or the automatic correction set, compared
// with the same correction applied here to an unadjusted scan of the same
// area.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "ids_main_dialog.h"
#include "ids_pages.h"
#include "ui/scan_dialog_fixture.h"

#include <vector>

#include <commctrl.h>

namespace {

constexpr UINT kValidate = 0x9013;           // the pages' "commit pending fields"
constexpr UINT kGetRawCrop = 0x900E;         // the preview's unprocessed pixels under the selection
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

// Tone curves and the automatic correction, each written out from what they
// are said to do, and compared channel by channel with a scan of the same
// area taken before the correction was set.
using Table = std::array<uint8_t, 256>;
using Points = std::vector<std::pair<int, int>>;

const char kFavoritesKey[] = "SOFTWARE\\Veltrac\\Veltrac Orvane K240\\TwainDriver\\UserSettings";

// The natural cubic spline (no curvature at either end) through the points,
// at every input, held in 0..255 and cut to a whole number.
Table SplineTable(const Points& points) {
    Table table{};
    const size_t n = points.size();
    for (int v = 0; v < 256; ++v) table[size_t(v)] = uint8_t(v);
    if (n < 3) return table;
    std::vector<double> x(n), y(n), m(n, 0.0), diagonal(n), upper(n), right(n);
    for (size_t i = 0; i < n; ++i) {
        x[i] = points[i].first;
        y[i] = points[i].second;
    }
    // h[i-1] m[i-1] + 2 (h[i-1] + h[i]) m[i] + h[i] m[i+1] = 6 (slope[i] - slope[i-1]), solved downwards.
    for (size_t i = 1; i + 1 < n; ++i) {
        const double before = x[i] - x[i - 1], after = x[i + 1] - x[i];
        diagonal[i] = 2 * (before + after);
        upper[i] = after;
        right[i] = 6 * ((y[i + 1] - y[i]) / after - (y[i] - y[i - 1]) / before);
        if (i > 1) {
            const double w = before / diagonal[i - 1];
            diagonal[i] -= w * upper[i - 1];
            right[i] -= w * right[i - 1];
        }
    }
    for (size_t i = n - 2; i >= 1; --i) m[i] = (right[i] - upper[i] * m[i + 1]) / diagonal[i];
    for (int v = 0; v < 256; ++v) {
        size_t k = 1;
        while (k + 1 < n && x[k] < v) ++k;
        const double h = x[k] - x[k - 1], l = x[k] - v, r = v - x[k - 1];
        double s = m[k - 1] * l * l * l / (6 * h) + m[k] * r * r * r / (6 * h) + (y[k - 1] / h - m[k - 1] * h / 6) * l +
                   (y[k] / h - m[k] * h / 6) * r;
        s = std::isnan(s) ? 0.0 : std::clamp(s, 0.0, 255.0);
        table[size_t(v)] = uint8_t(s);
    }
    return table;
}

// The correction library's correction of one channel from its histogram:
// the input range that leaves 0.5 % of the pixels clipped at each end (the
// full range when within 3 levels of it, untouched when narrower than 16
// levels), then the gamma that brings the stretched mean to the middle,
// held in 0.6..1.6.
Table CorrectionTable(const std::array<uint64_t, 256>& histogram, double* gammaOut) {
    uint64_t total = 0;
    for (uint64_t n : histogram) total += n;
    const double clipped = double(total) * 0.005;
    int low = 0, high = 255;
    for (uint64_t below = 0; low < 255 && double(below + histogram[size_t(low)]) <= clipped; ++low)
        below += histogram[size_t(low)];
    for (uint64_t above = 0; high > 0 && double(above + histogram[size_t(high)]) <= clipped; --high)
        above += histogram[size_t(high)];
    if (low <= 3) low = 0;
    if (high >= 252) high = 255;
    if (high - low < 16) low = 0, high = 255;
    auto stretched = [&](int v) { return std::clamp(double(v - low) / double(high - low), 0.0, 1.0); };
    double mean = 0;
    for (int v = 0; v < 256; ++v) mean += stretched(v) * double(histogram[size_t(v)]);
    mean /= double(total);
    const double gamma = std::clamp(std::log(0.5) / std::log(mean), 0.6, 1.6);
    *gammaOut = gamma;
    Table table{};
    for (int v = 0; v < 256; ++v) table[size_t(v)] = uint8_t(std::lround(255.0 * std::pow(stretched(v), gamma)));
    return table;
}

// Every channel of `corrected` against its table applied to `plain`: the
// worst difference, and how many pixels the tables change.
struct Comparison {
    int worst = 0;
    int changed = 0;
};
Comparison Compare(const ScannedImage& plain, const ScannedImage& corrected, const Table (&tables)[3]) {
    Comparison result;
    for (int y = 0; y < plain.height; ++y) {
        for (int x = 0; x < plain.width; ++x) {
            const Rgb in = plain.At(x, y), out = corrected.At(x, y);
            const int before[3] = {in.red, in.green, in.blue}, after[3] = {out.red, out.green, out.blue};
            for (int c = 0; c < 3; ++c) {
                const int expected = tables[c][size_t(before[c])];
                result.worst = std::max(result.worst, std::abs(after[c] - expected));
                result.changed += expected != before[c];
            }
        }
    }
    return result;
}

void Put(std::vector<uint8_t>& bytes, size_t at, const void* value, size_t size) {
    std::memcpy(bytes.data() + at, value, size);
}

// A favourite in slot 01 as the dialog saves one: 24-bit colour at `dpi`
// over `area` (1/1200 inch) with neutral levels and the four curves'
// control points in the compact form.
void StoreFavorite(const char* name, int32_t dpi, const int32_t (&area)[4], const Points (&curves)[4]) {
    std::vector<uint8_t> record(376, 0);
    const int32_t one = 1, percent = 100, colour = 4;
    Put(record, 0, &one, 4);
    Put(record, 4, name, std::strlen(name));
    Put(record, 30, &colour, 2);
    Put(record, 32, &dpi, 4);
    Put(record, 36, &dpi, 4);
    for (int i = 0; i < 6; ++i) Put(record, 44 + 4 * size_t(i), &dpi, 4);
    Put(record, 68, &percent, 2);
    for (int side = 0; side < 2; ++side) {
        const double inches = (area[2 + side] - area[side]) / 1200.0;
        const double lengths[7] = {inches, inches * 2.54, inches * 25.4, inches * dpi, inches * 6, inches * 72, 100.0};
        Put(record, 80 + 64 * size_t(side) + 8, lengths, sizeof lengths);
    }
    const int16_t threshold = 195, level[5] = {255, 0, 100, 0, 255};
    Put(record, 214, &threshold, 2);
    for (int c = 0; c < 4; ++c) Put(record, 216 + 10 * size_t(c), level, sizeof level);
    const int32_t glass[4] = {0, 0, 10199, 14030}, feeder[4] = {0, 0, 10199, 13200};
    const int32_t* rectangles[6] = {area, glass, feeder, feeder, area, glass};
    for (int r = 0; r < 6; ++r) Put(record, 276 + 16 * size_t(r), rectangles[r], 16);
    for (uint8_t i = 0; i < 4; ++i) record[372 + i] = i;

    std::vector<uint8_t> points(16, 0);
    for (int c = 0; c < 4; ++c) {
        const int32_t count = int32_t(curves[c].size());
        Put(points, 4 * size_t(c), &count, 4);
    }
    for (const Points& curve : curves) {
        for (const auto& point : curve) {
            uint8_t entry[8] = {};
            const int16_t position = int16_t(point.first);
            const int32_t value = point.second;
            std::memcpy(entry, &position, 2);
            std::memcpy(entry + 4, &value, 4);
            points.insert(points.end(), entry, entry + 8);
        }
    }
    points.resize(points.size() + 16, 0);
    const DWORD amount = DWORD(points.size());

    HKEY key;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, kFavoritesKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    RegSetValueExA(key, "UserSet01", 0, REG_BINARY, record.data(), DWORD(record.size()));
    RegSetValueExA(key, "GammaDataAmount01", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&amount), sizeof amount);
    RegSetValueExA(key, "GammaPoints01", 0, REG_BINARY, points.data(), amount);
    RegCloseKey(key);
}

TEST_F(QualityScanTest, AFavouritesToneCurvesReachTheScannedImage) {
    // 2 x 1.5 inches in colour at 100 dpi, before and after the favourite.
    const int32_t area[4] = {1200, 600, 3600, 2400};
    StoreDefaultScanMode(DefaultScanModeBytes(4, 100, area[0], area[1], area[2], area[3]));
    // Red through the worked example, green an S-curve that overshoots both
    // ends, blue the identity; the composite curve is the identity too.
    const Points curves[4] = {{{0, 0}, {255, 255}},
                              {{0, 0}, {128, 200}, {255, 255}},
                              {{0, 0}, {64, 20}, {192, 230}, {255, 255}},
                              {{0, 0}, {255, 255}}};
    StoreFavorite("Curves", 100, area, curves);
    ASSERT_EQ(OpenAndEnableWithUi(), kSuccess);
    const ScannedImage plain = Scan();
    ASSERT_EQ(plain.width, 200);
    ASSERT_EQ(plain.height, 150);

    HWND basic = nullptr;
    EnumChildWindows(Dialog(), FindBasicPage, reinterpret_cast<LPARAM>(&basic));
    ASSERT_NE(basic, nullptr);
    HWND favorites = GetDlgItem(basic, IDC_BASIC_FAVORITES);
    int entry = -1;
    for (int i = 0; i < int(SendMessageA(favorites, CB_GETCOUNT, 0, 0)); ++i) {
        if (SendMessageA(favorites, CB_GETITEMDATA, WPARAM(i), 0) == 1) entry = i;
    }
    ASSERT_GE(entry, 0) << "the stored favourite is listed";
    SendMessageA(favorites, CB_SETCURSEL, WPARAM(entry), 0);
    SendMessageA(basic, WM_COMMAND, MAKEWPARAM(IDC_BASIC_FAVORITES, CBN_SELCHANGE), reinterpret_cast<LPARAM>(favorites));
    Pump();

    const ScannedImage curved = Scan();
    ASSERT_EQ(curved.width, plain.width);
    ASSERT_EQ(curved.height, plain.height);
    const Table tables[3] = {SplineTable(curves[1]), SplineTable(curves[2]), SplineTable(curves[3])};
    const Comparison result = Compare(plain, curved, tables);
    EXPECT_LE(result.worst, 1) << "each channel goes through its own curve";
    EXPECT_GT(result.changed, plain.width * plain.height / 2) << "the curves change most of the chart";
}

TEST_F(QualityScanTest, AutomaticCorrectionFromThePreviewReachesTheScannedImage) {
    StoreDefaultScanMode(DefaultScanModeBytes(4, 100, 1200, 600, 3600, 2400));
    ASSERT_EQ(OpenAndEnableWithUi(), kSuccess);
    const ScannedImage plain = Scan();
    ASSERT_EQ(plain.width, 200);
    ASSERT_EQ(plain.height, 150);

    // Levels set before the correction is chosen: hidden once it is, and
    // left out of the preview, so the scan leaves them out too.
    HWND page = QualityPage();
    ASSERT_NE(page, nullptr);
    SetDlgItemTextA(page, IDC_QUALITY_INPUT_SHADOW, "40");
    SetDlgItemTextA(page, IDC_QUALITY_INPUT_HIGHLIGHT, "200");
    EXPECT_EQ(SendMessageA(page, kValidate, 0, 0), 1);

    Click(IDC_MAIN_PREVIEW);
    HWND automatic = GetDlgItem(page, IDC_QUALITY_AUTO);
    ASSERT_TRUE(IsWindowEnabled(automatic)) << "offered once a preview exists";
    SendMessageA(automatic, BM_CLICK, 0, 0);
    Pump();
    ASSERT_EQ(IsDlgButtonChecked(page, IDC_QUALITY_AUTO), BST_CHECKED);

    // The correction is built from the unprocessed preview under the selection.
    HWND preview = FindWindowExA(Dialog(), nullptr, "PrevCtl", nullptr);
    ASSERT_NE(preview, nullptr);
    HGLOBAL crop = reinterpret_cast<HGLOBAL>(SendMessageA(preview, kGetRawCrop, 0, 0));
    ASSERT_NE(crop, nullptr);
    std::array<uint64_t, 256> histograms[3] = {};
    {
        const uint8_t* bytes = static_cast<const uint8_t*>(GlobalLock(crop));
        BITMAPINFOHEADER header;
        std::memcpy(&header, bytes, sizeof header);
        const int width = header.biWidth;
        const int lines = header.biHeight < 0 ? -header.biHeight : header.biHeight;
        const size_t stride = size_t(width * 3 + 3) & ~size_t(3);
        EXPECT_EQ(width, 100) << "2 inches at 50 dpi";
        for (int y = 0; y < lines; ++y) {
            const uint8_t* row = bytes + sizeof header + size_t(y) * stride;
            for (int x = 0; x < width; ++x) {
                for (int c = 0; c < 3; ++c) ++histograms[c][row[3 * x + 2 - c]];  // stored blue, green, red
            }
        }
        GlobalUnlock(crop);
        GlobalFree(crop);
    }
    Table tables[3];
    double gammas[3];
    for (int c = 0; c < 3; ++c) tables[c] = CorrectionTable(histograms[c], &gammas[c]);

    const ScannedImage corrected = Scan();
    ASSERT_EQ(corrected.width, plain.width);
    ASSERT_EQ(corrected.height, plain.height);
    const Comparison result = Compare(plain, corrected, tables);
    EXPECT_LE(result.worst, 1) << "gammas " << gammas[0] << ", " << gammas[1] << ", " << gammas[2];
    EXPECT_GT(result.changed, plain.width * plain.height / 4) << "the chart's area needs correcting";
}

// Levels typed for single colour channels reach only those channels of a
// colour scan; the channel without levels comes through unchanged.
TEST_F(QualityScanTest, EachChannelsLevelsReachOnlyItsChannel) {
    StoreDefaultScanMode(DefaultScanModeBytes(4, 100, 1200, 600, 3600, 2400));
    ASSERT_EQ(OpenAndEnableWithUi(), kSuccess);
    const ScannedImage plain = Scan();
    ASSERT_EQ(plain.width, 200);
    ASSERT_EQ(plain.height, 150);

    HWND page = QualityPage();
    ASSERT_NE(page, nullptr);
    const struct {
        int channel;  // 1 red, 2 green, 3 blue
        int shadow, highlight, midtone, outShadow, outHighlight;
        const char* midtoneText;
    } cases[] = {{1, 30, 220, 70, 0, 255, "0.70"}, {2, 0, 255, 100, 40, 200, "1.00"}, {3, 0, 255, 100, 0, 255, "1.00"}};
    HWND channels = GetDlgItem(page, IDC_QUALITY_CHANNEL);
    for (const auto& c : cases) {
        int entry = -1;
        for (int i = 0; i < int(SendMessageA(channels, CB_GETCOUNT, 0, 0)); ++i) {
            if (SendMessageA(channels, CB_GETITEMDATA, WPARAM(i), 0) == c.channel) entry = i;
        }
        ASSERT_GE(entry, 0) << "channel " << c.channel << " is offered in colour";
        SendMessageA(channels, CB_SETCURSEL, WPARAM(entry), 0);
        SendMessageA(page, WM_COMMAND, MAKEWPARAM(IDC_QUALITY_CHANNEL, CBN_SELCHANGE), reinterpret_cast<LPARAM>(channels));
        Pump();
        SetDlgItemTextA(page, IDC_QUALITY_INPUT_SHADOW, std::to_string(c.shadow).c_str());
        SetDlgItemTextA(page, IDC_QUALITY_INPUT_HIGHLIGHT, std::to_string(c.highlight).c_str());
        SetDlgItemTextA(page, IDC_QUALITY_MIDTONE, c.midtoneText);
        SetDlgItemTextA(page, IDC_QUALITY_OUTPUT_SHADOW, std::to_string(c.outShadow).c_str());
        SetDlgItemTextA(page, IDC_QUALITY_OUTPUT_HIGHLIGHT, std::to_string(c.outHighlight).c_str());
        EXPECT_EQ(SendMessageA(page, kValidate, 0, 0), 1);
    }
    const ScannedImage levelled = Scan();
    ASSERT_EQ(levelled.width, plain.width);
    ASSERT_EQ(levelled.height, plain.height);

    Table tables[3];
    for (int c = 0; c < 3; ++c) {
        for (int v = 0; v < 256; ++v) {
            tables[c][size_t(v)] = Corrected(v, cases[c].shadow, cases[c].highlight, cases[c].midtone, cases[c].outShadow,
                                             cases[c].outHighlight);
        }
    }
    const Comparison result = Compare(plain, levelled, tables);
    EXPECT_LE(result.worst, 1) << "each channel goes through its own levels";
    EXPECT_GT(result.changed, plain.width * plain.height / 2) << "red and green change most of the chart";
}

}  // namespace
