// Runs the pixmill tool as a separate process from the test's directory.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#if defined(_WIN32)
#include <windows.h>
#else
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace tool_process {

#if defined(_WIN32)
inline const char* Tool() { return "pixmill.exe"; }
#else
inline const char* Tool() { return "./pixmill"; }
#endif

// The tool's exit code, -1 when it could not be started.
inline int Run(const std::vector<std::string>& args) {
    std::fflush(nullptr);
#if defined(_WIN32)
    std::string line = Tool();
    for (const auto& a : args)
        line += " \"" + a + "\"";
    STARTUPINFOA si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    std::vector<char> buf(line.begin(), line.end());
    buf.push_back(0);
    // A process start under a loaded Wine now and then fails on its own.
    BOOL started = FALSE;
    for (int attempt = 0; attempt < 3 && !started; ++attempt) {
        if (attempt)
            Sleep(500);
        started = CreateProcessA(nullptr, buf.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi);
        if (!started)
            std::fprintf(stderr, "CreateProcess failed: error %lu\n", GetLastError());
    }
    if (!started)
        return -1;
    WaitForSingleObject(pi.hProcess, INFINITE);
    DWORD code = 0;
    if (!GetExitCodeProcess(pi.hProcess, &code))
        std::fprintf(stderr, "GetExitCodeProcess failed: %lu\n", GetLastError());
    // The tool's own codes are 0..4; anything else is a crash worth seeing.
    if (code > 4)
        std::fprintf(stderr, "%s ended with 0x%08lx\n", line.c_str(), code);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    return int(code);
#else
    const pid_t pid = fork();
    if (pid == 0) {
        std::vector<char*> argv{const_cast<char*>(Tool())};
        for (const auto& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(Tool(), argv.data());
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
#endif
}

}  // namespace tool_process
