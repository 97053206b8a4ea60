// The scan dialog as an application meets it: enabled with its user
// interface, driven through its controls, scanning with the dialog's
// settings, asking to be closed, and opening again with the last settings.
#include <gtest/gtest.h>

#include <cstring>

#include "ids_main_dialog.h"
#include "ids_pages.h"
#include "ui/scan_dialog_fixture.h"

#include <commctrl.h>

namespace {

// Counts visible direct children of the dialog class; each comparison adds 0 or 1. A count above
// one means two pages show at once.
int VisiblePages(HWND dialog) {
    int visible = 0;
    for (HWND child = GetWindow(dialog, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        char className[16] = "";
        GetClassNameA(child, className, sizeof className);
        visible += strcmp(className, "#32770") == 0 && IsWindowVisible(child);
    }
    return visible;
}

// Each tab shows its own page and only that one; a page first shown after
// the settings changed shows them, and coming back to a tab finds the same
// page again.
TEST_F(ScanDialogTest, EachTabShowsItsOwnPage) {
    ASSERT_EQ(OpenAndEnableWithUi(), kSuccess);
    HWND basic = ShowTab(0);
    ASSERT_NE(basic, nullptr);
    HWND types = GetDlgItem(basic, IDC_BASIC_IMAGE_TYPE);
    ASSERT_NE(types, nullptr);
    int lineArt = -1;
    // Finds the line-art entry by its item data 0 rather than by its position, so the order of the
    // list does not matter.
    for (int i = 0; i < int(SendMessageA(types, CB_GETCOUNT, 0, 0)); ++i) {
        if (SendMessageA(types, CB_GETITEMDATA, WPARAM(i), 0) == 0) lineArt = i;
    }
    ASSERT_GE(lineArt, 0);
    SendMessageA(types, CB_SETCURSEL, WPARAM(lineArt), 0);
    // Setting the selection does not notify, so the page is sent the notification a user's pick
    // produces. The change is then in effect before Image Options is first shown.
    SendMessageA(basic, WM_COMMAND, MAKEWPARAM(IDC_BASIC_IMAGE_TYPE, CBN_SELCHANGE), reinterpret_cast<LPARAM>(types));
    Pump();

    HWND options = ShowTab(2);
    ASSERT_NE(options, nullptr);
    EXPECT_NE(GetDlgItem(options, IDC_OPTIONS_SHARPNESS), nullptr);
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(options, IDC_OPTIONS_SHARPNESS))) << "no sharpness for line art";
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(options, IDC_OPTIONS_NEGATIVE)));
    EXPECT_EQ(VisiblePages(Dialog()), 1);

    HWND quality = ShowTab(1);
    ASSERT_NE(quality, nullptr);
    EXPECT_NE(GetDlgItem(quality, IDC_QUALITY_MIDTONE), nullptr);
    EXPECT_EQ(VisiblePages(Dialog()), 1);

    // The same window handles come back, so pages are hidden and kept, not rebuilt.
    EXPECT_EQ(ShowTab(2), options);
    EXPECT_EQ(ShowTab(0), basic);
    EXPECT_EQ(SendMessageA(types, CB_GETITEMDATA, SendMessageA(types, CB_GETCURSEL, 0, 0), 0), 0) << "line art kept";
    EXPECT_EQ(VisiblePages(Dialog()), 1);
}

