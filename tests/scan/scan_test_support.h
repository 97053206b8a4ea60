// Shared pieces of the scan tests: originals written as image files for the
// simulator, their independent resampling to what a scan must deliver, the
// comparison of images, sessions set up as the negotiation leaves them, and
// one whole scan run through the engine.
#ifndef K240_TESTS_SCAN_SCAN_TEST_SUPPORT_H
#define K240_TESTS_SCAN_SCAN_TEST_SUPPORT_H

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "device/scan_engine.h"
#include "settings/scan_session.h"

// Top-down image, 1 (grey) or 3 (red, green, blue) channels of 8 bits.
struct TestImage {
    int width = 0;
    int height = 0;
    int channels = 0;
    std::vector<uint8_t> pixels;

    uint8_t& At(int x, int y, int c) { return pixels[(size_t(y) * width + x) * channels + c]; }
    uint8_t At(int x, int y, int c) const { return pixels[(size_t(y) * width + x) * channels + c]; }
};

constexpr int kOriginalDpi = 300;

// A 3 x 2 inch colour original: smooth ramps with flat patches (edges on a
// 24-pixel grid, so on whole pixels at every tested resolution).
TestImage ColourOriginal();
// A 3 x 2 inch black-and-white original of blocks on the same grid.
TestImage BilevelOriginal();

// Writes a binary PPM (3 channels) or PGM (1 channel).
bool WritePnm(const std::string& path, const TestImage& image);

// What a scan of `area` (1/1200 inch) at `resolution` dpi must show: every
// output pixel the area average of the original under it.
TestImage ResampleOriginal(const TestImage& original, const AreaRect& area, int resolution);
// Grey as the device sees it: (299 R + 587 G + 114 B + 500) / 1000.
TestImage ToGray(const TestImage& colour);

// Peak signal-to-noise ratio in dB (99 for identical images).
double Psnr(const TestImage& a, const TestImage& b);

// Output pixels whose square in the original is all black or all white
// must have that value in `scan` (1 channel, 0 or 255). Returns how many
// of those differ, and counts the pixels checked.
int BilevelMismatches(const TestImage& original, const AreaRect& area, int resolution, const TestImage& scan,
                      int* checked);

// A session as ResetSessionDefaults leaves it, then set to scan `area` at
// `resolution` dpi with the given pixel type, scan mode and rotation
// (geometry per the session's invariants), one image to transfer.
void SetUpSession(ScanSession* session, uint16_t pixelType, int16_t scanMode, int resolution, const AreaRect& area,
                  int16_t rotation = 0);

// Names the engine's results in failure messages.
inline void PrintTo(ScanResult result, std::ostream* out)
{
    static const char* const kNames[] = {"Ok", "Failed", "LowMemory", "Cancelled", "DeviceFailure", "Done"};
    const int index = static_cast<int>(result);
    *out << (index >= 0 && index < 6 ? kNames[index] : "unknown ScanResult");
}

// One scan through the engine, strips collected top-down in the job's format.
struct EngineScan {
    ScanResult startResult = ScanResult::Failed;  // Failed until started
    ScanResult endResult = ScanResult::Failed;    // of the last CopyOutLines
    int strips = 0;
    int width = 0;
    int length = 0;
    uint32_t lineBytes = 0;
    int16_t deviceMode = -1;
    bool linesInOrder = true;  // every strip began where the last one ended
    std::vector<uint8_t> lines;
};
// Runs BuildScanRequest, StartScanJob and CopyOutLines until the end
// (strips of `stripLines` lines), then EndScanJob. Grey from colour is
// converted as the transfers do.
EngineScan RunEngineScan(ScanSession* session, int stripLines = 64);

// The scan's lines as an image: blue-green-red to red-green-blue, 1-bit to
// 0/255, 16-bit samples to their high byte.
TestImage ScanImage(const EngineScan& scan, bool gray);

// A private folder for originals, removed with its files.
class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    std::string Path(const std::string& name) const { return folder_ + name; }

private:
    std::string folder_;
};

#endif  // K240_TESTS_SCAN_SCAN_TEST_SUPPORT_H
