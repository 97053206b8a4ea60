// Device resolutions and the scan window descriptor of a job.
#include <gtest/gtest.h>

#include <cstring>

#include "device/scan_job_state.h"

namespace {

// The table's rules: line art and error diffusion use the requested resolution. Grey rises to 300
// up to 300 and to 600 above, capped at 600. Colour steps to 150, 300 or 600. A preview uses 75.
// 48-bit accepts only exactly 150 or 600, and 0 means unsupported, as for 16-bit grey.
TEST(ScanWindow, DeviceResolutionByModeAndRequest)
{
    struct Case {
        int16_t mode;
        int32_t requested;
        bool preview;
        int32_t device;
    } cases[] = {
        {kDeviceModeLineArt, 75, false, 75},     {kDeviceModeLineArt, 400, false, 400},
        {kDeviceModeDiffusion, 600, false, 600}, {kDeviceModeGray, 50, false, 300},
        {kDeviceModeGray, 300, false, 300},      {kDeviceModeGray, 301, false, 600},
        {kDeviceModeGray, 1200, false, 600},     {kDeviceModeGray, 300, true, 75},
        {kDeviceModeColor, 50, false, 150},      {kDeviceModeColor, 150, false, 150},
        {kDeviceModeColor, 151, false, 300},     {kDeviceModeColor, 300, false, 300},
        {kDeviceModeColor, 400, false, 600},     {kDeviceModeColor, 9600, false, 600},
        {kDeviceModeColor, 50, true, 75},        {kDeviceModeColor48, 150, false, 150},
        {kDeviceModeColor48, 600, false, 600},   {kDeviceModeColor48, 400, false, 0},
        {kDeviceModeColor48, 75, false, 0},      {kDeviceModeGray16, 300, false, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DeviceResolutionFor(c.mode, c.requested, c.preview), c.device)
            << "mode " << c.mode << " at " << c.requested << (c.preview ? " preview" : "");
}

TEST(ScanWindow, DescriptorFromAreaAndDevicePixels)
{
    struct Case {
        const char* name;
        int16_t mode;
        int16_t bitsPerSample;
        AreaRect area;
        int32_t deviceResolution;
        int16_t threshold;
        int16_t sharpness;
        // Window positions and sizes are in 1/600 inch. In the colour case, left 600 and top 601
        // become 300 and 300. The 450 device pixels (900 units) round up to a multiple of 32, 928,
        // and the 299 device lines become 598 with no rounding.
        uint32_t left, top, width, length;
        // The threshold byte is 0 for the colour modes whatever the request's threshold is, and
        // only line art and error diffusion carry it.
        uint8_t thresholdByte, bitsByte, sharpnessByte;
    } cases[] = {
        {"colour", kDeviceModeColor, 8, {600, 601, 2400, 1800}, 300, 195, 0, 300, 300, 928, 598, 0, 8, 0x32},
        {"colour sharper", kDeviceModeColor, 8, {0, 0, 1200, 1200}, 600, 195, 2, 0, 0, 608, 600, 0, 8, 0xB2},
        {"line art", kDeviceModeLineArt, 1, {0, 0, 1200, 600}, 400, 160, 0, 0, 0, 608, 300, 160, 1, 0x32},
        {"error diffusion", kDeviceModeDiffusion, 1, {2, 4, 1202, 604}, 200, 90, 3, 1, 2, 608, 300, 90, 1, 0xF2},
        {"48-bit", kDeviceModeColor48, 16, {0, 0, 2400, 2400}, 150, 195, 0, 0, 0, 1216, 1200, 0, 16, 0x32},
        // 5000 + 128 would pass 5120: the window ends at 5120 instead.
        {"moved left", kDeviceModeColor, 8, {10000, 0, 10199, 1200}, 300, 195, 0, 4992, 0, 128, 600, 0, 8, 0x32},
        // Wider than the device can see: the whole width from 0.
        {"clamped", kDeviceModeGray, 8, {0, 0, 10400, 1200}, 600, 195, 0, 0, 0, 5120, 600, 0, 8, 0x32},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScanRequest request{};
        request.area = c.area;
        request.threshold = c.threshold;
        request.sharpness = c.sharpness;
        request.bitsPerSample = c.bitsPerSample;
        ScanJobState job{};
        job.deviceMode = c.mode;
        job.deviceResolution = c.deviceResolution;
        // The job's device size truncates like the engine's. For example, 1199 units at 300 dpi
        // give 299 lines.
        job.deviceWidth = (c.area.right - c.area.left) * c.deviceResolution / 1200;
        job.deviceLength = (c.area.bottom - c.area.top) * c.deviceResolution / 1200;

        uint8_t bytes[kScanWindowSize];
        EncodeScanWindow(BuildScanWindow(&request, job), bytes);
        EXPECT_EQ(ReadBigEndian16(bytes + 0), 0);
        EXPECT_EQ(ReadBigEndian16(bytes + 2), c.deviceResolution);
        EXPECT_EQ(ReadBigEndian16(bytes + 4), c.deviceResolution);
        EXPECT_EQ(ReadBigEndian16(bytes + 6), 0);
        EXPECT_EQ(ReadBigEndian32(bytes + 8), c.left);
        EXPECT_EQ(ReadBigEndian32(bytes + 12), c.top);
        EXPECT_EQ(ReadBigEndian32(bytes + 16), c.width);
        EXPECT_EQ(ReadBigEndian32(bytes + 20), c.length);
        EXPECT_EQ(bytes[24], 0);
        EXPECT_EQ(bytes[25], c.thresholdByte);
        EXPECT_EQ(bytes[26], c.mode & 0xFF);
        EXPECT_EQ(bytes[27], c.bitsByte);
        EXPECT_EQ(bytes[28], 0x40);
        EXPECT_EQ(bytes[29], c.sharpnessByte);
        EXPECT_EQ(ReadBigEndian16(bytes + 30), 0);
        // Bytes 32 to 47 must repeat the position and size in bytes 8 to 23.
        EXPECT_EQ(0, memcmp(bytes + 32, bytes + 8, 16)) << "repeated position and size";
    }
}

}  // namespace
