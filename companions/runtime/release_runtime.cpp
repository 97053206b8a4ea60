// Linked into every DLL built with the static C++ runtime, so that unloading
// the library gives back what the runtime keeps per load:
// - the exception emergency pool (about 73 KB), allocated at load;
// - the calling thread's record in the posix-thread runtime (a duplicated
//   thread handle, an event and a block), made the first time the thread
//   takes a thread-safe static, a thread_local or an exception. The runtime
//   frees a thread's record only when the thread ends, which the threads of
//   an application that loads and frees the library seldom do.
#include <cstddef>   // defines __GLIBCXX__ with the GNU C++ runtime

#if defined(_WIN32) && defined(__GLIBCXX__)
#include <windows.h>

namespace __gnu_cxx {
void __freeres() noexcept;   // the runtime's own release of the pool
}

namespace {

// Tells this module's TLS callbacks (the thread runtime's among them) that the
// calling thread is done with the module, as the loader would at its end.
void EndThreadInModule()
{
    HMODULE module = nullptr;
    if (!GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                            reinterpret_cast<LPCSTR>(&EndThreadInModule), &module))
        return;
    const BYTE* base = reinterpret_cast<const BYTE*>(module);
    const IMAGE_DOS_HEADER* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    const IMAGE_NT_HEADERS* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    const IMAGE_DATA_DIRECTORY& dir = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_TLS];
    if (dir.VirtualAddress == 0 || dir.Size == 0)
        return;
    const IMAGE_TLS_DIRECTORY* tls = reinterpret_cast<const IMAGE_TLS_DIRECTORY*>(base + dir.VirtualAddress);
    const PIMAGE_TLS_CALLBACK* callback = reinterpret_cast<const PIMAGE_TLS_CALLBACK*>(tls->AddressOfCallBacks);
    for (; callback && *callback; ++callback)
        (*callback)(const_cast<BYTE*>(base), DLL_THREAD_DETACH, nullptr);
}

struct RuntimeRelease {
    // Static destructors of a DLL run at its DLL_PROCESS_DETACH, after its
    // DllMain. Without the pool the runtime still throws as long as malloc
    // succeeds; a later use of the thread runtime makes a new record.
    ~RuntimeRelease()
    {
        EndThreadInModule();
        __gnu_cxx::__freeres();
    }
};

RuntimeRelease g_release;

}  // namespace

#endif