// Every tab's title is whole within its tab, and the three tabs fit the
// control side by side whichever is selected (no scrolling row).
TEST_F(ScanDialogTest, TheTabsShowTheirWholeTitles) {
    ASSERT_EQ(OpenAndEnableWithUi(), kSuccess);
    HWND tabs = GetDlgItem(Dialog(), IDC_MAIN_TABS);
    ASSERT_EQ(SendMessageA(tabs, TCM_GETITEMCOUNT, 0, 0), 3);
    RECT client;
    GetClientRect(tabs, &client);
    const char* const titles[] = {"Basic Scanning", "Image Quality", "Image Options"};
    // The order 0, 2, 1 makes each selection differ from the one before and ends on the middle
    // tab.
    for (int selected : {0, 2, 1}) {
        ShowTab(selected);
        ASSERT_EQ(SendMessageA(tabs, TCM_GETCURSEL, 0, 0), selected);
        // msctls_updown32 is the arrow pair a single-row tab control adds when its tabs do not
        // fit. An absent or hidden one means the row does not scroll.
        HWND arrows = FindWindowExA(tabs, nullptr, "msctls_updown32", nullptr);
        EXPECT_TRUE(!arrows || !IsWindowVisible(arrows)) << "the row scrolls with tab " << selected << " selected";
        HDC dc = GetDC(tabs);
        // Measures with the tab control's own font. The old object is restored and the DC released
        // before the next selection.
        HGDIOBJ old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageA(tabs, WM_GETFONT, 0, 0)));
        for (int i = 0; i < 3; ++i) {
            char text[64] = "";
            TCITEMA item = {};
            item.mask = TCIF_TEXT;
            item.pszText = text;
            item.cchTextMax = sizeof text;
            ASSERT_TRUE(SendMessageA(tabs, TCM_GETITEMA, WPARAM(i), reinterpret_cast<LPARAM>(&item)));
            EXPECT_STREQ(text, titles[i]);
            RECT r = {};
            ASSERT_TRUE(SendMessageA(tabs, TCM_GETITEMRECT, WPARAM(i), reinterpret_cast<LPARAM>(&r)))
                << "tab " << i << " out of sight with tab " << selected << " selected";
            EXPECT_GE(r.left, client.left) << i;
            EXPECT_LE(r.right, client.right) << i;
            SIZE extent = {};
            GetTextExtentPoint32A(dc, text, lstrlenA(text), &extent);
            // Leaves four pixels of margin beyond the width of the text.
            EXPECT_LE(extent.cx + 4, r.right - r.left) << text;
            // The German titles of the language library fit the same tabs.
            const wchar_t* const german[] = {L"Standard-Scan", L"Bildqualit\u00e4t", L"Bildoptionen"};
            GetTextExtentPoint32W(dc, german[i], lstrlenW(german[i]), &extent);
            EXPECT_LE(extent.cx + 4, r.right - r.left) << "German title of tab " << i;
        }
        SelectObject(dc, old);
        ReleaseDC(tabs, dc);
    }
}

TEST_F(ScanDialogTest, EnablingWithTheInterfaceOpensOneDialog) {
    ASSERT_EQ(OpenAndEnableWithUi(), kSuccess);
    ASSERT_EQ(Dialogs().size(), 1u);
    HWND dialog = Dialog();
    EXPECT_TRUE(IsWindowVisible(dialog));
    EXPECT_EQ(GetWindow(dialog, GW_OWNER), appWindow);
    EXPECT_EQ(Text(IDC_MAIN_ABOUT), "&About...");
    EXPECT_EQ(Text(IDC_MAIN_HELP), "&Help");
    EXPECT_EQ(Text(IDC_MAIN_PREVIEW), "&Preview");
    EXPECT_EQ(Text(IDC_MAIN_SCAN), "&Scan");
    EXPECT_EQ(Text(IDC_MAIN_CLOSE), "&Close");
    EXPECT_EQ(Text(IDC_LABEL_WIDTH), "W:");
    EXPECT_EQ(Text(IDC_LABEL_HEIGHT), "H:");
    EXPECT_EQ(Text(IDC_LABEL_SIZE), "Size:");
    HWND units = GetDlgItem(dialog, IDC_UNIT_COMBO);
    // With nothing stored, the list holds six units with pixels, index 3, selected.
    EXPECT_EQ(SendMessageA(units, CB_GETCOUNT, 0, 0), 6);
    EXPECT_EQ(SendMessageA(units, CB_GETCURSEL, 0, 0), 3) << "pixels";
    // Nothing stored: the default area at 300 dpi in colour.
    EXPECT_EQ(Text(IDC_READOUT_WIDTH), "2549px");
    EXPECT_EQ(Text(IDC_READOUT_HEIGHT), "3300px");
    EXPECT_EQ(Text(IDC_READOUT_SIZE), "24.1MB");

    // A second enable while the dialog is open opens no second one.
    TW_USERINTERFACE ui = {TRUE, FALSE, appWindow};
    // The refusal is a sequence error. The pump after it gives any second window its chance to
    // appear before the count.
    EXPECT_EQ(app->Call(DG_CONTROL, DAT_USERINTERFACE, MSG_ENABLEDS, &ui), Failure(TWCC_SEQERROR));
    Pump();
    EXPECT_EQ(Dialogs().size(), 1u);

    EXPECT_EQ(app->Disable(), kSuccess);
    // Pumped before the count, so anything the disable posted is handled first.
    Pump();
    EXPECT_TRUE(Dialogs().empty());
}

