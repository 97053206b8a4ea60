// Per-user settings in the registry: the default scan mode (the last scan's
// settings), up to ten favourites with their tone curves, and the format
// version. Every failure returns 0 and leaves the settings as they were.
#ifndef K240_SETTINGS_SETTINGS_STORE_H
#define K240_SETTINGS_SETTINGS_STORE_H

#include "settings/scan_dialog_settings.h"

constexpr int kFavoriteSlots = 10;

// 1 and the settings filled when a valid stored mode exists, else 0 (the
// caller starts from ResetDialogRecord).
int LoadDefaultScanMode(ScanDialogSettings* settings);
int SaveDefaultScanMode(const ScanDialogSettings* settings);

// Slots 1..10.
int SaveFavorite(const ScanDialogSettings* settings, int slot);
int LoadFavorite(ScanDialogSettings* settings, int slot);
int FavoriteExists(int slot);
int DeleteFavorite(int slot);
// The stored favourite (its name, choices and tone curves) in `record`;
// 1 only when the slot exists completely.
int ReadFavoriteRecord(int slot, ScanDialogSettings* record);

// Brings settings taken from the registry into range: paper source, unit,
// both areas inside the bed, image type, resolutions and percentages; then
// recomputes the lengths of both size blocks.
void ValidateDialogSettings(ScanDialogSettings* settings);

// The six lengths of an output side of `side` area units at the block's
// percentage and `resolution` dpi.
void RecomputeSizeBlock(SizeBlock* block, int32_t side, int32_t resolution);

// The dialog's two resets: the defaults of a scan, and of the whole record.
void ResetDialogSettings(ScanDialogSettings* settings);
void ResetDialogRecord(ScanDialogSettings* settings);

#endif  // K240_SETTINGS_SETTINGS_STORE_H
