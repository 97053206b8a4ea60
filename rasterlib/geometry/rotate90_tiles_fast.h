// Fast tile kernels of the block quarter turns (16×16 and 8×8 byte
// transposes, 32×32 bit transposes); null when none fits the format and
// block size.
#pragma once

#include <vector>

#include "geometry/rotate90_tiles.h"

RotateTileFn rot_tile_kernel_fast(int bits_per_pixel, int angle, uint32_t block);
// Every fast kernel this processor can run for the format and block size,
// the preferred one first (tests compare each with the reference).
std::vector<RotateTileFn> rot_tile_kernels_fast(int bits_per_pixel, int angle, uint32_t block);