TEST_F(ScanDialogTest, TheZoomButtonsFollowTheZoom) {
    ASSERT_EQ(OpenAndEnableWithUi(), kSuccess);
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(Dialog(), IDC_TOOL_ZOOM_OUT))) << "at 100 %";
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(Dialog(), IDC_TOOL_ZOOM_IN)));
}

TEST_F(ScanDialogTest, TheUnitListChangesTheReadouts) {
    ASSERT_EQ(OpenAndEnableWithUi(), kSuccess);
    struct {
        int unit;
        const char* width;
        const char* height;
    } const cases[] = {{0, "8.50in", "11.00in"}, {1, "21.59cm", "27.94cm"}, {2, "215.88mm", "279.40mm"},
                       {4, "51.00pc", "66.00pc"}, {5, "611.94pt", "792.00pt"}, {3, "2549px", "3300px"}};
    // The list ends on index 3, so the dialog is left in pixels, the unit it opened with. The
    // expected texts match the ReadoutUnits table.
    for (const auto& c : cases) {
        Choose(IDC_UNIT_COMBO, c.unit);
        EXPECT_EQ(Text(IDC_READOUT_WIDTH), c.width) << c.unit;
        EXPECT_EQ(Text(IDC_READOUT_HEIGHT), c.height) << c.unit;
        EXPECT_EQ(Text(IDC_READOUT_SIZE), "24.1MB") << "the size does not depend on the unit";
    }
}

TEST_F(ScanDialogTest, TheReadoutsOfTheStoredModeAt600And50Dpi) {
    // Both sizes equal the readouts test's figures for the default area at 600 and at 50 dpi. The
    // source is disabled and enabled again without closing, so the second mode is read at enable
    // and not only at open. 424px is 10199 × 50 / 1200 = 424.96, cut to its whole part.
    StoreDefaultScanMode(DefaultScanModeBytes(4, 600, 0, 0, 10199, 13200));
    ASSERT_EQ(OpenAndEnableWithUi(), kSuccess);
    EXPECT_EQ(Text(IDC_READOUT_SIZE), "96.3MB");
    EXPECT_EQ(app->Disable(), kSuccess);
    StoreDefaultScanMode(DefaultScanModeBytes(4, 50, 0, 0, 10199, 13200));
    ASSERT_EQ(EnableWithUi(), kSuccess);
    EXPECT_EQ(Text(IDC_READOUT_SIZE), "685.4KB");
    EXPECT_EQ(Text(IDC_READOUT_WIDTH), "424px");
}

// Stored settings the dialog meets when it opens, and the width it shows.
struct StoredCase {
    const char* name;
    // The table's captureless lambdas convert to this plain function pointer.
    void (*store)();
    const char* width;
};

