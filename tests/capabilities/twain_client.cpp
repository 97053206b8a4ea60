// The test application's side of DS_Entry and of the capability containers.
#include "capabilities/twain_client.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace {

// Writes `value` at `at` in the item type's width, using memcpy so that unaligned offsets inside
// the block are fine. A FIX32 is rounded to the nearest step and split: -1.5 becomes -98304, whose
// upper half gives Whole -2 and lower half gives Frac 0x8000. Unknown types write nothing, leaving
// the block's zeroed bytes.
void PutItem(uint8_t* at, TW_UINT16 itemType, double value) {
    switch (itemType) {
    case TWTY_INT16: {
        TW_INT16 v = static_cast<TW_INT16>(value);
        std::memcpy(at, &v, 2);
        break;
    }
    case TWTY_UINT16:
    case TWTY_BOOL: {
        TW_UINT16 v = static_cast<TW_UINT16>(value);
        std::memcpy(at, &v, 2);
        break;
    }
    case TWTY_UINT32: {
        TW_UINT32 v = static_cast<TW_UINT32>(value);
        std::memcpy(at, &v, 4);
        break;
    }
    case TWTY_FIX32: {
        const int32_t fixed = static_cast<int32_t>(std::lround(value * 65536.0));
        TW_FIX32 v;
        v.Whole = static_cast<TW_INT16>(fixed >> 16);
        v.Frac = static_cast<TW_UINT16>(fixed & 0xFFFF);
        std::memcpy(at, &v, 4);
        break;
    }
    default:
        break;
    }
}

// The inverse of PutItem: a FIX32 reads as Whole + Frac / 65536, so {-2, 0x8000} reads as -1.5.
// Unknown item types give NaN.
double GetItem(const uint8_t* at, TW_UINT16 itemType) {
    switch (itemType) {
    case TWTY_INT16: {
        TW_INT16 v;
        std::memcpy(&v, at, 2);
        return v;
    }
    case TWTY_UINT16:
    case TWTY_BOOL: {
        TW_UINT16 v;
        std::memcpy(&v, at, 2);
        return v;
    }
    case TWTY_UINT32: {
        TW_UINT32 v;
        std::memcpy(&v, at, 4);
        return v;
    }
    case TWTY_FIX32: {
        TW_FIX32 v;
        std::memcpy(&v, at, 4);
        return v.Whole + v.Frac / 65536.0;
    }
    default:
        return std::numeric_limits<double>::quiet_NaN();
    }
}

TW_UINT32 GetU32(const uint8_t* at) {
    TW_UINT32 v;
    std::memcpy(&v, at, 4);
    return v;
}

void PutU32(uint8_t* at, TW_UINT32 v) { std::memcpy(at, &v, 4); }
void PutU16(uint8_t* at, TW_UINT16 v) { std::memcpy(at, &v, 2); }

// GHND makes the block movable and zero-filled. It is unlocked before it is returned so that the
// handle can be passed to the source, and the caller owns it.
template <typename Fill>
HGLOBAL MakeBlock(size_t size, Fill fill) {
    HGLOBAL block = GlobalAlloc(GHND, size);
    auto* data = static_cast<uint8_t*>(GlobalLock(block));
    fill(data);
    GlobalUnlock(block);
    return block;
}

}  // namespace

