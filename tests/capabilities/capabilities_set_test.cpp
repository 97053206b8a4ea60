// MSG_SET and MSG_RESET from the application's side: accepted and refused
// proposals in every container kind, malformed containers, and what the
// source reports afterwards.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "capabilities/open_source_fixture.h"

namespace {

// No case in MakeContainer matches this kind, so it is built as a one value but sent under this
// unknown type.
constexpr TW_UINT16 kUnknownContainer = 99;

// One proposal and its expected outcome; each row runs on a freshly opened source, so its
// currentAfter is compared against the post-open state.
struct SetCase {
    const char* name;
    TW_UINT16 cap;
    TW_UINT16 conType;
    TW_UINT16 itemType;
    std::vector<double> values;  // one value, range: {value}; enumeration, array: the list
    // Values at other positions are not judged; only the item at this index is.
    TW_UINT32 index;             // CurrentIndex of an enumeration
    Outcome expected;
    // For a refused row this is the value left from MSG_OPENDS, which shows the refusal changed
    // nothing.
    double currentAfter;         // GETCURRENT afterwards; NaN: not a one value
};

const Outcome kBadValue = Failure(TWCC_BADVALUE);
const Outcome kBadOperation = Failure(TWCC_CAPBADOPERATION);
const double kNotOneValue = std::numeric_limits<double>::quiet_NaN();

// PixelTypeEnumerationLongList ({9, 9, 9, 1}, index 3) is accepted as 1 despite the invalid 9s,
// while PixelTypeEnumerationBadItem ({1, 7}, index 1) is refused, because only the item at
// CurrentIndex is judged; an index of 3 in a three-item list is refused.
const SetCase kSetCases[] = {
    // Transfer count: -1 or 1 to 25, one value of INT16 only.
    {"XferCountMinusOne", CAP_XFERCOUNT, TWON_ONEVALUE, TWTY_INT16, {-1}, 0, kSuccess, -1},
    {"XferCountOne", CAP_XFERCOUNT, TWON_ONEVALUE, TWTY_INT16, {1}, 0, kSuccess, 1},
    {"XferCount25", CAP_XFERCOUNT, TWON_ONEVALUE, TWTY_INT16, {25}, 0, kSuccess, 25},
    {"XferCountZero", CAP_XFERCOUNT, TWON_ONEVALUE, TWTY_INT16, {0}, 0, kBadValue, -1},
    {"XferCount26", CAP_XFERCOUNT, TWON_ONEVALUE, TWTY_INT16, {26}, 0, kBadValue, -1},
    {"XferCountMinusTwo", CAP_XFERCOUNT, TWON_ONEVALUE, TWTY_INT16, {-2}, 0, kBadValue, -1},
    {"XferCountEnumeration", CAP_XFERCOUNT, TWON_ENUMERATION, TWTY_INT16, {5}, 0, kBadValue, -1},
    {"XferCountUint16", CAP_XFERCOUNT, TWON_ONEVALUE, TWTY_UINT16, {5}, 0, kBadValue, -1},

    // Pixel type: enumeration or one value of UINT16.
    {"PixelTypeGray", ICAP_PIXELTYPE, TWON_ONEVALUE, TWTY_UINT16, {1}, 0, kSuccess, 1},
    {"PixelTypeBw", ICAP_PIXELTYPE, TWON_ONEVALUE, TWTY_UINT16, {0}, 0, kSuccess, 0},
    {"PixelTypeEnumeration", ICAP_PIXELTYPE, TWON_ENUMERATION, TWTY_UINT16, {2, 1, 0}, 1, kSuccess, 1},
    // The proposal at CurrentIndex is what the application asked for, whatever the list's order.
    {"PixelTypeEnumerationSingle", ICAP_PIXELTYPE, TWON_ENUMERATION, TWTY_UINT16, {0}, 0, kSuccess, 0},
    {"PixelTypeEnumerationLongList", ICAP_PIXELTYPE, TWON_ENUMERATION, TWTY_UINT16,
     {9, 9, 9, 1}, 3, kSuccess, 1},
    {"PixelTypePalette", ICAP_PIXELTYPE, TWON_ONEVALUE, TWTY_UINT16, {3}, 0, kBadValue, 2},
    {"PixelTypeEnumerationIndexOutside", ICAP_PIXELTYPE, TWON_ENUMERATION, TWTY_UINT16,
     {0, 1, 2}, 3, kBadValue, 2},
    {"PixelTypeEnumerationBadItem", ICAP_PIXELTYPE, TWON_ENUMERATION, TWTY_UINT16, {1, 7}, 1, kBadValue, 2},
    {"PixelTypeRange", ICAP_PIXELTYPE, TWON_RANGE, TWTY_UINT16, {1}, 0, kBadValue, 2},
    {"PixelTypeArray", ICAP_PIXELTYPE, TWON_ARRAY, TWTY_UINT16, {1}, 0, kBadValue, 2},
    {"PixelTypeBoolItem", ICAP_PIXELTYPE, TWON_ONEVALUE, TWTY_BOOL, {1}, 0, kBadValue, 2},
    {"PixelTypeUnknownContainer", ICAP_PIXELTYPE, kUnknownContainer, TWTY_UINT16, {1}, 0,
     kBadValue, 2},

    {"UnitsCentimetres", ICAP_UNITS, TWON_ONEVALUE, TWTY_UINT16, {1}, 0, kSuccess, 1},
    {"UnitsInchesByEnumeration", ICAP_UNITS, TWON_ENUMERATION, TWTY_UINT16, {0, 1, 5}, 0, kSuccess, 0},
    {"UnitsPicas", ICAP_UNITS, TWON_ONEVALUE, TWTY_UINT16, {2}, 0, kBadValue, 5},

    {"XferMechMemory", ICAP_XFERMECH, TWON_ONEVALUE, TWTY_UINT16, {2}, 0, kSuccess, 2},
    {"XferMechFile", ICAP_XFERMECH, TWON_ENUMERATION, TWTY_UINT16, {1}, 0, kSuccess, 1},
    {"XferMechUnknown", ICAP_XFERMECH, TWON_ONEVALUE, TWTY_UINT16, {3}, 0, kBadValue, 0},

    {"PixelFlavorChocolate", ICAP_PIXELFLAVOR, TWON_ONEVALUE, TWTY_UINT16, {0}, 0, kSuccess, 0},
    {"PixelFlavorVanilla", ICAP_PIXELFLAVOR, TWON_ONEVALUE, TWTY_UINT16, {1}, 0, kBadValue, 0},
    {"PixelFlavorEnumeration", ICAP_PIXELFLAVOR, TWON_ENUMERATION, TWTY_UINT16, {0}, 0, kBadValue, 0},
    {"CompressionNone", ICAP_COMPRESSION, TWON_ONEVALUE, TWTY_UINT16, {0}, 0, kSuccess, 0},
    {"CompressionPackBits", ICAP_COMPRESSION, TWON_ONEVALUE, TWTY_UINT16, {1}, 0, kBadValue, 0},
    {"FileFormatBmp", ICAP_IMAGEFILEFORMAT, TWON_ONEVALUE, TWTY_UINT16, {2}, 0, kSuccess, 2},
    {"FileFormatTiff", ICAP_IMAGEFILEFORMAT, TWON_ONEVALUE, TWTY_UINT16, {0}, 0, kBadValue, 2},

    {"FeederEnabledOn", CAP_FEEDERENABLED, TWON_ONEVALUE, TWTY_BOOL, {1}, 0, kSuccess, 1},
    {"FeederEnabledTwo", CAP_FEEDERENABLED, TWON_ONEVALUE, TWTY_BOOL, {2}, 0, kBadValue, 0},
    {"FeederEnabledEnumeration", CAP_FEEDERENABLED, TWON_ENUMERATION, TWTY_BOOL, {1}, 0, kBadValue, 0},
    {"IndicatorsOff", CAP_INDICATORS, TWON_ONEVALUE, TWTY_BOOL, {0}, 0, kSuccess, 0},
    {"IndicatorsThree", CAP_INDICATORS, TWON_ONEVALUE, TWTY_BOOL, {3}, 0, kBadValue, 1},

    // Resolutions: 50 to 9600 dpi in whole steps, any of three containers of TW_FIX32.
    {"XResolution1200", ICAP_XRESOLUTION, TWON_ONEVALUE, TWTY_FIX32, {1200}, 0, kSuccess, 1200},
    {"XResolutionRange", ICAP_XRESOLUTION, TWON_RANGE, TWTY_FIX32, {600}, 0, kSuccess, 600},
    {"XResolutionEnumeration", ICAP_XRESOLUTION, TWON_ENUMERATION, TWTY_FIX32,
     {100, 200, 400}, 2, kSuccess, 400},
    {"XResolutionLowest", ICAP_XRESOLUTION, TWON_ONEVALUE, TWTY_FIX32, {50}, 0, kSuccess, 50},
    {"XResolutionHighest", ICAP_XRESOLUTION, TWON_ONEVALUE, TWTY_FIX32, {9600}, 0, kSuccess, 9600},
    {"XResolutionFraction", ICAP_XRESOLUTION, TWON_ONEVALUE, TWTY_FIX32, {300.5}, 0, kBadValue, 300},
    {"XResolutionBelow", ICAP_XRESOLUTION, TWON_ONEVALUE, TWTY_FIX32, {49}, 0, kBadValue, 300},
    {"XResolutionAbove", ICAP_XRESOLUTION, TWON_ONEVALUE, TWTY_FIX32, {9601}, 0, kBadValue, 300},
    {"XResolutionNegative", ICAP_XRESOLUTION, TWON_ONEVALUE, TWTY_FIX32, {-300}, 0, kBadValue, 300},
    {"XResolutionUint16", ICAP_XRESOLUTION, TWON_ONEVALUE, TWTY_UINT16, {300}, 0, kBadValue, 300},
    {"XResolutionArray", ICAP_XRESOLUTION, TWON_ARRAY, TWTY_FIX32, {300}, 0, kBadValue, 300},
    {"YResolution150", ICAP_YRESOLUTION, TWON_ONEVALUE, TWTY_FIX32, {150}, 0, kSuccess, 150},
    {"YResolutionFraction", ICAP_YRESOLUTION, TWON_RANGE, TWTY_FIX32, {150.25}, 0, kBadValue, 300},

    {"SizesA4", ICAP_SUPPORTEDSIZES, TWON_ONEVALUE, TWTY_UINT16, {1}, 0, kSuccess, 1},
    {"SizesExecutive", ICAP_SUPPORTEDSIZES, TWON_ENUMERATION, TWTY_UINT16, {10, 4}, 0, kSuccess, 10},
    {"SizesB4", ICAP_SUPPORTEDSIZES, TWON_ONEVALUE, TWTY_UINT16, {6}, 0, kBadValue, 0},
    {"BitDepth48", ICAP_BITDEPTH, TWON_ONEVALUE, TWTY_UINT16, {48}, 0, kSuccess, 48},
    {"BitDepthEnumeration", ICAP_BITDEPTH, TWON_ENUMERATION, TWTY_UINT16, {24, 48}, 1, kSuccess, 48},
    {"BitDepth8InColour", ICAP_BITDEPTH, TWON_ONEVALUE, TWTY_UINT16, {8}, 0, kBadValue, 24},
    {"ReductionDiffusion", ICAP_BITDEPTHREDUCTION, TWON_ONEVALUE, TWTY_UINT16, {3}, 0, kSuccess, 3},
    {"ReductionHalftone", ICAP_BITDEPTHREDUCTION, TWON_ONEVALUE, TWTY_UINT16, {1}, 0, kBadValue, 0},

    // Capabilities the application can only read.
    {"PlanarChunky", ICAP_PLANARCHUNKY, TWON_ONEVALUE, TWTY_UINT16, {0}, 0, kBadOperation, 0},
    {"BitOrder", ICAP_BITORDER, TWON_ONEVALUE, TWTY_UINT16, {0}, 0, kBadOperation, 1},
    {"PhysicalWidth", ICAP_PHYSICALWIDTH, TWON_ONEVALUE, TWTY_FIX32, {100}, 0, kBadOperation, kNotOneValue},
    {"SupportedCaps", CAP_SUPPORTEDCAPS, TWON_ARRAY, TWTY_UINT16, {1}, 0, kBadOperation, kNotOneValue},
    {"FeederLoaded", CAP_FEEDERLOADED, TWON_ONEVALUE, TWTY_BOOL, {1}, 0, kBadOperation, 0},
    {"DeviceOnline", CAP_DEVICEONLINE, TWON_ONEVALUE, TWTY_BOOL, {0}, 0, kBadOperation, 1},
    {"UiControllable", CAP_UICONTROLLABLE, TWON_ONEVALUE, TWTY_BOOL, {0}, 0, kBadOperation, 1},
    {"PaperDetectable", CAP_PAPERDETECTABLE, TWON_ONEVALUE, TWTY_BOOL, {0}, 0, kBadOperation, 1},
    {"XNativeResolution", ICAP_XNATIVERESOLUTION, TWON_ONEVALUE, TWTY_FIX32, {300}, 0, kBadOperation, 600},
    {"Duplex", CAP_DUPLEXENABLED, TWON_ONEVALUE, TWTY_BOOL, {1}, 0, Failure(TWCC_BADCAP), kNotOneValue},
};

// Builds the handle a row describes; the caller's row chooses the kind, so one function covers
// every container variant.
HGLOBAL MakeContainer(const SetCase& t) {
    switch (t.conType) {
    case TWON_ENUMERATION:
        return MakeEnumeration(t.itemType, t.values, t.index);
    case TWON_RANGE:
        // A range from 1 to 10000 in steps of 1 whose current value is the proposal; the source
        // takes the current value, so XResolutionRange yields 600.
        return MakeRange(t.itemType, 1, 10000, 1, t.values[0]);
    case TWON_ARRAY:
        return MakeArray(t.itemType, t.values);
    default:  // one value, also carried under an unknown container type
        return MakeOneValue(t.itemType, t.values[0]);
    }
}

class SetProposal : public OpenSourceTestBase<::testing::TestWithParam<SetCase>> {};

TEST_P(SetProposal, IsAcceptedOrRefusedAndReportedBack) {
    const SetCase& t = GetParam();
    EXPECT_EQ(t.expected, client.Set(t.cap, t.conType, MakeContainer(t)));
    // Rows whose current value is no single number skip the read-back.
    if (!std::isnan(t.currentAfter)) {
        const double current = client.Current(t.cap);
        // Only TW_FIX32 values may be one fixed-point step off.
        if (t.itemType == TWTY_FIX32)
            EXPECT_NEAR(t.currentAfter, current, kFix32Step);
        else
            EXPECT_EQ(t.currentAfter, current);
    }
}

INSTANTIATE_TEST_SUITE_P(Capabilities, SetProposal, ::testing::ValuesIn(kSetCases),
                         [](const ::testing::TestParamInfo<SetCase>& info) {
                             return std::string(info.param.name);
                         });

// MSG_RESET puts the default back (no container returned).
struct ResetCase {
    const char* name;
    TW_UINT16 cap;
    TW_UINT16 itemType;
    // When NaN no set is made; the Units row uses this to reset straight from the pixels
    // MSG_OPENDS set.
    double changeTo;  // set first; NaN: left as MSG_OPENDS made it
    // The value MSG_GETCURRENT must show after the reset.
    double preset;
};

const ResetCase kResetCases[] = {
    {"XferCount", CAP_XFERCOUNT, TWTY_INT16, 5, -1},
    {"PixelType", ICAP_PIXELTYPE, TWTY_UINT16, 1, 2},
    // MSG_OPENDS leaves pixels; the default unit is inches.
    {"Units", ICAP_UNITS, TWTY_UINT16, std::numeric_limits<double>::quiet_NaN(), 0},
    {"XferMech", ICAP_XFERMECH, TWTY_UINT16, 2, 0},
    {"PixelFlavor", ICAP_PIXELFLAVOR, TWTY_UINT16, 0, 0},
    {"Compression", ICAP_COMPRESSION, TWTY_UINT16, 0, 0},
    {"ImageFileFormat", ICAP_IMAGEFILEFORMAT, TWTY_UINT16, 2, 2},
    {"Indicators", CAP_INDICATORS, TWTY_BOOL, 0, 1},
    {"XResolution", ICAP_XRESOLUTION, TWTY_FIX32, 1200, 300},
    {"YResolution", ICAP_YRESOLUTION, TWTY_FIX32, 75, 300},
    {"SupportedSizes", ICAP_SUPPORTEDSIZES, TWTY_UINT16, 5, 0},
    {"BitDepth", ICAP_BITDEPTH, TWTY_UINT16, 48, 24},
    {"BitDepthReduction", ICAP_BITDEPTHREDUCTION, TWTY_UINT16, 3, 0},
};

class ResetToDefault : public OpenSourceTestBase<::testing::TestWithParam<ResetCase>> {};

TEST_P(ResetToDefault, RestoresTheDefault) {
    const ResetCase& t = GetParam();
    if (!std::isnan(t.changeTo)) {
        ASSERT_EQ(kSuccess, client.Set(t.cap, TWON_ONEVALUE, MakeOneValue(t.itemType, t.changeTo)));
    }
    // MSG_RESET is sent with no container and a don't-care kind; the test then checks the handle
    // is still null on return.
    TW_CAPABILITY capability{t.cap, TWON_DONTCARE16, nullptr};
    EXPECT_EQ(kSuccess, client.Call(DG_CONTROL, DAT_CAPABILITY, MSG_RESET, &capability));
    EXPECT_EQ(nullptr, capability.hContainer) << "MSG_RESET hands over no container";
    EXPECT_EQ(t.preset, client.Current(t.cap));
}

INSTANTIATE_TEST_SUITE_P(Capabilities, ResetToDefault, ::testing::ValuesIn(kResetCases),
                         [](const ::testing::TestParamInfo<ResetCase>& info) {
                             return std::string(info.param.name);
                         });

// Containers that lie about themselves: refused, nothing read beyond the block.
struct MalformedCase {
    const char* name;
    TW_UINT16 conType;
    // Can be shorter than the container's own count or kind implies; that mismatch is what each
    // row tests.
    size_t blockSize;               // bytes of the block actually allocated
    // Copied to the start of the block; GHND zeroes the rest.
    std::vector<uint8_t> bytes;     // its content (rest zero)
    Outcome expected;
};

// Turns a brace list into a vector so each table row can hold its bytes by value.
std::vector<uint8_t> Bytes(std::initializer_list<uint8_t> bytes) { return bytes; }

// Every row is sent as a pixel-type proposal and must be refused with TWCC_BADVALUE.
const MalformedCase kMalformed[] = {
    {"OneValueTooShort", TWON_ONEVALUE, 4, Bytes({4, 0, 1, 0}), kBadValue},
    {"ItemTypeOnly", TWON_ONEVALUE, 2, Bytes({4, 0}), kBadValue},
    {"EnumerationHeaderCut", TWON_ENUMERATION, 10, Bytes({4, 0, 1, 0, 0, 0, 0, 0, 0, 0}), kBadValue},
    // Claims 1000 items in a block holding two.
    {"EnumerationCountBeyondBlock", TWON_ENUMERATION, 18,
     Bytes({4, 0, 0xE8, 3, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 2, 0, 1, 0}), kBadValue},
    {"EnumerationIndexHuge", TWON_ENUMERATION, 18,
     Bytes({4, 0, 2, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 2, 0, 1, 0}), kBadValue},
    {"EnumerationEmpty", TWON_ENUMERATION, 14, Bytes({4, 0}), kBadValue},
    {"RangeTooShort", TWON_RANGE, 12, Bytes({4, 0}), kBadValue},
    {"ItemTypeUnknown", TWON_ONEVALUE, 6, Bytes({0x20, 0, 1, 0, 0, 0}), kBadValue},
    {"ItemTypeString", TWON_ONEVALUE, 40, Bytes({TWTY_STR32, 0, 'a', 'b', 0}), kBadValue},
};

class MalformedContainer : public OpenSourceTestBase<::testing::TestWithParam<MalformedCase>> {};

TEST_P(MalformedContainer, IsRefusedAndTheSessionStays) {
    const MalformedCase& t = GetParam();
    // GHND gives movable, zeroed memory, like the containers the source itself builds.
    HGLOBAL block = GlobalAlloc(GHND, t.blockSize);
    ASSERT_NE(nullptr, block);
    auto* data = static_cast<uint8_t*>(GlobalLock(block));
    std::copy(t.bytes.begin(), t.bytes.end(), data);
    GlobalUnlock(block);
    // GlobalSize may round small blocks up; the source must judge by what it is given.
    ASSERT_GE(GlobalSize(block), t.blockSize);
    EXPECT_EQ(t.expected, client.Set(ICAP_PIXELTYPE, t.conType, block));
    // Pixel type still reads 2, its value after MSG_OPENDS, so the refusal changed nothing.
    EXPECT_EQ(2, client.Current(ICAP_PIXELTYPE));
}

INSTANTIATE_TEST_SUITE_P(Capabilities, MalformedContainer, ::testing::ValuesIn(kMalformed),
                         [](const ::testing::TestParamInfo<MalformedCase>& info) {
                             return std::string(info.param.name);
                         });

// A missing or freed handle is the application's wrong value, not a shortage.
TEST_F(OpenSourceTest, MissingOrFreedContainerIsABadValue) {
    // A null handle is refused as a bad value and leaves pixel type unchanged.
    EXPECT_EQ(kBadValue, client.Set(ICAP_PIXELTYPE, TWON_ONEVALUE, nullptr));
    EXPECT_EQ(2, client.Current(ICAP_PIXELTYPE));
    HGLOBAL freed = GlobalAlloc(GHND, sizeof(TW_ONEVALUE));
    ASSERT_NE(freed, nullptr);
    // The handle now refers to no block; the source must still answer TWCC_BADVALUE rather than a
    // memory failure.
    GlobalFree(freed);
    EXPECT_EQ(kBadValue, client.Set(ICAP_PIXELTYPE, TWON_ONEVALUE, freed));
    EXPECT_EQ(2, client.Current(ICAP_PIXELTYPE));
}

TEST_F(OpenSourceTest, FixedMemoryContainerIsReadToo) {
    // GPTR gives fixed, zeroed memory; GlobalLock on it returns the block's own address, and the
    // source must read it as well as movable memory.
    HGLOBAL fixed = GlobalAlloc(GPTR, sizeof(TW_ONEVALUE));
    auto* one = static_cast<TW_ONEVALUE*>(GlobalLock(fixed));
    one->ItemType = TWTY_UINT16;
    one->Item = TWPT_GRAY;
    GlobalUnlock(fixed);
    EXPECT_EQ(kSuccess, client.Set(ICAP_PIXELTYPE, TWON_ONEVALUE, fixed));
    EXPECT_EQ(1, client.Current(ICAP_PIXELTYPE));
}

TEST_F(OpenSourceTest, ApplicationKeepsItsContainer) {
    HGLOBAL block = MakeOneValue(TWTY_UINT16, TWPT_GRAY);
    TW_CAPABILITY capability{ICAP_PIXELTYPE, TWON_ONEVALUE, block};
    // Sent by hand rather than through client.Set, so the handle stays available to check after
    // the call.
    ASSERT_EQ(kSuccess, client.Call(DG_CONTROL, DAT_CAPABILITY, MSG_SET, &capability));
    EXPECT_EQ(block, capability.hContainer);
    // Still a live, unlocked block of the application's.
    EXPECT_EQ(0u, GlobalFlags(block) & GMEM_LOCKCOUNT);
    // GlobalFree returns null only when it frees a valid block, so the handle was still the
    // application's to free.
    EXPECT_EQ(nullptr, GlobalFree(block));
}

}  // namespace
