// Histogram analysis and application of the automatic correction.
#include "autocorrect/correction.h"

#include <algorithm>
#include <cmath>

namespace {

// Upper bound on the width and on the line count accepted by AddImage and Correct.
constexpr int32_t kMaxImageSide = 200000;
// Share of pixels allowed to clip at each end of the range.
constexpr double kClipShare = 0.005;

// Bytes per row of 3-byte pixels, rounded up to a multiple of 4. Example: width 5 gives 15 bytes,
// and (15 + 3) / 4 * 4 = 16.
size_t Stride(int32_t width) { return (size_t(width) * 3 + 3) / 4 * 4; }

}  // namespace

// Returns the identity correction (0, 255, gamma 1.0) for an empty histogram or a mode of 0 or
// less. Otherwise the mode bits choose levels, gamma or both, and gamma is measured on the already
// stretched range.
ChannelCorrection CorrectChannel(const std::array<uint64_t, 256>& histogram, int32_t mode)
{
    ChannelCorrection c;
    uint64_t total = 0;
    for (uint64_t n : histogram)
        total += n;
    if (total == 0 || mode <= 0)
        return c;
    if (mode & kCorrectionModeLevels) {
        const double clip = double(total) * kClipShare;
        uint64_t sum = 0;
        int low = 0;
        // Advances `low` while the running count, including the next bin, stays within the clip
        // share. Example: with 10000 pixels, clip is 50, so bins are skipped until their sum would
        // pass 50. The `low < 255` guard keeps the index in range.
        while (low < 255 && double(sum + histogram[size_t(low)]) <= clip)
            sum += histogram[size_t(low++)];
        sum = 0;
        int high = 255;
        while (high > 0 && double(sum + histogram[size_t(high)]) <= clip)
            sum += histogram[size_t(high--)];
        // Ends already near the full range are kept; a nearly flat channel is
        // left alone rather than blown up.
        if (low <= 3)
            low = 0;
        if (high >= 252)
            high = 255;
        // A range narrower than 16 keeps the defaults 0 and 255. This guarantees high > low, so
        // the divisions below and in Finish never divide by zero.
        if (high - low >= 16) {
            c.low = low;
            c.high = high;
        }
    }
    if (mode & kCorrectionModeGamma) {
        double mean = 0;
        for (int v = 0; v < 256; ++v) {
            // Maps v into [0, 1] by the chosen stretch, clamping values outside low..high. The
            // mean is then the pixel-weighted average of these positions.
            const double t = std::clamp(double(v - c.low) / (c.high - c.low), 0.0, 1.0);
            mean += t * double(histogram[size_t(v)]);
        }
        mean /= double(total);
        // Bring the mean towards the middle, within bounds.
        if (mean > 0.02 && mean < 0.98)
            c.gamma = std::clamp(std::log(0.5) / std::log(mean), 0.6, 1.6);
        // A gamma within 0.02 of 1 is snapped to exactly 1.
        if (std::fabs(c.gamma - 1.0) < 0.02)
            c.gamma = 1.0;
    }
    return c;
}

// Callers must already hold `mutex_`. The pointer stays valid until that entry is erased, because
// map nodes do not move.
CorrectionRegistry::Entry* CorrectionRegistry::Find(CilHandle h)
{
    const auto it = entries_.find(h);
    return it == entries_.end() ? nullptr : &it->second;
}

CilHandle CorrectionRegistry::Create()
{
    std::lock_guard<std::mutex> guard(mutex_);
    // Restarts at 1 once the counter is 0 or negative, then skips handles still in use. Live
    // handles are therefore unique and never 0.
    if (next_ <= 0)
        next_ = 1;
    while (entries_.count(next_))
        ++next_;
    const CilHandle h = next_++;
    // Inserts a default Entry, whose mode is 3 (levels and gamma).
    entries_[h];
    return h;
}

int32_t CorrectionRegistry::Delete(CilHandle h)
{
    std::lock_guard<std::mutex> guard(mutex_);
    return entries_.erase(h) ? 0 : -1;
}

int32_t CorrectionRegistry::SetMode(CilHandle h, int32_t mode)
{
    std::lock_guard<std::mutex> guard(mutex_);
    Entry* e = Find(h);
    // Only modes 0 to 3 are accepted. An out-of-range mode leaves the current mode unchanged.
    if (!e || mode < 0 || mode > 3)
        return -1;
    e->mode = mode;
    return 0;
}

