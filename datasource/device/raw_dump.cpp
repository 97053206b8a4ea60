// Raw dumps of the device data in the portable bitmap formats.
#include "device/raw_dump.h"

#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "device/library_paths.h"
#include "device/scan_engine.h"
#include "device/scan_job_marks.h"
#include "device/scan_job_state.h"

namespace {

// Interleaving buffer kept from band to band and freed only by ReleaseRawDumpBuffer.
WorkBuffer gInterleaved;

bool WriteAll(HANDLE file, const void* data, size_t size)
{
    DWORD written = 0;
    // A short write counts as a failure, but every caller here ignores the result.
    return WriteFile(file, data, static_cast<DWORD>(size), &written, nullptr) && written == size;
}

// Bytes of one sample of the device mode's colour planes; 0 for modes that
// send no planes.
int PlaneSampleBytes(int16_t deviceMode)
{
    return deviceMode == kDeviceModeColor ? 1 : deviceMode == kDeviceModeColor48 ? 2 : 0;
}

}  // namespace

void BeginRawDump(int16_t deviceMode, uint32_t deviceLineBytes, int32_t deviceLines)
{
    const char* name;
    char header[64];
    switch (deviceMode) {
    case kDeviceModeLineArt:
    case kDeviceModeDiffusion:
        name = "TWAIN_RAW.PBM";
        // Bilevel width in pixels is the line's bits: 300 bytes give 2400 pixels, with any padding
        // bits counted as pixels.
        std::snprintf(header, sizeof header, "P4\n%d %d\n", static_cast<int>(deviceLineBytes * 8), deviceLines);
        break;
    case kDeviceModeGray:
    case kDeviceModeGray16:
        name = "TWAIN_RAW.PGM";
        // Both grey modes write the line's byte count as the width.
        std::snprintf(header, sizeof header, "P5\n%d %d\n%d\n", static_cast<int>(deviceLineBytes), deviceLines, 255);
        break;
    case kDeviceModeColor:
        name = "TWAIN_RAW.PPM";
        // Three bytes a pixel: 3000 line bytes give a width of 1000.
        std::snprintf(header, sizeof header, "P6\n%d %d\n%d\n", static_cast<int>(deviceLineBytes / 3), deviceLines,
                      255);
        break;
    case kDeviceModeColor48:
        name = "TWAIN_RAW.PPM";
        // Six bytes a pixel: 6000 line bytes give a width of 1000.
        std::snprintf(header, sizeof header, "P6\n%d %d\n%d\n", static_cast<int>(deviceLineBytes / 6), deviceLines,
                      65536);
        break;
    default:
        // Other modes create no file, so AppendRawDump writes nothing for them.
        return;
    }
    // A dump left open by an earlier page of the same device session.
    CloseRawDump();
    std::string folder = ModuleFolder();
    if (folder.empty()) return;
    // CREATE_ALWAYS replaces an earlier dump of the same name; share mode 0 keeps other openers
    // out while it is written.
    HANDLE file = CreateFileA((folder + name).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return;
    // Kept in the job so AppendRawDump and CloseRawDump find it.
    CurrentScanJob().rawDumpFile = file;
    WriteAll(file, header, std::strlen(header));
}

void AppendRawDump(const uint8_t* deviceLines, int32_t lines, uint32_t deviceLineBytes, int16_t deviceMode)
{
    HANDLE file = CurrentScanJob().rawDumpFile;
    // A missing file is recognised only by INVALID_HANDLE_VALUE.
    if (file == INVALID_HANDLE_VALUE || lines <= 0) return;
    size_t size = static_cast<size_t>(deviceLineBytes) * static_cast<size_t>(lines);
    int sampleBytes = PlaneSampleBytes(deviceMode);
    if (sampleBytes == 0) {
        WriteAll(file, deviceLines, size);
        return;
    }
    // If the buffer cannot grow, the band is dropped from the dump silently.
    if (!GrowWorkBuffer(&gInterleaved, size)) return;
    const size_t plane = deviceLineBytes / 3;
    // Colour: 3000 line bytes give planes of 1000 bytes and 1000 pixels; 48-bit: 6000 give planes
    // of 2000 and 1000 pixels.
    const size_t pixels = plane / static_cast<size_t>(sampleBytes);
    for (int32_t y = 0; y < lines; ++y) {
        const uint8_t* in = deviceLines + static_cast<size_t>(y) * deviceLineBytes;
        // An interleaved line has as many bytes as a device line, so lines keep their offsets.
        uint8_t* out = gInterleaved.data + static_cast<size_t>(y) * deviceLineBytes;
        // Each pixel takes its sample from the first, second and third plane in turn, keeping the
        // sample's bytes in received order.
        for (size_t x = 0; x < pixels; ++x)
            for (int c = 0; c < 3; ++c)
                for (int b = 0; b < sampleBytes; ++b)
                    *out++ = in[static_cast<size_t>(c) * plane + x * static_cast<size_t>(sampleBytes) + static_cast<size_t>(b)];
    }
    WriteAll(file, gInterleaved.data, size);
}

void ReleaseRawDumpBuffer()
{
    // Called when the buffer is no longer needed; the next append grows a new one.
    FreeWorkBuffer(&gInterleaved);
}
