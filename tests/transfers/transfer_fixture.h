// Fixture of the transfer tests: the built source loaded as a TWAIN
// application loads it (the recording source manager stands in for
// TWAIN_32.DLL), the scanner simulator configured and logged per test, and
// a watcher that answers the source's windows.
#ifndef K240_TESTS_TRANSFERS_TRANSFER_FIXTURE_H
#define K240_TESTS_TRANSFERS_TRANSFER_FIXTURE_H

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "device/device_simulator.h"
#include "support/recording_dsm.h"
#include "support/test_paths.h"
#include "support/twain_application.h"
#include "transfers/dialog_watcher.h"
#include "transfers/scan_images.h"

// What a test asks the source for before enabling it.
struct ScanSettings {
    TW_UINT16 pixelType = TWPT_RGB;
    int bitDepth = 0;               // 0: the pixel type's default
    TW_UINT16 bitDepthReduction = 0xFFFF;  // TWBR_*; 0xFFFF: not negotiated
    int dpi = 150;
    // Frame in inches; all 0 keeps the source's area.
    double left = 0, top = 0, right = 2, bottom = 1.5;
    bool feeder = false;
    bool indicators = true;
    int xferCount = 0;  // CAP_XFERCOUNT; 0: not negotiated
};

// One image taken by a memory transfer.
struct MemoryImage {
    Outcome outcome{TWRC_FAILURE, 0};
    ScannedImage image;
    int strips = 0;
    std::vector<TW_IMAGEMEMXFER> stripHeaders;
    std::vector<uint8_t> rows;  // the strips' bytes where their headers place them
};

class TransferTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Simulator configuration lines (the call log is added).
    void Configure(const std::vector<std::string>& lines) { simulator.Configure(lines); }

    // Open, negotiate, enable without user interface: state 6.
    void OpenAndEnable(const ScanSettings& settings);

    Outcome SetOneValue(TW_UINT16 cap, TW_UINT16 itemType, TW_UINT32 value);
    Outcome SetLayout(double left, double top, double right, double bottom);
    Outcome ImageInfo(TW_IMAGEINFO* info);

    // DAT_IMAGENATIVEXFER: the outcome and the decoded DIB (its block freed).
    Outcome NativeTransfer(ScannedImage* image, std::vector<uint8_t>* dib = nullptr);
    // DAT_IMAGEMEMXFER until the last strip or an ending result; the image
    // decoded as the settings of OpenAndEnable describe it.
    MemoryImage MemoryTransfer(uint32_t bufferSize = 0);
    // DAT_IMAGEFILEXFER into `path`.
    Outcome FileTransfer(const std::string& path);
    // MSG_ENDXFER: the outcome and Count.
    Outcome EndTransfer(TW_UINT16* count);
    // Disable and close from whatever state the session is in.
    void CloseSession();

    // Whether every device session the simulator saw ended with the device
    // unlocked and closed (the log's whole story since the test began).
    ::testing::AssertionResult DeviceReleased();

    // Originals are written here.
    std::string OriginalPath(const std::string& name) const { return originals.Path() + name; }

    RecordingDsm dsm;
    DeviceSimulator simulator;
    ScratchFolder originals;
    std::unique_ptr<TwainApplication> app;
    std::unique_ptr<DialogWatcher> watcher;
    std::vector<std::string> deviceCalls;  // every call logged so far
    ScanSettings settings_;                // as last enabled
};

// The colour of a pixel within `tolerance` of `expected` in each channel.
::testing::AssertionResult NearColour(const Rgb& actual, const Rgb& expected, int tolerance);

#endif  // K240_TESTS_TRANSFERS_TRANSFER_FIXTURE_H
