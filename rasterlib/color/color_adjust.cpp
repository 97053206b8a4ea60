// RstColorAdjustment: the chains that apply an adjustment to grey, colour and
// colormapped images.
#include "color/color_adjust.h"

#include "color/color_constants.h"
#include "color/transform_color_matrix.h"
#include "color/transform_color_to.h"
#include "pipeline/raw_read.h"
#include "pipeline/raw_write.h"
#include "pipeline/status.h"

namespace {

// Shared by the reports of both create functions, including the null check of create_for_colormap.
const char kCreate[] = "RstColorAdjustment::create()";

// Ends the part of a chain built after `base` unless the chain is taken.
class PartialChain {
public:
    explicit PartialChain(RstRead* base) : base_(base), last_(base) {}
    ~PartialChain() {
        if (last_ != base_)
            last_->end();
    }
    void extend(RstRead* node) { last_ = node; }
    // Resetting last_ to base_ stops the destructor from ending anything: the caller now owns the
    // returned node.
    RstRead* take() {
        RstRead* n = last_;
        last_ = base_;
        return n;
    }
    RstRead* last() const { return last_; }

private:
    RstRead* base_;
    RstRead* last_;
};

}  // namespace

RstRead* RstColorAdjustment::create(RstRead* upstream, const ColorAdjustment& adjustment) {
    if (!upstream) {
        rst_report(RST_E_ARGUMENT, kCreate);
        return nullptr;
    }
    RstHeader h(upstream);
    if (h.colormap)
        return create_for_colormap(upstream, adjustment);

    if (h.samples_per_pixel == 1) {
        RstMatrix m = adjustment.lightness_matrix();
        // On reversed grey the adjustment acts on the non-reversed values.
        if (h.color_type == RstGrayReverseColorType::instance()) {
            // r maps x to 1 − x and is its own inverse, so r × m × r runs m on the non-reversed
            // value. With m adding 0.1 (a = 1, c = 0.1), a stored 0.7 becomes 1 − 0.7 + 0.1 = 0.4,
            // then 1 − 0.4 = 0.6.
            const RstMatrix r(2, 2, {-1, 1, 0, 1}, true);
            m = r * m * r;
        }
        return RstTransformColorMatrix::create(upstream, m, nullptr);
    }
    // Any count other than 1 or 3, zero included, is reported as an argument error.
    if (h.samples_per_pixel != 3) {
        rst_report(RST_E_ARGUMENT, "RstColorAdjustment::create() : channel No. must be 3 for color adjustment");
        return nullptr;
    }

    // Centre the chrominance, adjust, shift it back: H × F × G.
    RstMatrix f = adjustment.color_matrix();
    // g moves the working samples so the chrominance is centred on 0 before f; k moves them back
    // afterwards.
    RstMatrix g = RstMatrix::Identity(4, true);
    RstMatrix k = RstMatrix::Identity(4, true);
    const RstColorType* working;
    if (h.color_type && h.color_type->is_lab()) {
        working = RstLABColorType::instance();
        for (uint32_t row = 1; row <= 2; ++row) {
            // 128 in 8-bit units, in normalized form, so a and b are centred on 0.
            g.at(row, 3) = -128.0 / 255.0;
            k.at(row, 3) = 128.0 / 255.0;
        }
    } else {
        working = RstYCbCrColorType::instance();
        // The chrominance block of f is replaced by its cofactor matrix [[c22, −c21], [−c12,
        // c11]]; a block of the form [[p, −q], [q, p]] is left as it was.
        const double c11 = f.at(1, 1), c12 = f.at(1, 2), c21 = f.at(2, 1), c22 = f.at(2, 2);
        f.at(1, 1) = c22;
        f.at(2, 2) = c11;
        f.at(1, 2) = -c21;
        f.at(2, 1) = -c12;
        const RstMatrix& ycc = RgbToYCbCrMatrix();
        // g removes the constant offsets column of the RGB-to-YCbCr matrix; k restores it.
        for (uint32_t row = 0; row < 3; ++row) {
            g.at(row, 3) = -ycc.at(row, 3);
            k.at(row, 3) = ycc.at(row, 3);
        }
    }
    if (f.is_empty() || g.is_empty() || k.is_empty()) {
        rst_report(RST_E_MEMORY, kCreate);
        return nullptr;
    }
    // With column vectors g acts first, then f, then k, so a single matrix node applies all three.
    const RstMatrix total = k * f * g;
    if (total.is_empty()) {
        rst_report(RST_E_MEMORY, kCreate);
        return nullptr;
    }

    RstCreationGuard guard(upstream);
    // Any return before take() ends the nodes built so far, leaving only the upstream to the
    // caller.
    PartialChain chain(upstream);
    RstRead* node = RstTransformColorTo::create(chain.last(), working, RstLabEncoding::full_range());
    if (!node)
        return nullptr;
    chain.extend(node);
    node = RstTransformColorMatrix::create(chain.last(), total, nullptr);
    if (!node)
        return nullptr;
    chain.extend(node);
    node = RstTransformColorTo::create(chain.last(), h.color_type, RstLabEncoding::full_range());
    if (!node)
        return nullptr;
    chain.extend(node);
    guard.disarm();
    return chain.take();
}

RstRead* RstColorAdjustment::create_for_colormap(RstRead* upstream, const ColorAdjustment& adjustment) {
    const char kColormap[] = "RstColorAdjustment::create_for_colormap()";
    if (!upstream) {
        rst_report(RST_E_ARGUMENT, kCreate);
        return nullptr;
    }
    RstHeader h(upstream);
    RstColormapRef adjusted;
    {
        // The side chain: colormap as a one-line image, adjustment, writer.
        RstRead* reader = RstReadColormap::create(h);
        if (!reader)
            return nullptr;
        // A null base makes the destructor end the reader as well when a later step fails.
        PartialChain side(nullptr);
        side.extend(reader);
        RstRead* node = create(side.last(), adjustment);
        if (!node)
            return nullptr;
        side.extend(node);
        RstWrite* writer = RstWriteColormap::create(side.last(), adjusted);
        if (!writer || !adjusted) {
            rst_report(RST_E_MEMORY, kColormap);
            return nullptr;
        }
        // From here the side chain is no longer ended by side; running the writer processes the
        // whole colormap.
        side.take();
        if (!RunColormapChain(writer))
            return nullptr;
    }
    RstHeader replacement = h;
    replacement.colormap = adjusted;
    // Only the colormap in the header changes; the index samples pass through as they are.
    return RstReinterpret::create(upstream, replacement);
}
