// dll_soak: loads and frees every shipped DLL a few hundred times and reports
// what the process holds before and after: private bytes
// (GetProcessMemoryInfo PrivateUsage), handles (GetProcessHandleCount) and
// threads. A library that unloads cleanly leaves all three where they were.
//   dll_soak [--cycles N] [file.dll ...]   (default: the six shipped DLLs
//   beside the program, 300 cycles each)
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "process_usage.h"

int main(int argc, char** argv)
{
    int cycles = 300;
    std::vector<std::string> names;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--cycles") && i + 1 < argc && std::atoi(argv[i + 1]) > 0)
            cycles = std::atoi(argv[++i]);
        else if (argv[i][0] != '-')
            names.push_back(argv[i]);
        else {
            std::printf("usage: dll_soak [--cycles N] [file.dll ...]\n");
            return std::strcmp(argv[i], "--help") ? 2 : 0;
        }
    }
    if (names.empty())
        names = {"Veltrac Orvane K240.ds", "Veltrac Orvane K240.dll", "DevPortLib.dll", "FilterLib.dll",
                 "AutoCorrectLib.dll", "pixmill.dll"};
    std::printf("%d load/unload cycles per library after one warm-up cycle\n\n", cycles);
    std::printf("| library | private KB before | after | growth KB | handles before | after | threads before | "
                "after |\n|---|---:|---:|---:|---:|---:|---:|---:|\n");
    int status = 0;
    for (const std::string& name : names) {
        const std::string path = name.find('\\') == std::string::npos ? ProgramFolder() + name : name;
        // The first load also sets up what the process keeps anyway (Wine's
        // own modules the library imports).
        if (!LoadAndFree(path, 1)) {
            std::printf("| %s | not loaded (error %lu) | | | | | | |\n", name.c_str(), GetLastError());
            status = 1;
            continue;
        }
        const ProcessUsage before = CurrentProcessUsage();
        LoadAndFree(path, cycles);
        const ProcessUsage after = CurrentProcessUsage();
        std::printf("| %s | %lld | %lld | %lld | %lld | %lld | %lld | %lld |\n", name.c_str(),
                    (long long)(before.privateBytes / 1024), (long long)(after.privateBytes / 1024),
                    (long long)((after.privateBytes - before.privateBytes) / 1024), (long long)before.handles,
                    (long long)after.handles, (long long)before.threads, (long long)after.threads);
    }
    return status;
}
