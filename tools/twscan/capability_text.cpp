// Rendering of TWAIN capability containers as text, and one-value MSG_SET.
#include "capability_text.h"

#include <cstdio>
#include <cstring>

namespace {

// Pairs a capability code with its printable name for lookups by CapabilityName.
struct CapName {
    TW_UINT16 cap;
    const char* name;
};

// Capabilities outside this table are printed by DescribeCapability as a four-digit hex code
// instead of a name.
const CapName kNames[] = {
    {CAP_XFERCOUNT, "CAP_XFERCOUNT"}, {ICAP_COMPRESSION, "ICAP_COMPRESSION"}, {ICAP_PIXELTYPE, "ICAP_PIXELTYPE"},
    {ICAP_UNITS, "ICAP_UNITS"}, {ICAP_XFERMECH, "ICAP_XFERMECH"}, {CAP_FEEDERENABLED, "CAP_FEEDERENABLED"},
    {CAP_FEEDERLOADED, "CAP_FEEDERLOADED"}, {CAP_SUPPORTEDCAPS, "CAP_SUPPORTEDCAPS"},
    {CAP_AUTOFEED, "CAP_AUTOFEED"}, {CAP_INDICATORS, "CAP_INDICATORS"},
    {CAP_PAPERDETECTABLE, "CAP_PAPERDETECTABLE"}, {CAP_UICONTROLLABLE, "CAP_UICONTROLLABLE"},
    {CAP_DEVICEONLINE, "CAP_DEVICEONLINE"}, {CAP_DUPLEX, "CAP_DUPLEX"}, {ICAP_BRIGHTNESS, "ICAP_BRIGHTNESS"},
    {ICAP_CONTRAST, "ICAP_CONTRAST"}, {ICAP_GAMMA, "ICAP_GAMMA"}, {ICAP_HIGHLIGHT, "ICAP_HIGHLIGHT"},
    {ICAP_SHADOW, "ICAP_SHADOW"}, {ICAP_IMAGEFILEFORMAT, "ICAP_IMAGEFILEFORMAT"},
    {ICAP_ORIENTATION, "ICAP_ORIENTATION"}, {ICAP_PHYSICALWIDTH, "ICAP_PHYSICALWIDTH"},
    {ICAP_PHYSICALHEIGHT, "ICAP_PHYSICALHEIGHT"}, {ICAP_FRAMES, "ICAP_FRAMES"},
    {ICAP_XNATIVERESOLUTION, "ICAP_XNATIVERESOLUTION"}, {ICAP_YNATIVERESOLUTION, "ICAP_YNATIVERESOLUTION"},
    {ICAP_XRESOLUTION, "ICAP_XRESOLUTION"}, {ICAP_YRESOLUTION, "ICAP_YRESOLUTION"},
    {ICAP_MAXFRAMES, "ICAP_MAXFRAMES"}, {ICAP_BITORDER, "ICAP_BITORDER"},
    {ICAP_PIXELFLAVOR, "ICAP_PIXELFLAVOR"}, {ICAP_PLANARCHUNKY, "ICAP_PLANARCHUNKY"},
    {ICAP_ROTATION, "ICAP_ROTATION"}, {ICAP_XSCALING, "ICAP_XSCALING"}, {ICAP_YSCALING, "ICAP_YSCALING"},
    {ICAP_BITDEPTH, "ICAP_BITDEPTH"}, {ICAP_BITDEPTHREDUCTION, "ICAP_BITDEPTHREDUCTION"},
    {ICAP_THRESHOLD, "ICAP_THRESHOLD"}, {ICAP_SUPPORTEDSIZES, "ICAP_SUPPORTEDSIZES"},
    {ICAP_HALFTONES, "ICAP_HALFTONES"}, {ICAP_LIGHTPATH, "ICAP_LIGHTPATH"},
};

// Byte size of one stored item of a TWTY_* type as laid out in a container. Strings include room
// for their terminator, so TWTY_STR32 takes 34 bytes, and a frame is four 4-byte FIX32 values.
// Unknown types give 0, which listText treats as a malformed list.
size_t ItemSize(TW_UINT16 type)
{
    switch (type) {
    case TWTY_INT8: case TWTY_UINT8: return 1;
    case TWTY_INT16: case TWTY_UINT16: case TWTY_BOOL: return 2;
    case TWTY_INT32: case TWTY_UINT32: case TWTY_FIX32: return 4;
    case TWTY_FRAME: return 16;
    case TWTY_STR32: return 34;
    case TWTY_STR64: return 66;
    case TWTY_STR128: return 130;
    case TWTY_STR255: return 256;
    default: return 0;
    }
}

// Whole is the signed integer part and Frac counts 1/65536ths, so Whole 1 with Frac 32768 gives
// 1.5.
double Fix32Value(const TW_FIX32& f) { return f.Whole + f.Frac / 65536.0; }

// Formats one item at p as text; any type without its own case is printed as a quoted string.
std::string ItemText(TW_UINT16 type, const void* p)
{
    // 300 bytes hold the longest case, a TWTY_STR255 item of 256 characters plus the quotes.
    char buf[300];
    switch (type) {
    case TWTY_INT8: std::snprintf(buf, sizeof buf, "%d", *static_cast<const TW_INT8*>(p)); break;
    case TWTY_UINT8: std::snprintf(buf, sizeof buf, "%u", *static_cast<const TW_UINT8*>(p)); break;
    case TWTY_INT16: std::snprintf(buf, sizeof buf, "%d", *static_cast<const TW_INT16*>(p)); break;
    case TWTY_UINT16: std::snprintf(buf, sizeof buf, "%u", *static_cast<const TW_UINT16*>(p)); break;
    case TWTY_BOOL: std::snprintf(buf, sizeof buf, "%s", *static_cast<const TW_BOOL*>(p) ? "true" : "false"); break;
    case TWTY_INT32: std::snprintf(buf, sizeof buf, "%d", static_cast<int>(*static_cast<const TW_INT32*>(p))); break;
    case TWTY_UINT32: std::snprintf(buf, sizeof buf, "%u", static_cast<unsigned>(*static_cast<const TW_UINT32*>(p))); break;
    // FIX32 and frame items are copied out first because p points into a byte buffer where they
    // need not be aligned.
    case TWTY_FIX32: {
        TW_FIX32 f;
        std::memcpy(&f, p, sizeof f);
        std::snprintf(buf, sizeof buf, "%g", Fix32Value(f));
        break;
    }
    case TWTY_FRAME: {
        TW_FRAME f;
        std::memcpy(&f, p, sizeof f);
        std::snprintf(buf, sizeof buf, "(%g,%g,%g,%g)", Fix32Value(f.Left), Fix32Value(f.Top), Fix32Value(f.Right),
                      Fix32Value(f.Bottom));
        break;
    }
    // The precision limits the string to its item size, so a TWTY_STR32 without a terminator is
    // still cut at 34 bytes; an unknown type has size 0 and prints as an empty quoted string.
    default: std::snprintf(buf, sizeof buf, "\"%.*s\"", static_cast<int>(ItemSize(type)), static_cast<const char*>(p)); break;
    }
    return buf;
}

// Renders a container after checking its size against what its header claims.
std::string ContainerText(TW_UINT16 conType, HGLOBAL h)
{
    // GlobalSize gives the bytes actually allocated, the bound that every list below is checked
    // against.
    SIZE_T size = GlobalSize(h);
    const char* p = static_cast<const char*>(GlobalLock(h));
    if (!p)
        return "(container cannot be locked)";
    std::string out;
    // Renders n items starting offset bytes into the container and refuses unknown item types or
    // items that would run past the allocation; for example, 10 TWTY_UINT16 items at offset 6 need
    // 26 bytes.
    auto listText = [&](TW_UINT16 type, TW_UINT32 n, size_t offset) {
        size_t item = ItemSize(type);
        if (!item || offset + n * item > size)
            return std::string("(malformed list)");
        std::string s = "{";
        for (TW_UINT32 i = 0; i < n; ++i)
            s += (i ? ", " : "") + ItemText(type, p + offset + i * item);
        return s + "}";
    };
    switch (conType) {
    // The item follows the 2-byte type. It is read only when the container holds at least 6 bytes
    // plus one item; otherwise "(short)" is printed.
    case TWON_ONEVALUE: {
        TW_ONEVALUE v;
        std::memcpy(&v, p, sizeof v);
        out = "one value " + (size >= 6 + ItemSize(v.ItemType) ? ItemText(v.ItemType, p + 2) : "(short)");
        break;
    }
    case TWON_ENUMERATION: {
        TW_ENUMERATION e;
        // The 14 bytes before the items are ItemType (2), NumItems (4), CurrentIndex (4) and
        // DefaultIndex (4). The indexes are printed as numbers and are not checked against
        // NumItems.
        std::memcpy(&e, p, 14);
        out = "enumeration " + listText(e.ItemType, e.NumItems, 14) + " current #" + std::to_string(e.CurrentIndex) +
              " default #" + std::to_string(e.DefaultIndex);
        break;
    }
    case TWON_ARRAY: {
        TW_ARRAY a;
        // The array header is ItemType (2) and NumItems (4), so items start at offset 6.
        std::memcpy(&a, p, 6);
        out = "array " + listText(a.ItemType, a.NumItems, 6);
        break;
    }
    case TWON_RANGE: {
        TW_RANGE r;
        std::memcpy(&r, p, sizeof r);
        // Each range value is a 32-bit word handed to ItemText by address, so on little-endian
        // Windows a type narrower than 32 bits is read from its low-order bytes.
        auto v = [&](TW_UINT32 bits) { return ItemText(r.ItemType, &bits); };
        out = "range " + v(r.MinValue) + ".." + v(r.MaxValue) + " step " + v(r.StepSize) + " default " +
              v(r.DefaultValue) + " current " + v(r.CurrentValue);
        break;
    }
    // Other container types are reported by number only.
    default: out = "container type " + std::to_string(conType);
    }
    // Every path that reaches here has locked the container; the only early return is the one
    // where locking failed.
    GlobalUnlock(h);
    return out;
}

} // namespace

