// Fast tile kernels. Each equals its reference loop byte for byte; the tests
// compare them on random tiles. Sources need 16 bytes of readable slack after
// the last pixel of a tile.
#include "geometry/rotate90_tiles_fast.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#include <immintrin.h>
#endif

namespace {

inline uint32_t load_be32(const uint8_t* p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}

inline void store_be32(uint8_t* p, uint32_t v) {
    p[0] = uint8_t(v >> 24);
    p[1] = uint8_t(v >> 16);
    p[2] = uint8_t(v >> 8);
    p[3] = uint8_t(v);
}

// Transposes a 32×32 bit matrix held MSB first: afterwards bit 31-i of word j is
// what bit 31-j of word i was.
void transpose32(uint32_t a[32]) {
    uint32_t m = 0x0000FFFFu;
    for (unsigned j = 16; j != 0; j >>= 1, m ^= m << j) {
        for (unsigned k = 0; k < 32; k = (k + j + 1) & ~j) {
            uint32_t t = (a[k] ^ (a[k + j] >> j)) & m;
            a[k] ^= t;
            a[k + j] ^= t << j;
        }
    }
}

void bits_90_32(const RotateTileArgs& a) {
    uint32_t w[32];
    const uint8_t* s = a.src + a.src_x / 8;
    for (int k = 0; k < 32; ++k) w[k] = load_be32(s + size_t(31 - k) * a.src_pitch);
    transpose32(w);
    uint8_t* d = a.dst + a.dst_x / 8;
    for (int c = 0; c < 32; ++c) store_be32(d + size_t(c) * a.dst_pitch, w[c]);
}

void bits_270_32(const RotateTileArgs& a) {
    uint32_t w[32];
    const uint8_t* s = a.src + a.src_x / 8;
    for (int k = 0; k < 32; ++k) w[k] = load_be32(s + size_t(k) * a.src_pitch);
    transpose32(w);
    uint8_t* d = a.dst + a.dst_x / 8;
    for (int c = 0; c < 32; ++c) store_be32(d + size_t(31 - c) * a.dst_pitch, w[c]);
}

#if defined(__SSE2__)

inline __m128i load8(const uint8_t* p) { return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)); }
inline void store8(uint8_t* p, __m128i v) { _mm_storel_epi64(reinterpret_cast<__m128i*>(p), v); }

// Rows r[0..7] of 8 bytes in; out[c] = column c (8 bytes, row order) in the
// low half of col[c / 2] (even c) or the high half (odd c).
inline void transpose8x8(const __m128i r[8], __m128i col[4]) {
    __m128i t0 = _mm_unpacklo_epi8(r[0], r[1]);
    __m128i t1 = _mm_unpacklo_epi8(r[2], r[3]);
    __m128i t2 = _mm_unpacklo_epi8(r[4], r[5]);
    __m128i t3 = _mm_unpacklo_epi8(r[6], r[7]);
    __m128i u0 = _mm_unpacklo_epi16(t0, t1);
    __m128i u1 = _mm_unpackhi_epi16(t0, t1);
    __m128i u2 = _mm_unpacklo_epi16(t2, t3);
    __m128i u3 = _mm_unpackhi_epi16(t2, t3);
    col[0] = _mm_unpacklo_epi32(u0, u2);
    col[1] = _mm_unpackhi_epi32(u0, u2);
    col[2] = _mm_unpacklo_epi32(u1, u3);
    col[3] = _mm_unpackhi_epi32(u1, u3);
}

inline void store_columns(const __m128i col[4], uint8_t* const dst[8]) {
    for (int k = 0; k < 4; ++k) {
        store8(dst[2 * k], col[k]);
        store8(dst[2 * k + 1], _mm_unpackhi_epi64(col[k], col[k]));
    }
}

