// The three tab pages of the scan dialog, and the enabling rules of the
// dialog's and the pages' controls.
#ifndef K240_UI_SCAN_PAGES_H
#define K240_UI_SCAN_PAGES_H

#include <windows.h>

#include "settings/scan_dialog_settings.h"

// Each creates its page (dialogs 102, 1011, 1012) as a hidden child of the
// main dialog working on `settings`; null when it cannot be created.
HWND CreateBasicScanningPage(HWND dialog, ScanDialogSettings* settings);
HWND CreateImageQualityPage(HWND dialog, ScanDialogSettings* settings);
HWND CreateImageOptionsPage(HWND dialog, ScanDialogSettings* settings);

// Whether `control` of `page` (0 main dialog, 1 Basic Scanning, 2 Image
// Quality, 3 Image Options) is enabled for these settings: 1 or 0.
int ControlEnabled(const ScanDialogSettings* settings, int page, int control);

// Whether `control` of `page` is shown for these settings: 1 or 0.
int ControlShown(const ScanDialogSettings* settings, int page, int control);

// Switches the paper source (0 glass, 2 feeder): the area and preview area
// of the old source are kept in its slots and those of the new one loaded.
void SelectPaperSource(ScanDialogSettings* settings, int source);

#endif  // K240_UI_SCAN_PAGES_H
