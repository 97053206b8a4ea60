// libFuzzer target over the run-length nodes: the input chooses the node, the
// image size, the source's line size and the lines themselves, mostly close to
// well formed (runs nudged past the end, overlapping, out of order, end marks
// missing, byte counts that lie). Output lines go into buffers of exactly
// line_bytes(), so AddressSanitizer catches any write past them.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "geometry/clip.h"
#include "geometry/rotate90.h"
#include "geometry/run_length.h"
#include "pipeline/status.h"
#include "rasterlib_geometry/run_length_support.h"

namespace {

using rst_rle_test::kEnd;
using rst_rle_test::Line;

class Input {
public:
    Input(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    uint32_t u8() { return pos_ < size_ ? data_[pos_++] : 0; }
    uint32_t u32() { return u8() | u8() << 8 | u8() << 16 | uint32_t(u8()) << 24; }
    bool done() const { return pos_ >= size_; }

private:
    const uint8_t* data_;
    size_t size_;
    size_t pos_ = 0;
};

// A position near the interesting values: inside, at or past the width, or
// anything at all.
uint32_t position(Input& in, uint32_t width, uint32_t previous) {
    const uint32_t kind = in.u8();
    switch (kind % 8) {
    case 0: return in.u32();
    case 1: return width + kind / 8;
    case 2: return previous - kind / 8;
    case 3: return kEnd;
    default: return previous + kind / 8;
    }
}

Line make_line(Input& in, uint32_t width, uint32_t ints_per_run) {
    Line line;
    const uint32_t runs = in.u8() % 24;
    uint32_t at = 0;
    for (uint32_t r = 0; r < runs && !in.done(); ++r) {
        if (ints_per_run == 3) line.push_back(in.u8());
        const uint32_t s = position(in, width, at);
        const uint32_t e = position(in, width, s);
        line.push_back(s);
        line.push_back(e);
        at = e + 2;
    }
    switch (in.u8() % 4) {
    case 0: break;   // no end mark
    case 1: line.push_back(kEnd); break;   // half of one
    default:
        if (ints_per_run == 3) line.push_back(0);
        line.push_back(kEnd);
        line.push_back(kEnd);
    }
    return line;
}

void drain(RstRead* node) {
    const int32_t bytes = node->line_bytes();
    if (bytes <= 0 || bytes > (1 << 20)) return;
    std::vector<uint8_t> out(static_cast<size_t>(bytes));
    for (int i = 0; i < 4096 && node->read(out.data()) != 0; ++i) {
    }
    node->reset();
    node->skip(2);
    node->read(out.data());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Input in(data, size);
    const uint32_t op = in.u8() % 6;
    const uint32_t width = 1 + in.u8() % 64, height = 1 + in.u8() % 16;
    const bool values = op == 5;
    const uint32_t ints = values ? 3 : 2;
    const uint32_t bits_choice[] = {8, 16, 32, 12};
    const RstHeader h = values ? rst_rle_test::rle_header(width, height, RST_LINE_RLEN, bits_choice[in.u8() % 4])
                               : rst_rle_test::rle_header(width, height);
    // The source's line size: the form's largest line, or smaller or larger.
    const int32_t form = values ? int32_t(width * 12 + 12) : rst_rle_test::rle1_bytes(width);
    const int32_t line_bytes = 4 * (1 + int32_t(in.u8() % 8)) + (in.u8() & 1 ? form : 0);
    std::vector<Line> lines;
    std::vector<int32_t> claimed;
    for (uint32_t y = 0; y < height; ++y) {
        lines.push_back(make_line(in, width, ints));
        const uint32_t lie = in.u8();
        claimed.push_back(lie < 224 ? int32_t(lines.back().size() * 4) : int32_t(lie - 224) * 4);
    }
    const uint32_t a = in.u8(), b = in.u8(), c = in.u8(), d = in.u8();

    RstRead* src = rst_rle_test::LineSource::create(h, lines, line_bytes, claimed);
    RstRead* node = nullptr;
    try {
        switch (op) {
        case 0: node = RstClipWidthRLE::create(src, a % (width + 2), 1 + b % (width + 2)); break;
        case 1: node = RstClip::create(src, a % (width + 2), b % (height + 2), 1 + c, 1 + d); break;
        case 2: node = RstPixelNotRLE::create(src); break;
        case 3: node = RstRotate90RLE::create(src, int32_t(a % 5) * 90 - 90); break;
        case 4: node = RstRotate90::create(src, int32_t(a % 4) * 90, b & 1); break;
        default: node = RstClip::create(src, a % (width + 2), b % (height + 2), 1 + c, 1 + d); break;
        }
    } catch (const RstStatus&) {
        node = nullptr;
    }
    if (!node) {
        src->end();
        rst_destroy_context();
        return 0;
    }
    try {
        drain(node);
    } catch (const RstStatus&) {
    }
    node->end();
    rst_destroy_context();
    return 0;
}
