// The Image Quality page as far as it goes here: created with all its
// controls, showing the settings, and showing the controls the image type
// and the correction mode allow.
#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>

#include "page_fixture.h"
#include "resources/resource.h"
#include "ui/dialog_messages.h"
#include "ui/scan_pages.h"

namespace {

struct FieldCase {
    const char* name;
    int16_t imageType;
    int control;
    const char* typed;
    const char* shown;
    // When this is null, the threshold and the trackbar are checked instead of a level field.
    int16_t LevelRecord::*level;  // null: the threshold
    int16_t value;
};

// After Enter, input and output highlights are held one above their shadows and shadows one below
// their highlights. The midtone is read as a decimal: blanks and a plus sign are allowed, reading
// stops at the first other character, it is cut to two decimals and held in 0.10..10.00. Text
// without a number leaves 1.00. An empty field reads 0, and the threshold is held in 1..255.
const FieldCase kFieldCases[] = {
    {"highlight_above_shadow", kImageColor24, IDC_QUALITY_INPUT_HIGHLIGHT, "0", "1", &LevelRecord::inputHighlight, 1},
    {"shadow_below_highlight", kImageColor24, IDC_QUALITY_INPUT_SHADOW, "300", "254", &LevelRecord::inputShadow, 254},
    {"midtone_too_small", kImageColor24, IDC_QUALITY_MIDTONE, "0.05", "0.10", &LevelRecord::midtone, 10},
    {"midtone_too_large", kImageColor24, IDC_QUALITY_MIDTONE, "12", "10.00", &LevelRecord::midtone, 1000},
    {"midtone_extra_digits", kImageColor24, IDC_QUALITY_MIDTONE, "1.239", "1.23", &LevelRecord::midtone, 123},
    {"midtone_one_digit", kImageColor24, IDC_QUALITY_MIDTONE, "1.5", "1.50", &LevelRecord::midtone, 150},
    {"midtone_stops_at_text", kImageColor24, IDC_QUALITY_MIDTONE, "2x7", "2.00", &LevelRecord::midtone, 200},
    {"midtone_no_number", kImageColor24, IDC_QUALITY_MIDTONE, "ab", "1.00", &LevelRecord::midtone, 100},
    {"midtone_comma_stops", kImageColor24, IDC_QUALITY_MIDTONE, "1,5", "1.00", &LevelRecord::midtone, 100},
    {"midtone_blanks_and_sign", kImageColor24, IDC_QUALITY_MIDTONE, " \t+3.5", "3.50", &LevelRecord::midtone, 350},
    {"midtone_negative", kImageColor24, IDC_QUALITY_MIDTONE, "-2", "0.10", &LevelRecord::midtone, 10},
    {"midtone_second_point_stops", kImageColor24, IDC_QUALITY_MIDTONE, "2.5.7", "2.50", &LevelRecord::midtone, 250},
    {"midtone_point_only", kImageColor24, IDC_QUALITY_MIDTONE, ".", "1.00", &LevelRecord::midtone, 100},
    {"output_highlight_above_shadow", kImageColor24, IDC_QUALITY_OUTPUT_HIGHLIGHT, "0", "1",
     &LevelRecord::outputHighlight, 1},
    {"output_shadow", kImageColor24, IDC_QUALITY_OUTPUT_SHADOW, "12", "12", &LevelRecord::outputShadow, 12},
    {"output_shadow_empty", kImageColor24, IDC_QUALITY_OUTPUT_SHADOW, "", "0", &LevelRecord::outputShadow, 0},
    {"threshold_zero", kImageLineArt, IDC_QUALITY_THRESHOLD_FIELD, "0", "1", nullptr, 1},
    {"threshold_large", kImageLineArt, IDC_QUALITY_THRESHOLD_FIELD, "999", "255", nullptr, 255},
    {"threshold", kImageLineArt, IDC_QUALITY_THRESHOLD_FIELD, "128", "128", nullptr, 128},
};

class QualityFieldTest : public PageTest, public ::testing::WithParamInterface<FieldCase> {};

TEST_P(QualityFieldTest, EnterCommitsTheValueHeldInItsRange) {
    const FieldCase& c = GetParam();
    settings.imageType = c.imageType;
    Open(CreateImageQualityPage);
    Type(c.control, c.typed);
    PressEnter(c.control);
    EXPECT_EQ(TextOf(c.control), c.shown);
    // Every case edits channel 0, the default level channel.
    if (c.level) {
        EXPECT_EQ(settings.levels[0].*c.level, c.value);
    } else {
        EXPECT_EQ(settings.threshold, c.value);
        // The trackbar must follow a threshold typed into the field.
        EXPECT_EQ(SendMessageA(Item(IDC_QUALITY_TRACKBAR), TBM_GETPOS, 0, 0), c.value);
    }
}

INSTANTIATE_TEST_SUITE_P(Quality, QualityFieldTest, ::testing::ValuesIn(kFieldCases),
                         [](const ::testing::TestParamInfo<FieldCase>& info) { return info.param.name; });

using QualityPageTest = PageTest;

TEST_F(QualityPageTest, ValidationCommitsEveryPendingField) {
    settings.levelChannel = 1;
    Open(CreateImageQualityPage);
    // Neither field gets Enter, so only validation can commit them.
    Type(IDC_QUALITY_INPUT_SHADOW, "20");
    Type(IDC_QUALITY_OUTPUT_HIGHLIGHT, "200");
    EXPECT_EQ(Validate(), 1);
    EXPECT_EQ(settings.levels[1].inputShadow, 20);
    EXPECT_EQ(settings.levels[1].outputHighlight, 200);
    // The typed values went to channel 1 alone.
    EXPECT_EQ(settings.levels[0].inputShadow, 0);
    EXPECT_GE(gPreviewMessages.Of(UM_REPROCESS), 2);
}

TEST_F(QualityPageTest, TheTrackBarSetsTheThresholdAndRebuildsAtTheEnd) {
    settings.imageType = kImageLineArt;
    Open(CreateImageQualityPage);
    HWND bar = Item(IDC_QUALITY_TRACKBAR);
    SendMessageA(bar, TBM_SETPOS, TRUE, 77);
    // A thumb-track notification must update the threshold and its field at once.
    SendMessageA(page, WM_HSCROLL, MAKEWPARAM(TB_THUMBTRACK, 77), reinterpret_cast<LPARAM>(bar));
    EXPECT_EQ(settings.threshold, 77);
    EXPECT_EQ(TextOf(IDC_QUALITY_THRESHOLD_FIELD), "77");
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&message);
    EXPECT_EQ(gPreviewMessages.Of(UM_REPROCESS), 0);
    // Only the end of tracking may ask the preview for a rebuild, and it asks exactly once.
    SendMessageA(page, WM_HSCROLL, MAKEWPARAM(TB_ENDTRACK, 0), reinterpret_cast<LPARAM>(bar));
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&message);
    EXPECT_EQ(gPreviewMessages.Of(UM_REPROCESS), 1);
}

