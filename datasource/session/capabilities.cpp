// DAT_CAPABILITY: one generic handler over the rows of the capability table.
#include "session/capabilities.h"

#include <cmath>

#include "session/capability_table.h"
#include "session/source_state.h"

namespace {

// Whether this handler serves the message.
bool ServedMessage(TW_UINT16 msg) {
    switch (msg) {
    case MSG_GET:
    case MSG_GETCURRENT:
    case MSG_GETDEFAULT:
    case MSG_QUERYSUPPORT:
    case MSG_SET:
    case MSG_RESET:
        return true;
    default:
        return false;
    }
}

// The TWQC_* bit a message needs; MSG_QUERYSUPPORT is always served.
TW_UINT16 RequiredOperation(TW_UINT16 msg) {
    // Returns the TWQC_* bit that the row's operations mask must hold for the message. It returns
    // 0 for MSG_QUERYSUPPORT and for anything else, which HandleCapability reads as no
    // requirement.
    switch (msg) {
    case MSG_GET:
        return TWQC_GET;
    case MSG_GETCURRENT:
        return TWQC_GETCURRENT;
    case MSG_GETDEFAULT:
        return TWQC_GETDEFAULT;
    case MSG_SET:
        return TWQC_SET;
    case MSG_RESET:
        return TWQC_RESET;
    default:
        return 0;
    }
}

// First position of `value` in the list, or -1.
int PositionInList(const CapabilityList& list, double value) {
    // The comparison is exact, so a value matches only an item holding the very same double. When
    // the list repeats a value, the first match wins.
    for (int i = 0; i < list.count; ++i)
        if (list.items[i] == value) return i;
    return -1;
}

// Builds the MSG_GET container in the row's own container type, evaluating the row's callbacks
// against the session.
TwConditionCode BuildGetContainer(const CapabilityRow& row, const ScanSession& session,
                                  TW_HANDLE* out) {
    CapabilityList list{};
    switch (row.getContainer) {
    case TWON_ONEVALUE:
        return BuildOneValue(row.itemType, row.currentValue(session), out);
    case TWON_ENUMERATION: {
        row.allowedList(session, &list);
        const int current = PositionInList(list, row.currentValue(session));
        const int preset = PositionInList(list, row.defaultValue(session));
        // An enumeration needs both indexes, so a current or default value missing from the
        // allowed list yields no container rather than an index of -1.
        if (current < 0 || preset < 0) return TWCC_CAPBADOPERATION;
        return BuildEnumeration(row.itemType, list, static_cast<TW_UINT32>(current),
                                static_cast<TW_UINT32>(preset), out);
    }
    // An array carries the whole allowed list, with no current or default index.
    case TWON_ARRAY:
        row.allowedList(session, &list);
        return BuildArray(row.itemType, list, out);
    case TWON_RANGE: {
        // The range block carries the limits and step together with the default and current
        // values.
        CapabilityRange range{};
        row.allowedRange(session, &range);
        return BuildRange(row.itemType, range, row.defaultValue(session),
                          row.currentValue(session), out);
    }
    default:
        // Any other container type in the row has no builder.
        return TWCC_BUMMER;
    }
}

bool MultipleOfStep(const CapabilityRow& row, double value, double step) {
    // A zero or negative step accepts nothing. Example: TW_FIX32 value 300 with step 50 gives fmod
    // 0 and passes, while 310 gives 10 and fails.
    if (step <= 0) return false;
    if (row.itemType == TWTY_FIX32) return std::fmod(value, step) == 0;
    // Integer item types compare whole parts: value 7 with step 2 gives 7 % 2 = 1, so 7 fails.
    return static_cast<int64_t>(value) % static_cast<int64_t>(step) == 0;
}

bool Acceptable(const CapabilityRow& row, const ScanSession& session, double value) {
    switch (row.getContainer) {
    // Rows answering in a one value or an enumeration both accept a proposal only when it appears
    // in their allowed list.
    case TWON_ONEVALUE:
    case TWON_ENUMERATION: {
        CapabilityList list{};
        row.allowedList(session, &list);
        return PositionInList(list, value) >= 0;
    }
    case TWON_RANGE: {
        CapabilityRange range{};
        row.allowedRange(session, &range);
        // Both bounds are inclusive, and steps count from zero rather than from the minimum: range
        // 50 to 600 with step 100 rejects 150.
        return value >= range.minValue && value <= range.maxValue &&
               MultipleOfStep(row, value, range.stepSize);
    }
    default:  // arrays accept nothing
        return false;
    }
}

// Validates the proposal completely before anything in the session changes.
TwConditionCode SetFromContainer(const CapabilityRow& row, ScanSession* session,
                                 const TW_CAPABILITY& capability) {
    // A row without a store callback cannot be set, and this is decided before the application's
    // container is even read.
    if (!row.store) return TWCC_CAPBADOPERATION;
    double value = 0;
    const TwConditionCode cc = ReadContainerProposal(capability.hContainer, capability.ConType,
                                                     row.setContainers, row.itemType, &value);
    if (cc != TWCC_SUCCESS) return cc;
    // Reading and checking finish before store, so any failure returns with the session untouched.
    if (!Acceptable(row, *session, value)) return TWCC_BADVALUE;
    row.store(session, value);
    // afterChange runs only after a successful store.
    if (row.afterChange) row.afterChange(session);
    return TWCC_SUCCESS;
}

TwConditionCode ResetToDefault(const CapabilityRow& row, ScanSession* session) {
    // A row's own reset callback takes priority. Otherwise the default value is stored directly,
    // and a row with neither cannot be reset.
    if (row.reset)
        row.reset(session);
    else if (row.store)
        row.store(session, row.defaultValue(*session));
    else
        return TWCC_CAPBADOPERATION;
    if (row.afterChange) row.afterChange(session);
    return TWCC_SUCCESS;
}

// Runs the message on the row; a container for the get messages lands in *out.
TwConditionCode RunMessage(const CapabilityRow& row, TW_UINT16 msg, ScanSession* session,
                           TW_CAPABILITY* capability, TW_UINT16* conType, TW_HANDLE* out) {
    switch (msg) {
    case MSG_GET:
        *conType = row.getContainer;
        return BuildGetContainer(row, *session, out);
    case MSG_GETCURRENT:
    case MSG_GETDEFAULT:
        // The supported-capabilities list is its own current and default value.
        if (row.getContainer == TWON_ARRAY) {
            *conType = TWON_ARRAY;
            return BuildGetContainer(row, *session, out);
        }
        *conType = TWON_ONEVALUE;
        return BuildOneValue(row.itemType,
                             msg == MSG_GETCURRENT ? row.currentValue(*session)
                                                   : row.defaultValue(*session),
                             out);
    case MSG_QUERYSUPPORT:
        *conType = TWON_ONEVALUE;
        // The row's operations bit mask answers the query as a TW_UINT32 one value.
        return BuildOneValue(TWTY_UINT32, row.operations, out);
    case MSG_SET:
        // MSG_SET and MSG_RESET build no container, so *out stays null and HandleCapability leaves
        // the capability's container fields alone.
        return SetFromContainer(row, session, *capability);
    case MSG_RESET:
        return ResetToDefault(row, session);
    default:
        return TWCC_BADPROTOCOL;
    }
}

}  // namespace

