// The process-wide TWAIN state of the source and the failure helper.
#include "session/source_state.h"

SourceState gSource = {};

TwReturnCode Fail(TwConditionCode cc) {
    gSource.conditionCode = cc;
    return TWRC_FAILURE;
}
