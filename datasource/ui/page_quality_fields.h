// The Image Quality page's number fields and threshold track bar: typed
// levels and threshold are committed, held in their ranges and shown back.
#ifndef K240_UI_PAGE_QUALITY_FIELDS_H
#define K240_UI_PAGE_QUALITY_FIELDS_H

#include <windows.h>

#include "settings/scan_dialog_settings.h"

// Shows the levels of the current channel and the threshold.
void ShowQualityFields(HWND page, ScanDialogSettings* settings);

// Shows the current value of one field; false for a control that is none.
bool ShowQualityField(HWND page, ScanDialogSettings* settings, int control);

// Commits one field (`control`); `byEnter` selects its text afterwards.
void CommitQualityField(HWND page, ScanDialogSettings* settings, int control, bool byEnter);

// Commits every pending field in the page's order: 1 (out-of-range values
// are held at their bounds without a message).
int ValidateQualityFields(HWND page);

// A scroll notification of the threshold track bar.
void OnThresholdScroll(HWND page, ScanDialogSettings* settings, WORD code);

// Midtone text to gamma x 100: blanks skipped, optional sign, digits with at
// most one point, two fraction digits used. False when there is no digit.
bool ParseMidtone(const char* text, long* value);

#endif  // K240_UI_PAGE_QUALITY_FIELDS_H
