// Pieces shared by the AVX-512 loops of the one-pass sRGB to LAB transformer:
// the target, the byte permutes between pixels and planes, and a 256-entry
// byte table looked up by byte permutes.
#pragma once

#if defined(__x86_64__)

#include <immintrin.h>

#include <cstdint>

#define LAB_AVX512 __attribute__((target("avx512f,avx512bw,avx512dq,avx512vl,avx512vbmi")))

// Byte permutes between 16 interleaved 3-byte pixels and three planes of 16
// bytes (plane c at byte 16 c).
struct LabPermutes {
    uint8_t to_planes[64];
    uint8_t to_pixels[64];
};

constexpr LabPermutes MakeLabPermutes() {
    LabPermutes p{};
    for (int k = 0; k < 48; ++k) {
        p.to_planes[k] = uint8_t(3 * (k % 16) + k / 16);
        p.to_pixels[k] = uint8_t(16 * (k % 3) + k / 3);
    }
    return p;
}

constexpr LabPermutes kLabPermutes = MakeLabPermutes();

// 64 lookups in a 256-entry byte table: the low seven bits pick from two
// halves by two-register permutes, the top bit chooses the half.
LAB_AVX512 inline __m512i Lookup256(const uint8_t* table, __m512i index) {
    const __m512i low =
        _mm512_permutex2var_epi8(_mm512_loadu_si512(table), index, _mm512_loadu_si512(table + 64));
    const __m512i high =
        _mm512_permutex2var_epi8(_mm512_loadu_si512(table + 128), index, _mm512_loadu_si512(table + 192));
    return _mm512_mask_blend_epi8(_mm512_movepi8_mask(index), low, high);
}

#endif  // __x86_64__