// Rows r[0..15] of 16 bytes in; out[c] = column c (16 bytes, row order).
__attribute__((always_inline)) inline void transpose16x16(const __m128i r[16], __m128i out[16]) {
    __m128i t[16], u[16];
    for (int k = 0; k < 8; ++k) {
        t[2 * k] = _mm_unpacklo_epi8(r[2 * k], r[2 * k + 1]);       // columns 0-7 of the row pair
        t[2 * k + 1] = _mm_unpackhi_epi8(r[2 * k], r[2 * k + 1]);   // columns 8-15
    }
    for (int q = 0; q < 4; ++q)   // rows 4q … 4q+3
        for (int h = 0; h < 2; ++h) {
            u[4 * q + 2 * h] = _mm_unpacklo_epi16(t[4 * q + h], t[4 * q + 2 + h]);       // columns 8h … 8h+3
            u[4 * q + 2 * h + 1] = _mm_unpackhi_epi16(t[4 * q + h], t[4 * q + 2 + h]);   // columns 8h+4 … 8h+7
        }
    for (int half = 0; half < 2; ++half)   // rows 8 half … 8 half + 7
        for (int g = 0; g < 4; ++g) {       // columns 4g … 4g+3
            t[8 * half + 2 * g] = _mm_unpacklo_epi32(u[8 * half + g], u[8 * half + 4 + g]);
            t[8 * half + 2 * g + 1] = _mm_unpackhi_epi32(u[8 * half + g], u[8 * half + 4 + g]);
        }
    for (int m = 0; m < 8; ++m) {   // columns 2m and 2m+1
        out[2 * m] = _mm_unpacklo_epi64(t[m], t[m + 8]);
        out[2 * m + 1] = _mm_unpackhi_epi64(t[m], t[m + 8]);
    }
}

// The 8 × 8 block of source rows i … i+7, columns c … c+7.
template <bool Ninety>
inline void bytes_block8(const RotateTileArgs& a, uint32_t i, uint32_t c) {
    const uint32_t b = a.block;
    __m128i r[8];
    // 90: source rows i+7 … i become output pixels B-8-i … B-1-i.
    for (int k = 0; k < 8; ++k) r[k] = load8(a.src + (Ninety ? i + 7 - k : i + k) * a.src_pitch + a.src_x + c);
    __m128i col[4];
    transpose8x8(r, col);
    uint8_t* dst[8];
    for (uint32_t k = 0; k < 8; ++k)
        dst[k] = Ninety ? a.dst + (c + k) * a.dst_pitch + a.dst_x + (b - 8 - i)
                        : a.dst + (b - 1 - c - k) * a.dst_pitch + a.dst_x + i;
    store_columns(col, dst);
}

// The 16 × 16 block of source rows i … i+15, columns c … c+15: one 16-byte
// store per output row.
template <bool Ninety>
inline void bytes_block16(const RotateTileArgs& a, uint32_t i, uint32_t c) {
    const uint32_t b = a.block;
    __m128i r[16], col[16];
    for (uint32_t k = 0; k < 16; ++k)
        r[k] = _mm_loadu_si128(
            reinterpret_cast<const __m128i*>(a.src + (Ninety ? i + 15 - k : i + k) * a.src_pitch + a.src_x + c));
    transpose16x16(r, col);
    for (uint32_t k = 0; k < 16; ++k) {
        uint8_t* d = Ninety ? a.dst + (c + k) * a.dst_pitch + a.dst_x + (b - 16 - i)
                            : a.dst + (b - 1 - c - k) * a.dst_pitch + a.dst_x + i;
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d), col[k]);
    }
}

// Blocks of 16 × 16 where they fit in the tile, 8 × 8 along the rest (the
// tile edge is a multiple of 8).
template <bool Ninety>
void bytes_sse2(const RotateTileArgs& a) {
    const uint32_t b = a.block;
    uint32_t i = 0;
    for (; i + 16 <= b; i += 16) {
        uint32_t c = 0;
        for (; c + 16 <= b; c += 16) bytes_block16<Ninety>(a, i, c);
        for (; c < b; c += 8) {
            bytes_block8<Ninety>(a, i, c);
            bytes_block8<Ninety>(a, i + 8, c);
        }
    }
    for (; i < b; i += 8)
        for (uint32_t c = 0; c < b; c += 8) bytes_block8<Ninety>(a, i, c);
}

#endif

// Three-byte pixels, four source columns (four output rows) at a time: one
// 16-byte load per source row feeds four output pixels. Each output row is
// written in increasing pixel order with 4-byte stores whose fourth byte the
// next pixel overwrites; the tile's last pixel in a row is stored with exactly
// 3 bytes so that nothing beyond the tile is touched. Loads read up to 4 bytes
// past the tile's last pixel (the strip buffer has slack for that).
#if defined(__SSE2__)
inline void store3(uint8_t* d, uint32_t v) {
    std::memcpy(d, &v, 3);
}
inline void store4(uint8_t* d, uint32_t v) { std::memcpy(d, &v, 4); }

