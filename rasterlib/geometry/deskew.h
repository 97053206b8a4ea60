// Clipping and deskew of a scanned document: crop the box around it,
// straighten it by the skew its corners show, crop it again.
#pragma once

#include <cstdint>

#include "pipeline/node.h"

struct RstDeskewBox {
    int32_t left, top, right, bottom;  // inclusive
    // Distance from the box's left edge to where the document's corner
    // touches the top edge.
    int32_t top_corner_offset;
    // Distance from the box's top edge to where the document's corner
    // touches the left edge.
    int32_t left_corner_offset;
    int32_t method;  // resampling method of RstRotate (0..3)
};

// The geometry derived from a box: the skew to rotate by, the method used
// and the final crop in the rotated image.
struct RstDeskewGeometry {
    int64_t box_width, box_height;
    double skew_degrees;
    int32_t method;
    uint32_t crop_left, crop_top, crop_width, crop_height;
};

// False for a degenerate box (width or height below 2, or corner offsets that
// no rectangle inside the box can have).
bool ComputeDeskewGeometry(const RstDeskewBox& box, uint32_t bits_per_sample, RstDeskewGeometry& out);

class RstClipAndDeskew {
public:
    // RstClip to the box, RstRotate by the skew (no background: white), and
    // RstClip to the straightened document. `out_origin`, when given,
    // receives the left and top of the final crop. A degenerate box: -2
    // "RstRead* RstClipAndDeskew::create()"; the nodes report their own
    // failures. On failure the caller still owns the upstream.
    static RstRead* create(RstRead* upstream, const RstDeskewBox& box, uint32_t* out_origin = nullptr);
};
