// Numbers of the three tab pages' templates, controls and pictures.
#ifndef K240_RESOURCES_IDS_PAGES_H
#define K240_RESOURCES_IDS_PAGES_H

// Templates.
#define IDD_PAGE_BASIC                  102
// Each page is its own dialog template, so control numbers below need be unique only within their
// own page.
#define IDD_PAGE_QUALITY                1011
#define IDD_PAGE_OPTIONS                1012

// Shared by the three pages.
#define IDC_PAGE_DEFAULTS               1044

// Basic Scanning.
#define IDC_BASIC_IMAGE_TYPE            1036
#define IDC_BASIC_RESOLUTION            1037
#define IDC_BASIC_SCALE                 1038
#define IDC_BASIC_FAVORITES             1040
#define IDC_BASIC_DELETE                1042
#define IDC_BASIC_SAVE                  1043
#define IDC_BASIC_TYPE_PICTURE          1090
// 1091 and 1092 return as Image Options pictures. That works only because the two controls sit on
// different page templates.
#define IDC_BASIC_PICTURE_1091          1091  // stays empty
#define IDC_BASIC_PICTURE_1092          1092  // stays empty
#define IDC_BASIC_EXPOSURE_PICTURE      1093
#define IDC_BASIC_FAVORITE_PICTURE      1094
#define IDC_BASIC_SOURCE_PICTURE        1095
#define IDC_BASIC_AUTO_EXPOSURE         1168
#define IDC_BASIC_PAPER_SOURCE          1171
#define IDC_BASIC_SOURCE_LABEL          1192
#define IDC_BASIC_TYPE_LABEL            1193
#define IDC_BASIC_RESOLUTION_LABEL      1194
#define IDC_BASIC_SCALE_LABEL           1195
#define IDC_BASIC_FAVORITES_LABEL       1196
#define IDC_BASIC_DPI_LABEL             1215
#define IDC_BASIC_PERCENT_LABEL         1216

// Image Options.
#define IDC_OPTIONS_SHARPNESS           1059
// 1060 is also the Image Quality threshold field, on another page.
#define IDC_OPTIONS_ROTATION            1060
#define IDC_OPTIONS_MIRROR              1061
#define IDC_OPTIONS_FLIP                1062
#define IDC_OPTIONS_NEGATIVE            1063
// These Image Options pictures share 1091 to 1094 with the Basic Scanning pictures, so a lookup by
// number must start from the right page's window.
#define IDC_OPTIONS_SHARPNESS_PICTURE   1091
#define IDC_OPTIONS_ROTATION_PICTURE    1092
#define IDC_OPTIONS_MIRROR_PICTURE      1093
#define IDC_OPTIONS_NEGATIVE_PICTURE    1094
#define IDC_OPTIONS_SHARPNESS_LABEL     1198
#define IDC_OPTIONS_ROTATION_LABEL      1199

// Image Quality.
#define IDC_QUALITY_TRACKBAR            1052
#define IDC_QUALITY_INPUT_HIGHLIGHT     1055
#define IDC_QUALITY_INPUT_SHADOW        1056
#define IDC_QUALITY_MIDTONE             1057
#define IDC_QUALITY_OUTPUT_SHADOW       1058
// 1059 is also IDC_OPTIONS_SHARPNESS; the two are on separate pages.
#define IDC_QUALITY_OUTPUT_HIGHLIGHT    1059
#define IDC_QUALITY_THRESHOLD_FIELD     1060
// 1063 is also IDC_OPTIONS_NEGATIVE on the Image Options page.
#define IDC_QUALITY_GRAPH               1063
#define IDC_QUALITY_INPUT_STRIP         1065
#define IDC_QUALITY_OUTPUT_STRIP        1067
#define IDC_QUALITY_RESET               1089
#define IDC_QUALITY_AUTO                1140
#define IDC_QUALITY_MANUAL              1141
#define IDC_QUALITY_SCALE_PICTURE       1177
#define IDC_QUALITY_AUTO_NOTE           1200
#define IDC_QUALITY_OUTPUT_LABEL        1209
#define IDC_QUALITY_CHANNEL_LABEL       1218
#define IDC_QUALITY_CHANNEL             1219
#define IDC_QUALITY_INPUT_LABEL         1220
// 1221 and 1222, here and on the next line, are also About box numbers, which belong to a separate
// template.
#define IDC_QUALITY_THRESHOLD_LABEL     1221
#define IDC_QUALITY_GRAPH_FRAME         1222
// Cursor over a level handle (elsewhere on the strips the dialog's cursor).
#define IDC_CURSOR_LEVEL_HANDLE         200

// The pages' pictures are numbered in ids_preview.h with every other picture.

#endif  // K240_RESOURCES_IDS_PAGES_H
