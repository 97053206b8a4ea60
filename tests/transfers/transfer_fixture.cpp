// The transfer tests' application side.
#include "transfers/transfer_fixture.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <utility>

namespace {

// Rounds value times 65536 to the nearest integer, then splits it into the high 16 bits as Whole
// and the low 16 as Frac. For example, 8.5 gives 557056, which is Whole 8 and Frac 0x8000.
TW_FIX32 ToFix32(double value) {
    const int32_t fixed = int32_t(std::lround(value * 65536.0));
    TW_FIX32 fix;
    fix.Whole = TW_INT16(fixed >> 16);
    fix.Frac = TW_UINT16(fixed & 0xFFFF);
    return fix;
}

// Copies the four bytes of the TW_FIX32 into a TW_UINT32, so a fixed-point value can travel in
// TW_ONEVALUE.Item. For example, 300 dpi becomes Whole 300 and Frac 0.
TW_UINT32 Fix32Bits(double value) {
    TW_FIX32 fix = ToFix32(value);
    TW_UINT32 bits;
    memcpy(&bits, &fix, sizeof bits);
    return bits;
}

// Black-and-white gets black at index 0 and white at index 1, and grey gets a 256-entry identity
// ramp. Every other pixel type gets an empty palette.
std::vector<RGBQUAD> PaletteOf(TW_UINT16 pixelType) {
    std::vector<RGBQUAD> palette;
    if (pixelType == TWPT_BW) {
        palette = {RGBQUAD{0, 0, 0, 0}, RGBQUAD{255, 255, 255, 0}};
    } else if (pixelType == TWPT_GRAY) {
        for (int i = 0; i < 256; ++i) palette.push_back(RGBQUAD{BYTE(i), BYTE(i), BYTE(i), 0});
    }
    return palette;
}

}  // namespace

::testing::AssertionResult NearColour(const Rgb& actual, const Rgb& expected, int tolerance) {
    // Each channel is checked on its own, so one channel off by more than the tolerance fails even
    // if the others match exactly.
    if (std::abs(actual.red - expected.red) <= tolerance &&
        std::abs(actual.green - expected.green) <= tolerance &&
        std::abs(actual.blue - expected.blue) <= tolerance) {
        return ::testing::AssertionSuccess();
    }
    char text[160];
    snprintf(text, sizeof text, "(%d, %d, %d) is not within %d of (%d, %d, %d)", actual.red,
             actual.green, actual.blue, tolerance, expected.red, expected.green, expected.blue);
    return ::testing::AssertionFailure() << text;
}

// The source manager is reset and the simulator reset to its defaults (no configuration lines)
// before the application is created. A failed ASSERT here stops the test before its body runs.
void TransferTest::SetUp() {
    ASSERT_TRUE(dsm.loaded()) << dsm.loadError();
    dsm.Reset();
    Configure({});
    app = std::make_unique<TwainApplication>();
    ASSERT_TRUE(app->loaded()) << app->loadError();
    watcher = std::make_unique<DialogWatcher>();
}

// The session is closed only when the source was loaded. The watcher is released before the
// application.
void TransferTest::TearDown() {
    if (app && app->loaded()) CloseSession();
    watcher.reset();
    app.reset();
}

// The settings are kept first, because MemoryTransfer decodes strips by them. A failed ASSERT
// returns at once and leaves the source in whatever state it reached.
void TransferTest::OpenAndEnable(const ScanSettings& settings) {
    settings_ = settings;
    ASSERT_EQ(app->Open(), kSuccess);
    ASSERT_EQ(SetOneValue(ICAP_PIXELTYPE, TWTY_UINT16, settings.pixelType), kSuccess);
    // A bit depth of 0, a reduction of 0xFFFF and a transfer count of 0 each mean the capability
    // is not negotiated.
    if (settings.bitDepth) {
        ASSERT_EQ(SetOneValue(ICAP_BITDEPTH, TWTY_UINT16, TW_UINT32(settings.bitDepth)), kSuccess);
    }
    if (settings.bitDepthReduction != 0xFFFF) {
        ASSERT_EQ(SetOneValue(ICAP_BITDEPTHREDUCTION, TWTY_UINT16, settings.bitDepthReduction),
                  kSuccess);
    }
    ASSERT_EQ(SetOneValue(ICAP_XRESOLUTION, TWTY_FIX32, Fix32Bits(settings.dpi)), kSuccess);
    if (settings.feeder) {
        ASSERT_EQ(SetOneValue(CAP_FEEDERENABLED, TWTY_BOOL, 1), kSuccess);
    }
    ASSERT_EQ(SetOneValue(CAP_INDICATORS, TWTY_BOOL, settings.indicators ? 1 : 0), kSuccess);
    if (settings.xferCount) {
        ASSERT_EQ(SetOneValue(CAP_XFERCOUNT, TWTY_INT16, TW_UINT32(settings.xferCount)), kSuccess);
    }
    // A frame with right at 0 or below keeps the source's area. Otherwise units are set to inches
    // before the layout, because the frame is given in inches.
    if (settings.right > 0) {
        ASSERT_EQ(SetOneValue(ICAP_UNITS, TWTY_UINT16, TWUN_INCHES), kSuccess);
        ASSERT_EQ(SetLayout(settings.left, settings.top, settings.right, settings.bottom), kSuccess);
    }
    ASSERT_EQ(app->EnableWithoutUi(), kSuccess);
}

