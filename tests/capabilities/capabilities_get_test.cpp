// What an application reads from a freshly opened source: every supported
// capability through MSG_GET, MSG_GETCURRENT, MSG_GETDEFAULT and
// MSG_QUERYSUPPORT, with the exact containers the source hands over.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "capabilities/open_source_fixture.h"

namespace {

// One row of expectations for a single capability right after MSG_OPENDS; every TEST_P in this
// file reads the same row, so one table change moves all four checks together.
struct GetCase {
    const char* name;
    TW_UINT16 cap;
    // Only MSG_GET answers in this kind; MSG_GETCURRENT and MSG_GETDEFAULT answer with a one value
    // for every row except the array row.
    TW_UINT16 conType;             // of MSG_GET
    TW_UINT16 itemType;
    // For an enumeration the order counts, because the whole vector is compared with the returned
    // items.
    std::vector<double> values;    // list; one value: {current}; range: {min, max, step}
    // For an enumeration this is the value found at CurrentIndex, not an index; for the array row
    // it is never read.
    double current;
    // The value MSG_GETDEFAULT reports, which can differ from the current one: Units is 5 now but
    // 0 by default, and FeederEnabled is 0 now but 1 by default.
    double preset;
    // Mask returned by MSG_QUERYSUPPORT; the refusal test reads bit 0x02 as MSG_SET and bit 0x10
    // as MSG_RESET, so 13 has neither, 15 has only 0x02 and 31 has both.
    TW_UINT16 operations;
};

// Held as doubles so it compares directly with Container::items; its 25 entries are the count
// TheSupportedListHasARowForEveryEntry asserts.
const std::vector<double> kSupportedCaps = {
    0x1005, 0x0103, 0x111F, 0x1120, 0x0100, 0x1111, 0x1112, 0x0102, 0x100F,
    0x0101, 0x112B, 0x111C, 0x1122, 0x1116, 0x1117, 0x1118, 0x1119, 0x0001,
    0x110C, 0x100B, 0x100E, 0x1002, 0x1003, 0x112C, 0x100D};

// After MSG_OPENDS: pixels as unit, 300 dpi, 24-bit colour, the whole bed,
// the simulator's empty feeder.
const GetCase kAfterOpen[] = {
    {"SupportedCaps", CAP_SUPPORTEDCAPS, TWON_ARRAY, TWTY_UINT16, kSupportedCaps, 0, 0, 13},
    {"XferMech", ICAP_XFERMECH, TWON_ENUMERATION, TWTY_UINT16, {0, 1, 2}, 0, 0, 31},
    {"PixelFlavor", ICAP_PIXELFLAVOR, TWON_ENUMERATION, TWTY_UINT16, {0}, 0, 0, 31},
    {"PlanarChunky", ICAP_PLANARCHUNKY, TWON_ENUMERATION, TWTY_UINT16, {0}, 0, 0, 13},
    {"Compression", ICAP_COMPRESSION, TWON_ENUMERATION, TWTY_UINT16, {0}, 0, 0, 31},
    {"PhysicalWidth", ICAP_PHYSICALWIDTH, TWON_ONEVALUE, TWTY_FIX32, {2549.75}, 2549.75, 2549.75, 13},
    {"PhysicalHeight", ICAP_PHYSICALHEIGHT, TWON_ONEVALUE, TWTY_FIX32, {3507.5}, 3507.5, 3507.5, 13},
    {"Units", ICAP_UNITS, TWON_ENUMERATION, TWTY_UINT16, {0, 1, 5}, 5, 0, 31},
    {"DeviceOnline", CAP_DEVICEONLINE, TWON_ONEVALUE, TWTY_BOOL, {1}, 1, 1, 13},
    {"PixelType", ICAP_PIXELTYPE, TWON_ENUMERATION, TWTY_UINT16, {0, 1, 2}, 2, 2, 31},
    {"BitDepth", ICAP_BITDEPTH, TWON_ENUMERATION, TWTY_UINT16, {24, 48}, 24, 24, 31},
    {"BitOrder", ICAP_BITORDER, TWON_ENUMERATION, TWTY_UINT16, {1, 0}, 1, 1, 13},
    {"SupportedSizes", ICAP_SUPPORTEDSIZES, TWON_ENUMERATION, TWTY_UINT16,
     {0, 1, 3, 5, 2, 7, 10, 4}, 0, 0, 31},
    {"XNativeResolution", ICAP_XNATIVERESOLUTION, TWON_ONEVALUE, TWTY_FIX32, {600}, 600, 600, 13},
    {"YNativeResolution", ICAP_YNATIVERESOLUTION, TWON_ONEVALUE, TWTY_FIX32, {600}, 600, 600, 13},
    {"XResolution", ICAP_XRESOLUTION, TWON_RANGE, TWTY_FIX32, {50, 9600, 1}, 300, 300, 31},
    {"YResolution", ICAP_YRESOLUTION, TWON_RANGE, TWTY_FIX32, {50, 9600, 1}, 300, 300, 31},
    {"XferCount", CAP_XFERCOUNT, TWON_ONEVALUE, TWTY_INT16, {-1}, -1, -1, 31},
    {"ImageFileFormat", ICAP_IMAGEFILEFORMAT, TWON_ENUMERATION, TWTY_UINT16, {2}, 2, 2, 31},
    {"Indicators", CAP_INDICATORS, TWON_ONEVALUE, TWTY_BOOL, {1}, 1, 1, 31},
    {"UiControllable", CAP_UICONTROLLABLE, TWON_ONEVALUE, TWTY_BOOL, {1}, 1, 1, 13},
    {"FeederEnabled", CAP_FEEDERENABLED, TWON_ONEVALUE, TWTY_BOOL, {0}, 0, 1, 15},
    {"FeederLoaded", CAP_FEEDERLOADED, TWON_ONEVALUE, TWTY_BOOL, {0}, 0, 1, 13},
    {"BitDepthReduction", ICAP_BITDEPTHREDUCTION, TWON_ENUMERATION, TWTY_UINT16, {0, 3}, 0, 0, 31},
    {"PaperDetectable", CAP_PAPERDETECTABLE, TWON_ONEVALUE, TWTY_BOOL, {1}, 1, 1, 13},
};

// Sizes of the blocks the source allocates: arrays and enumerations carry one spare byte.
size_t ExpectedBlockSize(TW_UINT16 conType, TW_UINT16 itemType, size_t count) {
    // Worked example: the supported-capabilities array with two-byte UINT16 items is 6 + 25 * 2 +
    // 1 = 57 bytes, and XferMech's three-item enumeration is 14 + 3 * 2 + 1 = 21.
    switch (conType) {
    case TWON_ONEVALUE:
        return 6 + ItemSize(itemType);
    case TWON_ENUMERATION:
        return 14 + count * ItemSize(itemType) + 1;
    case TWON_ARRAY:
        return 6 + count * ItemSize(itemType) + 1;
    default:
        // Any other kind is treated as a range, whose block has a fixed size independent of its
        // items.
        return 22;
    }
}

void ExpectValue(TW_UINT16 itemType, double expected, double actual, const char* what) {
    // TW_FIX32 carries a fraction in steps of kFix32Step, so a round trip can differ by up to one
    // step; integer types must match exactly.
    if (itemType == TWTY_FIX32)
        EXPECT_NEAR(expected, actual, kFix32Step) << what;
    else
        EXPECT_EQ(expected, actual) << what;
}

// Checks everything a one-value container must get right, not only the number: kind, item type,
// exact block size and movable memory.
void ExpectOneValue(const Container& c, TW_UINT16 itemType, double expected) {
    EXPECT_EQ(TWON_ONEVALUE, c.conType);
    EXPECT_EQ(itemType, c.itemType);
    EXPECT_EQ(ExpectedBlockSize(TWON_ONEVALUE, itemType, 1), c.blockSize);
    EXPECT_TRUE(c.movable);
    // ASSERT rather than EXPECT stops the test before items[0] is read when the list is empty.
    ASSERT_EQ(1u, c.items.size());
    ExpectValue(itemType, expected, c.items[0], "one value");
}

// The base fixture opens the source before each test, so every row starts from the state
// MSG_OPENDS leaves.
class AfterOpen : public OpenSourceTestBase<::testing::TestWithParam<GetCase>> {};

TEST_P(AfterOpen, GetBuildsTheRowsContainer) {
    const GetCase& t = GetParam();
    Container c;
    ASSERT_EQ(kSuccess, client.Capability(MSG_GET, t.cap, &c));
    EXPECT_EQ(t.conType, c.conType);
    EXPECT_EQ(t.itemType, c.itemType);
    EXPECT_TRUE(c.movable) << "containers are movable global memory";
    // Each container kind is checked by its own fields: a range by its five numbers, a one value
    // by its single item, and an enumeration or array by its whole list.
    switch (t.conType) {
    case TWON_RANGE:
        EXPECT_EQ(22u, c.blockSize);
        ExpectValue(t.itemType, t.values[0], c.minValue, "min");
        ExpectValue(t.itemType, t.values[1], c.maxValue, "max");
        ExpectValue(t.itemType, t.values[2], c.stepSize, "step");
        ExpectValue(t.itemType, t.preset, c.defaultValue, "default");
        ExpectValue(t.itemType, t.current, c.currentValue, "current");
        break;
    case TWON_ONEVALUE:
        ExpectOneValue(c, t.itemType, t.current);
        break;
    default:
        EXPECT_EQ(ExpectedBlockSize(t.conType, t.itemType, t.values.size()), c.blockSize);
        EXPECT_EQ(t.values, c.items);
        // Both indices are bounded before they index items, so a bad index fails the test instead
        // of reading past the vector.
        if (t.conType == TWON_ENUMERATION && !c.items.empty()) {
            ASSERT_LT(c.currentIndex, c.items.size());
            ASSERT_LT(c.defaultIndex, c.items.size());
            EXPECT_EQ(t.current, c.items[c.currentIndex]);
            EXPECT_EQ(t.preset, c.items[c.defaultIndex]);
        }
        break;
    }
}

TEST_P(AfterOpen, GetCurrentAndDefaultGiveOneValues) {
    const GetCase& t = GetParam();
    // SCOPED_TRACE names the message, because a failure would otherwise look the same for both
    // passes.
    for (TW_UINT16 msg : {MSG_GETCURRENT, MSG_GETDEFAULT}) {
        SCOPED_TRACE(msg == MSG_GETCURRENT ? "MSG_GETCURRENT" : "MSG_GETDEFAULT");
        Container c;
        ASSERT_EQ(kSuccess, client.Capability(msg, t.cap, &c));
        if (t.conType == TWON_ARRAY) {  // the supported-capabilities list answers all three
            EXPECT_EQ(TWON_ARRAY, c.conType);
            EXPECT_EQ(t.values, c.items);
            EXPECT_EQ(ExpectedBlockSize(TWON_ARRAY, t.itemType, t.values.size()), c.blockSize);
            continue;
        }
        // Every non-array row collapses to a one value here, even enumerations and ranges; e.g.
        // PixelType gives 2 for both messages, FeederEnabled gives 0 for current and 1 for
        // default.
        ExpectOneValue(c, t.itemType, msg == MSG_GETCURRENT ? t.current : t.preset);
    }
}

TEST_P(AfterOpen, QuerySupportGivesTheOperations) {
    const GetCase& t = GetParam();
    Container c;
    ASSERT_EQ(kSuccess, client.Capability(MSG_QUERYSUPPORT, t.cap, &c));
    // The operations mask always comes back as one UINT32 value, whatever the capability's own
    // item type.
    ExpectOneValue(c, TWTY_UINT32, t.operations);
}

TEST_P(AfterOpen, OperationsOutsideTheRowAreRefused) {
    const GetCase& t = GetParam();
    const Outcome refused = Failure(TWCC_CAPBADOPERATION);
    // The proposal carries the row's own current value, so a refusal can only come from the
    // operation, never from the value.
    TW_CAPABILITY capability{t.cap, TWON_ONEVALUE, MakeOneValue(t.itemType, t.current)};
    if (!(t.operations & 0x02)) {
        EXPECT_EQ(refused, client.Call(DG_CONTROL, DAT_CAPABILITY, MSG_SET, &capability));
    }
    // The container is freed whether or not MSG_SET was sent, since the application keeps
    // ownership of it either way.
    GlobalFree(capability.hContainer);
    if (!(t.operations & 0x10)) {
        EXPECT_EQ(refused, client.Capability(MSG_RESET, t.cap));
    }
}

// Test names come from the row names, so each name must be unique and a valid identifier.
INSTANTIATE_TEST_SUITE_P(Capabilities, AfterOpen, ::testing::ValuesIn(kAfterOpen),
                         [](const ::testing::TestParamInfo<GetCase>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(OpenSourceTest, TheSupportedListHasARowForEveryEntry) {
    Container list;
    ASSERT_EQ(kSuccess, client.Capability(MSG_GET, CAP_SUPPORTEDCAPS, &list));
    // The count is pinned separately, so a capability added to or dropped from the list fails here
    // even when every listed entry has a row.
    ASSERT_EQ(25u, list.items.size());
    std::vector<double> tested;
    // Stored as doubles to compare directly with the list's items.
    for (const GetCase& t : kAfterOpen) tested.push_back(t.cap);
    for (double cap : list.items) {
        EXPECT_NE(tested.end(), std::find(tested.begin(), tested.end(), cap)) << cap;
    }
}

// Two different refusals: an unsupported capability gives TWCC_BADCAP for every capability
// message, while a message that is no capability operation gives TWCC_BADPROTOCOL even for a
// supported capability.
TEST_F(OpenSourceTest, UnsupportedCapabilitiesAndMessagesAreRefused) {
    const TW_UINT16 unsupported[] = {CAP_DUPLEX, CAP_AUTOFEED, ICAP_BRIGHTNESS, 0x8001};
    for (TW_UINT16 cap : unsupported) {
        SCOPED_TRACE(cap);
        for (TW_UINT16 msg : {MSG_GET, MSG_GETCURRENT, MSG_GETDEFAULT, MSG_QUERYSUPPORT, MSG_RESET}) {
            EXPECT_EQ(Failure(TWCC_BADCAP), client.Capability(msg, cap));
        }
    }
    for (TW_UINT16 msg : {MSG_GETFIRST, MSG_GETNEXT, MSG_NULL, MSG_ENABLEDS}) {
        SCOPED_TRACE(msg);
        EXPECT_EQ(Failure(TWCC_BADPROTOCOL), client.Capability(msg, ICAP_PIXELTYPE));
    }
}

// Only failure with some non-success condition is required for null data; the exact code is not
// pinned.
TEST_F(OpenSourceTest, NullDataIsRefusedWithoutHarm) {
    for (TW_UINT16 msg : {MSG_GET, MSG_GETCURRENT, MSG_GETDEFAULT, MSG_QUERYSUPPORT, MSG_SET, MSG_RESET}) {
        SCOPED_TRACE(msg);
        const Outcome outcome = client.Call(DG_CONTROL, DAT_CAPABILITY, msg, nullptr);
        EXPECT_EQ(TWRC_FAILURE, outcome.rc);
        EXPECT_NE(TWCC_SUCCESS, outcome.cc);
    }
    // Pixel type still reads 2, its value after MSG_OPENDS, so no null message changed the
    // session.
    EXPECT_EQ(2, client.Current(ICAP_PIXELTYPE));
}

}  // namespace
