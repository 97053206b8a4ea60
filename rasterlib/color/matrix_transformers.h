// Matrix transformers: each output channel is a weighted sum of the input
// channels, plus a constant for affine matrices. 8-bit samples compute in
// 32-bit fixed point with 12 fraction bits, 16-bit ones in double.
#pragma once

#include <type_traits>
#include <vector>

#include "color/byte_lut_loops.h"
#include "color/clip_round.h"
#include "color/color_transformer.h"
#include "color/matrix.h"
#include "color/matrix_fast_paths.h"

// Conversion of the normalized matrix into the computation type of (In, Out),
// and the clip-then-round store of a result.
template <typename In, typename Out>
struct MatrixArithmetic;

template <>
struct MatrixArithmetic<UIntNBit<8>, UIntNBit<8>> {
    using T = int32_t;  // Fixed12 raw values
    static T coefficient(double v) { return TruncToInt32(v * 4096); }
    // The constant in 8-bit sample units.
    static T constant(double v) { return WrapMul(TruncToInt32(v * 4096), 255); }
    static T multiply_add(T acc, uint32_t sample, T coefficient) {
        return WrapAdd(acc, WrapMul(int32_t(sample), coefficient));
    }
    static uint8_t store(T acc) { return ClipRound<Fixed12, UIntNBit<8>>()(acc); }
};

// Double computation; Scale keeps the normalized meaning when the sample
// ranges differ, MaxOut is the output full scale.
template <typename Out, int ScaleNum, int ScaleDen>
struct DoubleMatrixArithmetic {
    using T = double;
    static constexpr double kMaxOut = SampleTraits<Out>::max_value;
    static T coefficient(double v) {
        if (ScaleNum == ScaleDen)
            return v;
        return v * (double(ScaleNum) / double(ScaleDen));
    }
    static T constant(double v) { return v * kMaxOut; }
    static T multiply_add(T acc, uint32_t sample, T coefficient) { return acc + sample * coefficient; }
    static typename SampleTraits<Out>::value_type store(T x) { return ClipRound<double, Out>()(x); }
};

template <>
struct MatrixArithmetic<UIntNBit<16>, UIntNBit<16>> : DoubleMatrixArithmetic<UIntNBit<16>, 1, 1> {};
// 255/65535 = 0.0038910505836575876
template <>
struct MatrixArithmetic<UIntNBit<16>, UIntNBit<8>> : DoubleMatrixArithmetic<UIntNBit<8>, 255, 65535> {};
template <>
struct MatrixArithmetic<UIntNBit<8>, UIntNBit<16>> : DoubleMatrixArithmetic<UIntNBit<16>, 257, 1> {};

template <typename In, typename Out>
class CtMatrix : public CtColorTransformerMToN<In, Out> {
public:
    using Arith = MatrixArithmetic<In, Out>;
    using T = typename Arith::T;
    using Base = CtColorTransformerMToN<In, Out>;
    using typename Base::InPtr;
    using typename Base::OutPtr;

    explicit CtMatrix(const RstMatrix& m)
        : Base(m.inputs(), m.outputs()),
          matrix_(m),
          coefficients_(size_t(m.inputs()) * m.outputs()),
          constants_(m.outputs(), T(0)) {
        for (uint32_t j = 0; j < m.outputs(); ++j) {
            for (uint32_t k = 0; k < m.inputs(); ++k)
                coefficients_[size_t(j) * m.inputs() + k] = Arith::coefficient(m.at(j, k));
            if (m.affine())
                constants_[j] = Arith::constant(m.at(j, m.inputs()));
        }
        prepare_fast_paths();
    }

    InverseResult inverse() const override;

    // The general per-pixel loop, kept as the reference for every shape.
    void transform_reference(InPtr in, OutPtr out, size_t count) const {
        const uint32_t m = this->input_channels_;
        const uint32_t n = this->output_channels_;
        for (size_t i = 0; i < count; ++i, in += m, out += n)
            for (uint32_t j = 0; j < n; ++j) {
                T acc = constants_[j];
                for (uint32_t k = 0; k < m; ++k)
                    acc = Arith::multiply_add(acc, in[k], coefficients_[size_t(j) * m + k]);
                out[j] = Arith::store(acc);
            }
    }