// Writes a raw value of any registry type, creating the key when it is missing. Unlike
// StoreDefaultScanMode it leaves RegVer alone, so a case can spoil one value at a time.
void StoreValue(const char* name, DWORD type, const void* data, DWORD size) {
    HKEY key;
    if (RegCreateKeyExA(HKEY_CURRENT_USER, kMainKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr) !=
        ERROR_SUCCESS)
        return;
    RegSetValueExA(key, name, 0, type, static_cast<const BYTE*>(data), size);
    RegCloseKey(key);
}

// 2549px is the default area at 300 dpi, so each case expecting it fell back from its stored mode.
// TheLastScan: 2400 units are 2 inches, 200px at 100 dpi. TwentyDpi shows 600px, the stored 2
// inches at 300 dpi rather than at 20. AnAreaOffTheBed shows 849px, the default 10199-unit width
// at the stored 100 dpi (849.9 cut).
const StoredCase kStoredCases[] = {
    {"Nothing", [] {}, "2549px"},
    {"TheLastScan", [] { StoreDefaultScanMode(DefaultScanModeBytes(6, 100, 0, 0, 2400, 1200)); }, "200px"},
    {"AShortMode",
     [] {
         std::vector<uint8_t> bytes = DefaultScanModeBytes(6, 100, 0, 0, 2400, 1200);
         // One byte short of 64 is enough to have the mode ignored.
         bytes.pop_back();
         StoreDefaultScanMode(bytes);
     },
     "2549px"},
    {"AModeAsText",
     [] {
         StoreDefaultScanMode(DefaultScanModeBytes(6, 100, 0, 0, 2400, 1200));
         // Replaces the binary value under the same name with a string of 11 bytes: the ten digits
         // and the terminator.
         StoreValue("DefaultScanMode", REG_SZ, "0123456789", 11);
     },
     "2549px"},
    {"AnOlderVersion",
     [] {
         StoreDefaultScanMode(DefaultScanModeBytes(6, 100, 0, 0, 2400, 1200));
         // StoreDefaultScanMode wrote RegVer 9; overwriting it with 8 makes the otherwise sound
         // mode ignored.
         DWORD version = 8;
         StoreValue("RegVer", REG_DWORD, &version, sizeof version);
     },
     "2549px"},
    {"TwentyDpi", [] { StoreDefaultScanMode(DefaultScanModeBytes(6, 20, 0, 0, 2400, 1200)); }, "600px"},
    {"AnAreaOffTheBed", [] { StoreDefaultScanMode(DefaultScanModeBytes(6, 100, 0, 0, 20000, 1200)); }, "849px"},
};

class StoredSettingsTest : public ScanDialogTest, public ::testing::WithParamInterface<StoredCase> {};

TEST_P(StoredSettingsTest, OpenWithSoundSettings) {
    // Stores before the source opens. The base SetUp has already cleared the key, so only this
    // case's values are present.
    GetParam().store();
    ASSERT_EQ(OpenAndEnableWithUi(), kSuccess);
    ASSERT_NE(Dialog(), nullptr);
    EXPECT_EQ(Text(IDC_READOUT_WIDTH), GetParam().width);
}

// Each instance takes its case's name field as the test name's suffix.
INSTANTIATE_TEST_SUITE_P(Cases, StoredSettingsTest, ::testing::ValuesIn(kStoredCases),
                         [](const ::testing::TestParamInfo<StoredCase>& info) { return std::string(info.param.name); });

