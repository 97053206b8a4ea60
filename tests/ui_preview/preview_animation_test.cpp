// The marching frame: its dash pattern by phase, the timer it runs on,
// pause and resume under stress, and what creating and destroying the
// window leaves behind.
#include "ui_preview/preview_fixture.h"

#include <mmsystem.h>
#include <psapi.h>

#include <string>

#include "ui/dialog_messages.h"
#include "ui/preview_animation.h"

namespace {

// These are the only two colours the frame draws. Any other pixel on the edge reads as '?'.
constexpr COLORREF kBlue = RGB(0, 0, 255);
constexpr COLORREF kYellow = RGB(255, 255, 0);

// The top edge of a frame drawn at `phase` from x = 10 to 40, as B (blue) and Y (yellow).
std::string TopEdge(unsigned phase)
{
    // The frame is drawn into a white 60 × 40 memory bitmap, so pixels it does not touch read as
    // '?'.
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, 60, 40);
    HGDIOBJ old = SelectObject(dc, bitmap);
    RECT all = {0, 0, 60, 40};
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    const RECT frame = {10, 10, 40, 30};
    DrawMarchingFrame(dc, frame, phase);
    std::string edge;
    // x runs from 10 to 40 inclusive: 31 pixels, including the right edge at 40.
    for (int x = 10; x <= 40; ++x) {
        const COLORREF c = GetPixel(dc, x, 10);
        edge += c == kBlue ? 'B' : c == kYellow ? 'Y' : '?';
    }
    // The old bitmap is selected back in first, so the bitmap is no longer selected into the DC
    // when it is deleted.
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
    ReleaseDC(nullptr, screen);
    return edge;
}

TEST(MarchingFrame, DashesMoveOnePixelAPhase)
{
    struct Case {
        unsigned phase;
        const char* edge;
    };
    // Phase 3: 3 mod 5 + 1 = 4 blue pixels, then yellow. Phase 7: 7 mod 10 = 7 > 4, so the first
    // dash is 7 mod 5 + 1 = 3 yellow pixels. Phase 19: 9 > 4, so 9 mod 5 + 1 = 5 yellow.
    const Case cases[] = {
        // k mod 10 up to 4: the first dash starts (k mod 5) + 1 in, 5 long.
        {0, "BYYYYYBBBBBYYYYYBBBBBYYYYYBBBBB"},
        {3, "BBBBYYYYYBBBBBYYYYYBBBBBYYYYYBB"},
        // Above 4: the first dash starts at the edge, (k mod 5) + 1 long.
        {5, "YBBBBBYYYYYBBBBBYYYYYBBBBBYYYYY"},
        {7, "YYYBBBBBYYYYYBBBBBYYYYYBBBBBYYY"},
        {19, "YYYYYBBBBBYYYYYBBBBBYYYYYBBBBBY"},
    };
    for (const Case& c : cases) EXPECT_EQ(TopEdge(c.phase), c.edge) << c.phase;
}

TEST_F(PreviewWindowTest, AnimationRunsOnATimerAndDrawsTheFrame)
{
    // The pixel checked lies on the area's left edge (x 2400), halfway down (y 3600).
    settings_.area = {2400, 2400, 4800, 4800};
    SendMessageA(preview_, UM_REPAINTPREVIEW, 0, 0);
    UpdateWindow(preview_);
    EXPECT_NE(SelectionAnimationTimer(), 0u);
    const POINT edge = ToClient(2400, 3600);
    bool drawn = false;
    // Polls up to 40 times, 50 ms apart (about 2 s). Messages are pumped each time so the timer's
    // work gets done, until the edge pixel turns blue or yellow.
    for (int i = 0; i < 40 && !drawn; ++i) {
        Sleep(50);
        PumpMessages();
        HDC dc = GetDC(preview_);
        const COLORREF c = GetPixel(dc, edge.x, edge.y);
        ReleaseDC(preview_, dc);
        drawn = c == kBlue || c == kYellow;
    }
    EXPECT_TRUE(drawn);
}

TEST_F(PreviewWindowTest, PauseAndResumeManyTimesWhileTheTimerFires)
{
    // Every pause must clear the timer id and every resume must set a new one.
    for (int i = 0; i < 120; ++i) {
        SendMessageA(preview_, UM_PAUSEANIMATION, 0, 0);
        ASSERT_EQ(SelectionAnimationTimer(), 0u) << i;
        SendMessageA(preview_, UM_RESUMEANIMATION, 0, 0);
        ASSERT_NE(SelectionAnimationTimer(), 0u) << i;
        // Land some of the stops on a firing timer.
        if (i % 10 == 0) Sleep(95 + i % 20);
        PumpMessages();
    }
    // The loop ends with the animation running, so Stop must report true. Start must succeed again
    // after it.
    EXPECT_TRUE(StopSelectionAnimation());
    EXPECT_EQ(SelectionAnimationTimer(), 0u);
    EXPECT_TRUE(StartSelectionAnimation());
}