// Linear search of kNames; returns nullptr for a code not in the table.
const char* CapabilityName(TW_UINT16 cap)
{
    for (const CapName& n : kNames)
        if (n.cap == cap)
            return n.name;
    return nullptr;
}

std::string DescribeCapability(TwainClient& client, TW_UINT16 cap)
{
    // 32 bytes fit the longest table name and the hex form.
    char name[32];
    const char* known = CapabilityName(cap);
    std::snprintf(name, sizeof name, "%s", known ? known : "");
    if (!known)
        std::snprintf(name, sizeof name, "0x%04x", cap);
    TW_CAPABILITY c{};
    c.Cap = cap;
    // TWON_DONTCARE16 lets the source pick the container type; the source reports its choice in
    // ConType.
    c.ConType = TWON_DONTCARE16;
    TW_UINT16 rc = client.Call(DG_CONTROL, DAT_CAPABILITY, MSG_GET, &c);
    if (rc != TWRC_SUCCESS) {
        // The condition code is read straight after the failed MSG_GET so that it refers to that
        // call.
        TW_UINT16 cc = client.Condition();
        return std::string(name) + ": " + ReturnCodeName(rc) + " " + ConditionName(cc);
    }
    // On success the source allocates the container. It is freed here once rendered, and a null
    // handle is reported without being freed.
    std::string text = std::string(name) + ": " + (c.hContainer ? ContainerText(c.ConType, c.hContainer) : "(no container)");
    if (c.hContainer)
        GlobalFree(c.hContainer);
    return text;
}

