// TW_FIX32 conversions, container building and reading of proposed values.
#include "session/capability_containers.h"

#include <windows.h>

#include <cmath>
#include <cstring>

namespace {

// These are the byte layouts the builders and readers share. Items follow a 2-byte ItemType, and
// list items start after the header. A range holds ItemType and then five 4-byte fields (minimum,
// maximum, step, default, current) at offsets 2, 6, 10, 14 and 18.
constexpr size_t kOneValueHeader = 6;     // ItemType, then the item
constexpr size_t kArrayHeader = 6;        // ItemType, NumItems
constexpr size_t kEnumerationHeader = 14; // ItemType, NumItems, CurrentIndex, DefaultIndex
constexpr size_t kRangeSize = 22;
// Added to array and enumeration blocks beyond their items; GHND leaves it zero.
constexpr size_t kSpareByte = 1;

// Locks a global block for the lifetime of the object.
class LockedBlock {
public:
    // data_ is null when GlobalLock fails, so callers check data() before use.
    explicit LockedBlock(HGLOBAL block) : block_(block), data_(static_cast<uint8_t*>(GlobalLock(block))) {}
    ~LockedBlock() {
        // Only a successful lock is undone, so a failed lock never unbalances the block's lock
        // count.
        if (data_) GlobalUnlock(block_);
    }
    LockedBlock(const LockedBlock&) = delete;
    LockedBlock& operator=(const LockedBlock&) = delete;
    uint8_t* data() const { return data_; }

private:
    HGLOBAL block_;
    uint8_t* data_;
};

// A zero-filled movable block; freed on destruction unless released.
class NewBlock {
public:
    // GHND allocates movable, zero-filled memory, so bytes the fill does not write read as zero.
    explicit NewBlock(size_t size) : block_(GlobalAlloc(GHND, size)) {}
    ~NewBlock() {
        if (block_) GlobalFree(block_);
    }
    NewBlock(const NewBlock&) = delete;
    NewBlock& operator=(const NewBlock&) = delete;
    HGLOBAL get() const { return block_; }
    // Hands ownership to the caller, after which the destructor frees nothing.
    HGLOBAL release() {
        HGLOBAL block = block_;
        block_ = nullptr;
        return block;
    }

private:
    HGLOBAL block_;
};

// memcpy reads and writes at any byte offset, because container fields such as the item at offset
// 2 are not aligned to their size.
void PutU16(uint8_t* at, TW_UINT16 value) { std::memcpy(at, &value, sizeof value); }
void PutU32(uint8_t* at, TW_UINT32 value) { std::memcpy(at, &value, sizeof value); }
TW_UINT16 GetU16(const uint8_t* at) {
    TW_UINT16 value;
    std::memcpy(&value, at, sizeof value);
    return value;
}
TW_UINT32 GetU32(const uint8_t* at) {
    TW_UINT32 value;
    std::memcpy(&value, at, sizeof value);
    return value;
}

// Writes one item of `itemType` (a supported type) at `at`.
void PutItem(uint8_t* at, TW_UINT16 itemType, double value) {
    switch (itemType) {
    case TWTY_INT16:
        // Going through TW_INT16 keeps the two's-complement bits of negative values, so -1 is
        // stored as 0xFFFF.
        PutU16(at, static_cast<TW_UINT16>(static_cast<TW_INT16>(value)));
        break;
    case TWTY_UINT16:
    case TWTY_BOOL:
        PutU16(at, static_cast<TW_UINT16>(value));
        break;
    case TWTY_UINT32:
        PutU32(at, static_cast<TW_UINT32>(value));
        break;
    case TWTY_FIX32: {
        TW_FIX32 fix = FloatToFix32(static_cast<float>(value));
        std::memcpy(at, &fix, sizeof fix);
        break;
    }
    default:
        // Other types write nothing, so the zero-filled block keeps zeros there.
        break;
    }
}

double GetItem(const uint8_t* at, TW_UINT16 itemType) {
    switch (itemType) {
    case TWTY_INT16:
        // The stored 16 bits are read back as signed, so 0xFFFF returns -1.
        return static_cast<TW_INT16>(GetU16(at));
    case TWTY_UINT16:
    case TWTY_BOOL:
        return GetU16(at);
    case TWTY_UINT32:
        return GetU32(at);
    case TWTY_FIX32: {
        TW_FIX32 fix;
        std::memcpy(&fix, at, sizeof fix);
        return Fix32ToDouble(fix);
    }
    default:
        // Other types read as 0. ReadProposedValue refuses them through CapabilityItemSize before
        // any reading.
        return 0;
    }
}

// Allocates `size` bytes, lets `fill` write them, hands the block to *out.
template <typename Fill>
TwConditionCode BuildBlock(size_t size, TW_HANDLE* out, Fill fill) {
    // Any early return frees the block through NewBlock's destructor.
    NewBlock block(size);
    if (!block.get()) return TWCC_LOWMEMORY;
    {
        // The inner scope unlocks the block before it is handed out, so the caller receives it
        // unlocked.
        LockedBlock locked(block.get());
        if (!locked.data()) return TWCC_LOWMEMORY;
        fill(locked.data());
    }
    *out = block.release();
    return TWCC_SUCCESS;
}

bool ListCountValid(const CapabilityList& list) {
    // Bounds the item loops to the array's capacity and keeps the size arithmetic nonnegative.
    return list.count >= 0 && list.count <= kMaxCapabilityItems;
}

}  // namespace

