// Device line formats: colour as three planes (8 or 16 bits, 16-bit samples
// little-endian), grey (16-bit big-endian), and packed bilevel bits with
// 1 = black.
#include "devport/scan_job.h"

#include <algorithm>
#include <cstring>

#include "imaging/raster_image.h"

namespace {

int CeilDiv(int64_t a, int64_t b) { return int((a + b - 1) / b); }

uint8_t To8(uint16_t v) { return uint8_t((uint32_t(v) + 128u) / 257u); }

}  // namespace

bool ComputeScanGeometry(const ScanWindow& w, ScanGeometry& g)
{
    if (w.resolutionX == 0 || w.resolutionY == 0 || w.resolutionX > 9600 || w.resolutionY > 9600 || w.width == 0 ||
        w.length == 0 || w.width > 0x100000 || w.length > 0x100000)
        return false;
    const bool bilevel = w.mode == kModeLineArt || w.mode == kModeErrorDiffusion;
    if (bilevel && w.bitsPerSample != 1)
        return false;
    if ((w.mode == kModeGray || w.mode == kModeColor) && w.bitsPerSample != 8 && w.bitsPerSample != 16)
        return false;
    if (!bilevel && w.mode != kModeGray && w.mode != kModeColor)
        return false;
    if (bilevel) {
        const int64_t width600 = std::min<int64_t>(w.width, kScanWindowMaxWidth600);
        g.pixels = int((int64_t(w.resolutionX) * width600 / 600 + 31) / 32 * 32);
        g.lineBytes = size_t(g.pixels) / 8;
    } else {
        g.pixels = CeilDiv(CeilDiv(int64_t(w.width) * w.resolutionX, 600), 32) * 32;
        const size_t bytesPerSample = w.bitsPerSample / 8;
        g.lineBytes = size_t(g.pixels) * bytesPerSample * (w.mode == kModeColor ? 3 : 1);
    }
    g.lines = CeilDiv(int64_t(w.length) * w.resolutionY, 600);
    return g.pixels > 0 && g.lines > 0 && g.pixels <= 100000 && g.lines <= 200000;
}

ScanJob::ScanJob(const ScanWindow& window, const ScanGeometry& geometry, std::unique_ptr<PageRenderer> renderer,
                 const uint8_t tone[256])
    : window_(window), geometry_(geometry), renderer_(std::move(renderer)),
      remaining_(uint64_t(geometry.lineBytes) * uint64_t(geometry.lines)), rgb_(size_t(geometry.pixels) * 3),
      grey_(size_t(geometry.pixels)), values_(size_t(geometry.pixels)), line_(geometry.lineBytes),
      linePos_(geometry.lineBytes)
{
    std::memcpy(tone_, tone, 256);
    if (window.mode == kModeErrorDiffusion)
        diffuser_ = std::make_unique<ErrorDiffuser>(geometry.pixels, 128);
}

void ScanJob::Read(uint8_t* out, size_t n)
{
    while (n > 0 && remaining_ > 0) {
        if (linePos_ == line_.size())
            EncodeNextLine();
        const size_t take = std::min(n, line_.size() - linePos_);
        std::memcpy(out, line_.data() + linePos_, take);
        out += take;
        n -= take;
        linePos_ += take;
        remaining_ -= take;
    }
}

void ScanJob::EncodeNextLine()
{
    renderer_->Line(nextLine_++, rgb_.data());
    const size_t p = size_t(geometry_.pixels);
    uint8_t* line = line_.data();
    const bool deep = window_.bitsPerSample == 16;
    switch (window_.mode) {
    case kModeColor:
        for (size_t c = 0; c < 3; ++c)
            for (size_t i = 0; i < p; ++i) {
                const uint16_t v = rgb_[i * 3 + c];
                if (deep) {
                    line[(c * p + i) * 2] = uint8_t(v);
                    line[(c * p + i) * 2 + 1] = uint8_t(v >> 8);
                } else {
                    line[c * p + i] = To8(v);
                }
            }
        break;
    case kModeGray:
        for (size_t i = 0; i < p; ++i) {
            const uint16_t v = Luma16Of(rgb_[i * 3], rgb_[i * 3 + 1], rgb_[i * 3 + 2]);
            if (deep) {
                line[i * 2] = uint8_t(v >> 8);
                line[i * 2 + 1] = uint8_t(v);
            } else {
                line[i] = LumaOf(To8(rgb_[i * 3]), To8(rgb_[i * 3 + 1]), To8(rgb_[i * 3 + 2]));
            }
        }
        break;
    default:   // line art and error diffusion
        for (size_t i = 0; i < p; ++i)
            grey_[i] = tone_[LumaOf(To8(rgb_[i * 3]), To8(rgb_[i * 3 + 1]), To8(rgb_[i * 3 + 2]))];
        if (diffuser_)
            diffuser_->Line(grey_.data(), values_.data());
        else
            ThresholdLine(grey_.data(), int(p), window_.threshold, values_.data());
        PackBits(values_.data(), int(p), true, line, int(line_.size()));
        break;
    }
    linePos_ = 0;
}
