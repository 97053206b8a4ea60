// RstTransformColorTo: the dispatch by source and target colour type, and the
// colormap conversion.
#include "color/transform_color_to.h"

#include <new>

#include "color/color_constants.h"
#include "color/lookup_tables.h"
#include "color/select_channel.h"
#include "color/tone_curves.h"
#include "color/transform_color_matrix.h"
#include "color/ycbcr_to_rgb.h"
#include "pipeline/raw_read.h"
#include "pipeline/raw_write.h"
#include "pipeline/status.h"

const RstLabEncoding* RstLabEncoding::itu_default() {
    static const RstLabEncoding e = {{8, 100, 0}, {8, 170, 128}, {8, 200, 96}};
    return &e;
}

const RstLabEncoding* RstLabEncoding::full_range() {
    static const RstLabEncoding e = {{8, 100, 0}, {8, 255, 128}, {8, 255, 128}};
    return &e;
}

namespace {

const char kCreate[] = "RstTransformColorTo::create()";

enum class Kind { kNone, kGray, kGrayReverse, kRgb, kCmy, kCmyk, kLab, kItuLab, kYCbCr, kHsl, kLstar, kOther };

Kind KindOf(const RstColorType* t) {
    if (!t || t == RstColorType::instance())
        return Kind::kNone;
    if (t == RstGrayColorType::instance())
        return Kind::kGray;
    if (t == RstGrayReverseColorType::instance())
        return Kind::kGrayReverse;
    if (t == RstRGBColorType::instance())
        return Kind::kRgb;
    if (t == RstCMYColorType::instance())
        return Kind::kCmy;
    if (t == RstCMYKColorType::instance())
        return Kind::kCmyk;
    if (t == RstLABColorType::instance())
        return Kind::kLab;
    if (t == RstLABColorType::itu_instance())
        return Kind::kItuLab;
    if (t == RstYCbCrColorType::instance())
        return Kind::kYCbCr;
    if (t == RstHSLColorType::instance())
        return Kind::kHsl;
    if (t == RstLstarColorType::instance())
        return Kind::kLstar;
    return Kind::kOther;
}

const RstMatrix& CmykToRgbMatrix() {
    static const RstMatrix m(4, 5,
                             {-1, 0, 0, -1, 1,  //
                              0, -1, 0, -1, 1,  //
                              0, 0, -1, -1, 1,  //
                              0, 0, 0, 0, 1},
                             true);
    return m;
}

const RstMatrix& CmykToGrayMatrix() {
    static const RstMatrix m = [] {
        const RstMatrix& w = RgbToGrayMatrix();
        const RstMatrix weights(2, 4, {w.at(0, 0), w.at(0, 1), w.at(0, 2), 0, 0, 0, 0, 1}, true);
        return weights * CmykToRgbMatrix();
    }();
    return m;
}

// 1 - grey: the weights negated, the constant replaced by 1 minus itself.
const RstMatrix& CmykToGrayReverseMatrix() {
    static const RstMatrix m = [] {
        RstMatrix r = CmykToGrayMatrix();
        for (uint32_t c = 0; c < 4; ++c)
            r.at(0, c) = -r.at(0, c);
        r.at(0, 4) = 1 - r.at(0, 4);
        return r;
    }();
    return m;
}

// The L* tables of grey data with gamma 2.2.
RstRead* LstarTable(RstRead* u, bool to_lstar) {
    RstHeader h(u);
    if (h.bits_per_sample != 8 || h.sample_format != RST_SAMPLE_UINT) {
        rst_report(RST_E_COLOR_COMBINATION, kCreate);
        return nullptr;
    }
    using T8 = UIntNBit<8>;
    const uint32_t channels = h.samples_per_pixel;
    std::unique_ptr<ColorTransformer> t;
    try {
        if (to_lstar)
            t = std::make_unique<CtTablizedLUT<T8, T8>>(CtGammaToLstar<T8, T8>(channels, 2.2));
        else
            t = std::make_unique<CtTablizedLUT<T8, T8>>(CtLstarToGamma<T8, T8>(channels, 2.2));
    } catch (const std::bad_alloc&) {
        rst_report(RST_E_MEMORY, kCreate);
        return nullptr;
    }
    return RstTransformColor::create(
        u, std::move(t), to_lstar ? RstLstarColorType::instance() : RstGrayColorType::instance());
}

RstRead* NoConversion() {
    rst_report(RST_E_LSTAR_REVERSAL, kCreate);
    return nullptr;
}

RstRead* Convert(RstRead* u, const RstColorType* target, const RstLabEncoding* e);

// Converts to `via` and from there to the target; on failure the part built
// is ended and the caller keeps `u`.
RstRead* ConvertVia(RstRead* u, const RstColorType* via, const RstColorType* target, const RstLabEncoding* e) {
    RstCreationGuard guard(u);
    RstRead* mid = Convert(u, via, e);
    if (!mid)
        return nullptr;
    RstRead* result = nullptr;
    try {
        result = Convert(mid, target, e);
    } catch (...) {
        if (mid != u)
            mid->end();
        throw;
    }
    if (!result) {
        if (mid != u)
            mid->end();
        return nullptr;
    }
    guard.disarm();
    return result;
}

RstRead* Convert(RstRead* u, const RstColorType* target, const RstLabEncoding* e) {
    RstHeader h(u);
    const Kind s = KindOf(h.color_type);
    const Kind t = KindOf(target);
    if (h.color_type == target)
        return u;
    const RstColorType* gray = RstGrayColorType::instance();
    const RstColorType* rgb = RstRGBColorType::instance();
    switch (s) {
    case Kind::kRgb:
        if (t == Kind::kYCbCr)
            return RstTransformColorMatrix::create(u, RgbToYCbCrMatrix(), target);
        if (t == Kind::kGray)
            return RstTransformColorMatrix::create(u, RgbToGrayMatrix(), target);
        if (t == Kind::kGrayReverse)
            return ConvertVia(u, gray, target, e);
        return NoConversion();
    case Kind::kGray:
        if (t == Kind::kRgb)
            return RstTransformColorMatrix::create(u, GrayToRgbMatrix(), target);
        if (t == Kind::kLstar)
            return LstarTable(u, true);
        if (t == Kind::kGrayReverse || t == Kind::kCmyk)
            return NoConversion();
        return ConvertVia(u, rgb, target, e);
    case Kind::kGrayReverse:
        if (t == Kind::kGray || t == Kind::kCmyk)
            return NoConversion();
        return ConvertVia(u, gray, target, e);
    case Kind::kYCbCr:
        if (t == Kind::kRgb)
            return RstTransformColorYCbCrToRGBByIPP::create(u, target);
        if (t == Kind::kGray)
            return RstSelectChannel::create(u, 0, target);
        return ConvertVia(u, rgb, target, e);
    case Kind::kCmyk:
        if (t == Kind::kRgb)
            return RstTransformColorMatrix::create(u, CmykToRgbMatrix(), target);
        if (t == Kind::kGray)
            return RstTransformColorMatrix::create(u, CmykToGrayMatrix(), target);
        if (t == Kind::kGrayReverse)
            return RstTransformColorMatrix::create(u, CmykToGrayReverseMatrix(), target);
        return ConvertVia(u, rgb, target, e);
    case Kind::kLab:
        if (t == Kind::kLstar)
            return RstSelectChannel::create(u, 0, target);
        if (t == Kind::kRgb)
            return NoConversion();
        return ConvertVia(u, rgb, target, e);
    case Kind::kLstar:
        if (t == Kind::kGray)
            return LstarTable(u, false);
        return ConvertVia(u, gray, target, e);
    case Kind::kHsl:
    case Kind::kCmy:
    case Kind::kItuLab:
        if (t == Kind::kRgb)
            return NoConversion();
        return ConvertVia(u, rgb, target, e);
    default:
        return NoConversion();
    }
}

}  // namespace

