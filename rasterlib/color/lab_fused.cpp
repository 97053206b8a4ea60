// The one-pass 8-bit sRGB to LAB transformer.
#include "color/lab_fused.h"

#include <cfloat>
#include <cstring>

#include "color/clip_round.h"
#include "color/lab_avx512.h"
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
            for (uint32_t half = 0; half < 2; ++half)
                t->gamma_bytes_[c][half][v] = uint8_t(gamma[3 * v + c] >> (8 * half));
    for (uint32_t c = 0; c < 3; ++c)
        for (uint32_t v = 0; v < 256; ++v)
            for (uint32_t j = 0; j < 3; ++j)
                t->products_[(c * 256 + v) * 4 + j] = uint32_t(gamma[3 * v + c]) * xyz->coefficients()[3 * j + c];
    for (uint32_t j = 0; j < 3; ++j) {
        t->xyz_constants_[j] = xyz->constants()[j];
        for (uint32_t c = 0; c < 3; ++c)
            t->xyz_[j][c] = xyz->coefficients()[3 * j + c];
    }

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
    t->f_tables_.push_back(0);

    for (uint32_t j = 0; j < 3; ++j) {
        for (uint32_t k = 0; k < 3; ++k)
            t->encoding_[j][k] = enc->coefficients()[3 * j + k];
        t->encoding_constants_[j] = enc->constants()[j];
    }
#if defined(__x86_64__) || defined(__i386__)
    __builtin_cpu_init();
    t->avx2_ = __builtin_cpu_supports("avx2");
#endif
#if defined(__x86_64__)
    t->avx512_ = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
                 __builtin_cpu_supports("avx512dq") && __builtin_cpu_supports("avx512vl") &&
                 __builtin_cpu_supports("avx512vbmi");
#endif
    LabMatrix xyz_matrix{}, encoding_matrix{};
    uint16_t gamma_of[3][256];
    for (uint32_t j = 0; j < 3; ++j) {
        for (uint32_t c = 0; c < 3; ++c) {
            xyz_matrix.w[j][c] = t->xyz_[j][c];
            encoding_matrix.w[j][c] = t->encoding_[j][c];
        }
        xyz_matrix.k[j] = t->xyz_constants_[j];
        encoding_matrix.k[j] = t->encoding_constants_[j];
    }
    for (uint32_t c = 0; c < 3; ++c)
        for (uint32_t v = 0; v < 256; ++v)
            gamma_of[c][v] = gamma[3 * v + c];
    t->screened_ = t->avx512_ && MakeLabScreen(xyz_matrix, encoding_matrix, gamma_of, t->screen_);
    t->loop_ = t->screened_ ? Loop::kAvx512Screened
               : t->avx512_ ? Loop::kAvx512
               : t->avx2_   ? Loop::kAvx2
                            : Loop::kPlain;
    return t;
}

