// How a transfer ends when the scanner or the user stops it: device faults
// answered in their message boxes, Cancel in the progress window, and the
// progress window itself as CAP_INDICATORS asks. Every ending leaves the
// device unlocked and closed.
#include "transfers/transfer_fixture.h"

namespace {

const char kCaption[] = "Orvane K240 TWAIN Driver";
const char kCoverOpen[] =
    "The Document Feeder Cover is open.\nClose the cover and reload your originals.\n"
    "Press OK to resume scanning.\nOr, press Cancel to cancel the scanning process.";
const char kJam[] =
    "A document jam has occurred. Open the Document Feeder Cover and remove the jammed original.";
const char kPowerOff[] = "The power is off, or the printer is not connected.";
const char kInUse[] =
    "The scanner is currently in use.\nConfirm that the scanner is available and try again.";

enum class Mechanism { Native, Memory };

// A grey scan of the full width, 3 inches long at 300 dpi: nine device reads.
ScanSettings LongGreyScan(bool indicators = true) {
    ScanSettings settings;
    settings.pixelType = TWPT_GRAY;
    settings.dpi = 300;
    settings.right = 8.5;
    settings.bottom = 3;
    settings.indicators = indicators;
    return settings;
}

class TransferEndingsTest : public TransferTest, public ::testing::WithParamInterface<Mechanism> {
protected:
    Outcome Transfer() {
        if (GetParam() == Mechanism::Native) {
            ScannedImage image;
            return NativeTransfer(&image);
        }
        return MemoryTransfer().outcome;
    }
    // How the device log shows a scan stopped with the abort command.
    bool AbortSent() {
        DeviceReleased();  // collects the log
        for (const std::string& call : deviceCalls) {
            if (call == "4C80") return true;
        }
        return false;
    }
};

struct FaultCase {
    const char* fault;
    std::vector<int> answers;
    TW_UINT16 rc;  // a failure comes with TWCC_OPERATIONERROR
    const char* message;
    std::vector<int> buttons;
};

TEST_P(TransferEndingsTest, DeviceFaultsMidScan) {
    const FaultCase cases[] = {
        {"cover_open@1:3", {IDOK}, TWRC_XFERDONE, kCoverOpen, {IDOK, IDCANCEL}},
        {"cover_open@1:3", {IDCANCEL}, TWRC_CANCEL, kCoverOpen, {IDOK, IDCANCEL}},
        {"jam@1:3", {IDOK}, TWRC_FAILURE, kJam, {IDOK}},
        {"power_off@1:3", {IDOK}, TWRC_FAILURE, kPowerOff, {IDOK}},
        {"busy@1:3", {IDOK}, TWRC_FAILURE, kInUse, {IDOK}},
    };
    for (const FaultCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.fault << " answered " << c.answers.front());
        Configure({std::string("fault=") + c.fault});
        OpenAndEnable(LongGreyScan());
        for (int answer : c.answers) watcher->Answer({answer});

        Outcome outcome = Transfer();
        EXPECT_EQ(outcome.rc, c.rc);
        EXPECT_EQ(outcome.cc, c.rc == TWRC_FAILURE ? TWCC_OPERATIONERROR : TWCC_SUCCESS);
        std::vector<SeenBox> boxes = watcher->TakeBoxes();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].caption, kCaption);
        EXPECT_EQ(boxes[0].text, c.message);
        EXPECT_EQ(boxes[0].buttons, c.buttons);
        // A scan that went on ended normally; one that stopped released the
        // device at once, before the application ends the transfer.
        if (c.rc != TWRC_XFERDONE) {
            EXPECT_TRUE(DeviceReleased());
        }

        CloseSession();
        EXPECT_TRUE(DeviceReleased());
        watcher->TakeProgress();
    }
}

// Shown, Cancel is pressed; hidden (pumped less often than every band),
// the application's click posted to the window in the middle of the scan
// still reaches it.
TEST_P(TransferEndingsTest, CancelInTheProgressWindowAbortsTheScan) {
    for (bool indicators : {true, false}) {
        SCOPED_TRACE(indicators);
        Configure({"latency_ms=30"});
        OpenAndEnable(LongGreyScan(indicators));
        watcher->CancelProgress(true, !indicators);

        EXPECT_EQ(Transfer(), (Outcome{TWRC_CANCEL, TWCC_SUCCESS}));
        std::vector<SeenProgress> seen = watcher->TakeProgress();
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_TRUE(seen[0].cancelPressed);
        EXPECT_EQ(seen[0].visible, indicators);
        EXPECT_TRUE(watcher->TakeBoxes().empty());
        EXPECT_TRUE(AbortSent());
        EXPECT_TRUE(DeviceReleased());

        // The cancelled image ends the transfers: Count 0.
        TW_UINT16 count = 0x1234;
        EXPECT_EQ(EndTransfer(&count), kSuccess);
        EXPECT_EQ(count, 0);
        watcher->CancelProgress(false);
        CloseSession();
    }
}

