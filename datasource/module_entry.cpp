// The data source module's entry point.
#include <windows.h>

#include "session/source_lifecycle.h"

extern "C" BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, LPVOID reserved) {
    switch (reason) {
        case DLL_PROCESS_ATTACH:
            if (!AttachSource(module)) return FALSE;
            DisableThreadLibraryCalls(module);
            return TRUE;
        case DLL_PROCESS_DETACH:
            // A non-null `reserved` means the process is exiting.
            DetachSource(reserved != nullptr);
            return TRUE;
        default:
            return TRUE;
    }
}
