// Where an acquisition ends: every way down to state 5, 4 and 3 and the
// unload gives the device back (unlocked and closed in the simulator's log),
// from the middle of an image too; the state table holds in the middle of a
// memory image; and nothing the application sends from inside a transfer
// call, or with the event message, reaches into the running acquisition.
#include <cstring>
#include <thread>

#include "transfers/transfer_fixture.h"

namespace {

const Rgb kSheet = {120, 130, 140};

// How the application leaves the acquisition.
enum class Leave { EndAndReset, Reset, Disable, Close, Unload };

struct LeaveCase {
    const char* name;
    Leave leave;
    bool midImage;  // a memory image half delivered; otherwise between two feeder pages
};

const LeaveCase kLeaves[] = {
    {"ResetBetweenPages", Leave::Reset, false},
    {"DisableBetweenPages", Leave::Disable, false},
    {"CloseBetweenPages", Leave::Close, false},
    {"UnloadBetweenPages", Leave::Unload, false},
    {"EndAndResetMidImage", Leave::EndAndReset, true},
    {"DisableMidImage", Leave::Disable, true},
    {"CloseMidImage", Leave::Close, true},
    {"UnloadMidImage", Leave::Unload, true},
};

class AcquisitionEndTest : public TransferTest {
protected:
    void SetUp() override {
        TransferTest::SetUp();
        for (int i = 0; i < 3; ++i) {
            const std::string name = "sheet" + std::to_string(i) + ".bmp";
            ASSERT_TRUE(WriteOriginal(OriginalPath(name), 300, 300, [](int, int) { return kSheet; }));
            feederLine += (i ? ";" : "feeder=") + OriginalPath(name);
        }
    }

    ScanSettings Feeder() {
        ScanSettings settings;
        settings.pixelType = TWPT_GRAY;
        settings.feeder = true;
        settings.dpi = 100;
        settings.right = 2;
        settings.bottom = 2;
        return settings;
    }

    // One strip of ten 200-pixel grey rows.
    Outcome Strip(TW_IMAGEMEMXFER* header = nullptr) {
        static std::vector<uint8_t> buffer(200 * 10);
        TW_IMAGEMEMXFER local = {};
        TW_IMAGEMEMXFER* strip = header ? header : &local;
        memset(strip, 0, sizeof *strip);
        strip->Memory.Flags = TWMF_APPOWNS | TWMF_POINTER;
        strip->Memory.Length = TW_UINT32(buffer.size());
        strip->Memory.TheMem = buffer.data();
        return app->Call(DG_IMAGE, DAT_IMAGEMEMXFER, MSG_GET, strip);
    }

