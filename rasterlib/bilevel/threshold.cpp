// Fixed threshold from 8-bit grey to 1 bit: a sample greater than the threshold
// gives a set bit; equal or below, a clear bit.
#include <cstring>
#include <new>

#include "bilevel/bits8to1.h"
#include "pipeline/status.h"
#include "pipeline/stream_decorator.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// --- line kernels ----------------------------------------------------------

void threshold_line_ref(const uint8_t* in, uint32_t line_size, uint8_t threshold, uint8_t* out) {
    for (uint32_t j = 0; j < line_size; ++j) {
        unsigned b = 0;
        for (int k = 0; k < 8; ++k) b = (b << 1) | (in[8 * j + k] > threshold);
        out[j] = uint8_t(b);
    }
}

#if defined(__SSE2__)
namespace {

// Sixteen samples per step: one signed compare (both sides biased by 128) and a
// byte mask whose bit order is mirrored per byte to put the first sample first.
void threshold_line_sse2(const uint8_t* in, uint32_t line_size, uint8_t threshold, uint8_t* out) {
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

}  // namespace
#endif

ThresholdLineFn threshold_line_best() {
#if defined(__SSE2__)
    return threshold_line_sse2;
#else
    return threshold_line_ref;
#endif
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
    if (up->read(input_line_.data()) < up->line_bytes()) return 0;
    kernel(input_line_.data(), line_size_, threshold_, static_cast<uint8_t*>(line));
    return int32_t(line_size_);
}
