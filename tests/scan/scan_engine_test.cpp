// Whole scans through the engine on the simulator: every image type at the
// resolutions the device offers, with the geometry the session describes
// and the content of the original.
#include "scan_engine_fixture.h"
#include "session/acquisition.h"

#include <algorithm>
#include <cstdio>

#include <psapi.h>

namespace {

// 1.52 x 1 inch, 0.48 inch from the left and top of the glass: whole
// pixels (1/25 inch) at every tested resolution.
const AreaRect kArea = {576, 576, 2400, 1776};

// Scanned colour and grey, against the original resampled independently.
constexpr double kMinimumPsnr = 30.0;

// One row: what the session asks for (pixel type, mode, resolution), the grey switch, and the
// device mode and window resolution the engine is expected to choose.
struct ScanCase {
    const char* name;
    uint16_t pixelType;
    int16_t scanMode;
    int resolution;
    int hardwareGray;
    int16_t deviceMode;
    int deviceResolution;
};

// Four upper-case hex digits as the command log writes them: 300 gives 012C, 600 gives 0258.
std::string Hex16(int value)
{
    char text[8];
    std::snprintf(text, sizeof text, "%04X", value);
    return text;
}

// Requested resolutions map to device ones, e.g. colour 400 is read at 600 and grey 50 at 300,
// while line art keeps its own; with the grey switch 0 grey is read in colour mode. 48-bit at 400
// is left out and tested to fail below.
const ScanCase kScanCases[] = {
    {"colour 50", TWPT_RGB, kScanModeColor24, 50, 1, kDeviceModeColor, 150},
    {"colour 75", TWPT_RGB, kScanModeColor24, 75, 1, kDeviceModeColor, 150},
    {"colour 150", TWPT_RGB, kScanModeColor24, 150, 1, kDeviceModeColor, 150},
    {"colour 300", TWPT_RGB, kScanModeColor24, 300, 1, kDeviceModeColor, 300},
    {"colour 400", TWPT_RGB, kScanModeColor24, 400, 1, kDeviceModeColor, 600},
    {"colour 600", TWPT_RGB, kScanModeColor24, 600, 1, kDeviceModeColor, 600},
    {"colour 1200", TWPT_RGB, kScanModeColor24, 1200, 1, kDeviceModeColor, 600},
    {"grey 50", TWPT_GRAY, kScanModeGray, 50, 1, kDeviceModeGray, 300},
    {"grey 150", TWPT_GRAY, kScanModeGray, 150, 1, kDeviceModeGray, 300},
    {"grey 300", TWPT_GRAY, kScanModeGray, 300, 1, kDeviceModeGray, 300},
    {"grey 400", TWPT_GRAY, kScanModeGray, 400, 1, kDeviceModeGray, 600},
    {"grey 1200", TWPT_GRAY, kScanModeGray, 1200, 1, kDeviceModeGray, 600},
    {"grey from colour 75", TWPT_GRAY, kScanModeGray, 75, 0, kDeviceModeColor, 150},
    {"grey from colour 400", TWPT_GRAY, kScanModeGray, 400, 0, kDeviceModeColor, 600},
    {"48-bit 150", TWPT_RGB, kScanModeColor48, 150, 1, kDeviceModeColor48, 150},
    {"48-bit 300", TWPT_RGB, kScanModeColor48, 300, 1, kDeviceModeColor48, 300},
    {"48-bit 600", TWPT_RGB, kScanModeColor48, 600, 1, kDeviceModeColor48, 600},
    {"line art 75", TWPT_BW, kScanModeLineArt, 75, 1, kDeviceModeLineArt, 75},
    {"line art 150", TWPT_BW, kScanModeLineArt, 150, 1, kDeviceModeLineArt, 150},
    {"line art 300", TWPT_BW, kScanModeLineArt, 300, 1, kDeviceModeLineArt, 300},
    {"line art 400", TWPT_BW, kScanModeLineArt, 400, 1, kDeviceModeLineArt, 400},
    {"line art 600", TWPT_BW, kScanModeLineArt, 600, 1, kDeviceModeLineArt, 600},
    {"error diffusion 150", TWPT_BW, kScanModeDiffusion, 150, 1, kDeviceModeDiffusion, 150},
    {"error diffusion 300", TWPT_BW, kScanModeDiffusion, 300, 1, kDeviceModeDiffusion, 300},
};

TEST_F(ScanEngineTest, ScansHaveTheGeometryAndContentOfTheOriginal)
{
    for (const ScanCase& c : kScanCases) {
        SCOPED_TRACE(c.name);
        const bool bilevel = c.pixelType == TWPT_BW;
        const bool gray = c.pixelType == TWPT_GRAY;
        Glass(bilevel ? "bilevel" : "colour");
        // The switches are set straight on the engine's state, after SetUp reset them, so no
        // registry is involved.
        CurrentScanSwitches().useHardwareGrayScale = c.hardwareGray;
        // The platform's colour management mishandles 16-bit samples.
        CurrentScanSwitches().convertToSrgb = c.scanMode == kScanModeColor48 ? 0 : 1;
        ScanSession session;
        SetUpSession(&session, c.pixelType, c.scanMode, c.resolution, kArea);

        EngineScan scan = RunEngineScan(&session);
        ASSERT_EQ(scan.startResult, ScanResult::Ok);
        ASSERT_EQ(scan.endResult, ScanResult::Done);
        EXPECT_EQ(scan.deviceMode, c.deviceMode);
        EXPECT_EQ(uint32_t(scan.width), session.imageWidth);
        EXPECT_EQ(uint32_t(scan.length), session.imageLength);
        EXPECT_TRUE(scan.linesInOrder);
        // Grey lines are sized by PaddedLineBytes for 8-bit samples, not by the session's
        // bytesPerLine.
        EXPECT_EQ(scan.lineBytes, gray ? PaddedLineBytes(session.imageWidth, 8) : session.bytesPerLine);
        EXPECT_EQ(scan.lines.size(), size_t(scan.lineBytes) * session.imageLength);
        // Exactly one window command; its data is 0000, the x and y resolutions in hex, then 0000,
        // e.g. 0000025802580000 for colour 400.
        std::vector<std::string> windows = CommandData("0x45");
        ASSERT_EQ(windows.size(), 1u);
        EXPECT_EQ(windows[0], "0000" + Hex16(c.deviceResolution) + Hex16(c.deviceResolution) + "0000");
        // A zero flag value means the link was closed when the scan ended.
        EXPECT_EQ(DeviceLinkFlags(), 0) << "link closed";

        TestImage image = ScanImage(scan, gray || bilevel);
        if (bilevel) {
            int checked = 0;
            EXPECT_EQ(BilevelMismatches(Bilevel(), kArea, c.resolution, image, &checked), 0);
            // Requiring more than half the pixels to be checked stops a comparison that checks
            // almost nothing from passing.
            EXPECT_GT(checked, image.width * image.height / 2);
        } else {
            // Colour and grey are compared by PSNR against an independently resampled original,
            // turned grey for grey cases; at least 30 dB is required and each value is printed.
            TestImage expected = ResampleOriginal(Colour(), kArea, c.resolution);
            if (gray) expected = ToGray(expected);
            double psnr = Psnr(image, expected);
            EXPECT_GE(psnr, kMinimumPsnr);
            std::printf("%-24s PSNR %.1f dB\n", c.name, psnr);
        }
    }
}

TEST_F(ScanEngineTest, DeviceCommandsOfAColourScan)
{
    Glass("colour");
    ScanSession session;
    SetUpSession(&session, TWPT_RGB, kScanModeColor24, 300, kArea);
    EngineScan scan = RunEngineScan(&session);
    ASSERT_EQ(scan.endResult, ScanResult::Done);
    std::vector<std::string> trace = sim.Trace();
    // Open, lock, ready, session; reset, parameter blocks, window, start;
    // reads; reset after the image, unlock twice, close.
    std::vector<std::string> head(trace.begin(), trace.begin() + std::min<size_t>(trace.size(), 17));
    EXPECT_EQ(head, (std::vector<std::string>{"op1", "op4", "op3", "4F", "op7", "4C00", "op7", "44", "op7", "44",
                                              "op7", "45", "op7", "48", "op7", "49", "op7"}));
    std::vector<std::string> tail(trace.end() - 4, trace.end());
    EXPECT_EQ(tail, (std::vector<std::string>{"4C00", "op5", "op5", "op2"}));
    EXPECT_EQ(CommandData("0x44"), (std::vector<std::string>{"0306010002580000", "202E000000000000"}));
}

TEST_F(ScanEngineTest, ErrorDiffusionSendsAToneTableUnlessItIsTheIdentity)
{
    for (bool identity : {true, false}) {
        SCOPED_TRACE(identity ? "identity" : "levels");
        Glass("bilevel");
        ScanSession session;
        SetUpSession(&session, TWPT_BW, kScanModeDiffusion, 150, kArea);
        // A shadow of 40 makes the composite levels differ from the identity, so one tone table is
        // sent; with default levels no 0x47 command appears.
        if (!identity) session.levels[kChannelComposite].inputShadow = 40;
        EngineScan scan = RunEngineScan(&session);
        ASSERT_EQ(scan.endResult, ScanResult::Done);
        std::vector<std::string> tables = CommandData("0x47");
        ASSERT_EQ(tables.size(), identity ? 0u : 1u);
        if (!identity) {
            EXPECT_EQ(tables[0], "0000000000000000");  // all of 0..40 become 0
        }
    }
}

TEST_F(ScanEngineTest, NegativeInvertsTheImage)
{
    struct Case {
        const char* name;
        uint16_t pixelType;
        int16_t scanMode;
    } cases[] = {{"colour", TWPT_RGB, kScanModeColor24},
                 {"grey", TWPT_GRAY, kScanModeGray},
                 {"line art", TWPT_BW, kScanModeLineArt}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const bool oneChannel = c.pixelType != TWPT_RGB;
        TestImage images[2];
        // images[0] is the positive and images[1] the negative; each sample of the negative must
        // be 255 minus the positive, line art included once ScanImage has turned it into
        // one-channel pixels.
        for (int negative : {0, 1}) {
            Glass(c.pixelType == TWPT_BW ? "bilevel" : "colour");
            ScanSession session;
            SetUpSession(&session, c.pixelType, c.scanMode, 150, kArea);
            session.negative = negative;
            EngineScan scan = RunEngineScan(&session);
            ASSERT_EQ(scan.endResult, ScanResult::Done);
            images[negative] = ScanImage(scan, oneChannel);
        }
        ASSERT_EQ(images[0].pixels.size(), images[1].pixels.size());
        size_t differing = 0;
        for (size_t i = 0; i < images[0].pixels.size(); ++i)
            if (images[1].pixels[i] != 255 - images[0].pixels[i]) ++differing;
        EXPECT_EQ(differing, 0u);
    }
}

TEST_F(ScanEngineTest, Colour48BitWithSrgbKeepsItsGeometry)
{
    // The platform translates 16-bit samples as 8-bit ones: only the shape is checked.
    Glass("colour");
    ScanSession session;
    // SetUp left sRGB at its default of 1, so this 48-bit scan goes through the conversion the
    // table avoids.
    SetUpSession(&session, TWPT_RGB, kScanModeColor48, 300, kArea);
    EngineScan scan = RunEngineScan(&session);
    ASSERT_EQ(scan.endResult, ScanResult::Done);
    EXPECT_EQ(scan.lineBytes, session.bytesPerLine);
    EXPECT_EQ(scan.lines.size(), size_t(session.bytesPerLine) * session.imageLength);
}

TEST_F(ScanEngineTest, RunningPrescanSkipsTheFilterProcessing)
{
    TestImage images[3];
    // Run 0 has neutral levels, run 1 a shadow of 120, run 2 the same shadow during a running
    // prescan; SetPreviewRunning is set on each run, so runs 0 and 1 are ordinary scans.
    for (int run = 0; run < 3; ++run) {
        Glass("colour");
        ScanSession session;
        SetUpSession(&session, TWPT_RGB, kScanModeColor24, 150, kArea);
        if (run > 0) session.levels[kChannelComposite].inputShadow = 120;
        SetPreviewRunning(run == 2);
        EngineScan scan = RunEngineScan(&session);
        ASSERT_EQ(scan.endResult, ScanResult::Done);
        images[run] = ScanImage(scan, false);
    }
    EXPECT_NE(images[1].pixels, images[0].pixels) << "levels change a scan";
    EXPECT_EQ(images[2].pixels, images[0].pixels) << "but not a running prescan";
}

TEST_F(ScanEngineTest, Colour48BitAt400DpiFailsBeforeTheScanStarts)
{
    Glass("colour");
    ScanSession session;
    SetUpSession(&session, TWPT_RGB, kScanModeColor48, 400, kArea);
    EngineScan scan = RunEngineScan(&session);
    // Refused at start with DeviceFailure, which the TWAIN answer turns into TWRC_FAILURE with
    // TWCC_OPERATIONERROR.
    EXPECT_EQ(scan.startResult, ScanResult::DeviceFailure);
    EXPECT_EQ(TwainAnswerFor(scan.startResult).returnCode, TWRC_FAILURE);
    EXPECT_EQ(TwainAnswerFor(scan.startResult).conditionCode, TWCC_OPERATIONERROR);
    // Refused before the device is even locked.
    std::vector<std::string> trace = sim.Trace();
    EXPECT_EQ(std::count(trace.begin(), trace.end(), "op4"), 0);
    EXPECT_EQ(std::count(trace.begin(), trace.end(), "48"), 0);
    EXPECT_EQ(std::count(trace.begin(), trace.end(), "45"), 0);
    EXPECT_EQ(DeviceLinkFlags(), 0);
    EXPECT_FALSE(ScanJobActive());
}

// The dialog's prescan: the whole preview in bands, each reported once in
// order, into the caller's lines; the device released afterwards. A buffer
// too small for the image is refused.
TEST_F(ScanEngineTest, PreviewAcquisitionFillsTheCallersLinesBandByBand)
{
    Glass("colour");
    ScanSession session;
    SetUpSession(&session, TWPT_RGB, kScanModeColor24, 150, kArea);
    ScanRequest request;
    ASSERT_EQ(BuildScanRequest(&session, 1, &request), 1);
    // The caller's stride is 8 bytes longer than the request's line, so the preview writes lines
    // with a stride that differs from the device's.
    const uint32_t lineBytes = uint32_t(request.bytesPerLine) + 8;
    const int32_t lines = request.imageLength;
    std::vector<uint8_t> pixels(size_t(lineBytes) * size_t(lines), 0);
    struct Bands {
        int32_t next = 0;
        int calls = 0;
        bool ordered = true;
    } bands;
    // The lambda captures nothing, so it converts to the plain callback; a band that does not
    // start where the last one ended, or has no lines, marks the sequence broken.
    auto onBand = [](void* ctx, int32_t firstLine, int32_t count) {
        Bands* seen = static_cast<Bands*>(ctx);
        if (firstLine != seen->next || count <= 0) seen->ordered = false;
        seen->next = firstLine + count;
        ++seen->calls;
    };
    EXPECT_EQ(AcquirePreview(&session, pixels.data(), lineBytes, lines, onBand, &bands), ScanResult::Ok);
    EXPECT_TRUE(bands.ordered);
    // Ordered bands ending at lines covered every line once; more than one call shows the preview
    // came in several bands.
    EXPECT_EQ(bands.next, lines);
    EXPECT_GT(bands.calls, 1);
    // The buffer started as zeros, so all zeros would mean nothing was written.
    EXPECT_NE(std::count(pixels.begin(), pixels.end(), 0), std::ptrdiff_t(pixels.size())) << "nothing scanned";
    EXPECT_EQ(DeviceLinkFlags(), 0);
    EXPECT_FALSE(ScanJobActive());

    // One line fewer than the image is refused as Failed, with no callback given, and the device
    // is still released.
    EXPECT_EQ(AcquirePreview(&session, pixels.data(), lineBytes, lines - 1, nullptr, nullptr), ScanResult::Failed);
    EXPECT_EQ(DeviceLinkFlags(), 0);
    EXPECT_FALSE(ScanJobActive());
}

TEST_F(ScanEngineTest, ImagesTooLargeAreRefusedWithoutTheDevice)
{
    Glass("colour");
    ScanSession session;
    // 14030/1200 inch at 3600 dpi is 42090 lines; the request builds, but StartScanJob refuses it
    // before any device traffic.
    SetUpSession(&session, TWPT_GRAY, kScanModeGray, 3600, {0, 0, 10199, 14030});
    ASSERT_GT(session.imageLength, 30000u);
    ScanRequest request;
    ASSERT_EQ(BuildScanRequest(&session, 0, &request), 1);
    EXPECT_EQ(StartScanJob(&request, 0), ScanResult::Failed);
    EXPECT_TRUE(sim.Trace().empty());
    EXPECT_FALSE(ScanJobActive());
}

TEST_F(ScanEngineTest, StripsNeedRoomForOneLine)
{
    Glass("colour");
    ScanSession session;
    SetUpSession(&session, TWPT_RGB, kScanModeColor24, 150, kArea);
    ScanRequest request;
    ASSERT_EQ(BuildScanRequest(&session, 0, &request), 1);
    ASSERT_EQ(StartScanJob(&request, 0), ScanResult::Ok);
    std::vector<uint8_t> strip(ScanJobLineBytes());
    POINT origin;
    SIZE size;
    // One byte short of a line is refused; an exact line gets one line of 228 pixels (1824/1200
    // inch at 150 dpi), and origin.y goes from 0 to 1 on the next copy.
    EXPECT_EQ(CopyOutLines(strip.data(), &origin, &size, ScanJobLineBytes() - 1, &session), ScanResult::Failed);
    EXPECT_EQ(CopyOutLines(strip.data(), &origin, &size, ScanJobLineBytes(), &session), ScanResult::Ok);
    EXPECT_EQ(size.cy, 1);
    EXPECT_EQ(size.cx, 228);
    EXPECT_EQ(origin.y, 0);
    EXPECT_EQ(CopyOutLines(strip.data(), &origin, &size, ScanJobLineBytes(), &session), ScanResult::Ok);
    EXPECT_EQ(origin.y, 1);
    EndScanJob(1);
    EXPECT_FALSE(ScanJobActive());
    EXPECT_EQ(DeviceLinkFlags(), 0);
}

// The progress window's functions, recorded.
struct ProgressRecord {
    // Sum of every amount passed to RecordAdvance.
    double advanced = 0;
    int pumps = 0;
    int checksLeft = 1000;  // the window closes (Cancel) when this reaches 0
};
ProgressRecord gProgress;
void RecordAdvance(double amount) { gProgress.advanced += amount; }
// Decrements first, so checksLeft 1 answers true once and false on the second check; 1000 lets a
// whole scan finish.
bool RecordWindowExists() { return --gProgress.checksLeft >= 0; }
// The comma operator counts the pump and returns 1.
int RecordPump() { return ++gProgress.pumps, 1; }
const ScanProgress kRecordingProgress = {RecordAdvance, RecordWindowExists, RecordPump};

TEST_F(ScanEngineTest, ProgressCountsEveryPixel)
{
    Glass("colour");
    gProgress = ProgressRecord{};
    SetScanProgress(&kRecordingProgress);
    ScanSession session;
    // Larger than one device read, so the job reads several bands.
    SetUpSession(&session, TWPT_GRAY, kScanModeGray, 600, {0, 0, 3600, 2400});
    EngineScan scan = RunEngineScan(&session);
    ASSERT_EQ(scan.endResult, ScanResult::Done);
    // The area is 3 by 2 inches, so at 600 dpi the advances must total 1800 × 1200 = 2160000.
    EXPECT_DOUBLE_EQ(gProgress.advanced, double(scan.width) * scan.length);
    EXPECT_GT(gProgress.pumps, 1);
}

TEST_F(ScanEngineTest, CancelInTheProgressWindowAbortsTheScan)
{
    Glass("colour");
    gProgress = ProgressRecord{};
    // One check passes and the next reports the window closed, so the scan is cancelled while
    // reading.
    gProgress.checksLeft = 1;
    SetScanProgress(&kRecordingProgress);
    ScanSession session;
    SetUpSession(&session, TWPT_GRAY, kScanModeGray, 600, {0, 0, 3600, 2400});
    EngineScan scan = RunEngineScan(&session);
    EXPECT_EQ(scan.endResult, ScanResult::Cancelled);
    std::vector<std::string> trace = sim.Trace();
    // 4C80 is the abort; it must follow the first 49, and the trace must end with two unlocks and
    // a close.
    auto abort = std::find(trace.begin(), trace.end(), "4C80");
    ASSERT_NE(abort, trace.end());
    EXPECT_LT(std::find(trace.begin(), trace.end(), "49"), abort) << "after reading began";
    std::vector<std::string> tail(trace.end() - 3, trace.end());
    EXPECT_EQ(tail, (std::vector<std::string>{"op5", "op5", "op2"}));
    EXPECT_EQ(DeviceLinkFlags(), 0);
}

TEST_F(ScanEngineTest, FeederPageIsScannedFromTheFeeder)
{
    sim.Configure({"feeder=chart"});
    ScanSession session;
    SetUpSession(&session, TWPT_RGB, kScanModeColor24, 150, kArea);
    session.paperSource = kPaperFeeder;
    EngineScan scan = RunEngineScan(&session);
    ASSERT_EQ(scan.endResult, ScanResult::Done);
    // The feeder scan's last parameter block differs from the glass one, 202E000000000000, in its
    // third byte.
    EXPECT_EQ(CommandData("0x44").back(), "202E400000000000");
    // The feeder is empty now: a second page cannot start.
    boxes.Answer(IDCANCEL);
    scan = RunEngineScan(&session);
    EXPECT_NE(scan.startResult, ScanResult::Ok);
    std::vector<SeenMessageBox> seen = boxes.Take();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].buttons, (std::vector<int>{IDOK, IDCANCEL}));
    EXPECT_EQ(DeviceLinkFlags(), 0);
}

