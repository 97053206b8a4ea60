// The source's two calls back into the source manager, MSG_XFERREADY and
// MSG_CLOSEDSREQ, and the notice kept for the application's event loop when
// the source manager cannot take them.
#ifndef K240_SESSION_DSM_NOTIFY_H
#define K240_SESSION_DSM_NOTIFY_H

#include <windows.h>

#include "twain/twain.h"

struct ScanDialogSettings;

// Hands the dialog's settings (or none) to the session, releases a previous
// automatic correction, sets state 6 and tells the application that an image
// is ready. `preview` is the unprocessed preview crop (may be null);
// `showProgress` whether the progress window is shown during the transfer.
void AnnounceTransferReady(const ScanDialogSettings* settings, HGLOBAL preview,
                           int showProgress);

// Asks the application to close the source. The state is not changed.
void RequestClose();

// The notice (MSG_XFERREADY or MSG_CLOSEDSREQ) waiting for the application's
// event loop, handed out only with the wake-up message posted for it, so no
// message of the application's own is taken for it. MSG_NULL when `message`
// is not that wake-up or none waits; taking it clears it.
TW_UINT16 TakePendingNotice(const MSG* message);

// Drops a waiting notice (the application disabled or closed the source).
void DropPendingNotice();

#endif  // K240_SESSION_DSM_NOTIFY_H
