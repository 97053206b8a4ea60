// Edit fields that commit their value only when the user is done with it:
// on Enter, on focus loss and when the page is asked to validate. The field
// tells its page through WM_COMMAND with the private codes EN_COMMITENTER,
// EN_COMMITFOCUS, EN_COMMITVALIDATE (only after an edit, marked by
// UM_MARKDIRTY) and EN_SHOWNEMPTY (after every paint).
#ifndef K240_UI_COMMITTING_EDIT_H
#define K240_UI_COMMITTING_EDIT_H

#include <windows.h>

// Subclasses `edit`; its notifications go to `page` with `commandId` as the
// control id (the combo box's id for the edit part of a combo box). Released
// with the window. False when the field cannot be subclassed.
bool MakeCommittingEdit(HWND edit, HWND page, int commandId);

// The edit part of an editable combo box made a committing field.
bool MakeCommittingComboEdit(HWND combo);

// The edit window inside an editable combo box, or null.
HWND ComboEditOf(HWND combo);

// Whether the field (or the combo box's edit part) holds an uncommitted edit.
bool CommittingEditDirty(HWND editOrCombo);

// Asks the field to commit a pending edit: 1 when there was none or the page
// accepted it (the page answers EN_COMMITVALIDATE in DWLP_MSGRESULT), else 0.
int ValidateCommittingEdit(HWND editOrCombo);

#endif  // K240_UI_COMMITTING_EDIT_H
