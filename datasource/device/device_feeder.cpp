// The feeder test: asks the device (status query) whether originals lie in
// the document feeder.
#include "device/device_link.h"

#include <cstring>

#include "resources/resource.h"

namespace {

// One status query with its status bytes and returned area cleared first.
int32_t RunStatusQuery(DeviceCommandBlock* block)
{
    block->opcode = kOpStatusQuery;
    block->direction = kDirectionNone;
    block->status = 0;
    block->status2 = 0;
    memset(block->returned, 0, sizeof block->returned);
    return CallDevice(kStiExecute, reinterpret_cast<intptr_t>(block));
}

}  // namespace

int CheckFeederLoaded(int interactive)
{
    if (!OpenDeviceLink()) return 0;
    DeviceCommandBlock block{};
    for (;;) {
        // Here a positive result counts as a failure too.
        if (RunStatusQuery(&block) != 0) {
            if (!interactive) return 0;
            int answer = ShowDeviceError(kNoDeviceStatus, CallDevice(kStiSense, 0));
            if (answer == kDeviceNoError) return 1;
            if (answer == kDeviceGiveUp) return 0;
            continue;
        }
        if ((block.status & kStatusBusy) == kStatusBusy) {
            if (interactive) ShowDeviceError(block.status, kSenseNone);
            return 0;
        }
        if (CallDevice(kStiSense, 0) != kSenseNoOriginal && (block.status2 & kStatus2FeederLoaded)) return 1;
        if (!interactive) return 0;
        if (ShowDeviceMessage(IDS_MSG_NO_ORIGINAL, IDS_DEVICE_MESSAGE_CAPTION, 1) != IDOK) return 0;
    }
}

int ProbeFeeder()
{
    if (!OpenDeviceLink()) return kFeederFault;
    DeviceCommandBlock block{};
    for (;;) {
        if (RunStatusQuery(&block) != 0) {
            int32_t sense = CallDevice(kStiSense, 0);
            if (sense == kSenseNoOriginal) return kFeederEmpty;
            int answer = ShowDeviceError(kNoDeviceStatus, sense);
            if (answer == kDeviceNoError) return kFeederLoaded;
            if (answer == kDeviceGiveUp) return kFeederFault;
            continue;
        }
        if ((block.status & kStatusBusy) == kStatusBusy) {
            ShowDeviceError(block.status, kSenseNone);
            return kFeederFault;
        }
        if (CallDevice(kStiSense, 0) != kSenseNoOriginal && (block.status2 & kStatus2FeederLoaded)) {
            return kFeederLoaded;
        }
        return kFeederEmpty;
    }
}

int QueryFeederLoaded()
{
    if (!OpenDeviceLink()) {
        CloseDeviceLink();
        return 0;
    }
    // A scan holding the lock owns the device: no status lock, and the link
    // stays open for it.
    bool scanHoldsDevice = (DeviceLinkFlags() & kLinkLocked) != 0;
    bool statusLocked = !scanHoldsDevice && CallDevice(kStiStatusLock, 0) >= 0;
    int loaded = CheckFeederLoaded(0);
    if (statusLocked) CallDevice(kStiStatusUnlock, 0);
    if (!scanHoldsDevice) CloseDeviceLink();
    return loaded;
}
