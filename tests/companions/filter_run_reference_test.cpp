// fgf_Run's output pinned byte for byte: the band processing as it was first
// written (split into planes, tables, sharpness, bilevel previews, planes
// written back) is kept here as the reference, and the library's processing
// must match it for every band format, awkward widths and a table of
// settings, in place and into a separate destination.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "filter/band_layout.h"
#include "filter/filter_run.h"
#include "imaging/halftone.h"
#include "imaging/raster_image.h"

namespace {

// ---- The reference -------------------------------------------------------

using Table = uint8_t[256];

// The two bilevel kinds, line art and error diffusion, also count as grey kinds, so the colour
// path treats them as one luma plane.
bool RefBilevelKind(int kind) { return kind == kKindLineArt || kind == kKindErrorDiffusion; }
bool RefGrayKind(int kind) { return kind == kKindGray || RefBilevelKind(kind); }

// Builds the lookup for channel c, which must be 1 to 3 because the midtone is read from
// channelMidtone[c - 1]. Each input runs through the composite curve toneCurves[0], then the level
// table, then the channel's own curve. For example, if the composite maps 10 to 20, the levels map
// 20 to 30 and curve c maps 30 to 40, then out[10] is 40.
void RefChannelTable(const FilterRunRecord& r, int c, Table out)
{
    const FilterParameterBlock& p = r.parameters;
    Table level;
    // When all five level values of the channel are neutral, the level step is an exact identity
    // and BuildLevelTable is not called at all.
    const bool neutral = p.inputShadow[c] == 0 && p.inputHighlight[c] == 255 && p.outputShadow[c] == 0 &&
                         p.outputHighlight[c] == 255 && p.channelMidtone[c - 1] == 100;
    if (neutral)
        for (int i = 0; i < 256; ++i)
            level[i] = uint8_t(i);
    else
        BuildLevelTable(level, p.inputShadow[c], p.inputHighlight[c], p.channelMidtone[c - 1], p.outputShadow[c],
                        p.outputHighlight[c]);
    for (int i = 0; i < 256; ++i)
        out[i] = r.toneCurves[c][level[r.toneCurves[0][i]]];
}

// Applies a 3x3 [1 2 1] by [1 2 1] blur whose weights sum to 16, repeating the edge pixels at the
// borders. Sharpness 1 and 2 add 2/64 or 5/64 of the detail, 3 replaces each pixel with the
// rounded blur, and any other value returns with the plane untouched.
void RefSharpness(uint8_t* plane, int width, int lines, int sharpness)
{
    int amount;
    switch (sharpness) {
    case 1:
        amount = 2;
        break;
    case 2:
        amount = 5;
        break;
    case 3:
        amount = 0;
        break;
    default:
        return;
    }
    // h holds the horizontal pass, at most 4 * 255, and blur the vertical pass over h, at most 16
    // * 255 = 4080. Both are whole-band buffers, so the plane is not written until every sum is
    // known.
    std::vector<int> h(size_t(width) * size_t(lines)), blur(h.size());
    for (int y = 0; y < lines; ++y) {
        const uint8_t* row = plane + size_t(y) * size_t(width);
        for (int x = 0; x < width; ++x)
            h[size_t(y) * size_t(width) + size_t(x)] =
                row[std::max(x - 1, 0)] + 2 * row[x] + row[std::min(x + 1, width - 1)];
    }
    for (int y = 0; y < lines; ++y) {
        const int* up = &h[size_t(std::max(y - 1, 0)) * size_t(width)];
        const int* mid = &h[size_t(y) * size_t(width)];
        const int* down = &h[size_t(std::min(y + 1, lines - 1)) * size_t(width)];
        for (int x = 0; x < width; ++x)
            blur[size_t(y) * size_t(width) + size_t(x)] = up[x] + 2 * mid[x] + down[x];
    }
    for (size_t i = 0; i < blur.size(); ++i) {
        // Adding 8 before dividing by 16 rounds the blur to the nearest value.
        const int smooth = (blur[i] + 8) / 16;
        int v;
        if (sharpness == 3) {
            v = smooth;
        } else {
            // detail is 16 times the pixel's distance from its blur. The ±32 rounds the /64
            // symmetrically away from zero. Example at sharpness 2: pixel 200, blur 1600 gives
            // detail 1600, then (8000 + 32) / 64 = 125 and v = 325, which clamps to 255.
            const int detail = plane[i] * 16 - blur[i];
            v = plane[i] + (detail * amount + (detail >= 0 ? 32 : -32)) / 64;
        }
        plane[i] = uint8_t(std::clamp(v, 0, 255));
    }
}

// Turns the grey plane into a bilevel preview line by line. An error-diffusion processing type
// takes precedence over the kind. Otherwise line art, or a bilevel processing type, uses
// ThresholdLine with p.threshold. Any other case leaves the plane as it is.
void RefBilevelPreview(const FilterRunRecord& r, uint8_t* grey, int width, int lines)
{
    const FilterParameterBlock& p = r.parameters;
    std::vector<uint8_t> values(static_cast<size_t>(width));
    if (r.processingType == kProcessErrorDiffusion) {
        // The diffusion threshold is divided by 32 only for the error-diffusion kind with a
        // positive value; for example, 90 * 32 gives 90. Every other case uses 128.
        const int threshold = p.kind == kKindErrorDiffusion && p.diffusionThreshold > 0 ? p.diffusionThreshold / 32 : 128;
        // One diffuser is built per call and serves every line of the band in order.
        ErrorDiffuser diffuser(width, threshold);
        for (int y = 0; y < lines; ++y) {
            diffuser.Line(grey + size_t(y) * size_t(width), values.data());
            // Each line is produced into values first and then copied over the row it was read
            // from.
            std::memcpy(grey + size_t(y) * size_t(width), values.data(), values.size());
        }
    } else if (p.kind == kKindLineArt || r.processingType == kProcessBilevel) {
        for (int y = 0; y < lines; ++y) {
            ThresholdLine(grey + size_t(y) * size_t(width), width, p.threshold, values.data());
            std::memcpy(grey + size_t(y) * size_t(width), values.data(), values.size());
        }
    }
}

// Splits a 24-bit band into planes, maps them through the tables, sharpens them or makes a bilevel
// preview, and writes the planes back. The whole band is read before anything is written. Only the
// first w * 3 bytes of each padded row are written, so row padding in the destination is left as
// it was.
void RefColor24(const FilterRunRecord& r)
{
    const int w = r.width, h = r.lines;
    const size_t stride = PaddedStride(w, 24);
    const size_t n = size_t(w) * size_t(h);
    // A grey kind produces a single plane: the luma of the pixel through the composite curve
    // alone. Level tables and channel curves don't apply to it.
    const bool grey = RefGrayKind(r.parameters.kind);
    const int planes = grey ? 1 : 3;
    // The planes lie one after another, so plane p starts at p * n.
    std::vector<uint8_t> plane(n * size_t(planes));
    for (int y = 0; y < h; ++y) {
        const uint8_t* row = r.source + size_t(y) * stride;
        for (int x = 0; x < w; ++x) {
            const uint8_t* px = row + size_t(x) * 3;
            const size_t i = size_t(y) * size_t(w) + size_t(x);
            if (grey)
                plane[i] = r.toneCurves[0][LumaOf(px[2], px[1], px[0])];
            else
                for (int p = 0; p < 3; ++p)
                    plane[size_t(p) * n + i] = px[p];
        }
    }
    if (!grey)
        for (int p = 0; p < 3; ++p) {
            Table t;
            // Plane p, which comes from byte p of each pixel, uses channel 3 - p. So byte 0 takes
            // channel 3 and byte 2 takes channel 1.
            RefChannelTable(r, 3 - p, t);
            for (size_t i = 0; i < n; ++i)
                plane[size_t(p) * n + i] = t[plane[size_t(p) * n + i]];
        }
    // A bilevel preview happens only for a grey kind in preview. It replaces sharpening entirely.
    // A colour kind with a leftover diffusion processing type still takes the colour path.
    const bool bilevelPreview = grey && r.preview &&
                                (RefBilevelKind(r.parameters.kind) || r.processingType == kProcessErrorDiffusion ||
                                 r.processingType == kProcessBilevel);
    if (!bilevelPreview)
        for (int p = 0; p < planes; ++p)
            RefSharpness(plane.data() + size_t(p) * n, w, h, r.parameters.sharpness);
    else
        RefBilevelPreview(r, plane.data(), w, h);
    for (int y = 0; y < h; ++y) {
        uint8_t* row = r.destination + size_t(y) * stride;
        for (int x = 0; x < w; ++x) {
            const size_t i = size_t(y) * size_t(w) + size_t(x);
            for (int p = 0; p < 3; ++p)
                row[size_t(x) * 3 + size_t(p)] = grey ? plane[i] : plane[size_t(p) * n + i];
        }
    }
}

// An 8-bit band only passes through the composite curve and sharpening. Levels, channel curves and
// the bilevel preview play no part, and row padding is not written.
void RefGray8(const FilterRunRecord& r)
{
    const int w = r.width, h = r.lines;
    const size_t stride = PaddedStride(w, 8);
    std::vector<uint8_t> plane(size_t(w) * size_t(h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            plane[size_t(y) * size_t(w) + size_t(x)] = r.toneCurves[0][r.source[size_t(y) * stride + size_t(x)]];
    RefSharpness(plane.data(), w, h, r.parameters.sharpness);
    for (int y = 0; y < h; ++y)
        std::memcpy(r.destination + size_t(y) * stride, plane.data() + size_t(y) * size_t(w), size_t(w));
}

// For 16-bit little-endian samples, sample p uses channel 3 - p. The tables are 8-bit, so they are
// interpolated. Sharpness is never applied here.
void RefColor48(const FilterRunRecord& r)
{
    Table tables[3];
    bool identity = true;
    for (int p = 0; p < 3; ++p) {
        RefChannelTable(r, 3 - p, tables[p]);
        for (int i = 0; i < 256; ++i)
            identity = identity && tables[p][i] == i;
    }
    const size_t stride = PaddedStride(r.width, 48);
    // When all three tables are identity, the band is copied unchanged, or left alone when it is
    // processed in place. Only w * 6 bytes per row are copied, so padding stays as it was.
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
                const uint32_t v = uint32_t(r.source[at]) | (uint32_t(r.source[at + 1]) << 8);
                // The 16-bit sample v is split into table index i = v / 257 and fraction f = v %
                // 257. For example, v = 600 gives i = 2 and f = 86. The output then blends entries
                // 2 and 3 in the ratio 171:86, scaled back to 16 bits. For v = 65535, i is 255 and
                // f is 0, and the min keeps i + 1 inside the table.
                const uint32_t i = v / 257, f = v % 257;
                const uint32_t a = tables[p][i] * 257u, b = tables[p][std::min(i + 1, 255u)] * 257u;
                // The largest term, 65535 * 257, stays well within uint32_t. The +128 rounds the
                // division by 257.
                const uint32_t out = (a * (257 - f) + b * f + 128) / 257;
                r.destination[at] = uint8_t(out);
                r.destination[at + 1] = uint8_t(out >> 8);
            }
}

// A band of zero lines changes nothing. The band format chosen by RunBandFormat selects the path.
void ReferenceRun(const FilterRunRecord& r)
{
    if (r.lines == 0)
        return;
    switch (RunBandFormat(r)) {
    case BandFormat::Color24:
        RefColor24(r);
        break;
    case BandFormat::Gray8:
        RefGray8(r);
        break;
    case BandFormat::Color48:
        RefColor48(r);
        break;
    case BandFormat::Bilevel:
        // A bilevel band is copied whole, padding included, when source and destination differ. It
        // is left alone when processed in place.
        if (r.destination != r.source)
            std::memcpy(r.destination, r.source, PaddedStride(r.width, 1) * size_t(r.lines));
        break;
    }
}

// ---- The cases -----------------------------------------------------------

int BitsOf(BandFormat f)
{
    // Bits per pixel as PaddedStride takes them. The final 0 is reached only for a value outside
    // the enumerators.
    switch (f) {
    case BandFormat::Bilevel:
        return 1;
    case BandFormat::Gray8:
        return 8;
    case BandFormat::Color24:
        return 24;
    case BandFormat::Color48:
        return 48;
    }
    return 0;
}

// What a case changes from neutral settings.
enum Tone { kIdentity, kLevels, kCurves, kComposite, kLevelsAndCurves, kMidtones, kFlat };

// One row of the settings table: description, kind, processing type, preview flag, hardwareGray,
// which tone tables to change, and sharpness.
struct Setting {
    const char* what;
    int16_t kind;
    int32_t type;
    int32_t preview, hardwareGray;
    Tone tone;
    int16_t sharpness;
};

// The table also covers sharpness values outside 1 to 3, a colour kind left with a diffusion
// processing type, and 48-bit bands with sharpness set. The "grey from colour" rows and the "grey
// 8-bit" rows differ only in hardwareGray, 0 against 1.
const Setting kSettings[] = {
    {"colour, identity", kKindColor, kProcessColor, 0, 1, kIdentity, 0},
    {"colour, levels", kKindColor, kProcessColor, 0, 1, kLevels, 0},
    {"colour, curves", kKindColor, kProcessColor, 0, 1, kCurves, 0},
    {"colour, composite table only", kKindColor, kProcessColor, 0, 1, kComposite, 0},
    {"colour, levels and curves", kKindColor, kProcessColor, 0, 1, kLevelsAndCurves, 0},
    {"colour, midtones", kKindColor, kProcessColor, 0, 1, kMidtones, 0},
    {"colour, a flat table", kKindColor, kProcessColor, 0, 1, kFlat, 0},
    {"colour, identity, sharp", kKindColor, kProcessColor, 0, 1, kIdentity, 1},
    {"colour, curves, sharper", kKindColor, kProcessColor, 0, 1, kCurves, 2},
    {"colour, levels, soft", kKindColor, kProcessColor, 0, 1, kLevels, 3},
    {"colour, unknown sharpness 4", kKindColor, kProcessColor, 0, 1, kCurves, 4},
    {"colour, unknown sharpness -1", kKindColor, kProcessColor, 0, 1, kLevels, -1},
    {"colour, stale diffusion type", kKindColor, kProcessErrorDiffusion, 0, 1, kLevelsAndCurves, 1},
    {"palette, curves", kKindPalette, kProcessColor, 0, 1, kCurves, 0},
    {"colour preview, sharper", kKindColor, kProcessColor, 1, 1, kLevelsAndCurves, 2},
    {"grey from colour, identity", kKindGray, kProcessGray, 0, 0, kIdentity, 0},
    {"grey from colour, composite", kKindGray, kProcessGray, 0, 0, kComposite, 0},
    {"grey from colour, curves (composite only counts)", kKindGray, kProcessGray, 0, 0, kLevelsAndCurves, 0},
    {"grey from colour, sharp", kKindGray, kProcessGray, 0, 0, kComposite, 1},
    {"grey from colour, soft", kKindGray, kProcessGray, 0, 0, kIdentity, 3},
    {"grey with correction, colour band", kKindGray, kProcessColor, 0, 1, kComposite, 2},
    {"grey preview, sharper", kKindGray, kProcessGray, 1, 1, kComposite, 2},
    {"line art preview", kKindLineArt, kProcessBilevel, 1, 1, kComposite, 2},
    {"grey kind, bilevel preview", kKindGray, kProcessBilevel, 1, 1, kIdentity, 0},
    {"grey kind, error-diffusion preview", kKindGray, kProcessErrorDiffusion, 1, 1, kComposite, 1},
    {"error-diffusion kind preview", kKindErrorDiffusion, kProcessErrorDiffusion, 1, 1, kIdentity, 0},
    {"error-diffusion kind preview, composite", kKindErrorDiffusion, kProcessErrorDiffusion, 1, 1, kComposite, 0},
    {"grey 8-bit, identity", kKindGray, kProcessGray, 0, 1, kIdentity, 0},
    {"grey 8-bit, composite", kKindGray, kProcessGray, 0, 1, kComposite, 0},
    {"grey 8-bit, curves (composite only counts)", kKindGray, kProcessGray, 0, 1, kLevelsAndCurves, 0},
    {"grey 8-bit, sharp", kKindGray, kProcessGray, 0, 1, kComposite, 1},
    {"grey 8-bit, sharper", kKindGray, kProcessGray, 0, 1, kIdentity, 2},
    {"grey 8-bit, soft", kKindGray, kProcessGray, 0, 1, kComposite, 3},
    {"grey 8-bit, unknown sharpness", kKindGray, kProcessGray, 0, 1, kComposite, 7},
    {"48-bit, identity", kKindColor, kProcessColor48, 0, 1, kIdentity, 0},
    {"48-bit, levels and curves, sharpness ignored", kKindColor, kProcessColor48, 0, 1, kLevelsAndCurves, 2},
    {"48-bit, composite", kKindColor, kProcessColor48, 0, 1, kComposite, 0},
    {"line art band", kKindLineArt, kProcessBilevel, 0, 1, kCurves, 1},
    {"error-diffusion band", kKindErrorDiffusion, kProcessErrorDiffusion, 0, 1, kComposite, 0},
};

void RandomTable(std::mt19937& random, uint8_t* table)
{
    // Each entry is the low byte of one draw.
    for (int i = 0; i < 256; ++i)
        table[i] = uint8_t(random());
}

// Starts from neutral settings: shadows are zero from value-initialisation, highlights 255,
// midtones 100 and every curve identity. The setting's tone then changes only what it names. The
// threshold is drawn first in every call, which keeps the random sequence the same for a given
// table order.
FilterRunRecord RecordFor(const Setting& s, int width, int lines, std::mt19937& random)
{
    FilterRunRecord r{};
    r.processingType = s.type;
    r.width = width;
    r.lines = lines;
    r.preview = s.preview;
    r.hardwareGray = s.hardwareGray;
    FilterParameterBlock& p = r.parameters;
    p.kind = s.kind;
    p.sharpness = s.sharpness;
    p.threshold = int16_t(60 + random() % 120);
    // Only the error-diffusion kind with a composite tone gets a diffusion threshold, 90 * 32,
    // which the reference divides down to 90. All other cases get 0 and fall back to 128.
    p.diffusionThreshold = s.kind == kKindErrorDiffusion && s.tone == kComposite ? int16_t(90 * 32) : 0;
    for (int i = 0; i < 5; ++i) {
        p.inputHighlight[i] = 255;
        p.outputHighlight[i] = 255;
    }
    for (int i = 0; i < 3; ++i)
        p.channelMidtone[i] = 100;
    p.compositeMidtone[0] = p.compositeMidtone[1] = 100;
    for (auto& curve : r.toneCurves)
        for (int i = 0; i < 256; ++i)
            curve[i] = uint8_t(i);
    if (s.tone == kLevels || s.tone == kLevelsAndCurves) {
        const int16_t inShadow[3] = {12, 0, 40}, inHigh[3] = {200, 255, 180}, outShadow[3] = {0, 30, 5},
                      outHigh[3] = {255, 220, 250};
        for (int c = 0; c < 3; ++c) {
            p.inputShadow[kLevelRed + c] = inShadow[c];
            p.inputHighlight[kLevelRed + c] = inHigh[c];
            p.outputShadow[kLevelRed + c] = outShadow[c];
            p.outputHighlight[kLevelRed + c] = outHigh[c];
            // The channel midtones come out as 70, 100 and 190.
            p.channelMidtone[c] = int16_t(c == 1 ? 100 : 70 + 60 * c);
        }
    }
    if (s.tone == kMidtones) {
        // These extreme midtones, with every other level value neutral, fail the neutral check and
        // reach BuildLevelTable as they are.
        p.channelMidtone[0] = 0;     // 180
        p.channelMidtone[1] = 5;     // 10
        p.channelMidtone[2] = 1500;  // 999
    }
    if (s.tone == kCurves || s.tone == kLevelsAndCurves)
        for (int c = 1; c < 4; ++c)
            RandomTable(random, r.toneCurves[c]);
    if (s.tone == kComposite || s.tone == kLevelsAndCurves)
        RandomTable(random, r.toneCurves[0]);
    if (s.tone == kFlat) {
        // A constant composite curve leaves every colour table constant at 200, because the levels
        // and channel curves stay identity.
        std::fill(std::begin(r.toneCurves[0]), std::end(r.toneCurves[0]), uint8_t(200));
    }
    return r;
}

struct Size {
    int width, lines;
};
// Widths of 1, odd widths and widths just under a round number, for example 1023, exercise row
// padding and the plane edges. Heights of 1 test the blur with clamped neighbours on both sides.
const Size kSizes[] = {{1, 1}, {1, 5}, {3, 2}, {5, 1}, {7, 3}, {13, 17}, {301, 9}, {517, 4}, {1023, 2}};

// Bytes filled with kGuard after the band. Comparing whole vectors catches any write past the
// band's end.
constexpr size_t kGuardBytes = 64;
constexpr uint8_t kGuard = 0x5A;

std::vector<uint8_t> RandomBytes(std::mt19937& random, size_t n)
{
    std::vector<uint8_t> v(n);
    for (uint8_t& b : v)
        b = uint8_t(random());
    return v;
}

std::string Describe(const Setting& s, const Size& z, const char* where)
{
    // For example, "colour, levels, 3x2, in place".
    return std::string(s.what) + ", " + std::to_string(z.width) + "x" + std::to_string(z.lines) + ", " + where;
}

// The library, with scratch memory kept across every band of the test as the
// DLL keeps it, against the reference.
TEST(FilterRunReference, EveryFormatAndSettingMatchesTheReferenceByteForByte)
{
    // A fixed seed, so every run draws the same bands and tables.
    std::mt19937 random(2024);
    // One FilterBuffers serves every case, so scratch memory is reused across bands of differing
    // formats and sizes.
    FilterBuffers kept;
    for (const Setting& s : kSettings)
        for (const Size& z : kSizes) {
            FilterRunRecord r = RecordFor(s, z.width, z.lines, random);
            const size_t bytes = PaddedStride(z.width, BitsOf(RunBandFormat(r))) * size_t(z.lines);
            std::vector<uint8_t> band = RandomBytes(random, bytes + kGuardBytes);
            std::fill(band.end() - kGuardBytes, band.end(), kGuard);

            {   // in place, as the data source calls it
                SCOPED_TRACE(Describe(s, z, "in place"));
                std::vector<uint8_t> expected = band, actual = band;
                // In place: source and destination are one buffer, as in the first case.
                r.source = r.destination = expected.data();
                ReferenceRun(r);
                r.source = r.destination = actual.data();
                ASSERT_TRUE(RunFilter(r, kept));
                ASSERT_EQ(actual, expected);
            }
            {   // into a separate destination whose padding and guard must stay as they are
                SCOPED_TRACE(Describe(s, z, "separate destination"));
                const std::vector<uint8_t> source = band;
                // The destination starts as random bytes that differ from the source. Any padding
                // byte or guard byte the run must not touch therefore has to keep its random value
                // in both copies.
                std::vector<uint8_t> expected = RandomBytes(random, bytes + kGuardBytes), actual = expected;
                FilterRunRecord q = r;
                q.source = const_cast<uint8_t*>(source.data());
                q.destination = expected.data();
                ReferenceRun(q);
                q.destination = actual.data();
                ASSERT_TRUE(RunFilter(q, kept));
                ASSERT_EQ(actual, expected);
                // Running into a separate destination must leave the source band unchanged.
                ASSERT_TRUE(std::equal(source.begin(), source.end(), band.begin())) << "the source was written";
            }
        }
}

// A destination overlapping its source one line further on: the band is read
// whole before it is written, as it always was.
TEST(FilterRunReference, OverlappingDestinationReadsTheBandBeforeWritingIt)
{
    std::mt19937 random(77);
    FilterBuffers kept;
    for (const Setting& s : kSettings) {
        const Size z{13, 6};
        FilterRunRecord r = RecordFor(s, z.width, z.lines, random);
        // The Color48 and Bilevel bands are skipped, as the existing comment says.
        if (RunBandFormat(r) == BandFormat::Color48 || RunBandFormat(r) == BandFormat::Bilevel)
            continue;   // processed sample by sample; an overlap gives whatever that order gives
        SCOPED_TRACE(s.what);
        const size_t stride = PaddedStride(z.width, BitsOf(RunBandFormat(r)));
        // The buffer holds one extra row, because the destination starts one stride after the
        // source.
        std::vector<uint8_t> expected = RandomBytes(random, stride * size_t(z.lines + 1)), actual = expected;
        r.source = expected.data();
        r.destination = expected.data() + stride;
        ReferenceRun(r);
        r.source = actual.data();
        r.destination = actual.data() + stride;
        ASSERT_TRUE(RunFilter(r, kept));
        ASSERT_EQ(actual, expected);
    }
}

// Sharpness at the extremes of its arithmetic: full-contrast patterns give
// the largest details and blurs, in both directions.
TEST(FilterRunReference, FullContrastPatternsMatchTheReferenceWhenSharpened)
{
    // Patterns of full-contrast values push the detail and blur sums to their largest positive and
    // negative values.
    const char* patterns[] = {"checkerboard", "white dot on black", "black dot on white", "stripes", "ramp"};
    auto value = [](int pattern, int x, int y) -> uint8_t {
        switch (pattern) {
        case 0:
            return (x + y) % 2 ? 255 : 0;
        case 1:
            return x % 5 == 2 && y % 3 == 1 ? 255 : 0;
        case 2:
            return x % 5 == 2 && y % 3 == 1 ? 0 : 255;
        case 3:
            return x % 2 ? 255 : 0;
        default:
            // The ramp wraps modulo 256 through the uint8_t cast.
            return uint8_t(x * 7 + y * 31);
        }
    };
    std::mt19937 random(9);
    FilterBuffers kept;
    for (int pattern = 0; pattern < 5; ++pattern)
        for (int sharpness = 1; sharpness <= 3; ++sharpness)
            for (int bits : {8, 24}) {
                SCOPED_TRACE(std::string(patterns[pattern]) + ", sharpness " + std::to_string(sharpness) + ", " +
                             std::to_string(bits) + "-bit");
                // The Setting is grey kind for the 8-bit case. For 24-bit the kind is switched to
                // colour below, so the three-plane colour path is sharpened instead of luma.
                const Setting s{"", kKindGray, bits == 8 ? kProcessGray : kProcessColor, 0, 1, kIdentity,
                                int16_t(sharpness)};
                FilterRunRecord r = RecordFor(s, 37, 7, random);
                if (bits == 24)
                    r.parameters.kind = kKindColor;
                const size_t stride = PaddedStride(37, bits);
                std::vector<uint8_t> expected(stride * 7, 0x11);
                for (int y = 0; y < 7; ++y)
                    for (int x = 0; x < 37 * bits / 8; ++x)
                        expected[size_t(y) * stride + size_t(x)] = value(pattern, x, y);
                std::vector<uint8_t> actual = expected;
                r.source = r.destination = expected.data();
                ReferenceRun(r);
                r.source = r.destination = actual.data();
                ASSERT_TRUE(RunFilter(r, kept));
                ASSERT_EQ(actual, expected);
            }
}

}  // namespace