Outcome TransferTest::SetOneValue(TW_UINT16 cap, TW_UINT16 itemType, TW_UINT32 value) {
    // The container is moveable zeroed memory, filled under a lock, unlocked before the call, and
    // freed afterwards whatever the outcome.
    TW_CAPABILITY capability = {cap, TWON_ONEVALUE, GlobalAlloc(GHND, sizeof(TW_ONEVALUE))};
    pTW_ONEVALUE one = static_cast<pTW_ONEVALUE>(GlobalLock(capability.hContainer));
    one->ItemType = itemType;
    one->Item = value;
    GlobalUnlock(capability.hContainer);
    Outcome outcome = app->Call(DG_CONTROL, DAT_CAPABILITY, MSG_SET, &capability);
    GlobalFree(capability.hContainer);
    return outcome;
}

Outcome TransferTest::SetLayout(double left, double top, double right, double bottom) {
    TW_IMAGELAYOUT layout = {};
    layout.Frame = TW_FRAME{ToFix32(left), ToFix32(top), ToFix32(right), ToFix32(bottom)};
    return app->Call(DG_IMAGE, DAT_IMAGELAYOUT, MSG_SET, &layout);
}

Outcome TransferTest::ImageInfo(TW_IMAGEINFO* info) {
    // Fills the structure with 0xCD, so fields the source leaves unwritten keep that pattern
    // instead of reading as zero.
    memset(info, 0xCD, sizeof *info);
    return app->Call(DG_IMAGE, DAT_IMAGEINFO, MSG_GET, info);
}

Outcome TransferTest::NativeTransfer(ScannedImage* image, std::vector<uint8_t>* dib) {
    // The handle starts non-null, so a source that reports no image but does not clear it is
    // caught below.
    TW_HANDLE handle = reinterpret_cast<TW_HANDLE>(intptr_t(0x1234));
    Outcome outcome = app->Call(DG_IMAGE, DAT_IMAGENATIVEXFER, MSG_GET, &handle);
    *image = ScannedImage();
    if (outcome.rc != TWRC_XFERDONE) {
        EXPECT_EQ(handle, nullptr) << "no image, yet a handle";
        return outcome;
    }
    const uint8_t* bytes = static_cast<const uint8_t*>(GlobalLock(handle));
    const size_t size = GlobalSize(handle);
    if (bytes) {
        *image = DecodeDib(bytes, size);
        if (dib) dib->assign(bytes, bytes + size);
        GlobalUnlock(handle);
    }
    // The block is freed even when it could not be locked.
    GlobalFree(handle);
    return outcome;
}