    // The fast loop chosen at construction for 8-bit samples; false when
    // the reference loop has to run. Every fast loop gives its bytes.
    bool transform_fast(InPtr in, OutPtr out, size_t count) const {
        if constexpr (kFixed8) {
            const uint32_t n = this->output_channels_;
            if (!single_input_table_.empty()) {
                const uint8_t* t = single_input_table_.data();
                if (n == 1) {
                    ByteLutBest()(t, in, out, count);
                } else {
                    for (size_t i = 0; i < count; ++i, out += n)
                        for (uint32_t j = 0; j < n; ++j)
                            out[j] = t[size_t(in[i]) * n + j];
                }
                return true;
            }
            if (this->input_channels_ == 3 && n == 1) {
                vector_3to1_(in, out, count, coefficients_.data(), constants_[0]);
                return true;
            }
            if (this->input_channels_ == 3 && n == 3) {
                if (vector_3to3_.row)
                    vector_3to3_.run(in, out, count, coefficients_.data(), constants_.data());
                else
                    Matrix3To3Fixed(in, out, count, coefficients_.data(), constants_.data());
                return true;
            }
        }
        return false;
    }

    void transform_samples(InPtr in, OutPtr out, size_t count) const override {
        if (!transform_fast(in, out, count))
            transform_reference(in, out, count);
    }

    // True for one 8-bit input and output whose every result is the sample
    // itself (weights that truncate to the identity in fixed point).
    bool maps_bytes_to_themselves() const {
        if (single_input_table_.size() != 256)
            return false;
        for (uint32_t v = 0; v < 256; ++v)
            if (single_input_table_[v] != v)
                return false;
        return true;
    }

    const RstMatrix& matrix() const { return matrix_; }
    const std::vector<T>& coefficients() const { return coefficients_; }
    const std::vector<T>& constants() const { return constants_; }

protected:
    static constexpr bool kFixed8 =
        std::is_same_v<In, UIntNBit<8>> && std::is_same_v<Out, UIntNBit<8>>;

    void prepare_fast_paths() {
        if constexpr (kFixed8) {
            // One input of 8 bits: every result tabulated by the reference loop.
            if (this->input_channels_ == 1) {
                const uint32_t n = this->output_channels_;
                single_input_table_.resize(size_t(256) * n);
                for (uint32_t v = 0; v < 256; ++v) {
                    const uint8_t sample = uint8_t(v);
                    transform_reference(&sample, &single_input_table_[size_t(v) * n], 1);
                }
            }
            if (this->input_channels_ == 3 && this->output_channels_ == 1) {
                const std::vector<Matrix3To1Loop> loops = Matrix3To1VectorLoops(coefficients_.data(), constants_[0]);
                vector_3to1_ = loops.empty() ? Matrix3To1Fixed : loops.front();
            }
            if (this->input_channels_ == 3 && this->output_channels_ == 3) {
                const std::vector<Matrix3To3Vector> loops =
                    Matrix3To3VectorLoops(coefficients_.data(), constants_.data());
                if (!loops.empty())
                    vector_3to3_ = loops.front();
            }
        }
    }

    RstMatrix matrix_;
    std::vector<T> coefficients_;  // row by row, N × M
    std::vector<T> constants_;     // N, zero for linear matrices
    std::vector<uint8_t> single_input_table_;
    Matrix3To1Loop vector_3to1_ = Matrix3To1Fixed;  // the fastest 3-to-1 loop
    Matrix3To3Vector vector_3to3_;                   // none: Matrix3To3Fixed
};

// Any M and N; the constants are zero.
template <typename In, typename Out>
class CtMatrixLinear : public CtMatrix<In, Out> {
public:
    using CtMatrix<In, Out>::CtMatrix;
    std::unique_ptr<ColorTransformer> clone() const override { return CloneTransformer(*this); }
};

