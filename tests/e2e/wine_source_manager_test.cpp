// End to end through Wine's own TWAIN_32.DLL: the source installed where that
// source manager looks for sources (C:\windows\twain_64\sane.ds, with its
// companions beside it), found, opened, queried, enabled without user
// interface, its MSG_XFERREADY collected by the application's event loop,
// then disabled and closed.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

#include "support/test_paths.h"
#include "twain/twain.h"

namespace {

const char kSourcesFolder[] = "C:\\windows\\twain_64\\";

// Copies the source as sane.ds and its companions into the sources folder;
// removes them again at the end.
class InstalledSource {
public:
    InstalledSource() {
        CreateDirectoryA(kSourcesFolder, nullptr);
        const std::string bin = ProgramFolder();
        ok_ = Install(BuiltSourcePath(), "sane.ds") && Install(bin + "DevPortLib.dll", "DevPortLib.dll") &&
              Install(bin + "FilterLib.dll", "FilterLib.dll") &&
              Install(bin + "Veltrac Orvane K240.dll", "sane.dll");
    }
    ~InstalledSource() {
        for (const std::string& file : installed_) DeleteFileA(file.c_str());
    }
    bool ok() const { return ok_; }

private:
    bool Install(const std::string& from, const std::string& name) {
        std::string to = std::string(kSourcesFolder) + name;
        if (!CopyFileA(from.c_str(), to.c_str(), FALSE)) return false;
        installed_.push_back(to);
        return true;
    }
    std::vector<std::string> installed_;
    bool ok_ = false;
};

class WineSourceManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetEnvironmentVariableA("DEVPORT_SIM_CONFIG", nullptr);
        SetEnvironmentVariableA("DEVPORT_SIM_STATE", nullptr);
        ASSERT_TRUE(installed.ok()) << "cannot install the source into " << kSourcesFolder;
        dsm = LoadLibraryA("twain_32.dll");
        ASSERT_NE(dsm, nullptr);
        entry = reinterpret_cast<DSMENTRYPROC>(GetProcAddress(dsm, "DSM_Entry"));
        ASSERT_NE(entry, nullptr);
        window = CreateWindowA("STATIC", "TWAIN application", WS_POPUP, 0, 0, 10, 10, nullptr,
                               nullptr, GetModuleHandleA(nullptr), nullptr);
        ASSERT_NE(window, nullptr);
        app.Id = 1;
        app.Version.MajorNum = 1;
        app.ProtocolMajor = 1;
        app.ProtocolMinor = 9;
        app.SupportedGroups = DG_CONTROL | DG_IMAGE;
        strcpy(app.ProductName, "end-to-end application");
    }
    void TearDown() override {
        if (window) DestroyWindow(window);
        if (dsm) FreeLibrary(dsm);
        // Wine's source manager keeps a closed source loaded; release it so
        // its files (and the companions it holds) can be removed.
        for (HMODULE source; (source = GetModuleHandleA("sane.ds")) != nullptr;) {
            if (!FreeLibrary(source)) break;
        }
    }

    TW_UINT16 ToManager(TW_UINT16 dat, TW_UINT16 msg, TW_MEMREF data) {
        return entry(&app, nullptr, DG_CONTROL, dat, msg, data);
    }
    TW_UINT16 ToSource(TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg, TW_MEMREF data) {
        return entry(&app, &source, dg, dat, msg, data);
    }
    TW_UINT16 SourceStatus() {
        TW_STATUS status = {0xEEEE, 0};
        ToSource(DG_CONTROL, DAT_STATUS, MSG_GET, &status);
        return status.ConditionCode;
    }

    // Runs the application's event loop, handing every message to the
    // source through the manager, until a notice arrives; MSG_NULL when the
    // queue stays empty for `idleRounds` waits.
    TW_UINT16 WaitForNotice(int idleRounds) {
        for (int idle = 0; idle < idleRounds;) {
            MSG message;
            if (!PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
                MsgWaitForMultipleObjects(0, nullptr, FALSE, 100, QS_ALLINPUT);
                ++idle;
                continue;
            }
            TW_EVENT event = {&message, MSG_NULL};
            TW_UINT16 rc = ToSource(DG_CONTROL, DAT_EVENT, MSG_PROCESSEVENT, &event);
            if (event.TWMessage != MSG_NULL) return event.TWMessage;
            if (rc == TWRC_NOTDSEVENT) {
                TranslateMessage(&message);
                DispatchMessageA(&message);
            }
        }
        return MSG_NULL;
    }

    InstalledSource installed;
    HMODULE dsm = nullptr;
    DSMENTRYPROC entry = nullptr;
    HWND window = nullptr;
    TW_IDENTITY app = {};
    TW_IDENTITY source = {};
};

TEST_F(WineSourceManagerTest, OpenQueryEnableCollectTransferReadyAndClose) {
    ASSERT_EQ(ToManager(DAT_PARENT, MSG_OPENDSM, &window), TWRC_SUCCESS);
    ASSERT_EQ(ToManager(DAT_IDENTITY, MSG_GETFIRST, &source), TWRC_SUCCESS);
    EXPECT_STREQ(source.ProductName, "Veltrac Orvane K240 Scanner");
    EXPECT_STREQ(source.Manufacturer, "VELTRAC CORPORATION");

    ASSERT_EQ(ToManager(DAT_IDENTITY, MSG_OPENDS, &source), TWRC_SUCCESS);
    EXPECT_NE(source.Id, 0u) << "the manager assigns the source its Id";

    TW_CAPABILITY cap = {CAP_XFERCOUNT, TWON_DONTCARE16, nullptr};
    ASSERT_EQ(ToSource(DG_CONTROL, DAT_CAPABILITY, MSG_GETCURRENT, &cap), TWRC_SUCCESS)
        << "condition code " << SourceStatus();
    ASSERT_EQ(cap.ConType, TWON_ONEVALUE);
    auto* count = static_cast<pTW_ONEVALUE>(GlobalLock(cap.hContainer));
    ASSERT_NE(count, nullptr);
    EXPECT_EQ(TW_INT16(count->Item), -1);
    GlobalUnlock(cap.hContainer);
    GlobalFree(cap.hContainer);

    TW_USERINTERFACE ui = {FALSE, FALSE, window};
    ASSERT_EQ(ToSource(DG_CONTROL, DAT_USERINTERFACE, MSG_ENABLEDS, &ui), TWRC_SUCCESS)
        << "condition code " << SourceStatus();
    EXPECT_EQ(WaitForNotice(50), MSG_XFERREADY);

    TW_PENDINGXFERS pending = {};
    EXPECT_EQ(ToSource(DG_CONTROL, DAT_PENDINGXFERS, MSG_RESET, &pending), TWRC_SUCCESS);
    EXPECT_EQ(ToSource(DG_CONTROL, DAT_USERINTERFACE, MSG_DISABLEDS, &ui), TWRC_SUCCESS);
    EXPECT_EQ(ToManager(DAT_IDENTITY, MSG_CLOSEDS, &source), TWRC_SUCCESS);
    EXPECT_EQ(ToManager(DAT_PARENT, MSG_CLOSEDSM, &window), TWRC_SUCCESS);
}

}  // namespace
