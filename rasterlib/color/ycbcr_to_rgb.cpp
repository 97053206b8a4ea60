// JPEG YCbCr to RGB with 16-bit fixed-point factors rounded to nearest, the
// conversion of the common JPEG decoders.
#include "color/ycbcr_to_rgb.h"

#include <cstring>
#include <new>

#include "pipeline/status.h"

namespace {

struct YCbCrTables {
    int32_t cr_r[256], cb_b[256], cr_g[256], cb_g[256];
    YCbCrTables() {
        constexpr int32_t kHalf = 1 << 15;
        auto fix = [](double v) { return int32_t(v * 65536 + 0.5); };
        for (int i = 0; i < 256; ++i) {
            const int32_t x = i - 128;
            cr_r[i] = (fix(1.40200) * x + kHalf) >> 16;
            cb_b[i] = (fix(1.77200) * x + kHalf) >> 16;
            cr_g[i] = -fix(0.71414) * x;
            cb_g[i] = -fix(0.34414) * x + kHalf;
        }
    }
};

uint8_t Saturate(int32_t v) { return uint8_t(v < 0 ? 0 : v > 255 ? 255 : v); }

}  // namespace

void YCbCrToRgb(const uint8_t* in, uint8_t* out, size_t count) {
    static const YCbCrTables t;
    for (size_t i = 0; i < count; ++i, in += 3, out += 3) {
        const int32_t y = in[0], cb = in[1], cr = in[2];
        out[0] = Saturate(y + t.cr_r[cr]);
        out[1] = Saturate(y + ((t.cb_g[cb] + t.cr_g[cr]) >> 16));
        out[2] = Saturate(y + t.cb_b[cb]);
    }
}

void YCbCrToRgbInPlace(uint8_t* pixels, size_t count) { YCbCrToRgb(pixels, pixels, count); }

RstRead* RstTransformColorYCbCrToRGBByIPP::create(RstRead* upstream, const RstColorType* color_type) {
    RstCreationGuard guard(upstream);
    if (!upstream || !color_type) {
        rst_report(RST_E_ARGUMENT, "RstTransformColorYCbCrToRGBByIPP::create()");
        return nullptr;
    }
    RstHeader h(upstream);
    if (h.line_format != RST_LINE_RAW) {
        rst_report(RST_E_FORMAT, "RstTransformColorYCbCrToRGBByIPP::create()");
        return nullptr;
    }
    if (h.samples_per_pixel != 3 || h.bits_per_sample != 8 || h.sample_format != RST_SAMPLE_UINT) {
        rst_report(RST_E_COLOR_COMBINATION, "RstTransformColorYCbCrToRGBByIPP::create()");
        return nullptr;
    }
    return rst_create_end(new (std::nothrow) RstTransformColorYCbCrToRGBByIPP(upstream, color_type), guard);
}

YCbCrToRgbLoop RstTransformColorYCbCrToRGBByIPP::BestLoop() {
    const std::vector<YCbCrToRgbLoop> loops = YCbCrToRgbVectorLoops();
    return loops.empty() ? YCbCrToRgb : loops.front();
}

void RstTransformColorYCbCrToRGBByIPP::get_header(RstHeader& out) {
    forward_get_header(out);
    out.color_type = color_type_;
}

int32_t RstTransformColorYCbCrToRGBByIPP::read(void* line) {
    RstHeader h(upstream());
    auto* out = static_cast<uint8_t*>(line);
    // Read from the upstream's own memory where it lends it: no copy.
    const uint8_t* in = out;
    const int32_t bytes = forward_read_view(in, out);
    if (bytes <= 0 || uint64_t(bytes) != h.raw_line_size64())
        return 0;
    // A lent line overlapping the output other than exactly is moved first,
    // so the loops see either separate lines or one line in place.
    if (in != out && in < out + bytes && out < in + bytes) {
        std::memmove(out, in, size_t(bytes));
        in = out;
    }
    loop_(in, out, h.width);
    return bytes;
}
