// The four switches read from the real registry of the prefix, and what two
// of them change in a scan: the raw dumps and the bilevel polarity.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "device/device_link.h"
#include "device/filter_binding.h"
#include "device/registry_switches.h"
#include "device/scan_engine.h"
#include "device_simulator.h"
#include "scan_test_support.h"
#include "settings/source_module.h"
#include "twain/twain.h"

namespace {

// LoadScanSwitches reads the four switches from this key under HKEY_CURRENT_USER, so every test
// writes its values here and deletes the key afterwards.
const char kMainKey[] = "SOFTWARE\\Veltrac\\Veltrac Orvane K240\\TwainDriver";

// Removes the key with all its values so a test starts unconfigured; both results are ignored, so
// calling this when no key exists does nothing.
void DeleteMainKey()
{
    RegDeleteTreeA(HKEY_CURRENT_USER, kMainKey);
    RegDeleteKeyA(HKEY_CURRENT_USER, kMainKey);
}

// Creates the key if needed and writes one REG_DWORD; a failed ASSERT inside this void helper ends
// only the helper, not the calling test.
void SetDword(const char* name, DWORD value)
{
    HKEY key;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, kMainKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    RegSetValueExA(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
    RegCloseKey(key);
}

void SetString(const char* name, const char* value)
{
    HKEY key;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, kMainKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    // The size counts the terminating null, as the registry expects for REG_SZ data.
    RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value), DWORD(strlen(value) + 1));
    RegCloseKey(key);
}

// The switches in a fixed order (grey, reverse, sRGB, raw) so a whole state compares in one
// EXPECT_EQ; operator<< lets a failure print it as {1,1,1,0}.
struct Switches {
    int gray, reverse, srgb, raw;
    bool operator==(const Switches& o) const
    {
        return gray == o.gray && reverse == o.reverse && srgb == o.srgb && raw == o.raw;
    }
};

std::ostream& operator<<(std::ostream& out, const Switches& s)
{
    return out << "{" << s.gray << "," << s.reverse << "," << s.srgb << "," << s.raw << "}";
}

// Copies the engine's current switches into that order; the copy does not follow later changes.
Switches Current()
{
    const ScanSwitches& s = CurrentScanSwitches();
    return {s.useHardwareGrayScale, s.monoBitReverse, s.convertToSrgb, s.rawDataSave};
}

class RegistrySwitchesTest : public ::testing::Test {
protected:
    // Each test starts and ends with no key and default switches, so values written by one test
    // never reach the next.
    void SetUp() override
    {
        SetSourceModule(GetModuleHandleA(nullptr));
        DeleteMainKey();
        ResetScanSwitches();
    }
    void TearDown() override
    {
        DeleteMainKey();
        ResetScanSwitches();
    }
};

TEST_F(RegistrySwitchesTest, DefaultsHoldWithoutTheKey)
{
    // Without the key the defaults are grey 1, reverse 1, sRGB 1, raw 0, and loading reports 0 and
    // leaves them unchanged.
    EXPECT_EQ(Current(), (Switches{1, 1, 1, 0}));
    EXPECT_EQ(LoadScanSwitches(), 0);
    EXPECT_EQ(Current(), (Switches{1, 1, 1, 0}));
}

