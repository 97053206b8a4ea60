// The progress window on its own: its owner, its visibility, the bar it
// paints, and Cancel. The test program stands in for the source module, so
// it carries the source's dialog templates and texts.
#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <thread>
#include <vector>

#include "settings/source_module.h"
#include "ui/progress_window.h"

namespace {

constexpr int kCancelId = 1217;

struct BarPixels {
    int width = 0;
    int height = 0;
    std::vector<COLORREF> pixels;
    COLORREF At(int x, int y) const { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
};

// The bar as it paints itself, through WM_PRINTCLIENT into a bitmap.
BarPixels PaintedBar() {
    BarPixels result;
    HWND bar = FindWindowExA(ProgressWindow(), nullptr, "ProgressCtl", nullptr);
    if (!bar) return result;
    RECT client;
    GetClientRect(bar, &client);
    result.width = client.right;
    result.height = client.bottom;
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = result.width;
    info.bmiHeader.biHeight = -result.height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(dc, bitmap);
    SendMessageA(bar, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc), PRF_CLIENT);
    GdiFlush();
    const uint32_t* argb = static_cast<const uint32_t*>(bits);
    for (int i = 0; i < result.width * result.height; ++i) {
        const uint32_t p = argb[i];
        result.pixels.push_back(RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF));
    }
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
    ReleaseDC(nullptr, screen);
    return result;
}

// Columns of the bar's top row (above any text) that are filled blue.
int BlueColumns(const BarPixels& bar) {
    int blue = 0;
    for (int x = 0; x < bar.width; ++x) blue += bar.At(x, 0) == RGB(0, 0, 255);
    return blue;
}

// Blue, or blue blended with white: blue the strongest channel.
bool InBluesHue(COLORREF pixel) {
    return GetBValue(pixel) > GetRValue(pixel) && GetBValue(pixel) > GetGValue(pixel);
}

class ProgressWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetSourceModule(GetModuleHandleA(nullptr));
        // Stands in for the main scan dialog.
        scanDialog = CreateWindowExA(0, "STATIC", "scan dialog", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0,
                                     300, 200, nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(scanDialog, nullptr);
        SetProgressOwners(scanDialog, nullptr);
        SetProgressVisible(1);
    }
    void TearDown() override {
        CloseProgressWindow(1);
        SetProgressOwners(nullptr, nullptr);
        DestroyWindow(scanDialog);
    }
    HWND scanDialog = nullptr;
};

TEST_F(ProgressWindowTest, OwnedByTheScanDialogWhichItDisables) {
    for (int visible : {1, 0}) {
        SCOPED_TRACE(visible);
        SetProgressVisible(visible);
        HWND window = ShowProgressWindow(100);
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(ProgressWindow(), window);
        EXPECT_EQ(ShowProgressWindow(50), window) << "one window at a time";
        EXPECT_EQ(GetWindow(window, GW_OWNER), scanDialog);
        EXPECT_FALSE(IsWindowEnabled(scanDialog));
        EXPECT_EQ(IsWindowVisible(window) != 0, visible != 0);
        if (visible) {
            char text[64] = {};
            GetWindowTextA(window, text, sizeof text);
            EXPECT_STREQ(text, "Orvane K240 TWAIN Driver");
            GetDlgItemTextA(window, kCancelId, text, sizeof text);
            EXPECT_STREQ(text, "&Cancel");
        }
        CloseProgressWindow(0);
        EXPECT_EQ(ProgressWindow(), nullptr);
        EXPECT_FALSE(IsWindow(window));
        EXPECT_TRUE(IsWindowEnabled(scanDialog));
    }
}

TEST_F(ProgressWindowTest, WithoutTheScanDialogTheApplicationWindowOwnsIt) {
    SetProgressOwners(nullptr, scanDialog);
    HWND window = ShowProgressWindow(100);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(GetWindow(window, GW_OWNER), scanDialog);
    EXPECT_TRUE(IsWindowEnabled(scanDialog));
    CloseProgressWindow(1);
}

