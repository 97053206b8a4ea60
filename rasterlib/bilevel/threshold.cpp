// Fixed threshold from 8-bit grey to 1 bit: a sample greater than the threshold
// gives a set bit; equal or below, a clear bit.
#include <cstring>
#include <new>

#include "bilevel/bits8to1.h"
#include "pipeline/status.h"
#include "pipeline/stream_decorator.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

// --- line kernels ----------------------------------------------------------

void threshold_line_ref(const uint8_t* in, uint32_t line_size, uint8_t threshold, uint8_t* out) {
    for (uint32_t j = 0; j < line_size; ++j) {
        unsigned b = 0;
        for (int k = 0; k < 8; ++k) b = (b << 1) | (in[8 * j + k] > threshold);
        out[j] = uint8_t(b);
    }
}

#if defined(__x86_64__) || defined(__i386__)
namespace {

// Sixteen samples per step: one signed compare (both sides biased by 128) and a
// byte mask whose bit order is mirrored per byte to put the first sample first.
__attribute__((target("sse2"))) void threshold_line_sse2(const uint8_t* in, uint32_t line_size, uint8_t threshold,
                                                         uint8_t* out) {
    const uint8_t* mirror = rst_bit_reverse_table();
    const __m128i bias = _mm_set1_epi8(char(0x80));
    const __m128i t = _mm_set1_epi8(char(threshold ^ 0x80));
    uint32_t j = 0;
    for (; j + 2 <= line_size; j += 2) {
        __m128i v = _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 8 * j)), bias);
        unsigned mask = unsigned(_mm_movemask_epi8(_mm_cmpgt_epi8(v, t)));
        out[j] = mirror[mask & 0xff];
        out[j + 1] = mirror[mask >> 8];
    }
    if (j < line_size) threshold_line_ref(in + 8 * j, line_size - j, threshold, out + j);
}

// The samples of each group of 8 in reverse order, one row per 128-bit
// lane: the compare mask then has the first sample of a group in the top
// bit of its byte.
constexpr int8_t kReverseEights[64] = {7, 6, 5, 4, 3, 2, 1, 0, 15, 14, 13, 12, 11, 10, 9, 8,  //
                                       7, 6, 5, 4, 3, 2, 1, 0, 15, 14, 13, 12, 11, 10, 9, 8,  //
                                       7, 6, 5, 4, 3, 2, 1, 0, 15, 14, 13, 12, 11, 10, 9, 8,  //
                                       7, 6, 5, 4, 3, 2, 1, 0, 15, 14, 13, 12, 11, 10, 9, 8};

// Thirty-two samples per step.
__attribute__((target("avx2"))) void threshold_line_avx2(const uint8_t* in, uint32_t line_size, uint8_t threshold,
                                                         uint8_t* out) {
    const __m256i reverse = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(kReverseEights));
    const __m256i bias = _mm256_set1_epi8(char(0x80));
    const __m256i t = _mm256_set1_epi8(char(threshold ^ 0x80));
    uint32_t j = 0;
    for (; j + 4 <= line_size; j += 4) {
        const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + 8 * j));
        const __m256i above = _mm256_cmpgt_epi8(_mm256_xor_si256(_mm256_shuffle_epi8(v, reverse), bias), t);
        const uint32_t bits = uint32_t(_mm256_movemask_epi8(above));
        std::memcpy(out + j, &bits, 4);
    }
    if (j < line_size) threshold_line_sse2(in + 8 * j, line_size - j, threshold, out + j);
}

// GCC 12 takes the deliberately undefined source operand inside its AVX-512
// intrinsics for an uninitialised variable.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

// Sixty-four samples per step, the last partial step through masked loads.
__attribute__((target("avx512f,avx512bw"))) void threshold_line_avx512(const uint8_t* in, uint32_t line_size,
                                                                        uint8_t threshold, uint8_t* out) {
    const __m512i reverse = _mm512_loadu_si512(kReverseEights);
    const __m512i t = _mm512_set1_epi8(char(threshold));
    uint32_t j = 0;
    for (; j + 8 <= line_size; j += 8) {
        const __m512i v = _mm512_loadu_si512(in + 8 * j);
        const uint64_t bits = _mm512_cmpgt_epu8_mask(_mm512_shuffle_epi8(v, reverse), t);
        std::memcpy(out + j, &bits, 8);
    }
    if (j < line_size) threshold_line_avx2(in + 8 * j, line_size - j, threshold, out + j);
}

