// The stand-in main dialog and helpers of the preview window tests.
#include "ui_preview/preview_fixture.h"

#include "resources/ids_preview.h"
#include "ui/dialog_messages.h"

namespace {

// SetUp registers the class on every test. Later registrations fail unchecked, and CreateWindowExA
// then uses the class already registered.
const char kParentClass[] = "PreviewTestParent";

LRESULT CALLBACK ParentProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // The log pointer is attached only after creation, so messages sent while the parent is being
    // created are not counted.
    ParentLog* log = reinterpret_cast<ParentLog*>(GetWindowLongPtrA(window, GWLP_USERDATA));
    if (log) {
        if (message == UM_UPDATEREADOUT) ++log->readouts;
        if (message == UM_REFRESH) ++log->refreshes;
        // Only commands from the ruler corner are counted. Every message still reaches
        // DefWindowProcA.
        if (message == WM_COMMAND && LOWORD(wParam) == IDC_RULER_CORNER) ++log->cornerCommands;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

// A child window's id is passed in the HMENU argument.
HWND Child(HWND parent, const char* cls, int id, int x, int y, int w, int h, bool visible)
{
    return CreateWindowExA(0, cls, "", WS_CHILD | (visible ? WS_VISIBLE : 0), x, y, w, h, parent,
                           reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), GetModuleHandleA(nullptr), nullptr);
}

}  // namespace

// The record is zeroed first, then only the fields the tests rely on are set. Each level is {255,
// 0, 100, 0, 255}, and each tone table is the identity table[i] = i.
void DefaultSettings(ScanDialogSettings* s)
{
    *s = ScanDialogSettings{};
    s->displayUnit = 3;
    s->area = {0, 0, 10199, 13200};
    s->previewArea = {0, 0, 10199, 14030};
    s->imageType = 4;
    s->resolution = s->resolutionY = 300;
    s->scalePercent = 100;
    s->zoomPercent = 100;
    for (LevelRecord& level : s->levels) level = LevelRecord{255, 0, 100, 0, 255};
    for (ToneCurveRecord& curve : s->toneCurves)
        for (int i = 0; i < 256; ++i) curve.table[i] = static_cast<uint8_t>(i);
}

void PumpMessages()
{
    MSG msg;
    // Drains this thread's queue without waiting. Messages that arrive later are left for the next
    // call.
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}

ClientPixels PaintedClient(HWND window)
{
    ClientPixels result;
    RECT client;
    GetClientRect(window, &client);
    result.width = client.right;
    result.height = client.bottom;
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = result.width;
    // A negative height makes the DIB top-down, so pixel (x, y) sits at y * width + x, as At()
    // reads it.
    info.bmiHeader.biHeight = -result.height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(dc, bitmap);
    // The window paints its client area into the DIB rather than onto the screen, so the result
    // does not depend on what covers the window.
    SendMessageA(window, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc), PRF_CLIENT);
    // GdiFlush makes pending drawing reach the bits before they are read.
    GdiFlush();
    const uint32_t* argb = static_cast<const uint32_t*>(bits);
    // If the DIB could not be created, bits is null and the pixels stay empty. Each 32-bit value
    // reads as 0x00RRGGBB and is repacked as a COLORREF.
    for (int i = 0; bits && i < result.width * result.height; ++i) {
        const uint32_t p = argb[i];
        result.pixels.push_back(RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF));
    }
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
    ReleaseDC(nullptr, screen);
    return result;
}

