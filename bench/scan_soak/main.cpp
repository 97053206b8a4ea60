// scan_soak: small scans through the data source in one process, the source
// loaded once; each scan opens the source, asks CAP_FEEDERLOADED, enables it
// without user interface, takes one native transfer and disables and closes
// it. Private bytes (GetProcessMemoryInfo PrivateUsage), handles
// (GetProcessHandleCount), threads and GDI and USER objects (GetGuiResources)
// are recorded at the start, after the warm-up and every hundred scans.
//   scan_soak [--scans N] [--warmup N] [--every N] [--ds PATH]
// Verdict: no growth of handles, threads, GDI or USER objects after the
// warm-up, and private bytes within the stated bound. Exit 0 when it holds,
// 1 when not, 2 on a usage error.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "acquire.h"
#include "process_usage.h"
#include "simulator_config.h"
#include "twain_client.h"

namespace {

// Memory the process may gain after the warm-up: a scan's own buffers are
// about 10 KB, so anything per scan shows far beyond this over hundreds.
constexpr int64_t kPrivateGrowthBoundKb = 1024;

struct Sample {
    std::string when;
    int scans = 0;
    ProcessUsage usage;
    DWORD gdi = 0;
    DWORD user = 0;
};

Sample Take(const std::string& when, int scans)
{
    Sample s;
    s.when = when;
    s.scans = scans;
    s.usage = CurrentProcessUsage();
    s.gdi = GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS);
    s.user = GetGuiResources(GetCurrentProcess(), GR_USEROBJECTS);
    return s;
}

bool PositiveNumber(const char* text, int& value)
{
    char* end = nullptr;
    const long v = std::strtol(text, &end, 10);
    if (!*text || *end || v <= 0 || v > 1000000)
        return false;
    value = int(v);
    return true;
}

// The simulator for the soak: the chart on the glass, no latency, a fresh
// device state.
bool ConfigureSimulator()
{
    char folder[MAX_PATH];
    const DWORD n = GetTempPathA(sizeof folder, folder);
    const std::string path = (n > 0 && n < sizeof folder ? std::string(folder) : std::string(".\\")) + "scan_soak_sim.cfg";
    return UseSimulatorConfig(path, "# scan_soak\nglass=chart\nlatency_ms=0\n");
}

// One scan: open, feeder query, negotiation, enable, native transfer, end,
// disable and close. Empty on success, else what failed.
std::string OneScan(TwainClient& client, const ScanOptions& settings)
{
    if (!client.OpenSource(""))
        return client.LastError();
    std::string error;
    TW_CAPABILITY feeder{CAP_FEEDERLOADED, TWON_DONTCARE16, nullptr};
    if (client.Call(DG_CONTROL, DAT_CAPABILITY, MSG_GET, &feeder) != TWRC_SUCCESS)
        error = "CAP_FEEDERLOADED refused";
    if (feeder.hContainer)
        GlobalFree(feeder.hContainer);
    if (error.empty() && !NegotiateSettings(client, settings))
        error = "the settings were refused";
    if (error.empty() && !client.EnableAndWaitForTransfer(false, settings.timeoutSeconds))
        error = client.LastError();
    if (error.empty()) {
        TW_HANDLE dib = nullptr;
        const TW_UINT16 rc = client.Call(DG_IMAGE, DAT_IMAGENATIVEXFER, MSG_GET, &dib);
        if (dib)
            GlobalFree(dib);
        if (rc != TWRC_XFERDONE)
            error = std::string("native transfer: ") + ReturnCodeName(rc) + ", " + ConditionName(client.Condition());
        TW_PENDINGXFERS pending{};
        client.Call(DG_CONTROL, DAT_PENDINGXFERS, MSG_ENDXFER, &pending);
        if (pending.Count != 0)
            client.Call(DG_CONTROL, DAT_PENDINGXFERS, MSG_RESET, &pending);
    }
    client.DisableAndClose();
    return error;
}

