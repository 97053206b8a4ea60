// Loading, using and freeing each companion DLL and pixmill.dll a few hundred
// times leaves the process as it was: no handle, thread or thread-local
// storage index more, and private memory grown by far less than one load's
// worth per cycle.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "pixmill.h"
#include "process_usage.h"
#include "records/auto_correction.h"
#include "records/device_command.h"
#include "records/filter_library.h"

namespace {

template <typename T>
T Entry(HMODULE module, const char* name)
{
    return reinterpret_cast<T>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

// One use of each library between its load and its unload, through the
// entries the data source (or a pixmill caller) binds.
void UseDevPort(HMODULE m)
{
    using Sti = int32_t(K240_LIBCALL*)(int32_t, intptr_t);
    const Sti sti = Entry<Sti>(m, "StiCommand");
    ASSERT_NE(sti, nullptr);
    EXPECT_EQ(sti(kStiOpen, reinterpret_cast<intptr_t>("Veltrac Orvane K240 Scanner")), 0);
    EXPECT_EQ(sti(kStiClose, 0), 0);
}

void UseFilter(HMODULE m)
{
    const auto create = Entry<FgfCreateProc>(m, "fgf_Create");
    const auto zoom = Entry<FgfZoomAndDelBackProc>(m, "fgf_ZoomAndDelBack");
    const auto release = Entry<FgfReleaseProc>(m, "fgf_Release");
    ASSERT_TRUE(create && zoom && release);
    EXPECT_EQ(create("C:\\"), 1);
    // A reducing zoom: the library keeps its scratch memory until the release.
    std::vector<uint8_t> source(64 * 3 * 8, 0x80), destination(48 * 3 * 6 + 64);
    FilterZoomRecord r{};
    r.source = source.data();
    r.destination = destination.data();
    r.sourceWidth = 64;
    r.sourceLines = 8;
    r.destinationWidth = 48;
    r.destinationLines = 6;
    r.layout = kZoomColor;
    EXPECT_EQ(zoom(&r), 1);
    EXPECT_EQ(release(), 1);
}

void UseAutoCorrect(HMODULE m)
{
    const auto create = Entry<CilCreateHandleProc>(m, "cil_Create_Handle");
    const auto destroy = Entry<CilDeleteHandleProc>(m, "cil_Delete_Handle");
    ASSERT_TRUE(create && destroy);
    const CilHandle h = create();
    EXPECT_NE(h, 0);
    destroy(h);
}

void UsePixmill(HMODULE m)
{
    using Gray = int32_t(PIXMILL_CALL*)(void*, const void*, int32_t, int32_t);
    const Gray gray = Entry<Gray>(m, "RGB24Gray8");
    ASSERT_NE(gray, nullptr);
    std::vector<uint8_t> in(8 * 4 * 3, 0x40), out(8 * 4);
    EXPECT_EQ(gray(out.data(), in.data(), 8, 4), PIXMILL_OK);
}

// The index TlsAlloc would hand out next. A process has only about a thousand
// of them: a library that keeps one per load ends its host after that many.
DWORD NextFreeTlsIndex()
{
    const DWORD index = TlsAlloc();
    if (index != TLS_OUT_OF_INDEXES)
        TlsFree(index);
    return index;
}

struct UnloadCase {
    const char* file;
    std::function<void(HMODULE)> use;
    const char* tlsGap;   // why the library still keeps a thread-local storage index per load, or null
};

class DllUnloadTest : public ::testing::TestWithParam<UnloadCase> {
protected:
    void Cycle()
    {
        const UnloadCase& c = GetParam();
        const std::string path = ProgramFolder() + c.file;
        const HMODULE m = LoadLibraryA(path.c_str());
        ASSERT_NE(m, nullptr) << path;
        c.use(m);
        FreeLibrary(m);
    }
    void Cycles(int count)
    {
        for (int i = 0; i < count && !HasFatalFailure(); ++i)
            Cycle();
    }
};

TEST_P(DllUnloadTest, LoadUseAndFreeCyclesLeaveNothingBehind)
{
    // The first cycles also load what stays anyway (system DLLs the library imports).
    Cycles(3);
    const ProcessUsage before = CurrentProcessUsage();
    Cycles(300);
    const ProcessUsage after = CurrentProcessUsage();
    ASSERT_GT(before.handles, 0) << "the handle count is readable";
    EXPECT_LE(after.handles, before.handles) << "handles";
    EXPECT_LE(after.threads, before.threads) << "threads";
    // One load of the C++ runtime alone used to keep ~73 KB: 300 cycles ~21 MB.
    EXPECT_LT(after.privateBytes - before.privateBytes, 1 << 20) << "private bytes";
}

TEST_P(DllUnloadTest, LoadUseAndFreeCyclesKeepNoThreadLocalStorageIndex)
{
    if (GetParam().tlsGap)
        GTEST_SKIP() << "known gap: " << GetParam().tlsGap;
    Cycles(3);
    const DWORD before = NextFreeTlsIndex();
    constexpr DWORD kCycles = 100;
    Cycles(int(kCycles));
    const DWORD after = NextFreeTlsIndex();
    ASSERT_NE(before, TLS_OUT_OF_INDEXES);
    ASSERT_NE(after, TLS_OUT_OF_INDEXES) << "the indexes ran out";
    // One index kept per load shows as +100.
    EXPECT_LT(after, before + kCycles / 10) << "next free index " << before << " before the cycles, " << after
                                            << " after";
}

const UnloadCase kLibraries[] = {
    {"DevPortLib.dll", UseDevPort, nullptr},
    {"FilterLib.dll", UseFilter, nullptr},
    {"AutoCorrectLib.dll", UseAutoCorrect, nullptr},
    {"pixmill.dll", UsePixmill,
     "its thread-safe local statics (colour types, tables) go through the posix-thread runtime's once, whose "
     "thread record takes an index that the static runtime never frees"},
};

INSTANTIATE_TEST_SUITE_P(Libraries, DllUnloadTest, ::testing::ValuesIn(kLibraries),
                         [](const ::testing::TestParamInfo<UnloadCase>& info) {
                             std::string name = info.param.file;
                             return name.substr(0, name.find('.'));
                         });

}  // namespace
