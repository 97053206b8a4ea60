// Files and folders for tests that run real programs.
#include "support/test_paths.h"

#include <windows.h>

#include <atomic>

// Returns the program's folder with its trailing backslash, for example "C:\t\run.exe" gives
// "C:\t\". A path with no backslash gives an empty string, because npos + 1 is 0.
std::string ProgramFolder() {
    char path[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string folder(path);
    return folder.substr(0, folder.find_last_of('\\') + 1);
}

std::string BuiltSourcePath() { return ProgramFolder() + "Veltrac Orvane K240.ds"; }

// folder must end in a backslash because the pattern is appended directly. Bare file names are
// returned. The list is empty when nothing matches.
std::vector<std::string> MatchingFiles(const std::string& folder, const std::string& pattern) {
    std::vector<std::string> names;
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA((folder + pattern).c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return names;
    do {
        names.push_back(found.cFileName);
    } while (FindNextFileA(search, &found));
    FindClose(search);
    return names;
}

namespace {

// folder must end in a backslash. Subfolders are emptied first, because RemoveDirectoryA removes
// only an empty folder. Failures are ignored.
void RemoveTree(const std::string& folder) {
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA((folder + "*").c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            std::string name = found.cFileName;
            if (name == "." || name == "..") continue;
            std::string path = folder + name;
            if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
                RemoveTree(path + "\\");
            } else {
                DeleteFileA(path.c_str());
            }
        } while (FindNextFileA(search, &found));
        FindClose(search);
    }
    RemoveDirectoryA(folder.c_str());
}

}  // namespace

// The process id and a per-process counter keep the folders apart across processes and within one.
// For example, process 4120's third folder is "k240test_4120_2\". RemoveTree first clears anything
// left by an earlier process with the same id.
ScratchFolder::ScratchFolder() {
    static std::atomic<int> counter{0};
    char temp[MAX_PATH] = {};
    GetTempPathA(MAX_PATH, temp);
    path_ = std::string(temp) + "k240test_" + std::to_string(GetCurrentProcessId()) + "_" +
            std::to_string(counter++) + "\\";
    RemoveTree(path_);
    CreateDirectoryA(path_.c_str(), nullptr);
}

ScratchFolder::~ScratchFolder() { RemoveTree(path_); }

// FALSE lets the copy overwrite an existing file.
bool ScratchFolder::Copy(const std::string& source, const std::string& name) const {
    return CopyFileA(source.c_str(), (path_ + name).c_str(), FALSE) != 0;
}

bool ScratchFolder::Write(const std::string& name, const std::string& text) const {
    std::string path = path_ + name;
    // Creates each intermediate folder of a name like "sub\x.ini", starting after path_ so the
    // scratch folder's own parents are skipped. Errors for folders that already exist are ignored.
    for (size_t pos = path_.size(); (pos = path.find('\\', pos)) != std::string::npos; ++pos) {
        CreateDirectoryA(path.substr(0, pos).c_str(), nullptr);
    }
    // CREATE_ALWAYS truncates an existing file.
    HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    DWORD written = 0;
    BOOL ok = WriteFile(file, text.data(), DWORD(text.size()), &written, nullptr);
    CloseHandle(file);
    // A short write counts as failure.
    return ok && written == text.size();
}
