// Figures of the level editor under Wine: a 50 dpi A4 prescan (413 × 584)
// shown in a real preview window beside the Image Quality page; the input
// shadow handle dragged across the strip in single steps, each timed from
// the move to the preview, graph, strips and fields repainted; and
// ComputeChannelStatistics on the same image.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "resources/resource.h"
#include "settings/channel_statistics.h"
#include "settings/source_module.h"
#include "ui/dialog_messages.h"
#include "ui/level_editor.h"
#include "ui/preview_window.h"
#include "ui/scan_pages.h"

namespace {

constexpr int kWidth = 413, kLines = 584;

double Now()
{
    static LARGE_INTEGER frequency = [] {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        return f;
    }();
    LARGE_INTEGER t;
    QueryPerformanceCounter(&t);
    return double(t.QuadPart) * 1000.0 / double(frequency.QuadPart);
}

void Pump()
{
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
}

void Defaults(ScanDialogSettings* s)
{
    *s = ScanDialogSettings{};
    s->displayUnit = 3;
    s->area = {0, 0, 9921, 14030};
    s->previewArea = {0, 0, 9921, 14030};
    s->imageType = kImageColor24;
    s->resolution = s->resolutionY = 300;
    s->scalePercent = 100;
    s->zoomPercent = 100;
    s->threshold = 195;
    s->pageRect = {470, 10, 740, 400};
    for (LevelRecord& level : s->levels) level = LevelRecord{255, 0, 100, 0, 255};
    for (ToneCurveRecord& curve : s->toneCurves)
        for (int i = 0; i < 256; ++i) curve.table[i] = static_cast<uint8_t>(i);
}

HWND MakeParent()
{
    WNDCLASSA wc = {};
    wc.lpfnWndProc = DefWindowProcA;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "LevelBenchParent";
    RegisterClassA(&wc);
    HWND parent = CreateWindowExA(0, wc.lpszClassName, "level bench", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 800,
                                  760, nullptr, nullptr, wc.hInstance, nullptr);
    auto child = [&](int id, int x, int y, int w, int h) {
        CreateWindowExA(0, "STATIC", "", WS_CHILD, x, y, w, h, parent,
                        reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), wc.hInstance, nullptr);
    };
    child(IDC_RULER_CORNER, 10, 10, 24, 20);
    child(IDC_RULER_HORIZONTAL, 34, 10, 416, 20);
    child(IDC_RULER_VERTICAL, 10, 30, 24, 620);
    return parent;
}

// A colour chart: hue across, brightness down.
HGLOBAL Prescan(HWND preview)
{
    const size_t stride = (kWidth * 3 + 3) & ~3;
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, 40 + stride * kLines);
    uint8_t* p = static_cast<uint8_t*>(GlobalLock(block));
    BITMAPINFOHEADER header = {};
    header.biSize = 40;
    header.biWidth = kWidth;
    header.biHeight = -kLines;
    header.biPlanes = 1;
    header.biBitCount = 24;
    std::memcpy(p, &header, 40);
    for (int y = 0; y < kLines; ++y) {
        uint8_t* row = p + 40 + y * stride;
        for (int x = 0; x < kWidth; ++x) {
            row[3 * x] = static_cast<uint8_t>(x * 255 / kWidth);
            row[3 * x + 1] = static_cast<uint8_t>(y * 255 / kLines);
            row[3 * x + 2] = static_cast<uint8_t>((x + y) * 255 / (kWidth + kLines));
        }
    }
    GlobalUnlock(block);
    PreviewImage image = {block, {0, 0, 9921, 14030}, static_cast<uint32_t>(stride * kLines), kLines};
    SendMessageA(preview, UM_PREVIEWRESET, 0, 0);
    SendMessageA(preview, UM_SETPRESCANAREA, 0, reinterpret_cast<LPARAM>(&image.rect));
    SendMessageA(preview, UM_PREVIEWBEGIN, 0, 0);
    SendMessageA(preview, UM_PREVIEWBAND, 0, reinterpret_cast<LPARAM>(&image));
    SendMessageA(preview, UM_PREVIEWEND, 0, 0);
    UpdateWindow(preview);
    return block;
}

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
}

}  // namespace

