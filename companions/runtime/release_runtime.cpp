// Linked into every DLL built with the static C++ runtime: gives back, when
// the library is unloaded, the exception emergency pool the runtime
// allocates at load and otherwise keeps (about 73 KB per load under a
// process that loads and frees the library again and again).
#include <cstddef>   // defines __GLIBCXX__ with the GNU C++ runtime

#if defined(_WIN32) && defined(__GLIBCXX__)

namespace __gnu_cxx {
void __freeres() noexcept;   // the runtime's own release of the pool
}

namespace {

struct RuntimeRelease {
    // Static destructors of a DLL run at its DLL_PROCESS_DETACH. Without the
    // pool the runtime still throws as long as malloc succeeds.
    ~RuntimeRelease() { __gnu_cxx::__freeres(); }
};

RuntimeRelease g_release;

}  // namespace

#endif
