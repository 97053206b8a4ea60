// The edge list of an affine transform: for each output row the run of output
// pixels covered by the transformed source, and the fixed-point source
// position of the run's first pixel.
#pragma once

#include <cstdint>
#include <vector>

struct AffineMatrix {
    // 12-bit fixed point; maps a source position (x, y) to the output
    // position (m00 x + m01 y, m10 x + m11 y).
    int32_t m00, m01, m10, m11;
};

struct AffineEdgeList {
    std::vector<int64_t> left;   // first pixel of each row's run
    std::vector<int64_t> right;  // last-plus-one pixel
    std::vector<int32_t> start_x;  // source position of the run's first pixel
    std::vector<int32_t> start_y;
    int32_t step_x = 0;  // per output pixel along a row
    int32_t step_y = 0;
    uint32_t width = 0;
    uint32_t height = 0;
};

// The affine matrix of a rotation by `angle_degrees`.
AffineMatrix RotationMatrix(double angle_degrees);

enum class EdgeListResult { kOk, kNoMemory, kEmpty, kTooLarge };

// Builds the edge list for a source of width × height pixels. kEmpty when
// the output has no width or no height; kTooLarge when the output would not
// fit 32-bit sizes or the matrix is degenerate. Throws std::bad_alloc.
EdgeListResult BuildAffineEdgeList(uint32_t width, uint32_t height, const AffineMatrix& m,
                                   AffineEdgeList& out);