TwReturnCode HandleCapability(pTW_IDENTITY, TW_UINT16, TW_UINT16, TW_UINT16 msg, TW_MEMREF pData) {
    // Clearing first means a success leaves no condition code from an earlier call.
    ClearConditionCode();
    if (!ServedMessage(msg)) return Fail(TWCC_BADPROTOCOL);
    if (!pData) return Fail(TWCC_BADVALUE);

    TW_CAPABILITY* capability = static_cast<TW_CAPABILITY*>(pData);
    const CapabilityRow* row = FindCapabilityRow(capability->Cap);
    if (!row) return Fail(TWCC_BADCAP);

    ScanSession* session = &gScanSession;
    // The prepare hook runs for every served message, MSG_QUERYSUPPORT included, and before the
    // operation check, so its failure code takes precedence over TWCC_CAPBADOPERATION.
    if (row->prepare) {
        const TwConditionCode cc = row->prepare(session);
        if (cc != TWCC_SUCCESS) return Fail(cc);
    }
    const TW_UINT16 required = RequiredOperation(msg);
    if (required != 0 && !(row->operations & required)) return Fail(TWCC_CAPBADOPERATION);

    TW_UINT16 conType = 0;
    TW_HANDLE container = nullptr;
    const TwConditionCode cc = RunMessage(*row, msg, session, capability, &conType, &container);
    if (cc != TWCC_SUCCESS) return Fail(cc);
    // The container fields change only when a container was built, so a failed or setting message
    // leaves the application's own handle in place.
    if (container) {
        capability->ConType = conType;
        capability->hContainer = container;
    }
    // afterMessage runs only when the message succeeded.
    if (row->afterMessage) row->afterMessage(session);
    return TWRC_SUCCESS;
}