HGLOBAL MakePreviewBlock(int width, int lines)
{
    // Rows are padded to 4 bytes: width 424 gives 1272 bytes, already aligned, while width 5 gives
    // 15, rounded up to 16.
    const size_t stride = (size_t(width) * 3 + 3) & ~size_t(3);
    // The 40-byte header is followed directly by the pixel rows, with no palette. GMEM_ZEROINIT
    // leaves the padding bytes at 0.
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 40 + stride * size_t(lines));
    uint8_t* p = static_cast<uint8_t*>(GlobalLock(block));
    BITMAPINFOHEADER* h = reinterpret_cast<BITMAPINFOHEADER*>(p);
    h->biSize = 40;
    h->biWidth = width;
    h->biHeight = -lines;
    h->biPlanes = 1;
    h->biBitCount = 24;
    h->biSizeImage = static_cast<DWORD>(stride * size_t(lines));
    for (int y = 0; y < lines; ++y)
        for (int x = 0; x < width; ++x) {
            uint8_t* px = p + 40 + size_t(y) * stride + size_t(x) * 3;
            // Pixels are stored blue, green, red. The casts keep x and y modulo 256.
            px[0] = static_cast<uint8_t>(x);
            px[1] = static_cast<uint8_t>(y);
            px[2] = 7;
        }
    // The block is returned unlocked, and the caller owns it.
    GlobalUnlock(block);
    return block;
}

void PreviewWindowTest::SetUp()
{
    WNDCLASSA wc = {};
    wc.lpfnWndProc = ParentProc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = kParentClass;
    wc.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
    RegisterClassA(&wc);
    parent_ = CreateWindowExA(0, kParentClass, "Preview test", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 20, 20, 560, 760,
                              nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
    ASSERT_NE(parent_, nullptr);
    // Attaches log_ so that ParentProc counts the messages the preview window sends.
    SetWindowLongPtrA(parent_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&log_));
    // The dialog's hidden corner (24 × 20) and ruler placeholders, and the tool buttons.
    Child(parent_, "STATIC", IDC_RULER_CORNER, 10, 10, 24, 20, false);
    Child(parent_, "STATIC", IDC_RULER_HORIZONTAL, 34, 10, 416, 20, false);
    Child(parent_, "STATIC", IDC_RULER_VERTICAL, 10, 30, 24, 620, false);
    // Ids 1152..1154 are stacked 30 px apart at x 460.
    for (int id = 1152; id <= 1154; ++id) Child(parent_, "BUTTON", id, 460, 10 + (id - 1152) * 30, 40, 24, true);
    // The settings are filled before the preview is created, since the window is given their
    // address.
    DefaultSettings(&settings_);
    preview_ = CreatePreviewWindow(parent_, &settings_);
    ASSERT_NE(preview_, nullptr);
    // Messages posted during creation are handled before each test starts.
    PumpMessages();
}

void PreviewWindowTest::TearDown()
{
    // A test may already have destroyed the window, so IsWindow stops a second DestroyWindow on a
    // dead handle.
    if (preview_ && IsWindow(preview_)) DestroyWindow(preview_);
    if (parent_) DestroyWindow(parent_);
    PumpMessages();
}

PreviewLayout PreviewWindowTest::Layout() const
{
    RECT client;
    GetClientRect(preview_, &client);
    // 24 and 20 are the ruler corner's width and height, as created in SetUp.
    return ComputePreviewLayout(client.right, client.bottom, 24, 20, settings_.zoomPercent, settings_.paperSource);
}

POINT PreviewWindowTest::ToClient(int32_t x, int32_t y) const
{
    // The current scroll positions are used, so the mapping matches what the window shows now.
    const int sx = GetScrollPos(preview_, SB_HORZ), sy = GetScrollPos(preview_, SB_VERT);
    return AreaMapping(Layout(), sx, sy).ToClient(x, y);
}

void PreviewWindowTest::Drag(POINT from, POINT to, int steps)
{
    SendMessageA(preview_, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(from.x, from.y));
    for (int i = 1; i <= steps; ++i) {
        // Step i moves i / steps of the way, with integer division, so the last step lands exactly
        // on `to`.
        const int x = from.x + (to.x - from.x) * i / steps, y = from.y + (to.y - from.y) * i / steps;
        SendMessageA(preview_, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(x, y));
    }
    SendMessageA(preview_, WM_LBUTTONUP, 0, MAKELPARAM(to.x, to.y));
    PumpMessages();
}

void PreviewWindowTest::Click(POINT at)
{
    SendMessageA(preview_, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(at.x, at.y));
    // The press and release land at the same point with no move in between.
    SendMessageA(preview_, WM_LBUTTONUP, 0, MAKELPARAM(at.x, at.y));
    PumpMessages();
}
