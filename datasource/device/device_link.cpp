// The device link: binding of the device access library, open and close,
// command execution with retry, and the start and stop of a scan's device
// session.
#include "device/device_link.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "device/filter_binding.h"
#include "device/library_paths.h"
#include "device/scan_job_marks.h"
#include "resources/resource.h"

namespace {

struct DeviceLinkState {
    HMODULE library;
    StiCommandProc stiCommand;
    uint8_t flags;
    uint32_t bandBudget;
    FgfZoomAndDelBackProc zoom;
    bool cancelledByDevice;
};

DeviceLinkState gLink;

// Band budget when the text reads as 0.
constexpr uint32_t kFallbackBandBudget = 0xFFFE;
// The device needs a moment after locking before it takes commands.
constexpr DWORD kLockSettleMs = 200;

uint32_t ReadBandBudget()
{
    long budget = std::strtol(LocalizedText(IDS_BAND_BUDGET).c_str(), nullptr, 10);
    // A budget cannot be negative; a mistranslated text must not give one.
    return budget > 0 ? static_cast<uint32_t>(budget) : kFallbackBandBudget;
}

void UnloadDeviceLibrary()
{
    FreeLibrary(gLink.library);
    gLink.library = nullptr;
    gLink.stiCommand = nullptr;
}

void ClearReturnedFields(DeviceCommandBlock* block)
{
    block->status = 0;
    block->status2 = 0;
    memset(block->returned, 0, sizeof block->returned);
}

void (*gSettleWork)() = nullptr;

// The settle wait after the lock: the caller's work first, then sleep for
// what is left of it (whole milliseconds spent, rounded down, so never less).
void SettleAfterLock()
{
    LARGE_INTEGER frequency, start, now;
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&start);
    if (gSettleWork) gSettleWork();
    QueryPerformanceCounter(&now);
    const LONGLONG spent = (now.QuadPart - start.QuadPart) * 1000 / frequency.QuadPart;
    if (spent < LONGLONG(kLockSettleMs)) Sleep(kLockSettleMs - DWORD(spent));
}

}  // namespace

int32_t CallDevice(int32_t operation, intptr_t parameter)
{
    if (!gLink.stiCommand || !(gLink.flags & kLinkOpened)) return -1;
    return gLink.stiCommand(operation, parameter);
}

int OpenDeviceLink()
{
    if (gLink.flags & kLinkOpened) return 1;
    FgfZoomAndDelBackProc zoom = FilterEntries().zoomAndDelBack;
    if (!zoom) return 0;
    gLink.zoom = zoom;
    gLink.bandBudget = ReadBandBudget();
    gLink.flags = 0;

    // Loaded on first use and kept until the source is unloaded: a load per
    // open would cost every scan and every feeder query a library load, and a
    // device library built on a runtime that keeps something per load would
    // take it again at every open.
    if (!gLink.library) {
        gLink.library = LoadCompanionLibrary(IDS_DEVICE_LIBRARY);
        if (!gLink.library) return 0;
        gLink.stiCommand = reinterpret_cast<StiCommandProc>(GetProcAddress(gLink.library, "StiCommand"));
    }
    if (!gLink.stiCommand) {
        // No device library: a later open looks again.
        UnloadDeviceLibrary();
        return 0;
    }
    std::string deviceName = LocalizedText(IDS_DEVICE_NAME);
    int32_t result = gLink.stiCommand(kStiOpen, reinterpret_cast<intptr_t>(deviceName.c_str()));
    if (result >= 0 || result == kStiAlreadyOpen) {
        gLink.flags |= kLinkOpened;
        return 1;
    }
    ShowDeviceError(kNoDeviceStatus, kSenseUnknown);
    return 0;
}

void ReleaseDeviceLibrary()
{
    CloseDeviceLink();
    if (gLink.library) UnloadDeviceLibrary();
}

