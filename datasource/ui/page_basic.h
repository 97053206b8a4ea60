// Internals of the Basic Scanning page shared by its two files: the lists
// and refresh (page_basic_scanning.cpp) and the resolution and Reduce /
// Enlarge values with their checks (page_basic_values.cpp).
#ifndef K240_UI_PAGE_BASIC_H
#define K240_UI_PAGE_BASIC_H

#include <windows.h>

#include "ui/page_common.h"

// Reloads every control from the settings.
void RefreshBasicPage(HWND page);
// The end of every change that was not cancelled: the preview rebuilds.
void FinishBasicChange(const ScanDialogSettings* settings);

// The resolution and Reduce / Enlarge lists and what they show.
void FillResolutionList(HWND page, ScanDialogSettings* settings);
void ShowResolution(HWND page, const ScanDialogSettings* settings);
void FillScaleList(HWND page, const ScanDialogSettings* settings);
void ShowScale(HWND page, const ScanDialogSettings* settings);

// A list choice, or a typed value committed by the edit field (`code` is
// EN_COMMITENTER, EN_COMMITFOCUS or EN_COMMITVALIDATE). A typed commit
// returns 0 when it showed a message, else 1.
void OnResolutionChosen(HWND page);
int OnResolutionTyped(HWND page);
void OnScaleChosen(HWND page);
int OnScaleTyped(HWND page);

// The 100 % entry selected and applied.
void ApplyFullScale(HWND page, ScanDialogSettings* settings);

#endif  // K240_UI_PAGE_BASIC_H