    std::string feederLine;
};

BOOL CALLBACK FindProgressWindow(HWND window, LPARAM found) {
    if (GetDlgItem(window, 1217)) {
        *reinterpret_cast<HWND*>(found) = window;
        return FALSE;
    }
    return TRUE;
}

// The source's progress window on this thread, or null.
HWND ProgressWindowOnThisThread() {
    HWND progress = nullptr;
    EnumThreadWindows(GetCurrentThreadId(), FindProgressWindow, reinterpret_cast<LPARAM>(&progress));
    return progress;
}

class LeaveTest : public AcquisitionEndTest, public ::testing::WithParamInterface<LeaveCase> {};

TEST_P(LeaveTest, TheDeviceIsGivenBack) {
    const LeaveCase& c = GetParam();
    Configure({feederLine, "dpi=100"});
    OpenAndEnable(Feeder());
    if (c.midImage) {
        ASSERT_EQ(Strip(), kSuccess);
        ASSERT_NE(ProgressWindowOnThisThread(), nullptr) << "the image's progress window is up";
    } else {
        ScannedImage image;
        ASSERT_EQ(NativeTransfer(&image).rc, TWRC_XFERDONE);
        TW_UINT16 count = 0;
        ASSERT_EQ(EndTransfer(&count), kSuccess);
        ASSERT_EQ(count, 0xFFFF) << "sheets remain: state 6";
    }
    TW_PENDINGXFERS pending = {};
    TW_USERINTERFACE ui = {FALSE, FALSE, nullptr};
    TW_IDENTITY source = app->QueryIdentity();
    switch (c.leave) {
        case Leave::EndAndReset:
            EXPECT_EQ(app->Call(DG_CONTROL, DAT_PENDINGXFERS, MSG_ENDXFER, &pending), kSuccess);
            EXPECT_EQ(pending.Count, 0xFFFF) << "the other sheets still wait";
            EXPECT_EQ(app->Call(DG_CONTROL, DAT_PENDINGXFERS, MSG_RESET, &pending), kSuccess);
            break;
        case Leave::Reset:
            EXPECT_EQ(app->Call(DG_CONTROL, DAT_PENDINGXFERS, MSG_RESET, &pending), kSuccess);
            break;
        case Leave::Disable:
            EXPECT_EQ(app->Call(DG_CONTROL, DAT_USERINTERFACE, MSG_DISABLEDS, &ui), kSuccess);
            break;
        case Leave::Close:
            EXPECT_EQ(app->Call(DG_CONTROL, DAT_IDENTITY, MSG_CLOSEDS, &source), kSuccess);
            break;
        case Leave::Unload:
            app->Unload();
            break;
    }
    EXPECT_TRUE(DeviceReleased());
    EXPECT_EQ(ProgressWindowOnThisThread(), nullptr) << "no progress window outlives the acquisition";
}

INSTANTIATE_TEST_SUITE_P(Ways, LeaveTest, ::testing::ValuesIn(kLeaves),
                         [](const ::testing::TestParamInfo<LeaveCase>& info) {
                             return std::string(info.param.name);
                         });

// The first strip moves the session to state 7: the triplets of state 6
// are refused in the middle of the image, which then goes on where it was.
TEST_F(AcquisitionEndTest, TheStateTableHoldsInTheMiddleOfAnImage) {
    Configure({feederLine, "dpi=100"});
    OpenAndEnable(Feeder());
    TW_IMAGEMEMXFER first;
    ASSERT_EQ(Strip(&first), kSuccess);
    ASSERT_EQ(first.YOffset, 0u);

    TW_HANDLE dib = nullptr;
    EXPECT_EQ(app->Call(DG_IMAGE, DAT_IMAGENATIVEXFER, MSG_GET, &dib), Failure(TWCC_SEQERROR));
    EXPECT_EQ(dib, nullptr);
    TW_IMAGELAYOUT layout = {};
    layout.Frame.Right.Whole = 1;
    layout.Frame.Bottom.Whole = 1;
    EXPECT_EQ(app->Call(DG_IMAGE, DAT_IMAGELAYOUT, MSG_SET, &layout).rc, TWRC_FAILURE);
    TW_SETUPFILEXFER file = {};
    EXPECT_EQ(app->Call(DG_CONTROL, DAT_SETUPFILEXFER, MSG_RESET, &file), Failure(TWCC_SEQERROR));
    TW_IMAGEINFO info = {};
    EXPECT_EQ(app->Call(DG_IMAGE, DAT_IMAGEINFO, MSG_GET, &info), kSuccess) << "allowed in state 7";
    EXPECT_EQ(info.ImageWidth, 200);
    TW_PENDINGXFERS pending = {};
    EXPECT_EQ(app->Call(DG_CONTROL, DAT_PENDINGXFERS, MSG_RESET, &pending), Failure(TWCC_SEQERROR));

    TW_IMAGEMEMXFER next;
    ASSERT_EQ(Strip(&next), kSuccess);
    EXPECT_EQ(next.YOffset, first.Rows) << "the image goes on where it was";
    EXPECT_FALSE(DeviceReleased()) << "the image still holds the device";
}

// Only DG_CONTROL / DAT_EVENT / MSG_PROCESSEVENT is an event: any other
// record sent with that message is refused and left as it was, also while
// the progress window is up between two strips.
TEST_F(AcquisitionEndTest, TheEventMessageWithAnotherTripletIsRefusedUntouched) {
    struct Misrouted {
        TW_UINT32 dg;
        TW_UINT16 dat;
    };
    const Misrouted cases[] = {
        {DG_IMAGE, DAT_IMAGEINFO},     {DG_IMAGE, DAT_IMAGEMEMXFER}, {DG_CONTROL, DAT_STATUS},
        {DG_CONTROL, DAT_CAPABILITY},  {DG_CONTROL, DAT_IDENTITY},   {DG_IMAGE, DAT_EVENT},
        {DG_CONTROL, DAT_PENDINGXFERS}, {DG_IMAGE, DAT_IMAGELAYOUT},
    };
    Configure({feederLine, "dpi=100"});
    OpenAndEnable(Feeder());
    for (bool midImage : {false, true}) {
        if (midImage) {
            ASSERT_EQ(Strip(), kSuccess);
        }
        for (const Misrouted& c : cases) {
            SCOPED_TRACE(testing::Message() << "dg " << c.dg << " dat " << c.dat << " mid " << midImage);
            std::vector<uint8_t> record(256, 0xCD);
            TW_UINT16 rc = app->Raw(c.dg, c.dat, MSG_PROCESSEVENT, record.data());
            EXPECT_EQ(rc, TWRC_FAILURE);
            EXPECT_EQ(app->Status(), TWCC_BADPROTOCOL);
            EXPECT_EQ(record, std::vector<uint8_t>(256, 0xCD)) << "the record was written";
        }
    }
    TW_IMAGEMEMXFER next;
    EXPECT_EQ(Strip(&next), kSuccess);
}

// A window procedure of the application runs inside the transfer call
// while the source pumps messages (the progress window's, a device
// message's); what it sends there must not pull the scan away.
TwainApplication* gReentrantApp = nullptr;
std::vector<Outcome> gReentrantOutcomes;

LRESULT CALLBACK ReentrantProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_APP && gReentrantApp) {
        TW_USERINTERFACE ui = {FALSE, FALSE, nullptr};
        gReentrantOutcomes.push_back(
            gReentrantApp->Call(DG_CONTROL, DAT_USERINTERFACE, MSG_DISABLEDS, &ui));
        TW_PENDINGXFERS pending = {};
        gReentrantOutcomes.push_back(
            gReentrantApp->Call(DG_CONTROL, DAT_PENDINGXFERS, MSG_RESET, &pending));
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

TEST_F(AcquisitionEndTest, CallsFromInsideATransferAreRefused) {
    WNDCLASSA windowClass = {};
    windowClass.lpfnWndProc = ReentrantProc;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.lpszClassName = "K240ReentrantApplication";
    RegisterClassA(&windowClass);
    HWND window = CreateWindowA("K240ReentrantApplication", "application", WS_POPUP, 0, 0, 10, 10,
                                nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
    ASSERT_NE(window, nullptr);
    gReentrantApp = app.get();
    gReentrantOutcomes.clear();

    Configure({"latency_ms=30"});
    ScanSettings settings;
    settings.pixelType = TWPT_GRAY;
    settings.dpi = 300;
    settings.right = 8.5;
    settings.bottom = 3;
    OpenAndEnable(settings);
    // Once the progress window is up, another thread sends the application's
    // window a message: it is delivered when the source next pumps.
    const DWORD testThread = GetCurrentThreadId();
    std::thread sender([window, testThread] {
        for (int tries = 0; tries < 500; ++tries) {
            HWND progress = nullptr;
            EnumThreadWindows(testThread, FindProgressWindow, reinterpret_cast<LPARAM>(&progress));
            if (progress) {
                DWORD_PTR result = 0;
                SendMessageTimeoutA(window, WM_APP, 0, 0, SMTO_NORMAL, 20000, &result);
                return;
            }
            Sleep(10);
        }
    });
    ScannedImage image;
    Outcome outcome = NativeTransfer(&image);
    sender.join();
    EXPECT_EQ(outcome, (Outcome{TWRC_XFERDONE, TWCC_SUCCESS}));
    EXPECT_EQ(image.height, 900);
    ASSERT_EQ(gReentrantOutcomes.size(), 2u) << "the application's message never ran";
    for (const Outcome& outcome : gReentrantOutcomes) EXPECT_EQ(outcome, Failure(TWCC_SEQERROR));
    gReentrantApp = nullptr;
    DestroyWindow(window);
}

// A file transfer that fails or is cancelled leaves no file behind.
TEST_F(AcquisitionEndTest, NoFileAfterAFailedOrCancelledFileTransfer) {
    struct FileCase {
        const char* fault;
        int answer;
    };
    const FileCase cases[] = {{"jam@1:2", IDOK}, {"cover_open@1:2", IDCANCEL}, {"power_off@1", IDOK}};
    for (const FileCase& c : cases) {
        SCOPED_TRACE(c.fault);
        Configure({std::string("fault=") + c.fault});
        ScanSettings settings;
        settings.pixelType = TWPT_GRAY;
        settings.dpi = 300;
        settings.right = 8.5;
        settings.bottom = 3;
        OpenAndEnable(settings);
        watcher->Answer({c.answer});
        const std::string path = OriginalPath("left.bmp");
        Outcome outcome = FileTransfer(path);
        EXPECT_NE(outcome.rc, TWRC_XFERDONE);
        EXPECT_EQ(GetFileAttributesA(path.c_str()), INVALID_FILE_ATTRIBUTES) << "a partial file is left";
        EXPECT_TRUE(DeviceReleased());
        CloseSession();
        watcher->TakeBoxes();
        watcher->TakeProgress();
    }
}

// 48-bit colour at a resolution the device cannot scan in 48 bits fails
// with a condition code, before the device is touched, whichever mechanism.
TEST_F(AcquisitionEndTest, FortyEightBitsAtAnUnscannableResolutionFailAlike) {
    ScanSettings settings;
    settings.bitDepth = 48;
    settings.dpi = 75;
    for (int mechanism = 0; mechanism < 3; ++mechanism) {
        SCOPED_TRACE(mechanism);
        OpenAndEnable(settings);
        simulator.Trace();
        Outcome outcome = kSuccess;
        if (mechanism == 0) {
            ScannedImage image;
            outcome = NativeTransfer(&image);
        } else if (mechanism == 1) {
            outcome = MemoryTransfer().outcome;
        } else {
            outcome = FileTransfer(OriginalPath("deep.bmp"));
        }
        EXPECT_EQ(outcome, Failure(TWCC_OPERATIONERROR));
        for (const std::string& call : simulator.Trace()) EXPECT_NE(call, "op4") << "device locked";
        EXPECT_TRUE(watcher->TakeBoxes().empty());
        CloseSession();
    }
}

// Only a benchmark build writes stage times; the source an application
// loads writes no file, whatever the environment names.
TEST_F(AcquisitionEndTest, AShippedSourceWritesNoStageTimes) {
#ifdef K240_STAGE_TIMES
    GTEST_SKIP() << "a benchmark build records its stage times";
#else
    const std::string path = OriginalPath("stage_times.txt");
    SetEnvironmentVariableA("K240_STAGE_TIMES", path.c_str());
    ScanSettings settings;
    settings.dpi = 50;
    OpenAndEnable(settings);
    ScannedImage image;
    Outcome outcome = NativeTransfer(&image);
    SetEnvironmentVariableA("K240_STAGE_TIMES", nullptr);
    EXPECT_EQ(outcome, (Outcome{TWRC_XFERDONE, TWCC_SUCCESS}));
    EXPECT_EQ(GetFileAttributesA(path.c_str()), INVALID_FILE_ATTRIBUTES) << "a timing file was written";
#endif
}

}  // namespace
