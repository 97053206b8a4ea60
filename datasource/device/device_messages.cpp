// Device errors as the user sees them: the message for a status and sense
// code, the message box itself, and the judgement of a read's status.
#include "device/device_link.h"

#include <memory>
#include <new>

#include "resources/resource.h"
#include "settings/localized_text.h"
#include "settings/source_module.h"

namespace {

constexpr int kMessageTextSize = 260;
HWND gMessageOwner = nullptr;
// Task-modal, topmost, exclamation icon; OK or OK and Cancel.
constexpr UINT kDeviceMessageStyle = MB_TOPMOST | MB_TASKMODAL | MB_ICONEXCLAMATION;

struct SenseMessage {
    int32_t sense;
    UINT textId;
    bool okCancel;  // the user can fix the cause and resume
};

const SenseMessage kSenseMessages[] = {
    {kSenseCoverOpen, IDS_MSG_COVER_OPEN, true},
    {kSenseCoverOpen1, IDS_MSG_COVER_OPEN, true},
    {kSenseCoverOpen2, IDS_MSG_COVER_OPEN, true},
    {kSenseNoOriginal, IDS_MSG_NO_ORIGINAL, true},
    {kSenseJam, IDS_MSG_JAM, false},
};

}  // namespace

int ShowDeviceMessage(UINT textId, UINT captionId, int okCancel)
{
    std::unique_ptr<char[]> text(new (std::nothrow) char[kMessageTextSize]);
    std::unique_ptr<char[]> caption(new (std::nothrow) char[kMessageTextSize]);
    if (!text || !caption) return IDCANCEL;
    LoadLocalizedString(SourceModule(), textId, text.get(), kMessageTextSize);
    LoadLocalizedString(SourceModule(), captionId, caption.get(), kMessageTextSize);
    UINT style = kDeviceMessageStyle | (okCancel ? MB_OKCANCEL : MB_OK);
    // Owned by the application's window, so an unattended run finds it in
    // front of that window rather than somewhere on the desktop; a hidden
    // window has no front to be found in.
    HWND owner = gMessageOwner && IsWindow(gMessageOwner) && IsWindowVisible(gMessageOwner)
                     ? gMessageOwner
                     : nullptr;
    return MessageBoxA(owner, text.get(), caption.get(), style);
}

void SetDeviceMessageOwner(HWND owner)
{
    gMessageOwner = owner;
}

int ShowDeviceError(int status, int32_t sense)
{
    if (sense == kSenseUnknown) {
        ShowDeviceMessage(IDS_MSG_POWER_OFF, IDS_DEVICE_MESSAGE_CAPTION, 0);
        return kDeviceGiveUp;
    }
    if (sense == kSenseCancelled) {
        MarkDeviceCancelledScan();
        return kDeviceGiveUp;
    }
    if (status != kNoDeviceStatus) {
        if (status == kStatusGood) return kDeviceNoError;
        if (status & kStatusConditionMet) {
            ShowDeviceMessage(IDS_MSG_IN_USE, IDS_DEVICE_MESSAGE_CAPTION, 0);
            return kDeviceGiveUp;
        }
    }
    for (const SenseMessage& entry : kSenseMessages) {
        if (entry.sense != sense) continue;
        int button = ShowDeviceMessage(entry.textId, IDS_DEVICE_MESSAGE_CAPTION, entry.okCancel);
        return entry.okCancel && button == IDOK ? kDeviceRetry : kDeviceGiveUp;
    }
    ShowDeviceMessage(IDS_MSG_POWER_OFF, IDS_DEVICE_MESSAGE_CAPTION, 0);
    return kDeviceGiveUp;
}

int CheckReadStatus(int status, int32_t sense)
{
    if (status == kStatusGood || status == kStatusConditionMet) return 1;
    if (status != kStatusCheckCondition) return 0;
    switch (sense) {
    case kSenseNone:
    case kSenseCoverOpen:
    case kSenseCoverOpen1:
    case kSenseCoverOpen2:
    case kSenseNoOriginal:
    case kSenseJam:
        return 1;
    default:
        AbortScan(1);
        return 0;
    }
}
