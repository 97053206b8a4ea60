// With RawDataSave on, native and memory transfers leave copies of their
// images beside the module. The source's code is linked into this program,
// which stands in for the module: the copies land beside it, next to the
// companions the build puts there.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

#include "device/registry_switches.h"
#include "session/dispatch.h"
#include "session/source_lifecycle.h"
#include "session/source_state.h"
#include "support/test_paths.h"
#include "transfers/scan_images.h"

namespace {

// These are the copies the source writes into the program folder. They are deleted before and
// after each test, so a file left by an earlier test cannot satisfy a read.
const char* const kDumps[] = {"TWAIN_DIB_NATIVE.BMP", "TWAIN_DIB_MEMORY.BMP", "TWAIN_RAW.PPM",
                              "TWAIN_RAW.PGM", "TWAIN_RAW.PBM"};

class DebugBitmapsTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetEnvironmentVariableA("DEVPORT_SIM_CONFIG", nullptr);
        SetEnvironmentVariableA("DEVPORT_SIM_STATE", nullptr);
        RemoveDumps();
        // The source is attached to this program's own module, so its copies land in
        // ProgramFolder().
        ASSERT_TRUE(AttachSource(GetModuleHandleA(nullptr)));
        app.Id = 5;
        strcpy(app.ProductName, "debug bitmaps test");
        TW_IDENTITY source = {};
        // The identity is read first and then opened under Id 6, as a source manager would do.
        ASSERT_EQ(Call(DG_CONTROL, DAT_IDENTITY, MSG_GET, &source), TWRC_SUCCESS);
        source.Id = 6;
        ASSERT_EQ(Call(DG_CONTROL, DAT_IDENTITY, MSG_OPENDS, &source), TWRC_SUCCESS);
        SetOne(ICAP_UNITS, TWTY_UINT16, TWUN_INCHES);
        SetOne(ICAP_PIXELTYPE, TWTY_UINT16, TWPT_RGB);
        SetOne(ICAP_XRESOLUTION, TWTY_FIX32, 100 << 0);  // Whole 100, fraction 0
        // Indicators are off, so no progress window runs during the transfers.
        SetOne(CAP_INDICATORS, TWTY_BOOL, 0);
        TW_IMAGELAYOUT layout = {};
        // A 2 by 1 inch frame at 100 dpi gives the 200 by 100 pixel images that both tests check.
        layout.Frame.Right.Whole = 2;
        layout.Frame.Bottom.Whole = 1;
        ASSERT_EQ(Call(DG_IMAGE, DAT_IMAGELAYOUT, MSG_SET, &layout), TWRC_SUCCESS);
        CurrentScanSwitches().rawDataSave = 1;
    }
    void TearDown() override {
        // TearDown ignores the results of these calls, because a test may stop before Enable or
        // before the open succeeded.
        ResetScanSwitches();
        TW_USERINTERFACE ui = {};
        Call(DG_CONTROL, DAT_USERINTERFACE, MSG_DISABLEDS, &ui);
        TW_IDENTITY source = {};
        Call(DG_CONTROL, DAT_IDENTITY, MSG_CLOSEDS, &source);
        DetachSource(false);
        RemoveDumps();
    }

    TW_UINT16 Call(TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg, TW_MEMREF data) {
        return DispatchTriplet(&app, dg, dat, msg, data);
    }
    void SetOne(TW_UINT16 cap, TW_UINT16 type, TW_UINT32 value) {
        // GHND gives a zeroed movable block. It is freed after MSG_SET, whatever the result.
        TW_CAPABILITY capability = {cap, TWON_ONEVALUE, GlobalAlloc(GHND, sizeof(TW_ONEVALUE))};
        pTW_ONEVALUE one = static_cast<pTW_ONEVALUE>(GlobalLock(capability.hContainer));
        one->ItemType = type;
        one->Item = value;
        GlobalUnlock(capability.hContainer);
        EXPECT_EQ(Call(DG_CONTROL, DAT_CAPABILITY, MSG_SET, &capability), TWRC_SUCCESS) << cap;
        GlobalFree(capability.hContainer);
    }
    void Enable() {
        TW_USERINTERFACE ui = {FALSE, FALSE, nullptr};
        ASSERT_EQ(Call(DG_CONTROL, DAT_USERINTERFACE, MSG_ENABLEDS, &ui), TWRC_SUCCESS);
    }
    static void RemoveDumps() {
        for (const char* name : kDumps) DeleteFileA((ProgramFolder() + name).c_str());
    }

    TW_IDENTITY app = {};
};

