// RstReverseChannel and its in-place 3 × 8-bit form.
#include "color/reverse_channel.h"

#include <cstring>
#include <new>

#include "pipeline/status.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace {

// Counts of 3 and 4 get the unrolled CtReverseChannelN, and every other count gets the generic
// loop.
template <typename T>
std::unique_ptr<ColorTransformer> MakeReverse(uint32_t channels) {
    if (channels == 3)
        return std::make_unique<CtReverseChannelN<T, 3>>();
    if (channels == 4)
        return std::make_unique<CtReverseChannelN<T, 4>>();
    return std::make_unique<CtReverseChannel<T>>(channels);
}

}  // namespace

RstRead* RstReverseChannel::create(RstRead* upstream, const RstColorType* color_type) {
    RstCreationGuard guard(upstream);
    if (!upstream) {
        rst_report(RST_E_ARGUMENT, "RstReverseChannel::create()");
        return nullptr;
    }
    RstHeader h(upstream);
    // One channel has nothing to reverse: no node.
    if (h.samples_per_pixel == 1) {
        // The upstream itself is the result, so the guard is disarmed.
        guard.disarm();
        return upstream;
    }
    // Three 8-bit unsigned channels take the in-place swap node and need no transformer.
    if (h.samples_per_pixel == 3 && h.bits_per_sample == 8 && h.sample_format == RST_SAMPLE_UINT) {
        RstRead* node = RstReverseChannel3UInt8::create(upstream);
        if (node)
            guard.disarm();
        return node;
    }
    std::unique_ptr<ColorTransformer> t;
    try {
        // Only these four combinations build a transformer; any other leaves t null and reports
        // RST_E_COLOR_COMBINATION.
        if (h.sample_format == RST_SAMPLE_UINT && h.bits_per_sample == 8)
            t = MakeReverse<UIntNBit<8>>(h.samples_per_pixel);
        else if (h.sample_format == RST_SAMPLE_UINT && h.bits_per_sample == 16)
            t = MakeReverse<UIntNBit<16>>(h.samples_per_pixel);
        else if (h.sample_format == RST_SAMPLE_FIXED && h.bits_per_sample == 32)
            t = MakeReverse<float>(h.samples_per_pixel);
        else if (h.sample_format == RST_SAMPLE_FIXED && h.bits_per_sample == 64)
            t = MakeReverse<double>(h.samples_per_pixel);
    } catch (const std::bad_alloc&) {
        rst_report(RST_E_MEMORY, "RstReverseChannel::create()");
        return nullptr;
    }
    if (!t) {
        rst_report(RST_E_COLOR_COMBINATION, "RstReverseChannel::create()");
        return nullptr;
    }
    return rst_create_end(new (std::nothrow) RstReverseChannel(upstream, std::move(t), color_type), guard);
}

// The swap routine is picked once per node from the running processor's features.
RstReverseChannel3UInt8::RstReverseChannel3UInt8(RstRead* upstream) : RstProcess(upstream), swap_(ChooseSwap()) {}

RstRead* RstReverseChannel3UInt8::create(RstRead* upstream) {
    RstCreationGuard guard(upstream);
    if (!upstream) {
        rst_report(RST_E_ARGUMENT, "RstReverseChannel3UInt8::create()");
        return nullptr;
    }
    RstHeader h(upstream);
    if (h.samples_per_pixel != 3 || h.sample_format != RST_SAMPLE_UINT || h.bits_per_sample != 8) {
        rst_report(RST_E_ARGUMENT, "RstReverseChannel3UInt8::create()");
        return nullptr;
    }
    return rst_create_end(new (std::nothrow) RstReverseChannel3UInt8(upstream), guard);
}

int32_t RstReverseChannel3UInt8::read(void* line) {
    const int32_t bytes = forward_read(line);
    if (bytes <= 0)
        return 0;
    // Only whole pixels are swapped and counted, so 10 bytes read give 9, with the last byte left
    // as it was.
    return int32_t(swap_(static_cast<uint8_t*>(line), size_t(bytes)));
}

// Bytes past the last whole pixel are left untouched and are not counted in the result.
size_t SwapFirstAndThirdBytesReference(uint8_t* line, size_t bytes) {
    const size_t pixels = bytes / 3;
    for (size_t i = 0; i < pixels; ++i) {
        uint8_t* p = line + 3 * i;
        const uint8_t t = p[0];
        p[0] = p[2];
        p[2] = t;
    }
    return pixels * 3;
}