RstRead* RstTransformColorTo::create(RstRead* upstream, const RstColorType* target,
                                     const RstLabEncoding* encoding) {
    if (!upstream || KindOf(target) == Kind::kNone) {
        rst_report(RST_E_ARGUMENT, kCreate);
        return nullptr;
    }
    RstHeader h(upstream);
    if (h.color_type == target)
        return upstream;
    const RstLabEncoding* e = encoding ? encoding : RstLabEncoding::itu_default();
    if (h.colormap)
        return RstTransformColormapTo::create(upstream, target, e);
    return Convert(upstream, target, e);
}

// --- colormaps -------------------------------------------------------------

bool RunColormapChain(RstWrite* writer) {
    struct EndOnExit {
        RstWrite* w;
        ~EndOnExit() { w->end(); }
    } end_on_exit{writer};
    while (writer->write() != 0) {
    }
    return writer->status >= 1;
}

RstRead* RstTransformColormapTo::create(RstRead* upstream, const RstColorType* target,
                                        const RstLabEncoding* encoding) {
    RstCreationGuard guard(upstream);
    if (!upstream || !RstHeader(upstream).colormap) {
        rst_report(RST_E_ARGUMENT, "RstTransformColormapTo::create()");
        return nullptr;
    }
    return rst_create_end(new (std::nothrow) RstTransformColormapTo(upstream, target, encoding), guard);
}

void RstTransformColormapTo::get_header(RstHeader& out) {
    forward_get_header(out);
    out.colormap = colormap_;
    out.color_type = target_;
}

bool RstTransformColormapTo::initiate() {
    const char kInitiate[] = "RstTransformColormapTo::initiate()";
    RstHeader h(upstream());
    if (!h.colormap) {
        rst_report(RST_E_MEMORY, kInitiate);
        return false;
    }
    // The side chain: colormap as a one-line image, conversion, colormap writer.
    RstRead* reader = RstReadColormap::create(h);
    if (!reader)
        return false;
    struct EndUnlessTaken {
        RstRoot* node;
        ~EndUnlessTaken() {
            if (node)
                node->end();
        }
    } last{reader};
    RstRead* converted = RstTransformColorTo::create(reader, target_, encoding_);
    if (!converted)
        return false;
    last.node = converted;
    RstWrite* writer = RstWriteColormap::create(converted, colormap_);
    if (!writer || !colormap_) {
        rst_report(RST_E_MEMORY, kInitiate);
        return false;
    }
    last.node = nullptr;
    return RunColormapChain(writer);
}
