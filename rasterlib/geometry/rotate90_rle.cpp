// RstRotate90RLE: quarter turns of 1-bit run-length images. The runs of every
// output line are collected in one edge vector while the source is read; the
// collected runs are the output lines.
#include <cstdlib>
#include <new>

#include "geometry/run_length.h"
#include "pipeline/status.h"

using rst_rle::kEndMark;
using rst_rle::load32;
using rst_rle::store32;

RstRotate90RLE::RstRotate90RLE(RstRead* upstream, int32_t angle)
    : RstProcess(upstream), header_(upstream), angle_(angle) {}

RstRotate90RLE::~RstRotate90RLE() { free_edges(); }

RstRead* RstRotate90RLE::create(RstRead* upstream, int32_t angle) {
    const char* text = "RstRotate90RLE::create()";
    angle %= 360;
    if (angle < 0)
        angle += 360;
    // No turn changes nothing: no node.
    if (angle == 0 && upstream)
        return upstream;
    RstCreationGuard guard(upstream);
    if (!upstream || angle % 90 != 0) {
        rst_report(RST_E_ARGUMENT, text);
        return nullptr;
    }
    const RstHeader h(upstream);
    if (h.line_format != RST_LINE_RLE1 || h.bits_per_sample != 1 || h.samples_per_pixel != 1) {
        rst_report(RST_E_FORMAT, text);
        return nullptr;
    }
    return rst_create_end(new (std::nothrow) RstRotate90RLE(upstream, angle), guard);
}

void RstRotate90RLE::free_edges() {
    if (!edge_list_)
        return;
    for (uint32_t i = 0; i < output_height_; ++i)
        std::free(edge_list_[i].pairs);
    std::free(edge_list_);
    edge_list_ = nullptr;
}

bool RstRotate90RLE::initiate() {
    const uint32_t w = header_.width, h = header_.height;
    output_width_ = angle_ == 180 ? w : h;
    output_height_ = angle_ == 180 ? h : w;
    next_line_ = output_height_;
    // Zeroed vectors: empty, no open run.
    edge_list_ = static_cast<RstEdgeVector*>(std::calloc(output_height_ ? output_height_ : 1, sizeof(RstEdgeVector)));
    if (!edge_list_) {
        output_height_ = 0;
        rst_report(RST_E_MEMORY, "RstRotate90RLE::initiate()");
        return false;
    }
    if (!collect())
        return false;
    if (angle_ != 270)
        mirror_all();
    // The whole image is in the edge list: the upstream chain goes as soon as
    // this creation completes.
    end_inputs();
    next_line_ = 0;
    return true;
}

bool RstRotate90RLE::collect() {
    RstBuffer line;
    const int32_t upstream_bytes = upstream()->line_bytes();
    if (!line.allocate(uint64_t(upstream_bytes > 0 ? upstream_bytes : 0) + 8)) {
        rst_report(RST_E_MEMORY, angle_ == 90    ? "RstRotate90RLE::rotate90()"
                                 : angle_ == 180 ? "RstRotate90RLE::rotate180()"
                                                 : "RstRotate90RLE::rotate270()");
        return false;
    }
    for (uint32_t y = 0; y < header_.height; ++y) {
        const int32_t got = rst_rle::read_line(upstream(), line);
        if (got == 0)
            return false;
        const int64_t runs = rst_rle::count_runs_rle1(line.data(), size_t(got), header_.width);
        if (runs < 0) {
            rst_report(RST_E_FORMAT, "RstRotate90RLE::initiate()");
            return false;
        }
        if (angle_ == 180) {
            if (!collect_180(line.data(), runs, y))
                return false;
        } else {
            collect_quarter(line.data(), runs, y);
        }
    }
    if (angle_ != 180)
        for (uint32_t i = 0; i < output_height_; ++i) {
            RstEdgeVector& v = edge_list_[i];
            if (v.open) {
                push(v, v.open_start, v.open_last);
                v.open = false;
            }
        }
    return true;
}

