// RstTransformColorTo: the dispatch by source and target colour type, and the
// colormap conversion.
#include "color/transform_color_to.h"

#include <new>

#include "color/channel_ops.h"
#include "color/color_constants.h"
#include "color/hsl.h"
#include "color/lab.h"
#include "color/mdlut.h"
#include "color/pixel_not.h"
#include "color/lookup_tables.h"
#include "color/select_channel.h"
#include "color/tone_curves.h"
#include "color/transform_color_matrix.h"
#include "color/ycbcr_to_rgb.h"
#include "pipeline/raw_read.h"
#include "pipeline/raw_write.h"
#include "pipeline/status.h"

namespace {

// One source name shared by every report made while routing a conversion.
const char kCreate[] = "RstTransformColorTo::create()";

enum class Kind { kNone, kGray, kGrayReverse, kRgb, kCmy, kCmyk, kLab, kItuLab, kYCbCr, kHsl, kLstar, kOther };

// Compares pointers against singleton instances. Null and the base colour type both give kNone,
// and any unlisted type gives kOther.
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
    // Affine 4 × 5 matrix with inputs C, M, Y, K and a constant 1: R = 1 − C − K, G = 1 − M − K, B
    // = 1 − Y − K, and the last row keeps the constant. For example, C = 0.2 and K = 0.1 give R =
    // 0.7.
    static const RstMatrix m(4, 5,
                             {-1, 0, 0, -1, 1,  //
                              0, -1, 0, -1, 1,  //
                              0, 0, -1, -1, 1,  //
                              0, 0, 0, 0, 1},
                             true);
    return m;
}

const RstMatrix& CmykToGrayMatrix() {
    // Takes the first three grey weights of the RGB-to-grey matrix as an affine 2 × 4 with a
    // constant row. Composing it with the CMYK-to-RGB matrix gives grey straight from C, M, Y and
    // K.
    static const RstMatrix m = [] {
        const RstMatrix& w = RgbToGrayMatrix();
        const RstMatrix weights(2, 4, {w.at(0, 0), w.at(0, 1), w.at(0, 2), 0, 0, 0, 0, 1}, true);
        return weights * CmykToRgbMatrix();
    }();
    return m;
}

