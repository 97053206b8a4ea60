// The one-pass 8-bit sRGB to LAB transformer.
#include "color/lab_fused.h"

#include <cfloat>
#include <cstring>

#include "color/clip_round.h"
#include "color/matrix_transformers.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace {

using T8 = UIntNBit<8>;
using T16 = UIntNBit<16>;

// With sums kept wider than doubles (x87) the list's own results depend on
// register allocation; only plain double rounding is reproduced here.
#if defined(FLT_EVAL_METHOD) && FLT_EVAL_METHOD == 0
constexpr bool kPlainDoubles = true;
#else
constexpr bool kPlainDoubles = false;
#endif

bool Shaped(const ColorTransformer* t, uint32_t in_bits, uint32_t out_bits) {
    return t && t->input_channels() == 3 && t->output_channels() == 3 && t->input_bits() == in_bits &&
           t->output_bits() == out_bits && t->input_format() == RST_SAMPLE_UINT &&
           t->output_format() == RST_SAMPLE_UINT;
}

}  // namespace

std::unique_ptr<ColorTransformer> CtSrgb8ToLab8::make(const TransformerList& list) {
    if (!kPlainDoubles || list.size() != 4 || !Shaped(list[0].get(), 8, 16) || !Shaped(list[1].get(), 16, 16) ||
        !Shaped(list[2].get(), 16, 16) || !Shaped(list[3].get(), 16, 8))
        return nullptr;
    const auto* xyz = dynamic_cast<const CtMatrix<T16, T16>*>(list[1].get());
    const auto* enc = dynamic_cast<const CtMatrix<T16, T8>*>(list[3].get());
    if (!xyz || !enc)
        return nullptr;
    std::unique_ptr<CtSrgb8ToLab8> t(new CtSrgb8ToLab8());

    // The gamma of every byte, from the gamma transformer itself.
    std::vector<uint8_t> ramp8(3 * 256);
    for (uint32_t v = 0; v < 256; ++v)
        for (uint32_t c = 0; c < 3; ++c)
            ramp8[3 * v + c] = uint8_t(v);
    std::vector<uint16_t> gamma(3 * 256);
    list[0]->transform(ramp8.data(), gamma.data(), 256);
    t->products_.assign(3 * 256 * 4, 0.0);
    for (uint32_t c = 0; c < 3; ++c)
        for (uint32_t v = 0; v < 256; ++v)
            for (uint32_t j = 0; j < 3; ++j)
                t->products_[(c * 256 + v) * 4 + j] = uint32_t(gamma[3 * v + c]) * xyz->coefficients()[3 * j + c];
    for (uint32_t j = 0; j < 3; ++j)
        t->xyz_constants_[j] = xyz->constants()[j];

    // The f table of every 16-bit value, from the f transformer itself.
    std::vector<uint16_t> ramp16(3 * 65536);
    for (uint32_t v = 0; v < 65536; ++v)
        for (uint32_t c = 0; c < 3; ++c)
            ramp16[3 * v + c] = uint16_t(v);
    std::vector<uint16_t> f(3 * 65536);
    list[2]->transform(ramp16.data(), f.data(), 65536);
    for (uint32_t c = 0; c < 3; ++c) {
        std::vector<uint16_t> table(65536);
        for (uint32_t v = 0; v < 65536; ++v)
            table[v] = f[3 * v + c];
        uint32_t at = uint32_t(t->f_tables_.size());
        for (uint32_t earlier = 0; earlier < c; ++earlier)
            if (std::memcmp(&t->f_tables_[t->f_offset_[earlier]], table.data(), 2 * 65536) == 0)
                at = t->f_offset_[earlier];
        if (at == t->f_tables_.size())
            t->f_tables_.insert(t->f_tables_.end(), table.begin(), table.end());
        t->f_offset_[c] = at;
    }

    for (uint32_t j = 0; j < 3; ++j) {
        for (uint32_t k = 0; k < 3; ++k)
            t->encoding_[j][k] = enc->coefficients()[3 * j + k];
        t->encoding_constants_[j] = enc->constants()[j];
    }
#if defined(__x86_64__) || defined(__i386__)
    __builtin_cpu_init();
    t->vector_ = __builtin_cpu_supports("avx2");
#endif
    return t;
}

void CtSrgb8ToLab8::transform_samples(const uint8_t* in, uint8_t* out, size_t count) const {
    if (!transform_vector(in, out, count))
        transform_reference(in, out, count);
}

