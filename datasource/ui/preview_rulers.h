// The preview's ruler corner with the unit's picture, and the two rulers
// with their ticks, digit labels and pointer guides, in the display unit.
#ifndef K240_UI_PREVIEW_RULERS_H
#define K240_UI_PREVIEW_RULERS_H

#include <windows.h>

#include "settings/scan_dialog_settings.h"
#include "ui/preview_geometry.h"

// Bitmaps of the unit pictures (by display unit) and of the digits 0 to 9;
// any of them may be missing (null) and is then left out. The handles are
// the dialog's kept pictures (scan_dialog_pictures.h): freeing only forgets them.
struct RulerPictures {
    HBITMAP units[6];
    HBITMAP digits[10];
};

void LoadRulerPictures(HINSTANCE module, RulerPictures* pictures);
void FreeRulerPictures(RulerPictures* pictures);

// Guide lines shown on the rulers: x positions on the horizontal ruler and
// y positions on the vertical one (client pixels), up to two each.
struct RulerGuides {
    int count;
    int x[2];
    int y[2];
};

// Tick spacing U (area units), label spacing S (area units) and label step
// N of a display unit at a zoom.
struct RulerScale {
    int32_t unitLength;
    int32_t labelSpacing;
    int32_t labelStep;
};
RulerScale RulerScaleFor(int displayUnit, int zoomPercent, int32_t resolution);

void DrawRulerCorner(HDC dc, const PreviewLayout& layout, int displayUnit, const RulerPictures& pictures);

// Both rulers: background, ticks from the scrolled page origin, labels, and
// the guides in XOR.
void DrawRulers(HDC dc, const PreviewLayout& layout, const ScanDialogSettings& settings, int scrollX, int scrollY,
                const RulerPictures& pictures, const RulerGuides& guides);

// Colour of the guides and of the preview-area frame (XOR pens).
constexpr COLORREF kGuideColour = 0x00FFFF4B;

#endif  // K240_UI_PREVIEW_RULERS_H