size_t SwapFirstAndThirdBytesWords(uint8_t* line, size_t bytes) {
    // Four pixels (12 bytes) at a time.
    const size_t pixels = bytes / 3;
    size_t i = 0;
    // Each 12-byte block is copied out, rebuilt with the first and third byte of every pixel
    // exchanged, and copied back, so memcpy removes any alignment need; the 0 to 3 leftover pixels
    // go through the reference loop.
    for (; i + 4 <= pixels; i += 4) {
        uint8_t* p = line + 3 * i;
        uint8_t v[12];
        std::memcpy(v, p, 12);
        const uint8_t w[12] = {v[2], v[1], v[0], v[5], v[4], v[3], v[8], v[7], v[6], v[11], v[10], v[9]};
        std::memcpy(p, w, 12);
    }
    SwapFirstAndThirdBytesReference(line + 3 * i, (pixels - i) * 3);
    return pixels * 3;
}

#if defined(__x86_64__) || defined(__i386__)

// Sixteen pixels (48 bytes) per step: three loads, each output vector
// shuffled together from the inputs its bytes come from.
__attribute__((target("ssse3"))) size_t SwapFirstAndThirdBytesVector(uint8_t* line, size_t bytes) {
    const size_t pixels = bytes / 3;
    const __m128i a0 = _mm_setr_epi8(2, 1, 0, 5, 4, 3, 8, 7, 6, 11, 10, 9, 14, 13, 12, -1);
    const __m128i a1 = _mm_setr_epi8(-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 1);
    const __m128i b0 = _mm_setr_epi8(-1, 15, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1);
    const __m128i b1 = _mm_setr_epi8(0, -1, 4, 3, 2, 7, 6, 5, 10, 9, 8, 13, 12, 11, -1, 15);
    const __m128i b2 = _mm_setr_epi8(-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 0, -1);
    const __m128i c1 = _mm_setr_epi8(14, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1);
    const __m128i c2 = _mm_setr_epi8(-1, 3, 2, 1, 6, 5, 4, 9, 8, 7, 12, 11, 10, 15, 14, 13);
    size_t i = 0;
    // Sixteen pixels fill exactly three 16-byte vectors. An index of -1 in _mm_shuffle_epi8 writes
    // a zero byte, so ORing the shuffles of neighbouring input vectors assembles each output, and
    // leftover pixels fall through to the word loop.
    for (; i + 16 <= pixels; i += 16) {
        __m128i* p = reinterpret_cast<__m128i*>(line + 3 * i);
        const __m128i x = _mm_loadu_si128(p), y = _mm_loadu_si128(p + 1), z = _mm_loadu_si128(p + 2);
        _mm_storeu_si128(p, _mm_or_si128(_mm_shuffle_epi8(x, a0), _mm_shuffle_epi8(y, a1)));
        _mm_storeu_si128(p + 1, _mm_or_si128(_mm_or_si128(_mm_shuffle_epi8(x, b0), _mm_shuffle_epi8(y, b1)),
                                             _mm_shuffle_epi8(z, b2)));
        _mm_storeu_si128(p + 2, _mm_or_si128(_mm_shuffle_epi8(y, c1), _mm_shuffle_epi8(z, c2)));
    }
    SwapFirstAndThirdBytesWords(line + 3 * i, (pixels - i) * 3);
    return pixels * 3;
}

SwapFunction ChooseSwap() {
    // __builtin_cpu_supports tests the processor at run time, and the target attribute lets the
    // vector function use SSSE3 even when the rest of the build does not assume it.
    return __builtin_cpu_supports("ssse3") ? SwapFirstAndThirdBytesVector : SwapFirstAndThirdBytesWords;
}

#else

SwapFunction ChooseSwap() { return SwapFirstAndThirdBytesWords; }

#endif

size_t SwapFirstAndThirdBytes(uint8_t* line, size_t bytes) {
    // The function-local static is initialised once, on the first call, and C++ makes that
    // initialisation thread-safe.
    static const SwapFunction swap = ChooseSwap();
    return swap(line, bytes);
}
