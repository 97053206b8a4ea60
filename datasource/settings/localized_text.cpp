// Localised texts: the translation chosen by the user's language is unpacked
// from the language library beside the module into a temporary file that the
// text lookup reads first; the module's own string table is the fallback.
#include "settings/localized_text.h"

#include <cstdio>
#include <cstring>

namespace {

struct LanguageRow {
    const char* prefix;
    WORD resource;
};

// First matching prefix wins; Chinese falls back to the English text.
constexpr LanguageRow kLanguages[] = {
    {"DA", 102}, {"DE", 103}, {"EN", 104}, {"ES", 105}, {"FR", 106}, {"IT", 107},
    {"NL", 109}, {"SV", 101}, {"RU", 127}, {"PT", 128}, {"HU", 129}, {"CS", 130},
    {"PL", 131}, {"TR", 132}, {"CHS", 104}, {"CHT", 104},
};
constexpr WORD kFallbackResource = 104;
constexpr const char kTranslationSection[] = "Resource";
constexpr int kMaxTranslatedText = 4096;

struct Localisation {
    HMODULE module = nullptr;
    HMODULE languageLibrary = nullptr;
    HANDLE translationFile = INVALID_HANDLE_VALUE;
    char translationPath[MAX_PATH] = {};
    char languageCode[4] = "EN";
};
Localisation gText;

// Module file name, or false when it cannot be had in full.
bool ModuleFileName(HMODULE module, char (&path)[MAX_PATH]) {
    DWORD length = GetModuleFileNameA(module, path, MAX_PATH);
    return length != 0 && length < MAX_PATH;
}

// Position just after the last '.' of the file name part, or -1.
int ExtensionStart(const char* path) {
    const char* slash = strrchr(path, '\\');
    const char* dot = strrchr(path, '.');
    if (!dot || (slash && dot < slash)) return -1;
    return int(dot - path) + 1;
}

bool LanguageLibraryPath(HMODULE module, char (&path)[MAX_PATH]) {
    if (!ModuleFileName(module, path)) return false;
    int ext = ExtensionStart(path);
    size_t stem = ext < 0 ? strlen(path) + 1 : size_t(ext);
    if (stem + 4 > sizeof(path)) return false;
    path[stem - 1] = '.';
    memcpy(path + stem, "dll", 4);
    return true;
}

const LanguageRow* MatchLanguage(const char* abbreviation) {
    for (const LanguageRow& row : kLanguages) {
        if (strncmp(abbreviation, row.prefix, strlen(row.prefix)) == 0) return &row;
    }
    return nullptr;
}

// Writes the translation into a fresh temporary file kept open until release.
void UnpackTranslation(const char* text, DWORD size) {
    char folder[MAX_PATH];
    DWORD folderLength = GetTempPathA(MAX_PATH, folder);
    if (folderLength == 0 || folderLength >= MAX_PATH) return;
    char path[MAX_PATH];
    if (!GetTempFileNameA(folder, "JQV", 0, path)) return;
    // Held open until release, so the system deletes it even if the process
    // ends without unloading the source.
    HANDLE file = CreateFileA(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                              CREATE_ALWAYS, FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE,
                              nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        DeleteFileA(path);
        return;
    }
    DWORD written = 0;
    if (!WriteFile(file, text, size, &written, nullptr) || written != size) {
        CloseHandle(file);
        return;
    }
    gText.translationFile = file;
    memcpy(gText.translationPath, path, sizeof(path));
}

// Replaces every backslash-n pair by CR LF (same length, so in place).
void ExpandLineBreaks(char* text) {
    for (char* p = text; p[0] && p[1]; ++p) {
        if (p[0] == '\\' && p[1] == 'n') {
            p[0] = '\r';
            p[1] = '\n';
            ++p;
        }
    }
}

int CopyTruncated(const char* text, char* buffer, int size) {
    int length = int(strnlen(text, size_t(size) - 1));
    memcpy(buffer, text, size_t(length));
    buffer[length] = '\0';
    return length;
}

}  // namespace

