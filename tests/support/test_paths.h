// Files and folders for tests that run real programs: the test program's
// folder (where the build puts the source and its companions) and private
// scratch folders.
#ifndef K240_TESTS_SUPPORT_TEST_PATHS_H
#define K240_TESTS_SUPPORT_TEST_PATHS_H

#include <string>
#include <vector>

// Folder of the running program, ending in a backslash.
std::string ProgramFolder();

// The built data source beside the test program.
std::string BuiltSourcePath();

// Files in `folder` whose names match `pattern` ("JQV*.tmp").
std::vector<std::string> MatchingFiles(const std::string& folder, const std::string& pattern);

// A fresh folder under the temporary folder, removed with its files.
class ScratchFolder {
public:
    ScratchFolder();
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    // Path ending in a backslash.
    const std::string& Path() const { return path_; }
    // Copies `source` into the folder as `name`; false on failure.
    bool Copy(const std::string& source, const std::string& name) const;
    // Writes `text` into the file `name` (subfolders are created).
    bool Write(const std::string& name, const std::string& text) const;

private:
    std::string path_;
};

#endif  // K240_TESTS_SUPPORT_TEST_PATHS_H
