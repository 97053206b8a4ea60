// Figures of the level editor under Wine: a 50 dpi A4 prescan (413 × 584)
// shown in a real preview window beside the Image Quality page, rebuilt
// through the filter library as in the data source; the input shadow handle
// dragged across the strip in single steps, each timed from the move to the
// preview, graph, strips and fields repainted, then each part of a step
// alone; and ComputeChannelStatistics on the same image.
#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "resources/resource.h"
#include "device/filter_binding.h"
#include "settings/channel_statistics.h"
#include "settings/source_module.h"
#include "ui/dialog_messages.h"
#include "ui/level_editor.h"
#include "ui/preview_window.h"
#include "ui/scan_pages.h"
#include "median.h"
#include "preview_host.h"
#include "win_clock.h"

namespace {

constexpr int kWidth = 413, kLines = 584;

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

// User and kernel time of the whole process so far, in milliseconds.
double ProcessCpu()
{
    FILETIME created, exited, kernel, user;
    if (!GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user)) return 0.0;
    auto ms = [](const FILETIME& f) { return double((uint64_t(f.dwHighDateTime) << 32) | f.dwLowDateTime) / 1e4; };
    return ms(kernel) + ms(user);
}

double Percentile(std::vector<double> v, double share)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[size_t(double(v.size() - 1) * share)];
}

}  // namespace

int main()
{
    SetSourceModule(GetModuleHandleA(nullptr));
    // The data source loads the filter library when it is loaded; the
    // preview is rebuilt through it.
    if (!LoadFilterLibrary()) {
        std::printf("FilterLib.dll not loaded\n");
        return 1;
    }
    HWND parent = MakePreviewParent("LevelBenchParent", "level bench", 800);
    ScanDialogSettings settings;
    BenchDialogSettings(&settings, kImageColor24, {0, 0, 9921, 14030}, {0, 0, 9921, 14030});
    settings.threshold = 195;
    settings.pageRect = {470, 10, 740, 400};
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
    const double cpuBefore = ProcessCpu();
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
    const double cpu = (ProcessCpu() - cpuBefore) / double(steps.size() + 6);
    const double worst = *std::max_element(steps.begin(), steps.end());
    std::printf("handle drag step (move -> fields, strips, graph, preview repainted): %.2f ms median, %.2f ms "
                "fastest tenth, %.2f ms worst of %zu; %.2f ms of this process's CPU per step\n",
                Median(steps), Percentile(steps, 0.1), worst, steps.size(), cpu);

    // Where a step goes: each part timed alone, 100 times.
    HWND graph = GetDlgItem(page, IDC_QUALITY_GRAPH);
    struct Part {
        const char* name;
        std::vector<double> times;
    } parts[] = {{"field shown", {}},
                 {"strip repainted", {}},
                 {"graph repainted, statistics of the processed preview included", {}},
                 {"preview rebuilt (UM_REPROCESS through the filter library)", {}},
                 {"preview repainted (its halftone stretch)", {}}};
    for (int i = 0; i < 100; ++i) {
        double t = Now();
        SetDlgItemTextA(page, IDC_QUALITY_INPUT_SHADOW, i % 2 ? "12" : "13");
        parts[0].times.push_back(Now() - t);
        InvalidateRect(strip, nullptr, FALSE);
        t = Now();
        UpdateWindow(strip);
        parts[1].times.push_back(Now() - t);
        InvalidateRect(graph, nullptr, FALSE);
        t = Now();
        UpdateWindow(graph);
        parts[2].times.push_back(Now() - t);
        t = Now();
        SendMessageA(preview, UM_REPROCESS, 0, 0);
        parts[3].times.push_back(Now() - t);
        t = Now();
        UpdateWindow(preview);
        parts[4].times.push_back(Now() - t);
    }
    for (const Part& part : parts)
        std::printf("  %s: %.2f ms median, %.2f ms fastest tenth\n", part.name, Median(part.times),
                    Percentile(part.times, 0.1));

    // The image stretched alone onto the window (drawn through GetDC, so put
    // on the screen at once) in the halftone mode the preview paints with,
    // and in the plain mode for comparison.
    if (const PreviewImage* shown = PreviewProcessedImage(preview)) {
        const uint8_t* pixels = static_cast<const uint8_t*>(GlobalLock(shown->image));
        HDC dc = GetDC(preview);
        const struct {
            int mode;
            const char* name;
        } modes[] = {{HALFTONE, "halftone"}, {COLORONCOLOR, "colour on colour"}};
        for (const auto& mode : modes) {
            std::vector<double> times;
            SetStretchBltMode(dc, mode.mode);
            for (int i = 0; i < 50; ++i) {
                const double t = Now();
                StretchDIBits(dc, 30, 30, 416, 588, 0, 0, kWidth, kLines, pixels + 40,
                              reinterpret_cast<const BITMAPINFO*>(pixels), DIB_RGB_COLORS, SRCCOPY);
                GdiFlush();
                times.push_back(Now() - t);
            }
            std::printf("  %d x %d stretched to 416 x 588 through GetDC, %s: %.2f ms median, %.2f ms fastest tenth\n", kWidth,
                        kLines, mode.name, Median(times), Percentile(times, 0.1));
        }
        ReleaseDC(preview, dc);
        GlobalUnlock(shown->image);
    }
    DestroyWindow(parent);
    Pump();
    ReleaseFilterLibrary();
    return 0;
}
