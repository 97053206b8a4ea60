// The linear kernel over whole runs with vector integer arithmetic: the same
// products, sums, rounding and shifts as LinearKernel::eval, several
// channels or pixels per instruction.
#pragma once

#include <cstdint>

#include "geometry/affine_kernels.h"

// True when the processor has what the loop for `channels` needs: AVX2 for
// grey, SSE4.1 for 3 or 4 channels.
bool LinearVectorUsable(uint32_t channels);

// A run whose every position lies inside LinearKernel::range, `channels`
// being 1, 3 or 4. The bordered copy must have 8 bytes of slack after its
// last row (InitBorderedImage provides them).
void LinearRunVector(const BorderedImage& src, uint32_t channels, int32_t x, int32_t y, int32_t step_x,
                     int32_t step_y, uint8_t* out, int64_t count);

// The SSE4.1 loop for 3 or 4 channels, one pixel per step; LinearRunVector
// uses it for 4 channels, and for 3 when the processor lacks AVX2.
void LinearRunChannelsSse(const BorderedImage& src, uint32_t channels, int32_t x, int32_t y, int32_t step_x,
                          int32_t step_y, uint8_t* out, int64_t count);

// The linear kernel with AVX-512 byte permutes (VBMI), sixteen pixels per
// step, for 1, 3 or 4 channels; blocks whose taps spread too far go through
// LinearKernel::eval. True when the processor has it.
bool LinearPermuteUsable(uint32_t channels);
// A run whose every position lies inside LinearKernel::range.
void LinearRunPermute(const BorderedImage& src, uint32_t channels, int32_t x, int32_t y, int32_t step_x,
                      int32_t step_y, uint8_t* out, int64_t count);
