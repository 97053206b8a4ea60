// What the preview and level-editor benchmarks share: dialog settings of a
// plain A4 scan and a visible parent window holding the ruler placeholders
// the preview window looks for beside it.
#pragma once
#include <windows.h>

#include <cstdint>

#include "resources/ids_preview.h"
#include "settings/scan_dialog_settings.h"

// Overwrites the whole struct with a default-constructed one first, so nothing from an earlier use
// of *s survives into the bench settings.
inline void BenchDialogSettings(ScanDialogSettings* s, int imageType, const AreaRect& area, const AreaRect& previewArea)
{
    *s = ScanDialogSettings{};
    s->displayUnit = 3;
    s->area = area;
    s->previewArea = previewArea;
    s->imageType = imageType;
    s->resolution = s->resolutionY = 300;
    s->scalePercent = 100;
    s->zoomPercent = 100;
    // Every tone curve is the identity, table[i] == i for 0..255, so the curves leave each value
    // unchanged.
    for (LevelRecord& level : s->levels) level = LevelRecord{255, 0, 100, 0, 255};
    for (ToneCurveRecord& curve : s->toneCurves)
        for (int i = 0; i < 256; ++i) curve.table[i] = static_cast<uint8_t>(i);
}

inline HWND MakePreviewParent(const char* className, const char* title, int width)
{
    WNDCLASSA wc = {};
    wc.lpfnWndProc = DefWindowProcA;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = className;
    // The result is not checked: a second call with the same class name fails, but the class from
    // the first call still serves CreateWindowExA.
    RegisterClassA(&wc);
    HWND parent = CreateWindowExA(0, wc.lpszClassName, title, WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, width, 760,
                                  nullptr, nullptr, wc.hInstance, nullptr);
    // The children are created without WS_VISIBLE, so they only hold a place and a size; the id
    // passed as HMENU becomes each control's ID.
    auto child = [&](int id, int x, int y, int w, int h) {
        CreateWindowExA(0, "STATIC", "", WS_CHILD, x, y, w, h, parent,
                        reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), wc.hInstance, nullptr);
    };
    child(IDC_RULER_CORNER, 10, 10, 24, 20);
    // Starts at x 34 = 10 + 24, just right of the corner.
    child(IDC_RULER_HORIZONTAL, 34, 10, 416, 20);
    // Starts at y 30 = 10 + 20, just below the corner.
    child(IDC_RULER_VERTICAL, 10, 30, 24, 620);
    return parent;
}