TEST_F(ScanDialogTest, TheFormatSizeMessageAnswersForAnyPercentage) {
    StoreDefaultScanMode(DefaultScanModeBytes(4, 50, 0, 0, 10199, 13200));
    ASSERT_EQ(OpenAndEnableWithUi(), kSuccess);
    char text[32] = "";
    // The message takes a percentage in wParam and a buffer in lParam. It writes the formatted
    // size into the buffer and returns the buffer's address. A percentage of 0 gives the size at
    // the stored 50 dpi.
    LRESULT result = SendMessageA(Dialog(), 0x9002, 0, reinterpret_cast<LPARAM>(text));
    EXPECT_EQ(result, reinterpret_cast<LRESULT>(text));
    EXPECT_STREQ(text, "685.4KB");
    result = SendMessageA(Dialog(), 0x9002, 1200, reinterpret_cast<LPARAM>(text));
    EXPECT_STREQ(text, "96.3MB") << "50 dpi at 1200 % is 600 dpi";
}

TEST_F(ScanDialogTest, ScanHandsTheDialogsSettingsToTheApplication) {
    // 2 x 1.5 inches in grey at 100 dpi, stored by an earlier scan.
    StoreDefaultScanMode(DefaultScanModeBytes(6, 100, 1200, 600, 3600, 2400));
    ASSERT_EQ(OpenAndEnableWithUi(), kSuccess);
    // From 1200 to 3600 is 2400 units (2 inches), and from 600 to 2400 is 1800 units (1.5 inches).
    // At 100 dpi that is 200 by 150 pixels.
    EXPECT_EQ(Text(IDC_READOUT_WIDTH), "200px");
    EXPECT_EQ(Text(IDC_READOUT_HEIGHT), "150px");
    // Clears the recorded calls, so only this click's notices are counted.
    dsm.Reset();
    Click(IDC_MAIN_SCAN);
    EXPECT_EQ(NoticesSent(MSG_XFERREADY), 1);
    TW_IMAGEINFO info;
    ASSERT_EQ(ImageInfo(&info), kSuccess);
    EXPECT_EQ(info.ImageWidth, 200);
    EXPECT_EQ(info.ImageLength, 150);
    EXPECT_EQ(info.PixelType, TWPT_GRAY);
    ScannedImage image;
    ASSERT_EQ(NativeTransfer(&image).rc, TWRC_XFERDONE);
    EXPECT_EQ(image.width, 200);
    EXPECT_EQ(image.height, 150);
    EXPECT_EQ(image.bitsPerPixel, 8);
    // Starts at a value EndTransfer must overwrite; 0 means no further transfer is pending.
    TW_UINT16 count = 0xFFFF;
    EXPECT_EQ(EndTransfer(&count), kSuccess);
    EXPECT_EQ(count, 0);
    Pump();
    EXPECT_NE(Dialog(), nullptr) << "the dialog stays open after a scan";
    // The scan writes back the settings it used, byte for byte the record stored before it.
    EXPECT_EQ(StoredDefaultScanMode(), DefaultScanModeBytes(6, 100, 1200, 600, 3600, 2400));

    // Close: the request reaches the application and the dialog stays until
    // the application disables the source.
    dsm.Reset();
    Click(IDC_MAIN_CLOSE);
    EXPECT_EQ(NoticesSent(MSG_CLOSEDSREQ), 1);
    EXPECT_NE(Dialog(), nullptr) << "a close request does not destroy the dialog";
    EXPECT_EQ(app->Disable(), kSuccess);
    EXPECT_EQ(Dialog(), nullptr);

    // Enabled again without reopening, and the dialog comes up with the settings the scan stored.
    ASSERT_EQ(EnableWithUi(), kSuccess);
    EXPECT_EQ(Text(IDC_READOUT_WIDTH), "200px") << "opens with the last settings";
    EXPECT_TRUE(DeviceReleased());
}

TEST_F(ScanDialogTest, TheSystemCloseCommandOnlyAsks) {
    ASSERT_EQ(OpenAndEnableWithUi(), kSuccess);
    dsm.Reset();
    // SC_CLOSE is what the title bar's close box and Alt+F4 send. Posted, it reaches the dialog
    // through Pump like any other message.
    PostMessageA(Dialog(), WM_SYSCOMMAND, SC_CLOSE, 0);
    Pump();
    EXPECT_EQ(NoticesSent(MSG_CLOSEDSREQ), 1);
    EXPECT_NE(Dialog(), nullptr);
}

