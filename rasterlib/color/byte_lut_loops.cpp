// Byte table lookups: the reference, the unrolled loop and the AVX-512 loop.
#include "color/byte_lut_loops.h"

#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

void ByteLutReference(const uint8_t* table, const uint8_t* in, uint8_t* out, size_t count) {
    for (size_t i = 0; i < count; ++i)
        out[i] = table[in[i]];
}

void ByteLutUnrolled(const uint8_t* table, const uint8_t* in, uint8_t* out, size_t count) {
    // Twelve bytes per step, all looked up before any is stored (compilers
    // schedule this better than eight or sixteen here).
    size_t i = 0;
    for (; i + 12 <= count; i += 12) {
        uint8_t v[12];
        std::memcpy(v, in + i, 12);
        const uint8_t r[12] = {table[v[0]], table[v[1]], table[v[2]], table[v[3]],  table[v[4]],  table[v[5]],
                               table[v[6]], table[v[7]], table[v[8]], table[v[9]], table[v[10]], table[v[11]]};
        std::memcpy(out + i, r, 12);
    }
    ByteLutReference(table, in + i, out + i, count - i);
}

#if defined(__x86_64__) || defined(__i386__)

namespace {

// GCC 12 takes the deliberately undefined source operand inside its AVX-512
// intrinsics for an uninitialised variable.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

// Sixty-four bytes per step: the low seven bits of each byte pick from two
// 128-entry halves of the table by two-register byte permutes, the top bit
// chooses the half. The tail goes through masked loads and stores.
__attribute__((target("avx512f,avx512bw,avx512vbmi"))) void ByteLutAvx512(const uint8_t* table, const uint8_t* in,
                                                                           uint8_t* out, size_t count) {
    const __m512i t0 = _mm512_loadu_si512(table), t1 = _mm512_loadu_si512(table + 64);
    const __m512i t2 = _mm512_loadu_si512(table + 128), t3 = _mm512_loadu_si512(table + 192);
    size_t i = 0;
    for (; i + 64 <= count; i += 64) {
        const __m512i x = _mm512_loadu_si512(in + i);
        const __m512i low = _mm512_permutex2var_epi8(t0, x, t1);
        const __m512i high = _mm512_permutex2var_epi8(t2, x, t3);
        _mm512_storeu_si512(out + i, _mm512_mask_blend_epi8(_mm512_movepi8_mask(x), low, high));
    }
    if (i < count) {
        const __mmask64 rest = (~__mmask64(0)) >> (64 - (count - i));
        const __m512i x = _mm512_maskz_loadu_epi8(rest, in + i);
        const __m512i low = _mm512_permutex2var_epi8(t0, x, t1);
        const __m512i high = _mm512_permutex2var_epi8(t2, x, t3);
        _mm512_mask_storeu_epi8(out + i, rest, _mm512_mask_blend_epi8(_mm512_movepi8_mask(x), low, high));
    }
}

#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

}  // namespace

std::vector<ByteLutLoop> ByteLutLoops() {
    std::vector<ByteLutLoop> loops;
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
        __builtin_cpu_supports("avx512vbmi"))
        loops.push_back(ByteLutAvx512);
    loops.push_back(ByteLutUnrolled);
    return loops;
}

#else

std::vector<ByteLutLoop> ByteLutLoops() { return {ByteLutUnrolled}; }

#endif

ByteLutLoop ByteLutBest() {
    static const ByteLutLoop best = ByteLutLoops().front();
    return best;
}