bool RstRotate90RLE::collect_180(const uint8_t* line, int64_t runs, uint32_t y) {
    RstEdgeVector& v = edge_list_[header_.height - 1 - y];
    const uint64_t ints = uint64_t(runs) * 2;
    if (ints == 0)
        return true;
    v.pairs = static_cast<uint32_t*>(std::malloc(ints * 4));
    if (!v.pairs) {
        rst_report(RST_E_MEMORY, "EdgeVector::push()");
        return true;
    }
    std::memcpy(v.pairs, line, ints * 4);
    v.count = v.capacity = uint32_t(ints);
    return true;
}

void RstRotate90RLE::collect_quarter(const uint8_t* line, int64_t runs, uint32_t y) {
    // Source pixel x goes to output line x (90, mirrored later) or W − 1 − x
    // (270); the source line number is the position in that output line.
    const bool mirror_lines = angle_ == 270;
    const uint32_t last = header_.width - 1;
    for (int64_t i = 0; i < runs; ++i) {
        const uint32_t s = load32(line + 8 * i), e = load32(line + 8 * i + 4);
        for (uint64_t x = s; x <= e; ++x) {
            RstEdgeVector& v = edge_list_[mirror_lines ? last - uint32_t(x) : uint32_t(x)];
            if (v.open && v.open_last + 1 == y) {
                v.open_last = y;
                continue;
            }
            if (v.open)
                push(v, v.open_start, v.open_last);
            v.open = true;
            v.open_start = v.open_last = y;
        }
    }
}

void RstRotate90RLE::push(RstEdgeVector& v, uint32_t start, uint32_t last) {
    if (v.count + 2 > v.capacity) {
        const uint64_t grown = v.capacity ? uint64_t(v.capacity) * 2 : 8;
        void* more = grown > 0xFFFFFFFFu ? nullptr : std::realloc(v.pairs, grown * 4);
        if (!more) {
            // The run is lost; the rotation goes on.
            rst_report(RST_E_MEMORY, "EdgeVector::push()");
            return;
        }
        v.pairs = static_cast<uint32_t*>(more);
        v.capacity = uint32_t(grown);
    }
    v.pairs[v.count++] = start;
    v.pairs[v.count++] = last;
}

void RstRotate90RLE::mirror_all() {
    const uint32_t m = output_width_ - 1;
    for (uint32_t i = 0; i < output_height_; ++i) {
        RstEdgeVector& v = edge_list_[i];
        uint32_t* p = v.pairs;
        // Pairs a and b swap places, each mirrored; the middle one of an odd
        // count is mirrored in place.
        for (int64_t a = 0, b = int64_t(v.count / 2) - 1; a <= b; ++a, --b) {
            const uint32_t s0 = p[2 * a], e0 = p[2 * a + 1], s1 = p[2 * b], e1 = p[2 * b + 1];
            p[2 * a] = m - e1;
            p[2 * a + 1] = m - s1;
            p[2 * b] = m - e0;
            p[2 * b + 1] = m - s0;
        }
    }
}

void RstRotate90RLE::get_header(RstHeader& out) {
    out = header_;
    out.width = output_width_;
    out.height = output_height_;
}

int32_t RstRotate90RLE::line_bytes() { return rst_rle::max_line_bytes_rle1(output_width_); }

int32_t RstRotate90RLE::read(void* line) {
    if (next_line_ >= output_height_)
        return 0;
    const RstEdgeVector& v = edge_list_[next_line_];
    const uint64_t bytes = uint64_t(v.count) * 4 + 8;
    // Collected runs never exceed the form's largest line; only an output
    // width too large for a line size could.
    if (bytes > uint64_t(line_bytes())) {
        rst_report(RST_E_FORMAT, "RstRotate90RLE::read()");
        return 0;
    }
    uint8_t* out = static_cast<uint8_t*>(line);
    if (v.count)
        std::memcpy(out, v.pairs, size_t(v.count) * 4);
    store32(out + size_t(v.count) * 4, kEndMark);
    store32(out + size_t(v.count) * 4 + 4, kEndMark);
    ++next_line_;
    return int32_t(bytes);
}

int32_t RstRotate90RLE::skip(int32_t count) {
    if (count <= 0 || next_line_ >= output_height_)
        return 0;
    const uint32_t left = output_height_ - next_line_;
    const uint32_t n = uint32_t(count) < left ? uint32_t(count) : left;
    next_line_ += n;
    return int32_t(n);
}
