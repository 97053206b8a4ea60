// The data source's own module handle: its resources (templates, texts,
// pictures) and the folder its companions lie in. Set once when the module
// is attached; every layer reads it from here.
#ifndef K240_SETTINGS_SOURCE_MODULE_H
#define K240_SETTINGS_SOURCE_MODULE_H

#include <windows.h>

HINSTANCE SourceModule();
void SetSourceModule(HINSTANCE module);

#endif  // K240_SETTINGS_SOURCE_MODULE_H
