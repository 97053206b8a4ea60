// scan_dialog_bench: how fast the scan dialog opens and previews, what its
// idle animation costs, and whether opening, previewing and closing it many
// times leaves anything behind. Loads the data source directly.
#include <windows.h>
#include <psapi.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "twain_client.h"
#include "median.h"
#include "win_clock.h"

namespace {

constexpr int kPreviewButton = 1033;
constexpr int kCycles = 50;
constexpr int kTimedRuns = 10;

BOOL CALLBACK FindDialog(HWND window, LPARAM found)
{
    char className[16] = "";
    GetClassNameA(window, className, sizeof className);
    if (std::string(className) == "#32770" && GetDlgItem(window, kPreviewButton)) {
        *reinterpret_cast<HWND*>(found) = window;
        return FALSE;
    }
    return TRUE;
}

HWND SourceDialog()
{
    HWND found = nullptr;
    EnumThreadWindows(GetCurrentThreadId(), FindDialog, reinterpret_cast<LPARAM>(&found));
    return found;
}

void Pump(TwainClient& client)
{
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
        TW_EVENT event{&m, MSG_NULL};
        if (client.Call(DG_CONTROL, DAT_EVENT, MSG_PROCESSEVENT, &event) != TWRC_DSEVENT) {
            TranslateMessage(&m);
            DispatchMessageA(&m);
        }
    }
}

// The two halves of an opening: the MSG_ENABLEDS call (the dialog created)
// and the first paint of the dialog and its controls.
struct OpeningTimes {
    double enable = 0, paint = 0;
};

// Enables with the dialog and returns when it is painted; null on failure.
HWND OpenDialog(TwainClient& client, OpeningTimes* times = nullptr)
{
    TW_USERINTERFACE ui{TRUE, FALSE, client.Window()};
    const double start = Now();
    if (client.Call(DG_CONTROL, DAT_USERINTERFACE, MSG_ENABLEDS, &ui) != TWRC_SUCCESS)
        return nullptr;
    const double enabled = Now();
    HWND dialog = SourceDialog();
    if (dialog)
        RedrawWindow(dialog, nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
    if (times)
        *times = OpeningTimes{enabled - start, Now() - enabled};
    return dialog;
}

// What Wine alone takes to create and paint a plain popup window with one
// button: the floor under the dialog's opening on this machine.
double EmptyWindowMs(HWND owner)
{
    const double start = Now();
    HWND window = CreateWindowExA(0, "#32770", "floor", WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VISIBLE, 0, 0, 640,
                                  480, owner, nullptr, GetModuleHandleA(nullptr), nullptr);
    CreateWindowExA(0, "BUTTON", "OK", WS_CHILD | WS_VISIBLE, 10, 10, 80, 24, window, nullptr,
                    GetModuleHandleA(nullptr), nullptr);
    RedrawWindow(window, nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
    const double took = Now() - start;
    DestroyWindow(window);
    return took;
}

void CloseDialog(TwainClient& client)
{
    TW_USERINTERFACE ui{FALSE, FALSE, client.Window()};
    client.Call(DG_CONTROL, DAT_USERINTERFACE, MSG_DISABLEDS, &ui);
    Pump(client);
}

struct Resources {
    DWORD gdi, user, handles;
    SIZE_T privateBytes;
};

Resources Measure()
{
    Resources r{};
    HANDLE self = GetCurrentProcess();
    r.gdi = GetGuiResources(self, GR_GDIOBJECTS);
    r.user = GetGuiResources(self, GR_USEROBJECTS);
    GetProcessHandleCount(self, &r.handles);
    PROCESS_MEMORY_COUNTERS_EX memory{};
    memory.cb = sizeof memory;
    GetProcessMemoryInfo(self, reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&memory), sizeof memory);
    r.privateBytes = memory.PrivateUsage;
    return r;
}

double ProcessCpuMs()
{
    FILETIME created, exited, kernel, user;
    GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user);
    auto ms = [](FILETIME t) { return double((ULONGLONG(t.dwHighDateTime) << 32) | t.dwLowDateTime) / 10000.0; };
    return ms(kernel) + ms(user);
}

} // namespace

