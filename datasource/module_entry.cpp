// The data source module's entry point.
#include <windows.h>

#include "session/source_lifecycle.h"
#include "ui/scan_dialog_pictures.h"

extern "C" BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, LPVOID reserved) {
    switch (reason) {
        case DLL_PROCESS_ATTACH:
            if (!AttachSource(module)) return FALSE;
            DisableThreadLibraryCalls(module);
            return TRUE;
        case DLL_PROCESS_DETACH:
            // A non-null `reserved` means the process is exiting.
            DetachSource(reserved != nullptr);
            // At process end the system takes the bitmaps back with the rest.
            if (!reserved) FreeDialogPictures();
            return TRUE;
        default:
            return TRUE;
    }
}