#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

}  // namespace

std::vector<ThresholdLineFn> threshold_line_variants() {
    std::vector<ThresholdLineFn> variants;
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw"))
        variants.push_back(threshold_line_avx512);
    if (__builtin_cpu_supports("avx2")) variants.push_back(threshold_line_avx2);
    if (__builtin_cpu_supports("sse2")) variants.push_back(threshold_line_sse2);
    variants.push_back(threshold_line_ref);
    return variants;
}
#else
std::vector<ThresholdLineFn> threshold_line_variants() { return {threshold_line_ref}; }
#endif

ThresholdLineFn threshold_line_best() {
    static const ThresholdLineFn best = threshold_line_variants().front();
    return best;
}

// --- the node --------------------------------------------------------------

RstRead* RstConvertBits8To1Threshold::create(RstRead* upstream, uint8_t threshold) {
    RstCreationGuard guard(upstream);
    if (!upstream || threshold == 255) {
        rst_report(RST_E_ARGUMENT, "RstConvertBits8To1Threshold::create()");
        return nullptr;
    }
    RstHeader h(upstream);
    // Already bilevel: no node is added.
    if (h.bits_per_sample == 1) return rst_create_end(upstream, guard);
    if (h.bits_per_sample != 8 || h.samples_per_pixel != 1 || h.colormap || h.sample_format != RST_SAMPLE_UINT ||
        h.line_format != RST_LINE_RAW) {
        rst_report(RST_E_FORMAT, "RstConvertBits8To1Threshold::create()");
        return nullptr;
    }
    return rst_create_end<RstRead>(new (std::nothrow) RstConvertBits8To1Threshold(upstream, threshold), guard);
}

void RstConvertBits8To1Threshold::get_header(RstHeader& out) {
    forward_get_header(out);
    out.bits_per_sample = 1;
}

bool RstConvertBits8To1Threshold::initiate() {
    RstHeader h(upstream());
    uint64_t size = (uint64_t(h.samples_per_pixel) * h.width + 7) / 8;
    int32_t up_line = upstream()->line_bytes();
    // Whole groups of 8 samples, so the packing loop needs no bounds test; and
    // never less than the upstream writes.
    uint64_t bytes = size * 8 > uint64_t(up_line > 0 ? up_line : 0) ? size * 8 : uint64_t(up_line);
    if (size > 0x7fffffffu || !input_line_.allocate(bytes)) {
        rst_report(RST_E_MEMORY, "RstConvertBits8To1Threshold::initiate()");
        return false;
    }
    line_size_ = uint32_t(size);
    if (size) std::memset(input_line_.data() + (size * 8 - 8), 0, 8);
    return true;
}

int32_t RstConvertBits8To1Threshold::read(void* line) {
    RstRead* up = upstream();
    const uint8_t* in = input_line_.data();
    const int32_t got = up->read_view(in, input_line_.data());
    if (got < up->line_bytes()) return 0;
    auto* out = static_cast<uint8_t*>(line);
    if (in == input_line_.data()) {
        kernel(in, line_size_, threshold_, out);
        return int32_t(line_size_);
    }
    // A lent line ends at the last sample: whole groups of 8 are packed
    // where they lie, a partial last group from a copy padded with zeros.
    const uint32_t whole = uint32_t(got) / 8 < line_size_ ? uint32_t(got) / 8 : line_size_;
    if (in + got > out && in < out + line_size_) {
        // Lent from the memory the output goes to: packed from a copy.
        std::memcpy(input_line_.data(), in, size_t(got));
        kernel(input_line_.data(), line_size_, threshold_, out);
        return int32_t(line_size_);
    }
    kernel(in, whole, threshold_, out);
    if (whole < line_size_) {
        uint8_t tail[8] = {};
        std::memcpy(tail, in + size_t(whole) * 8, size_t(got) - size_t(whole) * 8);
        threshold_line_ref(tail, 1, threshold_, out + whole);
    }
    return int32_t(line_size_);
}
