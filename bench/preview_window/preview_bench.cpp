// Figures of the preview window under Wine: showing a whole-glass prescan
// (424 × 584 at 50 dpi) in bands of 32 lines, rebuilding the processed image,
// the idle animation's processor time, and handles, GDI and user objects and
// private memory across 50 create/destroy cycles and 50 prescans.
#include <windows.h>
#include <psapi.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "ui/dialog_messages.h"
#include "ui/preview_window.h"
#include "preview_host.h"
#include "win_clock.h"

namespace {

// 584 lines in bands of 32 make 18 full bands and a last one of 8 lines, 19 bands in all.
constexpr int kWidth = 424, kLines = 584, kBand = 32;

// A white block as the prescan starts; bands of a grey ramp arrive into it.
double ShowPrescan(HWND preview, bool* ok)
{
    // 24-bit rows are padded to a multiple of 4 bytes; 424 × 3 = 1272 is already one, so the
    // stride is 1272.
    const size_t stride = (kWidth * 3 + 3) & ~3;
    // A packed DIB: the 40-byte BITMAPINFOHEADER, no palette, then the pixel rows.
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, 40 + stride * kLines);
    uint8_t* p = static_cast<uint8_t*>(GlobalLock(block));
    BITMAPINFOHEADER header = {};
    header.biSize = 40;
    header.biWidth = kWidth;
    // A negative height makes the DIB top-down, so row y sits at offset 40 + y × stride.
    header.biHeight = -kLines;
    header.biPlanes = 1;
    header.biBitCount = 24;
    std::memcpy(p, &header, 40);
    std::memset(p + 40, 0xFF, stride * kLines);
    GlobalUnlock(block);
    // The rect matches the preview area given in main; the last field starts at 0 lines filled.
    PreviewImage image = {block, {0, 0, 10199, 14030}, static_cast<uint32_t>(stride * kLines), 0};
    const double start = Now();
    // The messages go in this order: reset, prescan area, begin, then the bands, then end.
    SendMessageA(preview, UM_PREVIEWRESET, 0, 0);
    SendMessageA(preview, UM_SETPRESCANAREA, 0, reinterpret_cast<LPARAM>(&image.rect));
    SendMessageA(preview, UM_PREVIEWBEGIN, 0, 0);
    *ok = true;
    for (int line = 0; line < kLines; line += kBand) {
        const int lines = std::min(kBand, kLines - line);
        p = static_cast<uint8_t*>(GlobalLock(block));
        // Grey ramp: row y gets y × 255 / 584, so row 0 is 0 and row 583 is 254.
        for (int y = line; y < line + lines; ++y) std::memset(p + 40 + y * stride, (y * 255) / kLines, kWidth * 3);
        GlobalUnlock(block);
        // lines counts every line filled so far, not the size of this band: 32, 64, … up to 584.
        image.lines = line + lines;
        *ok = *ok && SendMessageA(preview, UM_PREVIEWBAND, 0, reinterpret_cast<LPARAM>(&image)) == 1;
    }
    SendMessageA(preview, UM_PREVIEWEND, 0, 0);
    // Forces any pending paint to happen now, so it falls inside the timed span.
    UpdateWindow(preview);
    return Now() - start;
}

struct Counts {
    DWORD handles, gdi, user;
    SIZE_T privateBytes;
};

Counts Measure()
{
    Counts c = {};
    GetProcessHandleCount(GetCurrentProcess(), &c.handles);
    c.gdi = GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS);
    c.user = GetGuiResources(GetCurrentProcess(), GR_USEROBJECTS);
    PROCESS_MEMORY_COUNTERS_EX memory = {};
    memory.cb = sizeof memory;
    GetProcessMemoryInfo(GetCurrentProcess(), reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&memory), sizeof memory);
    // Falls back to PagefileUsage when PrivateUsage comes back as zero.
    c.privateBytes = memory.PrivateUsage ? memory.PrivateUsage : memory.PagefileUsage;
    return c;
}