TW_FIX32 FloatToFix32(float value) {
    // Adding 0.5 before floor rounds to the nearest 1/65536. Scaled values beyond the int32 limits
    // are clamped before the conversion to int32_t, which could not represent them.
    const double scaled = static_cast<double>(value) * 65536.0 + 0.5;
    int32_t fixed;
    if (!(scaled > static_cast<double>(INT32_MIN)))  // also catches NaN
        fixed = INT32_MIN;
    else if (scaled >= static_cast<double>(INT32_MAX))
        fixed = INT32_MAX;
    else
        fixed = static_cast<int32_t>(std::floor(scaled));
    TW_FIX32 fix;
    // Example: 1.5 scales to 98304.5 and floors to 98304 = 0x18000, giving Whole 1 and Frac
    // 0x8000. -1.5 gives -98304 = 0xFFFE8000, giving Whole -2 and Frac 0x8000.
    fix.Whole = static_cast<TW_INT16>(static_cast<uint32_t>(fixed) >> 16);
    fix.Frac = static_cast<TW_UINT16>(static_cast<uint32_t>(fixed) & 0xFFFFu);
    return fix;
}

// Frac is always added, which matches the split for negatives: Whole -2 with Frac 0x8000 gives -2
// + 0.5 = -1.5.
double Fix32ToDouble(TW_FIX32 value) { return value.Whole + value.Frac / 65536.0; }

// Returning 0 here is what lets BuildOneValue and ReadProposedValue refuse the other types.
size_t CapabilityItemSize(TW_UINT16 itemType) {
    switch (itemType) {
    case TWTY_INT16:
    case TWTY_UINT16:
    case TWTY_BOOL:
        return 2;
    case TWTY_UINT32:
    case TWTY_FIX32:
        return 4;
    default:
        return 0;
    }
}

TwConditionCode BuildOneValue(TW_UINT16 itemType, double value, TW_HANDLE* out) {
    // Example: a TWTY_UINT16 item gives an 8-byte block, with ItemType at offset 0 and the item at
    // offset 2.
    const size_t itemSize = CapabilityItemSize(itemType);
    if (itemSize == 0) return TWCC_BUMMER;
    return BuildBlock(kOneValueHeader + itemSize, out, [&](uint8_t* data) {
        PutU16(data, itemType);
        PutItem(data + 2, itemType, value);
    });
}

TwConditionCode BuildEnumeration(TW_UINT16 itemType, const CapabilityList& list,
                                 TW_UINT32 currentIndex, TW_UINT32 defaultIndex,
                                 TW_HANDLE* out) {
    // Only TWTY_UINT16 lists are built; other item types and out-of-bounds counts return
    // TWCC_CAPSEQERROR.
    if (itemType != TWTY_UINT16 || !ListCountValid(list)) return TWCC_CAPSEQERROR;
    const size_t itemSize = CapabilityItemSize(itemType);
    // Example: three items give 14 + 3 * 2 + 1 = 21 bytes, with the items at offsets 14, 16 and
    // 18.
    const size_t size = kEnumerationHeader + list.count * itemSize + kSpareByte;
    return BuildBlock(size, out, [&](uint8_t* data) {
        PutU16(data, itemType);
        PutU32(data + 2, static_cast<TW_UINT32>(list.count));
        PutU32(data + 6, currentIndex);
        PutU32(data + 10, defaultIndex);
        for (int i = 0; i < list.count; ++i)
            PutItem(data + kEnumerationHeader + i * itemSize, itemType, list.items[i]);
    });
}

