// Originals, reference resampling, comparisons and whole engine scans.
#include "scan_test_support.h"

#include <windows.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "device/scan_engine.h"

namespace {

// At 300 dpi: 900 by 600 pixels.
constexpr int kOriginalWidth = 3 * kOriginalDpi;
constexpr int kOriginalHeight = 2 * kOriginalDpi;
constexpr int kGrid = 24;  // 0.08 inch: whole pixels at 50, 75, 150, 300, 400, 600 and 1200 dpi

struct Patch {
    int x, y, w, h;  // in grid cells
    uint8_t r, g, b;
};

}  // namespace

TestImage ColourOriginal()
{
    TestImage image{kOriginalWidth, kOriginalHeight, 3, {}};
    image.pixels.resize(size_t(image.width) * image.height * 3);
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) {
            // Red ramps from 20 at the left to 235 at the right, and green from 230 at the top to
            // 30 at the bottom. Blue swings 128 plus or minus 90 along the diagonal, so no two
            // neighbouring areas are flat apart from the patches.
            image.At(x, y, 0) = uint8_t(20 + x * 215 / (image.width - 1));
            image.At(x, y, 1) = uint8_t(230 - y * 200 / (image.height - 1));
            image.At(x, y, 2) = uint8_t(128 + 90 * std::sin((x + y) / 120.0));
        }
    // The farthest patch edge is at cell 32 across (768 pixels) and cell 18 down (432 pixels),
    // inside the 900 by 600 image.
    const Patch patches[] = {{8, 4, 6, 5, 0, 0, 0},      {16, 4, 5, 5, 255, 255, 255}, {23, 4, 5, 6, 200, 30, 40},
                             {8, 12, 5, 6, 30, 180, 60}, {16, 12, 6, 5, 40, 60, 200},  {24, 13, 8, 5, 240, 220, 30}};
    for (const Patch& p : patches)
        for (int y = p.y * kGrid; y < (p.y + p.h) * kGrid; ++y)
            for (int x = p.x * kGrid; x < (p.x + p.w) * kGrid; ++x) {
                image.At(x, y, 0) = p.r;
                image.At(x, y, 1) = p.g;
                image.At(x, y, 2) = p.b;
            }
    return image;
}

TestImage BilevelOriginal()
{
    TestImage image{kOriginalWidth, kOriginalHeight, 1, {}};
    image.pixels.resize(size_t(image.width) * image.height);
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) {
            int cx = x / kGrid, cy = y / kGrid;
            // Blocks of different sizes: a checker of 2-cell squares and a band of single cells.
            bool black = cy < 12 ? ((cx / 2 + cy / 2) % 2 == 0) : ((cx + cy) % 3 == 0);
            image.At(x, y, 0) = black ? 0 : 255;
        }
    return image;
}

bool WritePnm(const std::string& path, const TestImage& image)
{
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    // The header uses P6 for three channels and P5 otherwise, with maxval 255, so the pixel bytes
    // follow as stored.
    std::fprintf(file, "P%d\n%d %d\n255\n", image.channels == 3 ? 6 : 5, image.width, image.height);
    bool ok = std::fwrite(image.pixels.data(), 1, image.pixels.size(), file) == image.pixels.size();
    // The file is closed even after a short write. Success needs both a full write and a clean
    // close.
    return std::fclose(file) == 0 && ok;
}

TestImage ResampleOriginal(const TestImage& original, const AreaRect& area, int resolution)
{
    TestImage out;
    out.channels = original.channels;
    // The output size truncates. For example, 2400 units at 300 dpi gives 600 pixels, and 2399
    // units would give 599.
    out.width = (area.right - area.left) * resolution / 1200;
    out.height = (area.bottom - area.top) * resolution / 1200;
    out.pixels.resize(size_t(out.width) * out.height * out.channels);
    // At 150 dpi each output pixel spans 2 original pixels; at 600 dpi it spans 0.5.
    const double scale = double(kOriginalDpi) / resolution;  // original pixels per output pixel
    // The area corner is converted from 1/1200 inch to original pixels, so left 600 becomes 150.
    // The area must lie inside the original, since At does not check bounds.
    const double left = area.left * kOriginalDpi / 1200.0, top = area.top * kOriginalDpi / 1200.0;
    for (int j = 0; j < out.height; ++j) {
        const double y0 = top + j * scale, y1 = y0 + scale;
        for (int i = 0; i < out.width; ++i) {
            const double x0 = left + i * scale, x1 = x0 + scale;
            double sum[3] = {0, 0, 0}, weight = 0;
            // Every original pixel the output square touches is visited and weighted by its
            // overlap. At 600 dpi, the square 150.5 to 151 takes only pixel 150, at weight 0.5 in
            // x.
            for (int y = int(y0); y < int(std::ceil(y1)); ++y) {
                const double wy = std::min(y1, y + 1.0) - std::max(y0, double(y));
                for (int x = int(x0); x < int(std::ceil(x1)); ++x) {
                    const double w = wy * (std::min(x1, x + 1.0) - std::max(x0, double(x)));
                    for (int c = 0; c < out.channels; ++c) sum[c] += w * original.At(x, y, c);
                    weight += w;
                }
            }
            // Dividing by the summed weight turns the sum into the area average, and lround rounds
            // halves away from zero.
            for (int c = 0; c < out.channels; ++c) out.At(i, j, c) = uint8_t(std::lround(sum[c] / weight));
        }
    }
    return out;
}