std::vector<TW_UINT16> SupportedCapabilities(TwainClient& client)
{
    std::vector<TW_UINT16> caps;
    TW_CAPABILITY c{};
    c.Cap = CAP_SUPPORTEDCAPS;
    c.ConType = TWON_DONTCARE16;
    // A failed MSG_GET or a missing container yields an empty list, the same as a source that
    // lists nothing.
    if (client.Call(DG_CONTROL, DAT_CAPABILITY, MSG_GET, &c) != TWRC_SUCCESS || !c.hContainer)
        return caps;
    const char* p = static_cast<const char*>(GlobalLock(c.hContainer));
    // Only an array of TWTY_UINT16 whose items fit inside the allocation is read. Any other
    // container shape gives an empty list, but the handle is still unlocked and freed.
    if (p && c.ConType == TWON_ARRAY) {
        TW_ARRAY a;
        std::memcpy(&a, p, 6);
        if (a.ItemType == TWTY_UINT16 && 6 + a.NumItems * 2u <= GlobalSize(c.hContainer))
            for (TW_UINT32 i = 0; i < a.NumItems; ++i) {
                TW_UINT16 v;
                // Copied byte by byte because the items follow a 6-byte header and need not be
                // aligned.
                std::memcpy(&v, p + 6 + 2 * i, 2);
                caps.push_back(v);
            }
    }
    GlobalUnlock(c.hContainer);
    GlobalFree(c.hContainer);
    return caps;
}

TW_UINT32 Fix32Bits(double value)
{
    // Scales to 1/65536ths and adds 0.5 before truncating, so positive values round to the nearest
    // step: 1.5 gives 98304, which splits into Whole 1 and Frac 0x8000.
    TW_INT32 v = static_cast<TW_INT32>(value * 65536.0 + 0.5);
    TW_FIX32 f;
    f.Whole = static_cast<TW_INT16>(v >> 16);
    f.Frac = static_cast<TW_UINT16>(v & 0xffff);
    TW_UINT32 bits;
    // The result is the memory image of the TW_FIX32, the form a one-value container's 32-bit Item
    // holds for TWTY_FIX32.
    std::memcpy(&bits, &f, 4);
    return bits;
}

TW_UINT16 SetOneValue(TwainClient& client, TW_UINT16 cap, TW_UINT16 itemType, TW_UINT32 value)
{
    TW_CAPABILITY c{};
    c.Cap = cap;
    c.ConType = TWON_ONEVALUE;
    // GHND gives movable, zero-filled memory. If the allocation fails, TWRC_FAILURE is returned
    // without calling the source.
    c.hContainer = GlobalAlloc(GHND, sizeof(TW_ONEVALUE));
    if (!c.hContainer)
        return TWRC_FAILURE;
    auto* one = static_cast<TW_ONEVALUE*>(GlobalLock(c.hContainer));
    one->ItemType = itemType;
    one->Item = value;
    GlobalUnlock(c.hContainer);
    TW_UINT16 rc = client.Call(DG_CONTROL, DAT_CAPABILITY, MSG_SET, &c);
    // The container belongs to this function and is freed whatever the source returned.
    GlobalFree(c.hContainer);
    return rc;
}
