// fgf_Run processing, line by line while the band is in cache: every sample
// goes through its channel's composed table (grey kinds: the grey value
// through the composite table), sharpness works on three lines in rotation,
// previews of black-and-white output are made bilevel a line at a time, and
// each line is written back as soon as it is done, without splitting the
// band into planes.
#include "filter/filter_run.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "filter/band_layout.h"
#include "filter/sharpness.h"
#include "imaging/halftone.h"
#include "imaging/raster_image.h"

namespace {

using Table = uint8_t[256];

// Line art and error diffusion are the kinds whose output is 1 bit a pixel.
bool IsBilevelKind(int kind) { return kind == kKindLineArt || kind == kKindErrorDiffusion; }
// The grey kinds include both bilevel kinds, so a bilevel kind on a colour band is handled as
// grey.
bool IsGrayKind(int kind) { return kind == kKindGray || IsBilevelKind(kind); }

// Table of colour channel c (1 red, 2 green, 3 blue): composite table, then
// the channel's levels, then the channel's curve.
void ChannelTable(const FilterRunRecord& r, int c, Table out)
{
    // Levels are indexed by channel c (1 to 3), but midtones by c - 1, so the midtone array holds
    // only the three colour channels.
    const FilterParameterBlock& p = r.parameters;
    Table level;
    const bool neutral = p.inputShadow[c] == 0 && p.inputHighlight[c] == 255 && p.outputShadow[c] == 0 &&
                         p.outputHighlight[c] == 255 && p.channelMidtone[c - 1] == 100;
    // With neutral levels BuildLevelTable is skipped and the level table is the identity.
    if (neutral)
        for (int i = 0; i < 256; ++i)
            level[i] = uint8_t(i);
    else
        BuildLevelTable(level, p.inputShadow[c], p.inputHighlight[c], p.channelMidtone[c - 1], p.outputShadow[c],
                        p.outputHighlight[c]);
    // A value passes through the composite table first, then the channel's levels, then its curve.
    // For example, out[i] = toneCurves[c][level[toneCurves[0][i]]].
    for (int i = 0; i < 256; ++i)
        out[i] = r.toneCurves[c][level[r.toneCurves[0][i]]];
}

// Callers use this to replace the table lookup with a plain copy when every entry maps to itself.
bool IsIdentity(const Table t)
{
    for (int i = 0; i < 256; ++i)
        if (t[i] != i)
            return false;
    return true;
}

// Copies the pixels of every line, not the padding, which the destination keeps.
void CopyLines(const FilterRunRecord& r, size_t stride, size_t lineBytes)
{
    // In place there is nothing to copy. Otherwise only lineBytes of each line are copied, so the
    // destination's padding is left as it was.
    if (r.destination == r.source)
        return;
    for (int y = 0; y < r.lines; ++y)
        std::memcpy(r.destination + size_t(y) * stride, r.source + size_t(y) * stride, lineBytes);
}

void MapColorLine(const uint8_t* from, int width, const Table blue, const Table green, const Table red, uint8_t* to)
{
    // Pixels are stored blue, green, red, so the tables arrive in that order, not as red, green,
    // blue.
    for (int x = 0; x < width; ++x, from += 3, to += 3) {
        const uint8_t b = from[0], g = from[1], v = from[2];
        to[0] = blue[b];
        to[1] = green[g];
        to[2] = red[v];
    }
}

void MapGreyLine(const uint8_t* from, int width, const Table tone, uint8_t* to)
{
    for (int x = 0; x < width; ++x)
        to[x] = tone[from[x]];
}

void GreyLine(const uint8_t* from, int width, const Table tone, uint8_t* grey)
{
    // LumaOf takes red, green, blue, so the bytes are passed reversed. Its result then goes
    // through the composite table only.
    for (int x = 0; x < width; ++x, from += 3)
        grey[x] = tone[LumaOf(from[2], from[1], from[0])];
}

void SpreadGreyLine(const uint8_t* grey, int width, uint8_t* to)
{
    for (int x = 0; x < width; ++x, to += 3)
        to[0] = to[1] = to[2] = grey[x];
}

void ProcessColor(const FilterRunRecord& r, size_t stride, FilterBuffers& b)
{
    Table t[3];
    // t[0] gets channel 3 (blue) and t[2] gets channel 1 (red), matching the byte order that
    // MapColorLine reads.
    for (int p = 0; p < 3; ++p)
        ChannelTable(r, 3 - p, t[p]);   // bytes are blue, green, red
    const int w = r.width;
    // Sharpness comes before the identity test. SharpenLines pulls each line through the tables
    // into its own rows and hands back the sharpened line, which is then copied to the
    // destination.
    if (SharpnessApplies(r.parameters.sharpness)) {
        SharpenLines(
            w, 3, r.lines, r.parameters.sharpness, b.sharpness,
            [&](int y, uint8_t* line) { MapColorLine(r.source + size_t(y) * stride, w, t[0], t[1], t[2], line); },
            [&](int y, const uint8_t* out) { std::memcpy(r.destination + size_t(y) * stride, out, size_t(w) * 3); });
        return;
    }
    // With all three tables the identity and no sharpness, the band is only copied.
    if (IsIdentity(t[0]) && IsIdentity(t[1]) && IsIdentity(t[2])) {
        CopyLines(r, stride, size_t(w) * 3);
        return;
    }
    for (int y = 0; y < r.lines; ++y)
        MapColorLine(r.source + size_t(y) * stride, w, t[0], t[1], t[2], r.destination + size_t(y) * stride);
}

// Grey kinds on colour bands: the grey value through the composite table,
// made bilevel for previews of black-and-white output, else sharpened,
// written to all three bytes of each pixel.
void ProcessGreyOnColor(const FilterRunRecord& r, size_t stride, FilterBuffers& b)
{
    const int w = r.width;
    const FilterParameterBlock& p = r.parameters;
    const uint8_t* tone = r.toneCurves[0];
    // Bilevel previews cover a bilevel kind, or any grey kind whose processing type is error
    // diffusion or bilevel.
    const bool bilevelPreview = r.preview && (IsBilevelKind(p.kind) || r.processingType == kProcessErrorDiffusion ||
                                              r.processingType == kProcessBilevel);
    // Bilevel previews are never sharpened; they take the line loop below.
    if (!bilevelPreview && SharpnessApplies(p.sharpness)) {
        SharpenLines(
            w, 1, r.lines, p.sharpness, b.sharpness,
            [&](int y, uint8_t* line) { GreyLine(r.source + size_t(y) * stride, w, tone, line); },
            [&](int y, const uint8_t* out) { SpreadGreyLine(out, w, r.destination + size_t(y) * stride); });
        return;
    }
    const bool diffuse = bilevelPreview && r.processingType == kProcessErrorDiffusion;
    // Diffusion wins over threshold. A preview whose kind is error diffusion but whose processing
    // type is neither of these gets plain grey.
    const bool threshold = bilevelPreview && !diffuse && (p.kind == kKindLineArt || r.processingType == kProcessBilevel);
    // A positive diffusionThreshold is divided by 32: 4096 gives 128. Zero, a negative value or
    // another kind falls back to 128.
    const int diffusionThreshold =
        p.kind == kKindErrorDiffusion && p.diffusionThreshold > 0 ? p.diffusionThreshold / 32 : 128;
    // The diffuser is built for each call, so its state does not carry from one band to the next.
    // Its width is 0 when it is not used.
    ErrorDiffuser diffuser(diffuse ? w : 0, diffusionThreshold);
    std::vector<uint8_t>& grey = b.greyLine;
    std::vector<uint8_t>& values = b.values;
    // Resizing keeps the storage left from earlier bands.
    grey.resize(size_t(w));
    values.resize(size_t(w));
    for (int y = 0; y < r.lines; ++y) {
        GreyLine(r.source + size_t(y) * stride, w, tone, grey.data());
        const uint8_t* out = grey.data();
        if (diffuse) {
            diffuser.Line(grey.data(), values.data());
            out = values.data();
        } else if (threshold) {
            ThresholdLine(grey.data(), w, p.threshold, values.data());
            out = values.data();
        }
        // The grey or bilevel value is written to all three bytes, so the band stays 24-bit.
        SpreadGreyLine(out, w, r.destination + size_t(y) * stride);
    }
}

void ProcessGray8(const FilterRunRecord& r, size_t stride, FilterBuffers& b)
{
    const int w = r.width;
    const uint8_t* tone = r.toneCurves[0];
    // This is the same order as in colour: sharpen, else copy on an identity table, else map.
    if (SharpnessApplies(r.parameters.sharpness)) {
        SharpenLines(
            w, 1, r.lines, r.parameters.sharpness, b.sharpness,
            [&](int y, uint8_t* line) { MapGreyLine(r.source + size_t(y) * stride, w, tone, line); },
            [&](int y, const uint8_t* out) { std::memcpy(r.destination + size_t(y) * stride, out, size_t(w)); });
        return;
    }
    if (IsIdentity(tone)) {
        CopyLines(r, stride, size_t(w));
        return;
    }
    for (int y = 0; y < r.lines; ++y)
        MapGreyLine(r.source + size_t(y) * stride, w, tone, r.destination + size_t(y) * stride);
}

// 16-bit samples go through the same tables, interpolated between entries.
// Sharpness is not applied: these samples are delivered as measured.
void ProcessColor48(const FilterRunRecord& r)
{
    Table tables[3];
    // Identity only holds if every entry of all three tables maps to itself.
    bool identity = true;
    for (int p = 0; p < 3; ++p) {
        ChannelTable(r, 3 - p, tables[p]);
        for (int i = 0; i < 256; ++i)
            identity = identity && tables[p][i] == i;
    }
    // For example, width 3 gives (144 + 31) / 32 * 4 = 20 bytes: 18 of samples and 2 of padding.
    const size_t stride = PaddedStride(r.width, 48);
    if (identity) {
        if (r.destination != r.source)
            for (int y = 0; y < r.lines; ++y)
                std::memcpy(r.destination + size_t(y) * stride, r.source + size_t(y) * stride, size_t(r.width) * 6);
        return;
    }
    for (int y = 0; y < r.lines; ++y)
        for (int x = 0; x < r.width; ++x)
            for (int p = 0; p < 3; ++p) {
                const size_t at = size_t(y) * stride + size_t(x) * 6 + size_t(p) * 2;
                // Each sample is two bytes, low byte first.
                const uint32_t v = uint32_t(r.source[at]) | (uint32_t(r.source[at + 1]) << 8);
                // The index i is 0 to 255 and f is the step toward the next entry. For v = 1000, i
                // = 3 and f = 229. With identity tables the result is (771*28 + 1028*229 + 128) /
                // 257 = 1000.
                const uint32_t i = v / 257, f = v % 257;
                // At v = 65535, i = 255 and f = 0. The min keeps i + 1 inside the table.
                const uint32_t a = tables[p][i] * 257u, b = tables[p][std::min(i + 1, 255u)] * 257u;
                const uint32_t out = (a * (257 - f) + b * f + 128) / 257;
                r.destination[at] = uint8_t(out);
                r.destination[at + 1] = uint8_t(out >> 8);
            }
}

// A destination overlapping its source other than exactly must see the band
// as it was: the processing then reads a copy.
FilterRunRecord ReadableSource(const FilterRunRecord& r, size_t stride, FilterBuffers& b)
{
    // Exactly the same band and disjoint bands are both read directly. Only a partial overlap
    // needs the copy.
    if (r.source == r.destination)
        return r;
    const uintptr_t s = reinterpret_cast<uintptr_t>(r.source), d = reinterpret_cast<uintptr_t>(r.destination);
    const uintptr_t bytes = uintptr_t(stride) * uintptr_t(r.lines);
    if (s + bytes <= d || d + bytes <= s)
        return r;
    // The returned record points into b.bandCopy, so it is only valid until bandCopy is next
    // assigned.
    b.bandCopy.assign(r.source, r.source + bytes);
    FilterRunRecord copy = r;
    copy.source = b.bandCopy.data();
    return copy;
}

}  // namespace

