// What a process holds: private bytes, handles and threads. Shared by the
// DLL soak tool and the load/unload test.
#ifndef K240_BENCH_PROCESS_USAGE_H
#define K240_BENCH_PROCESS_USAGE_H

#include <windows.h>

#include <psapi.h>
#include <tlhelp32.h>

#include <cstdint>
#include <string>

struct ProcessUsage {
    int64_t privateBytes = 0;    // PrivateUsage, or the committed private pages where that reads 0
    int64_t handles = 0;         // GetProcessHandleCount, or the system handle table where that reads 0
    int64_t threads = 0;
};

// Committed private memory, region by region (Wine reports no PrivateUsage).
inline int64_t CommittedPrivateBytes()
{
    int64_t total = 0;
    MEMORY_BASIC_INFORMATION info{};
    for (const char* at = nullptr; VirtualQuery(at, &info, sizeof info) == sizeof info;
         at = static_cast<const char*>(info.BaseAddress) + info.RegionSize) {
        if (info.State == MEM_COMMIT && info.Type == MEM_PRIVATE)
            total += int64_t(info.RegionSize);
        if (info.RegionSize == 0)
            break;
    }
    return total;
}

// This process's entries of the system handle table (Wine reports no
// handle count of its own).
inline int64_t HandlesInSystemTable()
{
    struct Entry {
        ULONG ownerPid;
        UCHAR objectType;
        UCHAR flags;
        USHORT handle;
        PVOID object;
        ACCESS_MASK access;
    };
    using Query = LONG(WINAPI*)(ULONG, PVOID, ULONG, PULONG);
    const HMODULE ntdll = GetModuleHandleA("ntdll.dll");
    const Query query = ntdll ? reinterpret_cast<Query>(reinterpret_cast<void*>(
                                    GetProcAddress(ntdll, "NtQuerySystemInformation")))
                              : nullptr;
    if (!query)
        return 0;
    constexpr ULONG kSystemHandleInformation = 16;
    for (ULONG size = 1 << 16; size <= (1u << 26); size *= 4) {
        std::string buffer(size, '\0');
        ULONG needed = 0;
        if (query(kSystemHandleInformation, &buffer[0], size, &needed) != 0)
            continue;
        const ULONG count = *reinterpret_cast<const ULONG*>(buffer.data());
        const Entry* entries = reinterpret_cast<const Entry*>(buffer.data() + sizeof(ULONG_PTR));
        int64_t mine = 0;
        for (ULONG i = 0; i < count; ++i)
            mine += entries[i].ownerPid == GetCurrentProcessId() ? 1 : 0;
        return mine;
    }
    return 0;
}

inline ProcessUsage CurrentProcessUsage()
{
    ProcessUsage u;
    PROCESS_MEMORY_COUNTERS_EX pmc{};
    pmc.cb = sizeof pmc;
    if (GetProcessMemoryInfo(GetCurrentProcess(), reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&pmc), sizeof pmc))
        u.privateBytes = int64_t(pmc.PrivateUsage);
    if (u.privateBytes == 0)
        u.privateBytes = CommittedPrivateBytes();
    DWORD handles = 0;
    if (GetProcessHandleCount(GetCurrentProcess(), &handles))
        u.handles = handles;
    if (u.handles == 0)
        u.handles = HandlesInSystemTable();
    const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    if (snapshot != INVALID_HANDLE_VALUE) {
        THREADENTRY32 entry{};
        entry.dwSize = sizeof entry;
        const DWORD self = GetCurrentProcessId();
        for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry))
            if (entry.th32OwnerProcessID == self)
                ++u.threads;
        CloseHandle(snapshot);
    }
    return u;
}

// The folder of the running program, with its trailing backslash.
inline std::string ProgramFolder()
{
    char path[MAX_PATH];
    const DWORD n = GetModuleFileNameA(nullptr, path, MAX_PATH);
    const std::string s(path, n);
    return s.substr(0, s.find_last_of('\\') + 1);
}

// Loads and frees the library `cycles` times; false when a load fails.
inline bool LoadAndFree(const std::string& path, int cycles)
{
    for (int i = 0; i < cycles; ++i) {
        const HMODULE module = LoadLibraryA(path.c_str());
        if (!module)
            return false;
        FreeLibrary(module);
    }
    return true;
}

#endif
