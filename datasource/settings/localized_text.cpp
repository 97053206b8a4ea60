// Localised texts: the translation chosen by the user's language is read
// from the language library beside the module into a table in memory that
// the text lookup reads first; the module's own string table is the fallback.
// No file is written: a temporary file opened delete-on-close cannot be
// opened again by name on Windows.
#include "settings/localized_text.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <new>
#include <string>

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
    std::map<UINT, std::string> translation;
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

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

// One line without its line end, blanks trimmed at both ends.
std::string TrimmedLine(const char* begin, const char* end) {
    while (begin < end && IsBlank(*begin)) ++begin;
    while (end > begin && IsBlank(end[-1])) --end;
    return std::string(begin, end);
}

// Reads the "Resource" section of the translation text ("number=text"
// lines; section names compared without case; a value in matching quotes
// loses them, as the profile functions read it).
void ReadTranslation(const char* text, size_t size) {
    const char* end = text + size;
    bool inSection = false;
    for (const char* line = text; line < end;) {
        const char* next = static_cast<const char*>(memchr(line, '\n', size_t(end - line)));
        const char* lineEnd = next ? next : end;
        const std::string entry = TrimmedLine(line, lineEnd);
        line = next ? next + 1 : end;
        if (entry.empty() || entry[0] == ';') continue;
        if (entry[0] == '[') {
            const size_t close = entry.find(']');
            const std::string name = entry.substr(1, close == std::string::npos ? 0 : close - 1);
            inSection = _stricmp(name.c_str(), kTranslationSection) == 0;
            continue;
        }
        const size_t equals = entry.find('=');
        if (!inSection || equals == std::string::npos) continue;
        const std::string key = TrimmedLine(entry.data(), entry.data() + equals);
        if (key.empty() || !isdigit(static_cast<unsigned char>(key[0]))) continue;
        std::string value = TrimmedLine(entry.data() + equals + 1, entry.data() + entry.size());
        if (value.size() >= 2 && (value[0] == '"' || value[0] == '\'') &&
            value.back() == value[0]) {
            value = value.substr(1, value.size() - 2);
        }
        if (value.size() >= size_t(kMaxTranslatedText)) value.resize(size_t(kMaxTranslatedText) - 1);
        const UINT id = UINT(strtoul(key.c_str(), nullptr, 10));
        // The first entry of a number counts, as for the profile functions.
        gText.translation.emplace(id, value);
    }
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
    try {
        ReadTranslation(text, strnlen(text, size));
    } catch (const std::bad_alloc&) {
        // Short of memory at load: the module's own texts serve.
        gText.translation.clear();
    }
    return 1;
}

void ReleaseLocalisation() {
    if (gText.languageLibrary) FreeLibrary(gText.languageLibrary);
    gText.languageLibrary = nullptr;
    gText.translation.clear();
}

int LoadLocalizedString(HINSTANCE module, UINT id, char* buffer, int size) {
    if (!buffer || size <= 0) return 0;
    buffer[0] = '\0';
    const auto found = gText.translation.find(id);
    if (found != gText.translation.end() && !found->second.empty()) {
        char text[kMaxTranslatedText];
        CopyTruncated(found->second.c_str(), text, sizeof(text));
        ExpandLineBreaks(text);
        return CopyTruncated(text, buffer, size);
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