BandFormat RunBandFormat(const FilterRunRecord& r)
{
    // Order matters: preview is tested first, then Color48, so a 48-bit preview is still Color24.
    const int kind = r.parameters.kind;
    if (r.preview)
        return BandFormat::Color24;
    if (r.processingType == kProcessColor48)
        return BandFormat::Color48;
    if (IsBilevelKind(kind))
        return BandFormat::Bilevel;
    if (kind == kKindGray) {
        if (r.processingType == kProcessBilevel || r.processingType == kProcessErrorDiffusion)
            return BandFormat::Bilevel;
        // For example, a grey kind with processing type grey and hardware grey is Gray8, but with
        // a correction handle set it becomes Color24.
        return r.processingType == kProcessGray && r.hardwareGray && !r.autoCorrectionHandle ? BandFormat::Gray8
                                                                                              : BandFormat::Color24;
    }
    if (kind == kKindColor || kind == kKindPalette)
        return BandFormat::Color24;
    // Other kinds are decided by processing type alone; any unlisted type counts as bilevel.
    switch (r.processingType) {
    case kProcessGray:
        return BandFormat::Gray8;
    case kProcessColor:
        return BandFormat::Color24;
    default:
        return BandFormat::Bilevel;
    }
}

bool RunFilter(const FilterRunRecord& r)
{
    // The scratch buffers live only for this call and are freed on return.
    FilterBuffers buffers;
    return RunFilter(r, buffers);
}