int CloseDeviceLink()
{
    if (!(gLink.flags & kLinkOpened)) return 1;
    if (gLink.flags & kLinkLocked) {
        CallDevice(kStiUnlock, 0);
        gLink.flags &= ~kLinkLocked;
    }
    CallDevice(kStiClose, 0);
    gLink.flags = 0;
    return 1;
}

int SendDeviceCommand(uint8_t opcode, DeviceCommandBlock* block)
{
    block->zero = 0;
    block->opcode = opcode;
    for (;;) {
        ClearReturnedFields(block);
        int32_t result = CallDevice(kStiExecute, reinterpret_cast<intptr_t>(block));
        CallDevice(kStiSense, 0);
        if (result >= 0) return kDeviceOk;
        if (block->status == kStatusGood) {
            // The library failed without a device status: nothing the user can fix.
            ShowDeviceError(kNoDeviceStatus, kSenseUnknown);
            return kDeviceFailure;
        }
        int answer = ShowDeviceError(block->status, CallDevice(kStiSense, 0));
        if (answer == kDeviceGiveUp) {
            AbortScan(1);
            return kDeviceFailure;
        }
        if (answer == kDeviceNoError) return kDeviceOk;
    }
}

void SetSettleWork(void (*work)())
{
    gSettleWork = work;
}

int PrepareDevice(int fromFeeder)
{
    if (!OpenDeviceLink()) {
        CloseDeviceLink();
        return kDeviceFailure;
    }
    if (!(gLink.flags & kLinkLocked)) {
        DeviceCommandBlock lockBlock{};
        if (CallDevice(kStiLock, reinterpret_cast<intptr_t>(&lockBlock)) < 0) {
            ShowDeviceError(lockBlock.status, CallDevice(kStiSense, 0));
            return kDeviceFailure;
        }
        gLink.flags |= kLinkLocked;
        SettleAfterLock();
    }
    if (CallDevice(kStiReadyTest, 0) < 0) {
        AbortScan(1);
        ShowDeviceMessage(IDS_MSG_POWER_OFF, IDS_DEVICE_MESSAGE_CAPTION, 0);
        return kDeviceFailure;
    }
    if (fromFeeder && !CheckFeederLoaded(1)) {
        AbortScan(1);
        return kDeviceFailure;
    }
    DeviceCommandBlock block{};
    block.direction = kDirectionNone;
    if (SendDeviceCommand(kOpBeginSession, &block) == kDeviceOk) return kDeviceOk;
    AbortScan(1);
    return kDeviceFailure;
}

int AbortScan(int abort)
{
    if (gLink.flags & kLinkLocked) {
        uint8_t resetData[kResetDataSize] = {static_cast<uint8_t>(abort ? kAbortByte : 0), 0, 0, 0};
        DeviceCommandBlock block{};
        block.opcode = kOpReset;
        SetCommandDataLength(block, kResetDataSize);
        block.direction = kDirectionWrite;
        SetCommandWriteData(block, resetData);
        // Best effort: the scan is being stopped whatever the device answers.
        CallDevice(kStiExecute, reinterpret_cast<intptr_t>(&block));
        CallDevice(kStiUnlock, 0);
        CallDevice(kStiUnlock, 0);
    }
    gLink.flags &= ~kLinkLocked;
    CloseDeviceLink();
    CloseRawDump();
    CurrentScanJob().firstBand = 0;
    return 1;
}

uint8_t DeviceLinkFlags()
{
    return gLink.flags;
}

void SetDeviceLocked()
{
    gLink.flags |= kLinkLocked;
}

uint32_t DeviceBandBudget()
{
    return gLink.bandBudget;
}

FgfZoomAndDelBackProc DeviceZoomEntry()
{
    return gLink.zoom;
}

bool DeviceCancelledScan()
{
    return gLink.cancelledByDevice;
}

void MarkDeviceCancelledScan()
{
    gLink.cancelledByDevice = true;
}

void ClearDeviceCancelledScan()
{
    gLink.cancelledByDevice = false;
}
