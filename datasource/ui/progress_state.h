// The progress window's process-wide state, shared by the dialog and the
// bar it paints. Internal to the progress window files.
#ifndef K240_UI_PROGRESS_STATE_H
#define K240_UI_PROGRESS_STATE_H

#include <windows.h>

struct ProgressState {
    HWND bar;             // the "ProgressCtl" child, null while there is none
    double total;
    double current;
    UINT statusTextId;    // 0: show the percentage
    HCURSOR savedCursor;  // restored when the window closes
    HWND disabledOwner;   // the scan dialog disabled while the window exists
    bool closing;
};

ProgressState& Progress();

// Registers the bar's window class for this module; false on failure.
bool RegisterProgressBarClass();
void UnregisterProgressBarClass();

// Creates the bar over `place` (a control of `dialog`), shown when `visible`.
HWND CreateProgressBar(HWND dialog, HWND place, bool visible);

#endif  // K240_UI_PROGRESS_STATE_H