template <bool Ninety>
void pixels3_sse2(const RotateTileArgs& a) {
    const uint32_t b = a.block;
    const uint8_t* s0 = a.src + size_t(a.src_x) * 3;
    for (uint32_t c = 0; c < b; c += 4) {
        uint8_t* d[4];
        for (int k = 0; k < 4; ++k) {
            size_t row = Ninety ? c + k : b - 1 - c - k;
            d[k] = a.dst + row * a.dst_pitch + size_t(a.dst_x) * 3;
        }
        for (uint32_t j = 0; j < b; ++j) {
            // Output pixel j comes from source row B-1-j (90) or j (270).
            const uint8_t* s = s0 + size_t(Ninety ? b - 1 - j : j) * a.src_pitch + size_t(c) * 3;
            __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s));
            uint32_t p0 = uint32_t(_mm_cvtsi128_si32(v));
            uint32_t p1 = uint32_t(_mm_cvtsi128_si32(_mm_srli_si128(v, 3)));
            uint32_t p2 = uint32_t(_mm_cvtsi128_si32(_mm_srli_si128(v, 6)));
            uint32_t p3 = uint32_t(_mm_cvtsi128_si32(_mm_srli_si128(v, 9)));
            const size_t o = size_t(j) * 3;
            if (j + 1 < b) {
                store4(d[0] + o, p0);
                store4(d[1] + o, p1);
                store4(d[2] + o, p2);
                store4(d[3] + o, p3);
            } else {
                store3(d[0] + o, p0);
                store3(d[1] + o, p1);
                store3(d[2] + o, p2);
                store3(d[3] + o, p3);
            }
        }
    }
}
#endif

// Three-byte pixels in 8 × 8 blocks (AVX2): each source row's 8 pixels are
// spread to 32-bit lanes, the block is transposed as 32-bit elements, and each
// output row's 8 pixels are packed back to 24 bytes and stored exactly. Loads
// read 8 bytes past a block's last pixel. Output rows are filled one after
// the other (8 at a time), so the rotated image is written in whole lines.
#if defined(__SSE2__)
__attribute__((target("avx2"), always_inline)) inline __m256i load_pixels3x8(const uint8_t* p) {
    const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    // Lane 0: bytes 0-15, lane 1: bytes 12-27; pixels 0-3 and 4-7 each start a lane.
    const __m256i lanes = _mm256_permutevar8x32_epi32(v, _mm256_setr_epi32(0, 1, 2, 3, 3, 4, 5, 6));
    const __m256i spread = _mm256_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1,   //
                                            0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1);
    return _mm256_shuffle_epi8(lanes, spread);
}

__attribute__((target("avx2"), always_inline)) inline void store_pixels3x8(uint8_t* d, __m256i v) {
    const __m256i pack = _mm256_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1,   //
                                          0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1);
    const __m256i packed = _mm256_permutevar8x32_epi32(_mm256_shuffle_epi8(v, pack),
                                                       _mm256_setr_epi32(0, 1, 2, 4, 5, 6, 7, 7));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d), _mm256_castsi256_si128(packed));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(d + 16), _mm256_extracti128_si256(packed, 1));
}

// Rows r[0..7] of eight 32-bit elements in; out[k] = column k.
__attribute__((target("avx2"), always_inline)) inline void transpose8x8_32(const __m256i r[8], __m256i out[8]) {
    __m256i t[8], u[8];
    for (int k = 0; k < 4; ++k) {
        t[2 * k] = _mm256_unpacklo_epi32(r[2 * k], r[2 * k + 1]);
        t[2 * k + 1] = _mm256_unpackhi_epi32(r[2 * k], r[2 * k + 1]);
    }
    for (int h = 0; h < 2; ++h) {   // rows 4h … 4h+3
        u[4 * h + 0] = _mm256_unpacklo_epi64(t[4 * h], t[4 * h + 2]);
        u[4 * h + 1] = _mm256_unpackhi_epi64(t[4 * h], t[4 * h + 2]);
        u[4 * h + 2] = _mm256_unpacklo_epi64(t[4 * h + 1], t[4 * h + 3]);
        u[4 * h + 3] = _mm256_unpackhi_epi64(t[4 * h + 1], t[4 * h + 3]);
    }
    for (int k = 0; k < 4; ++k) {
        out[k] = _mm256_permute2x128_si256(u[k], u[4 + k], 0x20);
        out[k + 4] = _mm256_permute2x128_si256(u[k], u[4 + k], 0x31);
    }
}