template <typename In, typename Out>
class CtMatrixAffine : public CtMatrix<In, Out> {
public:
    using CtMatrix<In, Out>::CtMatrix;
    std::unique_ptr<ColorTransformer> clone() const override { return CloneTransformer(*this); }
};

// The common shapes with M and N fixed at compile time, loops unrolled.
template <typename In, typename Out, unsigned M, unsigned N, typename Kind>
class CtMatrixFixedShape : public Kind {
public:
    using Kind::Kind;
    using Arith = typename Kind::Arith;
    using T = typename Kind::T;
    void transform_samples(typename Kind::InPtr in, typename Kind::OutPtr out, size_t count) const override {
        if (this->transform_fast(in, out, count))
            return;
        T c[N][M];
        T k0[N];
        for (unsigned j = 0; j < N; ++j) {
            k0[j] = this->constants_[j];
            for (unsigned k = 0; k < M; ++k)
                c[j][k] = this->coefficients_[j * M + k];
        }
        for (size_t i = 0; i < count; ++i, in += M, out += N)
            for (unsigned j = 0; j < N; ++j) {
                T acc = k0[j];
                for (unsigned k = 0; k < M; ++k)
                    acc = Arith::multiply_add(acc, in[k], c[j][k]);
                out[j] = Arith::store(acc);
            }
    }
    std::unique_ptr<ColorTransformer> clone() const override { return CloneTransformer(*this); }
};

template <typename In, typename Out, unsigned M, unsigned N>
class CtMatrixLinearMToN : public CtMatrixFixedShape<In, Out, M, N, CtMatrixLinear<In, Out>> {
public:
    using CtMatrixFixedShape<In, Out, M, N, CtMatrixLinear<In, Out>>::CtMatrixFixedShape;
    std::unique_ptr<ColorTransformer> clone() const override { return CloneTransformer(*this); }
};

template <typename In, typename Out, unsigned M, unsigned N>
class CtMatrixAffineMToN : public CtMatrixFixedShape<In, Out, M, N, CtMatrixAffine<In, Out>> {
public:
    using CtMatrixFixedShape<In, Out, M, N, CtMatrixAffine<In, Out>>::CtMatrixFixedShape;
    std::unique_ptr<ColorTransformer> clone() const override { return CloneTransformer(*this); }
};

// Chosen for a reducing matrix (not affine, values in 0..1, row sums in
// 0..1); it computes exactly as its base.
template <typename In, typename Out>
class CtReduceMatrixLinear : public CtMatrixLinear<In, Out> {
public:
    using CtMatrixLinear<In, Out>::CtMatrixLinear;
    std::unique_ptr<ColorTransformer> clone() const override { return CloneTransformer(*this); }
};

template <typename In, typename Out, unsigned M, unsigned N>
class CtReduceMatrixLinearMToN : public CtMatrixLinearMToN<In, Out, M, N> {
public:
    using CtMatrixLinearMToN<In, Out, M, N>::CtMatrixLinearMToN;
    std::unique_ptr<ColorTransformer> clone() const override { return CloneTransformer(*this); }
};

bool IsReducingMatrix(const RstMatrix& m);

// The transformer of the matrix's kind and shape for (In, Out); throws
// std::bad_alloc when memory runs out. The matrix must have inputs and outputs.
template <typename In, typename Out>
std::unique_ptr<ColorTransformer> MakeMatrixTransformer(const RstMatrix& m);

// The same chosen by bits (8 or 16 each); null for other bit sizes.
std::unique_ptr<ColorTransformer> MakeMatrixTransformer(uint32_t in_bits, uint32_t out_bits,
                                                        const RstMatrix& m);

template <typename In, typename Out>
InverseResult CtMatrix<In, Out>::inverse() const {
    RstMatrix inv;
    if (!matrix_.inverse(inv))
        return {nullptr, kInverseNone};
    try {
        return {MakeMatrixTransformer<Out, In>(inv), kInverseOk};
    } catch (const std::bad_alloc&) {
        return {nullptr, kInverseNone};
    }
}
