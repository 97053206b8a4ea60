// The rows of the supported capabilities, in the order CAP_SUPPORTEDCAPS
// reports them.
#include "session/capability_table.h"

#include "device/device_link.h"
#include "session/capability_rules.h"

namespace {

using List = CapabilityList;
using Session = ScanSession;

// Allowed values for the boolean rows: true first, then false.
void BoolList(const Session&, List* list) { SetCapabilityList(list, {1, 0}); }
// Fixed values shared by several rows. A row using them reports the same number whatever the
// session holds.
double One(const Session&) { return 1; }
// Zero is the default of the pixel flavor, planar-chunky, compression, units, supported sizes and
// bit depth reduction rows.
double Zero(const Session&) { return 0; }
// Serves as the allowed, default and current value of both native resolution rows. Unlike the
// resolution rows, it is not converted to the current unit.
double NativeResolution(const Session&) { return 600; }

// The order here is the order CAP_SUPPORTEDCAPS reports. Each entry also needs a row in kRows, and
// the static_assert after the rows compares the two counts.
const TW_UINT16 kSupportedCaps[] = {
    CAP_SUPPORTEDCAPS,   ICAP_XFERMECH,          ICAP_PIXELFLAVOR,       ICAP_PLANARCHUNKY,
    ICAP_COMPRESSION,    ICAP_PHYSICALWIDTH,     ICAP_PHYSICALHEIGHT,    ICAP_UNITS,
    CAP_DEVICEONLINE,    ICAP_PIXELTYPE,         ICAP_BITDEPTH,          ICAP_BITORDER,
    ICAP_SUPPORTEDSIZES, ICAP_XNATIVERESOLUTION, ICAP_YNATIVERESOLUTION, ICAP_XRESOLUTION,
    ICAP_YRESOLUTION,    CAP_XFERCOUNT,          ICAP_IMAGEFILEFORMAT,   CAP_INDICATORS,
    CAP_UICONTROLLABLE,  CAP_FEEDERENABLED,      CAP_FEEDERLOADED,       ICAP_BITDEPTHREDUCTION,
    CAP_PAPERDETECTABLE,
};
// SupportedCapsList writes one item per entry, so this bound keeps its writes inside items.
static_assert(sizeof kSupportedCaps / sizeof kSupportedCaps[0] <= kMaxCapabilityItems,
              "the supported capabilities fit one list");

// The count is reset first, so each call gives the whole list once rather than appending to an
// earlier one.
void SupportedCapsList(const Session&, List* list) {
    list->count = 0;
    for (TW_UINT16 cap : kSupportedCaps) list->items[list->count++] = cap;
}

void XferCountList(const Session&, List* list) {
    list->count = 0;
    // -1, meaning every original, comes first, and it is also this row's default.
    list->items[list->count++] = -1;
    // Together with -1 this gives 26 items, which must fit kMaxCapabilityItems.
    for (int count = 1; count <= 25; ++count) list->items[list->count++] = count;
}

// The answer of the device, fetched afresh for every message.
TwConditionCode RefreshFeederLoaded(Session* session) {
    // Any true answer is stored as 1. Because this is the row's prepare step, every read reflects
    // the paper present at that moment, and the allowed list is then either 1 and 0 or 0 twice.
    session->feederLoaded = QueryFeederLoaded() ? 1 : 0;
    return TWCC_SUCCESS;
}

// Fields in order: capability, item type, get container, set containers, operations, then the
// prepare, allowedList, allowedRange, defaultValue, currentValue, store, reset, afterChange and
// afterMessage hooks. Every row without a store offers only kOpsReadOnly. The two resolution rows
// are the only ones with a range and no list. They share StoreResolution and
// AfterResolutionChange, so setting either axis sets both and recomputes the geometry. The feeder
// enabled row alone uses kOpsNoReset.
const CapabilityRow kRows[] = {
    {CAP_SUPPORTEDCAPS, TWTY_UINT16, TWON_ARRAY, 0, kOpsReadOnly, nullptr,
     SupportedCapsList, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr},

    {ICAP_XFERMECH, TWTY_UINT16, TWON_ENUMERATION, kSetEnumeration | kSetOneValue, kOpsAll,
     ForceMemoryXferIn48Bit, XferMechList, nullptr, DefaultXferMech,
     [](const Session& s) -> double { return s.xferMech; },
     [](Session* s, double v) { s->xferMech = static_cast<uint16_t>(v); },
     nullptr, nullptr, nullptr},

    {ICAP_PIXELFLAVOR, TWTY_UINT16, TWON_ENUMERATION, kSetOneValue, kOpsAll, nullptr,
     [](const Session&, List* l) { SetCapabilityList(l, {TWPF_CHOCOLATE}); }, nullptr, Zero,
     [](const Session& s) -> double { return s.pixelFlavor; },
     [](Session* s, double v) { s->pixelFlavor = static_cast<uint16_t>(v); },
     nullptr, nullptr, nullptr},

    // Settable containers are listed, but the operations exclude setting.
    {ICAP_PLANARCHUNKY, TWTY_UINT16, TWON_ENUMERATION, kSetEnumeration | kSetOneValue,
     kOpsReadOnly, nullptr,
     [](const Session&, List* l) { SetCapabilityList(l, {TWPC_CHUNKY}); }, nullptr, Zero,
     [](const Session& s) -> double { return s.planarChunky; },
     nullptr, nullptr, nullptr, nullptr},

    {ICAP_COMPRESSION, TWTY_UINT16, TWON_ENUMERATION, kSetEnumeration | kSetOneValue, kOpsAll,
     nullptr, [](const Session&, List* l) { SetCapabilityList(l, {TWCP_NONE}); }, nullptr, Zero,
     [](const Session& s) -> double { return s.compression; },
     [](Session* s, double v) { s->compression = static_cast<uint16_t>(v); },
     nullptr, nullptr, nullptr},

    {ICAP_PHYSICALWIDTH, TWTY_FIX32, TWON_ONEVALUE, 0, kOpsReadOnly, nullptr,
     [](const Session& s, List* l) { SetCapabilityList(l, {PhysicalWidthInUnits(s)}); }, nullptr,
     PhysicalWidthInUnits, PhysicalWidthInUnits, nullptr, nullptr, nullptr, nullptr},

    {ICAP_PHYSICALHEIGHT, TWTY_FIX32, TWON_ONEVALUE, 0, kOpsReadOnly, nullptr,
     [](const Session& s, List* l) { SetCapabilityList(l, {PhysicalHeightInUnits(s)}); }, nullptr,
     PhysicalHeightInUnits, PhysicalHeightInUnits, nullptr, nullptr, nullptr, nullptr},

    {ICAP_UNITS, TWTY_UINT16, TWON_ENUMERATION, kSetEnumeration | kSetOneValue, kOpsAll, nullptr,
     [](const Session&, List* l) { SetCapabilityList(l, {TWUN_INCHES, TWUN_CENTIMETERS, TWUN_PIXELS}); },
     nullptr, Zero, [](const Session& s) -> double { return s.units; },
     [](Session* s, double v) { s->units = static_cast<uint16_t>(v); },
     nullptr, nullptr, nullptr},

    {CAP_DEVICEONLINE, TWTY_BOOL, TWON_ONEVALUE, 0, kOpsReadOnly, nullptr, BoolList, nullptr,
     One, [](const Session& s) -> double { return s.deviceOnline; },
     nullptr, nullptr, nullptr, nullptr},

    {ICAP_PIXELTYPE, TWTY_UINT16, TWON_ENUMERATION, kSetEnumeration | kSetOneValue, kOpsAll,
     nullptr, PixelTypeList, nullptr, [](const Session&) -> double { return TWPT_RGB; },
     [](const Session& s) -> double { return s.pixelType; },
     [](Session* s, double v) { s->pixelType = static_cast<uint16_t>(v); },
     nullptr, AfterPixelTypeChange, nullptr},

    {ICAP_BITDEPTH, TWTY_UINT16, TWON_ENUMERATION, kSetEnumeration | kSetOneValue, kOpsAll,
     CheckBitDepthPixelType, BitDepthList, nullptr, DefaultBitDepth, CurrentBitDepth,
     StoreBitDepth, nullptr, nullptr, SyncColorScanMode},

    {ICAP_BITORDER, TWTY_UINT16, TWON_ENUMERATION, 0, kOpsReadOnly, nullptr,
     [](const Session&, List* l) { SetCapabilityList(l, {TWBO_MSBFIRST, TWBO_LSBFIRST}); }, nullptr, One,
     [](const Session& s) -> double { return s.bitOrder; },
     nullptr, nullptr, nullptr, nullptr},

    {ICAP_SUPPORTEDSIZES, TWTY_UINT16, TWON_ENUMERATION, kSetEnumeration | kSetOneValue,
     kOpsAll, nullptr,
     [](const Session&, List* l) {
         // All eight sizes have an area row in kSizeAreas, so AfterSupportedSizeChange finds an
         // area for each size offered here.
         SetCapabilityList(l, {TWSS_NONE, TWSS_A4LETTER, TWSS_USLETTER, TWSS_A5, TWSS_B5LETTER, TWSS_B6,
                     TWSS_USEXECUTIVE, TWSS_USLEGAL});
     },
     nullptr, Zero, [](const Session& s) -> double { return s.supportedSize; },
     [](Session* s, double v) { s->supportedSize = static_cast<uint16_t>(v); },
     nullptr, AfterSupportedSizeChange, nullptr},

    {ICAP_XNATIVERESOLUTION, TWTY_FIX32, TWON_ONEVALUE, 0, kOpsReadOnly, nullptr,
     [](const Session&, List* l) { SetCapabilityList(l, {600}); }, nullptr, NativeResolution,
     NativeResolution, nullptr, nullptr, nullptr, nullptr},

    {ICAP_YNATIVERESOLUTION, TWTY_FIX32, TWON_ONEVALUE, 0, kOpsReadOnly, nullptr,
     [](const Session&, List* l) { SetCapabilityList(l, {600}); }, nullptr, NativeResolution,
     NativeResolution, nullptr, nullptr, nullptr, nullptr},

    {ICAP_XRESOLUTION, TWTY_FIX32, TWON_RANGE, kSetEnumeration | kSetOneValue | kSetRange,
     kOpsAll, nullptr, nullptr, ResolutionRange, DefaultResolution, CurrentXResolution,
     StoreResolution, ResetResolution, AfterResolutionChange, nullptr},

    {ICAP_YRESOLUTION, TWTY_FIX32, TWON_RANGE, kSetEnumeration | kSetOneValue | kSetRange,
     kOpsAll, nullptr, nullptr, ResolutionRange, DefaultResolution, CurrentYResolution,
     StoreResolution, ResetResolution, AfterResolutionChange, nullptr},

    {CAP_XFERCOUNT, TWTY_INT16, TWON_ONEVALUE, kSetOneValue, kOpsAll, nullptr, XferCountList,
     nullptr, [](const Session&) -> double { return -1; },
     [](const Session& s) -> double { return s.xferCount; },
     [](Session* s, double v) { s->xferCount = static_cast<int16_t>(v); },
     nullptr, nullptr, nullptr},

    {ICAP_IMAGEFILEFORMAT, TWTY_UINT16, TWON_ENUMERATION, kSetEnumeration | kSetOneValue,
     kOpsAll, nullptr, [](const Session&, List* l) { SetCapabilityList(l, {TWFF_BMP}); }, nullptr,
     [](const Session&) -> double { return TWFF_BMP; },
     [](const Session& s) -> double { return s.fileFormat; },
     [](Session* s, double v) { s->fileFormat = static_cast<int16_t>(v); },
     nullptr, nullptr, nullptr},

    {CAP_INDICATORS, TWTY_BOOL, TWON_ONEVALUE, kSetOneValue, kOpsAll, nullptr, BoolList,
     nullptr, One, [](const Session& s) -> double { return s.showIndicators; },
     [](Session* s, double v) { s->showIndicators = static_cast<uint16_t>(v); },
     nullptr, nullptr, nullptr},

    {CAP_UICONTROLLABLE, TWTY_BOOL, TWON_ONEVALUE, 0, kOpsReadOnly, nullptr, BoolList, nullptr,
     One, [](const Session& s) -> double { return s.uiControllable; },
     nullptr, nullptr, nullptr, nullptr},

    // The flag lives in the low half of the paper source (1: feeder, one sheet).
    {CAP_FEEDERENABLED, TWTY_BOOL, TWON_ONEVALUE, kSetOneValue, kOpsNoReset, nullptr, BoolList,
     nullptr, One, [](const Session& s) -> double { return s.paperSource & 0xFFFF; },
     [](Session* s, double v) { s->paperSource = static_cast<int32_t>(v); },
     nullptr, nullptr, nullptr},

    {CAP_FEEDERLOADED, TWTY_BOOL, TWON_ONEVALUE, 0, kOpsReadOnly, RefreshFeederLoaded,
     [](const Session& s, List* l) { SetCapabilityList(l, {static_cast<double>(s.feederLoaded), 0}); },
     nullptr, One, [](const Session& s) -> double { return s.feederLoaded; },
     nullptr, nullptr, nullptr, nullptr},

    {ICAP_BITDEPTHREDUCTION, TWTY_UINT16, TWON_ENUMERATION, kSetEnumeration | kSetOneValue,
     kOpsAll, nullptr, [](const Session&, List* l) { SetCapabilityList(l, {TWBR_THRESHOLD, TWBR_DIFFUSION}); },
     nullptr, Zero, [](const Session& s) -> double { return s.bilevelMethod; },
     [](Session* s, double v) { s->bilevelMethod = static_cast<int16_t>(v); },
     nullptr, nullptr, nullptr},

    {CAP_PAPERDETECTABLE, TWTY_BOOL, TWON_ONEVALUE, 0, kOpsReadOnly, nullptr,
     [](const Session&, List* l) { SetCapabilityList(l, {1}); }, nullptr, One, One,
     nullptr, nullptr, nullptr, nullptr},
};
// Adding a capability needs both an entry in kSupportedCaps and a row here, or this count check
// stops the build.
static_assert(sizeof kRows / sizeof kRows[0] == sizeof kSupportedCaps / sizeof kSupportedCaps[0],
              "one row per supported capability");

}  // namespace

// A linear search over the 25 rows in which the first row with the capability wins. The returned
// pointer refers to a static row, and null means the source does not support the capability.
const CapabilityRow* FindCapabilityRow(TW_UINT16 cap) {
    for (const CapabilityRow& row : kRows)
        if (row.cap == cap) return &row;
    return nullptr;
}