int SetupLocalisation(HINSTANCE module) {
    ReleaseLocalisation();
    gText.module = module;

    char libraryPath[MAX_PATH];
    if (LanguageLibraryPath(module, libraryPath)) {
        // Only its resources are used: no code of it needs to run.
        gText.languageLibrary = LoadLibraryExA(libraryPath, nullptr, LOAD_LIBRARY_AS_DATAFILE);
    }
    char abbreviation[16] = {};
    if (!GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_SABBREVLANGNAME, abbreviation,
                        sizeof(abbreviation))) {
        abbreviation[0] = '\0';
    }
    if (!gText.languageLibrary) return 1;

    WORD resource = kFallbackResource;
    const LanguageRow* row = MatchLanguage(abbreviation);
    if (row) {
        resource = row->resource;
        snprintf(gText.languageCode, sizeof(gText.languageCode), "%s%s", row->prefix,
                 strlen(row->prefix) == 2 ? "*" : "");
    } else {
        strcpy(gText.languageCode, "EN*");
    }

    HRSRC found = FindResourceA(gText.languageLibrary, MAKEINTRESOURCEA(resource), "LOCALE_TEXT");
    HGLOBAL loaded = found ? LoadResource(gText.languageLibrary, found) : nullptr;
    const char* text = loaded ? static_cast<const char*>(LockResource(loaded)) : nullptr;
    if (!text) return 1;
    // The text is zero-terminated; never read past the resource if it is not.
    DWORD size = SizeofResource(gText.languageLibrary, found);
    UnpackTranslation(text, DWORD(strnlen(text, size)));
    return 1;
}

void ReleaseLocalisation() {
    if (gText.languageLibrary) FreeLibrary(gText.languageLibrary);
    gText.languageLibrary = nullptr;
    if (gText.translationFile != INVALID_HANDLE_VALUE) CloseHandle(gText.translationFile);
    gText.translationFile = INVALID_HANDLE_VALUE;
    gText.translationPath[0] = '\0';
}

int LoadLocalizedString(HINSTANCE module, UINT id, char* buffer, int size) {
    if (!buffer || size <= 0) return 0;
    buffer[0] = '\0';
    if (gText.translationPath[0]) {
        char key[16];
        snprintf(key, sizeof(key), "%u", id);
        char text[kMaxTranslatedText];
        GetPrivateProfileStringA(kTranslationSection, key, "", text, sizeof(text),
                                 gText.translationPath);
        if (text[0]) {
            ExpandLineBreaks(text);
            return CopyTruncated(text, buffer, size);
        }
    }
    return LoadStringA(module, id, buffer, size);
}

const char* LanguageCode() { return gText.languageCode; }

void FindHelpFile(char* buffer, size_t size) {
    if (!buffer || size == 0) return;
    buffer[0] = '\0';
    char path[MAX_PATH];
    if (!ModuleFileName(gText.module, path)) return;
    int ext = ExtensionStart(path);
    if (ext > 0) path[ext - 1] = '\0';
    char* slash = strrchr(path, '\\');
    const char* base = slash ? slash + 1 : path;
    char folder[MAX_PATH] = {};
    if (slash) memcpy(folder, path, size_t(slash - path) + 1);

    char candidate[2 * MAX_PATH];
    snprintf(candidate, sizeof(candidate), "%sLOCALE\\%s%s.chm", folder, base, LanguageCode());
    // Two-letter codes end in "*": the candidate is a pattern.
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA(candidate, &found);
    if (search != INVALID_HANDLE_VALUE) {
        FindClose(search);
        snprintf(candidate, sizeof(candidate), "%sLOCALE\\%s", folder, found.cFileName);
    }
    HANDLE file = CreateFileA(candidate, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
        CloseHandle(file);
    } else {
        snprintf(candidate, sizeof(candidate), "%sLOCALE\\%sENU.chm", folder, base);
    }
    CopyTruncated(candidate, buffer, int(size < 0x7FFFFFFF ? size : 0x7FFFFFFF));
}
