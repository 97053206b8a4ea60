// The quarter-turn dispatcher, the common base and the type factories of the
// line-buffered family.
#include "geometry/rotate90.h"

#include <climits>
#include <cstring>

#include "geometry/rotate90_block.h"
#include "geometry/run_length.h"
#include "pipeline/status.h"

namespace {

// True only for raw lines with exactly this sample depth and channel count.
bool is_raw(const RstHeader& h, uint32_t bits, uint32_t channels) {
    return h.line_format == RST_LINE_RAW && h.bits_per_sample == bits && h.samples_per_pixel == channels;
}

}  // namespace

// The source's row count and raw line size are captured before initiate swaps width and height.
RstRotate90::RstRotate90(RstRead* upstream, int32_t angle)
    : RstProcess(upstream), header_(upstream), angle_(angle) {
    source_rows_ = header_.height;
    // A raw line size above UINT32_MAX is clamped to UINT32_MAX.
    source_line_bytes_ = uint32_t(header_.raw_line_size64() > UINT32_MAX ? UINT32_MAX : header_.raw_line_size64());
}

bool RstRotate90::normalise(RstRead* upstream, int32_t& angle, const char* name) {
    // C++ % keeps the sign, so -90 stays -90 and is then lifted to 270, while 450 becomes 90.
    angle %= 360;
    if (angle < 0) angle += 360;
    if (!upstream || angle % 90 != 0) {
        rst_report(RST_E_ARGUMENT, name);
        return false;
    }
    return true;
}

RstRead* RstRotate90::create(RstRead* upstream, int32_t angle, bool prefer_blocks) {
    if (!normalise(upstream, angle, "RstRotate90::create()")) return nullptr;
    // A zero turn returns the upstream with no node created.
    if (angle == 0) return upstream;
    RstCreationGuard guard(upstream);
    RstHeader h(upstream);
    RstRead* node = nullptr;
    if (h.line_format == RST_LINE_RLE1) {
        // Run-length images are turned without expanding their runs.
        node = RstRotate90RLE::create(upstream, angle);
        if (node)
            guard.disarm();
        return node;
    }
    // Run-length images are taken before this check, so they never reach the block path. The block
    // size passed, 32 for 1 bit and 200 otherwise, matches the one RstRotate90Block::create picks.
    if (prefer_blocks && RstRotate90Block::accepts(h, angle, h.bits_per_sample == 1 ? 32 : 200)) {
        node = RstRotate90Block::create(upstream, angle);
    } else if (is_raw(h, 1, 1)) {
        node = RstRotate90_1::create(upstream, angle);
    } else if (h.bits_per_sample == 8 && h.samples_per_pixel == 1) {
        node = RstRotate90_8::create(upstream, angle);
    } else if (h.bits_per_sample == 8 && h.samples_per_pixel == 3) {
        node = RstRotate90_24::create(upstream, angle);
    } else if (h.bits_per_sample == 8 && h.samples_per_pixel == 4) {
        node = RstRotate90_32::create(upstream, angle);
    } else {
        rst_report(RST_E_COLOR_COMBINATION, "RstRotate90::create()");
        return nullptr;
    }
    return rst_create_end(node, guard);
}

// Each source row lands at row × source_line_bytes_ in image_, so the turn nodes can index any
// pixel.
bool RstRotate90::gather_source() {
    RstRead* up = upstream();
    int32_t up_line = up ? up->line_bytes() : 0;
    // A negative line size is treated as too long and sends reads through spill.
    bool direct = up_line >= 0 && uint32_t(up_line) <= source_line_bytes_;
    RstBuffer spill;
    // An upstream whose lines are longer than the raw size is read through a
    // spare line, so that no read runs past the image block.
    if (!direct && !spill.allocate(uint64_t(up_line > 0 ? up_line : 0))) {
        rst_report(RST_E_MEMORY, "RstRotate90::initiate()");
        return false;
    }
    for (uint32_t row = 0; row < source_rows_; ++row) {
        uint8_t* slot = image_.data() + size_t(row) * source_line_bytes_;
        int32_t got = up ? up->read(direct ? slot : spill.data()) : 0;
        // Every line must give at least the raw size; one short line fails the whole gather, and
        // output_line_bytes_ 0 marks the node as failed.
        if (got < 0 || uint32_t(got) < source_line_bytes_) {
            output_line_bytes_ = 0;
            rst_report(RST_E_FORMAT, "RstRotate90::initiate()");
            return false;
        }
        // Only the raw size is copied; any extra upstream bytes are dropped.
        if (!direct) std::memcpy(slot, spill.data(), source_line_bytes_);
    }
    return true;
}