TestImage ToGray(const TestImage& colour)
{
    TestImage grey{colour.width, colour.height, 1, {}};
    grey.pixels.resize(size_t(grey.width) * grey.height);
    for (int y = 0; y < grey.height; ++y)
        for (int x = 0; x < grey.width; ++x)
            grey.At(x, y, 0) =
                uint8_t((299 * colour.At(x, y, 0) + 587 * colour.At(x, y, 1) + 114 * colour.At(x, y, 2) + 500) / 1000);
    return grey;
}

double Psnr(const TestImage& a, const TestImage& b)
{
    // Images of different shape, or empty ones, score 0, the worst possible result.
    if (a.width != b.width || a.height != b.height || a.channels != b.channels || a.pixels.empty()) return 0;
    double sum = 0;
    for (size_t i = 0; i < a.pixels.size(); ++i) {
        double d = double(a.pixels[i]) - double(b.pixels[i]);
        sum += d * d;
    }
    double mse = sum / double(a.pixels.size());
    // For example, an MSE of 1 gives about 48.1 dB. Identical images get 99 instead of an infinite
    // ratio.
    return mse == 0 ? 99.0 : 10.0 * std::log10(255.0 * 255.0 / mse);
}

int BilevelMismatches(const TestImage& original, const AreaRect& area, int resolution, const TestImage& scan,
                      int* checked)
{
    const double scale = double(kOriginalDpi) / resolution;
    const double left = area.left * kOriginalDpi / 1200.0, top = area.top * kOriginalDpi / 1200.0;
    int mismatches = 0;
    *checked = 0;
    // One original pixel of margin: the device interpolates at the edges of blocks.
    for (int j = 0; j < scan.height; ++j)
        for (int i = 0; i < scan.width; ++i) {
            // At 150 dpi (scale 2) the first column covers original pixels 0 and 1. The margin
            // widens this to -1 through 2, and clamping then leaves 0 through 2.
            int x0 = int(left + i * scale) - 1, x1 = int(std::ceil(left + (i + 1) * scale)) + 1;
            int y0 = int(top + j * scale) - 1, y1 = int(std::ceil(top + (j + 1) * scale)) + 1;
            x0 = std::max(x0, 0), y0 = std::max(y0, 0);
            x1 = std::min(x1, original.width), y1 = std::min(y1, original.height);
            // The reference value is the first pixel of the clamped window. The window counts as
            // uniform only if every pixel in it equals that value.
            int value = original.At(x0, y0, 0);
            bool uniform = true;
            for (int y = y0; y < y1 && uniform; ++y)
                for (int x = x0; x < x1 && uniform; ++x) uniform = original.At(x, y, 0) == value;
            // Pixels over an edge are neither checked nor counted, so a caller can require a
            // minimum of checked pixels.
            if (!uniform) continue;
            ++*checked;
            if (scan.At(i, j, 0) != value) ++mismatches;
        }
    return mismatches;
}

void SetUpSession(ScanSession* session, uint16_t pixelType, int16_t scanMode, int resolution, const AreaRect& area,
                  int16_t rotation)
{
    ResetSessionDefaults(session);
    session->rotation = rotation;
    session->pixelType = pixelType;
    session->scanMode = scanMode;
    // Error diffusion takes bilevel method 3, and every other mode takes 0.
    session->bilevelMethod = scanMode == kScanModeDiffusion ? 3 : 0;
    session->xResolution = session->yResolution = int16_t(resolution);
    session->area = area;
    const bool rotated = session->rotation == 1 || session->rotation == 2;
    // With kArea at 300 dpi, w is 600 and h is 300. Rotation 1 or 2 stores 300 as the image width
    // and 600 as its length, and the line bytes follow the swapped width.
    uint32_t w = uint32_t((area.right - area.left) * resolution / 1200);
    uint32_t h = uint32_t((area.bottom - area.top) * resolution / 1200);
    session->imageWidth = rotated ? h : w;
    session->imageLength = rotated ? w : h;
    session->bitsPerPixel = BitsPerPixelFor(pixelType, scanMode);
    session->bytesPerLine = PaddedLineBytes(session->imageWidth, session->bitsPerPixel);
    session->imageSize = session->bytesPerLine * session->imageLength;
    session->pendingTransfers = 1;
}

