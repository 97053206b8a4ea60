// The fixed table of the capabilities the source supports: item type,
// containers, supported operations, allowed, default and current values read
// from the scan session, and the steps that keep the session consistent
// after a value changes.
#ifndef K240_SESSION_CAPABILITY_TABLE_H
#define K240_SESSION_CAPABILITY_TABLE_H

#include "session/capability_containers.h"
#include "settings/scan_session.h"
#include "twain/twain.h"

// Operations a capability supports (MSG_QUERYSUPPORT answer).
#ifndef TWQC_GET
#define TWQC_GET 0x0001
#define TWQC_SET 0x0002
#define TWQC_GETDEFAULT 0x0004
#define TWQC_GETCURRENT 0x0008
#define TWQC_RESET 0x0010
#endif

constexpr TW_UINT16 kOpsAll = TWQC_GET | TWQC_SET | TWQC_GETDEFAULT | TWQC_GETCURRENT | TWQC_RESET;
constexpr TW_UINT16 kOpsNoReset = TWQC_GET | TWQC_SET | TWQC_GETDEFAULT | TWQC_GETCURRENT;
constexpr TW_UINT16 kOpsReadOnly = TWQC_GET | TWQC_GETDEFAULT | TWQC_GETCURRENT;

// Every value is given in the unit the application currently negotiates
// (resolutions and physical sizes follow ICAP_UNITS).
struct CapabilityRow {
    TW_UINT16 cap;
    TW_UINT16 itemType;
    TW_UINT16 getContainer;   // TWON_ONEVALUE, TWON_ENUMERATION, TWON_ARRAY or TWON_RANGE
    TW_UINT16 setContainers;  // kSet* bits of the containers MSG_SET accepts
    TW_UINT16 operations;     // TWQC_* bits
    // Runs before every message on the row; a non-zero code fails the message.
    TwConditionCode (*prepare)(ScanSession* session);
    // Allowed values: a list for one value, enumeration and array rows.
    void (*allowedList)(const ScanSession& session, CapabilityList* list);
    // Allowed values of range rows.
    void (*allowedRange)(const ScanSession& session, CapabilityRange* range);
    double (*defaultValue)(const ScanSession& session);
    double (*currentValue)(const ScanSession& session);
    // Stores an accepted proposal; null for rows that cannot be set.
    void (*store)(ScanSession* session, double value);
    // Puts the default into the session; null means store(defaultValue).
    void (*reset)(ScanSession* session);
    // After-change step of MSG_SET and MSG_RESET; may be null.
    void (*afterChange)(ScanSession* session);
    // Runs after every successful message on the row; may be null.
    void (*afterMessage)(ScanSession* session);
};

// The row of `cap`, or null when the source does not support it.
const CapabilityRow* FindCapabilityRow(TW_UINT16 cap);

#endif  // K240_SESSION_CAPABILITY_TABLE_H
