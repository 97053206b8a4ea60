// Fixture of the scan dialog tests: the transfer tests' application with an
// application window, enabling the source with its user interface and
// driving the dialog through posted messages that reach it, as in an
// application, through MSG_PROCESSEVENT.
#ifndef K240_TESTS_UI_SCAN_DIALOG_FIXTURE_H
#define K240_TESTS_UI_SCAN_DIALOG_FIXTURE_H

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "transfers/transfer_fixture.h"

extern const char kMainKey[];

// The registry of the test's prefix: the stored default scan mode.
void DeleteStoredSettings();
std::vector<uint8_t> StoredDefaultScanMode();
// A 64-byte default scan mode on the glass: area in 1/1200 inch.
std::vector<uint8_t> DefaultScanModeBytes(int16_t imageType, int32_t dpi, int32_t left, int32_t top, int32_t right,
                                          int32_t bottom);
void StoreDefaultScanMode(const std::vector<uint8_t>& bytes);

class ScanDialogTest : public TransferTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // Opens the source and enables it with ShowUI, owned by the test's window.
    Outcome OpenAndEnableWithUi();
    Outcome EnableWithUi();

    // The dialogs titled as the source's among the thread's top-level windows.
    std::vector<HWND> Dialogs() const;
    HWND Dialog() const;

    // Handles every waiting message of the thread through MSG_PROCESSEVENT
    // first, as an application's loop does.
    void Pump();
    // Posts a click to a control of the dialog and lets it be handled.
    void Click(int control);
    // Selects entry `index` of a combo box and sends its notifications.
    void Choose(int control, int index);
    // Clicks tab `index` (0 Basic Scanning, 1 Image Quality, 2 Image Options)
    // with the mouse and returns the page shown then (null when none is).
    HWND ShowTab(int index);
    std::string Text(int control) const;

    // MSG_XFERREADY and MSG_CLOSEDSREQ the source sent to the source manager.
    int NoticesSent(TW_UINT16 msg) const;

    HWND appWindow = nullptr;
};

#endif  // K240_TESTS_UI_SCAN_DIALOG_FIXTURE_H
