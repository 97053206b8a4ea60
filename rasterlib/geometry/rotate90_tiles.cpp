// Reference tile kernels and the choice of kernel.
#include "geometry/rotate90_tiles.h"

#include <cstring>

#include "geometry/rotate90_tiles_fast.h"

namespace {

// Pixels are packed most significant bit first: pixel x lies in byte x >> 3 at bit 7 - (x & 7).
// For x = 10 that is byte 1, shifted right by 5.
inline unsigned get_bit(const uint8_t* row, uint32_t x) { return (row[x >> 3] >> (7 - (x & 7))) & 1u; }

// Sets or clears only the bit of pixel x, so other pixels sharing its byte keep their values.
inline void put_bit(uint8_t* row, uint32_t x, unsigned v) {
    uint8_t mask = uint8_t(0x80u >> (x & 7));
    row[x >> 3] = v ? uint8_t(row[x >> 3] | mask) : uint8_t(row[x >> 3] & ~mask);
}

// These fix the pixel size at 1 or 3 bytes so that the reference loops fit the one-argument
// RotateTileFn type.
void ref_90_1(const RotateTileArgs& a) { rot_tile_bytes_90_ref(a, 1); }
void ref_90_3(const RotateTileArgs& a) { rot_tile_bytes_90_ref(a, 3); }
void ref_270_1(const RotateTileArgs& a) { rot_tile_bytes_270_ref(a, 1); }
void ref_270_3(const RotateTileArgs& a) { rot_tile_bytes_270_ref(a, 3); }

}  // namespace

// Copies one pixel at a time: source row i, pixel c goes to destination row c, pixel dst_x + B - 1
// - i. With B = 4, row 0 pixel 1 lands in row 1, pixel dst_x + 3.
void rot_tile_bytes_90_ref(const RotateTileArgs& a, int bytes) {
    const uint32_t b = a.block;
    for (uint32_t i = 0; i < b; ++i) {
        const uint8_t* s = a.src + i * a.src_pitch + size_t(a.src_x) * bytes;
        for (uint32_t c = 0; c < b; ++c)
            std::memcpy(a.dst + c * a.dst_pitch + size_t(a.dst_x + b - 1 - i) * bytes, s + size_t(c) * bytes,
                        size_t(bytes));
    }
}

// Source row i, pixel c goes to destination row B - 1 - c, pixel dst_x + i. With B = 4, row 0
// pixel 1 lands in row 2, pixel dst_x.
void rot_tile_bytes_270_ref(const RotateTileArgs& a, int bytes) {
    const uint32_t b = a.block;
    for (uint32_t i = 0; i < b; ++i) {
        const uint8_t* s = a.src + i * a.src_pitch + size_t(a.src_x) * bytes;
        for (uint32_t c = 0; c < b; ++c)
            std::memcpy(a.dst + (b - 1 - c) * a.dst_pitch + size_t(a.dst_x + i) * bytes, s + size_t(c) * bytes,
                        size_t(bytes));
    }
}

// src_x and dst_x are added to bit positions, not byte offsets, so a tile may begin inside a byte.
void rot_tile_bits_90_ref(const RotateTileArgs& a) {
    const uint32_t b = a.block;
    for (uint32_t i = 0; i < b; ++i) {
        const uint8_t* s = a.src + i * a.src_pitch;
        for (uint32_t c = 0; c < b; ++c) put_bit(a.dst + c * a.dst_pitch, a.dst_x + b - 1 - i, get_bit(s, a.src_x + c));
    }
}

void rot_tile_bits_270_ref(const RotateTileArgs& a) {
    const uint32_t b = a.block;
    for (uint32_t i = 0; i < b; ++i) {
        const uint8_t* s = a.src + i * a.src_pitch;
        for (uint32_t c = 0; c < b; ++c) put_bit(a.dst + (b - 1 - c) * a.dst_pitch, a.dst_x + i, get_bit(s, a.src_x + c));
    }
}

// A fast kernel is used only when allowed and rot_tile_kernel_fast returns one. Otherwise 1 bit
// takes the bit loops, 8 bits the 1-byte loops and any other depth the 3-byte loops; any angle
// other than 90 gets the 270 kernel.
RotateTileFn rot_tile_kernel(int bits_per_pixel, int angle, uint32_t block, bool allow_fast) {
    if (allow_fast) {
        if (RotateTileFn fast = rot_tile_kernel_fast(bits_per_pixel, angle, block)) return fast;
    }
    switch (bits_per_pixel) {
    case 1: return angle == 90 ? rot_tile_bits_90_ref : rot_tile_bits_270_ref;
    case 8: return angle == 90 ? ref_90_1 : ref_270_1;
    default: return angle == 90 ? ref_90_3 : ref_270_3;
    }
}
