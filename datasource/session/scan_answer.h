// The one place a scan engine result becomes the answer a TWAIN application
// sees: every transfer mechanism and every step of an image reports the
// same outcome with the same return and condition code.
#ifndef K240_SESSION_SCAN_ANSWER_H
#define K240_SESSION_SCAN_ANSWER_H

#include "device/scan_engine.h"
#include "twain/twain.h"

struct TwainAnswer {
    TwReturnCode returnCode;
    TwConditionCode conditionCode;
};

// Ok: TWRC_SUCCESS; Done: TWRC_XFERDONE; Cancelled (only ever the user's
// or the device's own cancel): TWRC_CANCEL; LowMemory: TWRC_FAILURE with
// TWCC_LOWMEMORY; Failed and DeviceFailure: TWRC_FAILURE with
// TWCC_OPERATIONERROR.
TwainAnswer TwainAnswerFor(ScanResult result);

// Sets the answer's condition code and returns its return code.
TwReturnCode AnswerScanResult(ScanResult result);

#endif  // K240_SESSION_SCAN_ANSWER_H
