// Band resampling by layout.
#include "filter/zoom.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "filter/band_layout.h"
#include "imaging/resampler.h"

namespace {

// bitsPerPixel drives the stride checks and the default padded stride, channels counts samples a
// pixel, and deep picks 16-bit samples over 8-bit ones.
struct LayoutInfo {
    int bitsPerPixel;
    int channels;
    bool deep;
};

// Fills info only for the known layouts; false for any other makes ZoomBand refuse the record.
// Both bilevel layouts share the 1-bit description.
bool Describe(int32_t layout, LayoutInfo& info)
{
    switch (layout) {
    case kZoomLineArt:
    case kZoomErrorDiffusion:
        info = {1, 1, false};
        return true;
    case kZoomGray:
        info = {8, 1, false};
        return true;
    case kZoomColor:
        info = {24, 3, false};
        return true;
    case kZoomGray16:
        info = {16, 1, true};
        return true;
    case kZoomColor48:
        info = {48, 3, true};
        return true;
    default:
        return false;
    }
}

// Nearest pixel: destination column i takes source column (2i + 1) * sourceWidth / (2 *
// destinationWidth), the source pixel under the centre of i, and lines are picked the same way.
// For 10 columns to 4 this gives 1, 3, 6 and 8. The 64-bit products keep the numerators from
// overflowing.
void ZoomBits(const FilterZoomRecord& r, size_t ss, size_t ds, std::vector<int32_t>& column)
{
    // The column table is built once and serves every line of the band.
    column.resize(size_t(r.destinationWidth));
    for (int32_t i = 0; i < r.destinationWidth; ++i)
        column[size_t(i)] = int32_t((int64_t(2 * i + 1) * r.sourceWidth) / (2 * int64_t(r.destinationWidth)));
    for (int32_t j = 0; j < r.destinationLines; ++j) {
        const int64_t sj = (int64_t(2 * j + 1) * r.sourceLines) / (2 * int64_t(r.destinationLines));
        const uint8_t* src = r.source + size_t(sj) * ss;
        uint8_t* dst = r.destination + size_t(j) * ds;
        // Equal widths copy the packed row whole, trailing bits of the last byte included; the
        // line is still picked by sj.
        if (r.sourceWidth == r.destinationWidth) {
            std::memcpy(dst, src, (size_t(r.destinationWidth) + 7) / 8);
            continue;
        }
        // The row starts all zero because the loop only sets the bits that are 1 in the source.
        std::memset(dst, 0, (size_t(r.destinationWidth) + 7) / 8);
        for (int32_t i = 0; i < r.destinationWidth; ++i) {
            const int32_t s = column[size_t(i)];
            // Bits are most significant first within each byte.
            if ((src[s / 8] >> (7 - s % 8)) & 1)
                dst[i / 8] |= uint8_t(0x80u >> (i % 8));
        }
    }
}

template <typename Sample>
void ZoomSamples(const FilterZoomRecord& r, const LayoutInfo& info, size_t ss, size_t ds, FilterBuffers& b)
{
    const int ch = info.channels;
    const size_t rowBytes = size_t(r.destinationWidth) * size_t(ch) * sizeof(Sample);
    // Same size in both axes is a plain row copy of destinationWidth x channels samples.
    if (r.sourceWidth == r.destinationWidth && r.sourceLines == r.destinationLines) {
        for (int32_t j = 0; j < r.destinationLines; ++j)
            std::memcpy(r.destination + size_t(j) * ds, r.source + size_t(j) * ss, rowBytes);
        return;
    }
    // The weights depend only on the sizes: a page's bands share one resampler.
    const int32_t sizes[5] = {r.sourceWidth, r.sourceLines, r.destinationWidth, r.destinationLines, ch};
    const bool deep = sizeof(Sample) == 2;
    // The fetch lambda reads the source and stride through the buffers pointer, not from copies,
    // so these must be set on every call for a reused resampler to read the current band.
    b.zoomSource = r.source;
    b.zoomStride = ss;
    // The resampler is rebuilt when missing, when any size or the channel count differs, or when
    // the sample depth changes; otherwise its weights are kept and only Restart is called.
    if (!b.resampler || !std::equal(sizes, sizes + 5, b.zoomSizes) || b.zoomDeep != deep) {
        b.resampler.reset();
        FilterBuffers* buffers = &b;
        const size_t samples = size_t(r.sourceWidth) * size_t(ch);
        b.resampler = std::make_unique<Resampler>(
            ScaleAxisWeights(r.sourceWidth, r.destinationWidth), ScaleAxisWeights(r.sourceLines, r.destinationLines),
            r.sourceWidth, ch, [buffers, samples](int k, float* row) {
                const uint8_t* src = buffers->zoomSource + size_t(k) * buffers->zoomStride;
                for (size_t i = 0; i < samples; ++i) {
                    Sample v;
                    // memcpy reads each sample in native byte order whatever its alignment.
                    std::memcpy(&v, src + i * sizeof(Sample), sizeof(Sample));
                    row[i] = float(v);
                }
            });
        std::copy(sizes, sizes + 5, b.zoomSizes);
        b.zoomDeep = deep;
    } else {
        b.resampler->Restart();
    }
    Resampler& resampler = *b.resampler;
    // 255 for 8-bit samples, 65535 for 16-bit.
    const float maxValue = float((1u << (8 * sizeof(Sample))) - 1);
    const float background[3] = {0, 0, 0};
    std::vector<float>& out = b.row;
    out.resize(size_t(r.destinationWidth) * size_t(ch));
    for (int32_t j = 0; j < r.destinationLines; ++j) {
        resampler.Row(j, background, out.data());
        uint8_t* dst = r.destination + size_t(j) * ds;
        for (size_t i = 0; i < out.size(); ++i) {
            // Rounds half up, then clamps: 254.6 becomes 255, -0.3 becomes 0.
            const Sample v = Sample(std::clamp(std::floor(out[i] + 0.5f), 0.0f, maxValue));
            std::memcpy(dst + i * sizeof(Sample), &v, sizeof(Sample));
        }
    }
}

}  // namespace

