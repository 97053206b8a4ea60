// The modal dialogs the Basic Scanning page opens: the User Settings
// resolution and size dialogs and the save-favourite dialog.
#ifndef K240_UI_USER_SETTINGS_DIALOGS_H
#define K240_UI_USER_SETTINGS_DIALOGS_H

#include <windows.h>

#include "settings/scan_dialog_settings.h"

// 1 when the user pressed OK (the settings then hold the choice), 0 when
// cancelled.
int ShowCustomResolutionDialog(HWND owner, ScanDialogSettings* settings);
int ShowCustomSizeDialog(HWND owner, ScanDialogSettings* settings);

// The slot 1..10 to write, or -1; the entered name is then in
// EnteredFavoriteName().
int ShowSaveFavoriteDialog(HWND owner);
const char* EnteredFavoriteName();

#endif  // K240_UI_USER_SETTINGS_DIALOGS_H
