// Numbers of the progress window's template and controls.
#ifndef K240_RESOURCES_PROGRESS_IDS_H
#define K240_RESOURCES_PROGRESS_IDS_H

#define IDD_PROGRESS                    1020
#define IDC_PROGRESS_BAR_PLACE          1167  // hidden; the bar is laid over it
#define IDC_PROGRESS_CANCEL             1217

#endif  // K240_RESOURCES_PROGRESS_IDS_H
