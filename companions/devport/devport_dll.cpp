// DevPortLib.dll: the StiCommand export over the portable device model, with
// the Windows side of its host (configuration file, process environment for
// the state that outlives a load, sleeping).
#include <windows.h>

#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "devport/device_model.h"
#include "imaging/image_files.h"

namespace {

HMODULE g_module = nullptr;

std::string EnvironmentValue(const char* name)
{
    char small[1024];
    const DWORD n = GetEnvironmentVariableA(name, small, sizeof small);
    if (n == 0)
        return "";
    if (n < sizeof small)
        return std::string(small, n);
    std::vector<char> big(n);
    const DWORD m = GetEnvironmentVariableA(name, big.data(), n);
    return m > 0 && m < n ? std::string(big.data(), m) : std::string();
}

bool RunningUnderWine()
{
    HMODULE ntdll = GetModuleHandleA("ntdll.dll");
    return ntdll && GetProcAddress(ntdll, "wine_get_version");
}

class WindowsHost : public DeviceHost {
public:
    ConfigSource LoadConfig(std::string& text, std::string& folder, std::string& identity) override
    {
        std::string path = EnvironmentValue("DEVPORT_SIM_CONFIG");
        const bool named = !path.empty();
        if (!named) {
            char module[MAX_PATH];
            const DWORD n = GetModuleFileNameA(g_module, module, MAX_PATH);
            if (n == 0 || n >= MAX_PATH)
                return ConfigSource::None;
            path = std::string(module, n);
            path = path.substr(0, path.find_last_of("\\/") + 1) + "DevPortSim.cfg";
        }
        identity = path;
        std::vector<uint8_t> bytes;
        if (!ReadFileBytes(MapPath(path), bytes))
            return named ? ConfigSource::Unreadable : ConfigSource::None;
        text.assign(bytes.begin(), bytes.end());
        const size_t slash = path.find_last_of("\\/");
        folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
        return ConfigSource::Loaded;
    }
    std::string LoadState() override { return EnvironmentValue("DEVPORT_SIM_STATE"); }
    void SaveState(const std::string& state) override { SetEnvironmentVariableA("DEVPORT_SIM_STATE", state.c_str()); }
    uint32_t ProcessId() override { return GetCurrentProcessId(); }
    void SleepMs(int ms) override { Sleep(DWORD(ms)); }
    // Under Wine, Unix absolute names are reached through drive Z:.
    std::string MapPath(const std::string& path) override
    {
        if (wine_ && !path.empty() && path[0] == '/' && (path.size() < 2 || path[1] != '/'))
            return "Z:" + path;
        return path;
    }

private:
    bool wine_ = RunningUnderWine();
};

// A plain critical section rather than std::mutex: programs may load and free
// this library many times, and a Win32 lock needs nothing of the posix-thread
// runtime that could outlive an unload.
struct Simulator {
    Simulator() { InitializeCriticalSection(&lock); }
    ~Simulator() { DeleteCriticalSection(&lock); }
    WindowsHost host;
    DeviceModel model{host};
    CRITICAL_SECTION lock;
};

Simulator* g_simulator = nullptr;

}  // namespace

extern "C" int32_t __stdcall StiCommand(int32_t operation, intptr_t parameter)
{
    if (!g_simulator)
        return kStiFailure;
    EnterCriticalSection(&g_simulator->lock);
    int32_t result = g_simulator->model.Command(operation, parameter);
    LeaveCriticalSection(&g_simulator->lock);
    return result;
}

static_assert(std::is_same<decltype(&StiCommand), StiCommandProc>::value, "StiCommand keeps its signature");

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved)
{
    if (reason == DLL_PROCESS_ATTACH) {
        g_module = instance;
        DisableThreadLibraryCalls(instance);
        g_simulator = new (std::nothrow) Simulator;
        return g_simulator != nullptr;
    }
    // At process exit other threads are gone and memory goes with the process.
    if (reason == DLL_PROCESS_DETACH && reserved == nullptr) {
        delete g_simulator;
        g_simulator = nullptr;
    }
    return TRUE;
}
