// twscan --ui as a child process: the dialog's Scan pressed by a script
// gives pages with the dialog's settings, and Close ends the program.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/test_paths.h"
#include "ui/scan_dialog_fixture.h"

namespace {

struct TwscanRun {
    DWORD exitCode = 0xFFFFFFFF;
    std::string output;
};

// Runs twscan beside the test with the built source; output through a file.
TwscanRun Twscan(const ScratchFolder& folder, const std::string& args) {
    TwscanRun run;
    std::string log = folder.Path() + "twscan.log";
    // Inheritable so the child can write to it; CreateProcessA below passes TRUE for handle
    // inheritance, so stdout and stderr of twscan both land in this one file.
    SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
    // CREATE_ALWAYS empties any log left by an earlier run in the same folder. If the file cannot
    // be opened, the run comes back with the 0xFFFFFFFF exit code and empty output, so the
    // exit-code checks fail.
    HANDLE file = CreateFileA(log.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return run;
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput = file;
    startup.hStdError = file;
    // The executable path and the source path are quoted here, but args is appended as given, so
    // callers quote their own paths (see the --out value below).
    std::string command = "\"" + ProgramFolder() + "twscan.exe\" --ds \"" + BuiltSourcePath() + "\" " + args;
    // CreateProcessA needs a writable, zero-terminated command-line buffer, so the string is
    // copied into a vector with an added terminator.
    std::vector<char> line(command.begin(), command.end());
    line.push_back('\0');
    PROCESS_INFORMATION process = {};
    // A null environment makes the child inherit this process's variables, which is how the
    // DEVPORT_SIM_CONFIG set in SetUp reaches twscan. The working directory is the program folder.
    if (CreateProcessA(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr, ProgramFolder().c_str(), &startup,
                       &process)) {
        // Waits at most 240 seconds. If the child is still running after that, GetExitCodeProcess
        // yields the still-active code rather than 0, so the exit-code expectations fail instead
        // of hanging.
        WaitForSingleObject(process.hProcess, 240000);
        GetExitCodeProcess(process.hProcess, &run.exitCode);
        CloseHandle(process.hProcess);
        CloseHandle(process.hThread);
    }
    // The log is read only after the child has ended and this handle is closed, so the whole
    // output is in the file.
    CloseHandle(file);
    std::ifstream in(log, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    run.output = text.str();
    return run;
}

// Stored settings are deleted both before and after each test, so no test sees a scan mode left by
// another. The simulator configuration is written into the scratch folder and named through an
// environment variable that the child inherits.
class TwscanUiTest : public ::testing::Test {
protected:
    void SetUp() override {
        DeleteStoredSettings();
        ASSERT_TRUE(folder.Write("sim.cfg", "present=1\nglass=chart\n"));
        SetEnvironmentVariableA("DEVPORT_SIM_CONFIG", (folder.Path() + "sim.cfg").c_str());
    }
    void TearDown() override {
        SetEnvironmentVariableA("DEVPORT_SIM_CONFIG", nullptr);
        DeleteStoredSettings();
    }
    ScratchFolder folder;
};

TEST_F(TwscanUiTest, EachScanOfTheDialogIsSavedAndCloseEnds) {
    // The dialog opens with 2 x 1.5 inches in grey at 100 dpi.
    StoreDefaultScanMode(DefaultScanModeBytes(6, 100, 1200, 600, 3600, 2400));
    // The script previews once and scans twice before Close. The %03d pattern makes the saves
    // page-001.bmp and page-002.bmp.
    TwscanRun run = Twscan(folder, "--ui-script wait:300,preview,wait:300,scan,wait:800,scan,wait:800,close --xfer memory --out \"" +
                                 folder.Path() + "page-%03d.bmp\"");
    EXPECT_EQ(run.exitCode, 0u) << run.output;
    // The page size follows from the stored mode: 2 in × 100 dpi = 200 and 1.5 in × 100 dpi = 150.
    EXPECT_NE(run.output.find("page 1: 200x150, 8 bits per pixel"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("page 2: 200x150"), std::string::npos) << run.output;
    // Exactly two files are expected, one per Scan; the preview step saves no page.
    EXPECT_EQ(MatchingFiles(folder.Path(), "page-*.bmp").size(), 2u);
}

// The screenshot script's modal dialogs: each opened from its button or list
// entry, announced with its screen rectangle while open, then cancelled, and
// the script goes on to Close.
TEST_F(TwscanUiTest, TheDialogStepsOpenAnnounceAndCancelTheModalDialogs) {
    TwscanRun run = Twscan(folder, "--ui-script wait:300,dialog:about:about,dialog:resolution:resolution,"
                                   "dialog:size:size,dialog:favorite:favorite,close");
    EXPECT_EQ(run.exitCode, 0u) << run.output;
    for (const char* name : {"about", "resolution", "size", "favorite"}) {
        // Each announcement is "shot <name> " followed by four numbers. The parse below starts
        // after that prefix: 5 characters of "shot ", the name, and 1 space, so for "about" it
        // starts 6 + 5 = 11 characters in.
        const size_t at = run.output.find(std::string("shot ") + name + " ");
        ASSERT_NE(at, std::string::npos) << name << "\n" << run.output;
        long x = -1, y = -1, w = 0, h = 0;
        ASSERT_EQ(sscanf(run.output.c_str() + at + 6 + strlen(name), "%ld %ld %ld %ld", &x, &y, &w, &h), 4) << name;
        EXPECT_GE(x, 0) << name;
        EXPECT_GE(y, 0) << name;
        // Width above 200 and height above 100 show that a real dialog rectangle was reported, not
        // an empty one.
        EXPECT_GT(w, 200) << name;
        EXPECT_GT(h, 100) << name;
    }
    // Only a Scan stores the default scan mode, and SetUp deleted it, so it must still be empty
    // after a script that opens and cancels dialogs.
    EXPECT_EQ(StoredDefaultScanMode().size(), 0u) << "no Scan was pressed";
}

TEST_F(TwscanUiTest, ADialogStepOfNoKnownDialogIsAUsageError) {
    TwscanRun run = Twscan(folder, "--ui-script dialog:print:shot");
    // Script errors end twscan with exit code 2, whether the dialog name is unknown or the step
    // itself is.
    EXPECT_EQ(run.exitCode, 2u) << run.output;
    EXPECT_NE(run.output.find("cannot play dialog:print:shot"), std::string::npos) << run.output;
}

TEST_F(TwscanUiTest, AStepWithoutMeaningIsAUsageError) {
    TwscanRun run = Twscan(folder, "--ui-script jump:3");
    EXPECT_EQ(run.exitCode, 2u) << run.output;
    EXPECT_NE(run.output.find("unknown step jump:3"), std::string::npos) << run.output;
}

}  // namespace
