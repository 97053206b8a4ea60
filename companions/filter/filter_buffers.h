// Scratch memory of the band kernels, kept from band to band: the bands of a
// page reuse the lines, rows and resampler of the previous band instead of
// allocating them again (fresh heap pages are costly to touch under Wine).
#ifndef K240_FILTER_FILTER_BUFFERS_H
#define K240_FILTER_FILTER_BUFFERS_H

#include <cstdint>
#include <memory>
#include <vector>

#include "filter/sharpness.h"
#include "imaging/resampler.h"

struct FilterBuffers {
    std::vector<uint8_t> greyLine;   // one line of grey values
    std::vector<uint8_t> values;     // one line of bilevel values
    SharpnessRows sharpness;         // sharpness: lines in rotation
    std::vector<uint8_t> bandCopy;   // the band as it was, for noise reduction and overlapping runs
    std::vector<int32_t> columns;    // bilevel zoom: source column per output pixel
    std::vector<float> row;          // one resampled output line

    // The resampler of the last zoom and the sizes it was built for; its
    // fetch reads the band that `zoomSource` and `zoomStride` describe.
    std::unique_ptr<Resampler> resampler;
    int32_t zoomSizes[5] = {0, 0, 0, 0, 0};   // source width, lines, output width, lines, channels
    bool zoomDeep = false;
    const uint8_t* zoomSource = nullptr;
    size_t zoomStride = 0;
};

#endif
