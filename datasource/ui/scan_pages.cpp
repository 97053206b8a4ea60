// Stand-in for the tab pages until they are built: no pages, everything enabled.
#include "ui/scan_pages.h"

HWND CreateBasicScanningPage(HWND, ScanDialogSettings*) { return nullptr; }
HWND CreateImageQualityPage(HWND, ScanDialogSettings*) { return nullptr; }
HWND CreateImageOptionsPage(HWND, ScanDialogSettings*) { return nullptr; }
int ControlEnabled(const ScanDialogSettings*, int, int) { return 1; }
