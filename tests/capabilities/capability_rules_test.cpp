// The session fields behind the capabilities, which an application cannot
// read directly: the scan area and image geometry after a change, the scan
// mode, the TW_FIX32 conversion, and that a refused change leaves every byte
// of the session as it was. Calls the capability handler of the source's
// code linked into this program.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "capabilities/twain_client.h"
#include "session/capabilities.h"
#include "session/capability_containers.h"
#include "session/capability_rules.h"
#include "session/source_state.h"
#include "settings/scan_session.h"

namespace {

struct Call {
    TW_UINT16 rc;
    TW_UINT16 cc;
};

class CapabilityRules : public ::testing::Test {
protected:
    void SetUp() override {
        // Zeroing the whole structure first, padding included, gives every test the same starting
        // bytes, which RefusedChange relies on when it compares the session byte for byte.
        std::memset(&gScanSession, 0, sizeof gScanSession);
        ASSERT_EQ(1, ResetSessionDefaults(&gScanSession));
        // The condition code is cleared so that the first Run of a test reads only what its own
        // call set.
        ClearConditionCode();
    }

    // Calls the capability handler directly with a null origin and returns both the return code
    // and the condition code. It owns `container` for MSG_SET and MSG_RESET and frees it
    // afterwards. For every other message it decodes and frees whatever container the source
    // handed back, copying the result to `out` when given.
    Call Run(TW_UINT16 msg, TW_UINT16 cap, TW_UINT16 conType = TWON_DONTCARE16,
             HGLOBAL container = nullptr, Container* out = nullptr) {
        TW_CAPABILITY capability{cap, conType, container};
        const TW_UINT16 rc = HandleCapability(nullptr, DG_CONTROL, DAT_CAPABILITY, msg, &capability);
        // The condition code is read right after the call and then cleared, so one call's failure
        // never shows up in the next call's result.
        const TW_UINT16 cc = CurrentConditionCode();
        ClearConditionCode();
        if (msg == MSG_SET || msg == MSG_RESET) {
            if (container) GlobalFree(container);
        } else {
            // TakeContainer frees the handle even when `out` is null, so reads never leave a block
            // allocated.
            Container decoded = TakeContainer(capability.ConType, capability.hContainer);
            if (out) *out = decoded;
        }
        return Call{rc, cc};
    }
    Call SetOne(TW_UINT16 cap, TW_UINT16 itemType, double value) {
        return Run(MSG_SET, cap, TWON_ONEVALUE, MakeOneValue(itemType, value));
    }
};

// The do/while(0) makes the macro one statement and evaluates `call` once, so both expectations
// check the same result.
#define EXPECT_CALL_RESULT(rcValue, ccValue, call)  \
    do {                                            \
        const Call result_ = (call);                \
        EXPECT_EQ(rcValue, result_.rc);             \
        EXPECT_EQ(ccValue, result_.cc);             \
    } while (0)
#define EXPECT_SUCCEEDS(call) EXPECT_CALL_RESULT(TWRC_SUCCESS, TWCC_SUCCESS, call)

// ------------------------------------------------------------ TW_FIX32

struct FixCase {
    float value;
    TW_INT16 whole;
    TW_UINT16 frac;
};

// Fractions are scaled by 65536 and rounded half up. For 32767.998f the nearest float is 32767 +
// 511/512, so Frac is 511 * 128 = 0xFF80. Negative values keep Frac non-negative with Whole
// rounded down: -1.5 is -2 + 0x8000/65536.
TEST(Fix32Conversion, ScalesAndRoundsHalfUp) {
    const FixCase cases[] = {
        {300.0f, 300, 0},
        {0.5f, 0, 0x8000},
        {300.0f / 2.54f, 118, 7225},          // 118.1102371 dots per centimetre
        {8.4991665f, 8, 32713},               // the bed width in inches
        {1.0f / 131072.0f, 0, 1},             // exactly half a step rounds up
        {1.0f / 262144.0f, 0, 0},             // a quarter step rounds down
        {32767.998f, 32767, 0xFF80},
        {-1.0f, -1, 0},
        {-1.5f, -2, 0x8000},
        // Beyond the TW_FIX32 range: the nearest representable value.
        {81592.0f, 32767, 0xFFFF},
        {-40000.0f, -32768, 0},
    };
    for (const FixCase& c : cases) {
        SCOPED_TRACE(c.value);
        const TW_FIX32 fix = FloatToFix32(c.value);
        EXPECT_EQ(c.whole, fix.Whole);
        EXPECT_EQ(c.frac, fix.Frac);
    }
}

// A round trip may lose at most one step, 1/65536, because FloatToFix32 rounds to the nearest
// step.
TEST(Fix32Conversion, ReadsWholePlusFraction) {
    EXPECT_EQ(300.5, Fix32ToDouble(TW_FIX32{300, 0x8000}));
    EXPECT_EQ(-1.5, Fix32ToDouble(TW_FIX32{-2, 0x8000}));
    EXPECT_EQ(1.0 / 65536, Fix32ToDouble(TW_FIX32{0, 1}));
    for (float v : {0.0f, 1.0f, 118.110237f, 2549.75f, 9600.0f, -3.25f})
        EXPECT_NEAR(v, Fix32ToDouble(FloatToFix32(v)), 1.0 / 65536) << v;
}

// ------------------------------------------------------------ paper sizes

struct SizeCase {
    // Names the instantiated test. The paper source values are glass (0), feeder (1) and dialog
    // feeder (2), as the case names read.
    const char* name;
    TW_UINT16 size;
    int32_t paperSource;
    AreaRect area;
    // Each expected count is the area's extent times 300/1200, truncated: 10199 gives 2549 and
    // 14030 gives 3507.
    uint32_t width, length;  // at 300 dpi
};

// The feeder rows centre the page across the 10199-wide bed, with the half rounded down. For A4,
// (10199 - 9924) / 2 = 137, so the area runs from 137 to 137 + 9924 = 10061.
const SizeCase kSizes[] = {
    {"NoneGlass", TWSS_NONE, 0, {0, 0, 10199, 14030}, 2549, 3507},
    {"NoneFeeder", TWSS_NONE, 1, {0, 0, 10199, 14030}, 2549, 3507},
    {"A4Glass", TWSS_A4LETTER, 0, {0, 0, 9924, 14030}, 2481, 3507},
    {"A4Feeder", TWSS_A4LETTER, 1, {137, 0, 10061, 14030}, 2481, 3507},
    {"A4DialogFeeder", TWSS_A4LETTER, 2, {137, 0, 10061, 14030}, 2481, 3507},
    {"B5Glass", TWSS_B5LETTER, 0, {0, 0, 8592, 12132}, 2148, 3033},
    {"B5Feeder", TWSS_B5LETTER, 1, {803, 0, 9395, 12132}, 2148, 3033},
    {"LetterFeeder", TWSS_USLETTER, 1, {0, 0, 10200, 13200}, 2550, 3300},
    {"LegalGlass", TWSS_USLEGAL, 0, {0, 0, 10199, 16800}, 2549, 4200},
    {"A5Feeder", TWSS_A5, 1, {1601, 0, 8597, 9924}, 1749, 2481},
    {"B6Feeder", TWSS_B6, 1, {2141, 0, 8057, 8316}, 1479, 2079},
    {"ExecutiveGlass", TWSS_USEXECUTIVE, 0, {0, 0, 8700, 12600}, 2175, 3150},
    {"ExecutiveFeeder", TWSS_USEXECUTIVE, 1, {749, 0, 9449, 12600}, 2175, 3150},
};

class SizeArea : public CapabilityRules, public ::testing::WithParamInterface<SizeCase> {};

TEST_P(SizeArea, SetsAreaAndGeometry) {
    const SizeCase& t = GetParam();
    // The paper source is set before the size because it decides whether the area is centred.
    gScanSession.paperSource = t.paperSource;
    EXPECT_SUCCEEDS(SetOne(ICAP_SUPPORTEDSIZES, TWTY_UINT16, t.size));
    const ScanSession& s = gScanSession;
    EXPECT_EQ(1, s.areaSetByApplication);
    EXPECT_EQ(t.area.left, s.area.left);
    EXPECT_EQ(t.area.top, s.area.top);
    EXPECT_EQ(t.area.right, s.area.right);
    EXPECT_EQ(t.area.bottom, s.area.bottom);
    EXPECT_EQ(t.width, s.imageWidth);
    EXPECT_EQ(t.length, s.imageLength);
    // Each line is padded to a multiple of four bytes. At 24 bits and 2549 pixels, (61176 + 31) /
    // 32 = 1912, and 1912 * 4 = 7648.
    EXPECT_EQ(((24 * t.width + 31) / 32) * 4, s.bytesPerLine);
    EXPECT_EQ(s.bytesPerLine * t.length, s.imageSize);
}

INSTANTIATE_TEST_SUITE_P(Sizes, SizeArea, ::testing::ValuesIn(kSizes),
                         [](const ::testing::TestParamInfo<SizeCase>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(CapabilityRules, ResetOfTheSizeTakesTheWholeBed) {
    // A small area is set first so that the reset is seen to replace it with the full bed.
    gScanSession.area = AreaRect{10, 20, 300, 400};
    EXPECT_SUCCEEDS(Run(MSG_RESET, ICAP_SUPPORTEDSIZES));
    EXPECT_EQ(1, gScanSession.areaSetByApplication);
    EXPECT_EQ(10199, gScanSession.area.right);
    EXPECT_EQ(14030, gScanSession.area.bottom);
    EXPECT_EQ(2549u, gScanSession.imageWidth);
}

// ------------------------------------------------------------ resolutions and depth

TEST_F(CapabilityRules, ResolutionRecomputesTheImage) {
    // Defaults do not count as set by the application, so this flag starts at 0.
    EXPECT_EQ(0, gScanSession.resolutionSetByApplication);
    // Setting only the Y resolution also moves the X resolution to 1200. The image becomes the bed
    // extent itself, 10199 by 14030. Its lines are (24 * 10199 + 31) / 32 * 4 = 30600 bytes, and
    // 30600 * 14030 still fits in 32 bits.
    EXPECT_SUCCEEDS(SetOne(ICAP_YRESOLUTION, TWTY_FIX32, 1200));
    const ScanSession& s = gScanSession;
    EXPECT_EQ(1, s.resolutionSetByApplication);
    EXPECT_EQ(1200, s.xResolution);
    EXPECT_EQ(1200, s.yResolution);
    EXPECT_EQ(10199u, s.imageWidth);
    EXPECT_EQ(14030u, s.imageLength);
    EXPECT_EQ(30600u, s.bytesPerLine);
    EXPECT_EQ(30600u * 14030u, s.imageSize);
}

TEST_F(CapabilityRules, ImageTooLargeFor32BitsSaysSoInsteadOfWrapping) {
    EXPECT_SUCCEEDS(SetOne(ICAP_SUPPORTEDSIZES, TWTY_UINT16, TWSS_USLEGAL));
    EXPECT_SUCCEEDS(SetOne(ICAP_XRESOLUTION, TWTY_FIX32, 9600));
    // The width and length are the legal area at 9600/1200 = 8 times its extent: 10199 * 8 and
    // 16800 * 8.
    EXPECT_EQ(81592u, gScanSession.imageWidth);
    EXPECT_EQ(134400u, gScanSession.imageLength);
    EXPECT_EQ(244776u, gScanSession.bytesPerLine);
    // 244776 * 134400 is about 3.3e10, past 32 bits, so the image size is held at 0xFFFFFFFF.
    EXPECT_EQ(0xFFFFFFFFu, gScanSession.imageSize);
}

TEST_F(CapabilityRules, PixelTypeSetsBitsPerPixelAndLineSize) {
    struct Case {
        TW_UINT16 pixelType;
        int16_t bits;
        uint32_t line;
    };
    // The line sizes are 2549 pixels padded to four bytes at each depth. One bit gives (2549 + 31)
    // / 32 * 4 = 320, and eight bits give (20392 + 31) / 32 * 4 = 2552.
    for (const Case& c : {Case{TWPT_BW, 1, 320}, Case{TWPT_GRAY, 8, 2552}, Case{TWPT_RGB, 24, 7648}}) {
        SCOPED_TRACE(c.pixelType);
        // The flag is cleared on each pass so that each MSG_SET is seen to raise it again.
        gScanSession.pixelTypeSetByApplication = 0;
        EXPECT_SUCCEEDS(SetOne(ICAP_PIXELTYPE, TWTY_UINT16, c.pixelType));
        EXPECT_EQ(1, gScanSession.pixelTypeSetByApplication);
        EXPECT_EQ(c.bits, gScanSession.bitsPerPixel);
        EXPECT_EQ(c.line, gScanSession.bytesPerLine);
        EXPECT_EQ(c.line * 3507u, gScanSession.imageSize);
    }
    EXPECT_SUCCEEDS(Run(MSG_RESET, ICAP_PIXELTYPE));
    EXPECT_EQ(TWPT_RGB, gScanSession.pixelType);
}

TEST_F(CapabilityRules, ColourDepthChoosesTheScanModeAndLineSize) {
    EXPECT_SUCCEEDS(SetOne(ICAP_BITDEPTH, TWTY_UINT16, 48));
    EXPECT_EQ(48, gScanSession.bitDepthRgb);
    EXPECT_EQ(kScanModeColor48, gScanSession.scanMode);
    EXPECT_EQ(48, gScanSession.bitsPerPixel);
    // At 48 bits the line is (122352 + 31) / 32 * 4 = 15296 bytes.
    EXPECT_EQ(15296u, gScanSession.bytesPerLine);
    EXPECT_EQ(15296u * 3507u, gScanSession.imageSize);

    // Even a read settles the scan mode from the colour depth.
    gScanSession.scanMode = 16;
    // The scan mode is first set to a value that disagrees with the colour depth, so the read is
    // seen to correct it.
    gScanSession.bitDepthRgb = 24;
    EXPECT_SUCCEEDS(Run(MSG_GETCURRENT, ICAP_BITDEPTH));
    EXPECT_EQ(kScanModeColor24, gScanSession.scanMode);
    EXPECT_EQ(24, gScanSession.bitsPerPixel);
    EXPECT_EQ(7648u, gScanSession.bytesPerLine);

    // Other pixel types keep their scan mode.
    gScanSession.pixelType = TWPT_GRAY;
    gScanSession.scanMode = kScanModeGray;
    EXPECT_SUCCEEDS(Run(MSG_GET, ICAP_BITDEPTH));
    EXPECT_EQ(kScanModeGray, gScanSession.scanMode);
}

TEST_F(CapabilityRules, UnknownPixelTypeHasNoBitDepth) {
    gScanSession.pixelType = TWPT_CMY;
    // All five messages, the reset included, fail with TWCC_BUMMER for this pixel type.
    for (TW_UINT16 msg : {MSG_GET, MSG_GETCURRENT, MSG_GETDEFAULT, MSG_QUERYSUPPORT, MSG_RESET}) {
        SCOPED_TRACE(msg);
        EXPECT_CALL_RESULT(TWRC_FAILURE, TWCC_BUMMER, Run(msg, ICAP_BITDEPTH));
    }
}

TEST_F(CapabilityRules, BlackAndWhiteAboveItsResolutionsCannotBeListed) {
    gScanSession.pixelType = TWPT_BW;
    gScanSession.xResolution = 1200;
    // Only the list fails. MSG_GETCURRENT on the same state still succeeds and reports black and
    // white.
    EXPECT_CALL_RESULT(TWRC_FAILURE, TWCC_CAPBADOPERATION, Run(MSG_GET, ICAP_PIXELTYPE));
    Container current;
    EXPECT_SUCCEEDS(Run(MSG_GETCURRENT, ICAP_PIXELTYPE, TWON_DONTCARE16, nullptr, &current));
    EXPECT_EQ(TWPT_BW, current.value());
    // Palette, which only the dialog chooses, is in no list either.
    gScanSession.pixelType = TWPT_PALETTE;
    gScanSession.xResolution = 300;
    EXPECT_CALL_RESULT(TWRC_FAILURE, TWCC_CAPBADOPERATION, Run(MSG_GET, ICAP_PIXELTYPE));
}

TEST_F(CapabilityRules, DeepColourForcesMemoryTransferOnAnyMessage) {
    gScanSession.scanMode = kScanModeColor48Alt;
    gScanSession.xferMech = TWSX_NATIVE;
    // Even MSG_QUERYSUPPORT, which changes nothing the application asked for, moves the transfer
    // mechanism to memory in this scan mode.
    EXPECT_SUCCEEDS(Run(MSG_QUERYSUPPORT, ICAP_XFERMECH));
    EXPECT_EQ(TWSX_MEMORY, gScanSession.xferMech);
}

TEST_F(CapabilityRules, FeederSwitchSelectsTheOneSheetFeeder) {
    EXPECT_SUCCEEDS(SetOne(CAP_FEEDERENABLED, TWTY_BOOL, 1));
    EXPECT_EQ(kPaperFeederOneSheet, gScanSession.paperSource);
    // The paper source is changed behind the capability's back to show that MSG_GETCURRENT reports
    // the paper source value itself rather than a plain boolean.
    gScanSession.paperSource = kPaperFeeder;
    Container current;
    EXPECT_SUCCEEDS(Run(MSG_GETCURRENT, CAP_FEEDERENABLED, TWON_DONTCARE16, nullptr, &current));
    EXPECT_EQ(kPaperFeeder, current.value());
}

// ------------------------------------------------------------ refused changes

struct RefusedCase {
    const char* name;
    TW_UINT16 cap;
    TW_UINT16 conType;
    TW_UINT16 itemType;
    std::vector<double> values;
    // For enumerations, `index` is the current index written into the container. The value 2 is
    // past the end of a two-item list.
    TW_UINT32 index;
    TW_UINT16 cc;
};

const RefusedCase kRefused[] = {
    {"ResolutionFraction", ICAP_XRESOLUTION, TWON_ONEVALUE, TWTY_FIX32, {300.5}, 0, TWCC_BADVALUE},
    {"ResolutionHigh", ICAP_YRESOLUTION, TWON_RANGE, TWTY_FIX32, {9601}, 0, TWCC_BADVALUE},
    {"ResolutionEnumerationIndex", ICAP_XRESOLUTION, TWON_ENUMERATION, TWTY_FIX32, {300, 600}, 2, TWCC_BADVALUE},
    {"SizeB4", ICAP_SUPPORTEDSIZES, TWON_ONEVALUE, TWTY_UINT16, {6}, 0, TWCC_BADVALUE},
    {"SizeArray", ICAP_SUPPORTEDSIZES, TWON_ARRAY, TWTY_UINT16, {1}, 0, TWCC_BADVALUE},
    {"PixelTypeUnknownContainer", ICAP_PIXELTYPE, 0x77, TWTY_UINT16, {1}, 0, TWCC_BADVALUE},
    {"PixelTypeItemType", ICAP_PIXELTYPE, TWON_ONEVALUE, TWTY_INT16, {1}, 0, TWCC_BADVALUE},
    {"BitDepth16", ICAP_BITDEPTH, TWON_ONEVALUE, TWTY_UINT16, {16}, 0, TWCC_BADVALUE},
    {"XferCountZero", CAP_XFERCOUNT, TWON_ONEVALUE, TWTY_INT16, {0}, 0, TWCC_BADVALUE},
    {"UnitsTwips", ICAP_UNITS, TWON_ENUMERATION, TWTY_UINT16, {4}, 0, TWCC_BADVALUE},
    {"FeederEnabledTwo", CAP_FEEDERENABLED, TWON_ONEVALUE, TWTY_BOOL, {2}, 0, TWCC_BADVALUE},
    {"BitOrder", ICAP_BITORDER, TWON_ONEVALUE, TWTY_UINT16, {0}, 0, TWCC_CAPBADOPERATION},
};

class RefusedChange : public CapabilityRules, public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(RefusedChange, LeavesEveryByteOfTheSession) {
    const RefusedCase& t = GetParam();
    HGLOBAL container = nullptr;
    switch (t.conType) {
    case TWON_ENUMERATION:
        container = MakeEnumeration(t.itemType, t.values, t.index);
        break;
    case TWON_RANGE:
        // The range runs from 50 to 9600 in steps of 1, and the case value becomes its current
        // value, so 9601 lies outside it.
        container = MakeRange(t.itemType, 50, 9600, 1, t.values[0]);
        break;
    case TWON_ARRAY:
        container = MakeArray(t.itemType, t.values);
        break;
    default:
        container = MakeOneValue(t.itemType, t.values[0]);
        break;
    }
    ScanSession before;
    // The snapshot is a raw byte copy. Because SetUp zeroed the padding, the memcmp below also
    // catches a write to any field.
    std::memcpy(&before, &gScanSession, sizeof before);
    EXPECT_CALL_RESULT(TWRC_FAILURE, t.cc, Run(MSG_SET, t.cap, t.conType, container));
    EXPECT_EQ(0, std::memcmp(&before, &gScanSession, sizeof before));
}

INSTANTIATE_TEST_SUITE_P(Capabilities, RefusedChange, ::testing::ValuesIn(kRefused),
                         [](const ::testing::TestParamInfo<RefusedCase>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