MemoryImage TransferTest::MemoryTransfer(uint32_t bufferSize) {
    MemoryImage result;
    TW_SETUPMEMXFER setup = {};
    result.outcome = app->Call(DG_CONTROL, DAT_SETUPMEMXFER, MSG_GET, &setup);
    if (result.outcome != kSuccess) return result;
    // A bufferSize of 0 takes the source's preferred strip size.
    const uint32_t size = bufferSize ? bufferSize : setup.Preferred;
    std::vector<uint8_t> buffer(size);
    std::vector<uint8_t> rows;
    TW_IMAGEMEMXFER header = {};
    for (;;) {
        // Each strip starts from a zeroed header, so no field carries over from the previous
        // strip.
        memset(&header, 0, sizeof header);
        header.Memory.Flags = TWMF_APPOWNS | TWMF_POINTER;
        header.Memory.Length = size;
        header.Memory.TheMem = buffer.data();
        result.outcome = app->Call(DG_IMAGE, DAT_IMAGEMEMXFER, MSG_GET, &header);
        // Any result other than a strip or the last strip, such as a cancel or a failure, ends the
        // loop with that outcome, and that strip is not counted.
        if (result.outcome.rc != TWRC_SUCCESS && result.outcome.rc != TWRC_XFERDONE) break;
        ++result.strips;
        result.stripHeaders.push_back(header);
        // A strip larger than the buffer has already overwritten the
        // application's memory: a fault to report, never to make room for.
        if (header.BytesWritten > size) {
            ADD_FAILURE() << "strip " << result.strips << " claims " << header.BytesWritten
                          << " bytes of a " << size << "-byte buffer";
            result.outcome = Outcome{TWRC_FAILURE, TWCC_SUCCESS};
            break;
        }
        // Strips are placed by their YOffset, not by arrival order. For example, YOffset 10, 10
        // rows and 2552 bytes per row grow the rows to 51040 bytes and copy the strip at 25520.
        const size_t end = size_t(header.YOffset + header.Rows) * header.BytesPerRow;
        if (rows.size() < end) rows.resize(end);
        memcpy(rows.data() + size_t(header.YOffset) * header.BytesPerRow, buffer.data(),
               header.BytesWritten);
        if (result.outcome.rc == TWRC_XFERDONE) break;
    }
    // With no strips, the image stays empty and the outcome is the ending one.
    if (result.strips == 0) return result;
    const TW_IMAGEMEMXFER& last = result.stripHeaders.back();
    const TW_UINT16 pixelType = settings_.pixelType;
    // Black-and-white is decoded as 1 bit and grey as 8. Colour is 48 bits only when 48 was
    // negotiated; otherwise it is 24, including when the depth was left at 0.
    const int bits = pixelType == TWPT_BW     ? 1
                     : pixelType == TWPT_GRAY ? 8
                     : settings_.bitDepth == 48 ? 48
                                                : 24;
    // Width and height come from the last strip, whose YOffset plus Rows is the image height.
    result.image = DecodeRows(rows, int(last.Columns), int(last.YOffset + last.Rows), bits,
                              last.BytesPerRow, PaletteOf(pixelType));
    result.rows = std::move(rows);
    return result;
}

Outcome TransferTest::FileTransfer(const std::string& path) {
    TW_SETUPFILEXFER setup = {};
    // Copies at most one byte less than the field, so the zeroed last byte keeps the name
    // terminated.
    strncpy(setup.FileName, path.c_str(), sizeof setup.FileName - 1);
    setup.Format = TWFF_BMP;
    setup.VRefNum = -1;
    Outcome set = app->Call(DG_CONTROL, DAT_SETUPFILEXFER, MSG_SET, &setup);
    if (set != kSuccess) return set;
    // TWAIN passes no data with a file transfer.
    return app->Call(DG_IMAGE, DAT_IMAGEFILEXFER, MSG_GET, nullptr);
}

Outcome TransferTest::EndTransfer(TW_UINT16* count) {
    return app->PendingTransfers(MSG_ENDXFER, count);
}

void TransferTest::CloseSession() {
    TW_PENDINGXFERS pending = {};
    // Raw calls with ignored results walk the session down: end transfer, reset, disable, close.
    // Each step not valid in the current state simply fails, and the next is still tried.
    app->Raw(DG_CONTROL, DAT_PENDINGXFERS, MSG_ENDXFER, &pending);
    app->Raw(DG_CONTROL, DAT_PENDINGXFERS, MSG_RESET, &pending);
    TW_USERINTERFACE ui = {FALSE, FALSE, nullptr};
    app->Raw(DG_CONTROL, DAT_USERINTERFACE, MSG_DISABLEDS, &ui);
    TW_IDENTITY source = app->QueryIdentity();
    app->Raw(DG_CONTROL, DAT_IDENTITY, MSG_CLOSEDS, &source);
}

::testing::AssertionResult TransferTest::DeviceReleased() {
    // The simulator's trace is appended to the calls kept for the test. The replay below therefore
    // reads the whole log gathered so far.
    for (const std::string& call : simulator.Trace()) deviceCalls.push_back(call);
    bool open = false;
    bool locked = false;
    std::string story;
    // Replays the log. op1 opens, op2 closes and unlocks, op4 locks and op5 unlocks, and only the
    // state after the last call counts. For example, "op1 op4 op5 op2" passes, while "op1 op4"
    // fails as locked, which is reported before open.
    for (const std::string& call : deviceCalls) {
        story += call + " ";
        if (call == "op1") open = true;
        if (call == "op2") open = locked = false;
        if (call == "op4") locked = true;
        if (call == "op5") locked = false;
    }
    if (!open && !locked) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << (locked ? "the device stays locked" : "the device stays open") << ": " << story;
}