// 1 - grey: the weights negated, the constant replaced by 1 minus itself.
const RstMatrix& CmykToGrayReverseMatrix() {
    // From g = w·x + b follows 1 − g = (−w)·x + (1 − b). Only row 0 of a copy is rewritten, so
    // CmykToGrayMatrix stays as it is.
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
    // Only 8-bit unsigned samples are accepted. Gamma is fixed at 2.2, every channel uses the same
    // table, and the node reports L* when to_lstar is set and grey otherwise.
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

// X = max(R, G, B) appended, then C = X - R, M = X - G, Y = X - B, K = 1 - X.
RstRead* RgbToCmyk(RstRead* u, const RstColorType* target) {
    // Input columns are R, G, B, X and the constant. Rows 0–2 give X − R, X − G and X − B, and row
    // 3 gives 1 − X.
    static const RstMatrix m(5, 5,
                             {-1, 0, 0, 1, 0,  //
                              0, -1, 0, 1, 0,  //
                              0, 0, -1, 1, 0,  //
                              0, 0, 0, -1, 1,  //
                              0, 0, 0, 0, 1},
                             true);
    // The guard keeps u with the caller until the result exists. On failure, only the node with
    // the appended channel is ended.
    RstCreationGuard guard(u);
    RstRead* with_max = RstAppendChannelMaxValue::create(u, nullptr);
    if (!with_max)
        return nullptr;
    RstRead* result = nullptr;
    try {
        result = RstTransformColorMatrix::create(with_max, m, target);
    } catch (...) {
        with_max->end();
        throw;
    }
    if (!result) {
        with_max->end();
        return nullptr;
    }
    guard.disarm();
    return result;
}

// Every source-target pair without a route ends here with this report code.
RstRead* NoConversion() {
    rst_report(RST_E_LSTAR_REVERSAL, kCreate);
    return nullptr;
}

RstRead* Convert(RstRead* u, const RstColorType* target, const RstLabEncoding* e);

// Converts to `via` and from there to the target; on failure the part built
// is ended and the caller keeps `u`.
RstRead* ConvertVia(RstRead* u, const RstColorType* via, const RstColorType* target, const RstLabEncoding* e) {
    RstCreationGuard guard(u);
    // Convert returns u itself when u already has the `via` type, hence the mid != u checks before
    // ending.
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

// Each case is either one direct node or a route through an intermediate type via ConvertVia. For
// example, grey to CMYK goes grey → reverse grey → CMYK, and L* to RGB goes L* → grey → RGB.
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
        switch (t) {
        case Kind::kYCbCr:
            return RstTransformColorMatrix::create(u, RgbToYCbCrMatrix(), target);
        case Kind::kHsl:
            return RstTransformColorRGBToHSL::create(u, target);
        case Kind::kGray:
            return RstTransformColorMatrix::create(u, RgbToGrayMatrix(), target);
        case Kind::kGrayReverse:
            return ConvertVia(u, gray, target, e);
        case Kind::kCmy:
            return RstReverseRGB::create(u, target);
        case Kind::kCmyk:
            return RgbToCmyk(u, target);
        case Kind::kItuLab:
            // ITU Lab uses the caller's encoding e, while plain Lab below uses the full-range
            // encoding. Both use a D50 white.
            return RstTransformColorSRGBToITULAB::create(u, e, kWhiteD50, target);
        case Kind::kLab:
            return RstTransformColorSRGBToITULAB::create(u, RstLabEncoding::full_range(), kWhiteD50, target);
        case Kind::kLstar:
            // RGB to L* goes through plain Lab and then keeps its channel 0.
            return ConvertVia(u, RstLABColorType::instance(), target, e);
        default:
            return NoConversion();
        }
    case Kind::kGray:
        if (t == Kind::kRgb)
            return RstTransformColorMatrix::create(u, GrayToRgbMatrix(), target);
        if (t == Kind::kGrayReverse)
            return RstReverseGray::create(u, target);
        if (t == Kind::kCmyk)
            return ConvertVia(u, RstGrayReverseColorType::instance(), target, e);
        if (t == Kind::kLstar)
            return LstarTable(u, true);
        return ConvertVia(u, rgb, target, e);
    case Kind::kGrayReverse:
        if (t == Kind::kGray)
            return RstReverseGray::create(u, target);
        if (t == Kind::kCmyk)
            return RstExtendChannel::create(u, 3, 4, target);
        return ConvertVia(u, gray, target, e);
    case Kind::kYCbCr:
        if (t == Kind::kRgb)
            return RstTransformColorYCbCrToRGBByIPP::create(u, target);
        // Keeps only channel 0, the luminance.
        if (t == Kind::kGray)
            return RstSelectChannel::create(u, 0, target);
        return ConvertVia(u, rgb, target, e);
    case Kind::kHsl:
        if (t == Kind::kRgb)
            return RstTransformColorHSLToRGB::create(u, target);
        return ConvertVia(u, rgb, target, e);
    case Kind::kCmy:
        if (t == Kind::kRgb)
            return RstReverseRGB::create(u, target);
        return ConvertVia(u, rgb, target, e);
    case Kind::kCmyk:
        if (t == Kind::kRgb)
            return RstTransformColorMatrix::create(u, CmykToRgbMatrix(), target);
        if (t == Kind::kGray)
            return RstTransformColorMatrix::create(u, CmykToGrayMatrix(), target);
        if (t == Kind::kGrayReverse)
            return RstTransformColorMatrix::create(u, CmykToGrayReverseMatrix(), target);
        return ConvertVia(u, rgb, target, e);
    case Kind::kItuLab:
        // ITU Lab to RGB goes through an MDLUT node built from the encoding, the D50 white and the
        // target. Plain Lab uses a direct node with the full-range encoding instead.
        if (t == Kind::kRgb)
            return RstTransformColorByMDLUT::create(u, RstMDLUTConversion{e, kWhiteD50, target}, 17);
        return ConvertVia(u, rgb, target, e);
    case Kind::kLab:
        if (t == Kind::kLstar)
            return RstSelectChannel::create(u, 0, target);
        if (t == Kind::kRgb)
            return RstTransformColorITULABToSRGB::create(u, RstLabEncoding::full_range(), kWhiteD50);
        return ConvertVia(u, rgb, target, e);
    case Kind::kLstar:
        if (t == Kind::kGray)
            return LstarTable(u, false);
        return ConvertVia(u, gray, target, e);
    default:
        return NoConversion();
    }
}

}  // namespace

