// RstRotate90RLE: quarter turns of 1-bit run-length images. The runs of every
// output line are collected in one edge vector while the source is read; the
// collected runs are the output lines.
#include <atomic>
#include <new>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "geometry/run_length.h"
#include "pipeline/status.h"

using rst_rle::kEndMark;
using rst_rle::load32;
using rst_rle::store32;

namespace {

// Integers the last rotation logged (process-wide, a size hint only).
std::atomic<size_t> g_closed_hint{0};

}  // namespace

bool RstRunStore::reserve(size_t ints) {
    if (ints <= capacity_)
        return true;
    RstBuffer bigger;
    if (ints > SIZE_MAX / 8 || !bigger.allocate(uint64_t(ints) * 4))
        return false;
    if (size_)
        std::memcpy(bigger.data(), buffer_.data(), size_ * 4);
    buffer_.swap(bigger);
    capacity_ = ints;
    return true;
}

RstRotate90RLE::RstRotate90RLE(RstRead* upstream, int32_t angle)
    : RstProcess(upstream), header_(upstream), angle_(angle) {}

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

bool RstRotate90RLE::initiate() {
    const uint32_t w = header_.width, h = header_.height;
    output_width_ = angle_ == 180 ? w : h;
    output_height_ = angle_ == 180 ? h : w;
    next_line_ = output_height_;
    try {
        edge_list_.assign(output_height_, RstEdgeVector());
        if (angle_ != 180) {
            open_next_.assign(output_height_, 0);
            open_start_.assign(output_height_, 0);
        }
    } catch (const std::bad_alloc&) {
        rst_report(RST_E_MEMORY, "RstRotate90RLE::initiate()");
        return false;
    }
    // The log of closed runs starts as large as the last one had to become,
    // so that a run of similar pages neither grows nor maps it afresh.
    const size_t hint = g_closed_hint.load();
    if (angle_ != 180 && !closed_.reserve(hint > 1024 ? hint : 1024)) {
        rst_report(RST_E_MEMORY, "RstRotate90RLE::initiate()");
        return false;
    }
    if (!collect())
        return false;
    if (angle_ != 180 && !sort_closed_runs())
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
        if (angle_ == 180)
            collect_180(line.data(), runs, y);
        else
            collect_quarter(line.data(), runs, y);
    }
    if (angle_ != 180) {
        for (uint32_t i = 0; i < output_height_; ++i)
            if (open_next_[i] != 0)
                close_run(i, open_start_[i], open_next_[i] - 2);
        open_next_ = std::vector<uint32_t>();
        open_start_ = std::vector<uint32_t>();
    }
    return true;
}

void RstRotate90RLE::collect_180(const uint8_t* line, int64_t runs, uint32_t y) {
    RstEdgeVector& v = edge_list_[header_.height - 1 - y];
    const size_t ints = size_t(runs) * 2;
    v.first = runs_.size();
    if (ints && !runs_.append(reinterpret_cast<const uint32_t*>(line), ints)) {
        // The line's runs are lost; the rotation goes on.
        rst_report(RST_E_MEMORY, "EdgeVector::push()");
        return;
    }
    v.count = uint32_t(ints);
}

void RstRotate90RLE::collect_quarter(const uint8_t* line, int64_t runs, uint32_t y) {
    // Source pixel x goes to output line x (90, mirrored later) or W − 1 − x
    // (270); the source line number is the position in that output line. The
    // open runs of all output lines sit side by side, so a source run walks
    // two compact arrays; runs that close are logged in one sequence and
    // sorted into their lines at the end, which touches far less memory than
    // growing one array per output line.
    const bool mirror_lines = angle_ == 270;
    const uint32_t last = header_.width - 1;
    uint32_t* next = open_next_.data();
    uint32_t* start = open_start_.data();
    auto extend = [&](uint64_t l) {
        if (next[l] == y + 1) {
            next[l] = y + 2;
            return;
        }
        if (next[l] != 0)
            close_run(uint32_t(l), start[l], next[l] - 2);
        start[l] = y;
        next[l] = y + 2;
    };
#if defined(__SSE2__)
    const __m128i continues = _mm_set1_epi32(int32_t(y + 1)), extended = _mm_set1_epi32(int32_t(y + 2));
#endif
    for (int64_t i = 0; i < runs; ++i) {
        const uint32_t s = load32(line + 8 * i), e = load32(line + 8 * i + 4);
        const uint64_t from = mirror_lines ? last - e : s, to = uint64_t(mirror_lines ? last - s : e) + 1;
        uint64_t l = from;
#if defined(__SSE2__)
        // Mostly every open run just grows by one: four lines at a time.
        for (; l + 4 <= to; l += 4) {
            __m128i* at = reinterpret_cast<__m128i*>(next + l);
            if (_mm_movemask_epi8(_mm_cmpeq_epi32(_mm_loadu_si128(at), continues)) == 0xFFFF) {
                _mm_storeu_si128(at, extended);
                continue;
            }
            for (uint64_t k = l; k < l + 4; ++k) extend(k);
        }
#endif
        for (; l < to; ++l) extend(l);
    }
}

void RstRotate90RLE::close_run(uint32_t output_line, uint32_t start, uint32_t last) {
    const uint32_t run[3] = {output_line, start, last};
    if (!closed_.append(run, 3)) {
        // The run is lost; the rotation goes on.
        rst_report(RST_E_MEMORY, "EdgeVector::push()");
    }
}

bool RstRotate90RLE::sort_closed_runs() {
    // Counting sort by output line; runs of one line closed in increasing
    // position order and keep it.
    const size_t closed = closed_.size() / 3;
    g_closed_hint = closed_.size();
    if (!runs_.resize(closed * 2)) {
        rst_report(RST_E_MEMORY, "RstRotate90RLE::initiate()");
        return false;
    }
    const uint32_t* log = closed_.data();
    for (size_t k = 0; k < closed; ++k) edge_list_[log[3 * k]].count += 2;
    uint64_t first = 0;
    for (RstEdgeVector& v : edge_list_) {
        v.first = first;
        first += v.count;
    }
    std::vector<uint64_t> fill;
    try {
        fill.resize(edge_list_.size());
    } catch (const std::bad_alloc&) {
        rst_report(RST_E_MEMORY, "RstRotate90RLE::initiate()");
        return false;
    }
    for (size_t i = 0; i < fill.size(); ++i) fill[i] = edge_list_[i].first;
    uint32_t* out = runs_.data();
    for (size_t k = 0; k < closed; ++k) {
        const uint64_t at = fill[log[3 * k]];
        fill[log[3 * k]] = at + 2;
        out[at] = log[3 * k + 1];
        out[at + 1] = log[3 * k + 2];
    }
    closed_.release();
    return true;
}

void RstRotate90RLE::mirror_all() {
    const uint32_t m = output_width_ - 1;
    for (const RstEdgeVector& v : edge_list_) {
        uint32_t* p = runs_.data() + v.first;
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
        std::memcpy(out, runs_.data() + v.first, size_t(v.count) * 4);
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
