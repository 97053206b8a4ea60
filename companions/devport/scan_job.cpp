// Device line formats: colour as three planes (8 or 16 bits, 16-bit samples
// little-endian), grey (16-bit big-endian), and packed bilevel bits with
// 1 = black.
#include "devport/scan_job.h"

#include <algorithm>
#include <cstring>

#include "imaging/raster_image.h"

namespace {

// Division that rounds up, for positive b. Example: CeilDiv(601, 600) = 2.
int CeilDiv(int64_t a, int64_t b) { return int((a + b - 1) / b); }

// Rounds to the nearest 8-bit value. For any k, k × 257 maps back exactly to k, and 65535 maps to
// 255.
uint8_t To8(uint16_t v) { return uint8_t((uint32_t(v) + 128u) / 257u); }

// Sets bits [from, to) of a line packed most significant bit first.
void SetBits(uint8_t* line, size_t from, size_t to)
{
    // Callers pass from < to; whole would wrap if from > to. Leading bits go in one at a time up
    // to a byte boundary, whole bytes are filled, and then the tail is set. Example: bits 3..19
    // set the low five bits of byte 0, fill byte 1 and give byte 2 0xF0. OR keeps bits already
    // set.
    while (from < to && from % 8 != 0) {
        line[from / 8] |= uint8_t(0x80u >> (from % 8));
        ++from;
    }
    const size_t whole = (to - from) / 8;
    std::memset(line + from / 8, 0xFF, whole);
    from += whole * 8;
    for (; from < to; ++from)
        line[from / 8] |= uint8_t(0x80u >> (from % 8));
}

}  // namespace

bool ComputeScanGeometry(const ScanWindow& w, ScanGeometry& g)
{
    // Resolutions must be 1..9600, and width and length (1/600 inch) must be 1..0x100000. Bilevel
    // modes need 1 bit, grey and colour need 8 or 16, and any other mode is refused.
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
        // Bilevel width is capped, floored to pixels and padded to 32. Example: 5100 at 300 dpi
        // gives 2550, then 2560 pixels and 320 bytes.
        const int64_t width600 = std::min<int64_t>(w.width, kScanWindowMaxWidth600);
        g.pixels = int((int64_t(w.resolutionX) * width600 / 600 + 31) / 32 * 32);
        g.lineBytes = size_t(g.pixels) / 8;
    } else {
        // Other modes round the width up, then pad to 32. Example: 5100 at 300 dpi gives 2560
        // pixels, and 16-bit colour needs 2560 × 2 × 3 = 15360 bytes.
        g.pixels = CeilDiv(CeilDiv(int64_t(w.width) * w.resolutionX, 600), 32) * 32;
        const size_t bytesPerSample = w.bitsPerSample / 8;
        g.lineBytes = size_t(g.pixels) * bytesPerSample * (w.mode == kModeColor ? 3 : 1);
    }
    // Example: a length of 6600 at 300 dpi gives 3300 lines.
    g.lines = CeilDiv(int64_t(w.length) * w.resolutionY, 600);
    return g.pixels > 0 && g.lines > 0 && g.pixels <= 100000 && g.lines <= 200000;
}

ScanJob::ScanJob(const ScanWindow& window, const ScanGeometry& geometry, std::unique_ptr<PageRenderer> renderer,
                 const uint8_t tone[256])
    : window_(window), geometry_(geometry), renderer_(std::move(renderer)),
      remaining_(uint64_t(geometry.lineBytes) * uint64_t(geometry.lines)), rgb_(size_t(geometry.pixels) * 3),
      grey_(size_t(geometry.pixels)), values_(size_t(geometry.pixels)), line_(geometry.lineBytes),
      current_(line_.data()), linePos_(geometry.lineBytes)
{
    // Copies the table, so the caller's buffer need not outlive the job.
    std::memcpy(tone_, tone, 256);
    if (window.mode == kModeErrorDiffusion)
        diffuser_ = std::make_unique<ErrorDiffuser>(geometry.pixels, 128);
}

void ScanJob::Read(uint8_t* out, size_t n)
{
    // A read can cross line boundaries, and each new line is encoded only when the previous one is
    // used up. If n exceeds remaining(), copying stops at the end of the image and the rest of out
    // is left untouched.
    while (n > 0 && remaining_ > 0) {
        if (linePos_ == line_.size())
            EncodeNextLine();
        const size_t take = std::min(n, line_.size() - linePos_);
        std::memcpy(out, current_ + linePos_, take);
        out += take;
        n -= take;
        linePos_ += take;
        remaining_ -= take;
    }
}

