// The numbers the main dialog shows and checks: the selection's width and
// height in the display unit, the data size, the size limit of a scan, the
// template for the owner's character set and the help context of a tab.
#ifndef K240_UI_SCAN_DIALOG_READOUTS_H
#define K240_UI_SCAN_DIALOG_READOUTS_H

#include <windows.h>

#include <cstddef>

#include "settings/scan_dialog_settings.h"
#include "settings/scan_session.h"

constexpr int kDisplayUnits = 6;

// Length of `areaUnits` (1/1200 inch) in `unit` (0 inches .. 5 points) at
// `resolution` dpi for pixels.
double AreaUnitsIn(int unit, double areaUnits, int32_t resolution);

// "8.50in", "2549px": pixels cut to whole numbers, the rest with two
// decimals, followed by `abbreviation`.
void FormatLength(double value, int unit, const char* abbreviation, char* buffer, size_t size);

// Bytes of the image the settings describe at `percent` (0 = scalePercent),
// or -1 for an unknown image type.
double ImageDataBytes(const ScanDialogSettings* settings, int percent);

// The size text: bytes / 1048576 with one decimal into `megabytes` ("%sMB")
// from 1 MB on, else bytes / 1024 into `kilobytes` ("%sKB"). False for an
// unknown image type.
bool FormatDataSize(const ScanDialogSettings* settings, int percent, const char* megabytes,
                    const char* kilobytes, char* buffer, size_t size);

// Whether the scan the settings describe is too large to be made: 30000
// pixels wide or long, or more than 217999999 pixels, as converted into a
// copy of `session`.
bool ImageTooLarge(const ScanDialogSettings* settings, const ScanSession* session);

// Template of the main dialog for the owner's text character set: the
// narrower 1021 for Shift-JIS (128), else 107.
int MainDialogTemplate(int characterSet);

// The text character set of `owner`'s display context (DEFAULT_CHARSET
// without one).
int OwnerCharacterSet(HWND owner);

// Help context of the tab at `index` (0 Basic Scanning): 1000, 2000, 3000.
int HelpContextForTab(int index);

#endif  // K240_UI_SCAN_DIALOG_READOUTS_H
