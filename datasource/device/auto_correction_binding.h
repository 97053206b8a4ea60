// Automatic image correction through the correction library
// (AutoCorrectLib.dll beside the module): built from the preview image when a
// scan is announced, applied to every band, released after the last image.
#ifndef K240_DEVICE_AUTO_CORRECTION_BINDING_H
#define K240_DEVICE_AUTO_CORRECTION_BINDING_H

#include <windows.h>

#include <cstdint>

// Builds a correction from `previewDib`, a movable block holding a 40-byte
// bitmap information header and 24-bit blue-green-red pixels (top-down when
// the height is negative). The block is unchanged afterwards. Returns the
// correction handle, or 0 when the library, an entry or a step fails.
int32_t CreateAutoCorrection(HGLOBAL previewDib);

// Deletes the correction and unloads the library; harmless for 0.
void ReleaseAutoCorrection(int32_t handle);

// Applies the correction to a band of blue-green-red pixels (lines padded to
// 4 bytes). Returns 1, or 0 when the library fails (the band is unchanged).
int ApplyAutoCorrection(int32_t handle, uint8_t* band, int32_t width, int32_t lines);

#endif  // K240_DEVICE_AUTO_CORRECTION_BINDING_H
