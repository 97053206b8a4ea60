// The main dialog's numbers: readouts in every unit, the data size with the
// worked examples, the size limit of a scan, the template for the owner's
// character set and the help context of each tab.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "settings/settings_store.h"
#include "ui/scan_dialog_readouts.h"

namespace {

// Starts from the dialog's reset record, so each test changes only the fields it sets.
std::unique_ptr<ScanDialogSettings> Defaults() {
    std::unique_ptr<ScanDialogSettings> s(new ScanDialogSettings());
    ResetDialogRecord(s.get());
    return s;
}

std::string Size(const ScanDialogSettings* s, int percent = 0) {
    char text[32] = "unchanged";
    if (!FormatDataSize(s, percent, "%sMB", "%sKB", text, sizeof text)) return "<none>";
    return text;
}

// The same figure the dialog's readout shows for this stored mode at 600 dpi.
TEST(DataSize, TheDefaultAreaAt600DpiInColourIs96Point3Megabytes) {
    auto s = Defaults();
    s->resolution = 600;
    EXPECT_EQ(Size(s.get()), "96.3MB");
}

TEST(DataSize, TheDefaultAreaAt50DpiIs685Point4Kilobytes) {
    auto s = Defaults();
    s->resolution = 50;
    // The whole part is taken of the line's words: with the real number of
    // words the text would say 686.8KB.
    EXPECT_EQ(Size(s.get()), "685.4KB");
}

struct SizeCase {
    int16_t type;
    int32_t dpi;
    int percent;
    int16_t rotation;
    AreaRect area;
    const char* expected;
};

class DataSizeTable : public ::testing::TestWithParam<SizeCase> {};

TEST_P(DataSizeTable, FollowsTypePercentAndRotation) {
    const SizeCase& c = GetParam();
    auto s = Defaults();
    s->imageType = c.type;
    s->resolution = c.dpi;
    s->rotation = c.rotation;
    s->area = c.area;
    EXPECT_EQ(Size(s.get(), c.percent), c.expected);
}

// Each 1-inch case has 100 lines. Lines are padded to 32-bit words, and 1KB is 1024 bytes.
// Colour24: 100 × 3 = 300 bytes a line, and 30000 bytes give 29.3KB. Line art: 100 bits fill 4
// words, and 16 × 100 = 1600 bytes give 1.6KB. At 200 percent, colour24 gives 117.2KB, four times
// 29.3. At 1200 dpi, 3600 × 1200 = 4320000 bytes switch to megabytes of 1048576: 4.1MB. A 12-unit
// square is one pixel of 4 bytes and is still shown as 0.0KB.
INSTANTIATE_TEST_SUITE_P(
    Cases, DataSizeTable,
    ::testing::Values(
        // 1 inch square at 100 dpi: lines of 100 pixels.
        SizeCase{kImageLineArt, 100, 0, 0, {0, 0, 1200, 1200}, "1.6KB"},
        SizeCase{kImageDiffusion, 100, 0, 0, {0, 0, 1200, 1200}, "1.6KB"},
        SizeCase{kImageGray, 100, 0, 0, {0, 0, 1200, 1200}, "9.8KB"},
        SizeCase{kImagePalette, 100, 0, 0, {0, 0, 1200, 1200}, "9.8KB"},
        SizeCase{kImageColor24, 100, 0, 0, {0, 0, 1200, 1200}, "29.3KB"},
        SizeCase{kImageColor48, 100, 0, 0, {0, 0, 1200, 1200}, "58.6KB"},
        SizeCase{kImageColor24, 100, 200, 0, {0, 0, 1200, 1200}, "117.2KB"},
        // 100.8 pixels a line of 8 bits are 26 words; turned, 100 are 25.
        SizeCase{kImageGray, 100, 0, 0, {0, 0, 1210, 1200}, "10.2KB"},
        SizeCase{kImageGray, 100, 0, 1, {0, 0, 1210, 1200}, "9.8KB"},
        SizeCase{kImageGray, 100, 0, 2, {0, 0, 1210, 1200}, "9.8KB"},
        SizeCase{kImageGray, 100, 0, 3, {0, 0, 1210, 1200}, "10.2KB"},
        SizeCase{kImageColor24, 1200, 0, 0, {0, 0, 1200, 1200}, "4.1MB"},
        SizeCase{kImageGray, 100, 0, 0, {0, 0, 12, 12}, "0.0KB"}));

// A type with no size makes FormatDataSize return false, so the buffer's starting text is never
// shown.
TEST(DataSize, AnUnknownTypeHasNoSize) {
    auto s = Defaults();
    s->imageType = 2;
    EXPECT_EQ(Size(s.get()), "<none>");
}

struct UnitCase {
    int unit;
    const char* abbreviation;
    const char* width;   // of the default area, 10199 units, at 300 dpi
    const char* height;  // 13200 units
};

class ReadoutUnits : public ::testing::TestWithParam<UnitCase> {};

// AreaUnitsIn converts area units, 1200 to the inch, into the unit; the dpi matters only for
// pixels. 10199 units are 8.499 inches: 8.50in, 21.59cm, 215.88mm, 51.00pc at 6 to the inch, and
// 611.94pt at 72 to the inch. At 300 dpi they are 2549.75 pixels, shown cut to 2549px.
TEST_P(ReadoutUnits, ShowTheDefaultArea) {
    const UnitCase& c = GetParam();
    char text[64];
    FormatLength(AreaUnitsIn(c.unit, 10199, 300), c.unit, c.abbreviation, text, sizeof text);
    EXPECT_STREQ(text, c.width);
    FormatLength(AreaUnitsIn(c.unit, 13200, 300), c.unit, c.abbreviation, text, sizeof text);
    EXPECT_STREQ(text, c.height);
}

// Unit indices follow the dialog's unit list: 0 inch, 1 cm, 2 mm, 3 pixel, 4 pica, 5 point.
INSTANTIATE_TEST_SUITE_P(Cases, ReadoutUnits,
                         ::testing::Values(UnitCase{0, "in", "8.50in", "11.00in"},
                                           UnitCase{1, "cm", "21.59cm", "27.94cm"},
                                           UnitCase{2, "mm", "215.88mm", "279.40mm"},
                                           UnitCase{3, "px", "2549px", "3300px"},
                                           UnitCase{4, "pc", "51.00pc", "66.00pc"},
                                           UnitCase{5, "pt", "611.94pt", "792.00pt"}));

struct LimitCase {
    int32_t dpi;
    int32_t width;   // area units
    int32_t height;
    int16_t scale;
    bool tooLarge;
};

class SizeLimit : public ::testing::TestWithParam<LimitCase> {};

// ResetSessionDefaults must report 1 before ImageTooLarge is asked. Pixels are area × dpi / 1200,
// scaled by the percent.
TEST_P(SizeLimit, RefusesWhatCannotBeScanned) {
    const LimitCase& c = GetParam();
    auto s = Defaults();
    s->resolution = c.dpi;
    s->resolutionY = c.dpi;
    s->scalePercent = c.scale;
    s->area = {0, 0, c.width, c.height};
    std::unique_ptr<ScanSession> session(new ScanSession());
    ASSERT_EQ(ResetSessionDefaults(session.get()), 1);
    EXPECT_EQ(ImageTooLarge(s.get(), session.get()), c.tooLarge);
}

// The cases bracket each limit. 30720 pixels a line, or 30720 lines, are refused, while 28800 are
// taken. 15360 × 14400 pixels in all are refused, while 14400 × 12000 are taken. At 200 percent,
// 3840 units at 4800 dpi also reach 30720.
INSTANTIATE_TEST_SUITE_P(Cases, SizeLimit,
                         ::testing::Values(LimitCase{9600, 3840, 1200, 100, true},     // 30720 pixels a line
                                           LimitCase{9600, 3600, 600, 100, false},     // 28800 x 4800
                                           LimitCase{9600, 1200, 3840, 100, true},     // 30720 lines
                                           LimitCase{4800, 3840, 3600, 100, true},     // 15360 x 14400 pixels in all
                                           LimitCase{4800, 3600, 3000, 100, false},    // 14400 x 12000
                                           LimitCase{4800, 3840, 1200, 200, true},     // 30720 by the scale
                                           LimitCase{300, 10199, 14030, 100, false}));

// Only the Shift JIS character set gives template 1021; every other set tried gives 107.
TEST(DialogChoices, TheNarrowTemplateIsForShiftJisOnly) {
    EXPECT_EQ(MainDialogTemplate(SHIFTJIS_CHARSET), 1021);
    for (int set : {ANSI_CHARSET, DEFAULT_CHARSET, GB2312_CHARSET, HANGEUL_CHARSET, RUSSIAN_CHARSET})
        EXPECT_EQ(MainDialogTemplate(set), 107) << set;
}

// Each tab index has its own help context, a thousand apart.
TEST(DialogChoices, HelpContextsFollowTheTabs) {
    EXPECT_EQ(HelpContextForTab(0), 1000);
    EXPECT_EQ(HelpContextForTab(1), 2000);
    EXPECT_EQ(HelpContextForTab(2), 3000) << "Image Options";
}

}  // namespace
