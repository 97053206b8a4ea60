// Checks of run-length lines against their forms, shared by every run-length
// node: a node trusts a line only after these.
#include <climits>

#include "geometry/run_length.h"

namespace rst_rle {

namespace {

int32_t clamp_line(uint64_t bytes) { return bytes > uint64_t(INT32_MAX) ? INT32_MAX : int32_t(bytes); }

}  // namespace

int32_t max_line_bytes_rle1(uint64_t width) { return clamp_line((width + 1) / 2 * 8 + 8); }

int32_t max_line_bytes_rlen(uint64_t width) { return clamp_line(width * 12 + 12); }

int64_t count_runs_rle1(const uint8_t* line, size_t bytes, uint32_t width) {
    // The smallest start the next run may have: one 0 pixel after the last.
    uint64_t next_start = 0;
    int64_t runs = 0;
    for (size_t at = 0; at + 8 <= bytes; at += 8) {
        const uint32_t s = load32(line + at), e = load32(line + at + 4);
        if (s == kEndMark && e == kEndMark)
            return runs;
        if (s < next_start || s > e || e >= width)
            return -1;
        next_start = uint64_t(e) + 2;
        ++runs;
    }
    return -1;
}

int64_t count_runs_rlen(const uint8_t* line, size_t bytes, uint32_t width) {
    uint64_t next_start = 0;
    int64_t runs = 0;
    for (size_t at = 0; at + 12 <= bytes; at += 12) {
        const uint32_t s = load32(line + at + 4), e = load32(line + at + 8);
        if (s == kEndMark && e == kEndMark)
            return runs;
        if (s < next_start || s > e || e >= width)
            return -1;
        next_start = uint64_t(e) + 1;
        ++runs;
    }
    return -1;
}

int32_t read_line(RstRead* upstream, RstBuffer& buffer) {
    const int32_t got = upstream->read(buffer.data());
    if (got <= 0)
        return 0;
    return size_t(got) > buffer.size() ? int32_t(buffer.size()) : got;
}

}  // namespace rst_rle
