// Scan engine results as TWAIN return and condition codes.
#include "session/scan_answer.h"

#include "session/source_state.h"

// Failed and DeviceFailure share one answer. A value not named in the switch also reaches the
// final return.
TwainAnswer TwainAnswerFor(ScanResult result) {
    switch (result) {
        case ScanResult::Ok: return {TWRC_SUCCESS, TWCC_SUCCESS};
        case ScanResult::Done: return {TWRC_XFERDONE, TWCC_SUCCESS};
        case ScanResult::Cancelled: return {TWRC_CANCEL, TWCC_SUCCESS};
        case ScanResult::LowMemory: return {TWRC_FAILURE, TWCC_LOWMEMORY};
        case ScanResult::Failed:
        case ScanResult::DeviceFailure: break;
    }
    return {TWRC_FAILURE, TWCC_OPERATIONERROR};
}

// The condition code is set on every path, TWCC_SUCCESS included, so a code left by an earlier
// failure is overwritten.
TwReturnCode AnswerScanResult(ScanResult result) {
    const TwainAnswer answer = TwainAnswerFor(result);
    SetConditionCode(answer.conditionCode);
    return answer.returnCode;
}
