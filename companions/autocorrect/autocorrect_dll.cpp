// AutoCorrectLib.dll: the cil_* entries over one process-wide correction
// registry. No exception leaves an entry.
#include <windows.h>

#include <type_traits>

#include "autocorrect/correction.h"
#include "records/auto_correction.h"

namespace {

// The single registry behind every entry. It exists only between process attach and detach, so
// each entry must check it before use.
CorrectionRegistry* g_registry = nullptr;

// Runs `f` on the registry and returns its result. It returns `failure` instead when the registry
// does not exist or `f` throws anything, so no C++ exception crosses the __stdcall boundary.
template <typename F>
int32_t Guarded(F&& f, int32_t failure)
{
    if (!g_registry)
        return failure;
    try {
        return f(*g_registry);
    } catch (...) {
        return failure;
    }
}

}  // namespace

extern "C" {

CilHandle __stdcall cil_Create_Handle(void)
{
    // Failure here is 0, not -1, because Create never hands out 0 or a negative handle, so 0
    // cannot be mistaken for a live handle.
    return Guarded([](CorrectionRegistry& r) { return r.Create(); }, 0);
}

int32_t __stdcall cil_Delete_Handle(CilHandle handle)
{
    return Guarded([&](CorrectionRegistry& r) { return r.Delete(handle); }, -1);
}

int32_t __stdcall cil_SetNIEMode(CilHandle handle, int32_t mode)
{
    return Guarded([&](CorrectionRegistry& r) { return r.SetMode(handle, mode); }, -1);
}

int32_t __stdcall cil_Create_NIE_YC_Param_Init(CilHandle handle)
{
    return Guarded([&](CorrectionRegistry& r) { return r.Init(handle); }, -1);
}

int32_t __stdcall cil_Create_NIE_YC_Param(CilHandle handle, const uint8_t* pixels, int32_t width, int32_t height)
{
    return Guarded([&](CorrectionRegistry& r) { return r.AddImage(handle, pixels, width, height); }, -1);
}

int32_t __stdcall cil_Create_NIE_YC_Param_Finish(CilHandle handle)
{
    return Guarded([&](CorrectionRegistry& r) { return r.Finish(handle); }, -1);
}

int32_t __stdcall cil_NIE_YC_Correct(CilHandle handle, CilHandle parameterHandle, const uint8_t* source,
                                     uint8_t* destination, int32_t width, int32_t lines)
{
    // A `parameterHandle` of 0 makes Correct use the tables built on `handle` itself; any other
    // value borrows the tables of that handle.
    return Guarded(
        [&](CorrectionRegistry& r) { return r.Correct(handle, parameterHandle, source, destination, width, lines); },
        -1);
}

}  // extern "C"

// The entries must keep the signatures the data source binds them with.
static_assert(std::is_same<decltype(&cil_Create_Handle), CilCreateHandleProc>::value, "cil_Create_Handle");
static_assert(std::is_same<decltype(&cil_Delete_Handle), CilDeleteHandleProc>::value, "cil_Delete_Handle");
static_assert(std::is_same<decltype(&cil_SetNIEMode), CilSetNIEModeProc>::value, "cil_SetNIEMode");
static_assert(std::is_same<decltype(&cil_Create_NIE_YC_Param_Init), CilCreateParamInitProc>::value, "init");
static_assert(std::is_same<decltype(&cil_Create_NIE_YC_Param), CilCreateParamProc>::value, "param");
static_assert(std::is_same<decltype(&cil_Create_NIE_YC_Param_Finish), CilCreateParamFinishProc>::value, "finish");
static_assert(std::is_same<decltype(&cil_NIE_YC_Correct), CilCorrectProc>::value, "correct");

// Thread notifications are switched off, so only process attach and detach arrive here. A failed
// nothrow allocation makes attach return FALSE, which makes the load fail.
BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved)
{
    if (reason == DLL_PROCESS_ATTACH) {
        DisableThreadLibraryCalls(instance);
        g_registry = new (std::nothrow) CorrectionRegistry;
        return g_registry != nullptr;
    }
    // The registry is freed only on a dynamic unload, where `reserved` is null. When the process
    // is terminating, it is left for the system to reclaim.
    if (reason == DLL_PROCESS_DETACH && reserved == nullptr) {
        delete g_registry;
        g_registry = nullptr;
    }
    return TRUE;
}
