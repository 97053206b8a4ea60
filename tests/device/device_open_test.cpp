// Opening the real data source (MSG_OPENDS tests that the scanner answers)
// from folders that hold the source with all, some or none of its companions.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "device_simulator.h"
#include "expected_messages.h"
#include "support/message_box_answerer.h"
#include "twain/twain.h"

namespace {

constexpr const char* kSourceFile = "Veltrac Orvane K240.ds";

std::string ProgramFolder()
{
    char path[MAX_PATH];
    DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string folder(path, length);
    return folder.substr(0, folder.find_last_of('\\') + 1);
}

// A folder holding a copy of the source and the companions asked for; the
// copies are deleted with it.
class SourceFolder {
public:
    explicit SourceFolder(const std::string& folder) : folder_(folder) { Copy(kSourceFile, kSourceFile); }
    ~SourceFolder()
    {
        for (const std::string& file : files_) DeleteFileA((folder_ + file).c_str());
    }
    void Copy(const std::string& from, const std::string& to)
    {
        ASSERT_TRUE(CopyFileA((ProgramFolder() + from).c_str(), (folder_ + to).c_str(), FALSE)) << from;
        files_.push_back(to);
    }
    std::string SourcePath() const { return folder_ + kSourceFile; }

private:
    std::string folder_;
    std::vector<std::string> files_;
};

class Application {
public:
    explicit Application(const std::string& sourcePath)
    {
        module_ = LoadLibraryA(sourcePath.c_str());
        if (module_) entry_ = reinterpret_cast<DSENTRYPROC>(GetProcAddress(module_, "DS_Entry"));
        app_.Id = 7;
        strcpy(app_.ProductName, "device open test");
        source_.Id = 8;
    }
    ~Application()
    {
        if (module_) FreeLibrary(module_);
    }
    bool Loaded() const { return entry_ != nullptr; }

    // Return code and condition code of MSG_OPENDS.
    std::pair<TW_UINT16, TW_UINT16> Open()
    {
        TW_UINT16 rc = entry_(&app_, DG_CONTROL, DAT_IDENTITY, MSG_OPENDS, &source_);
        TW_STATUS status{};
        entry_(&app_, DG_CONTROL, DAT_STATUS, MSG_GET, &status);
        return {rc, status.ConditionCode};
    }
    TW_UINT16 Close() { return entry_(&app_, DG_CONTROL, DAT_IDENTITY, MSG_CLOSEDS, &source_); }

private:
    HMODULE module_ = nullptr;
    DSENTRYPROC entry_ = nullptr;
    TW_IDENTITY app_{};
    TW_IDENTITY source_{};
};

const std::pair<TW_UINT16, TW_UINT16> kOpened{TWRC_SUCCESS, TWCC_SUCCESS};
const std::pair<TW_UINT16, TW_UINT16> kNoSource{TWRC_FAILURE, TWCC_NODS};

class DeviceOpenTest : public ::testing::Test {
protected:
    DeviceSimulator sim;
    MessageBoxAnswerer boxes;
};

TEST_F(DeviceOpenTest, OpensWhenTheScannerAnswers)
{
    SourceFolder folder(sim.Folder());
    folder.Copy("FilterLib.dll", "FilterLib.dll");
    folder.Copy("DevPortLib.dll", "DevPortLib.dll");
    sim.Configure({});
    Application app(folder.SourcePath());
    ASSERT_TRUE(app.Loaded());
    EXPECT_EQ(app.Open(), kOpened);
    // The open is only a presence test: the link is closed at once.
    EXPECT_EQ(sim.Trace(), (std::vector<std::string>{"op1", "op2"}));
    EXPECT_EQ(app.Close(), TWRC_SUCCESS);
    EXPECT_TRUE(boxes.Take().empty());
}

TEST_F(DeviceOpenTest, AnAbsentScannerIsReportedThenASecondOpenWorks)
{
    SourceFolder folder(sim.Folder());
    folder.Copy("FilterLib.dll", "FilterLib.dll");
    folder.Copy("DevPortLib.dll", "DevPortLib.dll");
    sim.Configure({"present=0"});
    Application app(folder.SourcePath());
    ASSERT_TRUE(app.Loaded());
    EXPECT_EQ(app.Open(), kNoSource);
    std::vector<SeenMessageBox> seen = boxes.Take();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].caption, kCaption);
    EXPECT_EQ(seen[0].text, kPowerOff);
    EXPECT_EQ(seen[0].buttons, (std::vector<int>{IDOK}));

    sim.Configure({"present=1"});
    EXPECT_EQ(app.Open(), kOpened);
    EXPECT_EQ(app.Close(), TWRC_SUCCESS);
    EXPECT_TRUE(boxes.Take().empty());
}

// Companions missing or wrong: the open fails without a message.
struct MissingCompanionCase {
    const char* name;
    const char* filterLibrary;  // file copied as FilterLib.dll, or null
    const char* deviceLibrary;  // file copied as DevPortLib.dll, or null
};

class MissingCompanionTest : public DeviceOpenTest, public ::testing::WithParamInterface<MissingCompanionCase> {};

TEST_P(MissingCompanionTest, TheOpenFailsSilently)
{
    const MissingCompanionCase& c = GetParam();
    SourceFolder folder(sim.Folder());
    if (c.filterLibrary) folder.Copy(c.filterLibrary, "FilterLib.dll");
    if (c.deviceLibrary) folder.Copy(c.deviceLibrary, "DevPortLib.dll");
    sim.Configure({});
    {
        Application app(folder.SourcePath());
        ASSERT_TRUE(app.Loaded());
        EXPECT_EQ(app.Open(), kNoSource);
        EXPECT_EQ(app.Open(), kNoSource);  // the same application may try again
    }
    EXPECT_TRUE(boxes.Take().empty());
    EXPECT_TRUE(sim.Trace().empty());
}

const MissingCompanionCase kMissingCompanionCases[] = {
    {"NoDeviceLibrary", "FilterLib.dll", nullptr},
    // A library of that name without the StiCommand entry.
    {"DeviceLibraryWithoutEntry", "FilterLib.dll", "FilterLib.dll"},
    {"NoFilterLibrary", nullptr, "DevPortLib.dll"},
    // A filter library without the filter entries.
    {"FilterLibraryWithoutEntries", "DevPortLib.dll", "DevPortLib.dll"},
};

INSTANTIATE_TEST_SUITE_P(Table, MissingCompanionTest, ::testing::ValuesIn(kMissingCompanionCases),
                         [](const ::testing::TestParamInfo<MissingCompanionCase>& info) { return info.param.name; });

}  // namespace
