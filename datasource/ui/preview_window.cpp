// Stand-in for the preview window until it is built: an empty "PrevCtl".
#include "ui/preview_window.h"

namespace {
const char kClassName[] = "PrevCtl";
}

bool RegisterPreviewWindowClass(HINSTANCE module) {
    WNDCLASSA wc = {};
    if (GetClassInfoA(module, kClassName, &wc)) return true;
    wc.lpfnWndProc = DefWindowProcA;
    wc.hInstance = module;
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    wc.lpszClassName = kClassName;
    return RegisterClassA(&wc) != 0;
}

void UnregisterPreviewWindowClass(HINSTANCE module) { UnregisterClassA(kClassName, module); }

HWND CreatePreviewWindow(HWND dialog, ScanDialogSettings* settings) {
    HINSTANCE module = reinterpret_cast<HINSTANCE>(GetWindowLongPtrA(dialog, GWLP_HINSTANCE));
    if (!RegisterPreviewWindowClass(module)) return nullptr;
    HWND window = CreateWindowExA(0, kClassName, "", WS_CHILD | WS_BORDER | WS_VISIBLE, 0, 0, 10,
                                  10, dialog, nullptr, module, settings);
    settings->previewWindow = window;
    return window;
}