void CtSrgb8ToLab8::transform_samples(const uint8_t* in, uint8_t* out, size_t count) const {
    if (!transform_with(loop_, in, out, count))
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
    const uint8_t (*gamma_bytes)[2][256];  // per channel: low bytes, high bytes
    const uint16_t* f[3];
    double xyz_constants[4];
    double xyz[3][3];               // row j, input k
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

#if defined(__x86_64__)

// GCC 12 takes the deliberately undefined source operand inside its AVX-512
// intrinsics for an uninitialised variable.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

// Explicit rounding keeps the compiler from fusing a product into the sum
// that follows (the scalar loop rounds both).
constexpr int kNearest = _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC;

// The 16-bit gamma of the sixteen samples of plane C, as 32-bit integers.
template <int C>
LAB_AVX512 inline __m512i Gamma(const uint8_t (&bytes)[2][256], __m512i planes) {
    const __m512i low = _mm512_cvtepu8_epi32(_mm512_extracti32x4_epi32(Lookup256(bytes[0], planes), C));
    const __m512i high = _mm512_cvtepu8_epi32(_mm512_extracti32x4_epi32(Lookup256(bytes[1], planes), C));
    return _mm512_or_si512(low, _mm512_slli_epi32(high, 8));
}

// One row of a stage for eight pixels: ((k + w0 x0) + w1 x1) + w2 x2,
// clipped to 0..top, plus one half, truncated, as the scalar loop stores it.
// A zero weight adds an exact zero there, so its term is left out.
struct Row {
    __m512d k, w[3], top;
    bool used[3];
};

LAB_AVX512 inline __m256i Sum(const Row& r, const __m512d (&x)[3]) {
    __m512d s = r.k;
    for (int i = 0; i < 3; ++i)
        if (r.used[i])
            s = _mm512_add_round_pd(s, _mm512_mul_round_pd(x[i], r.w[i], kNearest), kNearest);
    s = _mm512_min_pd(_mm512_max_pd(s, _mm512_setzero_pd()), r.top);
    return _mm512_cvttpd_epi32(_mm512_add_round_pd(s, _mm512_set1_pd(0.5), kNearest));
}

LAB_AVX512 inline void MakeRows(const double (&w)[3][3], const double* k, double top, Row (&rows)[3]) {
    for (int j = 0; j < 3; ++j) {
        rows[j].k = _mm512_set1_pd(k[j]);
        rows[j].top = _mm512_set1_pd(top);
        for (int i = 0; i < 3; ++i) {
            rows[j].w[i] = _mm512_set1_pd(w[j][i]);
            rows[j].used[i] = w[j][i] != 0;
        }
    }
}

// The three rows of a stage for sixteen pixels, each result a 32-bit integer.
LAB_AVX512 inline void Stage(const Row (&rows)[3], const __m512i (&x)[3], __m512i (&result)[3]) {
    const __m512d low[3] = {_mm512_cvtepi32_pd(_mm512_castsi512_si256(x[0])),
                            _mm512_cvtepi32_pd(_mm512_castsi512_si256(x[1])),
                            _mm512_cvtepi32_pd(_mm512_castsi512_si256(x[2]))};
    const __m512d high[3] = {_mm512_cvtepi32_pd(_mm512_extracti64x4_epi64(x[0], 1)),
                             _mm512_cvtepi32_pd(_mm512_extracti64x4_epi64(x[1], 1)),
                             _mm512_cvtepi32_pd(_mm512_extracti64x4_epi64(x[2], 1))};
    for (int j = 0; j < 3; ++j)
        result[j] = _mm512_inserti64x4(_mm512_castsi256_si512(Sum(rows[j], low)), Sum(rows[j], high), 1);
}

// Sixteen pixels a step, every sum formed in the scalar loop's order in
// double lanes: the gammas looked up by byte permutes, the f values
// gathered, the products formed here (rounded as the product table's). The
// tail goes through masked loads and stores; a block reads its pixels before
// it writes them, so `out` may be `in`.
LAB_AVX512 void LabAvx512(const LabVectorTables& t, const uint8_t* in, uint8_t* out, size_t count) {
    const __m512i to_planes = _mm512_loadu_si512(kLabPermutes.to_planes);
    const __m512i to_pixels = _mm512_loadu_si512(kLabPermutes.to_pixels);
    const __m512i low16 = _mm512_set1_epi32(0xFFFF);
    double encoding[3][3];
    for (int j = 0; j < 3; ++j)
        for (int k = 0; k < 3; ++k)
            encoding[j][k] = t.encoding_columns[k][j];
    Row xyz_rows[3], lab_rows[3];
    MakeRows(t.xyz, t.xyz_constants, 65535.0, xyz_rows);
    MakeRows(encoding, t.encoding_constants, 255.0, lab_rows);
    // Blocks of four steps: the XYZ values of all four first, then their
    // gathers and encodings, so that the gathers of one block overlap.
    constexpr size_t kSteps = 4;
    for (size_t i = 0; i < count; i += 16 * kSteps, in += 48 * kSteps, out += 48 * kSteps) {
        const size_t pixels = count - i < 16 * kSteps ? count - i : 16 * kSteps;
        const size_t steps = (pixels + 15) / 16;
        __m512i xyz[kSteps][3];
        for (size_t k = 0; k < steps; ++k) {
            const size_t n = pixels - 16 * k < 16 ? pixels - 16 * k : 16;
            const __mmask64 bytes = (~__mmask64(0)) >> (64 - 3 * n);
            // Masked loads and stores are slow: whole ones where the line
            // goes on far enough.
            const __m512i pixels = count - i - 16 * k >= 22 ? _mm512_loadu_si512(in + 48 * k)
                                                             : _mm512_maskz_loadu_epi8(bytes, in + 48 * k);
            const __m512i planes = _mm512_permutexvar_epi8(to_planes, pixels);
            const __m512i gamma[3] = {Gamma<0>(t.gamma_bytes[0], planes), Gamma<1>(t.gamma_bytes[1], planes),
                                      Gamma<2>(t.gamma_bytes[2], planes)};
            Stage(xyz_rows, gamma, xyz[k]);
        }
        for (size_t k = 0; k < steps; ++k) {
            const size_t n = pixels - 16 * k < 16 ? pixels - 16 * k : 16;
            const __mmask64 bytes = (~__mmask64(0)) >> (64 - 3 * n);
            const __m512i f[3] = {_mm512_and_si512(_mm512_i32gather_epi32(xyz[k][0], t.f[0], 2), low16),
                                  _mm512_and_si512(_mm512_i32gather_epi32(xyz[k][1], t.f[1], 2), low16),
                                  _mm512_and_si512(_mm512_i32gather_epi32(xyz[k][2], t.f[2], 2), low16)};
            __m512i lab[3];
            Stage(lab_rows, f, lab);
            __m512i packed = _mm512_castsi128_si512(_mm512_cvtepi32_epi8(lab[0]));
            packed = _mm512_inserti32x4(packed, _mm512_cvtepi32_epi8(lab[1]), 1);
            packed = _mm512_inserti32x4(packed, _mm512_cvtepi32_epi8(lab[2]), 2);
            const __m512i pixels = _mm512_permutexvar_epi8(to_pixels, packed);
            if (n == 16) {
                _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 48 * k), _mm512_castsi512_si256(pixels));
                _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 48 * k + 32), _mm512_extracti32x4_epi32(pixels, 2));
            } else {
                _mm512_mask_storeu_epi8(out + 48 * k, bytes, pixels);
            }
        }
    }
}

