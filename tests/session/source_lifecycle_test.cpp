// The source's identity, open and close, and its load and unload: driven as
// an application drives it, through DS_Entry of the built module.
#include <windows.h>

#include <cstring>

#include "session/source_fixture.h"
#include "support/message_box_answerer.h"

namespace {

using LifecycleTest = SourceTest;

TEST_F(LifecycleTest, IdentityNamesTheSourceAndItsProtocol) {
    TW_IDENTITY id;
    memset(&id, 0xCC, sizeof(id));
    ASSERT_EQ(app->Call(DG_CONTROL, DAT_IDENTITY, MSG_GET, &id), kSuccess);
    EXPECT_EQ(id.Id, 0u);
    EXPECT_EQ(id.Version.MajorNum, 1);
    EXPECT_EQ(id.Version.MinorNum, 0);
    EXPECT_EQ(id.Version.Language, 68);
    EXPECT_EQ(id.Version.Country, 81);
    EXPECT_STREQ(id.Version.Info, "1.00");
    EXPECT_EQ(id.ProtocolMajor, 1);
    EXPECT_EQ(id.ProtocolMinor, 8);
    EXPECT_EQ(id.SupportedGroups, TW_UINT32(DG_CONTROL | DG_IMAGE));
    EXPECT_STREQ(id.Manufacturer, "VELTRAC CORPORATION");
    EXPECT_STREQ(id.ProductFamily, "Veltrac Orvane K240");
    EXPECT_STREQ(id.ProductName, "Veltrac Orvane K240 Scanner");
}

// Some source managers enumerate sources without an origin, also while an
// application has this one open in the same process.
TEST_F(LifecycleTest, IdentityQueryWithoutOriginIsAnswered) {
    TW_IDENTITY id = {};
    EXPECT_EQ(app->RawFrom(nullptr, DG_CONTROL, DAT_IDENTITY, MSG_GET, &id), TWRC_SUCCESS);
    EXPECT_STREQ(id.ProductName, "Veltrac Orvane K240 Scanner");

    OpenSource();
    memset(&id, 0, sizeof(id));
    EXPECT_EQ(app->RawFrom(nullptr, DG_CONTROL, DAT_IDENTITY, MSG_GET, &id), TWRC_SUCCESS);
    EXPECT_EQ(id.Id, kSourceId) << "after open the identity is the one the manager passed";
    // Anything else without an origin is not from the connected application.
    TW_STATUS status = {};
    EXPECT_EQ(app->RawFrom(nullptr, DG_CONTROL, DAT_STATUS, MSG_GET, &status), TWRC_FAILURE);
    EXPECT_EQ(app->Status(), TWCC_BADPROTOCOL);
}

TEST_F(LifecycleTest, OpenAndCloseMoveBetweenStatesThreeAndFour) {
    OpenSource();
    // A second open from the same application: the source is already open.
    TW_IDENTITY source = app->QueryIdentity();
    EXPECT_EQ(app->Call(DG_CONTROL, DAT_IDENTITY, MSG_OPENDS, &source), Failure(TWCC_SEQERROR));
    EXPECT_EQ(app->Close(), kSuccess);
    // Closed: a close again is out of sequence, an open works again.
    EXPECT_EQ(app->Close(), Failure(TWCC_SEQERROR));
    EXPECT_EQ(app->Open(), kSuccess);
    EXPECT_EQ(app->Close(), kSuccess);
}

TEST_F(LifecycleTest, AbsentDeviceRefusesTheOpenAndALaterOpenWorks) {
    {
        SimulatorConfig absent({"present=0"});
        MessageBoxAnswerer user;
        user.Answer(IDOK);
        EXPECT_EQ(app->Open(), Failure(TWCC_NODS));
        std::vector<SeenMessageBox> seen = user.Take();
        ASSERT_EQ(seen.size(), 1u) << "the device link tells the user once";
        EXPECT_EQ(seen[0].caption, "Orvane K240 TWAIN Driver");
        EXPECT_EQ(seen[0].text, "The power is off, or the printer is not connected.");
        // Still state 3 with no application connected: another application
        // may open, and state-4 messages are out of sequence.
        TW_UINT16 count = 0;
        EXPECT_EQ(app->PendingTransfers(MSG_GET, &count), Failure(TWCC_SEQERROR));
    }
    SimulatorConfig present;
    TwainApplication other("", 2);
    EXPECT_EQ(other.Open(), kSuccess) << "a refused open leaves no application connected";
    EXPECT_EQ(other.Close(), kSuccess);
    EXPECT_EQ(app->Open(), kSuccess);
}

TEST_F(LifecycleTest, MissingDeviceLibraryRefusesTheOpenUntilItIsThere) {
    app.reset();
    ScratchFolder folder;
    const std::string bin = ProgramFolder();
    ASSERT_TRUE(folder.Copy(BuiltSourcePath(), "Veltrac Orvane K240.ds"));
    ASSERT_TRUE(folder.Copy(bin + "FilterLib.dll", "FilterLib.dll"));
    {
        TwainApplication isolated(folder.Path() + "Veltrac Orvane K240.ds");
        ASSERT_TRUE(isolated.loaded()) << isolated.loadError();
        EXPECT_EQ(isolated.Open(), Failure(TWCC_NODS));
        ASSERT_TRUE(folder.Copy(bin + "DevPortLib.dll", "DevPortLib.dll"));
        EXPECT_EQ(isolated.Open(), kSuccess);
        EXPECT_EQ(isolated.Close(), kSuccess);
    }
}

TEST_F(LifecycleTest, SecondApplicationIsRefusedWhileTheFirstIsConnected) {
    OpenSource();
    TW_IDENTITY second = app->identity();
    second.Id = 2;
    TW_IDENTITY source = app->QueryIdentity();
    EXPECT_EQ(app->RawFrom(&second, DG_CONTROL, DAT_IDENTITY, MSG_OPENDS, &source), TWRC_FAILURE);
    EXPECT_EQ(app->Status(), TWCC_BADPROTOCOL);
    TW_USERINTERFACE ui = {FALSE, FALSE, nullptr};
    EXPECT_EQ(app->RawFrom(&second, DG_CONTROL, DAT_USERINTERFACE, MSG_ENABLEDS, &ui),
              TWRC_FAILURE);
    EXPECT_EQ(app->RawFrom(&second, DG_CONTROL, DAT_IDENTITY, MSG_CLOSEDS, &source), TWRC_FAILURE);
    EXPECT_EQ(app->Status(), TWCC_BADPROTOCOL);
    // The first application still holds the source in state 4.
    EXPECT_EQ(app->EnableWithoutUi(), kSuccess);
    EXPECT_EQ(app->Disable(), kSuccess);
    EXPECT_EQ(app->Close(), kSuccess);
    // Once closed, the second one may open it.
    EXPECT_EQ(app->RawFrom(&second, DG_CONTROL, DAT_IDENTITY, MSG_OPENDS, &source), TWRC_SUCCESS);
}

// A source manager loads the source on every enumeration and twice when
// opening: each load and unload must be cheap and leave nothing behind.
TEST_F(LifecycleTest, RepeatedLoadAndUnloadLeaveNoTranslationFiles) {
    app.reset();
    char temp[MAX_PATH] = {};
    GetTempPathA(MAX_PATH, temp);
    const size_t filesBefore = MatchingFiles(temp, "JQV*.tmp").size();
    for (int i = 0; i < 40; ++i) {
        HMODULE module = LoadLibraryA(BuiltSourcePath().c_str());
        ASSERT_NE(module, nullptr) << "load " << i;
        ASSERT_TRUE(FreeLibrary(module));
    }
    EXPECT_EQ(MatchingFiles(temp, "JQV*.tmp").size(), filesBefore);
    EXPECT_EQ(GetModuleHandleA("Veltrac Orvane K240.ds"), nullptr);
    EXPECT_EQ(GetModuleHandleA("DevPortLib.dll"), nullptr);
}

TEST_F(LifecycleTest, UnloadWithoutCloseLeavesAFreshSourceForTheNextLoad) {
    SimulatorConfig feeder({"feeder=chart;chart"});
    EnableSource();
    TW_UINT16 count = 0;
    // The feeder test in state 6 opens the device link and keeps it open.
    ASSERT_EQ(app->PendingTransfers(MSG_GET, &count), kSuccess);
    app.reset();
    EXPECT_EQ(GetModuleHandleA("Veltrac Orvane K240.ds"), nullptr);
    EXPECT_EQ(GetModuleHandleA("DevPortLib.dll"), nullptr) << "device library left loaded";

    app = std::make_unique<TwainApplication>();
    ASSERT_TRUE(app->loaded());
    EXPECT_EQ(app->QueryIdentity().Id, 0u);
    EXPECT_EQ(app->Open(), kSuccess);
    EXPECT_EQ(app->Close(), kSuccess);
}

// The device library is loaded once for the life of the source: opens,
// closes and feeder queries do not load and free it each time.
TEST_F(LifecycleTest, TheDeviceLibraryStaysLoadedWhileTheSourceIs) {
    SimulatorConfig feeder({"feeder=chart"});
    EXPECT_EQ(GetModuleHandleA("DevPortLib.dll"), nullptr);
    OpenSource();
    const HMODULE loaded = GetModuleHandleA("DevPortLib.dll");
    EXPECT_NE(loaded, nullptr) << "freed after the open's presence test";
    for (int round = 0; round < 3; ++round) {
        ASSERT_EQ(app->Close(), kSuccess);
        OpenSource();
        EXPECT_EQ(GetModuleHandleA("DevPortLib.dll"), loaded) << round;
    }
    app.reset();
    EXPECT_EQ(GetModuleHandleA("DevPortLib.dll"), nullptr) << "left loaded after the unload";
}

}  // namespace