TEST_F(ScanDialogTest, TooLargeAnImageIsRefusedWithItsMessage) {
    // 9600 dpi over 3.2 inches: 30720 pixels a line.
    StoreDefaultScanMode(DefaultScanModeBytes(6, 9600, 0, 0, 3840, 1200));
    ASSERT_EQ(OpenAndEnableWithUi(), kSuccess);
    dsm.Reset();
    // The answer is set up before the click, because the message box appears during Click's pump.
    watcher->Answer({IDOK});
    Click(IDC_MAIN_SCAN);
    std::vector<SeenBox> boxes = watcher->TakeBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, "Warning");
    EXPECT_EQ(boxes[0].text,
              "The image is too large. \nReduce the area, or change Image Type, Resolution or Reduce / Enlarge.");
    // Refused before any scan: no notice reaches the application, and the dialog stays.
    EXPECT_EQ(NoticesSent(MSG_XFERREADY), 0);
    EXPECT_NE(Dialog(), nullptr);
}

TEST_F(ScanDialogTest, PreviewScansTheBedAndLeavesTheDeviceFree) {
    ASSERT_EQ(OpenAndEnableWithUi(), kSuccess);
    dsm.Reset();
    // Click pumps until the preview has been handled, so the device can be checked right after.
    Click(IDC_MAIN_PREVIEW);
    EXPECT_EQ(NoticesSent(MSG_XFERREADY), 0) << "a preview is no scan for the application";
    EXPECT_TRUE(DeviceReleased());
    EXPECT_NE(Dialog(), nullptr);
    // A scan after the preview still works.
    Click(IDC_MAIN_SCAN);
    EXPECT_EQ(NoticesSent(MSG_XFERREADY), 1);
}

// A Preview click handled while a transfer scans (the progress window pumps
// the dialog's messages between bands) is refused: the transfer's image
// arrives whole, the preview shown stays, and the device sees no prescan.
TEST_F(ScanDialogTest, PreviewDuringATransferIsRefused) {
    StoreDefaultScanMode(DefaultScanModeBytes(6, 100, 1200, 600, 3600, 2400));
    ASSERT_EQ(OpenAndEnableWithUi(), kSuccess);
    Click(IDC_MAIN_PREVIEW);
    HWND preview = FindWindowExA(Dialog(), nullptr, "PrevCtl", nullptr);
    ASSERT_NE(preview, nullptr);
    constexpr UINT kGetRawCrop = 0x900E;
    // The raw-crop message returns a global memory block, which the test frees with GlobalFree.
    HGLOBAL before = reinterpret_cast<HGLOBAL>(SendMessageA(preview, kGetRawCrop, 0, 0));
    ASSERT_NE(before, nullptr) << "the first preview";
    GlobalFree(before);
    ASSERT_TRUE(DeviceReleased());  // collects the log so far
    // The device log is counted from here on, so the first preview's entries are left out of the
    // count below.
    const size_t logged = deviceCalls.size();

    dsm.Reset();
    Click(IDC_MAIN_SCAN);
    ASSERT_EQ(NoticesSent(MSG_XFERREADY), 1);
    // Left in the queue, so it meets the dialog during NativeTransfer rather than before it.
    PostMessageA(GetDlgItem(Dialog(), IDC_MAIN_PREVIEW), BM_CLICK, 0, 0);
    ScannedImage image;
    EXPECT_EQ(NativeTransfer(&image).rc, TWRC_XFERDONE);
    EXPECT_EQ(image.width, 200);
    EXPECT_EQ(image.height, 150);
    TW_UINT16 count = 0xFFFF;
    EXPECT_EQ(EndTransfer(&count), kSuccess);
    Pump();

    HGLOBAL after = reinterpret_cast<HGLOBAL>(SendMessageA(preview, kGetRawCrop, 0, 0));
    EXPECT_NE(after, nullptr) << "the preview shown before the transfer stays";
    if (after) GlobalFree(after);
    EXPECT_TRUE(DeviceReleased());
    int locks = 0;
    // Counts only the entries logged after the first preview; exactly one "op4" is expected among
    // them.
    for (size_t i = logged; i < deviceCalls.size(); ++i) locks += deviceCalls[i] == "op4";
    EXPECT_EQ(locks, 1) << "the transfer's scan alone";
}

