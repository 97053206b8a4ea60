// The three companion DLLs loaded from the test's folder and called through
// GetProcAddress exactly as the data source binds them.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "records/auto_correction.h"
#include "records/device_command.h"
#include "records/filter_library.h"
#include "records/scan_window.h"

namespace {

// The open result expected when the configuration marks the device absent. The cast to a signed
// 32-bit value makes it negative, like the library's return.
constexpr int32_t kDeviceNotReady = static_cast<int32_t>(0x80070015u);

std::string ExeFolder()
{
    char path[MAX_PATH];
    // GetModuleFileNameA returns the number of characters it copied. Cutting after the last
    // backslash keeps the separator, so a file name can be appended directly.
    const DWORD n = GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string s(path, n);
    return s.substr(0, s.find_last_of('\\') + 1);
}

std::string TempFolder()
{
    char path[MAX_PATH];
    // GetTempPathA returns a path that ends in a backslash, so file names are appended to it
    // without a separator.
    GetTempPathA(MAX_PATH, path);
    return path;
}

// Loads a DLL from the test executable's folder and frees it when it goes out of scope. Copying is
// deleted so the module is freed exactly once. Entry casts an export's address to the requested
// function-pointer type, and a missing export comes back null.
class Library {
public:
    explicit Library(const char* name) : module_(LoadLibraryA((ExeFolder() + name).c_str())) {}
    ~Library()
    {
        if (module_)
            FreeLibrary(module_);
    }
    Library(const Library&) = delete;
    Library& operator=(const Library&) = delete;
    bool loaded() const { return module_ != nullptr; }
    template <typename T>
    T Entry(const char* name) const
    {
        return reinterpret_cast<T>(GetProcAddress(module_, name));
    }

private:
    HMODULE module_;
};

std::string ReadText(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Points the library at a per-test configuration in the temp folder through DEVPORT_SIM_CONFIG. It
// clears DEVPORT_SIM_STATE before and after each test and deletes the previous log, so each test
// reads only its own calls.
class DevPortDllTest : public ::testing::Test {
protected:
    std::string config = TempFolder() + "devport_dll_test.cfg";
    std::string log = TempFolder() + "devport_dll_test.log";

    void SetUp() override
    {
        std::remove(log.c_str());
        SetEnvironmentVariableA("DEVPORT_SIM_STATE", nullptr);
        SetEnvironmentVariableA("DEVPORT_SIM_CONFIG", config.c_str());
    }
    void TearDown() override
    {
        SetEnvironmentVariableA("DEVPORT_SIM_CONFIG", nullptr);
        SetEnvironmentVariableA("DEVPORT_SIM_STATE", nullptr);
    }
    void Configure(const std::string& text)
    {
        // A log= line is appended to every configuration written here, so each test's calls are
        // logged to the fixture's log file.
        std::ofstream(config) << text << "log=" << log << "\n";
    }
    static int32_t FeederQuery(StiCommandProc sti, uint8_t& status2)
    {
        DeviceCommandBlock block{};
        block.opcode = kOpStatusQuery;
        block.direction = kDirectionNone;
        // The block's address travels through the intptr_t argument. The library fills status2 in
        // place, and the caller reads it back afterwards.
        const int32_t result = sti(kStiExecute, reinterpret_cast<intptr_t>(&block));
        status2 = block.status2;
        return result;
    }
};

TEST_F(DevPortDllTest, OpensFromTheConfigurationNamedByTheEnvironmentAndLogsEachCall)
{
    Configure("feeder=chart;chart\n");
    Library lib("DevPortLib.dll");
    ASSERT_TRUE(lib.loaded());
    const auto sti = lib.Entry<StiCommandProc>("StiCommand");
    ASSERT_NE(sti, nullptr);
    // The open passes the device name as the address of a C string. The log records that name in
    // quotes.
    ASSERT_EQ(sti(kStiOpen, reinterpret_cast<intptr_t>("Veltrac Orvane K240 Scanner")), 0);
    uint8_t status2 = 0;
    EXPECT_EQ(FeederQuery(sti, status2), 0);
    EXPECT_EQ(status2, kStatus2FeederLoaded);
    EXPECT_EQ(sti(kStiSense, 0), 0);
    EXPECT_EQ(sti(kStiClose, 0), 0);
    const std::string text = ReadText(log);
    // Each log line starts with the operation number. The execute line also records the command's
    // opcode, direction, data length, result and both status bytes.
    EXPECT_NE(text.find("op=1 result=0 name=\"Veltrac Orvane K240 Scanner\""), std::string::npos) << text;
    EXPECT_NE(text.find("op=6 opcode=0x42 dir=3 len=0 result=0 status=0x00 status2=0x40"), std::string::npos) << text;
    EXPECT_NE(text.find("op=2 result=0"), std::string::npos) << text;
}

TEST_F(DevPortDllTest, FeederStateOutlivesUnloadingTheLibrary)
{
    Configure("feeder=chart\n");
    // Each pass loads the DLL afresh, and the Library is destroyed at the end of the iteration. On
    // the second load the feeder can only show empty if state kept outside the module remembers
    // that the first load took the sheet.
    for (int load = 0; load < 2; ++load) {
        Library lib("DevPortLib.dll");
        const auto sti = lib.Entry<StiCommandProc>("StiCommand");
        ASSERT_EQ(sti(kStiOpen, reinterpret_cast<intptr_t>("scanner")), 0);
        uint8_t status2 = 0;
        ASSERT_EQ(FeederQuery(sti, status2), 0);
        if (load == 1) {
            EXPECT_EQ(status2, 0) << "the only sheet was taken in the first load";
            break;
        }
        ASSERT_EQ(status2, kStatus2FeederLoaded);
        // Pull the sheet in: select the feeder, set a small window, start, abort.
        std::vector<uint8_t> second(kSecondParameterBlockSize, 0), window(kScanWindowSize), reset(4, 0);
        // Byte 2 of the second parameter block selects the feeder as the source.
        second[2] = kSecondParameterFeeder;
        ScanWindow w;
        w.resolutionX = w.resolutionY = 75;
        w.width = 600;
        w.length = 8;
        w.mode = kModeGray;
        w.bitsPerSample = 8;
        EncodeScanWindow(w, window.data());
        struct Step {
            uint8_t opcode;
            uint32_t direction;
            std::vector<uint8_t>* data;
        } steps[] = {{kOpParameters, kDirectionWrite, &second},
                     {kOpSetWindow, kDirectionWrite, &window},
                     {kOpStartScan, kDirectionNone, nullptr},
                     {kOpReset, kDirectionWrite, &reset}};
        // The commands run in the order parameters, window, start, reset. Only the write steps
        // carry a data length and a pointer. The start takes the sheet from the feeder, and the
        // reset then aborts the scan.
        for (const Step& s : steps) {
            DeviceCommandBlock block{};
            block.opcode = s.opcode;
            block.direction = s.direction;
            if (s.data) {
                SetCommandDataLength(block, uint32_t(s.data->size()));
                SetCommandWriteData(block, s.data->data());
            }
            ASSERT_EQ(sti(kStiExecute, reinterpret_cast<intptr_t>(&block)), 0) << int(s.opcode);
        }
        EXPECT_EQ(sti(kStiClose, 0), 0);
    }
}

TEST_F(DevPortDllTest, AbsentDeviceAndUnreadableConfigurationFailTheOpen)
{
    // Three cases. A configuration with present=0 gives kDeviceNotReady. A configuration path that
    // does not exist gives some negative result. With no configuration variable at all, the
    // defaults give a present device with an empty feeder.
    Configure("present=0\n");
    {
        // Each scope loads its own copy of the library, so each open is the first call that copy
        // sees.
        Library lib("DevPortLib.dll");
        EXPECT_EQ(lib.Entry<StiCommandProc>("StiCommand")(kStiOpen, reinterpret_cast<intptr_t>("scanner")), kDeviceNotReady);
    }
    SetEnvironmentVariableA("DEVPORT_SIM_CONFIG", (TempFolder() + "no_such_config.cfg").c_str());
    {
        Library lib("DevPortLib.dll");
        EXPECT_LT(lib.Entry<StiCommandProc>("StiCommand")(kStiOpen, reinterpret_cast<intptr_t>("scanner")), 0);
    }
    SetEnvironmentVariableA("DEVPORT_SIM_CONFIG", nullptr);
    {
        Library lib("DevPortLib.dll");
        const auto sti = lib.Entry<StiCommandProc>("StiCommand");
        EXPECT_EQ(sti(kStiOpen, reinterpret_cast<intptr_t>("scanner")), 0) << "defaults: a present device";
        // status2 starts at 0xFF, so a query that left it unwritten would fail the check for 0.
        uint8_t status2 = 0xFF;
        EXPECT_EQ(FeederQuery(sti, status2), 0);
        EXPECT_EQ(status2, 0) << "defaults: an empty feeder";
        EXPECT_EQ(sti(kStiClose, 0), 0);
    }
}

TEST(FilterLibDll, EveryEntryTheSourceChecksExistsAndWorks)
{
    Library lib("FilterLib.dll");
    ASSERT_TRUE(lib.loaded());
    const auto create = lib.Entry<FgfCreateProc>("fgf_Create");
    const auto run = lib.Entry<FgfRunProc>("fgf_Run");
    const auto release = lib.Entry<FgfReleaseProc>("fgf_Release");
    const auto zoom = lib.Entry<FgfZoomAndDelBackProc>("fgf_ZoomAndDelBack");
    const auto toGray = lib.Entry<FgfFullToGrayProc>("fgf_FullToGray");
    const auto noise = lib.Entry<MonocromeNoiseReductionProc>("MonocromeNoiseReduction");
    const auto nie = lib.Entry<ProcessNIEProc>("ProcessNIE");
    ASSERT_TRUE(create && run && release && zoom && toGray && noise && nie);

    // fgf_Create fails with a null folder and succeeds with the executable's folder. fgf_Run and
    // fgf_ZoomAndDelBack both return 0 for a null record.
    EXPECT_EQ(create(nullptr), 0);
    EXPECT_NE(create(ExeFolder().c_str()), 0);
    EXPECT_EQ(run(nullptr), 0);
    EXPECT_EQ(zoom(nullptr), 0);

    // 600 to 400 dpi: 6 x 3 colour pixels to 4 x 2.
    std::vector<uint8_t> device(20 * 3, 90), output(12 * 2, 0);
    FilterZoomRecord z{};
    z.source = device.data();
    z.destination = output.data();
    z.sourceWidth = 6;
    z.sourceLines = 3;
    z.destinationWidth = 4;
    z.destinationLines = 2;
    z.layout = kZoomColor;
    ASSERT_NE(zoom(&z), 0);
    EXPECT_EQ(output[0], 90);
    EXPECT_EQ(output[11], 90);

    // Runs in place on the zoomed output. Curve 0 inverts and curves 1 to 3 are identity. With
    // full highlights and midtones of 100, the expected 165 is 255 - 90, the inverted value of 90.
    FilterRunRecord r{};
    r.source = r.destination = output.data();
    r.processingType = kProcessColor;
    r.width = 4;
    r.lines = 2;
    r.parameters.kind = kKindColor;
    for (int i = 0; i < 5; ++i)
        r.parameters.inputHighlight[i] = r.parameters.outputHighlight[i] = 255;
    for (int i = 0; i < 3; ++i)
        r.parameters.channelMidtone[i] = 100;
    for (int c = 0; c < 4; ++c)
        for (int i = 0; i < 256; ++i)
            r.toneCurves[c][i] = uint8_t(c == 0 ? 255 - i : i);
    ASSERT_NE(run(&r), 0);
    EXPECT_EQ(output[0], 165);

    // The grey conversion runs in place and leaves output[0] at 165. A null source makes it return
    // 0.
    ASSERT_NE(toGray(output.data(), output.data(), 4, 2, 1, ExeFolder().c_str()), 0);
    EXPECT_EQ(output[0], 165);
    EXPECT_EQ(toGray(nullptr, output.data(), 4, 2, 1, ""), 0);
    EXPECT_NE(release(), 0);
}

TEST(AutoCorrectLibDll, CorrectionIsBuiltFromAPreviewAndAppliedToABand)
{
    Library lib("AutoCorrectLib.dll");
    ASSERT_TRUE(lib.loaded());
    // All seven exports are bound by name, and the test stops if any of them is missing.
    const auto create = lib.Entry<CilCreateHandleProc>("cil_Create_Handle");
    const auto destroy = lib.Entry<CilDeleteHandleProc>("cil_Delete_Handle");
    const auto mode = lib.Entry<CilSetNIEModeProc>("cil_SetNIEMode");
    const auto init = lib.Entry<CilCreateParamInitProc>("cil_Create_NIE_YC_Param_Init");
    const auto param = lib.Entry<CilCreateParamProc>("cil_Create_NIE_YC_Param");
    const auto finish = lib.Entry<CilCreateParamFinishProc>("cil_Create_NIE_YC_Param_Finish");
    const auto correct = lib.Entry<CilCorrectProc>("cil_NIE_YC_Correct");
    ASSERT_TRUE(create && destroy && mode && init && param && finish && correct);

    const CilHandle h = create();
    ASSERT_NE(h, 0);
    EXPECT_EQ(mode(h, kCilNieModeStandard), 0);
    EXPECT_EQ(init(h), 0);
    // A dull preview: 100 pixels from grey 80 to 170.
    std::vector<uint8_t> preview(300);
    for (int x = 0; x < 100; ++x)
        preview[size_t(x) * 3] = preview[size_t(x) * 3 + 1] = preview[size_t(x) * 3 + 2] = uint8_t(80 + x * 90 / 99);
    ASSERT_EQ(param(h, preview.data(), 100, 1), 0);
    const int32_t built = finish(h);
    EXPECT_TRUE(built == 0 || built == 1);
    // Finish may return 0 or 1, but this dull preview must yield built tables, which is 0.
    EXPECT_EQ(built, 0);
    std::vector<uint8_t> band = preview;
    ASSERT_EQ(correct(h, h, band.data(), band.data(), 100, 1), 0);
    // band[0] was 80 and must drop below 10. band[297], the last pixel at 99 * 3, was 170 and must
    // rise above 245.
    EXPECT_LT(band[0], 10);
    EXPECT_GT(band[297], 245);
    // An unknown handle returns -1, and so does the handle once it has been deleted.
    EXPECT_EQ(correct(h + 1000, h + 1000, band.data(), band.data(), 100, 1), -1);
    EXPECT_EQ(destroy(h), 0);
    EXPECT_EQ(correct(h, h, band.data(), band.data(), 100, 1), -1);
}

}  // namespace
