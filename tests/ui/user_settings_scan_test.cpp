// The User Settings dialogs opened from the Basic Scanning page of the real
// scan dialog: the custom resolution and output size reach the scanned image.
#include <gtest/gtest.h>

#include "ids_aux_dialogs.h"
#include "resource.h"
#include "support/modal_dialog_driver.h"
#include "ui/scan_dialog_fixture.h"

namespace {

// EnumChildWindows callback. The Basic Scanning page is taken to be the child that owns both the
// resolution and the scale controls. Returning FALSE stops the enumeration at the first match, and
// found points at the caller's HWND.
BOOL CALLBACK FindBasicPage(HWND child, LPARAM found) {
    if (GetDlgItem(child, IDC_BASIC_RESOLUTION) && GetDlgItem(child, IDC_BASIC_SCALE)) {
        *reinterpret_cast<HWND*>(found) = child;
        return FALSE;
    }
    return TRUE;
}

// Chooses the list entry whose item value is 0 ("Custom", "User Settings").
void ChooseUserEntry(HWND page, int control) {
    HWND combo = GetDlgItem(page, control);
    const int count = static_cast<int>(SendMessageA(combo, CB_GETCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
        // Item data 0 marks the user entry. If no entry has it, the selection stays as it was but
        // the notification below is still posted.
        if (SendMessageA(combo, CB_GETITEMDATA, static_cast<WPARAM>(i), 0) == 0) {
            SendMessageA(combo, CB_SETCURSEL, static_cast<WPARAM>(i), 0);
            break;
        }
    }
    // CB_SETCURSEL sends no CBN_SELCHANGE, so the page is told explicitly. The message is posted
    // rather than sent, so the modal dialog opens while Pump() dispatches and the driver can work
    // in it.
    PostMessageA(page, WM_COMMAND, MAKEWPARAM(control, CBN_SELCHANGE), reinterpret_cast<LPARAM>(combo));
}

TEST_F(ScanDialogTest, CustomResolutionAndSizeReachTheScan) {
    // 2 x 1.5 inches in grey at 100 dpi.
    StoreDefaultScanMode(DefaultScanModeBytes(6, 100, 1200, 600, 3600, 2400));
    ASSERT_EQ(OpenAndEnableWithUi(), kSuccess);
    HWND page = nullptr;
    EnumChildWindows(Dialog(), FindBasicPage, reinterpret_cast<LPARAM>(&page));
    ASSERT_NE(page, nullptr);
    {
        // The driver acts on the dialog that holds IDC_RESOLUTION_VALUE_1. It types 150 into the
        // second value, picks the second user entry and confirms with OK.
        ModalDialogDriver driver(IDC_RESOLUTION_VALUE_1, [](DialogRemote& dialog) {
            dialog.Type(IDC_RESOLUTION_VALUE_2, "150");
            dialog.Click(IDC_RESOLUTION_USER_2);
            dialog.Press(IDOK);
        });
        ChooseUserEntry(page, IDC_BASIC_RESOLUTION);
        Pump();
        ASSERT_TRUE(driver.Ran());
    }
    // 2 inches at the new 150 dpi gives 300 pixels.
    EXPECT_EQ(Text(IDC_READOUT_WIDTH), "300px");
    {
        ModalDialogDriver driver(IDC_SIZE_OUTPUT_WIDTH, [](DialogRemote& dialog) {
            // WM_NEXTDLGCTL with TRUE in lParam gives the width field the focus before typing, as
            // a user tabbing to it would.
            SendMessageA(dialog.Window(), WM_NEXTDLGCTL,
                         reinterpret_cast<WPARAM>(dialog.Item(IDC_SIZE_OUTPUT_WIDTH)), TRUE);
            dialog.Type(IDC_SIZE_OUTPUT_WIDTH, "200");
            dialog.Press(IDOK);
        });
        ChooseUserEntry(page, IDC_BASIC_SCALE);
        Pump();
        ASSERT_TRUE(driver.Ran());
    }
    // Clears the notices recorded so far, so the count of MSG_XFERREADY covers this one Scan only.
    dsm.Reset();
    Click(IDC_MAIN_SCAN);
    EXPECT_EQ(NoticesSent(MSG_XFERREADY), 1);
    TW_IMAGEINFO info;
    ASSERT_EQ(ImageInfo(&info), kSuccess);
    EXPECT_EQ(info.ImageWidth, 600);  // 2 inches at 150 dpi and 200 %
    EXPECT_EQ(info.ImageLength, 450);
    ScannedImage image;
    ASSERT_EQ(NativeTransfer(&image).rc, TWRC_XFERDONE);
    EXPECT_EQ(image.width, 600);
    EXPECT_EQ(image.height, 450);
    TW_UINT16 count = 0xFFFF;
    EXPECT_EQ(EndTransfer(&count), kSuccess);
}

}  // namespace
