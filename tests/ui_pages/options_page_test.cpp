// The Image Options page: its choices reach the settings, its pictures
// follow them, and its controls follow the image type and the transfer.
#include <gtest/gtest.h>

#include "page_fixture.h"
#include "resources/resource.h"
#include "ui/dialog_messages.h"
#include "ui/scan_pages.h"

namespace {

using OptionsPageTest = PageTest;

TEST_F(OptionsPageTest, ShowsItsTextsAndLists) {
    Open(CreateImageOptionsPage);
    EXPECT_EQ(TextOf(IDC_OPTIONS_SHARPNESS_LABEL), "Sharpn&ess");
    EXPECT_EQ(TextOf(IDC_OPTIONS_MIRROR), "&Inversion Image");
    ASSERT_EQ(ListCount(IDC_OPTIONS_SHARPNESS), 4);
    EXPECT_EQ(ListText(IDC_OPTIONS_SHARPNESS, 3), "Soft");
    ASSERT_EQ(ListCount(IDC_OPTIONS_ROTATION), 4);
    EXPECT_EQ(ListText(IDC_OPTIONS_ROTATION, 2), "90 degrees Counterclockwise");
    // DefaultSettings leaves sharpness and rotation at 0, the entries shown first.
    EXPECT_EQ(SelectedText(IDC_OPTIONS_SHARPNESS), "Normal");
    EXPECT_EQ(SelectedText(IDC_OPTIONS_ROTATION), "No Rotation");
}

TEST_F(OptionsPageTest, ChoicesReachTheSettings) {
    Open(CreateImageOptionsPage);
    // Choose selects by item value, not by list position.
    Choose(IDC_OPTIONS_SHARPNESS, 2);
    EXPECT_EQ(settings.sharpness, 2);
    Choose(IDC_OPTIONS_ROTATION, 1);
    EXPECT_EQ(settings.rotation, 1);
    EXPECT_EQ(gMainMessages.Of(UM_UPDATEREADOUT), 1);  // width and height swap in the readout
    Click(IDC_OPTIONS_MIRROR);
    Click(IDC_OPTIONS_FLIP);
    EXPECT_EQ(settings.mirror, 1);
    EXPECT_EQ(settings.flipVertical, 1);
    // Mirror and flip ask for no preview rebuild, while negative below asks for one.
    EXPECT_EQ(gPreviewMessages.Of(UM_REPROCESS), 0);
    Click(IDC_OPTIONS_NEGATIVE);
    EXPECT_EQ(settings.negative, 1);
    EXPECT_EQ(IsDlgButtonChecked(page, IDC_OPTIONS_NEGATIVE), BST_CHECKED);
    EXPECT_EQ(gPreviewMessages.Of(UM_REPROCESS), 1);
    // A second click clears the choice again.
    Click(IDC_OPTIONS_MIRROR);
    EXPECT_EQ(settings.mirror, 0);
    EXPECT_EQ(IsDlgButtonChecked(page, IDC_OPTIONS_MIRROR), BST_UNCHECKED);
}

TEST_F(OptionsPageTest, PicturesSelectTheNextEntryAndWrapAround) {
    // Both start near the end of their four-entry lists. Sharpness 3 is last and wraps to 0, and
    // rotation 2 takes two clicks, 3 then 0, to wrap.
    settings.sharpness = 3;
    settings.rotation = 2;
    Open(CreateImageOptionsPage);
    Click(IDC_OPTIONS_SHARPNESS_PICTURE);
    EXPECT_EQ(settings.sharpness, 0);
    EXPECT_EQ(SelectedText(IDC_OPTIONS_SHARPNESS), "Normal");
    Click(IDC_OPTIONS_ROTATION_PICTURE);
    Click(IDC_OPTIONS_ROTATION_PICTURE);
    EXPECT_EQ(settings.rotation, 0);
}

TEST_F(OptionsPageTest, BlackImagesHideMirrorAndFlip) {
    settings.imageType = kImageLineArt;
    Open(CreateImageOptionsPage);
    EXPECT_FALSE(Shown(IDC_OPTIONS_MIRROR));
    EXPECT_FALSE(Shown(IDC_OPTIONS_FLIP));
    EXPECT_FALSE(Enabled(IDC_OPTIONS_SHARPNESS));
    EXPECT_FALSE(Enabled(IDC_OPTIONS_SHARPNESS_LABEL));
    EXPECT_TRUE(Enabled(IDC_OPTIONS_NEGATIVE));
    settings.imageType = kImageColor24;
    // UM_REFRESH makes the page read the image type again and restore the controls it hid or
    // disabled.
    SendMessageA(page, UM_REFRESH, 0, 0);
    EXPECT_TRUE(Shown(IDC_OPTIONS_MIRROR));
    EXPECT_TRUE(Enabled(IDC_OPTIONS_SHARPNESS));
}

TEST_F(OptionsPageTest, AMemoryTransferApplicationCannotRotateOrFlip) {
    // With transfer mechanism 2, the rotation controls and flip are disabled, while mirror and
    // sharpness stay enabled.
    settings.transferMechanism = 2;
    Open(CreateImageOptionsPage);
    EXPECT_FALSE(Enabled(IDC_OPTIONS_ROTATION));
    EXPECT_FALSE(Enabled(IDC_OPTIONS_ROTATION_LABEL));
    EXPECT_FALSE(Enabled(IDC_OPTIONS_FLIP));
    EXPECT_FALSE(Enabled(IDC_OPTIONS_ROTATION_PICTURE));
    EXPECT_TRUE(Enabled(IDC_OPTIONS_MIRROR));
    EXPECT_TRUE(Enabled(IDC_OPTIONS_SHARPNESS));
}

TEST_F(OptionsPageTest, DeepColorDisablesTheWholePage) {
    settings.imageType = kImageColor48;
    Open(CreateImageOptionsPage);
    // Each of these controls must be disabled, while the defaults button alone is checked to stay
    // enabled.
    for (int control : {1059, 1060, 1061, 1062, 1063, 1091, 1092}) EXPECT_FALSE(Enabled(control)) << control;
    EXPECT_TRUE(Enabled(IDC_PAGE_DEFAULTS));
}

TEST_F(OptionsPageTest, ValidatesWithOneAndDefaultsRepaintThePreview) {
    Open(CreateImageOptionsPage);
    // Validation returns 1 with the default settings unchanged.
    EXPECT_EQ(Validate(), 1);
    Click(IDC_PAGE_DEFAULTS);
    EXPECT_GE(gPreviewMessages.Of(UM_REPAINTPREVIEW), 1);
    EXPECT_GE(gMainMessages.Of(UM_REFRESH), 1);
}

}  // namespace