int main()
{
    SetSourceModule(GetModuleHandleA(nullptr));
    HWND parent = MakeParent();
    ScanDialogSettings settings;
    Defaults(&settings);
    HWND preview = CreatePreviewWindow(parent, &settings);
    if (!preview) {
        std::printf("preview window not created\n");
        return 1;
    }
    HGLOBAL block = Prescan(preview);
    settings.previewAvailable = 1;
    HWND page = CreateImageQualityPage(parent, &settings);
    if (!page) {
        std::printf("page not created\n");
        return 1;
    }
    ShowWindow(page, SW_SHOWNA);
    Pump();

    std::vector<double> statistics;
    for (int i = 0; i < 200; ++i) {
        const double t = Now();
        ComputeChannelStatistics(&settings, block);
        statistics.push_back(Now() - t);
    }
    std::printf("ComputeChannelStatistics, %d x %d: %.3f ms median of 200\n", kWidth, kLines, Median(statistics));

    LevelScales scales;
    HWND strip = GetDlgItem(page, IDC_QUALITY_INPUT_STRIP);
    if (!PageLevelScales(page, &scales) || !strip) {
        std::printf("no strip\n");
        return 1;
    }
    auto at = [&](int x) {
        POINT point = {x, 0};
        MapWindowPoints(page, strip, &point, 1);
        return MAKELPARAM(point.x, 4);
    };
    std::vector<double> steps;
    for (int round = 0; round < 3; ++round) {
        const int from = scales.InputX(0);
        const int to = scales.InputX(200);
        SendMessageA(strip, WM_LBUTTONDOWN, MK_LBUTTON, at(from));
        for (int x = from + 1; x <= to; ++x) {
            const double t = Now();
            SendMessageA(strip, WM_MOUSEMOVE, MK_LBUTTON, at(x));
            steps.push_back(Now() - t);
        }
        SendMessageA(strip, WM_LBUTTONUP, 0, at(to));
        Pump();
        // Back to the start for the next round.
        SendMessageA(strip, WM_LBUTTONDOWN, MK_LBUTTON, at(to));
        SendMessageA(strip, WM_MOUSEMOVE, MK_LBUTTON, at(from));
        SendMessageA(strip, WM_LBUTTONUP, 0, at(from));
        Pump();
    }
    const double worst = *std::max_element(steps.begin(), steps.end());
    std::printf("handle drag step (move -> fields, strips, graph, preview repainted): %.2f ms median, %.2f ms "
                "worst of %zu\n",
                Median(steps), worst, steps.size());

    // The same steps with the page alone (no preview), and the preview's own
    // rebuild and repaint, to show where a step's time goes.
    std::vector<double> pageSteps;
    settings.previewWindow = nullptr;
    SendMessageA(strip, WM_LBUTTONDOWN, MK_LBUTTON, at(scales.InputX(0)));
    for (int x = scales.InputX(0) + 1; x <= scales.InputX(200); ++x) {
        const double t = Now();
        SendMessageA(strip, WM_MOUSEMOVE, MK_LBUTTON, at(x));
        pageSteps.push_back(Now() - t);
    }
    SendMessageA(strip, WM_LBUTTONUP, 0, at(scales.InputX(200)));
    settings.previewWindow = preview;
    std::vector<double> previewSteps;
    for (int i = 0; i < 50; ++i) {
        const double t = Now();
        SendMessageA(preview, UM_REPROCESS, 0, 0);
        UpdateWindow(preview);
        previewSteps.push_back(Now() - t);
    }
    std::printf("of which the page (fields, strips, graph with statistics): %.2f ms median\n", Median(pageSteps));
    std::printf("of which the preview (UM_REPROCESS and its repaint): %.2f ms median\n", Median(previewSteps));
    DestroyWindow(parent);
    Pump();
    return 0;
}
