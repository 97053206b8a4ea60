// The colour settings applied to the preview image the dialog shows:
// automatic correction, the filter library's levels, curves and sharpness
// (as for a preview), and the negative.
#ifndef K240_DEVICE_PREVIEW_PROCESSING_H
#define K240_DEVICE_PREVIEW_PROCESSING_H

#include <cstdint>

#include "settings/scan_session.h"

// Processes `lines` top-down lines of `width` blue-green-red pixels (lines
// padded to 4 bytes) in place with the session's settings. Returns 1, or 0
// when the filter library fails (the image then has the steps before it).
// Without the filter library only the correction and the negative apply.
int ProcessPreviewImage(uint8_t* pixels, int32_t width, int32_t lines, const ScanSession* session);

#endif  // K240_DEVICE_PREVIEW_PROCESSING_H