void CtSrgb8ToLab8::transform_reference(const uint8_t* in, uint8_t* out, size_t count) const {
    const double* p0 = products_.data();
    const double* p1 = p0 + 256 * 4;
    const double* p2 = p1 + 256 * 4;
    const uint16_t* f0 = f_tables_.data() + f_offset_[0];
    const uint16_t* f1 = f_tables_.data() + f_offset_[1];
    const uint16_t* f2 = f_tables_.data() + f_offset_[2];
    const ClipRound<double, T16> store16;
    const ClipRound<double, T8> store8;
    for (size_t i = 0; i < count; ++i, in += 3, out += 3) {
        const double* a = p0 + 4 * size_t(in[0]);
        const double* b = p1 + 4 * size_t(in[1]);
        const double* c = p2 + 4 * size_t(in[2]);
        // The matrix loop's order of additions: constant, then inputs 0, 1, 2.
        const uint32_t x = store16(((xyz_constants_[0] + a[0]) + b[0]) + c[0]);
        const uint32_t y = store16(((xyz_constants_[1] + a[1]) + b[1]) + c[1]);
        const uint32_t z = store16(((xyz_constants_[2] + a[2]) + b[2]) + c[2]);
        const uint32_t fx = f0[x], fy = f1[y], fz = f2[z];
        for (int j = 0; j < 3; ++j) {
            double acc = encoding_constants_[j];
            acc = acc + fx * encoding_[j][0];
            acc = acc + fy * encoding_[j][1];
            acc = acc + fz * encoding_[j][2];
            out[j] = store8(acc);
        }
    }
}

#if defined(__x86_64__) || defined(__i386__)

namespace {

struct LabVectorTables {
    const double* products;  // 3 × 256 × 4
    const uint16_t* f[3];
    double xyz_constants[4];
    double encoding_columns[3][4];  // column k: the weights of input k in rows 0..2
    double encoding_constants[4];
};

// Each lane holds one of the three sums of a stage, formed by the same
// additions in the same order as the scalar loop; the clip (maximum with 0
// also turns NaN into 0, minimum with the top) and the round half up then
// truncation match the scalar store. No fused multiply-add is enabled here,
// so every product is rounded on its own as in the scalar loop.
__attribute__((target("avx2"))) void LabAvx2(const LabVectorTables& t, const uint8_t* in, uint8_t* out,
                                             size_t count) {
    const __m256d k = _mm256_setr_pd(t.xyz_constants[0], t.xyz_constants[1], t.xyz_constants[2], 0);
    const __m256d e0 = _mm256_loadu_pd(t.encoding_columns[0]);
    const __m256d e1 = _mm256_loadu_pd(t.encoding_columns[1]);
    const __m256d e2 = _mm256_loadu_pd(t.encoding_columns[2]);
    const __m256d ek = _mm256_loadu_pd(t.encoding_constants);
    const __m256d zero = _mm256_setzero_pd(), half = _mm256_set1_pd(0.5);
    const __m256d top16 = _mm256_set1_pd(65535.0), top8 = _mm256_set1_pd(255.0);
    const double* p0 = t.products;
    const double* p1 = p0 + 256 * 4;
    const double* p2 = p1 + 256 * 4;
    for (size_t i = 0; i < count; ++i, in += 3, out += 3) {
        __m256d s = _mm256_add_pd(k, _mm256_loadu_pd(p0 + 4 * size_t(in[0])));
        s = _mm256_add_pd(s, _mm256_loadu_pd(p1 + 4 * size_t(in[1])));
        s = _mm256_add_pd(s, _mm256_loadu_pd(p2 + 4 * size_t(in[2])));
        s = _mm256_min_pd(_mm256_max_pd(s, zero), top16);
        const __m128i xyz = _mm256_cvttpd_epi32(_mm256_add_pd(s, half));
        const __m256d fx = _mm256_set1_pd(double(uint32_t(t.f[0][_mm_cvtsi128_si32(xyz)])));
        const __m256d fy = _mm256_set1_pd(double(uint32_t(t.f[1][_mm_extract_epi32(xyz, 1)])));
        const __m256d fz = _mm256_set1_pd(double(uint32_t(t.f[2][_mm_extract_epi32(xyz, 2)])));
        __m256d e = _mm256_add_pd(ek, _mm256_mul_pd(fx, e0));
        e = _mm256_add_pd(e, _mm256_mul_pd(fy, e1));
        e = _mm256_add_pd(e, _mm256_mul_pd(fz, e2));
        e = _mm256_min_pd(_mm256_max_pd(e, zero), top8);
        const __m128i lab = _mm256_cvttpd_epi32(_mm256_add_pd(e, half));
        out[0] = uint8_t(_mm_cvtsi128_si32(lab));
        out[1] = uint8_t(_mm_extract_epi32(lab, 1));
        out[2] = uint8_t(_mm_extract_epi32(lab, 2));
    }
}

}  // namespace

bool CtSrgb8ToLab8::transform_vector(const uint8_t* in, uint8_t* out, size_t count) const {
    if (!vector_)
        return false;
    LabVectorTables t{};
    t.products = products_.data();
    for (int c = 0; c < 3; ++c) {
        t.f[c] = f_tables_.data() + f_offset_[c];
        t.xyz_constants[c] = xyz_constants_[c];
        t.encoding_constants[c] = encoding_constants_[c];
        for (int j = 0; j < 3; ++j)
            t.encoding_columns[c][j] = encoding_[j][c];
    }
    LabAvx2(t, in, out, count);
    return true;
}

#else

bool CtSrgb8ToLab8::transform_vector(const uint8_t*, uint8_t*, size_t) const { return false; }

#endif
