// Many scans in one process leave no handles, windows or memory behind.
#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "records/device_command.h"
#include "transfers/transfer_fixture.h"

namespace {

// What the process holds, measured in ways that also work under Wine, whose
// handle and resource counters answer 0.
struct ProcessUse {
    int64_t handleReach = 0;  // highest value of a batch of new kernel handles
    int64_t gdiReach = 0;     // highest index of a batch of new GDI objects
    int threadWindows = 0;    // top-level windows of this thread
    int64_t liveBytes = 0;    // allocated in the process's heaps
};

// New handles take the lowest free slots, so a batch of them reaches
// further once handles are kept.
int64_t HandleReach() {
    std::vector<HANDLE> events;
    uintptr_t reach = 0;
    for (int i = 0; i < 256; ++i) {
        HANDLE event = CreateEventA(nullptr, FALSE, FALSE, nullptr);
        reach = std::max(reach, reinterpret_cast<uintptr_t>(event));
        events.push_back(event);
    }
    for (HANDLE event : events) CloseHandle(event);
    return int64_t(reach);
}

int64_t GdiReach() {
    std::vector<HBRUSH> brushes;
    int64_t reach = 0;
    for (int i = 0; i < 2048; ++i) {
        HBRUSH brush = CreateSolidBrush(RGB(i & 0xFF, 0, 0));
        reach = std::max<int64_t>(reach, LOWORD(reinterpret_cast<uintptr_t>(brush)));
        brushes.push_back(brush);
    }
    for (HBRUSH brush : brushes) DeleteObject(brush);
    return reach;
}

BOOL CALLBACK CountWindow(HWND, LPARAM count) {
    ++*reinterpret_cast<int*>(count);
    return TRUE;
}

int64_t LiveHeapBytes() {
    HANDLE heaps[256];
    const DWORD count = std::min<DWORD>(GetProcessHeaps(256, heaps), 256);
    int64_t live = 0;
    for (DWORD i = 0; i < count; ++i) {
        if (!HeapLock(heaps[i])) continue;
        PROCESS_HEAP_ENTRY entry = {};
        while (HeapWalk(heaps[i], &entry)) {
            if (entry.wFlags & PROCESS_HEAP_ENTRY_BUSY) live += int64_t(entry.cbData);
        }
        HeapUnlock(heaps[i]);
    }
    return live;
}

ProcessUse MeasureProcess() {
    ProcessUse use;
    use.handleReach = HandleReach();
    use.gdiReach = GdiReach();
    EnumThreadWindows(GetCurrentThreadId(), CountWindow, reinterpret_cast<LPARAM>(&use.threadWindows));
    use.liveBytes = LiveHeapBytes();
    return use;
}

// The scanner simulator stands in for the maker's device library and is not
// under test: what it keeps per open of the device is measured and allowed.
ProcessUse SimulatorCostPerOpen() {
    constexpr int kOpens = 10;
    const ProcessUse before = MeasureProcess();
    for (int i = 0; i < kOpens; ++i) {
        HMODULE library = LoadLibraryA("DevPortLib.dll");
        StiCommandProc command =
            library ? reinterpret_cast<StiCommandProc>(GetProcAddress(library, "StiCommand")) : nullptr;
        if (command) {
            command(kStiOpen, reinterpret_cast<intptr_t>("Veltrac Orvane K240 Scanner"));
            command(kStiClose, 0);
        }
        if (library) FreeLibrary(library);
    }
    const ProcessUse after = MeasureProcess();
    ProcessUse cost;
    cost.handleReach = std::max<int64_t>(0, (after.handleReach - before.handleReach + kOpens - 1) / kOpens);
    cost.liveBytes = std::max<int64_t>(0, (after.liveBytes - before.liveBytes + kOpens - 1) / kOpens);
    return cost;
}

class RepeatedScansTest : public TransferTest {
protected:
    // One whole session: open, enable, one image by `mechanism`, end, close.
    void ScanOnce(int mechanism) {
        OpenAndEnable(settings);
        TW_UINT16 rc = TWRC_FAILURE;
        if (mechanism == 0) {
            ScannedImage image;
            rc = NativeTransfer(&image).rc;
        } else if (mechanism == 1) {
            rc = MemoryTransfer().outcome.rc;
        } else {
            rc = FileTransfer(OriginalPath("page.bmp")).rc;
        }
        EXPECT_EQ(rc, TWRC_XFERDONE) << "mechanism " << mechanism;
        TW_UINT16 count = 0;
        EXPECT_EQ(EndTransfer(&count), kSuccess);
        CloseSession();
        watcher->TakeProgress();
    }

    // Successful device opens logged since the last call.
    int DeviceOpens() {
        const size_t seen = deviceCalls.size();
        DeviceReleased();
        return int(std::count(deviceCalls.begin() + std::ptrdiff_t(seen), deviceCalls.end(), "op1"));
    }

    ScanSettings settings;
};

// Each image is about 800 KB (2 x 1.5 inches, 24-bit, 300 dpi): a job
// buffer, an image or a strip buffer kept per scan would show as tens of
// megabytes; a kept handle, brush or window shows at once.
TEST_F(RepeatedScansTest, NothingGrowsOverManyScans) {
    settings.dpi = 300;
    for (int warmUp = 0; warmUp < 3; ++warmUp) ScanOnce(warmUp);
    if (HasFailure()) return;
    const ProcessUse simulator = SimulatorCostPerOpen();
    DeviceOpens();

    const ProcessUse before = MeasureProcess();
    constexpr int kScans = 36;
    for (int scan = 0; scan < kScans; ++scan) {
        ScanOnce(scan % 3);
        if (HasFailure()) return;
    }
    const ProcessUse after = MeasureProcess();
    const int opens = DeviceOpens();

    // Handle values step by 4: eight kept handles in all are let pass.
    EXPECT_LE(after.handleReach, before.handleReach + opens * simulator.handleReach + 8 * 4)
        << opens << " device opens at " << simulator.handleReach << " each";
    EXPECT_LE(after.gdiReach, before.gdiReach + 8);
    EXPECT_EQ(after.threadWindows, before.threadWindows);
    EXPECT_LE(after.liveBytes, before.liveBytes + opens * simulator.liveBytes + kScans * 64 * 1024)
        << "live " << before.liveBytes << " -> " << after.liveBytes << ", " << opens
        << " device opens at " << simulator.liveBytes << " bytes each";
    WNDCLASSA barClass;
    EXPECT_FALSE(GetClassInfoA(app->module(), "ProgressCtl", &barClass))
        << "the progress bar's window class outlives its window";
    EXPECT_TRUE(DeviceReleased());
}

}  // namespace