#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

// The screened loop's way back to the plain loop for one pixel.
void ExactPixel(const void* context, const uint8_t* in, uint8_t* out) {
    static_cast<const CtSrgb8ToLab8*>(context)->transform_reference(in, out, 1);
}

#endif  // __x86_64__

}  // namespace

bool CtSrgb8ToLab8::transform_with(Loop loop, const uint8_t* in, uint8_t* out, size_t count) const {
    if (loop == Loop::kPlain) {
        transform_reference(in, out, count);
        return true;
    }
    if ((loop == Loop::kAvx2 && !avx2_) || (loop == Loop::kAvx512 && !avx512_) ||
        (loop == Loop::kAvx512Screened && !screened_))
        return false;
    LabVectorTables t{};
    t.products = products_.data();
    t.gamma_bytes = gamma_bytes_;
    for (int c = 0; c < 3; ++c) {
        t.f[c] = f_tables_.data() + f_offset_[c];
        t.xyz_constants[c] = xyz_constants_[c];
        t.encoding_constants[c] = encoding_constants_[c];
        for (int j = 0; j < 3; ++j) {
            t.encoding_columns[c][j] = encoding_[j][c];
            t.xyz[c][j] = xyz_[c][j];
        }
    }
#if defined(__x86_64__)
    if (loop == Loop::kAvx512Screened) {
        LabAvx512Screened(screen_, t.f, in, out, count, &ExactPixel, this);
        return true;
    }
    if (loop == Loop::kAvx512) {
        LabAvx512(t, in, out, count);
        return true;
    }
#endif
    LabAvx2(t, in, out, count);
    return true;
}

#else

bool CtSrgb8ToLab8::transform_with(Loop loop, const uint8_t* in, uint8_t* out, size_t count) const {
    if (loop != Loop::kPlain)
        return false;
    transform_reference(in, out, count);
    return true;
}

#endif
