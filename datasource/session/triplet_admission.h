// Which TWAIN states accept which triplet: the one table consulted before
// any handler runs.
#ifndef K240_SESSION_TRIPLET_ADMISSION_H
#define K240_SESSION_TRIPLET_ADMISSION_H

#include <cstdint>

#include "twain/twain.h"

struct AdmissionVerdict {
    TwConditionCode refusal;  // TWCC_SUCCESS when admitted
    bool needsData;           // the handler reads or writes pData
};

// Verdict for `dat`/`msg` in `state` (300..700): TWCC_BADPROTOCOL for a
// message the source does not serve, the row's wrong-state code (mostly
// TWCC_SEQERROR) for a served message in another state.
AdmissionVerdict AdmitTriplet(TW_UINT16 dat, TW_UINT16 msg, int32_t state);

#endif  // K240_SESSION_TRIPLET_ADMISSION_H
