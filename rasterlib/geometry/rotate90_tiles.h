// Tile kernels of the block quarter turns. A tile is B×B pixels; `src` and
// `dst` point at the tile's first row, pitches are bytes between rows, `x`
// arguments are pixel offsets into those rows.
//   90:  dst row c, pixel B-1-i  = src row i, pixel c
//   270: dst row B-1-c, pixel i  = src row i, pixel c
// The plain loops are the reference; fast variants, chosen once per node, must
// give identical bytes. Fast variants may read up to 16 bytes past a tile's
// last source pixel; they never write outside the tile.
#pragma once

#include <cstddef>
#include <cstdint>

struct RotateTileArgs {
    const uint8_t* src;
    size_t src_pitch;
    uint32_t src_x;
    uint8_t* dst;
    size_t dst_pitch;
    uint32_t dst_x;
    uint32_t block;
};

using RotateTileFn = void (*)(const RotateTileArgs&);

// Reference kernels: any block size; `bytes` 1 or 3 per pixel, or single bits.
void rot_tile_bytes_90_ref(const RotateTileArgs& a, int bytes);
void rot_tile_bytes_270_ref(const RotateTileArgs& a, int bytes);
void rot_tile_bits_90_ref(const RotateTileArgs& a);
void rot_tile_bits_270_ref(const RotateTileArgs& a);

// The kernel for this format, angle and block size: a fast one when there is
// one for them (and `allow_fast`), else a reference wrapper.
RotateTileFn rot_tile_kernel(int bits_per_pixel, int angle, uint32_t block, bool allow_fast);

// Copies `bytes` bytes, whole 64-byte lines of the destination with streaming
// stores (the lines are not read first and bypass the caches), the partial
// lines at either end with plain stores. Call rot_copy_streaming_done before
// the destination is read.
void rot_copy_streaming(uint8_t* dst, const uint8_t* src, size_t bytes);
void rot_copy_streaming_done();
