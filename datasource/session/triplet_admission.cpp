// The state-admission table of every served triplet.
#include "session/triplet_admission.h"

#include "session/source_state.h"

namespace {

// One bit per source state from 3 to 7, so a row's accepted states fit in one byte and testing a
// state is a single AND; kAnyState sets all five.
enum StateBits : uint8_t {
    kS3 = 1 << 0,
    kS4 = 1 << 1,
    kS5 = 1 << 2,
    kS6 = 1 << 3,
    kS7 = 1 << 4,
    kAnyState = kS3 | kS4 | kS5 | kS6 | kS7,
};

// One served triplet: the states that accept it, the condition code given when it arrives in any
// other state, and whether its handler uses pData.
struct AdmissionRow {
    TW_UINT16 dat;
    TW_UINT16 msg;
    uint8_t states;
    TwConditionCode wrongState;
    bool needsData;
};

// Rows are scanned in order and the first row whose dat and msg both match decides. A triplet with
// no row here is refused as TWCC_BADPROTOCOL. Image-layout and memory- and file-transfer rows
// answer a wrong state with TWCC_BADPROTOCOL rather than TWCC_SEQERROR.
constexpr AdmissionRow kAdmissions[] = {
    {DAT_IDENTITY, MSG_GET, kAnyState, TWCC_SEQERROR, true},
    {DAT_IDENTITY, MSG_OPENDS, kS3, TWCC_SEQERROR, true},
    // The identity passed with MSG_CLOSEDS is not read.
    {DAT_IDENTITY, MSG_CLOSEDS, kS4 | kS5 | kS6 | kS7, TWCC_SEQERROR, false},
    {DAT_USERINTERFACE, MSG_ENABLEDS, kS4, TWCC_SEQERROR, true},
    {DAT_USERINTERFACE, MSG_DISABLEDS, kS5 | kS6 | kS7, TWCC_SEQERROR, false},
    {DAT_STATUS, MSG_GET, kAnyState, TWCC_SEQERROR, true},
    {DAT_CAPABILITY, MSG_GET, kS4 | kS5 | kS6 | kS7, TWCC_SEQERROR, true},
    {DAT_CAPABILITY, MSG_GETCURRENT, kS4 | kS5 | kS6 | kS7, TWCC_SEQERROR, true},
    {DAT_CAPABILITY, MSG_GETDEFAULT, kS4 | kS5 | kS6 | kS7, TWCC_SEQERROR, true},
    {DAT_CAPABILITY, MSG_QUERYSUPPORT, kS4 | kS5 | kS6 | kS7, TWCC_SEQERROR, true},
    {DAT_CAPABILITY, MSG_SET, kS4, TWCC_SEQERROR, true},
    {DAT_CAPABILITY, MSG_RESET, kS4, TWCC_SEQERROR, true},
    {DAT_PENDINGXFERS, MSG_GET, kS4 | kS5 | kS6 | kS7, TWCC_SEQERROR, true},
    {DAT_PENDINGXFERS, MSG_ENDXFER, kS6 | kS7, TWCC_SEQERROR, true},
    {DAT_PENDINGXFERS, MSG_RESET, kS6, TWCC_SEQERROR, true},
    {DAT_XFERGROUP, MSG_GET, kS4 | kS5 | kS6, TWCC_SEQERROR, true},
    {DAT_SETUPMEMXFER, MSG_GET, kS4 | kS5 | kS6, TWCC_SEQERROR, true},
    {DAT_SETUPFILEXFER, MSG_GET, kS4 | kS5 | kS6, TWCC_SEQERROR, true},
    {DAT_SETUPFILEXFER, MSG_GETDEFAULT, kS4 | kS5 | kS6, TWCC_SEQERROR, true},
    {DAT_SETUPFILEXFER, MSG_SET, kS4 | kS5 | kS6, TWCC_SEQERROR, true},
    {DAT_SETUPFILEXFER, MSG_RESET, kS4, TWCC_SEQERROR, true},
    {DAT_PALETTE8, MSG_GET, kS4 | kS5 | kS6, TWCC_SEQERROR, true},
    {DAT_IMAGELAYOUT, MSG_GET, kS4 | kS5 | kS6, TWCC_BADPROTOCOL, true},
    {DAT_IMAGELAYOUT, MSG_GETCURRENT, kS4 | kS5 | kS6, TWCC_BADPROTOCOL, true},
    {DAT_IMAGELAYOUT, MSG_GETDEFAULT, kS4 | kS5 | kS6, TWCC_BADPROTOCOL, true},
    {DAT_IMAGELAYOUT, MSG_SET, kS4, TWCC_BADPROTOCOL, true},
    {DAT_IMAGEINFO, MSG_GET, kS6 | kS7, TWCC_SEQERROR, true},
    {DAT_IMAGENATIVEXFER, MSG_GET, kS6, TWCC_SEQERROR, true},
    {DAT_IMAGEMEMXFER, MSG_GET, kS6 | kS7, TWCC_BADPROTOCOL, true},
    // A file transfer carries no data: the file was named by DAT_SETUPFILEXFER.
    {DAT_IMAGEFILEXFER, MSG_GET, kS6, TWCC_BADPROTOCOL, false},
};

// Any value other than the five known states maps to 0. No row's mask can match 0, so a served
// triplet is then refused with its row's wrong-state code.
uint8_t StateBit(int32_t state) {
    switch (state) {
        case kState3: return kS3;
        case kState4: return kS4;
        case kState5: return kS5;
        case kState6: return kS6;
        case kState7: return kS7;
        default: return 0;
    }
}

}  // namespace

// Example: DAT_CAPABILITY/MSG_SET in state 5 finds its row with mask kS4. StateBit gives kS5, the
// AND is 0, and the verdict is {TWCC_SEQERROR, true}.
AdmissionVerdict AdmitTriplet(TW_UINT16 dat, TW_UINT16 msg, int32_t state) {
    for (const AdmissionRow& row : kAdmissions) {
        if (row.dat != dat || row.msg != msg) continue;
        // needsData comes from the row even when the state is refused.
        if (!(row.states & StateBit(state))) return {row.wrongState, row.needsData};
        return {TWCC_SUCCESS, row.needsData};
    }
    // Unmatched triplets report needsData false, so nothing has to be read from pData for them.
    return {TWCC_BADPROTOCOL, false};
}
