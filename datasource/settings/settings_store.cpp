// Stand-in for the registry store until it is built: nothing is stored.
#include "settings/settings_store.h"

#include <cstring>

int LoadDefaultScanMode(ScanDialogSettings*) { return 0; }
int SaveDefaultScanMode(const ScanDialogSettings*) { return 0; }
int SaveFavorite(const ScanDialogSettings*, int) { return 0; }
int LoadFavorite(ScanDialogSettings*, int) { return 0; }
int FavoriteExists(int) { return 0; }
int DeleteFavorite(int) { return 0; }
int ReadFavoriteRecord(int, ScanDialogSettings*) { return 0; }
void ResetDialogSettings(ScanDialogSettings*) {}
void ResetDialogRecord(ScanDialogSettings* settings) { std::memset(settings, 0, sizeof *settings); }
