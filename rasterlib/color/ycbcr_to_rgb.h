// Full-range (JPEG/JFIF) YCbCr to RGB of 8-bit pixels, Cb and Cr centred on 128.
#pragma once

#include <vector>

#include "pipeline/node.h"

class RstTransformColorYCbCrToRGBByIPP : public RstProcess {
public:
    // Null upstream or colour type: -2; run-length lines: -3; anything but 3
    // channels of 8-bit integers: -50.
    static RstRead* create(RstRead* upstream, const RstColorType* color_type);

    void get_header(RstHeader& out) override;
    // Converts the line in the caller's buffer; 0 when the upstream line is
    // not a whole line.
    int32_t read(void* line) override;
    int32_t skip(int32_t count) override { return forward_skip(count); }
    void reset() override { forward_reset(); }
    int32_t line_bytes() override { return forward_line_bytes(); }

private:
    RstTransformColorYCbCrToRGBByIPP(RstRead* upstream, const RstColorType* color_type)
        : RstProcess(upstream), color_type_(color_type), loop_(BestLoop()) {}
    static void (*BestLoop())(const uint8_t*, uint8_t*, size_t);
    const RstColorType* color_type_;
    void (*loop_)(const uint8_t*, uint8_t*, size_t);
};

// Converts `count` interleaved Y, Cb, Cr pixels to R, G, B; `out` may be
// `in` itself, not otherwise overlap it.
void YCbCrToRgb(const uint8_t* in, uint8_t* out, size_t count);
// The same in place.
void YCbCrToRgbInPlace(uint8_t* pixels, size_t count);

using YCbCrToRgbLoop = void (*)(const uint8_t* in, uint8_t* out, size_t count);
// The vector loops of the same conversion this processor runs, fastest
// first; empty when none applies.
std::vector<YCbCrToRgbLoop> YCbCrToRgbVectorLoops();