int main(int argc, char** argv)
{
    // [--times-only] [data source]: the first stops after the two times, so
    // that two builds can be timed in turn while the machine's load holds.
    bool timesOnly = false;
    std::string ds;
    for (int i = 1; i < argc; ++i) {
        if (std::string(argv[i]) == "--times-only")
            timesOnly = true;
        else
            ds = argv[i];
    }
    if (ds.empty()) {
        char path[MAX_PATH];
        GetModuleFileNameA(nullptr, path, MAX_PATH);
        ds = path;
        ds = ds.substr(0, ds.rfind('\\') + 1) + "Veltrac Orvane K240.ds";
    }
    TwainClient client;
    if (!client.Start(ds, "") || !client.OpenSource("")) {
        std::fprintf(stderr, "scan_dialog_bench: %s\n", client.LastError().c_str());
        return 1;
    }

    // Opening: MSG_ENABLEDS to the dialog painted.
    std::vector<double> opening, enabling, painting, preview, floor;
    // Processor time of the whole process, summed over the timed runs: the
    // process clock ticks too coarsely under Wine to time one run, and it
    // wanders less than wall time with the machine's load.
    double openingCpu = 0, previewCpu = 0;
    for (int i = 0; i < kTimedRuns + 1; ++i) {
        double start = Now();
        double cpu = ProcessCpuMs();
        OpeningTimes parts;
        HWND dialog = OpenDialog(client, &parts);
        double took = Now() - start;
        if (i > 0) openingCpu += ProcessCpuMs() - cpu;
        if (!dialog) {
            std::fprintf(stderr, "scan_dialog_bench: the dialog did not open\n");
            return 1;
        }
        if (i > 0) {
            opening.push_back(took);
            enabling.push_back(parts.enable);
            painting.push_back(parts.paint);
        }
        // A whole-glass preview at 50 dpi: the click to the last band shown.
        start = Now();
        cpu = ProcessCpuMs();
        SendMessageA(GetDlgItem(dialog, kPreviewButton), BM_CLICK, 0, 0);
        took = Now() - start;
        if (i > 0) {
            preview.push_back(took);
            previewCpu += ProcessCpuMs() - cpu;
        }
        CloseDialog(client);
        floor.push_back(EmptyWindowMs(client.Window()));
        Pump(client);
    }
    std::printf("open to painted      %8.1f ms (median of %d)\n", Median(opening), kTimedRuns);
    std::printf("  MSG_ENABLEDS call  %8.1f ms\n", Median(enabling));
    std::printf("  first paint        %8.1f ms\n", Median(painting));
    std::printf("  plain popup window %8.1f ms (Wine's floor: create and paint)\n", Median(floor));
    std::printf("  processor time     %8.1f ms (mean of %d)\n", openingCpu / kTimedRuns, kTimedRuns);
    if (timesOnly) {
        std::printf("whole-glass preview  %8.1f ms (median of %d)\n", Median(preview), kTimedRuns);
        std::printf("  processor time     %8.1f ms (mean of %d)\n", previewCpu / kTimedRuns, kTimedRuns);
        client.DisableAndClose();
        return 0;
    }
    std::printf("whole-glass preview  %8.1f ms (median of %d)\n", Median(preview), kTimedRuns);
    std::printf("  processor time     %8.1f ms (mean of %d)\n", previewCpu / kTimedRuns, kTimedRuns);

    // The animation while the dialog sits idle with a preview.
    HWND dialog = OpenDialog(client);
    SendMessageA(GetDlgItem(dialog, kPreviewButton), BM_CLICK, 0, 0);
    double cpuStart = ProcessCpuMs();
    double wallStart = Now();
    while (Now() - wallStart < 5000) {
        Pump(client);
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
    }
    double cpu = ProcessCpuMs() - cpuStart;
    double wall = Now() - wallStart;
    std::printf("idle with animation  %8.2f %% of one core (%.0f ms processor in %.0f ms)\n", 100.0 * cpu / wall, cpu,
                wall);
    CloseDialog(client);

    // Resources after many open, preview, close cycles.
    Resources before = Measure();
    for (int i = 0; i < kCycles; ++i) {
        HWND d = OpenDialog(client);
        if (d)
            SendMessageA(GetDlgItem(d, kPreviewButton), BM_CLICK, 0, 0);
        CloseDialog(client);
    }
    Resources after = Measure();
    std::printf("after %d cycles      GDI %+ld, USER %+ld, handles %+ld, private memory %+lld KB\n", kCycles,
                long(after.gdi) - long(before.gdi), long(after.user) - long(before.user),
                long(after.handles) - long(before.handles),
                (static_cast<long long>(after.privateBytes) - static_cast<long long>(before.privateBytes)) / 1024);
    std::printf("(absolute after: GDI %lu, USER %lu, handles %lu)\n", after.gdi, after.user, after.handles);
    client.DisableAndClose();
    return 0;
}