TEST_F(PreviewWindowTest, PrescanPausesTheAnimationAndItsEndResumesIt)
{
    SendMessageA(preview_, UM_PREVIEWBEGIN, 0, 0);
    EXPECT_EQ(SelectionAnimationTimer(), 0u);
    SendMessageA(preview_, UM_PREVIEWEND, 0, 0);
    EXPECT_NE(SelectionAnimationTimer(), 0u);
}

TEST_F(PreviewWindowTest, DraggingTheAreaStopsTheAnimationUntilRelease)
{
    settings_.area = {2400, 2400, 4800, 4800};
    const POINT inside = ToClient(3600, 3600);
    // Pressing inside the area stops the timer, and releasing the button starts it again.
    SendMessageA(preview_, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(inside.x, inside.y));
    EXPECT_EQ(SelectionAnimationTimer(), 0u);
    SendMessageA(preview_, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(inside.x + 10, inside.y + 10));
    SendMessageA(preview_, WM_LBUTTONUP, 0, MAKELPARAM(inside.x + 10, inside.y + 10));
    EXPECT_NE(SelectionAnimationTimer(), 0u);
}

TEST_F(PreviewWindowTest, DestroyingWhileTheTimerRunsLeavesNoTimer)
{
    for (int i = 0; i < 20; ++i) {
        // (i * 7) % 120 spreads the sleeps over 0..119 ms, so the destroy lands at different
        // points of the timer's period.
        Sleep(static_cast<DWORD>(i * 7 % 120));
        const UINT timer = SelectionAnimationTimer();
        ASSERT_NE(timer, 0u) << i;
        DestroyWindow(preview_);
        EXPECT_EQ(SelectionAnimationTimer(), 0u);
        // Killing the old id must fail, which shows that destroying the window already ended that
        // multimedia timer.
        EXPECT_NE(timeKillEvent(timer), static_cast<MMRESULT>(TIMERR_NOERROR)) << i;
        EXPECT_EQ(settings_.previewWindow, nullptr);
        // The window is recreated for the next round and for TearDown.
        preview_ = CreatePreviewWindow(parent_, &settings_);
        ASSERT_NE(preview_, nullptr);
    }
}

struct Resources {
    DWORD gdi, user, handles;
    SIZE_T memory;
};

// Counts that cannot be read stay 0. Memory is the process's pagefile usage.
Resources Count()
{
    Resources r = {GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS),
                   GetGuiResources(GetCurrentProcess(), GR_USEROBJECTS), 0, 0};
    GetProcessHandleCount(GetCurrentProcess(), &r.handles);
    PROCESS_MEMORY_COUNTERS memory = {};
    memory.cb = sizeof memory;
    if (GetProcessMemoryInfo(GetCurrentProcess(), &memory, sizeof memory)) r.memory = memory.PagefileUsage;
    return r;
}

TEST_F(PreviewWindowTest, FiftyCreateAndDestroyCyclesLeaveNothingBehind)
{
    // Each cycle recreates the window and feeds it one 424 × 584 band over the whole preview area,
    // then ends the preview. The raw crop the window hands back is this caller's to free.
    auto cycle = [&] {
        DestroyWindow(preview_);
        PumpMessages();
        preview_ = CreatePreviewWindow(parent_, &settings_);
        ASSERT_NE(preview_, nullptr);
        PreviewImage band = {MakePreviewBlock(424, 584), {0, 0, 10199, 14030}, 0, 584};
        SendMessageA(preview_, UM_PREVIEWBAND, 0, reinterpret_cast<LPARAM>(&band));
        SendMessageA(preview_, UM_PREVIEWEND, 0, 0);
        HGLOBAL crop = reinterpret_cast<HGLOBAL>(SendMessageA(preview_, UM_GETRAWCROP, 0, 0));
        if (crop) GlobalFree(crop);
        UpdateWindow(preview_);
        PumpMessages();
    };
    // Three warm-up cycles run before the baseline, so one-time allocations are not counted as
    // growth.
    for (int i = 0; i < 3; ++i) cycle();
    const Resources before = Count();
    for (int i = 0; i < 50; ++i) cycle();
    const Resources after = Count();
    // Each cycle holds about 1.5 MB of images: a leak of them would show at once.
    EXPECT_LE(after.memory, before.memory + 1024 * 1024);
    // When all three counts read 0, the platform is not reporting them, so the checks below would
    // prove nothing.
    if (before.gdi == 0 && before.user == 0 && before.handles == 0)
        GTEST_SKIP() << "this platform reports no GDI, user or handle counts (Wine 8 answers 0)";
    // A little slack is allowed: 2 GDI objects, 2 USER objects and 4 handles over 50 cycles.
    EXPECT_LE(after.gdi, before.gdi + 2);
    EXPECT_LE(after.user, before.user + 2);
    EXPECT_LE(after.handles, before.handles + 4);
}

}  // namespace