TEST_F(QualityPageTest, HasEveryControl) {
    Open(CreateImageQualityPage);
    for (int control : {1140, 1200, 1141, 1218, 1219, 1221, 1060, 1052, 1177, 1063, 1065, 1067, 1220, 1056, 1057,
                        1055, 1209, 1058, 1059, 1222, 1089, 1044}) {
        EXPECT_NE(Item(control), nullptr) << control;
    }
    EXPECT_EQ(TextOf(IDC_QUALITY_RESET), "&Reset");
    EXPECT_EQ(TextOf(IDC_QUALITY_AUTO), "I&mage Auto Correction");
}

TEST_F(QualityPageTest, ShowsTheLevelsOfTheChannel) {
    settings.levels[2] = LevelRecord{240, 12, 150, 5, 250};
    settings.levelChannel = 2;
    Open(CreateImageQualityPage);
    // Channel 2 appears as "Green" in the list, and its midtone of 150 shows as "1.50".
    EXPECT_EQ(SelectedText(IDC_QUALITY_CHANNEL), "Green");
    EXPECT_EQ(TextOf(IDC_QUALITY_INPUT_HIGHLIGHT), "240");
    EXPECT_EQ(TextOf(IDC_QUALITY_INPUT_SHADOW), "12");
    EXPECT_EQ(TextOf(IDC_QUALITY_MIDTONE), "1.50");
    EXPECT_EQ(TextOf(IDC_QUALITY_OUTPUT_SHADOW), "5");
    EXPECT_EQ(TextOf(IDC_QUALITY_OUTPUT_HIGHLIGHT), "250");
    Choose(IDC_QUALITY_CHANNEL, 0);
    EXPECT_EQ(settings.levelChannel, 0);
    // Choosing channel 0 shows that channel's default record, with midtone 1.00.
    EXPECT_EQ(TextOf(IDC_QUALITY_MIDTONE), "1.00");
}

TEST_F(QualityPageTest, GrayscaleLeavesOnlyTheCompositeChannel) {
    settings.imageType = kImageGray;
    // Channel 3 does not exist for grayscale. The page must fall back to the composite channel and
    // store 0 for both the level and the curve channel.
    settings.levelChannel = 3;
    Open(CreateImageQualityPage);
    EXPECT_EQ(ListCount(IDC_QUALITY_CHANNEL), 1);
    EXPECT_EQ(SelectedText(IDC_QUALITY_CHANNEL), "RGB");
    EXPECT_EQ(settings.levelChannel, 0);
    EXPECT_EQ(settings.curveChannel, 0);
}

