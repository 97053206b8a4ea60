// RstPixelNotRLE: inversion of 1-bit run-length lines, walking the runs once.
#include <new>

#include "geometry/run_length.h"
#include "pipeline/status.h"

using rst_rle::kEndMark;
using rst_rle::load32;
using rst_rle::store32;

// Holds the upstream node for the whole creation and accepts only 1-bit, one-sample RLE1 lines,
// since the inversion below reads every run as a pair of 32-bit pixel positions.
RstRead* RstPixelNotRLE::create(RstRead* upstream) {
    const char* text = "RstPixelNotRLE::create()";
    RstCreationGuard guard(upstream);
    if (!upstream) {
        rst_report(RST_E_ARGUMENT, text);
        return nullptr;
    }
    const RstHeader h(upstream);
    if (h.line_format != RST_LINE_RLE1 || h.bits_per_sample != 1 || h.samples_per_pixel != 1) {
        rst_report(RST_E_FORMAT, text);
        return nullptr;
    }
    return rst_create_end(new (std::nothrow) RstPixelNotRLE(upstream), guard);
}

bool RstPixelNotRLE::initiate() {
    width_ = RstHeader(upstream()).width;
    // With width 0 this wraps to the largest value, but read() then takes its own width-0 branch,
    // and any run that passes the check has an end below the width.
    last_pixel_ = width_ - 1;
    const int32_t upstream_bytes = upstream()->line_bytes();
    if (!input_line_.allocate(uint64_t(upstream_bytes > 0 ? upstream_bytes : 0) + 8)) {
        rst_report(RST_E_MEMORY, "RstPixelNotRLE::initiate()");
        return false;
    }
    return true;
}

// The larger of the upstream's forwarded size and this form's largest line, so a caller's buffer
// sized by it fits either.
int32_t RstPixelNotRLE::line_bytes() {
    const int32_t up = forward_line_bytes();
    const int32_t form = rst_rle::max_line_bytes_rle1(width_);
    return up > form ? up : form;
}

int32_t RstPixelNotRLE::read(void* line) {
    const int32_t got = rst_rle::read_line(upstream(), input_line_);
    if (got == 0)
        return 0;
    const uint8_t* in = input_line_.data();
    const uint32_t width = width_;
    // The count is -1 unless the runs rise, keep at least one 0 pixel between them, stay inside
    // the width and end with the end mark.
    const int64_t runs = rst_rle::count_runs_rle1(in, size_t(got), width);
    if (runs < 0) {
        rst_report(RST_E_FORMAT, "RstPixelNotRLE::read()");
        return 0;
    }
    // in + 8 * runs - 4 is the end field of the last run.
    const uint32_t first = runs > 0 ? load32(in) : 0;
    const uint32_t last_end = runs > 0 ? load32(in + 8 * runs - 4) : 0;
    // One gap between each pair of runs, plus a gap before the first and after the last when there
    // is room: for width 10 with runs 2–3 and 6–7 this gives 0–1, 4–5 and 8–9, three runs.
    const int64_t complement = width == 0 ? 0
                               : runs == 0 ? 1
                                           : runs - 1 + (first > 0) + (last_end < last_pixel_);
    // The complement of a well-formed line fits the form's largest line; only
    // a width too large for a line size leaves no room.
    if ((complement + 1) * 8 > line_bytes()) {
        rst_report(RST_E_FORMAT, "RstPixelNotRLE::read()");
        return 0;
    }
    uint8_t* out = static_cast<uint8_t*>(line);
    int64_t written = 0;
    auto put = [&](uint32_t s, uint32_t e) {
        store32(out + 8 * written, s);
        store32(out + 8 * written + 4, e);
        ++written;
    };
    if (width == 0) {
        // Nothing to complement.
    } else if (runs == 0) {
        put(0, last_pixel_);
    } else {
        if (first > 0)
            put(0, first - 1);
        for (int64_t i = 1; i < runs; ++i)
            put(load32(in + 8 * i - 4) + 1, load32(in + 8 * i) - 1);
        if (last_end < last_pixel_)
            put(last_end + 1, last_pixel_);
    }
    put(kEndMark, kEndMark);
    // The byte count includes the end mark, so an empty complement still returns 8.
    return int32_t(8 * written);
}
