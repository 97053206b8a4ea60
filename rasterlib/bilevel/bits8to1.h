// 8-bit single-channel to 1-bit: error diffusion (Floyd–Steinberg, left to
// right) and fixed threshold. Both keep width, height and colour type, set the
// bits per sample to 1, and let a 1-bit upstream through unchanged.
// Output lines: (width + 7) / 8 bytes, MSB first, a set bit is bright, the
// bits beyond the width are 0.
#pragma once

#include <cstdint>
#include <vector>

#include "pipeline/buffer.h"
#include "pipeline/node.h"

// Base of error-diffusion nodes.
class RstConvertBits8To1ED : public RstProcess {
public:
    void get_header(RstHeader& out) override;
    bool initiate() override;
    int32_t line_bytes() override { return int32_t((uint64_t(width_) + 7) / 8); }

protected:
    explicit RstConvertBits8To1ED(RstRead* upstream) : RstProcess(upstream) {}

    RstBuffer input_line_;
    uint32_t width_ = 0;
    uint32_t height_ = 0;
    uint32_t lines_read_ = 0;
};

// One line of diffusion: `in` holds `width` samples, `current` and `next` the
// width + 2 error cells (cell i + 1 belongs to pixel i); `out` gets the packed
// bits. Afterwards `next` holds the errors for the following line; what the
// kernel leaves in `current` is never read again.
using DiffuseLineFn = void (*)(const uint8_t* in, uint32_t width, int32_t* current, int32_t* next, uint8_t* out);

void diffuse_line_ref(const uint8_t* in, uint32_t width, int32_t* current, int32_t* next, uint8_t* out);
void diffuse_line_fast(const uint8_t* in, uint32_t width, int32_t* current, int32_t* next, uint8_t* out);

// Two consecutive lines at once, the same as diffuse_line_fast on `in0` with
// (e0, e1) and then on `in1` with (e1, e2): the second line runs one pixel
// behind the first, so the two dependency chains overlap. Only e2 is a
// result: most cells between the lines go over in registers, and what e1
// holds afterwards is not to be read.
void diffuse_two_lines_fast(const uint8_t* in0, const uint8_t* in1, uint32_t width, int32_t* e0, int32_t* e1,
                            int32_t* e2, uint8_t* out0, uint8_t* out1);

class RstConvertBits8To1EDType1 : public RstConvertBits8To1ED {
public:
    // No upstream: -2; a 1-bit upstream is returned as it is; otherwise 8 bits,
    // 1 channel, raw lines, no colormap, else -3.
    static RstRead* create(RstRead* upstream);

    bool initiate() override;
    int32_t read(void* line) override;
    void reset() override;

    // The line kernel in use; chosen when the node is built. Lines are
    // diffused in pairs with the two-line kernel unless `pairs` is false.
    DiffuseLineFn kernel = diffuse_line_fast;
    bool pairs = true;

private:
    explicit RstConvertBits8To1EDType1(RstRead* upstream) : RstConvertBits8To1ED(upstream) {}
    void clear_state();
    // Points `in` at the next upstream line (lent, or read into `own`);
    // false when fewer than `expected` bytes came.
    bool read_input(const uint8_t*& in, RstBuffer& own, int32_t expected, const uint8_t* out);

    RstBuffer errors_a_;
    RstBuffer errors_b_;
    RstBuffer errors_c_;
    int32_t* current_errors_ = nullptr;
    int32_t* next_errors_ = nullptr;
    int32_t* spare_errors_ = nullptr;
    // The second line of a pair, delivered by the following read.
    RstBuffer second_input_;
    RstBuffer pending_line_;
    bool pending_ = false;
};

// Packs `line_size` output bytes: bit 7-k of byte j is 1 when sample 8j+k is
// greater than the threshold. `in` holds line_size × 8 samples.
using ThresholdLineFn = void (*)(const uint8_t* in, uint32_t line_size, uint8_t threshold, uint8_t* out);

void threshold_line_ref(const uint8_t* in, uint32_t line_size, uint8_t threshold, uint8_t* out);
// The vector variants this processor runs, fastest first, and the reference last.
std::vector<ThresholdLineFn> threshold_line_variants();
// The fastest of them, chosen once.
ThresholdLineFn threshold_line_best();

class RstConvertBits8To1Threshold : public RstProcess {
public:
    // No upstream or threshold 255: -2; a 1-bit upstream is returned as it is;
    // otherwise 8 bits, 1 channel, no colormap, integer samples, raw lines, else -3.
    static RstRead* create(RstRead* upstream, uint8_t threshold);

    void get_header(RstHeader& out) override;
    bool initiate() override;
    int32_t read(void* line) override;
    int32_t skip(int32_t count) override { return forward_skip(count); }
    void reset() override { forward_reset(); }
    int32_t line_bytes() override { return int32_t(line_size_); }

    ThresholdLineFn kernel = threshold_line_best();

private:
    RstConvertBits8To1Threshold(RstRead* upstream, uint8_t threshold)
        : RstProcess(upstream), threshold_(threshold) {}

    uint8_t threshold_;
    RstBuffer input_line_;
    uint32_t line_size_ = 0;
};
