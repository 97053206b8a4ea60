// The main scan dialog: opened by the session when the application enables
// the source with its user interface, closed when it disables it.
#ifndef K240_UI_SCAN_DIALOG_H
#define K240_UI_SCAN_DIALOG_H

#include <windows.h>

#include "settings/scan_session.h"
#include "ui/scan_dialog_host.h"

// The dialog answers UM_UPDATEREADOUT, UM_REFRESH (zoom buttons) and
// UM_FORMATSIZE, which writes at most 32 characters with the terminator into
// the buffer in lParam and returns it (0 for an unknown image type).
//
// Opens the modeless dialog owned by `parent`, seeded from the stored
// default scan mode and from what the application negotiated in `session`.
// `host` must outlive the dialog. 1, or 0 when it cannot be created. While
// the dialog is open a second call only brings it to the front.
int OpenScanDialog(const ScanSession* session, HWND parent, const ScanDialogHost* host);

// Destroys the dialog if it exists (deferred to the end of a running prescan).
void CloseScanDialog();

// The dialog window, null while there is none.
HWND ScanDialogWindow();

// 1 at the start of a transfer, 0 at its end: the preview's selection
// animation stops and starts again. 0 when there is no dialog.
int PauseSelectionAnimation(int pause);

#endif  // K240_UI_SCAN_DIALOG_H
