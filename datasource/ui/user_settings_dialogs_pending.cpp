// Stand-in until the User Settings size dialog exists: it answers as if the
// user cancelled, so the page keeps its values.
#include "ui/user_settings_dialogs.h"

int ShowCustomSizeDialog(HWND, ScanDialogSettings*) { return 0; }
