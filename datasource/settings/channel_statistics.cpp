// Histograms of the preview image: composite over all three samples, and one
// per colour.
#include "settings/channel_statistics.h"

#include <cstdlib>
#include <cstring>

bool ComputeChannelStatistics(ScanDialogSettings* settings, HGLOBAL image) {
    // The histograms are cleared before any check, so every false return leaves them all zero.
    memset(settings->channelStatistics, 0, sizeof settings->channelStatistics);
    if (!image) return false;
    SIZE_T blockSize = GlobalSize(image);
    const uint8_t* block = static_cast<const uint8_t*>(GlobalLock(image));
    if (!block) return false;
    bool ok = false;
    BITMAPINFOHEADER header;
    if (blockSize >= sizeof header) {
        memcpy(&header, block, sizeof header);
        // A non-positive width counts no pixels. The sign of the height only gives the row order,
        // so its magnitude is used.
        uint64_t width = header.biWidth > 0 ? uint64_t(header.biWidth) : 0;
        uint64_t lines = uint64_t(std::llabs(int64_t(header.biHeight)));
        // Rows are padded to 4 bytes: a 5-pixel row is 15 bytes, rounded up to 16.
        uint64_t lineBytes = (width * 3 + 3) & ~uint64_t(3);
        // Accepts only a 40-byte header with 24 bits per pixel, whose rows all fit inside the
        // block.
        ok = header.biSize == sizeof header && header.biBitCount == 24 &&
             sizeof header + lineBytes * lines <= blockSize;
        if (ok) {
            int32_t* composite = settings->channelStatistics[kChannelComposite].bins;
            int32_t* red = settings->channelStatistics[kChannelRed].bins;
            int32_t* green = settings->channelStatistics[kChannelGreen].bins;
            int32_t* blue = settings->channelStatistics[kChannelBlue].bins;
            for (uint64_t y = 0; y < lines; ++y) {
                const uint8_t* p = block + sizeof header + y * lineBytes;
                for (uint64_t x = 0; x < width; ++x, p += 3) {
                    // Pixels are stored blue, green, red. The composite histogram counts all three
                    // samples of each pixel.
                    ++composite[p[2]];
                    ++composite[p[1]];
                    ++composite[p[0]];
                    ++red[p[2]];
                    ++green[p[1]];
                    ++blue[p[0]];
                }
            }
            // Clip limit is 2 % of the samples per histogram: a 100×100 image gives 200 for each
            // colour and 600 for the composite.
            const int64_t single = int64_t(double(lines) * double(width) * 0.02);
            const int64_t all = int64_t(double(lines) * double(width) * 3 * 0.02);
            for (int c = 0; c < kToneChannels; ++c) {
                int64_t limit = c == kChannelComposite ? all : single;
                for (int32_t& bin : settings->channelStatistics[c].bins) {
                    if (bin > limit) bin = int32_t(limit);
                }
            }
        }
    }
    // Reached on every path after a successful lock, valid image or not.
    GlobalUnlock(image);
    return ok;
}