EngineScan RunEngineScan(ScanSession* session, int stripLines)
{
    EngineScan scan;
    ScanRequest request;
    // If the request cannot be built, both results keep their default Failed and no job is started
    // or ended.
    if (!BuildScanRequest(session, 0, &request)) return scan;
    scan.startResult = StartScanJob(&request, session->rotation);
    if (scan.startResult != ScanResult::Ok) return scan;
    scan.width = ScanJobWidth();
    scan.length = ScanJobLength();
    scan.lineBytes = ScanJobLineBytes();
    scan.deviceMode = ScanJobDeviceMode();
    const bool toGray = ScanJobConvertsToGray(session);
    // For grey made from colour the output line is the padded 8-bit width. The strip is still
    // sized in the job's colour line bytes, because it first receives the colour band.
    const uint32_t outBytes = toGray ? PaddedLineBytes(uint32_t(scan.width), 8) : scan.lineBytes;
    std::vector<uint8_t> strip(size_t(scan.lineBytes) * stripLines);
    int delivered = 0;
    for (;;) {
        POINT origin{};
        SIZE size{};
        // The strip's full byte size is passed as the capacity. With the default 64 lines, a
        // 1800-byte colour line allows 115200 bytes for each call.
        ScanResult result = CopyOutLines(strip.data(), &origin, &size, uint32_t(strip.size()), session);
        scan.endResult = result;
        // Any result other than Ok or Done (Failed, LowMemory, Cancelled, DeviceFailure) ends the
        // loop. endResult keeps that result for the checks and for EndScanJob.
        if (result != ScanResult::Ok && result != ScanResult::Done) break;
        // A call that returns no lines is not counted as a strip and adds nothing to the image.
        if (size.cy > 0) {
            ++scan.strips;
            // linesInOrder stays true only if every strip starts at column 0, on the first line
            // not yet delivered, and at full width.
            scan.linesInOrder = scan.linesInOrder && origin.x == 0 && origin.y == delivered && size.cx == scan.width;
            if (toGray) ConvertBandToGray(strip.data(), size.cx, size.cy, session);
            // Only size.cy lines of outBytes each are copied from the front of the strip, so a
            // short last strip adds no stale bytes.
            scan.lines.insert(scan.lines.end(), strip.begin(), strip.begin() + size_t(outBytes) * size.cy);
            delivered += size.cy;
        }
        if (result == ScanResult::Done) break;
    }
    // The grey line size replaces the job's, so ScanImage steps through the converted lines
    // correctly.
    if (toGray) scan.lineBytes = outBytes;
    // EndScanJob receives 0 after a complete scan and 1 after any failure or cancel. It is called
    // only once the job has started.
    EndScanJob(scan.endResult == ScanResult::Done ? 0 : 1);
    return scan;
}

TestImage ScanImage(const EngineScan& scan, bool gray)
{
    TestImage image;
    image.width = scan.width;
    // A scan that never started has lineBytes 0, which would make the division undefined. Dividing
    // by 1 instead gives an empty image.
    image.height = int(scan.lines.size() / (scan.lineBytes ? scan.lineBytes : 1));
    image.channels = gray ? 1 : 3;
    image.pixels.resize(size_t(image.width) * image.height * image.channels);
    const bool bilevel = scan.deviceMode == kDeviceModeLineArt || scan.deviceMode == kDeviceModeDiffusion;
    const int sample = scan.deviceMode == kDeviceModeColor48 ? 2 : 1;
    for (int y = 0; y < image.height; ++y) {
        const uint8_t* line = scan.lines.data() + size_t(y) * scan.lineBytes;
        for (int x = 0; x < image.width; ++x) {
            if (bilevel) {
                // Pixels are packed most significant bit first, and a set bit becomes 255.
                image.At(x, y, 0) = (line[x >> 3] >> (7 - (x & 7))) & 1 ? 255 : 0;
            } else if (gray) {
                image.At(x, y, 0) = line[x];
            } else {
                // Blue, green, red; 16-bit samples little-endian.
                for (int c = 0; c < 3; ++c) image.At(x, y, 2 - c) = line[(x * 3 + c) * sample + sample - 1];
            }
        }
    }
    return image;
}

TempFolder::TempFolder()
{
    char temp[MAX_PATH];
    GetTempPathA(MAX_PATH, temp);
    char folder[MAX_PATH];
    // With 0 as the unique number, GetTempFileNameA creates an empty file under a new name. That
    // file is replaced by a folder of the same name, which keeps the name unique.
    GetTempFileNameA(temp, "scn", 0, folder);
    DeleteFileA(folder);
    CreateDirectoryA(folder, nullptr);
    // The trailing backslash lets Path join a file name directly.
    folder_ = std::string(folder) + "\\";
}

TempFolder::~TempFolder()
{
    WIN32_FIND_DATAA found;
    HANDLE find = FindFirstFileA((folder_ + "*").c_str(), &found);
    if (find != INVALID_HANDLE_VALUE) {
        do {
            // Only files are deleted. RemoveDirectoryA below succeeds only once the folder is
            // empty.
            if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) DeleteFileA((folder_ + found.cFileName).c_str());
        } while (FindNextFileA(find, &found));
        FindClose(find);
    }
    RemoveDirectoryA(folder_.c_str());
}