TEST_F(QualityPageTest, LineArtShowsOnlyTheThresholdGroup) {
    settings.imageType = kImageLineArt;
    settings.threshold = 400;  // out of range: held at 255
    Open(CreateImageQualityPage);
    EXPECT_FALSE(Shown(IDC_QUALITY_INPUT_HIGHLIGHT));
    EXPECT_FALSE(Shown(IDC_QUALITY_GRAPH));
    EXPECT_FALSE(Shown(IDC_QUALITY_CHANNEL));
    EXPECT_TRUE(Shown(IDC_QUALITY_TRACKBAR));
    EXPECT_TRUE(Shown(IDC_QUALITY_THRESHOLD_FIELD));
    EXPECT_EQ(settings.threshold, 255);
    EXPECT_EQ(TextOf(IDC_QUALITY_THRESHOLD_FIELD), "255");
    // The trackbar also holds 255 and starts its range at 1, matching the field's 1..255 rule.
    EXPECT_EQ(SendMessageA(Item(IDC_QUALITY_TRACKBAR), TBM_GETPOS, 0, 0), 255);
    EXPECT_EQ(SendMessageA(Item(IDC_QUALITY_TRACKBAR), TBM_GETRANGEMIN, 0, 0), 1);
}

TEST_F(QualityPageTest, WithoutAPreviewAutoCorrectionIsOffAndDisabled) {
    // The preview is not available (0 from DefaultSettings), so a stored automatic correction is
    // turned off when the page opens.
    settings.autoCorrection = 1;
    Open(CreateImageQualityPage);
    EXPECT_EQ(settings.autoCorrection, 0);
    EXPECT_FALSE(Enabled(IDC_QUALITY_AUTO));
    EXPECT_EQ(IsDlgButtonChecked(page, IDC_QUALITY_MANUAL), BST_CHECKED);
}

TEST_F(QualityPageTest, AutoCorrectionDisablesTheLevels) {
    // With a preview available, the automatic button can be used.
    settings.previewAvailable = 1;
    Open(CreateImageQualityPage);
    Click(IDC_QUALITY_AUTO);
    EXPECT_EQ(settings.autoCorrection, 1);
    EXPECT_FALSE(Enabled(IDC_QUALITY_INPUT_HIGHLIGHT));
    // In automatic mode the level fields are disabled and the input strip is hidden. Switching
    // back to manual enables them again.
    EXPECT_FALSE(Shown(IDC_QUALITY_INPUT_STRIP));
    Click(IDC_QUALITY_MANUAL);
    EXPECT_EQ(settings.autoCorrection, 0);
    EXPECT_TRUE(Enabled(IDC_QUALITY_INPUT_HIGHLIGHT));
}

TEST_F(QualityPageTest, AutoExposureWithErrorDiffusionDisablesAllButDefaults) {
    settings.imageType = kImageDiffusion;
    settings.autoExposure = 1;
    settings.previewAvailable = 1;
    Open(CreateImageQualityPage);
    // Each listed control must be disabled, while the defaults button alone stays enabled.
    for (int control : {1140, 1141, 1052, 1055, 1056, 1057, 1058, 1059, 1060, 1065, 1067, 1089, 1177, 1218, 1219,
                        1221}) {
        EXPECT_FALSE(Enabled(control)) << control;
    }
    EXPECT_TRUE(Enabled(IDC_PAGE_DEFAULTS));
}

TEST_F(QualityPageTest, ResetRestoresLevelsAndCurves) {
    // Channel 1's levels and channel 3's tone curve are changed, so the reset must restore them.
    settings.levels[1] = LevelRecord{200, 20, 300, 10, 240};
    settings.toneCurves[3].table[10] = 99;
    settings.toneCurves[3].points[128] = 200;
    Open(CreateImageQualityPage);
    Click(IDC_QUALITY_RESET);
    EXPECT_EQ(settings.levels[1].inputHighlight, 255);
    EXPECT_EQ(settings.levels[1].midtone, 100);
    // The curve's table returns to the identity, the changed point is cleared to -1, and the end
    // point keeps 255, as DefaultSettings builds them.
    EXPECT_EQ(settings.toneCurves[3].table[10], 10);
    EXPECT_EQ(settings.toneCurves[3].points[128], -1);
    EXPECT_EQ(settings.toneCurves[3].points[255], 255);
}

}  // namespace
