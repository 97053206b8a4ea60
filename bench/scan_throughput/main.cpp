// scan_throughput: time per page of the data source with the scanner
// simulator at zero latency, per transfer mechanism, beside a memcpy of the
// delivered image, with the source's per-stage breakdown.
#include <windows.h>

#include <cstdio>
#include <string>

#include "bench_options.h"
#include "colour_floor.h"
#include "page_runs.h"
#include "report.h"
#include "srgb_switch.h"
#include "twain_client.h"

namespace {

// Returns the running executable's folder with its trailing separator, so a file name can be
// appended. A path that fills the whole buffer is treated as truncated and gives ".\\".
std::string ProgramFolder()
{
    char path[MAX_PATH];
    DWORD size = GetModuleFileNameA(nullptr, path, sizeof path);
    std::string folder(path, size < sizeof path ? size : 0);
    size_t slash = folder.find_last_of("\\/");
    return slash == std::string::npos ? std::string(".\\") : folder.substr(0, slash + 1);
}

// Processors and, under Wine, its version: what the figures were taken on.
std::string DescribeMachine()
{
    SYSTEM_INFO system;
    GetNativeSystemInfo(&system);
    std::string text = std::to_string(system.dwNumberOfProcessors) + " logical processors";
    using WineVersionProc = const char*(__cdecl*)();
    HMODULE ntdll = GetModuleHandleA("ntdll.dll");
    // Only Wine's ntdll exports wine_get_version, so a null lookup is reported as Windows.
    auto wineVersion = ntdll ? reinterpret_cast<WineVersionProc>(GetProcAddress(ntdll, "wine_get_version")) : nullptr;
    text += wineVersion ? std::string(", Wine ") + wineVersion() : std::string(", Windows");
    return text;
}

}  // namespace

int main(int argc, char** argv)
{
    BenchOptions options;
    int exitCode = 0;
    if (!ParseBenchOptions(argc, argv, options, exitCode))
        return exitCode;
    if (options.dsPath.empty())
        options.dsPath = ProgramFolder() + "Veltrac Orvane K240.ds";

    // These are taken before the data source is loaded, and are handed to the batch table together
    // with the runs.
    uint64_t privateAtStart = 0, workingSetAtStart = 0;
    ProcessMemory(privateAtStart, workingSetAtStart);
    TwainClient client;
    if (!client.Start(options.dsPath, "")) {
        std::fprintf(stderr, "scan_throughput: %s\n", client.LastError().c_str());
        return 1;
    }
    const std::string machine = DescribeMachine();
    std::printf("scan_throughput: %s; %d pages (+%d warm-up) per run from the %s; progress window %s\n\n",
                machine.c_str(), options.pages, options.warmup, options.feeder ? "feeder" : "glass",
                options.progress ? "shown" : "hidden");
    std::fflush(stdout);

    // Each setting of the switch in turn; a case it does not touch (grey,
    // line art) runs with the first only.
    std::vector<int> srgbSettings = {-1};
    // A setting of -1 leaves the switch as the source has it. With Both, off runs first and then
    // on.
    if (options.srgb == SrgbChoice::Off)
        srgbSettings = {0};
    else if (options.srgb == SrgbChoice::On)
        srgbSettings = {1};
    else if (options.srgb == SrgbChoice::Both)
        srgbSettings = {0, 1};
    SrgbSwitch srgbSwitch;
    std::vector<CaseRun> runs;
    bool failed = false;
    // A refused switch setting stops the whole loop. A failed run only marks the failure: the
    // remaining cases and mechanisms of that setting still run, but no later setting starts.
    for (size_t setting = 0; setting < srgbSettings.size() && !failed; ++setting) {
        const int srgb = srgbSettings[setting];
        std::string error;
        if (srgb >= 0 && !srgbSwitch.Set(client, srgb != 0, error)) {
            std::fprintf(stderr, "scan_throughput: \"Convert to sRGB\" %s not taken: %s\n", srgb ? "on" : "off",
                         error.c_str());
            failed = true;
            break;
        }
        for (const ScanCase* scanCase : options.cases) {
            const bool colour = scanCase->pixelType == TWPT_RGB;
            // From the second setting on, only colour cases run again, so grey and line art appear
            // once.
            if (setting > 0 && !colour)
                continue;
            const std::string label = srgb >= 0 && colour ? std::string(" sRGB ") + (srgb ? "on" : "off") : "";
            for (Mechanism mechanism : options.mechanisms) {
                std::fprintf(stderr, "scan_throughput: %s%s %s ...\n", scanCase->name, label.c_str(),
                             MechanismName(mechanism));
                runs.push_back(RunScanCase(client, options, *scanCase, mechanism));
                // The setting is recorded only for colour runs. The -1 of other runs keeps
                // RunLabel from adding an sRGB suffix to them.
                runs.back().srgb = colour ? srgb : -1;
                if (!runs.back().error.empty()) {
                    std::fprintf(stderr, "scan_throughput: %s%s %s: %s\n", scanCase->name, label.c_str(),
                                 MechanismName(mechanism), runs.back().error.c_str());
                    failed = true;
                }
                // The batch run follows each normal run of the same case and mechanism. Its error
                // is not printed here; it only makes the exit code 1.
                if (options.batch > 0) {
                    std::fprintf(stderr, "scan_throughput: %s%s %s, batch of %d ...\n", scanCase->name,
                                 label.c_str(), MechanismName(mechanism), options.batch);
                    runs.push_back(RunScanCase(client, options, *scanCase, mechanism, true));
                    runs.back().srgb = colour ? srgb : -1;
                    if (!runs.back().error.empty())
                        failed = true;
                }
            }
        }
    }
    // This is reached even when a refused setting ended the loop early, and before any table is
    // printed.
    srgbSwitch.Restore();

    PrintThroughputTable(runs);
    PrintBatchTable(runs, privateAtStart, workingSetAtStart);
    // Only the first run that kept colour pixels is measured, which is a non-batch memory run at
    // 24 bits. Its pixels are then freed.
    for (CaseRun& run : runs)
        if (!run.colourPixels.empty()) {
            // Measured after the runs, so that it does not disturb them.
            std::printf("\nOne TranslateBitmapBits call over the whole delivered %dx%d colour page, packed: "
                        "%.1f ms (median of 3)\n",
                        run.width, run.height, WholePageTranslationMs(run.colourPixels, 3));
            run.colourPixels.clear();
            break;
        }
    if (options.stages)
        PrintStageTables(runs);
    // A JSON file that cannot be written makes the exit code 1, after all tables have printed.
    if (!options.jsonPath.empty() && !WriteJson(options.jsonPath, options, machine, runs)) {
        std::fprintf(stderr, "scan_throughput: cannot write %s\n", options.jsonPath.c_str());
        failed = true;
    }
    return failed ? 1 : 0;
}
