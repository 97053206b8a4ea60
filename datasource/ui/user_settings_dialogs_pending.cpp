// Stand-in until the User Settings and save-favourite dialogs exist: each
// answers as if the user cancelled, so the page keeps its values.
#include "ui/user_settings_dialogs.h"

int ShowCustomResolutionDialog(HWND, ScanDialogSettings*) { return 0; }
int ShowCustomSizeDialog(HWND, ScanDialogSettings*) { return 0; }
int ShowSaveFavoriteDialog(HWND) { return -1; }
const char* EnteredFavoriteName() { return ""; }