bool RstRotate90::initiate() {
    // The raw line size must fit in an int because line_bytes returns it as int32_t.
    if (!image_.allocate(uint64_t(source_rows_) * header_.raw_line_size64()) ||
        header_.raw_line_size64() > uint64_t(INT_MAX)) {
        rst_report(RST_E_MEMORY, "RstRotate90::initiate()");
        return false;
    }
    // A half turn keeps the dimensions; 90 and 270 swap them, so a 100 × 40 source gives rows 40
    // pixels wide and 100 rows.
    if (angle_ != 180) std::swap(header_.width, header_.height);
    output_line_bytes_ = uint32_t(header_.raw_line_size());
    if (!gather_source()) return false;
    // The whole image is here: the upstream chain goes as soon as this
    // creation completes.
    end_inputs();
    return true;
}

// Moves next_row_ by at most the rows left: with 10 left, a count of 25 returns 10; a count of 0
// or less, or no rows left, returns 0.
int32_t RstRotate90::skip(int32_t count) {
    if (count <= 0 || next_row_ >= output_rows()) return 0;
    uint32_t left = output_rows() - next_row_;
    uint32_t n = uint32_t(count) < left ? uint32_t(count) : left;
    next_row_ += n;
    return int32_t(n);
}

// --- type factories --------------------------------------------------------

namespace {

// The angle is already 90, 180 or 270 here, so default stands for 270.
template <class Angle90, class Angle180, class Angle270>
RstRead* dispatch_angle(RstRead* upstream, int32_t angle) {
    switch (angle) {
    case 90: return Angle90::create(upstream);
    case 180: return Angle180::create(upstream);
    default: return Angle270::create(upstream);
    }
}

// Shared body of the four type factories: normalise, pass zero through, demand the exact raw
// format, then build the node for the angle.
template <class Angle90, class Angle180, class Angle270>
RstRead* create_type(RstRead* upstream, int32_t angle, uint32_t bits, uint32_t channels, const char* name,
                     bool (*normalise)(RstRead*, int32_t&, const char*)) {
    if (!normalise(upstream, angle, name)) return nullptr;
    if (angle == 0) return upstream;
    RstCreationGuard guard(upstream);
    // A format mismatch is reported as RST_E_FORMAT, not the dispatcher's colour-combination
    // error.
    if (!is_raw(RstHeader(upstream), bits, channels)) {
        rst_report(RST_E_FORMAT, name);
        return nullptr;
    }
    return rst_create_end(dispatch_angle<Angle90, Angle180, Angle270>(upstream, angle), guard);
}

}  // namespace

// Raw 1-bit single-channel lines only; the other factories differ just in their node types, depth
// and channel count.
RstRead* RstRotate90_1::create(RstRead* upstream, int32_t angle) {
    return create_type<RstRotate90_1_90, RstRotate90_1_180, RstRotate90_1_270>(upstream, angle, 1, 1,
                                                                               "RstRotate90_1::create()", normalise);
}

RstRead* RstRotate90_8::create(RstRead* upstream, int32_t angle) {
    return create_type<RstRotate90_8_90, RstRotate90_8_180, RstRotate90_8_270>(upstream, angle, 8, 1,
                                                                               "RstRotate90_8::create()", normalise);
}

RstRead* RstRotate90_24::create(RstRead* upstream, int32_t angle) {
    return create_type<RstRotate90_24_90, RstRotate90_24_180, RstRotate90_24_270>(
        upstream, angle, 8, 3, "RstRotate90_24::create()", normalise);
}

RstRead* RstRotate90_32::create(RstRead* upstream, int32_t angle) {
    return create_type<RstRotate90_32_90, RstRotate90_32_180, RstRotate90_32_270>(
        upstream, angle, 8, 4, "RstRotate90_32::create()", normalise);
}