RstRead* RstTransformColorTo::create(RstRead* upstream, const RstColorType* target,
                                     const RstLabEncoding* encoding) {
    // kNone covers both a null target and the base colour type.
    if (!upstream || KindOf(target) == Kind::kNone) {
        rst_report(RST_E_ARGUMENT, kCreate);
        return nullptr;
    }
    RstHeader h(upstream);
    // The same colour type adds no node.
    if (h.color_type == target)
        return upstream;
    // A null encoding falls back to the ITU default. The chosen encoding is passed to each step,
    // including the colormap side chain.
    const RstLabEncoding* e = encoding ? encoding : RstLabEncoding::itu_default();
    // A colormapped image has its colormap converted, not its pixels.
    if (h.colormap)
        return RstTransformColormapTo::create(upstream, target, e);
    return Convert(upstream, target, e);
}

// --- colormaps -------------------------------------------------------------

bool RunColormapChain(RstWrite* writer) {
    // Ends the writer on every return path, including after a failed write.
    struct EndOnExit {
        RstWrite* w;
        ~EndOnExit() { w->end(); }
    } end_on_exit{writer};
    // Writes until write returns 0. Success is then read from the writer's status.
    while (writer->write() != 0) {
    }
    return writer->status >= 1;
}

RstRead* RstTransformColormapTo::create(RstRead* upstream, const RstColorType* target,
                                        const RstLabEncoding* encoding) {
    RstCreationGuard guard(upstream);
    // An upstream whose header has no colormap is refused.
    if (!upstream || !RstHeader(upstream).colormap) {
        rst_report(RST_E_ARGUMENT, "RstTransformColormapTo::create()");
        return nullptr;
    }
    return rst_create_end(new (std::nothrow) RstTransformColormapTo(upstream, target, encoding), guard);
}

void RstTransformColormapTo::get_header(RstHeader& out) {
    // colormap_ is the colormap the side chain writes during initiate. The target type replaces
    // the upstream's.
    forward_get_header(out);
    out.colormap = colormap_;
    out.color_type = target_;
}

bool RstTransformColormapTo::initiate() {
    const char kInitiate[] = "RstTransformColormapTo::initiate()";
    RstHeader h(upstream());
    // A colormap missing at initiate is reported with the memory code.
    if (!h.colormap) {
        rst_report(RST_E_MEMORY, kInitiate);
        return false;
    }
    // The side chain: colormap as a one-line image, conversion, colormap writer.
    RstRead* reader = RstReadColormap::create(h);
    if (!reader)
        return false;
    // On an early return, ends the current tail of the side chain: first the reader, then the
    // converted node once it exists.
    struct EndUnlessTaken {
        RstRoot* node;
        ~EndUnlessTaken() {
            if (node)
                node->end();
        }
    } last{reader};
    // Recurses into the public create with the one-line colormap image as upstream. If that image
    // already has the target type, the reader itself comes back.
    RstRead* converted = RstTransformColorTo::create(reader, target_, encoding_);
    if (!converted)
        return false;
    last.node = converted;
    RstWrite* writer = RstWriteColormap::create(converted, colormap_);
    // A failure here leaves last.node set, so the converted chain is ended on return.
    if (!writer || !colormap_) {
        rst_report(RST_E_MEMORY, kInitiate);
        return false;
    }
    // Cleared before running, because from here RunColormapChain ends the writer whatever happens.
    last.node = nullptr;
    return RunColormapChain(writer);
}