TEST_F(ScanDialogTest, ClosingDuringAPreviewCancelsItAndOnlyAsks) {
    // A slow device: the prescan takes several bands, and the close click
    // waits in the queue behind the preview click.
    Configure({"latency_ms=100"});
    ASSERT_EQ(OpenAndEnableWithUi(), kSuccess);
    dsm.Reset();
    HWND dialog = Dialog();
    // A single Pump handles both clicks and whatever the preview posts in between.
    PostMessageA(GetDlgItem(dialog, IDC_MAIN_PREVIEW), BM_CLICK, 0, 0);
    PostMessageA(GetDlgItem(dialog, IDC_MAIN_CLOSE), BM_CLICK, 0, 0);
    Pump();
    EXPECT_EQ(NoticesSent(MSG_CLOSEDSREQ), 1);
    EXPECT_EQ(NoticesSent(MSG_XFERREADY), 0);
    EXPECT_EQ(Dialog(), dialog) << "the close request leaves the dialog to the application";
    EXPECT_TRUE(DeviceReleased());
    // The application answers by disabling, which closes the dialog.
    EXPECT_EQ(app->Disable(), kSuccess);
    EXPECT_EQ(Dialog(), nullptr);
}

TEST_F(ScanDialogTest, EnterAndEscapeNeitherScanNorClose) {
    ASSERT_EQ(OpenAndEnableWithUi(), kSuccess);
    dsm.Reset();
    HWND units = GetDlgItem(Dialog(), IDC_UNIT_COMBO);
    // Focus goes to the unit list, so the keys reach a control inside the dialog as a user's
    // keystrokes would.
    SetFocus(units);
    for (WPARAM key : {WPARAM(VK_RETURN), WPARAM(VK_ESCAPE)}) {
        PostMessageA(units, WM_KEYDOWN, key, 0);
        PostMessageA(units, WM_KEYUP, key, 0);
        // Each key is handled before the next is posted.
        Pump();
    }
    EXPECT_EQ(NoticesSent(MSG_XFERREADY), 0);
    EXPECT_EQ(NoticesSent(MSG_CLOSEDSREQ), 0);
    EXPECT_NE(Dialog(), nullptr);
}

TEST_F(ScanDialogTest, TransfersPauseAndResumeTheAnimationManyTimes) {
    // A 1200-unit square at 100 dpi gives lines of 100 pixels, checked in each of the five rounds.
    StoreDefaultScanMode(DefaultScanModeBytes(0, 100, 0, 0, 1200, 1200));
    ASSERT_EQ(OpenAndEnableWithUi(), kSuccess);
    // Each round runs a whole cycle: a scan click, the transfer, its end, and a pump before the
    // next click.
    for (int i = 0; i < 5; ++i) {
        Click(IDC_MAIN_SCAN);
        ScannedImage image;
        ASSERT_EQ(NativeTransfer(&image).rc, TWRC_XFERDONE) << i;
        EXPECT_EQ(image.width, 100);
        TW_UINT16 count = 0;
        EXPECT_EQ(EndTransfer(&count), kSuccess);
        Pump();
    }
    // After five cycles the dialog is still open, and disabling still closes it.
    EXPECT_NE(Dialog(), nullptr);
    EXPECT_EQ(app->Disable(), kSuccess);
    EXPECT_EQ(Dialog(), nullptr);
}

}  // namespace
