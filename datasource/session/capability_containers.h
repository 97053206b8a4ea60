// TWAIN capability containers: the TW_FIX32 conversions, the containers the
// source builds for the application (movable global memory the application
// frees) and the reading of a proposed value from the application's container.
#ifndef K240_SESSION_CAPABILITY_CONTAINERS_H
#define K240_SESSION_CAPABILITY_CONTAINERS_H

#include <cstddef>
#include <cstdint>
#include <initializer_list>

#include "twain/twain.h"

// Values travel through the generic capability code as doubles: every
// integer item type and every TW_FIX32 value is exactly representable.
constexpr int kMaxCapabilityItems = 32;

struct CapabilityList {
    int count;
    double items[kMaxCapabilityItems];
};

inline void SetCapabilityList(CapabilityList* list, std::initializer_list<double> values) {
    list->count = 0;
    for (double value : values)
        if (list->count < kMaxCapabilityItems) list->items[list->count++] = value;
}

struct CapabilityRange {
    double minValue;
    double maxValue;
    double stepSize;
};

// Scales by 65536, adds 0.5 and keeps the whole part below (for the values
// the source reports, none negative, that is plain truncation); the 32-bit
// result's high half becomes Whole and its low half Frac. Values beyond the
// TW_FIX32 range saturate at -32768 and 32767.99998 rather than wrap.
TW_FIX32 FloatToFix32(float value);
// Whole + Frac / 65536.
double Fix32ToDouble(TW_FIX32 value);

// Bytes of one item in a container; 0 for the types the source never uses.
size_t CapabilityItemSize(TW_UINT16 itemType);

// Container builders: allocate a movable block (GHND) of the container's
// size (array and enumeration with one spare byte), fill it and hand it over
// in *out. Return TWCC_SUCCESS, TWCC_LOWMEMORY when the block cannot be
// allocated or locked, TWCC_BUMMER for a one value or range of an item type
// they do not build, TWCC_CAPSEQERROR for an enumeration or array of one.
TwConditionCode BuildOneValue(TW_UINT16 itemType, double value, TW_HANDLE* out);
TwConditionCode BuildEnumeration(TW_UINT16 itemType, const CapabilityList& list,
                                 TW_UINT32 currentIndex, TW_UINT32 defaultIndex,
                                 TW_HANDLE* out);
TwConditionCode BuildArray(TW_UINT16 itemType, const CapabilityList& list, TW_HANDLE* out);
TwConditionCode BuildRange(TW_UINT16 itemType, const CapabilityRange& range,
                           double defaultValue, double currentValue, TW_HANDLE* out);

// Container kinds MSG_SET may accept, one bit per kind. The array bit exists
// in the encoding, but an array never carries an acceptable proposal.
constexpr TW_UINT16 kSetArray = 1;
constexpr TW_UINT16 kSetEnumeration = 2;
constexpr TW_UINT16 kSetOneValue = 4;
constexpr TW_UINT16 kSetRange = 8;

// Locks the application's container and reads its proposal (below) when its
// kind is one of `acceptedKinds`; a kind outside the four TWAIN kinds passes
// that check and fails in the reading. TWCC_LOWMEMORY when the container
// cannot be locked (a null or stale handle included), TWCC_BADVALUE for a
// kind not accepted. The container stays the application's.
TwConditionCode ReadContainerProposal(TW_HANDLE container, TW_UINT16 conType,
                                      TW_UINT16 acceptedKinds, TW_UINT16 itemType,
                                      double* value);

// Reads the value an application proposes in a locked container of `size`
// bytes: the Item of a one value, the item at CurrentIndex of an enumeration,
// the CurrentValue of a range. The container must be large enough for what
// it claims and carry `itemType`; else TWCC_BADVALUE. An array is never
// acceptable (TWCC_BADVALUE); an unknown container type gives TWCC_BADCAP.
TwConditionCode ReadProposedValue(const void* container, size_t size, TW_UINT16 conType,
                                  TW_UINT16 itemType, double* value);

#endif  // K240_SESSION_CAPABILITY_CONTAINERS_H
