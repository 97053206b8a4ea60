// The bar of the progress window (window class "ProgressCtl"): the done part
// filled blue, the status text or percentage centred in the largest font
// that fits, white over the blue part and blue over the white part.
#include <cstdio>
#include <cstring>

#include "settings/localized_text.h"
#include "settings/source_module.h"
#include "ui/progress_state.h"

namespace {

// Registered and unregistered under this name with SourceModule() as the instance, so
// registration, creation and removal must all use the same module.
constexpr char kBarClass[] = "ProgressCtl";
constexpr COLORREF kDoneColour = 0x00FF0000;  // blue (0x00BBGGRR)
constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr int kTextMargin = 2;

// Gives the done share as a whole percent from 0 to 100. For example, current 50 of total 200
// gives 25. A total of zero or less gives 0 instead of dividing.
int Percentage(const ProgressState& progress) {
    if (progress.total <= 0) return 0;
    double percent = progress.current * 100 / progress.total;
    if (percent < 0) return 0;
    if (percent > 100) return 100;
    return int(percent);
}

// Writes the localized status string while statusTextId is set. Otherwise it writes the
// percentage, such as "25%".
void BarText(const ProgressState& progress, char* text, int size) {
    if (progress.statusTextId != 0) {
        LoadLocalizedString(SourceModule(), progress.statusTextId, text, size);
    } else {
        snprintf(text, size_t(size), "%d%%", Percentage(progress));
    }
}

// The largest font, from the dialog's own height downwards, in which `text`
// fits into `room`. The caller deletes it.
HFONT FittingFont(HWND bar, HDC dc, const char* text, const RECT& room) {
    LOGFONTA shape = {};
    HFONT dialogFont = reinterpret_cast<HFONT>(SendMessageA(GetParent(bar), WM_GETFONT, 0, 0));
    if (!dialogFont) dialogFont = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
    GetObjectA(dialogFont, sizeof shape, &shape);
    int height = shape.lfHeight < 0 ? -shape.lfHeight : shape.lfHeight;
    // A dialog font whose lfHeight is 0 has no size to start from, so the search begins at 12.
    if (height == 0) height = 12;
    const int roomWidth = room.right - room.left;
    const int roomHeight = room.bottom - room.top;
    // Searches from the dialog font's height downwards and returns the first font whose text
    // extent fits both dimensions of room. If nothing fits down to height 2, it falls through to a
    // height-1 font.
    for (; height > 1; --height) {
        shape.lfHeight = -height;
        HFONT font = CreateFontIndirectA(&shape);
        if (!font) continue;
        HGDIOBJ old = SelectObject(dc, font);
        SIZE extent = {};
        GetTextExtentPoint32A(dc, text, int(strlen(text)), &extent);
        SelectObject(dc, old);
        if (extent.cx <= roomWidth && extent.cy <= roomHeight) return font;
        DeleteObject(font);
    }
    shape.lfHeight = -1;
    return CreateFontIndirectA(&shape);
}

// Both halves centre the text in the whole room and differ only in their clip rectangle. The two
// colours therefore join exactly at the edge of the blue part. SaveDC and RestoreDC undo the clip
// and the text colour for the next call.
void DrawTextPart(HDC dc, const RECT& part, const RECT& room, const char* text, COLORREF colour) {
    // An empty part, as at 0% or 100%, draws nothing.
    if (part.right <= part.left) return;
    int saved = SaveDC(dc);
    IntersectClipRect(dc, part.left, part.top, part.right, part.bottom);
    SetTextColor(dc, colour);
    RECT box = room;
    DrawTextA(dc, text, -1, &box, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    RestoreDC(dc, saved);
}

void PaintBar(HWND bar, HDC dc) {
    const ProgressState& progress = Progress();
    RECT client;
    GetClientRect(bar, &client);
    RECT done = client;
    // The blue part ends at the done share of the client width. For example, a width of 200 at 25%
    // gives done.right = left + 50, and rest starts there.
    done.right = client.left + (client.right - client.left) * Percentage(progress) / 100;
    RECT rest = client;
    rest.left = done.right;

    HBRUSH blue = CreateSolidBrush(kDoneColour);
    FillRect(dc, &done, blue);
    DeleteObject(blue);
    FillRect(dc, &rest, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));

    char text[128] = {};
    BarText(progress, text, sizeof text);
    RECT room = client;
    InflateRect(&room, -kTextMargin, -kTextMargin);
    // The font is chosen for the current text on every paint, so a longer status string may get a
    // smaller font than the percentage.
    HFONT font = FittingFont(bar, dc, text, room);
    HGDIOBJ oldFont = SelectObject(dc, font);
    // Transparent mode keeps the fills just painted behind the text.
    int oldMode = SetBkMode(dc, TRANSPARENT);
    DrawTextPart(dc, done, room, text, kWhite);
    DrawTextPart(dc, rest, room, text, kDoneColour);
    SetBkMode(dc, oldMode);
    SelectObject(dc, oldFont);
    DeleteObject(font);
}

LRESULT CALLBACK ProgressBarProc(HWND bar, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_PAINT: {
            PAINTSTRUCT paint;
            HDC dc = BeginPaint(bar, &paint);
            PaintBar(bar, dc);
            EndPaint(bar, &paint);
            return 0;
        }
        // Paints into the device context passed in wParam, for printing or capturing the bar.
        case WM_PRINTCLIENT:
            PaintBar(bar, reinterpret_cast<HDC>(wParam));
            return 0;
        // Clears the shared handle so the progress window code stops invalidating a destroyed bar.
        // The check leaves a newer bar's handle alone.
        case WM_NCDESTROY:
            if (Progress().bar == bar) Progress().bar = nullptr;
            break;
        default:
            break;
    }
    return DefWindowProcA(bar, message, wParam, lParam);
}

}  // namespace

bool RegisterProgressBarClass() {
    // A class left behind by an earlier load of this module would carry a
    // stale window procedure: replace it.
    UnregisterClassA(kBarClass, SourceModule());
    WNDCLASSA windowClass = {};
    // The text is centred, so any change of width or height repaints the whole bar.
    windowClass.style = CS_HREDRAW | CS_VREDRAW;
    windowClass.lpfnWndProc = ProgressBarProc;
    windowClass.hInstance = SourceModule();
    windowClass.hCursor = LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW));
    windowClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    windowClass.lpszClassName = kBarClass;
    return RegisterClassA(&windowClass) != 0;
}

void UnregisterProgressBarClass() { UnregisterClassA(kBarClass, SourceModule()); }

HWND CreateProgressBar(HWND dialog, HWND place, bool visible) {
    RECT rect = {0, 0, 0, 0};
    if (place) {
        // Converts the placeholder's screen rectangle into the dialog's client coordinates.
        // Without a placeholder, the bar is created at 0,0 with no size.
        GetWindowRect(place, &rect);
        MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&rect), 2);
    }
    DWORD style = WS_CHILD | (visible ? WS_VISIBLE : 0);
    HWND bar = CreateWindowExA(WS_EX_CLIENTEDGE, kBarClass, "", style, rect.left, rect.top,
                               rect.right - rect.left, rect.bottom - rect.top, dialog, nullptr,
                               SourceModule(), nullptr);
    // Above its siblings, so the hidden placeholder never covers it.
    if (bar) SetWindowPos(bar, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    return bar;
}
