// The About box: product name, version, copyright and the home-page button.
#ifndef K240_UI_ABOUT_BOX_H
#define K240_UI_ABOUT_BOX_H

#include <windows.h>

// Template for the owner's text character set: the narrower 1022 for
// Shift-JIS (128), else 238.
int AboutBoxTemplate(int characterSet);

// Modal; 1 for OK, 0 for Cancel (or when the box cannot be made).
int ShowAboutBox(HWND owner);

#endif  // K240_UI_ABOUT_BOX_H
