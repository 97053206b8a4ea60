// The preview window's raw and processed images: taking bands, rebuilding
// the processed image from the settings, crops under the selection.
#ifndef K240_UI_PREVIEW_IMAGES_H
#define K240_UI_PREVIEW_IMAGES_H

#include <windows.h>

#include "settings/scan_dialog_settings.h"
#include "ui/preview_window.h"

// Frees the image's block (unlocked until no lock is left) and clears it.
void FreePreviewImage(PreviewImage* image);

// Keeps `band`'s descriptor as the raw image (freeing a different older
// block) and brings the processed image up to its lines: a new block is
// copied whole (white below the lines that arrived), a further band of the
// same block adds only the lines new since the last one. False when the band
// does not describe a usable image, or when a new block cannot be copied (it
// then stays the caller's).
bool TakePreviewBand(PreviewImage* raw, PreviewImage* processed, const PreviewImage& band);

// Rebuilds `processed` from `raw` with the colour settings of `settings`.
// Nothing without a raw image.
void ReprocessPreviewImage(const PreviewImage& raw, PreviewImage* processed, const ScanDialogSettings& settings);

// A new movable block with the part of `image` under `area` ∩ `previewArea`
// (∩ `prescan` unless that is the whole glass): the image's header with the
// crop's width and negative height, then its lines padded to 4 bytes.
// Null without an image or for an empty part.
HGLOBAL CropPreviewImage(const PreviewImage& image, const ScanDialogSettings& settings, const AreaRect& prescan);

// Whether two usable image blocks hold the same header and pixels.
bool SamePreviewPixels(const PreviewImage& a, const PreviewImage& b);

// Width and line count of a usable image block; false otherwise.
bool PreviewImageSize(const PreviewImage& image, int32_t* width, int32_t* lines);

#endif  // K240_UI_PREVIEW_IMAGES_H