TEST_F(ScanEngineTest, RepeatedScansLeaveNothingBehind)
{
    struct Run {
        uint16_t pixelType;
        int16_t scanMode;
        int resolution;
        int cancelAfter;  // progress checks before Cancel; 0: none
    } runs[] = {{TWPT_RGB, kScanModeColor24, 300, 0},  {TWPT_GRAY, kScanModeGray, 400, 0},
                {TWPT_BW, kScanModeLineArt, 300, 0},   {TWPT_RGB, kScanModeColor48, 400, 0},
                {TWPT_GRAY, kScanModeGray, 600, 1},    {TWPT_RGB, kScanModeColor48, 300, 0}};
    // The device library's handle from the first scan; every later scan must find the same handle
    // loaded.
    HMODULE library = nullptr;
    auto scanAll = [&] {
        for (const Run& r : runs) {
            Glass("colour");
            gProgress = ProgressRecord{};
            gProgress.checksLeft = r.cancelAfter ? r.cancelAfter : 1000;
            SetScanProgress(&kRecordingProgress);
            ScanSession session;
            SetUpSession(&session, r.pixelType, r.scanMode, r.resolution, {0, 0, 3600, 2400});
            RunEngineScan(&session);
            SetScanProgress(nullptr);
            // The link is closed after every scan; the library is loaded once
            // and kept, not loaded and freed at every scan.
            EXPECT_EQ(DeviceLinkFlags(), 0) << "device link left open";
            if (!library) library = GetModuleHandleA("DevPortLib.dll");
            EXPECT_NE(library, nullptr);
            EXPECT_EQ(GetModuleHandleA("DevPortLib.dll"), library);
        }
    };
    scanAll();  // first use sets up what stays for the process
    // After a warm-up round, two more rounds of six scans must raise pagefile usage by less than 8
    // MB.
    PROCESS_MEMORY_COUNTERS before{}, after{};
    GetProcessMemoryInfo(GetCurrentProcess(), &before, sizeof before);
    for (int round = 0; round < 2; ++round) scanAll();
    GetProcessMemoryInfo(GetCurrentProcess(), &after, sizeof after);
    // Twelve scans whose job buffers alone hold 1 to 3 MB each.
    EXPECT_LT(after.PagefileUsage, before.PagefileUsage + 8 * 1024 * 1024);
    // Raw is at its default of 0, so no dump file handle may remain open.
    EXPECT_EQ(CurrentScanJob().rawDumpFile, INVALID_HANDLE_VALUE);
    EXPECT_FALSE(ScanJobActive());
}

}  // namespace