void PrintRow(const Sample& s, const Sample& base)
{
    std::printf("| %s | %d | %lld | %+lld | %lld | %lld | %lu | %lu |\n", s.when.c_str(), s.scans,
                (long long)(s.usage.privateBytes / 1024), (long long)((s.usage.privateBytes - base.usage.privateBytes) / 1024),
                (long long)s.usage.handles, (long long)s.usage.threads, s.gdi, s.user);
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv)
{
    int scans = 500, warmup = 10, every = 100;
    std::string dsPath;
    for (int i = 1; i < argc; ++i) {
        const bool hasValue = i + 1 < argc;
        if (!std::strcmp(argv[i], "--scans") && hasValue && PositiveNumber(argv[i + 1], scans))
            ++i;
        else if (!std::strcmp(argv[i], "--warmup") && hasValue && PositiveNumber(argv[i + 1], warmup))
            ++i;
        else if (!std::strcmp(argv[i], "--every") && hasValue && PositiveNumber(argv[i + 1], every))
            ++i;
        else if (!std::strcmp(argv[i], "--ds") && hasValue)
            dsPath = argv[++i];
        else {
            std::printf("usage: scan_soak [--scans N] [--warmup N] [--every N] [--ds PATH]\n");
            return std::strcmp(argv[i], "--help") ? 2 : 0;
        }
    }
    if (dsPath.empty())
        dsPath = ProgramFolder() + "Veltrac Orvane K240.ds";
    if (!ConfigureSimulator()) {
        std::printf("scan_soak: cannot write the simulator's configuration\n");
        return 1;
    }

    // A small grey scan: one square inch at 50 dpi.
    ScanOptions settings;
    settings.pixelType = TWPT_GRAY;
    settings.dpi = 50;
    settings.haveArea = true;
    settings.area[2] = 1.0;
    settings.area[3] = 1.0;
    settings.feeder = 0;
    settings.count = 1;
    settings.progress = false;
    settings.timeoutSeconds = 60;

    const Sample start = Take("start", 0);
    TwainClient client;
    if (!client.Start(dsPath, "")) {
        std::printf("scan_soak: %s\n", client.LastError().c_str());
        return 1;
    }
    std::string error;
    for (int i = 0; i < warmup && error.empty(); ++i)
        error = OneScan(client, settings);
    const Sample warm = Take("after warm-up", 0);
    // Rows are printed as they are taken: a soak that ends badly still shows
    // how far it got.
    std::printf("%d scans of 1 x 1 in, grey, 50 dpi, native transfer, after %d warm-up scans; the source "
                "loaded once\n\n",
                scans, warmup);
    std::printf("| point | scans | private KB | since warm-up KB | handles | threads | GDI | USER |\n"
                "|---|---:|---:|---:|---:|---:|---:|---:|\n");
    PrintRow(start, warm);
    PrintRow(warm, warm);
    Sample last = warm;
    int done = 0;
    while (done < scans && error.empty()) {
        error = OneScan(client, settings);
        if (!error.empty())
            break;
        ++done;
        if (done % every == 0 || done == scans) {
            last = Take("scans", done);
            PrintRow(last, warm);
        }
    }
    if (!error.empty()) {
        std::printf("\nverdict: FAILED after %d scans: %s\n", done, error.c_str());
        return 1;
    }
    const int64_t growthKb = (last.usage.privateBytes - warm.usage.privateBytes) / 1024;
    const bool bounded = growthKb <= kPrivateGrowthBoundKb;
    const bool steady = last.usage.handles <= warm.usage.handles && last.usage.threads <= warm.usage.threads &&
                        last.gdi <= warm.gdi && last.user <= warm.user;
    std::printf("\nverdict: %s: private bytes %+lld KB over %d scans (bound %lld KB), handles %+lld, threads %+lld, "
                "GDI %+ld, USER %+ld after warm-up\n",
                bounded && steady ? "no growth" : "GROWTH", (long long)growthKb, done, (long long)kPrivateGrowthBoundKb,
                (long long)(last.usage.handles - warm.usage.handles), (long long)(last.usage.threads - warm.usage.threads),
                long(last.gdi) - long(warm.gdi), long(last.user) - long(warm.user));
    return bounded && steady ? 0 : 1;
}
