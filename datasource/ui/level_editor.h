// The level editor of the Image Quality page: the histogram of the preview
// with the level curve over it, and the two handle strips beside it whose
// handles are dragged to set the levels of the current channel.
#ifndef K240_UI_LEVEL_EDITOR_H
#define K240_UI_LEVEL_EDITOR_H

#include <windows.h>

#include "settings/scan_dialog_settings.h"

// Where the midtone handle of gamma x 100 `midtone` (10..1000) stands
// between the shadow and the highlight handle, as 255 - T[midtone]: 0 at the
// shadow, 255 at the highlight (128 for 1.00).
int MidtoneHandleFraction(int midtone);

// The midtone a handle dragged to fraction `fraction` / 255 gives: the
// smallest gamma whose position is not beyond it, held in 10..1000.
int MidtoneAtFraction(int fraction);

// The handles of the two strips.
enum LevelHandle {
    kNoHandle,
    kInputShadow,
    kInputMidtone,
    kInputHighlight,
    kOutputShadow,
    kOutputHighlight,
};

// The scales the graph defines, in page client coordinates: inputs 0..255
// from its left to its right edge, outputs 0..255 from its bottom to its top.
struct LevelScales {
    RECT graph;
    int InputX(int value) const;
    int OutputY(int value) const;
    int InputAt(int x) const;   // 0..255
    int OutputAt(int y) const;  // 0..255
};
bool PageLevelScales(HWND page, LevelScales* scales);

// The handle a button press at `point` (page client coordinates) on a strip
// takes, or kNoHandle.
LevelHandle HandleAt(const LevelScales& scales, const LevelRecord& level, bool inputStrip, POINT point);

// Moves `handle` of `level` to `point` (page client coordinates), held
// between its neighbours as the fields hold typed values. True when a value
// changed.
bool DragHandleTo(const LevelScales& scales, LevelRecord* level, LevelHandle handle, POINT point);

// Restores the editor's invariants in a record that came from elsewhere (a
// stored favourite): midtone in 10..1000, each shadow below its highlight
// (the shadow kept, in 0..254). True when something changed.
bool KeepLevelInvariants(LevelRecord* level);

// Owner drawing of the graph and the strips (WM_DRAWITEM of the page).
void DrawLevelGraph(HWND page, const DRAWITEMSTRUCT* item, ScanDialogSettings* settings);
void DrawLevelStrip(HWND page, const DRAWITEMSTRUCT* item, const ScanDialogSettings* settings);

// Makes the page's two strips draggable.
void AttachLevelStrips(HWND page);

#endif  // K240_UI_LEVEL_EDITOR_H