TwConditionCode BuildArray(TW_UINT16 itemType, const CapabilityList& list, TW_HANDLE* out) {
    if (itemType != TWTY_UINT16 || !ListCountValid(list)) return TWCC_CAPSEQERROR;
    const size_t itemSize = CapabilityItemSize(itemType);
    // Example: four items give 6 + 4 * 2 + 1 = 15 bytes, with the items from offset 6.
    const size_t size = kArrayHeader + list.count * itemSize + kSpareByte;
    return BuildBlock(size, out, [&](uint8_t* data) {
        PutU16(data, itemType);
        PutU32(data + 2, static_cast<TW_UINT32>(list.count));
        for (int i = 0; i < list.count; ++i)
            PutItem(data + kArrayHeader + i * itemSize, itemType, list.items[i]);
    });
}

TwConditionCode BuildRange(TW_UINT16 itemType, const CapabilityRange& range,
                           double defaultValue, double currentValue, TW_HANDLE* out) {
    // Only TW_FIX32 ranges are built: the 2-byte ItemType plus five 4-byte fields fill the 22
    // bytes.
    if (itemType != TWTY_FIX32) return TWCC_BUMMER;
    return BuildBlock(kRangeSize, out, [&](uint8_t* data) {
        PutU16(data, itemType);
        PutItem(data + 2, itemType, range.minValue);
        PutItem(data + 6, itemType, range.maxValue);
        PutItem(data + 10, itemType, range.stepSize);
        PutItem(data + 14, itemType, defaultValue);
        PutItem(data + 18, itemType, currentValue);
    });
}

TwConditionCode ReadProposedValue(const void* container, size_t size, TW_UINT16 conType,
                                  TW_UINT16 itemType, double* value) {
    const uint8_t* data = static_cast<const uint8_t*>(container);
    const size_t itemSize = CapabilityItemSize(itemType);
    if (!data || itemSize == 0 || size < sizeof(TW_UINT16)) return TWCC_BADVALUE;
    // A proposal whose ItemType differs from the row's is refused rather than converted.
    if (GetU16(data) != itemType) return TWCC_BADVALUE;
    switch (conType) {
    case TWON_ONEVALUE:
        // Applications allocate sizeof(TW_ONEVALUE): the item sits in a 4-byte field.
        if (size < sizeof(TW_ONEVALUE)) return TWCC_BADVALUE;
        *value = GetItem(data + 2, itemType);
        return TWCC_SUCCESS;
    case TWON_ENUMERATION: {
        if (size < kEnumerationHeader) return TWCC_BADVALUE;
        const TW_UINT32 count = GetU32(data + 2);
        // count and current come from the application. Dividing the remaining room instead of
        // multiplying count cannot overflow: a 21-byte block of 2-byte items holds (21 - 14) / 2 =
        // 3 items, so count 4 fails. Requiring current below count also rejects count 0.
        const TW_UINT32 current = GetU32(data + 6);
        // The whole list must lie inside the block it claims to fill.
        if (current >= count || count > (size - kEnumerationHeader) / itemSize)
            return TWCC_BADVALUE;
        *value = GetItem(data + kEnumerationHeader + current * itemSize, itemType);
        return TWCC_SUCCESS;
    }
    case TWON_RANGE:
        // The proposal of a range is its CurrentValue at offset 18; the minimum, maximum and step
        // are not read.
        if (size < kRangeSize) return TWCC_BADVALUE;
        *value = GetItem(data + 18, itemType);
        return TWCC_SUCCESS;
    default:
        // Arrays and unknown container types are refused here.
        return TWCC_BADVALUE;
    }
}

TwConditionCode ReadContainerProposal(TW_HANDLE container, TW_UINT16 conType,
                                      TW_UINT16 acceptedKinds, TW_UINT16 itemType,
                                      double* value) {
    // A missing or freed handle is a wrong value from the application, not a
    // shortage of the source's memory.
    if (!container) return TWCC_BADVALUE;
    // The lock is undone when locked goes out of scope, on every return path.
    LockedBlock locked(container);
    // A handle that cannot be locked is also reported as TWCC_BADVALUE.
    if (!locked.data()) return TWCC_BADVALUE;
    TW_UINT16 kind = 0;
    // Maps the container type to its MSG_SET bit. kind stays 0 for a type outside the four, which
    // skips the check, and ReadProposedValue then refuses it.
    switch (conType) {
    case TWON_ARRAY:
        kind = kSetArray;
        break;
    case TWON_ENUMERATION:
        kind = kSetEnumeration;
        break;
    case TWON_ONEVALUE:
        kind = kSetOneValue;
        break;
    case TWON_RANGE:
        kind = kSetRange;
        break;
    default:
        break;
    }
    if (kind != 0 && !(acceptedKinds & kind)) return TWCC_BADVALUE;
    // GlobalSize gives the block's allocated size, which may exceed what the application
    // requested, and bounds every read.
    return ReadProposedValue(locked.data(), GlobalSize(container), conType, itemType, value);
}
