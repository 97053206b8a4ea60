// The command channel to the scanner: the device access library bound at run
// time, its open/lock/unlock/close operations, command execution with the
// user's retry, the feeder test and the device messages.
#ifndef K240_DEVICE_DEVICE_LINK_H
#define K240_DEVICE_DEVICE_LINK_H

#include <windows.h>

#include <cstdint>

#include "records/device_command.h"
#include "records/filter_library.h"

// Link flags.
constexpr uint8_t kLinkOpened = 0x01;  // operation 1 succeeded
constexpr uint8_t kLinkLocked = 0x04;  // locked for a scan (operation 4)

// ShowDeviceError without a status byte.
constexpr int kNoDeviceStatus = -1;
// Sense passed when the library failed without telling why.
constexpr int32_t kSenseUnknown = -1;

// Results of SendDeviceCommand and PrepareDevice.
constexpr int kDeviceOk = 0;
constexpr int kDeviceFailure = 5;

// Results of ShowDeviceError.
constexpr int kDeviceRetry = 1;
constexpr int kDeviceNoError = 0;
constexpr int kDeviceGiveUp = -1;

// Loads the device library beside the module when not yet loaded (it stays
// loaded until ReleaseDeviceLibrary) and opens the device (message 1061 when
// the device does not answer). Returns 1 when open (also when it already
// was), 0 otherwise: no filter library, no device library or entry
// (silently), or no device.
int OpenDeviceLink();

// Unlocks when locked and closes the device; the library stays loaded.
// Returns 1.
int CloseDeviceLink();

// Closes the link and unloads the device library (the source is unloaded).
void ReleaseDeviceLibrary();

// Executes `opcode` with `block`, whose length, direction, addresses and read
// length the caller has set. Cover open and no original ask the user and
// repeat on OK; every other device error is shown once and ends the scan
// (AbortScan). Returns 0 (done) or 5 (failed).
int SendDeviceCommand(uint8_t opcode, DeviceCommandBlock* block);

// Asks the device whether originals lie in the feeder, opening the link when
// needed (it stays open). `interactive` 0: no messages, any trouble gives 0;
// 1: device messages, and "no original" asks until OK finds originals or the
// user cancels. Returns 1 when originals are present, else 0.
int CheckFeederLoaded(int interactive);

// Results of ProbeFeeder.
constexpr int kFeederEmpty = 0;
constexpr int kFeederLoaded = 1;
constexpr int kFeederFault = -1;

// The feeder test between two pages of a batch: an empty feeder is an
// answer, not a question to the user; a device error is shown as for any
// page (OK on a message that allows it asks again). Opens the link when
// needed. Returns kFeederLoaded, kFeederEmpty or kFeederFault.
int ProbeFeeder();

// The feeder test for a capability query: opens the link, takes the short
// status lock unless a scan holds the device, asks without messages, and
// closes the link again unless a scan holds it. Returns 1 or 0.
int QueryFeederLoaded();

// First step of every scan job: open, lock, ready test, feeder test when
// `fromFeeder`, and the session command. Returns 0, or 5 after the user has
// seen the reason and the device has been released.
int PrepareDevice(int fromFeeder);

// Work of the caller's own windows that may run while the device settles
// after its lock (a prescan's pending paints: they start nothing and touch no
// device); the settle wait lasts its full time with or without it. Null: none.
void SetSettleWork(void (*work)());

// Stops a scan: when locked, sends the reset command (`abort` 1: abort) and
// unlocks twice; then closes the link, closes a raw dump and marks the job as
// not started. Returns 1.
int AbortScan(int abort);

// Turns a device error into the user's message. `status` is the command's
// status byte or kNoDeviceStatus; `sense` the sense code or kSenseUnknown.
// Returns 1 (retry: the user pressed OK), 0 (no error) or -1 (give up).
int ShowDeviceError(int status, int32_t sense);

// Judges the status of a read command. Returns 1 (go on) or 0; a sense that
// cannot be lived with also ends the scan (AbortScan).
int CheckReadStatus(int status, int32_t sense);

// Shows text `textId` with caption `captionId` in a task-modal, topmost
// message box with the exclamation icon, OK or (okCancel) OK and Cancel,
// owned by the window set below. Returns the button pressed (IDOK, IDCANCEL).
int ShowDeviceMessage(UINT textId, UINT captionId, int okCancel);

// The window device messages are shown in front of (the application's
// window); null, or a window that is hidden or gone: no owner.
void SetDeviceMessageOwner(HWND owner);

// For the scan engine, which drives some operations itself.
// Calls StiCommand; a closed link answers -1 (failure) without a call.
int32_t CallDevice(int32_t operation, intptr_t parameter);
uint8_t DeviceLinkFlags();
void SetDeviceLocked();
// Bytes of pixels per device read, from the text table at every open.
uint32_t DeviceBandBudget();
// The filter library's resampling entry, taken at open.
FgfZoomAndDelBackProc DeviceZoomEntry();
// Set when the device reported that the scan was cancelled at the device.
bool DeviceCancelledScan();
void MarkDeviceCancelledScan();
void ClearDeviceCancelledScan();

#endif  // K240_DEVICE_DEVICE_LINK_H
