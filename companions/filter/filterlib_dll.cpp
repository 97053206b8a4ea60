// FilterLib.dll: the fgf_* entries over the portable filter core. Every entry
// returns non-zero for success and 0 for failure, and lets no exception out.
#include <windows.h>

#include <cstdint>
#include <new>
#include <string>
#include <type_traits>

#include "filter/filter_run.h"
#include "filter/zoom.h"
#include "records/filter_library.h"

namespace {

std::string* g_moduleFolder = nullptr;
int g_instances = 0;
// The kernels' scratch memory, kept from band to band until the last release.
FilterBuffers* g_buffers = nullptr;

FilterBuffers& Buffers()
{
    if (!g_buffers)
        g_buffers = new FilterBuffers;   // std::bad_alloc is caught by Guarded
    return *g_buffers;
}

void FreeBuffers()
{
    delete g_buffers;
    g_buffers = nullptr;
}

template <typename F>
int32_t Guarded(F&& f)
{
    try {
        return f() ? 1 : 0;
    } catch (...) {
        return 0;   // out of memory inside a kernel
    }
}

}  // namespace

extern "C" {

// fgf_Create(module folder): the folder the data source runs from, ending in
// a backslash. Creating twice is counted; each fgf_Release undoes one.
int32_t __stdcall fgf_Create(const char* moduleFolder)
{
    if (!moduleFolder || !*moduleFolder)
        return 0;
    return Guarded([&] {
        if (!g_moduleFolder)
            g_moduleFolder = new std::string(moduleFolder);
        ++g_instances;
        return true;
    });
}

int32_t __stdcall fgf_Release(void)
{
    if (g_instances > 0 && --g_instances == 0) {
        delete g_moduleFolder;
        g_moduleFolder = nullptr;
        FreeBuffers();
    }
    return 1;
}

int32_t __stdcall fgf_Run(FilterRunRecord* record)
{
    return record ? Guarded([&] { return RunFilter(*record, Buffers()); }) : 0;
}

int32_t __stdcall fgf_ZoomAndDelBack(FilterZoomRecord* record)
{
    return record ? Guarded([&] { return ZoomBand(*record, Buffers()); }) : 0;
}

int32_t __stdcall fgf_FullToGray(const uint8_t* source, uint8_t* destination, int32_t width, int32_t lines,
                                 int32_t /*pixelType*/, const char* /*moduleFolder*/)
{
    return Guarded([&] { return ColorBandToGray(source, destination, width, lines); });
}

int32_t __stdcall MonocromeNoiseReduction(FilterRunRecord* record)
{
    return record ? Guarded([&] {
        return RemoveIsolatedDots(record->destination, record->width, record->lines, Buffers());
    }) : 0;
}

// The correction is applied by the correction library itself; nothing to do.
int32_t __stdcall ProcessNIE(FilterRunRecord* record)
{
    return record ? 1 : 0;
}

}  // extern "C"

// The entries must keep the signatures the data source binds them with.
static_assert(std::is_same<decltype(&fgf_Create), FgfCreateProc>::value, "fgf_Create");
static_assert(std::is_same<decltype(&fgf_Run), FgfRunProc>::value, "fgf_Run");
static_assert(std::is_same<decltype(&fgf_Release), FgfReleaseProc>::value, "fgf_Release");
static_assert(std::is_same<decltype(&fgf_ZoomAndDelBack), FgfZoomAndDelBackProc>::value, "fgf_ZoomAndDelBack");
static_assert(std::is_same<decltype(&fgf_FullToGray), FgfFullToGrayProc>::value, "fgf_FullToGray");
static_assert(std::is_same<decltype(&MonocromeNoiseReduction), MonocromeNoiseReductionProc>::value, "noise");
static_assert(std::is_same<decltype(&ProcessNIE), ProcessNIEProc>::value, "ProcessNIE");

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved)
{
    if (reason == DLL_PROCESS_ATTACH)
        DisableThreadLibraryCalls(instance);
    if (reason == DLL_PROCESS_DETACH && reserved == nullptr) {
        delete g_moduleFolder;
        g_moduleFolder = nullptr;
        FreeBuffers();
    }
    return TRUE;
}
