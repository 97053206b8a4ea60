// The About box driven through its window: its texts, the heading's font,
// OK and Cancel, and the template chosen by the owner's character set.
#include <gtest/gtest.h>

#include <string>

#include "page_fixture.h"
#include "resources/ids_aux_dialogs.h"
#include "resources/resource.h"
#include "support/modal_dialog_driver.h"
#include "ui/about_box.h"

namespace {

using AboutBoxTest = PageTest;

TEST_F(AboutBoxTest, ShowsTheProductInItsBoldHeading) {
    std::string title, heading, product, version, copyright, ok, home;
    LOGFONTA headingFont = {};
    LOGFONTA dialogFont = {};
    bool pictureOwnerDrawn = false;
    // The driver reads everything while the About box is open and stores it through captured
    // references, because the dialog is gone once ShowAboutBox returns.
    ModalDialogDriver driver(IDC_ABOUT_HEADING, [&](DialogRemote& dialog) {
        title = dialog.Title();
        heading = dialog.Text(IDC_ABOUT_HEADING);
        product = dialog.Text(IDC_ABOUT_PRODUCT);
        version = dialog.Text(IDC_ABOUT_VERSION);
        copyright = dialog.Text(IDC_ABOUT_COPYRIGHT);
        ok = dialog.Text(IDOK);
        home = dialog.Text(IDC_ABOUT_HOME_PAGE);
        // WM_GETFONT gives the font set on the heading; GetObjectA copies its LOGFONTA for the
        // checks below. The dialog's own font is read the same way for comparison.
        HFONT font = reinterpret_cast<HFONT>(SendMessageA(dialog.Item(IDC_ABOUT_HEADING), WM_GETFONT, 0, 0));
        GetObjectA(font, sizeof headingFont, &headingFont);
        font = reinterpret_cast<HFONT>(SendMessageA(dialog.Window(), WM_GETFONT, 0, 0));
        GetObjectA(font, sizeof dialogFont, &dialogFont);
        // BS_TYPEMASK keeps only the button-type bits of the style, so other style flags do not
        // affect the comparison.
        pictureOwnerDrawn = (GetWindowLongA(dialog.Item(IDC_ABOUT_PICTURE), GWL_STYLE) & BS_TYPEMASK) == BS_OWNERDRAW;
        dialog.Press(IDOK);
    });
    // OK ends the box with 1; the next test shows Cancel ends it with 0.
    EXPECT_EQ(ShowAboutBox(mainDialog), 1);
    ASSERT_TRUE(driver.Ran());
    EXPECT_EQ(title, "Orvane K240 TWAIN Driver");
    EXPECT_EQ(heading, StringOf(IDS_ABOUT_HEADING));
    EXPECT_EQ(product, "TWAIN Driver");
    EXPECT_EQ(version, "Version 0.3.1.0");
    EXPECT_EQ(copyright, StringOf(IDS_COPYRIGHT));
    EXPECT_EQ(ok, "&OK");
    EXPECT_EQ(home, StringOf(IDS_ABOUT_HOME_PAGE));
    // A positive lfHeight of 18 is a cell height; weight 700 is bold. The face must be the
    // dialog's own face.
    EXPECT_EQ(headingFont.lfHeight, 18);
    EXPECT_EQ(headingFont.lfWeight, 700);
    EXPECT_STREQ(headingFont.lfFaceName, dialogFont.lfFaceName);
    EXPECT_TRUE(pictureOwnerDrawn);
}

TEST_F(AboutBoxTest, CancelEndsWithZero) {
    ModalDialogDriver driver(IDC_ABOUT_HEADING, [](DialogRemote& dialog) { dialog.Press(IDCANCEL); });
    EXPECT_EQ(ShowAboutBox(mainDialog), 0);
    ASSERT_TRUE(driver.Ran());
}

struct TemplateCase {
    int characterSet;
    int templateId;
};

TEST(AboutBoxTemplate, FollowsTheOwnersCharacterSet) {
    // Of these character sets, only Shift-JIS selects the narrow template; all others, including
    // DEFAULT_CHARSET, get IDD_ABOUT.
    const TemplateCase cases[] = {{SHIFTJIS_CHARSET, IDD_ABOUT_NARROW}, {ANSI_CHARSET, IDD_ABOUT},
                                  {DEFAULT_CHARSET, IDD_ABOUT},         {GB2312_CHARSET, IDD_ABOUT},
                                  {HANGUL_CHARSET, IDD_ABOUT}};
    for (const TemplateCase& c : cases) {
        EXPECT_EQ(AboutBoxTemplate(c.characterSet), c.templateId) << c.characterSet;
        // Resource type 5 is RT_DIALOG, so each chosen template must exist as a dialog resource in
        // the test executable.
        EXPECT_NE(FindResourceA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(c.templateId), MAKEINTRESOURCEA(5)),
                  nullptr);  // RT_DIALOG
    }
}

}  // namespace
