// A stand-in for the main scan dialog: a parent window with the hidden ruler
// corner, the two ruler placeholders and the three tool buttons, a settings
// record, and the preview window created in it.
#ifndef K240_TESTS_UI_PREVIEW_PREVIEW_FIXTURE_H
#define K240_TESTS_UI_PREVIEW_PREVIEW_FIXTURE_H

#include <gtest/gtest.h>
#include <windows.h>

#include <cstdint>
#include <vector>

#include "settings/scan_dialog_settings.h"
#include "ui/preview_geometry.h"
#include "ui/preview_window.h"

// What the parent window was told.
struct ParentLog {
    int readouts = 0;     // UM_UPDATEREADOUT
    int refreshes = 0;    // UM_REFRESH
    int cornerCommands = 0;  // WM_COMMAND 1139
};

// Settings as the dialog opens them for the first time.
void DefaultSettings(ScanDialogSettings* s);

// Pixels of a window's client area as it paints itself (WM_PRINTCLIENT).
struct ClientPixels {
    int width = 0;
    int height = 0;
    std::vector<COLORREF> pixels;
    COLORREF At(int x, int y) const { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
};
ClientPixels PaintedClient(HWND window);

// A 24-bit top-down preview block of `width` × `lines` whose pixel (x, y) is
// blue x, green y, red 7 (values modulo 256).
HGLOBAL MakePreviewBlock(int width, int lines);

void PumpMessages();

class PreviewWindowTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // The window's layout now and its mapping (current scroll positions).
    PreviewLayout Layout() const;
    POINT ToClient(int32_t x, int32_t y) const;
    // Mouse messages as a person's drag: press at `from`, move through to
    // `to` in `steps`, release there (client pixels).
    void Drag(POINT from, POINT to, int steps = 4);
    void Click(POINT at);

    HWND parent_ = nullptr;
    HWND preview_ = nullptr;
    ScanDialogSettings settings_ = {};
    ParentLog log_;
};

#endif  // K240_TESTS_UI_PREVIEW_PREVIEW_FIXTURE_H
