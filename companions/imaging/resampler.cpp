// Axis weights and the separable resampler (horizontal pass cached per
// source row, then a vertical combination per output row).
#include "imaging/resampler.h"

#include <algorithm>
#include <cmath>

// All output pixels share one index array and one weight array, with first and count locating each
// pixel's run. For example, 4 source pixels onto 2 outputs (step 2): output 0 covers [0,2), giving
// taps 0 and 1 at weight 0.5 each, inside 1 and background 0.
AxisWeights ComputeAxisWeights(int outputCount, double origin, double step, int sourceCount)
{
    AxisWeights w;
    const int n = std::max(outputCount, 0);
    w.first.resize(size_t(n));
    w.count.resize(size_t(n));
    w.background.resize(size_t(n));
    for (int i = 0; i < n; ++i) {
        w.first[size_t(i)] = uint32_t(w.index.size());
        const double a = origin + i * step;
        const double b = a + step;
        double inside = 0;
        if (step >= 1.0) {
            const int k0 = std::max(0, int(std::floor(a)));
            const int k1 = std::min(sourceCount, int(std::ceil(b)));
            for (int k = k0; k < k1; ++k) {
                const double overlap = std::min(b, double(k + 1)) - std::max(a, double(k));
                // Rounding can leave a near-zero overlap where an edge falls exactly on a source
                // boundary; skipping it avoids taps of weight zero.
                if (overlap <= 1e-9)
                    continue;
                w.index.push_back(k);
                w.weight.push_back(float(overlap / step));
                inside += overlap / step;
            }
        } else {
            // c is the output centre in source coordinates, with source pixel k centred on k. For
            // example, step 0.5 and i=1 give a=0.5, b=1, c=0.25, so k=0 and f=0.25, and the taps
            // are pixel 0 at 0.75 and pixel 1 at 0.25.
            const double c = (a + b) / 2 - 0.5;
            if (sourceCount > 0 && c >= -0.5 && c < sourceCount - 0.5) {
                const int k = int(std::floor(c));
                const double f = c - k;
                const int k0 = std::clamp(k, 0, sourceCount - 1);
                const int k1 = std::clamp(k + 1, 0, sourceCount - 1);
                // At the edges, clamping can map both taps to one pixel, and an exact centre gives
                // f near zero; either way a single tap of weight 1 is recorded.
                if (k0 == k1 || f < 1e-9) {
                    w.index.push_back(f < 1e-9 ? k0 : k1);
                    w.weight.push_back(1.0f);
                } else {
                    w.index.push_back(k0);
                    w.weight.push_back(float(1 - f));
                    w.index.push_back(k1);
                    w.weight.push_back(float(f));
                }
                inside = 1;
            }
        }
        w.count[size_t(i)] = uint32_t(w.index.size()) - w.first[size_t(i)];
        // The background is the share of the pixel lying outside the source. Tiny rounding
        // remainders are zeroed so that Row adds no background to fully covered pixels.
        w.background[size_t(i)] = float(std::max(0.0, 1.0 - inside));
        if (w.background[size_t(i)] < 1e-6f)
            w.background[size_t(i)] = 0;
        // maxTaps sizes the row cache in Resampler.
        w.maxTaps = std::max(w.maxTaps, w.count[size_t(i)]);
    }
    return w;
}

AxisWeights ScaleAxisWeights(int sourceCount, int outputCount)
{
    // A zero output count yields empty weights, so the fallback step of 1 never matters.
    const double step = outputCount > 0 ? double(sourceCount) / outputCount : 1.0;
    return ComputeAxisWeights(outputCount, 0.0, step, sourceCount);
}

Resampler::Resampler(AxisWeights x, AxisWeights y, int sourceWidth, int channels, FetchRow fetch)
    : x_(std::move(x)), y_(std::move(y)), sourceWidth_(sourceWidth), channels_(channels), fetch_(std::move(fetch))
{
    // A single output row's taps are consecutive source rows, at most maxTaps of them. With more
    // slots than that, they land in distinct slots of k mod slots and stay cached together.
    const size_t slots = size_t(y_.maxTaps) + 2;
    source_.resize(size_t(std::max(sourceWidth_, 0)) * size_t(channels_));
    cache_.resize(slots * size_t(outputWidth()) * size_t(channels_));
    cacheIndex_.assign(slots, -1);
}

// Resetting every slot to -1 makes each next HorizontalRow call miss and fetch again.
void Resampler::Restart() { std::fill(cacheIndex_.begin(), cacheIndex_.end(), -1); }

const float* Resampler::HorizontalRow(int k)
{
    const size_t slots = cacheIndex_.size();
    // The cache is a ring: a slot is reused only when it holds exactly row k.
    const size_t slot = size_t(k) % slots;
    const size_t rowSize = size_t(outputWidth()) * size_t(channels_);
    float* out = cache_.data() + slot * rowSize;
    if (cacheIndex_[slot] == k)
        return out;
    // fetch_ writes into the single shared source_ row, which is then reduced horizontally into
    // the slot.
    fetch_(k, source_.data());
    for (int i = 0; i < outputWidth(); ++i) {
        const uint32_t f = x_.first[size_t(i)], n = x_.count[size_t(i)];
        for (int c = 0; c < channels_; ++c) {
            float sum = 0;
            for (uint32_t t = 0; t < n; ++t)
                sum += x_.weight[f + t] * source_[size_t(x_.index[f + t]) * size_t(channels_) + size_t(c)];
            out[size_t(i) * size_t(channels_) + size_t(c)] = sum;
        }
    }
    // The slot is marked only after it is fully filled, so a row is never reported cached before
    // its data is written.
    cacheIndex_[slot] = k;
    return out;
}

void Resampler::Row(int j, const float* background, float* out)
{
    const size_t rowSize = size_t(outputWidth()) * size_t(channels_);
    // The row starts as the vertical background share times the background value. Each tap then
    // adds its weight times the cached horizontal row.
    const uint32_t f = y_.first[size_t(j)], n = y_.count[size_t(j)];
    const float by = y_.background[size_t(j)];
    for (size_t i = 0; i < rowSize; ++i)
        out[i] = by * background[i % size_t(channels_)];
    for (uint32_t t = 0; t < n; ++t) {
        const float wy = y_.weight[f + t];
        const float* h = HorizontalRow(y_.index[f + t]);
        for (size_t i = 0; i < rowSize; ++i)
            out[i] += wy * h[i];
    }
    // The horizontal background share of the covered rows.
    const float covered = 1.0f - by;
    // The horizontal rows leave out each column's background share. That share is added here for
    // the covered part of the row: with by 0.25 and bx 0.5, a pixel gains 0.75 × 0.5 × background
    // on top of its 0.25 × background.
    if (covered > 0)
        for (int i = 0; i < outputWidth(); ++i) {
            const float bx = x_.background[size_t(i)];
            if (bx > 0)
                for (int c = 0; c < channels_; ++c)
                    out[size_t(i) * size_t(channels_) + size_t(c)] += covered * bx * background[c];
        }
}
