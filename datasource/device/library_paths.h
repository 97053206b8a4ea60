// Where the outside libraries come from: the folder of the data source module
// and file names from the text table.
#ifndef K240_DEVICE_LIBRARY_PATHS_H
#define K240_DEVICE_LIBRARY_PATHS_H

#include <windows.h>

#include <string>

// The module's folder, up to and including the last backslash of its file
// name; empty when the name cannot be had.
std::string ModuleFolder();

// Text `id` of the text table; empty when there is none.
std::string LocalizedText(UINT id);

// Loads the library whose file name is text `fileNameId`, from the module's
// folder. Null when the folder, the name or the library is missing.
HMODULE LoadCompanionLibrary(UINT fileNameId);

#endif  // K240_DEVICE_LIBRARY_PATHS_H
