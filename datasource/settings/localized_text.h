// Localised texts: the translation for the user's language, unpacked from the
// language library next to the module, is preferred over the module's own
// string table. Also the language code and the help-file lookup it selects.
#ifndef K240_SETTINGS_LOCALIZED_TEXT_H
#define K240_SETTINGS_LOCALIZED_TEXT_H

#include <windows.h>

#include <cstddef>

// Loads the language library beside the module and unpacks the translation
// for the user's language into a temporary file. Always returns 1; on any
// failure the module's own texts stay in use.
int SetupLocalisation(HINSTANCE module);

// Unloads the language library and drops the translation file.
void ReleaseLocalisation();

// Places text number `id` (translation first, else the module's string table)
// in `buffer`, truncated to size - 1 characters and always terminated.
// Returns the length placed in the buffer, 0 when there is no text.
int LoadLocalizedString(HINSTANCE module, UINT id, char* buffer, int size);

// "EN" until the first setup; then the matched prefix ("DE*", "CHS") or "EN*".
const char* LanguageCode();

// Builds the help-file path: LOCALE\<base name><language code>.chm beside
// the module, else LOCALE\<base name>ENU.chm. Truncated to size - 1 characters.
void FindHelpFile(char* buffer, size_t size);

#endif  // K240_SETTINGS_LOCALIZED_TEXT_H