double ProcessCpuMs()
{
    FILETIME created, exited, kernel, user;
    GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user);
    // FILETIME counts 100 ns units, so dividing by 10000 gives milliseconds.
    auto ms = [](FILETIME f) { return double((ULONGLONG(f.dwHighDateTime) << 32) | f.dwLowDateTime) / 10000.0; };
    return ms(kernel) + ms(user);
}

}  // namespace

int main()
{
    HWND parent = MakePreviewParent("PreviewBenchParent", "preview bench", 560);
    ScanDialogSettings settings;
    BenchDialogSettings(&settings, kImageColor24, {0, 0, 10199, 13200}, {0, 0, 10199, 14030});
    HWND preview = CreatePreviewWindow(parent, &settings);
    if (!preview) {
        std::printf("preview window not created\n");
        return 1;
    }
    Pump();

    std::vector<double> shows, reprocesses, paints;
    bool ok = true;
    // Eleven runs; the first is dropped as warm-up, leaving ten figures for each median.
    for (int i = 0; i < 11; ++i) {
        bool shown = false;
        const double ms = ShowPrescan(preview, &shown);
        ok = ok && shown;
        double t = Now();
        SendMessageA(preview, UM_REPROCESS, 0, 0);
        const double reprocess = Now() - t;
        t = Now();
        InvalidateRect(preview, nullptr, TRUE);
        UpdateWindow(preview);
        const double paint = Now() - t;
        Pump();
        if (i == 0) continue;  // warm-up
        shows.push_back(ms);
        reprocesses.push_back(reprocess);
        paints.push_back(paint);
    }
    auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        // With ten values this picks v[5], the upper of the two middle ones.
        return v[v.size() / 2];
    };
    std::printf("whole-glass prescan shown (19 bands of 32 lines + end): %.1f ms median of 10%s\n", median(shows),
                ok ? "" : " (a band was refused)");
    std::printf("processed image rebuilt (UM_REPROCESS, no filter library): %.1f ms\n", median(reprocesses));
    std::printf("whole window painted: %.1f ms\n", median(paints));

    // The animation alone for 10 s: processor time of the whole process.
    Pump();
    const double cpuBefore = ProcessCpuMs(), wallBefore = Now();
    while (Now() - wallBefore < 10000.0) {
        // Sleeps until a message arrives or 100 ms pass, so the loop does not spin and add
        // processor time of its own.
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 100, QS_ALLINPUT);
        Pump();
    }
    const double cpu = ProcessCpuMs() - cpuBefore, wall = Now() - wallBefore;
    std::printf("idle animation: %.2f %% of one core (%.0f ms over %.0f ms)\n", 100.0 * cpu / wall, cpu, wall);

    // Taken after the first window has been used, so its one-time allocations are not counted as
    // growth.
    const Counts before = Measure();
    for (int i = 0; i < 50; ++i) {
        DestroyWindow(preview);
        Pump();
        preview = CreatePreviewWindow(parent, &settings);
        bool shown = false;
        ShowPrescan(preview, &shown);
        // The crop handed back is freed here, so it does not show as growth across the cycles.
        HGLOBAL crop = reinterpret_cast<HGLOBAL>(SendMessageA(preview, UM_GETRAWCROP, 0, 0));
        if (crop) GlobalFree(crop);
        Pump();
    }
    const Counts after = Measure();
    std::printf("50 create/destroy cycles with a prescan each: handles %lu -> %lu, GDI %lu -> %lu, user %lu -> %lu, "
                "private memory %.1f -> %.1f MB\n",
                before.handles, after.handles, before.gdi, after.gdi, before.user, after.user,
                before.privateBytes / 1048576.0, after.privateBytes / 1048576.0);
    DestroyWindow(preview);
    DestroyWindow(parent);
    // The exit code reflects only whether every band of the timed runs was accepted.
    return ok ? 0 : 1;
}
