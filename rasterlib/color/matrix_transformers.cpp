// Choice of the matrix transformer class by kind (linear, affine, reducing)
// and shape (3×3, 3×1, 1×3 unrolled; any other general).
#include "color/matrix_transformers.h"

// Affine matrices never count; every coefficient and every row sum must lie in 0..1, so a row
// (0.3, 0.6, 0.2) fails on its sum 1.1. The negated comparisons also reject NaN.
bool IsReducingMatrix(const RstMatrix& m) {
    if (m.affine())
        return false;
    for (uint32_t r = 0; r < m.rows(); ++r) {
        double sum = 0.0;
        for (uint32_t c = 0; c < m.columns(); ++c) {
            const double v = m.at(r, c);
            if (!(v >= 0.0 && v <= 1.0))
                return false;
            sum += v;
        }
        if (!(sum >= 0.0 && sum <= 1.0))
            return false;
    }
    return true;
}

namespace {

// Only 3×3, 3×1 and 1×3 get the compile-time shape; e.g. 4 inputs and 3 outputs take the general
// class.
template <typename In, typename Out, template <typename, typename, unsigned, unsigned> class Fixed,
          template <typename, typename> class General>
std::unique_ptr<ColorTransformer> ByShape(const RstMatrix& m) {
    const uint32_t in = m.inputs();
    const uint32_t out = m.outputs();
    if (in == 3 && out == 3)
        return std::make_unique<Fixed<In, Out, 3, 3>>(m);
    if (in == 3 && out == 1)
        return std::make_unique<Fixed<In, Out, 3, 1>>(m);
    if (in == 1 && out == 3)
        return std::make_unique<Fixed<In, Out, 1, 3>>(m);
    return std::make_unique<General<In, Out>>(m);
}

}  // namespace

// Affine is tested first; a reducing matrix is linear by definition, and both linear kinds compute
// the same results.
template <typename In, typename Out>
std::unique_ptr<ColorTransformer> MakeMatrixTransformer(const RstMatrix& m) {
    if (m.affine())
        return ByShape<In, Out, CtMatrixAffineMToN, CtMatrixAffine>(m);
    if (IsReducingMatrix(m))
        return ByShape<In, Out, CtReduceMatrixLinearMToN, CtReduceMatrixLinear>(m);
    return ByShape<In, Out, CtMatrixLinearMToN, CtMatrixLinear>(m);
}

// The template is defined here, so each of the four sample pairs is instantiated explicitly; the
// swapped pairs are also what CtMatrix::inverse requests as MakeMatrixTransformer<Out, In>.
template std::unique_ptr<ColorTransformer> MakeMatrixTransformer<UIntNBit<8>, UIntNBit<8>>(const RstMatrix&);
template std::unique_ptr<ColorTransformer> MakeMatrixTransformer<UIntNBit<16>, UIntNBit<16>>(const RstMatrix&);
template std::unique_ptr<ColorTransformer> MakeMatrixTransformer<UIntNBit<16>, UIntNBit<8>>(const RstMatrix&);
template std::unique_ptr<ColorTransformer> MakeMatrixTransformer<UIntNBit<8>, UIntNBit<16>>(const RstMatrix&);

std::unique_ptr<ColorTransformer> MakeMatrixTransformer(uint32_t in_bits, uint32_t out_bits,
                                                        const RstMatrix& m) {
    if (in_bits == 8 && out_bits == 8)
        return MakeMatrixTransformer<UIntNBit<8>, UIntNBit<8>>(m);
    if (in_bits == 16 && out_bits == 16)
        return MakeMatrixTransformer<UIntNBit<16>, UIntNBit<16>>(m);
    if (in_bits == 16 && out_bits == 8)
        return MakeMatrixTransformer<UIntNBit<16>, UIntNBit<8>>(m);
    if (in_bits == 8 && out_bits == 16)
        return MakeMatrixTransformer<UIntNBit<8>, UIntNBit<16>>(m);
    // Any other pair, such as a 12-bit input, has no transformer.
    return nullptr;
}
