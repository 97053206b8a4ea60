// The progress window shown while images are transferred: a modeless dialog
// with a percentage bar and Cancel, owned by the scan dialog when it exists
// (which it disables meanwhile), else by the application's window. One per
// process.
#ifndef K240_UI_PROGRESS_WINDOW_H
#define K240_UI_PROGRESS_WINDOW_H

#include <windows.h>

// Whether the window is shown at all while it exists (CAP_INDICATORS, or
// always 1 for scans started from the dialog).
void SetProgressVisible(int visible);
int ProgressVisible();

// The windows the next progress window is owned by: the scan dialog (may be
// null), else the application's window (may be null). The scan dialog's
// messages are also pumped between bands.
void SetProgressOwners(HWND scanDialog, HWND applicationWindow);

// Creates the window for `total` units of work unless one exists. Returns
// the window (the existing one when there is one), or null when it cannot be
// created. Hidden when the visibility flag is off.
HWND ShowProgressWindow(double total);

// The progress window, null while there is none (never opened, closed, or
// cancelled by the user).
HWND ProgressWindow();

// Adds `amount` done; the bar never passes the total. Shows the percentage
// from now on.
void AdvanceProgress(double amount);

// Adds to the total / multiplies it.
void AddToProgressTotal(double amount);
void ScaleProgressTotal(double factor);

// Destroys the window. `immediately` 0 first shows "Finished..." with
// Cancel disabled, for a moment when the window is visible. Re-enables and activates the scan dialog and
// restores its cursor. A close while one is running does nothing.
void CloseProgressWindow(int immediately);

// Lets the scan dialog and the progress window handle their pending
// messages (so Cancel can be pressed between bands); while the window is
// hidden, at most every ~16 ms (calls in between return at once). Returns 1,
// or 0 when there is no progress window.
int PumpProgressMessages();

#endif  // K240_UI_PROGRESS_WINDOW_H
