// Numbers of the auxiliary dialogs' templates, controls and picture: the
// User Settings resolution and size dialogs, the save-favourite dialog and
// the About box.
#ifndef K240_RESOURCES_IDS_AUX_DIALOGS_H
#define K240_RESOURCES_IDS_AUX_DIALOGS_H

// Templates.
#define IDD_CUSTOM_RESOLUTION           145
#define IDD_CUSTOM_SIZE                 1018
#define IDD_SAVE_FAVORITE               237
#define IDD_ABOUT                       238
#define IDD_ABOUT_NARROW                1022  // for a Shift-JIS owner

// User Settings resolution dialog.
#define IDC_RESOLUTION_USER_1           1117
#define IDC_RESOLUTION_USER_2           1118
#define IDC_RESOLUTION_USER_3           1119
#define IDC_RESOLUTION_VALUE_1          1120
#define IDC_RESOLUTION_VALUE_2          1121
#define IDC_RESOLUTION_VALUE_3          1122
#define IDC_RESOLUTION_HELP             1123  // hidden
#define IDC_RESOLUTION_RANGE_TEXT       1210

// User Settings size dialog.
#define IDC_SIZE_OUTPUT_WIDTH           1124
#define IDC_SIZE_OUTPUT_HEIGHT          1125
#define IDC_SIZE_WIDTH_UNIT             1126
#define IDC_SIZE_HEIGHT_UNIT            1127
#define IDC_SIZE_ORIGINAL_WIDTH         1144
#define IDC_SIZE_ORIGINAL_HEIGHT        1145
#define IDC_SIZE_ORIGINAL_GROUP         1146
#define IDC_SIZE_OUTPUT_GROUP           1147
#define IDC_SIZE_HELP                   1169  // hidden
#define IDC_SIZE_ORIGINAL_WIDTH_LABEL   1188
#define IDC_SIZE_ORIGINAL_HEIGHT_LABEL  1189
#define IDC_SIZE_OUTPUT_WIDTH_LABEL     1190
#define IDC_SIZE_OUTPUT_HEIGHT_LABEL    1191

// Save-favourite dialog.
#define IDC_FAVORITE_HELP               3
#define IDC_FAVORITE_NAME               1173
#define IDC_FAVORITE_PROMPT             1211
#define IDC_FAVORITE_NAME_LABEL         1212

// About box.
#define IDC_ABOUT_HOME_PAGE             1062
#define IDC_ABOUT_PICTURE               1175
#define IDC_ABOUT_HEADING               1221
#define IDC_ABOUT_PRODUCT               1222
#define IDC_ABOUT_VERSION               1223
#define IDC_ABOUT_COPYRIGHT             1224
#define IDB_ABOUT_PICTURE               110

#endif  // K240_RESOURCES_IDS_AUX_DIALOGS_H