// Fresh buffers each call, so no resampler is shared between bands.
bool ZoomBand(const FilterZoomRecord& r)
{
    FilterBuffers buffers;
    return ZoomBand(r, buffers);
}

bool ZoomBand(const FilterZoomRecord& r, FilterBuffers& buffers)
{
    LayoutInfo info;
    // Every check runs before any write, so a refused record leaves the destination as it was.
    if (!r.source || !r.destination || !Describe(r.layout, info))
        return false;
    if (r.sourceWidth <= 0 || r.sourceLines <= 0 || r.destinationWidth <= 0 || r.destinationLines <= 0 ||
        r.sourceWidth > kMaxBandWidth || r.destinationWidth > kMaxBandWidth || r.sourceLines > kMaxBandLines ||
        r.destinationLines > kMaxBandLines || r.sourceStride < 0 || r.destinationStride < 0)
        return false;
    // A stride of 0 means the padded default for the width and depth.
    const size_t ss = r.sourceStride ? size_t(r.sourceStride) : PaddedStride(r.sourceWidth, info.bitsPerPixel);
    const size_t ds = r.destinationStride ? size_t(r.destinationStride)
                                          : PaddedStride(r.destinationWidth, info.bitsPerPixel);
    // An explicit stride must hold a whole row; 100 pixels at 24 bits need 300 bytes.
    if (ss < (size_t(r.sourceWidth) * size_t(info.bitsPerPixel) + 7) / 8 ||
        ds < (size_t(r.destinationWidth) * size_t(info.bitsPerPixel) + 7) / 8)
        return false;
    // A 16-bit grey band is only ever copied at its own size, never resized.
    if (r.layout == kZoomGray16 && (r.sourceWidth != r.destinationWidth || r.sourceLines != r.destinationLines))
        return false;
    if (info.bitsPerPixel == 1)
        ZoomBits(r, ss, ds, buffers.columns);
    else if (info.deep)
        ZoomSamples<uint16_t>(r, info, ss, ds, buffers);
    else
        ZoomSamples<uint8_t>(r, info, ss, ds, buffers);
    return true;
}