TEST_F(DebugBitmapsTest, NativeTransferLeavesItsDibAsABmpFile) {
    Enable();
    TW_HANDLE handle = nullptr;
    ASSERT_EQ(Call(DG_IMAGE, DAT_IMAGENATIVEXFER, MSG_GET, &handle), TWRC_XFERDONE);
    const uint8_t* dib = static_cast<const uint8_t*>(GlobalLock(handle));
    const size_t size = GlobalSize(handle);
    std::vector<uint8_t> file = ReadWholeFile(ProgramFolder() + "TWAIN_DIB_NATIVE.BMP");
    // The file is a 14-byte BITMAPFILEHEADER followed by the whole DIB block. bfOffBits 54 is 14
    // plus the 40-byte info header, with no palette for 24-bit colour.
    ASSERT_EQ(file.size(), 14 + size);
    BITMAPFILEHEADER header;
    memcpy(&header, file.data(), sizeof header);
    EXPECT_EQ(header.bfType, 0x4D42);
    EXPECT_EQ(header.bfSize, file.size());
    EXPECT_EQ(header.bfOffBits, 54u);
    EXPECT_EQ(memcmp(file.data() + 14, dib, size), 0);
    GlobalUnlock(handle);
    GlobalFree(handle);
}

TEST_F(DebugBitmapsTest, MemoryTransferAppendsEveryStripInBlueGreenRed) {
    Enable();
    TW_SETUPMEMXFER setup = {};
    ASSERT_EQ(Call(DG_CONTROL, DAT_SETUPMEMXFER, MSG_GET, &setup), TWRC_SUCCESS);
    // 200 pixels times 3 bytes is 600, already a multiple of 4, so rowBytes is 600. A 30-row
    // buffer then takes the 100 lines as 30, 30, 30 and 10.
    const uint32_t rowBytes = (200 * 3 + 3) / 4 * 4;
    std::vector<uint8_t> buffer(rowBytes * 30);  // 100 lines in four strips
    std::vector<uint8_t> rows;
    TW_UINT16 rc;
    do {
        TW_IMAGEMEMXFER strip = {};
        strip.Memory.Flags = TWMF_APPOWNS | TWMF_POINTER;
        strip.Memory.Length = TW_UINT32(buffer.size());
        strip.Memory.TheMem = buffer.data();
        rc = Call(DG_IMAGE, DAT_IMAGEMEMXFER, MSG_GET, &strip);
        // The last strip answers TWRC_XFERDONE, which ends the loop.
        ASSERT_TRUE(rc == TWRC_SUCCESS || rc == TWRC_XFERDONE) << rc;
        rows.insert(rows.end(), buffer.begin(), buffer.begin() + strip.BytesWritten);
    } while (rc == TWRC_SUCCESS);
    ASSERT_EQ(rows.size(), size_t(rowBytes) * 100);

    std::vector<uint8_t> file = ReadWholeFile(ProgramFolder() + "TWAIN_DIB_MEMORY.BMP");
    ASSERT_EQ(file.size(), 54 + rows.size());
    BITMAPINFOHEADER info;
    memcpy(&info, file.data() + 14, sizeof info);
    EXPECT_EQ(info.biWidth, 200);
    EXPECT_EQ(info.biHeight, 100);
    EXPECT_EQ(info.biBitCount, 24);
    // 100 dpi is about 3937.01 pixels per metre. Adding 253 before dividing by 254 rounds up to
    // 3938.
    EXPECT_EQ(info.biXPelsPerMeter, (100 * 10000 + 253) / 254);
    // The strips come in red-green-blue order and the file stores blue-green-red, so the first and
    // third bytes of each triplet are swapped. At 600 bytes per line, no triplet reaches padding.
    for (size_t i = 0; i + 2 < rows.size(); i += 3) {
        if (i % rowBytes + 3 > 600) continue;  // padding
        ASSERT_EQ(file[54 + i], rows[i + 2]) << "byte " << i;
        ASSERT_EQ(file[54 + i + 2], rows[i]) << "byte " << i;
    }
}

}  // namespace