TEST_F(ProgressWindowTest, BarFillsTheDoneShare) {
    ASSERT_NE(ShowProgressWindow(200), nullptr);
    BarPixels bar = PaintedBar();
    ASSERT_GT(bar.width, 40);
    EXPECT_EQ(BlueColumns(bar), 0) << "nothing done yet";

    AdvanceProgress(50);
    bar = PaintedBar();
    EXPECT_EQ(BlueColumns(bar), bar.width * 25 / 100);
    // The percentage is written blue over the white part. Fonts are smoothed
    // against the background, so its pixels are shades of blue on white, not
    // one pure colour.
    int textPixels = 0;
    for (int x = bar.width / 4 + 2; x < bar.width; ++x) {
        const COLORREF pixel = bar.At(x, bar.height / 2);
        if (pixel == RGB(255, 255, 255)) continue;
        ++textPixels;
        EXPECT_TRUE(InBluesHue(pixel)) << "x " << x << ": " << std::hex << pixel;
    }
    EXPECT_GT(textPixels, 0) << "no text over the white part";

    AddToProgressTotal(200);  // 50 of 400: whole percents only
    bar = PaintedBar();
    EXPECT_EQ(BlueColumns(bar), bar.width * 12 / 100);
    ScaleProgressTotal(0.25);  // 50 of 100
    AdvanceProgress(1000);     // never past the total
    bar = PaintedBar();
    EXPECT_EQ(BlueColumns(bar), bar.width);
}

TEST_F(ProgressWindowTest, NothingDoneOfNothingShowsNoBar) {
    ASSERT_NE(ShowProgressWindow(0), nullptr);
    AdvanceProgress(10);
    EXPECT_EQ(BlueColumns(PaintedBar()), 0);
}

TEST_F(ProgressWindowTest, CancelClosesTheWindowAtTheNextPump) {
    HWND window = ShowProgressWindow(100);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(PumpProgressMessages(), 1);
    PostMessageA(GetDlgItem(window, kCancelId), BM_CLICK, 0, 0);
    EXPECT_EQ(PumpProgressMessages(), 0);
    EXPECT_EQ(ProgressWindow(), nullptr);
    EXPECT_FALSE(IsWindow(window));
    EXPECT_TRUE(IsWindowEnabled(scanDialog));
    EXPECT_EQ(PumpProgressMessages(), 0) << "nothing to pump without a window";
}

// Between bands a hidden window is pumped less often than once a band, but
// it still answers: a message sent from another thread returns and a Cancel
// posted in the middle of the transfer closes the window, each within a
// pump while the engine goes on calling it band after band.
TEST_F(ProgressWindowTest, HiddenWindowStillAnswersBetweenBands) {
    SetProgressVisible(0);
    HWND window = ShowProgressWindow(100);
    ASSERT_NE(window, nullptr);
    ASSERT_FALSE(IsWindowVisible(window));
    constexpr int kMostBands = 20000;  // each band below takes at least 1 ms
    int band = 0;
    for (; band < 3; ++band) {
        AdvanceProgress(1);
        ASSERT_EQ(PumpProgressMessages(), 1);
        Sleep(1);
    }

    std::atomic<bool> answered(false);
    std::thread application([&] {
        SendMessageA(window, WM_NULL, 0, 0);
        answered = true;
    });
    for (; band < kMostBands && !answered; ++band) {
        ASSERT_EQ(PumpProgressMessages(), 1);
        Sleep(1);
    }
    application.join();
    EXPECT_TRUE(answered.load());

    PostMessageA(window, WM_COMMAND, MAKEWPARAM(kCancelId, BN_CLICKED), 0);
    int pumped = 1;
    for (int more = 0; more < kMostBands && pumped == 1; ++more) {
        pumped = PumpProgressMessages();
        Sleep(1);
    }
    EXPECT_EQ(pumped, 0);
    EXPECT_EQ(ProgressWindow(), nullptr);
    EXPECT_FALSE(IsWindow(window));
    EXPECT_TRUE(IsWindowEnabled(scanDialog));
}

}  // namespace
