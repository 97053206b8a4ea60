// Numbers of the main scan dialog: its two templates, its menu and its controls.
#ifndef K240_RESOURCES_IDS_MAIN_DIALOG_H
#define K240_RESOURCES_IDS_MAIN_DIALOG_H

#define IDD_MAIN_DIALOG                 107
#define IDD_MAIN_DIALOG_NARROW          1021
#define IDM_MAIN_DIALOG                 198

#define IDC_MAIN_PREVIEW                1033
#define IDC_MAIN_SCAN                   1034
#define IDC_MAIN_TABS                   1135
#define IDC_MAIN_ABOUT                  1136
#define IDC_MAIN_HELP                   1137
#define IDC_READOUT_WIDTH               1144
#define IDC_READOUT_HEIGHT              1145
#define IDC_READOUT_SIZE                1146
#define IDC_TOOL_SELECT                 1152
#define IDC_TOOL_ZOOM_IN                1153
#define IDC_TOOL_ZOOM_OUT               1154
#define IDC_UNIT_COMBO                  1172
#define IDC_MAIN_CLOSE                  1174
#define IDC_LABEL_WIDTH                 1181
#define IDC_LABEL_HEIGHT                1182
#define IDC_LABEL_SIZE                  1183

#define IDM_PREVIEW                     40010
#define IDM_SCAN                        40011
#define IDM_MINIMIZE                    40012

// The ruler corner and placeholders and every picture are in ids_preview.h.

#endif  // K240_RESOURCES_IDS_MAIN_DIALOG_H
