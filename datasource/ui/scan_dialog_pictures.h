// The bitmaps of the scan dialog, its pages and the preview window, loaded
// from the source module the first time they are drawn and kept until the
// source is unloaded: every opening and every paint draws from the same
// handles instead of decoding the resources again.
#ifndef K240_UI_SCAN_DIALOG_PICTURES_H
#define K240_UI_SCAN_DIALOG_PICTURES_H

#include <windows.h>

// Bitmap resource `id` of `module`; null when it has none. The handle stays
// the cache's: callers select it, never delete it.
HBITMAP DialogPicture(HINSTANCE module, int id);

// Deletes every kept bitmap (at unload; harmless when none are kept).
void FreeDialogPictures();

#endif  // K240_UI_SCAN_DIALOG_PICTURES_H