int32_t CorrectionRegistry::Init(CilHandle h)
{
    std::lock_guard<std::mutex> guard(mutex_);
    Entry* e = Find(h);
    if (!e)
        return -1;
    // Clears histograms, pixel count, tables and the built flag, but keeps the mode chosen by
    // SetMode.
    const int32_t mode = e->mode;
    *e = Entry();
    e->mode = mode;
    return 0;
}

int32_t CorrectionRegistry::AddImage(CilHandle h, const uint8_t* pixels, int32_t width, int32_t height)
{
    std::lock_guard<std::mutex> guard(mutex_);
    Entry* e = Find(h);
    // `pixels` must hold `height` rows of Stride(width) bytes each. Counts accumulate over every
    // call until the next Init.
    if (!e || !pixels || width <= 0 || height <= 0 || width > kMaxImageSide || height > kMaxImageSide)
        return -1;
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t* row = pixels + size_t(y) * Stride(width);
        for (int32_t x = 0; x < width; ++x)
            for (int c = 0; c < 3; ++c)
                e->histogram[size_t(c)][row[size_t(x) * 3 + size_t(c)]]++;
    }
    // Only the pixel total is used afterwards, by Finish, to tell whether any image was added.
    e->pixels += uint64_t(width) * uint64_t(height);
    return 0;
}

int32_t CorrectionRegistry::Finish(CilHandle h)
{
    std::lock_guard<std::mutex> guard(mutex_);
    Entry* e = Find(h);
    // At least one image must have been added since Init. Otherwise there is nothing to analyse
    // and no table is built.
    if (!e || e->pixels == 0)
        return -1;
    bool identity = true;
    for (size_t c = 0; c < 3; ++c) {
        const ChannelCorrection cc = CorrectChannel(e->histogram[c], e->mode);
        for (int v = 0; v < 256; ++v) {
            const double t = std::clamp(double(v - cc.low) / (cc.high - cc.low), 0.0, 1.0);
            // Tabulates round(255 * t^gamma). Example: low 10, high 245, gamma 1 gives v=10 → 0,
            // v=245 → 255, and v=127 → 117/235 ≈ 0.498 → 127.
            e->table[c][size_t(v)] = uint8_t(std::lround(255.0 * std::pow(t, cc.gamma)));
            identity = identity && e->table[c][size_t(v)] == v;
        }
    }
    // The tables are marked built even when they are all identity. Return value 1 only tells the
    // caller that applying them changes nothing.
    e->built = true;
    return identity ? 1 : 0;
}

int32_t CorrectionRegistry::Correct(CilHandle h, CilHandle tables, const uint8_t* source, uint8_t* destination,
                                    int32_t width, int32_t lines)
{
    std::lock_guard<std::mutex> guard(mutex_);
    Entry* e = Find(h);
    // With `tables` 0 the tables of `h` are used. Otherwise `h` only has to exist, and the tables
    // come from the other handle.
    Entry* t = tables ? Find(tables) : e;
    // A line count of 0 is accepted and writes nothing.
    if (!e || !t || !t->built || !source || !destination || width <= 0 || lines < 0 || width > kMaxImageSide ||
        lines > kMaxImageSide)
        return -1;
    for (int32_t y = 0; y < lines; ++y) {
        // Source and destination use the same stride. Each byte is read before the same position
        // is written, so both may point to one buffer.
        const uint8_t* src = source + size_t(y) * Stride(width);
        uint8_t* dst = destination + size_t(y) * Stride(width);
        for (int32_t x = 0; x < width; ++x)
            for (size_t c = 0; c < 3; ++c)
                dst[size_t(x) * 3 + c] = t->table[c][src[size_t(x) * 3 + c]];
    }
    return 0;
}

bool CorrectionRegistry::Table(CilHandle h, int channel, uint8_t out[256])
{
    std::lock_guard<std::mutex> guard(mutex_);
    Entry* e = Find(h);
    // `out` must have room for 256 bytes. Nothing is copied unless Finish has built tables for the
    // handle.
    if (!e || !e->built || channel < 0 || channel > 2)
        return false;
    std::copy(e->table[size_t(channel)].begin(), e->table[size_t(channel)].end(), out);
    return true;
}

size_t CorrectionRegistry::size()
{
    std::lock_guard<std::mutex> guard(mutex_);
    return entries_.size();
}