template <bool Ninety>
__attribute__((target("avx2"))) void pixels3_avx2(const RotateTileArgs& a) {
    const uint32_t b = a.block;
    const uint8_t* s0 = a.src + size_t(a.src_x) * 3;
    for (uint32_t c = 0; c < b; c += 8) {
        uint8_t* d[8];
        for (uint32_t k = 0; k < 8; ++k)
            d[k] = a.dst + size_t(Ninety ? c + k : b - 1 - c - k) * a.dst_pitch + size_t(a.dst_x) * 3;
        for (uint32_t i = 0; i < b; i += 8) {
            __m256i r[8], col[8];
            // 90: source rows i+7 … i become output pixels B-8-i … B-1-i;
            // 270: rows i … i+7 become pixels i … i+7.
            for (uint32_t k = 0; k < 8; ++k)
                r[k] = load_pixels3x8(s0 + size_t(Ninety ? i + 7 - k : i + k) * a.src_pitch + size_t(c) * 3);
            transpose8x8_32(r, col);
            const size_t at = size_t(Ninety ? b - 8 - i : i) * 3;
            for (uint32_t k = 0; k < 8; ++k) store_pixels3x8(d[k] + at, col[k]);
        }
    }
}
#endif

}  // namespace

void rot_copy_streaming(uint8_t* dst, const uint8_t* src, size_t bytes) {
#if defined(__SSE2__)
    const size_t head = size_t(-reinterpret_cast<uintptr_t>(dst)) & 63;
    if (bytes < head + 64) {
        std::memcpy(dst, src, bytes);
        return;
    }
    std::memcpy(dst, src, head);
    size_t at = head;
    for (; at + 64 <= bytes; at += 64) {
        const __m128i* s = reinterpret_cast<const __m128i*>(src + at);
        __m128i* d = reinterpret_cast<__m128i*>(dst + at);
        const __m128i v0 = _mm_loadu_si128(s), v1 = _mm_loadu_si128(s + 1);
        const __m128i v2 = _mm_loadu_si128(s + 2), v3 = _mm_loadu_si128(s + 3);
        _mm_stream_si128(d, v0);
        _mm_stream_si128(d + 1, v1);
        _mm_stream_si128(d + 2, v2);
        _mm_stream_si128(d + 3, v3);
    }
    std::memcpy(dst + at, src + at, bytes - at);
#else
    std::memcpy(dst, src, bytes);
#endif
}

void rot_copy_streaming_done() {
#if defined(__SSE2__)
    _mm_sfence();
#endif
}

std::vector<RotateTileFn> rot_tile_kernels_fast(int bits_per_pixel, int angle, uint32_t block) {
    std::vector<RotateTileFn> kernels;
    if (bits_per_pixel == 1) {
        if (block == 32) kernels.push_back(angle == 90 ? bits_90_32 : bits_270_32);
        return kernels;
    }
#if defined(__SSE2__)
    if (bits_per_pixel == 24 && block % 8 == 0 && __builtin_cpu_supports("avx2"))
        kernels.push_back(angle == 90 ? pixels3_avx2<true> : pixels3_avx2<false>);
    if (bits_per_pixel == 24 && block % 4 == 0) kernels.push_back(angle == 90 ? pixels3_sse2<true> : pixels3_sse2<false>);
    if (bits_per_pixel == 8 && block % 8 == 0) kernels.push_back(angle == 90 ? bytes_sse2<true> : bytes_sse2<false>);
#endif
    return kernels;
}

RotateTileFn rot_tile_kernel_fast(int bits_per_pixel, int angle, uint32_t block) {
    const std::vector<RotateTileFn> kernels = rot_tile_kernels_fast(bits_per_pixel, angle, block);
    return kernels.empty() ? nullptr : kernels.front();
}