TEST_F(RegistrySwitchesTest, ValuesPresentReplaceTheSwitches)
{
    struct Case {
        const char* name;
        std::vector<std::pair<const char*, DWORD>> values;
        Switches expected;
    } cases[] = {
        {"empty key", {}, {1, 1, 1, 0}},
        {"all four",
         {{"UseHardwareGrayScale", 0}, {"MonoBitReverse", 0}, {"Convert to sRGB", 0}, {"RawDataSave", 1}},
         {0, 0, 0, 1}},
        {"only raw data, any non-zero number", {{"RawDataSave", 7}}, {1, 1, 1, 1}},
        {"only grey", {{"UseHardwareGrayScale", 0}}, {0, 1, 1, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from a fresh key holding RegVer plus its own values; an existing key
        // makes the load return 1 even with none of the four names, and a non-zero DWORD such as 7
        // reads as 1.
        DeleteMainKey();
        ResetScanSwitches();
        SetDword("RegVer", 9);
        for (const auto& value : c.values) SetDword(value.first, value.second);
        EXPECT_EQ(LoadScanSwitches(), 1);
        EXPECT_EQ(Current(), c.expected);
    }
}

TEST_F(RegistrySwitchesTest, MissingValuesLeaveEarlierReadsAlone)
{
    SetDword("MonoBitReverse", 0);
    SetDword("RawDataSave", 1);
    ASSERT_EQ(LoadScanSwitches(), 1);
    // The first load set reverse 0 and raw 1; the replaced key holds neither, and the string "0"
    // is not a DWORD, so reverse, sRGB and raw keep their earlier values: {1,0,1,1}.
    DeleteMainKey();
    SetDword("RegVer", 9);
    SetString("Convert to sRGB", "0");  // not a number: ignored
    EXPECT_EQ(LoadScanSwitches(), 1);
    EXPECT_EQ(Current(), (Switches{1, 0, 1, 1}));
}

TEST_F(RegistrySwitchesTest, EachReadTakesItsOwnPair)
{
    SetDword("UseHardwareGrayScale", 0);
    SetDword("MonoBitReverse", 0);
    SetDword("Convert to sRGB", 0);
    SetDword("RawDataSave", 1);
    HKEY key;
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, kMainKey, 0, KEY_READ, &key), ERROR_SUCCESS);
    // ReadDeviceSwitches takes only grey and reverse, giving {0,0,1,0}; after a reset
    // ReadOutputSwitches takes only sRGB and raw, giving {1,1,0,1}.
    ReadDeviceSwitches(key);
    EXPECT_EQ(Current(), (Switches{0, 0, 1, 0}));
    ResetScanSwitches();
    ReadOutputSwitches(key);
    EXPECT_EQ(Current(), (Switches{1, 1, 0, 1}));
    RegCloseKey(key);
}

// Scans on the simulator with the switches from the registry. The dumps are
// written beside the module (this program), so this test runs alone.
class SwitchedScanTest : public RegistrySwitchesTest {
protected:
    void SetUp() override
    {
        // The base SetUp runs first so the key is gone before the filter library loads; dumps left
        // by an earlier run are deleted so no test reads a stale file.
        RegistrySwitchesTest::SetUp();
        ASSERT_TRUE(LoadFilterLibrary());
        SetComingScanIsPreview(0);
        SetPreviewRunning(0);
        original_ = BilevelOriginal();
        colour_ = ColourOriginal();
        ASSERT_TRUE(WritePnm(folder_.Path("bilevel.pgm"), original_));
        ASSERT_TRUE(WritePnm(folder_.Path("colour.ppm"), colour_));
        RemoveDumps();
    }
    void TearDown() override
    {
        // Ends any job and closes the link before the engine and filter library are released, then
        // deletes any dump this test wrote.
        EndScanJob(1);
        CloseDeviceLink();
        ReleaseScanEngine();
        ReleaseFilterLibrary();
        RemoveDumps();
        RegistrySwitchesTest::TearDown();
    }
    // The program's path up to and including its last backslash, plus name: dir\tests.exe and
    // TWAIN_RAW.PBM give dir\TWAIN_RAW.PBM.
    std::string ModuleFile(const char* name)
    {
        char path[MAX_PATH];
        GetModuleFileNameA(nullptr, path, MAX_PATH);
        std::string folder(path);
        return folder.substr(0, folder.find_last_of('\\') + 1) + name;
    }
    void RemoveDumps()
    {
        for (const char* name : {"TWAIN_RAW.PBM", "TWAIN_RAW.PGM", "TWAIN_RAW.PPM"}) DeleteFileA(ModuleFile(name).c_str());
    }
    // A missing file yields an empty string, which then fails the size check.
    std::string ReadAll(const char* name)
    {
        std::ifstream file(ModuleFile(name), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    }

    TempFolder folder_;
    TestImage original_, colour_;
    DeviceSimulator sim;
};

TEST_F(SwitchedScanTest, RawDataSaveDumpsLineArtAsReceived)
{
    SetDword("RawDataSave", 1);
    ASSERT_EQ(LoadScanSwitches(), 1);
    sim.Configure({"glass=" + folder_.Path("bilevel.pgm"), "dpi=300"});
    ScanSession session;
    // In 1/1200 inch the area is 1800 by 1200, 1.5 by 1 inch, so 150 lines at 150 dpi.
    const AreaRect area = {600, 600, 2400, 1800};
    SetUpSession(&session, TWPT_BW, kScanModeLineArt, 150, area);
    EngineScan scan = RunEngineScan(&session);
    ASSERT_EQ(scan.endResult, ScanResult::Done);

    // A window of 928/600 inch is 232 device pixels, read as 256: 32 bytes a line.
    const uint32_t deviceLineBytes = 32;
    // "P4\n256 150\n" is 11 bytes, so a complete dump is 11 + 32 × 150 = 4811 bytes.
    const std::string header = "P4\n" + std::to_string(deviceLineBytes * 8) + " 150\n";
    // Only scan.width / 8 bytes of each 32-byte dump line are compared; the rest pad the line to
    // 256 pixels.
    std::string dump = ReadAll("TWAIN_RAW.PBM");
    ASSERT_EQ(dump.size(), header.size() + deviceLineBytes * 150);
    EXPECT_EQ(dump.substr(0, header.size()), header);
    // As received: 1 is black, the inverse of the delivered lines.
    for (int y = 0; y < scan.length; ++y)
        for (int x = 0; x < scan.width / 8; ++x)
            EXPECT_EQ(uint8_t(dump[header.size() + y * deviceLineBytes + x]),
                      uint8_t(~scan.lines[y * scan.lineBytes + x]))
                << x << "," << y;
}

TEST_F(SwitchedScanTest, RawDataSaveDumpsColourAsRgbPixels)
{
    SetDword("RawDataSave", 1);
    // sRGB off keeps the delivered samples equal to the device's, so they can match the dump
    // exactly.
    SetDword("Convert to sRGB", 0);
    ASSERT_EQ(LoadScanSwitches(), 1);
    sim.Configure({"glass=" + folder_.Path("colour.ppm"), "dpi=300"});
    ScanSession session;
    const AreaRect area = {600, 600, 2400, 1800};
    SetUpSession(&session, TWPT_RGB, kScanModeColor24, 150, area);
    EngineScan scan = RunEngineScan(&session);
    ASSERT_EQ(scan.endResult, ScanResult::Done);

    // 225 pixels read as 256 (rounded up to 32) in each of three planes.
    const std::string header = "P6\n256 150\n255\n";
    // The header is 15 bytes and the size 15 + 115200; a pixel's three samples are adjacent, so
    // sample c of (x, y) is at 15 + (y × 256 + x) × 3 + c, e.g. (2, 1, green) at 790.
    std::string dump = ReadAll("TWAIN_RAW.PPM");
    ASSERT_EQ(dump.size(), header.size() + 256 * 3 * 150);
    EXPECT_EQ(dump.substr(0, header.size()), header);
    // Scanned at the device's resolution with neutral settings: the image is the dump.
    TestImage image = ScanImage(scan, false);
    size_t differing = 0;
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x)
            for (int c = 0; c < 3; ++c)
                if (uint8_t(dump[header.size() + (y * 256 + x) * 3 + c]) != image.At(x, y, c)) ++differing;
    EXPECT_EQ(differing, 0u);
}