// Returns 0 for unknown types. The builders then fall back to 2-byte slots, and TakeContainer
// decodes no items at all.
size_t ItemSize(TW_UINT16 itemType) {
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

HGLOBAL MakeOneValue(TW_UINT16 itemType, double value) {
    return MakeBlock(sizeof(TW_ONEVALUE), [&](uint8_t* data) {
        PutU16(data, itemType);
        PutItem(data + 2, itemType, value);
    });
}

// The layout is ItemType at 0, NumItems at 2, CurrentIndex at 6, DefaultIndex at 10 (always
// written as 0), and items from 14. The current index is written without a check, so tests can
// send one past the end.
HGLOBAL MakeEnumeration(TW_UINT16 itemType, const std::vector<double>& items,
                        TW_UINT32 currentIndex) {
    const size_t itemSize = ItemSize(itemType) ? ItemSize(itemType) : 2;
    return MakeBlock(14 + items.size() * itemSize, [&](uint8_t* data) {
        PutU16(data, itemType);
        PutU32(data + 2, static_cast<TW_UINT32>(items.size()));
        PutU32(data + 6, currentIndex);
        PutU32(data + 10, 0);
        for (size_t i = 0; i < items.size(); ++i)
            PutItem(data + 14 + i * itemSize, itemType, items[i]);
    });
}

// The offsets are min 2, max 6, step 10, default 14 and current 18, in 4-byte slots. Both default
// and current receive `currentValue`.
HGLOBAL MakeRange(TW_UINT16 itemType, double minValue, double maxValue, double step,
                  double currentValue) {
    return MakeBlock(sizeof(TW_RANGE), [&](uint8_t* data) {
        PutU16(data, itemType);
        PutItem(data + 2, itemType, minValue);
        PutItem(data + 6, itemType, maxValue);
        PutItem(data + 10, itemType, step);
        PutItem(data + 14, itemType, currentValue);
        PutItem(data + 18, itemType, currentValue);
    });
}

// The layout is ItemType at 0, NumItems at 2, and items from 6.
HGLOBAL MakeArray(TW_UINT16 itemType, const std::vector<double>& items) {
    const size_t itemSize = ItemSize(itemType) ? ItemSize(itemType) : 2;
    return MakeBlock(6 + items.size() * itemSize, [&](uint8_t* data) {
        PutU16(data, itemType);
        PutU32(data + 2, static_cast<TW_UINT32>(items.size()));
        for (size_t i = 0; i < items.size(); ++i)
            PutItem(data + 6 + i * itemSize, itemType, items[i]);
    });
}

// A null handle gives a Container with only conType set. Each item is read only if it lies wholly
// inside the block: an enumeration of three FIX32 items needs 14 + 3 * 4 = 26 bytes, and a range
// needs 22. The handle is freed on every path, even when it cannot be locked.
Container TakeContainer(TW_UINT16 conType, TW_HANDLE handle) {
    Container c;
    c.conType = conType;
    if (!handle) return c;
    c.blockSize = GlobalSize(handle);
    const auto* data = static_cast<const uint8_t*>(GlobalLock(handle));
    // A movable block's handle is not its address.
    c.movable = data != nullptr && static_cast<const void*>(data) != handle;
    if (data && c.blockSize >= 2) {
        std::memcpy(&c.itemType, data, 2);
        const size_t itemSize = ItemSize(c.itemType);
        switch (conType) {
        case TWON_ONEVALUE:
            if (c.blockSize >= 6) c.items.push_back(GetItem(data + 2, c.itemType));
            break;
        case TWON_ENUMERATION: {
            const TW_UINT32 count = GetU32(data + 2);
            c.currentIndex = GetU32(data + 6);
            c.defaultIndex = GetU32(data + 10);
            for (TW_UINT32 i = 0; itemSize && i < count && 14 + (i + 1) * itemSize <= c.blockSize; ++i)
                c.items.push_back(GetItem(data + 14 + i * itemSize, c.itemType));
            break;
        }
        case TWON_ARRAY: {
            const TW_UINT32 count = GetU32(data + 2);
            for (TW_UINT32 i = 0; itemSize && i < count && 6 + (i + 1) * itemSize <= c.blockSize; ++i)
                c.items.push_back(GetItem(data + 6 + i * itemSize, c.itemType));
            break;
        }
        case TWON_RANGE:
            if (c.blockSize >= 22) {
                c.minValue = GetItem(data + 2, c.itemType);
                c.maxValue = GetItem(data + 6, c.itemType);
                c.stepSize = GetItem(data + 10, c.itemType);
                c.defaultValue = GetItem(data + 14, c.itemType);
                c.currentValue = GetItem(data + 18, c.itemType);
            }
            break;
        default:
            break;
        }
    }
    if (data) GlobalUnlock(handle);
    GlobalFree(handle);
    return c;
}

// When loaded, the destructor disables the user interface before closing, so that a test which
// stops in a later state still closes.
TwainClient::~TwainClient() {
    if (loaded()) {
        Raw(DG_CONTROL, DAT_USERINTERFACE, MSG_DISABLEDS, nullptr);
        Close();
    }
}

Outcome TwainClient::ResetTransfers() {
    TW_PENDINGXFERS pending{};
    return Call(DG_CONTROL, DAT_PENDINGXFERS, MSG_RESET, &pending);
}

// TWON_DONTCARE16 leaves the container type to the source. The returned handle is decoded and
// freed whatever the outcome.
Outcome TwainClient::Capability(TW_UINT16 msg, TW_UINT16 cap, Container* container) {
    TW_CAPABILITY capability{};
    capability.Cap = cap;
    capability.ConType = TWON_DONTCARE16;
    const Outcome outcome = Call(DG_CONTROL, DAT_CAPABILITY, msg, &capability);
    Container decoded = TakeContainer(capability.ConType, capability.hContainer);
    if (container) *container = decoded;
    return outcome;
}

// Takes ownership of `container` and frees it after the call, whether the source accepted it or
// not.
Outcome TwainClient::Set(TW_UINT16 cap, TW_UINT16 conType, HGLOBAL container) {
    TW_CAPABILITY capability{};
    capability.Cap = cap;
    capability.ConType = conType;
    capability.hContainer = container;
    const Outcome outcome = Call(DG_CONTROL, DAT_CAPABILITY, MSG_SET, &capability);
    if (container) GlobalFree(container);
    return outcome;
}

double TwainClient::Current(TW_UINT16 cap) {
    Container c;
    // Checking for empty items keeps Container::value's -12345 placeholder from being returned.
    // For example, a range leaves `items` empty, so Current gives NaN.
    if (!(Capability(MSG_GETCURRENT, cap, &c) == kSuccess) || c.items.empty())
        return std::numeric_limits<double>::quiet_NaN();
    return c.value();
}