TEST_P(TransferEndingsTest, IndicatorsShowOrHideTheProgressWindow) {
    for (bool indicators : {true, false}) {
        SCOPED_TRACE(indicators);
        Configure({"latency_ms=20"});
        OpenAndEnable(LongGreyScan(indicators));
        EXPECT_EQ(Transfer().rc, TWRC_XFERDONE);
        std::vector<SeenProgress> seen = watcher->TakeProgress();
        if (indicators) {
            ASSERT_EQ(seen.size(), 1u);
            EXPECT_TRUE(seen[0].visible);
            EXPECT_EQ(seen[0].title, kCaption);
            EXPECT_EQ(seen[0].cancelText, "&Cancel");
        } else {
            // The window exists for the scan but is never shown.
            ASSERT_EQ(seen.size(), 1u);
            EXPECT_FALSE(seen[0].visible);
        }
        CloseSession();
    }
}

// Finds this thread's progress window.
BOOL CALLBACK FindProgress(HWND window, LPARAM found) {
    if (GetDlgItem(window, 1217)) {
        *reinterpret_cast<HWND*>(found) = window;
        return FALSE;
    }
    return TRUE;
}

class MemoryStripsTest : public TransferTest {
protected:
    // One strip of `rows` full-width grey rows.
    TW_UINT16 Strip(std::vector<uint8_t>* buffer) {
        TW_IMAGEMEMXFER strip = {};
        strip.Memory.Flags = TWMF_APPOWNS | TWMF_POINTER;
        strip.Memory.Length = TW_UINT32(buffer->size());
        strip.Memory.TheMem = buffer->data();
        return app->Raw(DG_IMAGE, DAT_IMAGEMEMXFER, MSG_GET, &strip);
    }
};

// The application's own loop hands the click on Cancel to the source
// between two strips; the next strip ends the image.
TEST_F(MemoryStripsTest, CancelBetweenStripsEndsTheImage) {
    OpenAndEnable(LongGreyScan());
    std::vector<uint8_t> buffer(2552 * 10);
    ASSERT_EQ(Strip(&buffer), TWRC_SUCCESS);
    HWND progress = nullptr;
    EnumThreadWindows(GetCurrentThreadId(), FindProgress, reinterpret_cast<LPARAM>(&progress));
    ASSERT_NE(progress, nullptr);
    PostMessageA(GetDlgItem(progress, 1217), BM_CLICK, 0, 0);
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
        if (app->ProcessEvent(&message, nullptr) != TWRC_DSEVENT) {
            TranslateMessage(&message);
            DispatchMessageA(&message);
        }
    }
    EXPECT_FALSE(IsWindow(progress));
    EXPECT_EQ(Strip(&buffer), TWRC_CANCEL);
    EXPECT_TRUE(DeviceReleased());
}

// An application that stops asking for strips and closes the source leaves
// no image behind for the next session.
TEST_F(MemoryStripsTest, AnImageLeftHalfwayDoesNotReachTheNextSession) {
    OpenAndEnable(LongGreyScan());
    std::vector<uint8_t> buffer(2552 * 10);
    ASSERT_EQ(Strip(&buffer), TWRC_SUCCESS);
    CloseSession();
    EXPECT_TRUE(DeviceReleased());

    OpenAndEnable(LongGreyScan());
    MemoryImage taken = MemoryTransfer();
    EXPECT_EQ(taken.outcome, (Outcome{TWRC_XFERDONE, TWCC_SUCCESS}));
    ASSERT_FALSE(taken.stripHeaders.empty());
    EXPECT_EQ(taken.stripHeaders.front().YOffset, 0u) << "the new image starts at its top";
    EXPECT_EQ(taken.image.height, 900);
}

INSTANTIATE_TEST_SUITE_P(Mechanisms, TransferEndingsTest,
                         ::testing::Values(Mechanism::Native, Mechanism::Memory),
                         [](const ::testing::TestParamInfo<Mechanism>& info) {
                             return info.param == Mechanism::Native ? "Native" : "Memory";
                         });

}  // namespace