bool RunFilter(const FilterRunRecord& r, FilterBuffers& buffers)
{
    // The checks come before any access, so a refused record leaves the band untouched.
    if (!r.source || !r.destination || r.width <= 0 || r.lines < 0 || r.width > kMaxBandWidth ||
        r.lines > kMaxBandLines)
        return false;
    // An empty band succeeds without reading either pointer further.
    if (r.lines == 0)
        return true;
    switch (RunBandFormat(r)) {
    case BandFormat::Color24: {
        const size_t stride = PaddedStride(r.width, 24);
        // The grey-on-colour and colour paths both read through ReadableSource, so a partly
        // overlapping destination sees the original pixels.
        const FilterRunRecord band = ReadableSource(r, stride, buffers);
        if (IsGrayKind(r.parameters.kind))
            ProcessGreyOnColor(band, stride, buffers);
        else
            ProcessColor(band, stride, buffers);
        break;
    }
    case BandFormat::Gray8: {
        const size_t stride = PaddedStride(r.width, 8);
        ProcessGray8(ReadableSource(r, stride, buffers), stride, buffers);
        break;
    }
    case BandFormat::Color48:
        ProcessColor48(r);
        break;
    case BandFormat::Bilevel:
        // The whole padded band is copied: width 10 gives (10 + 31) / 32 * 4 = 4 bytes a line.
        if (r.destination != r.source)
            std::memcpy(r.destination, r.source, PaddedStride(r.width, 1) * size_t(r.lines));
        break;
    }
    return true;
}

