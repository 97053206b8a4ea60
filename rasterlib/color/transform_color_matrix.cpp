// RstTransformColorMatrix: validation, identity shortcut and the factories.
#include "color/transform_color_matrix.h"

#include <new>

#include "color/matrix_transformers.h"
#include "pipeline/status.h"

namespace {

// An affine matrix carries one extra row and column for the constant term, so it needs at least
// two of each to have a channel. The affine 4 × 5 CMYK-to-RGB matrix passes, while an affine 1 × 1
// fails.
bool HasChannels(const RstMatrix& m) {
    const uint32_t extra = m.affine() ? 1 : 0;
    return m.rows() > extra && m.columns() > extra;
}

std::unique_ptr<ColorTransformer> Make(const ColorOutputAttributes& attributes, const RstMatrix& matrix,
                                       uint32_t out_bits) {
    const uint32_t bits = attributes.output_bits();
    // Only 8- and 16-bit unsigned input is built. out_bits 0 means the output keeps the input's
    // bits.
    if (attributes.output_format() == RST_SAMPLE_UINT && (bits == 8 || bits == 16) && HasChannels(matrix)) {
        try {
            return MakeMatrixTransformer(bits, out_bits == 0 ? bits : out_bits, matrix);
        } catch (const std::bad_alloc&) {
            rst_report(RST_E_MEMORY, "RstTransformColorMatrix::create()");
            return nullptr;
        }
    }
    rst_report(RST_E_COLOR_COMBINATION, "RstTransformColorMatrix::create()");
    return nullptr;
}

}  // namespace

std::unique_ptr<ColorTransformer> RstTransformColorMatrix::create_transformer(
    const ColorOutputAttributes& attributes, const RstMatrix& matrix) {
    return Make(attributes, matrix, 0);
}

std::unique_ptr<ColorTransformer> RstTransformColorMatrix::create_transformer_16_to_8(
    const ColorOutputAttributes& attributes, const RstMatrix& matrix) {
    // Any input other than 16 bits is refused before Make is called.
    if (attributes.output_bits() != 16) {
        rst_report(RST_E_COLOR_COMBINATION, "RstTransformColorMatrix::create()");
        return nullptr;
    }
    return Make(attributes, matrix, 8);
}

RstRead* RstTransformColorMatrix::create(RstRead* upstream, const RstMatrix& matrix,
                                         const RstColorType* color_type) {
    // Checks run in order: arguments (-2), channel count against the matrix inputs (-2), then 0 or
    // 1 bits (-3). The bit sizes that Make refuses are reported last.
    RstCreationGuard guard(upstream);
    if (!upstream || !HasChannels(matrix)) {
        rst_report(RST_E_ARGUMENT, "RstTransformColorMatrix::create()");
        return nullptr;
    }
    RstHeader h(upstream);
    if (h.samples_per_pixel != matrix.inputs()) {
        rst_report(RST_E_ARGUMENT, "RstTransformColorMatrix::create()");
        return nullptr;
    }
    if (h.bits_per_sample <= 1) {
        rst_report(RST_E_FORMAT, "RstTransformColorMatrix::create()");
        return nullptr;
    }
    // An identity changes nothing: no node.
    if (matrix.is_identity()) {
        // The guard is disarmed because the upstream is itself the result.
        guard.disarm();
        return upstream;
    }
    std::unique_ptr<ColorTransformer> t = create_transformer(RstColorAttributes(upstream), matrix);
    // Nor does a grey matrix whose fixed-point weights give every sample
    // back unchanged (brightness 0 in the colour adjustment, for one).
    using Fixed8 = CtMatrix<UIntNBit<8>, UIntNBit<8>>;
    // Only an 8-to-8 fixed-point matrix transformer can match, so other sizes always get a node.
    const auto* fixed = dynamic_cast<const Fixed8*>(t.get());
    // The shortcut also requires the colour type to stay the same, because returning the upstream
    // keeps the upstream's header.
    if (fixed && fixed->maps_bytes_to_themselves() && (!color_type || color_type == h.color_type)) {
        guard.disarm();
        return upstream;
    }
    return rst_create_end(new (std::nothrow) RstTransformColorMatrix(upstream, std::move(t), color_type), guard);
}
