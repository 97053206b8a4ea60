// Tone tables from level records and the fixed Auto Exposure table.
#include <gtest/gtest.h>

#include <cstdint>

#include "device/tone_table.h"

namespace {

struct Levels {
    int midtone, inputShadow, inputHighlight, outputShadow, outputHighlight;
};

// The argument order is fixed flag, table, midtone, input shadow and highlight, then output shadow
// and highlight. With a nonzero fixed flag the levels are ignored.
std::vector<uint8_t> Table(const Levels& l, int fixed = 0)
{
    std::vector<uint8_t> table(kToneTableSize);
    BuildToneTable(fixed, table.data(), l.midtone, l.inputShadow, l.inputHighlight, l.outputShadow,
                   l.outputHighlight);
    return table;
}

TEST(ToneTable, NeutralLevelsGiveTheIdentity)
{
    // Midtone 100 is the neutral value. Together with full input and output ranges it leaves every
    // entry unchanged.
    std::vector<uint8_t> table = Table({100, 0, 255, 0, 255});
    EXPECT_TRUE(ToneTableIsIdentity(table.data()));
    // Changing a single entry must break the identity, so the check looks at more than the ends.
    table[77] = 78;
    EXPECT_FALSE(ToneTableIsIdentity(table.data()));
}

TEST(ToneTable, MidtonesOutOfRangeAreTakenAsTheirLimits)
{
    struct Case {
        int midtone, sameAs;
    } cases[] = {{0, 180}, {10, 10}, {5, 10}, {-20, 10}, {999, 999}, {1500, 999}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.midtone);
        EXPECT_EQ(Table({c.midtone, 0, 255, 0, 255}), Table({c.sameAs, 0, 255, 0, 255}));
    }
    // This shows that 0 does not act as the neutral midtone.
    EXPECT_NE(Table({180, 0, 255, 0, 255}), Table({100, 0, 255, 0, 255}));
}

// Inputs at or below the input shadow give the output shadow, and inputs at or above the highlight
// give the output highlight. In between, with midtone 100, input 125 maps to (125 - 50) / 150 *
// 230 + 10 = 125.
TEST(ToneTable, LevelsClipAndRampTruncated)
{
    struct Case {
        Levels levels;
        int input;
        int output;
    } cases[] = {
        {{100, 50, 200, 10, 240}, 0, 10},     {{100, 50, 200, 10, 240}, 49, 10},
        {{100, 50, 200, 10, 240}, 50, 10},    {{100, 50, 200, 10, 240}, 125, 125},
        {{100, 50, 200, 10, 240}, 200, 240},  {{100, 50, 200, 10, 240}, 201, 240},
        {{100, 50, 200, 10, 240}, 255, 240},
        // midtone 200: exponent 1/2; 255 * sqrt(64 / 255) = 127.75
        {{200, 0, 255, 0, 255}, 64, 127},
        // midtone 50: exponent 2; 255 * (128 / 255)^2 = 64.25
        {{50, 0, 255, 0, 255}, 128, 64},
        // reversed output: 255 - 255 * (100 / 255) = 155
        {{100, 0, 255, 255, 0}, 100, 155},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "midtone " << c.levels.midtone << " input " << c.input);
        EXPECT_EQ(Table(c.levels)[size_t(c.input)], c.output);
    }
}

TEST(ToneTable, FixedTableIsTheAutoExposureCurve)
{
    // Whatever the levels say.
    std::vector<uint8_t> table = Table({300, 40, 90, 20, 30}, 1);
    // Levels that would otherwise give a steep, clipped table are overridden. Entries below 148
    // stay the identity, entries 148 to 189 follow the curve, and entries from 190 on are 255.
    for (int i = 0; i < 148; ++i) EXPECT_EQ(table[size_t(i)], i);
    const uint8_t curve[] = {149, 150, 151, 152, 154, 155, 156, 158, 159, 160, 162, 163, 165, 167,
                             168, 170, 172, 174, 175, 177, 179, 181, 184, 186, 188, 190, 193, 195,
                             198, 201, 204, 207, 210, 213, 217, 220, 224, 229, 233, 238, 243, 249};
    for (int i = 148; i < 190; ++i) EXPECT_EQ(table[size_t(i)], curve[i - 148]) << i;
    for (int i = 190; i < 256; ++i) EXPECT_EQ(table[size_t(i)], 255) << i;
}

}  // namespace
