// Selection animation on the multimedia-timer thread.
#include "ui/preview_animation.h"

#include <mmsystem.h>

#include "ui/preview_window_state.h"

namespace {

// The guard wait is 10 s. The first step comes after 100 ms and later steps every 500 ms, with 10
// ms timer resolution. Dashes are 5 pixels long.
constexpr DWORD kGuardTimeout = 10000;
constexpr UINT kFirstDelay = 100;
constexpr UINT kStepDelay = 500;
constexpr UINT kTimerResolution = 10;
constexpr COLORREF kFrameColour = 0x00FF0000;
constexpr COLORREF kDashColour = 0x0000FFFF;
constexpr int kDash = 5;

// The one context, passed to the timer as its user value. The callback checks that value before
// using it.
struct AnimationContext {
    HWND window;
    volatile LONG step;
    volatile UINT timer;   // written only while holding the guard
    HANDLE guard;
    volatile LONG callbacks;  // callbacks under way
};

AnimationContext gAnimation = {};

UINT ArmTimer(UINT delay)
{
    // The timer is one-shot and each callback re-arms it, so at most one timer identifier is live
    // at a time.
    return timeSetEvent(delay, kTimerResolution, MovieDashedLineTimer, reinterpret_cast<DWORD_PTR>(&gAnimation),
                        TIME_ONESHOT | TIME_CALLBACK_FUNCTION);
}

// The guard is a count-1 semaphore rather than a mutex, so the timer thread and the window thread
// can both take it and release it.
bool TakeGuard() { return gAnimation.guard && WaitForSingleObject(gAnimation.guard, kGuardTimeout) == WAIT_OBJECT_0; }

void ReleaseGuard() { ReleaseSemaphore(gAnimation.guard, 1, nullptr); }

// One dash of `length` pixels from `start` along an edge ending at `end`.
void Dash(HDC dc, bool vertical, int fixed, int start, int length, int end)
{
    int stop = start + length;
    // LineTo leaves out its end point, so the stop is capped at end + 1 and the dash covers pixel
    // `end` but no pixel beyond it.
    if (stop > end + 1) stop = end + 1;
    if (vertical) {
        MoveToEx(dc, fixed, start, nullptr);
        LineTo(dc, fixed, stop);
    } else {
        MoveToEx(dc, start, fixed, nullptr);
        LineTo(dc, stop, fixed);
    }
}

void DashedEdge(HDC dc, bool vertical, int fixed, int from, int to, unsigned phase)
{
    int start, length;
    // phase % 10 picks the pattern. For 5 to 9, a cut-off first dash of phase % 5 + 1 pixels
    // starts at `from`; phase 7 gives 3 pixels. For 0 to 4, a gap of phase % 5 + 1 pixels comes
    // first; phase 2 starts the first 5-pixel dash at from + 3.
    if (phase % 10 > 4) {
        start = from;
        length = static_cast<int>(phase % 5) + 1;
    } else {
        start = from + static_cast<int>(phase % 5) + 1;
        length = kDash;
    }
    while (start <= to) {
        Dash(dc, vertical, fixed, start, length, to);
        start += length + kDash;
        length = kDash;
    }
}

bool DrawStep(HWND window, unsigned phase)
{
    RECT frame, view;
    // When there is no frame to draw, false is returned, and the callback then does not re-arm.
    if (!PreviewSelectionFrame(window, &frame, &view)) return false;
    HDC dc = GetDC(window);
    if (!dc) return false;
    // Clipping to the view keeps the frame off the rulers and the corner.
    IntersectClipRect(dc, view.left, view.top, view.right, view.bottom);
    DrawMarchingFrame(dc, frame, phase);
    ReleaseDC(window, dc);
    return true;
}

}  // namespace