bool ColorBandToGray(const uint8_t* source, uint8_t* destination, int32_t width, int32_t lines)
{
    if (!source || !destination || width <= 0 || lines < 0 || width > kMaxBandWidth || lines > kMaxBandLines)
        return false;
    // The two strides differ: width 5 gives 16 bytes of colour but 8 of grey a line.
    const size_t ss = PaddedStride(width, 24), ds = PaddedStride(width, 8);
    for (int32_t y = 0; y < lines; ++y) {
        const uint8_t* src = source + size_t(y) * ss;
        uint8_t* dst = destination + size_t(y) * ds;
        // In place the grey line never overtakes the colour line it is read from.
        for (int32_t x = 0; x < width; ++x)
            dst[x] = LumaOf(src[size_t(x) * 3 + 2], src[size_t(x) * 3 + 1], src[size_t(x) * 3]);
        // The grey line's padding is set to zero.
        for (size_t x = size_t(width); x < ds; ++x)
            dst[x] = 0;
    }
    return true;
}

bool RemoveIsolatedDots(uint8_t* band, int32_t width, int32_t lines)
{
    // The temporary buffers are freed when this returns.
    FilterBuffers buffers;
    return RemoveIsolatedDots(band, width, lines, buffers);
}

bool RemoveIsolatedDots(uint8_t* band, int32_t width, int32_t lines, FilterBuffers& buffers)
{
    if (!band || width <= 0 || lines < 0 || width > kMaxBandWidth || lines > kMaxBandLines)
        return false;
    const size_t stride = PaddedStride(width, 1);
    std::vector<uint8_t>& copy = buffers.bandCopy;
    // The tests read this copy, so a pixel flipped earlier does not change how its neighbours are
    // judged.
    copy.assign(band, band + stride * size_t(lines));
    // Pixels are packed most significant bit first. For example, x = 9 is bit 6 of byte 1.
    auto bit = [&](int x, int y) { return (copy[size_t(y) * stride + size_t(x) / 8] >> (7 - x % 8)) & 1; };
    for (int y = 0; y < lines; ++y)
        for (int x = 0; x < width; ++x) {
            const int v = bit(x, y);
            // The flag any keeps a pixel with no neighbours inside the band (a 1 x 1 band) from
            // being flipped.
            bool isolated = true, any = false;
            // One neighbour with the same value ends both loops, through the break and the outer
            // condition.
            for (int dy = -1; dy <= 1 && isolated; ++dy)
                for (int dx = -1; dx <= 1; ++dx) {
                    const int nx = x + dx, ny = y + dy;
                    if ((dx == 0 && dy == 0) || nx < 0 || ny < 0 || nx >= width || ny >= lines)
                        continue;
                    any = true;
                    if (bit(nx, ny) == v) {
                        isolated = false;
                        break;
                    }
                }
            if (isolated && any)
                band[size_t(y) * stride + size_t(x) / 8] ^= uint8_t(0x80u >> (x % 8));
        }
    return true;
}
