// Private window messages and command notification codes shared by the scan
// dialog, its pages, its committing edit fields and the preview window.
#ifndef K240_UI_DIALOG_MESSAGES_H
#define K240_UI_DIALOG_MESSAGES_H

#include <windows.h>

constexpr UINT UM_UPDATEREADOUT = 0x9001;    // main dialog: recompute the readouts
constexpr UINT UM_FORMATSIZE = 0x9002;       // main dialog: data-size text (wParam percent, lParam buffer)
constexpr UINT UM_REFRESH = 0x9003;          // main dialog: zoom buttons; page: reload controls
constexpr UINT UM_PREVIEWBAND = 0x9008;      // preview: a prescan band arrived
constexpr UINT UM_PREVIEWRESET = 0x9009;     // preview: discard the images
constexpr UINT UM_PREVIEWBEGIN = 0x900A;     // preview: prescan starts
constexpr UINT UM_PREVIEWEND = 0x900B;       // preview: prescan ended
constexpr UINT UM_REPROCESS = 0x900C;        // preview: settings changed, rebuild the image
constexpr UINT UM_GETRAWCROP = 0x900E;       // preview: new DIB of the raw pixels in the selection
constexpr UINT UM_GETPROCESSEDCROP = 0x900F; // preview: the same from the processed image
constexpr UINT UM_REPAINTPREVIEW = 0x9010;   // preview: repaint everything
constexpr UINT UM_MARKDIRTY = 0x9011;        // committing edit field: mark as edited
constexpr UINT UM_VALIDATE = 0x9013;         // page, committing edit field: commit pending edits
constexpr UINT UM_PAUSEANIMATION = 0x9015;   // main dialog, preview: stop the selection animation
constexpr UINT UM_RESUMEANIMATION = 0x9016;  // main dialog, preview: restart it
constexpr UINT UM_SETPRESCANAREA = 0x901B;   // preview: lParam points to the prescanned rectangle

// High word of WM_COMMAND's wParam sent by a committing edit field to its parent.
constexpr WORD EN_COMMITENTER = 0x9004;
constexpr WORD EN_COMMITFOCUS = 0x9005;
constexpr WORD EN_COMMITVALIDATE = 0x9014;
constexpr WORD EN_SHOWNEMPTY = 0x901A;

#endif  // K240_UI_DIALOG_MESSAGES_H
