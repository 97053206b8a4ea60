// The User Settings size dialog driven through its window: the original's
// size, the shared percentage across units, the data size, the combined
// check of resolution and percentage, and the page's "User Settings" entry.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "page_fixture.h"
#include "resources/ids_aux_dialogs.h"
#include "resources/resource.h"
#include "support/modal_dialog_driver.h"
#include "ui/committing_edit.h"
#include "ui/dialog_messages.h"
#include "ui/scan_pages.h"
#include "ui/user_settings_dialogs.h"

namespace {

using CustomSizeTest = PageTest;

// Presses Enter in a typed field without waiting for the box it may open.
void PostEnter(DialogRemote& dialog, int control) {
    // Posting both keys returns at once, so the caller can answer a refusal box afterwards. The
    // key-up lParam also sets bits 30 and 31.
    PostMessageA(dialog.Item(control), WM_KEYDOWN, VK_RETURN, 0x001C0001);
    PostMessageA(dialog.Item(control), WM_KEYUP, VK_RETURN, 0xC01C0001);
}

TEST_F(CustomSizeTest, OpensWithTheOriginalAndTheOutputAtTheStoredPercentage) {
    // Letter at 300 dpi: 10199 x 13200 area units.
    std::string title, width, height, outWidth, outHeight, output, unit;
    bool helpShown = true;
    int units = 0;
    ModalDialogDriver driver(IDC_SIZE_OUTPUT_WIDTH, [&](DialogRemote& dialog) {
        title = dialog.Title();
        width = dialog.Text(IDC_SIZE_ORIGINAL_WIDTH);
        height = dialog.Text(IDC_SIZE_ORIGINAL_HEIGHT);
        outWidth = dialog.Text(IDC_SIZE_OUTPUT_WIDTH);
        outHeight = dialog.Text(IDC_SIZE_OUTPUT_HEIGHT);
        output = dialog.Text(IDC_SIZE_OUTPUT_GROUP);
        unit = dialog.Text(IDC_SIZE_WIDTH_UNIT);
        units = static_cast<int>(SendMessageA(dialog.Item(IDC_SIZE_HEIGHT_UNIT), CB_GETCOUNT, 0, 0));
        helpShown = dialog.Visible(IDC_SIZE_HELP);
        dialog.Press(IDCANCEL);
    });
    EXPECT_EQ(ShowCustomSizeDialog(mainDialog, &settings), 0);
    ASSERT_TRUE(driver.Ran());
    EXPECT_EQ(title, "User Settings");
    // 10199 / 1200 × 300 gives 2549.75, shown cut to 2549; 13200 / 1200 × 300 gives 3300.
    EXPECT_EQ(width, "2549 Pixels");
    EXPECT_EQ(height, "3300 Pixels");
    EXPECT_EQ(outWidth, "100");
    EXPECT_EQ(outHeight, "100");
    EXPECT_EQ(unit, "%");
    // The unit list has seven entries; index 6 is "%".
    EXPECT_EQ(units, 7);
    // 2549.75 pixels of 24 bits: 1913 words a line, 3300 lines.
    char size[32];
    // 1913 words × 4 bytes × 3300 lines / 1048576 is about 24.08, printed with one decimal.
    snprintf(size, sizeof size, "Output: %.1fMB", 1913.0 * 4 * 3300 / 1048576.0);
    EXPECT_EQ(output, size);
    EXPECT_FALSE(helpShown);
}

TEST_F(CustomSizeTest, TheOriginalFollowsTheDisplayUnit) {
    settings.displayUnit = 1;  // centimetres
    std::string width;
    ModalDialogDriver driver(IDC_SIZE_OUTPUT_WIDTH, [&](DialogRemote& dialog) {
        width = dialog.Text(IDC_SIZE_ORIGINAL_WIDTH);
        dialog.Press(IDCANCEL);
    });
    ShowCustomSizeDialog(mainDialog, &settings);
    ASSERT_TRUE(driver.Ran());
    EXPECT_EQ(width, "21.588 Centimeters");  // 10199 / 1200 * 2.54
}

// A width commit. In the unit indexes as ExpectedText lays them out, 0 is inches, 1 is
// centimetres, 2 is millimetres, 3 is pixels, 5 is points and 6 is percent. refused rows keep the
// percent at 100.
struct SizeCase {
    const char* name;
    int32_t resolution;
    int widthUnit;       // list index of the width's unit
    int heightUnit;
    const char* typed;   // into the width
    bool refused;        // message 1043, the width shows its previous value
    double percent;      // afterwards
};

// The output sides at 300 dpi are 8.49917 x 11 inches at 100 %.
const SizeCase kSizeCases[] = {
    {"percent", 300, 6, 6, "150", false, 150.0},
    {"pixels", 300, 3, 3, "5099", false, 5099 / 2549.75 * 100},
    {"inches_with_comma", 300, 0, 2, "4,25", false, 4.25 / (10199 / 1200.0) * 100},
    {"centimetres", 300, 1, 0, "10.795", false, 10.795 / 2.54 / (10199 / 1200.0) * 100},
    {"points", 300, 5, 4, "612", false, 612 / 72.0 / (10199 / 1200.0) * 100},
    {"below_25_percent", 300, 6, 6, "20", true, 100.0},
    {"above_400_percent", 300, 6, 6, "401", true, 100.0},
    {"pixels_too_small", 300, 3, 6, "300", true, 100.0},
    {"resolution_above_9600", 9600, 6, 6, "150", true, 100.0},
    {"resolution_below_50", 50, 6, 6, "90", true, 100.0},
    {"unparsable", 300, 6, 6, "x", false, 100.0},
};

// sideUnits / 1200 gives inches. Indexes up to 2 are printed with three decimals and cut to six
// characters, dropping a trailing dot, so 215.8788 mm shows as "215.87". The other indexes are
// rounded half up to whole numbers.
std::string ExpectedText(double percent, int unit, double sideUnits, int32_t resolution) {
    const double inches = sideUnits / 1200.0 * percent / 100.0;
    const double values[7] = {inches, inches * 2.54, inches * 25.4, inches * resolution, inches * 6, inches * 72,
                              percent};
    char text[32];
    if (unit <= 2) {
        snprintf(text, sizeof text, "%.3f", values[unit]);
        text[6] = '\0';
        if (text[5] == '.') text[5] = '\0';
    } else {
        snprintf(text, sizeof text, "%.0f", std::floor(values[unit] + 0.5));
    }
    return text;
}

class CustomSizeCommitTest : public PageTest, public ::testing::WithParamInterface<SizeCase> {};

TEST_P(CustomSizeCommitTest, ACommittedWidthSetsTheSharedPercentage) {
    const SizeCase& c = GetParam();
    // Both axes get the same resolution, since the combined check and the pixel unit depend on it.
    settings.resolution = c.resolution;
    settings.resolutionY = c.resolution;
    SeenMessageBox box;
    std::string width, height, widthBefore;
    ModalDialogDriver driver(IDC_SIZE_OUTPUT_WIDTH, [&](DialogRemote& dialog) {
        dialog.ChooseIndex(IDC_SIZE_WIDTH_UNIT, c.widthUnit);
        dialog.ChooseIndex(IDC_SIZE_HEIGHT_UNIT, c.heightUnit);
        widthBefore = dialog.Text(IDC_SIZE_OUTPUT_WIDTH);
        SendMessageA(dialog.Window(), WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(dialog.Item(IDC_SIZE_OUTPUT_WIDTH)),
                     TRUE);
        // Focus was moved into the width first, so the later Enter commits a field that has focus.
        dialog.Type(IDC_SIZE_OUTPUT_WIDTH, c.typed);
        PostEnter(dialog, IDC_SIZE_OUTPUT_WIDTH);
        if (c.refused) box = dialog.AnswerBox(IDOK);
        // This pause lets the posted keys, and any clamping that follows, be handled before the
        // texts are read.
        Sleep(100);
        width = dialog.Text(IDC_SIZE_OUTPUT_WIDTH);
        height = dialog.Text(IDC_SIZE_OUTPUT_HEIGHT);
        dialog.Press(IDOK);
    });
    const int result = ShowCustomSizeDialog(mainDialog, &settings);
    ASSERT_TRUE(driver.Ran());
    EXPECT_FALSE(driver.LeftOpen());
    EXPECT_EQ(result, 1);
    if (c.refused) {
        EXPECT_EQ(box.text, StringOf(IDS_MSG_RESOLUTION_OUT_OF_RANGE));
        // A refused width goes back to the text it had before typing.
        EXPECT_EQ(width, widthBefore);
    } else {
        EXPECT_TRUE(box.text.empty());
        EXPECT_EQ(width, ExpectedText(c.percent, c.widthUnit, 10199, c.resolution));
    }
    // The height always follows the shared percentage, shown in its own unit.
    EXPECT_EQ(height, ExpectedText(c.percent, c.heightUnit, 13200, c.resolution));
    EXPECT_NEAR(settings.customScaleWidth.percent, c.percent, 1e-9);
    EXPECT_NEAR(settings.customScaleHeight.percent, c.percent, 1e-9);
    EXPECT_EQ(settings.customScaleWidth.unit, c.widthUnit);
    EXPECT_EQ(settings.customScaleHeight.unit, c.heightUnit);
    // The height at 100 % is 13200 / 1200 = 11 inches.
    EXPECT_NEAR(settings.customScaleHeight.inches, 11.0 * c.percent / 100, 1e-9);
    // Width pixels are the width in inches times the resolution; for example, 150 % at 300 dpi
    // gives about 3824.6.
    EXPECT_NEAR(settings.customScaleWidth.pixels, 10199 / 1200.0 * c.percent / 100 * c.resolution, 1e-6);
}

INSTANTIATE_TEST_SUITE_P(Size, CustomSizeCommitTest, ::testing::ValuesIn(kSizeCases),
                         [](const ::testing::TestParamInfo<SizeCase>& info) { return info.param.name; });

TEST_F(CustomSizeTest, CancelKeepsTheSizeBlocks) {
    ModalDialogDriver driver(IDC_SIZE_OUTPUT_WIDTH, [](DialogRemote& dialog) {
        // Index 3 switches the width to pixels before typing, so Cancel must also restore the
        // unit.
        dialog.ChooseIndex(IDC_SIZE_WIDTH_UNIT, 3);
        dialog.Type(IDC_SIZE_OUTPUT_WIDTH, "4000");
        dialog.Press(IDCANCEL);
    });
    EXPECT_EQ(ShowCustomSizeDialog(mainDialog, &settings), 0);
    ASSERT_TRUE(driver.Ran());
    EXPECT_EQ(settings.customScaleWidth.unit, kSizeUnitPercent);
    EXPECT_EQ(settings.customScaleWidth.percent, 100.0);
}

TEST_F(CustomSizeTest, UserSettingsOnThePageBecomesTheScansPercentage) {
    Open(CreateBasicScanningPage);
    ModalDialogDriver driver(IDC_SIZE_OUTPUT_WIDTH, [](DialogRemote& dialog) {
        dialog.ChooseIndex(IDC_SIZE_HEIGHT_UNIT, 3);
        SendMessageA(dialog.Window(), WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(dialog.Item(IDC_SIZE_OUTPUT_HEIGHT)),
                     TRUE);
        // At 300 dpi the height is 3300 pixels at 100 %, so 4950 pixels makes 150 %. The page then
        // shows "(150)" after the user-settings text and asks the preview to reprocess.
        dialog.Type(IDC_SIZE_OUTPUT_HEIGHT, "4950");  // 3300 pixels at 100 %
        dialog.Press(IDOK);
    });
    Choose(IDC_BASIC_SCALE, 0);  // "User Settings(...)"
    ASSERT_TRUE(driver.Ran());
    EXPECT_EQ(settings.scalePercent, 150);
    EXPECT_EQ(settings.scaleIsUserSetting, 1);
    EXPECT_NEAR(settings.customScaleWidth.percent, 150.0, 1e-9);
    EXPECT_EQ(SelectedText(IDC_BASIC_SCALE), StringOf(IDS_SCALE_USER_SETTINGS) + "(150)");
    EXPECT_GE(gPreviewMessages.Of(UM_REPROCESS), 1);
}

}  // namespace