void ScanJob::EncodeNextLine()
{
    const int j = nextLine_++;
    linePos_ = 0;
    current_ = line_.data();
    // Error diffusion never looks up or stores keys, because each line's output depends on the
    // lines before it.
    const int key = diffuser_ ? -1 : renderer_->LineKey(j);
    // A line whose key was encoded before is sent from the cache without encoding it again.
    if (key >= 0 && size_t(key) < cached_.size() && !cached_[size_t(key)].empty()) {
        current_ = cached_[size_t(key)].data();
        return;
    }
    // When the renderer gives runs, the line is encoded once per colour run rather than once per
    // pixel.
    if (const std::vector<ColourRun>* runs = renderer_->LineRuns(j)) {
        EncodeRuns(*runs, line_.data());
    } else {
        renderer_->Line(j, rgb_.data());
        EncodeSamples(line_.data());
    }
    if (key >= 0) {
        if (size_t(key) >= cached_.size())
            cached_.resize(size_t(key) + 1);
        // The encoded line is copied into the cache and sent from there.
        cached_[size_t(key)] = line_;
        current_ = cached_[size_t(key)].data();
    }
}

void ScanJob::EncodeSamples(uint8_t* line)
{
    const size_t p = size_t(geometry_.pixels);
    const bool deep = window_.bitsPerSample == 16;
    switch (window_.mode) {
    // Colour is planar: all red samples, then all green, then all blue. At 16 bits the sample for
    // plane c, pixel i starts at byte (c·p + i)·2, low byte first.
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
            // 16-bit grey is written high byte first. 8-bit grey takes its luma from the 8-bit
            // components instead of from Luma16Of.
            if (deep) {
                line[i * 2] = uint8_t(v >> 8);
                line[i * 2 + 1] = uint8_t(v);
            } else {
                line[i] = LumaOf(To8(rgb_[i * 3]), To8(rgb_[i * 3 + 1]), To8(rgb_[i * 3 + 2]));
            }
        }
        break;
    // Each pixel's luma goes through the tone table and then to the diffuser or the threshold, and
    // the result is packed into bits.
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
}

// The same encodings as EncodeSamples, one colour per run: a run's 16-bit
// samples are its 8-bit colour x 257, so each run's value is worked out once.
void ScanJob::EncodeRuns(const std::vector<ColourRun>& runs, uint8_t* line)
{
    const size_t p = size_t(geometry_.pixels);
    const bool deep = window_.bitsPerSample == 16;
    // Zero bits are white here, so only the black runs need setting.
    if (window_.mode != kModeColor && window_.mode != kModeGray)
        std::memset(line, 0, line_.size());   // white; black runs set their bits
    size_t start = 0;
    for (const ColourRun& run : runs) {
        // Each run end is clamped to 0..p, and a run that does not advance past start is skipped.
        const size_t end = std::min(size_t(std::max(run.end, 0)), p);
        if (end <= start)
            continue;
        const size_t n = end - start;
        const uint16_t r = uint16_t(run.rgb[0] * 257u), g = uint16_t(run.rgb[1] * 257u), b = uint16_t(run.rgb[2] * 257u);
        switch (window_.mode) {
        case kModeColor:
            // x 257 puts the 8-bit value in both bytes: the 16-bit planes are byte fills too.
            for (size_t c = 0; c < 3; ++c) {
                if (deep)
                    std::memset(line + (c * p + start) * 2, run.rgb[c], n * 2);
                else
                    std::memset(line + c * p + start, run.rgb[c], n);
            }
            break;
        case kModeGray:
            // The 16-bit luma is worked out once per run but written one pixel at a time, because
            // its two bytes can differ.
            if (deep) {
                const uint16_t v = Luma16Of(r, g, b);
                for (size_t i = start; i < end; ++i) {
                    line[i * 2] = uint8_t(v >> 8);
                    line[i * 2 + 1] = uint8_t(v);
                }
            } else {
                std::memset(line + start, LumaOf(To8(r), To8(g), To8(b)), n);
            }
            break;
        default: {
            // Tone-mapped luma below the threshold sets the run's bits to black. With diffusion,
            // the grey value only fills the buffer.
            const uint8_t grey = tone_[LumaOf(To8(r), To8(g), To8(b))];
            if (diffuser_)
                std::memset(grey_.data() + start, grey, n);
            else if (grey < window_.threshold)
                SetBits(line, start, end);
            break;
        }
        }
        start = end;
    }
    // Diffusion runs once over the whole filled line, because each pixel's result depends on its
    // neighbours' error.
    if (diffuser_) {
        diffuser_->Line(grey_.data(), values_.data());
        PackBits(values_.data(), int(p), true, line, int(line_.size()));
    }
}
