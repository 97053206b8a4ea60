// The marching frame around the selection, redrawn every 500 ms on the
// multimedia-timer thread through the exported MovieDashedLineTimer. A
// counting semaphore serialises the callback with starting and stopping.
#ifndef K240_UI_PREVIEW_ANIMATION_H
#define K240_UI_PREVIEW_ANIMATION_H

#include <windows.h>

// Prepares the animation of `window` (one per process): creates the guard.
// False when the guard cannot be created.
bool AttachSelectionAnimation(HWND window);

// Stops the animation, waits until no callback runs any more and closes the
// guard. Called when the window is destroyed.
void DetachSelectionAnimation();

// Starts the animation unless it runs; true when a timer runs afterwards.
bool StartSelectionAnimation();

// Stops the animation, waiting for a drawing step under way. False when the
// guard cannot be taken in time or the timer cannot be cancelled; the
// animation is stopped in every case (no callback draws or re-arms after it).
bool StopSelectionAnimation();

// The current timer identifier, 0 when none runs.
UINT SelectionAnimationTimer();

// Draws the frame of phase `phase`: a blue 1-pixel rectangle with yellow
// dashes of 5 pixels and gaps of 5 that move one pixel a phase.
void DrawMarchingFrame(HDC dc, const RECT& frame, unsigned phase);

extern "C" void CALLBACK MovieDashedLineTimer(UINT timerId, UINT message, DWORD_PTR user, DWORD_PTR reserved1,
                                               DWORD_PTR reserved2);

#endif  // K240_UI_PREVIEW_ANIMATION_H