void DrawMarchingFrame(HDC dc, const RECT& f, unsigned phase)
{
    HBRUSH blue = CreateSolidBrush(kFrameColour);
    // The rectangle is widened by one pixel because FrameRect stops short of the right and bottom
    // edges; that way the border covers f.right and f.bottom.
    RECT outline = {f.left, f.top, f.right + 1, f.bottom + 1};
    FrameRect(dc, &outline, blue);
    DeleteObject(blue);
    HPEN yellow = CreatePen(PS_SOLID, 1, kDashColour);
    HGDIOBJ old = SelectObject(dc, yellow);
    DashedEdge(dc, true, f.left, f.top, f.bottom, phase);
    DashedEdge(dc, true, f.right, f.top, f.bottom, phase);
    DashedEdge(dc, false, f.top, f.left, f.right, phase);
    DashedEdge(dc, false, f.bottom, f.left, f.right, phase);
    // The old pen is selected back before the yellow pen is deleted.
    SelectObject(dc, old);
    DeleteObject(yellow);
}

bool AttachSelectionAnimation(HWND window)
{
    // The guard is created once and starts with a count of 1, so it is free.
    if (!gAnimation.guard) gAnimation.guard = CreateSemaphoreA(nullptr, 1, 0x7FFFFFFF, nullptr);
    if (!gAnimation.guard) return false;
    gAnimation.window = window;
    return true;
}

void DetachSelectionAnimation()
{
    StopSelectionAnimation();
    // A callback that was already due when the timer was cancelled finds no
    // timer and returns at once; wait for it before the guard goes away.
    for (int i = 0; i < 2000 && gAnimation.callbacks != 0; ++i) Sleep(1);
    gAnimation.window = nullptr;
    if (gAnimation.guard) CloseHandle(gAnimation.guard);
    gAnimation.guard = nullptr;
}

bool StartSelectionAnimation()
{
    if (!TakeGuard()) return false;
    if (gAnimation.timer == 0) {
        // The step restarts at 0 only when no timer runs. Calling this again while the animation
        // runs leaves the phase alone.
        gAnimation.step = 0;
        gAnimation.timer = ArmTimer(kFirstDelay);
    }
    const bool running = gAnimation.timer != 0;
    ReleaseGuard();
    return running;
}

bool StopSelectionAnimation()
{
    if (!TakeGuard()) {
        // Without the guard, the timer is cleared anyway, so a later callback neither draws nor
        // re-arms.
        gAnimation.timer = 0;
        return false;
    }
    bool stopped = true;
    if (gAnimation.timer != 0 && timeKillEvent(gAnimation.timer) != TIMERR_NOERROR) stopped = false;
    // Cleared even when the cancel fails: the one-shot timer has then fired
    // and its callback, waiting for the guard, must neither draw nor re-arm.
    gAnimation.timer = 0;
    ReleaseGuard();
    return stopped;
}

UINT SelectionAnimationTimer() { return gAnimation.timer; }

extern "C" void CALLBACK MovieDashedLineTimer(UINT timerId, UINT message, DWORD_PTR user, DWORD_PTR reserved1,
                                               DWORD_PTR reserved2)
{
    (void)timerId;
    (void)message;
    (void)reserved1;
    (void)reserved2;
    AnimationContext* context = reinterpret_cast<AnimationContext*>(user);
    // Only the global context is accepted.
    if (context != &gAnimation) return;
    // This counter is what DetachSelectionAnimation waits on.
    InterlockedIncrement(&context->callbacks);
    // The handle is copied into a local so the same handle is waited on and released.
    HANDLE guard = context->guard;
    if (guard && WaitForSingleObject(guard, kGuardTimeout) == WAIT_OBJECT_0) {
        if (context->timer != 0) {
            // Not re-armed (window gone, nothing drawn): no timer runs any more.
            UINT next = 0;
            if (context->window && IsWindow(context->window) &&
                DrawStep(context->window, static_cast<unsigned>(context->step))) {
                // The phase advances only after a frame was drawn.
                InterlockedIncrement(&context->step);
                next = ArmTimer(kStepDelay);
            }
            context->timer = next;
        }
        ReleaseSemaphore(guard, 1, nullptr);
    }
    InterlockedDecrement(&context->callbacks);
}
