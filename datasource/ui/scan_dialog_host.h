// What the scan dialog needs from the session that opens it: the module, the
// announcement of a scan, the close request, and the scan engine for the
// prescan. The session fills it when it opens the dialog, so the dialog code
// never reaches into the session's or the engine's state itself.
#ifndef K240_UI_SCAN_DIALOG_HOST_H
#define K240_UI_SCAN_DIALOG_HOST_H

#include <windows.h>

#include <cstdint>

#include "settings/scan_dialog_settings.h"
#include "settings/scan_session.h"

struct ScanDialogHost {
    HINSTANCE module;  // templates, texts and pictures
    // Scan pressed: the settings, the unprocessed preview crop (may be null,
    // stays the dialog's) and the show-progress flag.
    void (*announceTransferReady)(const ScanDialogSettings* settings, HGLOBAL preview, int showProgress);
    // The user asked to close the dialog.
    void (*requestClose)();

    // The prescan through the scan engine. Marks tell the engine what kind of
    // scan comes and that a prescan runs.
    void (*markComingScanIsPreview)(int preview);
    void (*markPreviewRunning)(int running);
    // Starts the prescan job for the scratch session: 0, or a failure code.
    int (*startPrescan)(ScanSession* session);
    // Copies the next whole lines (at most `capacity` bytes) into
    // `destination`: 0 more to come, 6 last band, anything else failed or
    // cancelled. `size` gets the band's width and line count.
    int (*copyPrescanLines)(uint8_t* destination, uint32_t capacity, SIZE* size, ScanSession* session);
    // Width in pixels and bytes of one line of the running prescan job.
    int32_t (*prescanWidth)();
    uint32_t (*prescanLineBytes)();
    void (*endPrescan)(int abort);
};

#endif  // K240_UI_SCAN_DIALOG_HOST_H
