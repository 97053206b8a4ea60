// Opening and closing the scan dialog for DAT_USERINTERFACE, with the
// session and the scan engine behind it.
#ifndef K240_SESSION_SCAN_DIALOG_HOST_H
#define K240_SESSION_SCAN_DIALOG_HOST_H

#include <windows.h>

// Opens the dialog owned by `parent` (or brings an open one to the front).
bool OpenSourceDialog(HWND parent);

// Destroys the dialog if it is open.
void CloseSourceDialog();

#endif  // K240_SESSION_SCAN_DIALOG_HOST_H