TEST_F(SwitchedScanTest, WithoutRawDataSaveNothingIsWritten)
{
    sim.Configure({"glass=" + folder_.Path("bilevel.pgm"), "dpi=300"});
    ScanSession session;
    SetUpSession(&session, TWPT_BW, kScanModeLineArt, 150, {600, 600, 2400, 1800});
    ASSERT_EQ(RunEngineScan(&session).endResult, ScanResult::Done);
    // Raw is 0 by default, so no dump may exist; a missing path yields INVALID_FILE_ATTRIBUTES.
    EXPECT_EQ(GetFileAttributesA(ModuleFile("TWAIN_RAW.PBM").c_str()), INVALID_FILE_ATTRIBUTES);
}

TEST_F(SwitchedScanTest, MonoBitReverseOffKeepsTheDevicePolarity)
{
    const AreaRect area = {600, 600, 2400, 1800};
    EngineScan scans[2];
    // Each scan is stored in scans[reverse]: scans[1] has the usual polarity and scans[0] the
    // device's.
    for (int reverse : {1, 0}) {
        DeleteMainKey();
        ResetScanSwitches();
        SetDword("MonoBitReverse", DWORD(reverse));
        ASSERT_EQ(LoadScanSwitches(), 1);
        sim.Configure({"glass=" + folder_.Path("bilevel.pgm"), "dpi=300"});
        ScanSession session;
        SetUpSession(&session, TWPT_BW, kScanModeLineArt, 300, area);
        scans[reverse] = RunEngineScan(&session);
        ASSERT_EQ(scans[reverse].endResult, ScanResult::Done);
    }
    // Each pixel of the device-polarity scan must invert the usual one, and the usual one must
    // still match the original.
    TestImage normal = ScanImage(scans[1], true), device = ScanImage(scans[0], true);
    size_t differing = 0;
    for (size_t i = 0; i < normal.pixels.size(); ++i)
        if (device.pixels[i] != 255 - normal.pixels[i]) ++differing;
    EXPECT_EQ(differing, 0u);
    int checked = 0;
    EXPECT_EQ(BilevelMismatches(original_, area, 300, normal, &checked), 0);
}

}  // namespace
