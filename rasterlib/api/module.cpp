// Module entry: the reporting context and the recycled image block are freed
// when the library is unloaded from a process.
#include "pipeline/buffer.h"
#include "pipeline/status.h"

#if defined(_WIN32)
#include <windows.h>

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_DETACH) {
        rst_destroy_context();
        RstBuffer::release_kept();
    }
    return TRUE;
}
#else
__attribute__((destructor)) static void pixmill_unload() {
    rst_destroy_context();
    RstBuffer::release_kept();
}
#endif
