// Paths of the outside libraries beside the data source module.
#include "device/library_paths.h"

#include "settings/localized_text.h"
#include "settings/source_module.h"

std::string ModuleFolder()
{
    char path[MAX_PATH];
    // The returned length reaches MAX_PATH when the name did not fit the buffer.
    DWORD length = GetModuleFileNameA(SourceModule(), path, MAX_PATH);
    // A truncated name would give a wrong folder.
    if (length == 0 || length >= MAX_PATH) return std::string();
    std::string folder(path, length);
    size_t slash = folder.find_last_of('\\');
    // For example, "C:\\Src\\scan.ds" gives "C:\\Src\\"; a name with no backslash gives empty.
    return slash == std::string::npos ? std::string() : folder.substr(0, slash + 1);
}

std::string LocalizedText(UINT id)
{
    char text[MAX_PATH];
    int length = LoadLocalizedString(SourceModule(), id, text, MAX_PATH);
    // A length of 0 or less counts as no text.
    return length > 0 ? std::string(text) : std::string();
}

HMODULE LoadCompanionLibrary(UINT fileNameId)
{
    std::string folder = ModuleFolder();
    std::string name = LocalizedText(fileNameId);
    if (folder.empty() || name.empty()) return nullptr;
    // The folder already ends in a backslash, so the name is appended directly.
    return LoadLibraryA((folder + name).c_str());
}
