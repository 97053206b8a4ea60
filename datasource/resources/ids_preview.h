// Numbers of the preview window's pictures and of every picture of the scan
// dialog (drawn by scripts/make-pictures.py into pictures/).
#ifndef K240_RESOURCES_IDS_PREVIEW_H
#define K240_RESOURCES_IDS_PREVIEW_H

// The main dialog's hidden ruler corner (its client size gives the rulers'
// thickness) and the two ruler placeholders the preview window covers.
#define IDC_RULER_CORNER                1139
#define IDC_RULER_HORIZONTAL            1185
#define IDC_RULER_VERTICAL              1186

// Tool buttons and the About button of the main dialog.
#define IDB_ZOOMIN                      200
#define IDB_ZOOMOUT                     201
#define IDB_ZOOMOUT_DISABLED            202
#define IDB_ZOOMIN_DISABLED             203
#define IDB_SELECT                      204
#define IDB_SELECT_PUSHED               205
#define IDB_ZOOMIN_PUSHED               206
#define IDB_ZOOMOUT_PUSHED              207
#define IDB_ABOUT                       233
#define IDI_SOURCE                      235

// Cursors: buttons and tabs, the dialog, the preview's zoom tools.
#define IDC_CURSOR_BUTTON               199
#define IDC_CURSOR_SELECT               250
#define IDC_CURSOR_ZOOMOUT              210
#define IDC_CURSOR_ZOOMIN               211

// Unit pictures of the ruler corner, by display unit.
#define IDB_UNIT_INCHES                 181
#define IDB_UNIT_CENTIMETERS            182
#define IDB_UNIT_MILLIMETERS            183
#define IDB_UNIT_PIXELS                 184
#define IDB_UNIT_POINTS                 185
#define IDB_UNIT_PICAS                  186
// Ruler digits 0 to 9 are IDB_DIGIT_0 + digit.
#define IDB_DIGIT_0                     212

// Pictures of the Basic Scanning and Image Options pages.
#define IDB_TYPE_COLOR24                144
#define IDB_TYPE_GRAY                   146
#define IDB_TYPE_DIFFUSION              147
#define IDB_TYPE_LINEART                148
#define IDB_TYPE_COLOR48                239
#define IDB_SOURCE_GLASS                228
#define IDB_SOURCE_FEEDER               230
#define IDB_SHARPNESS_NORMAL            175
#define IDB_SHARPNESS_SHARP             163
#define IDB_SHARPNESS_SHARPER           164
#define IDB_SHARPNESS_SOFT              165
#define IDB_ROTATION_NONE               166
#define IDB_ROTATION_CLOCKWISE          167
#define IDB_ROTATION_COUNTERCLOCKWISE   168
#define IDB_ROTATION_180                169
#define IDB_MIRROR                      170
#define IDB_FLIP                        171
#define IDB_MIRROR_FLIP                 172
#define IDB_NEGATIVE_ON                 173
#define IDB_NEGATIVE_OFF                174
#define IDB_EXPOSURE_OFF                222
#define IDB_EXPOSURE_ON                 223
#define IDB_FAVORITE_PRESENT            158
#define IDB_FAVORITE_ABSENT             159

// The Image Quality page's threshold scale.
#define IDB_THRESHOLD_SCALE             242

#endif  // K240_RESOURCES_IDS_PREVIEW_H
