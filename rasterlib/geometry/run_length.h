// Nodes that work on run-length lines without expanding them: width and
// height clipping, inversion of 1-bit images and quarter-turn rotation of
// 1-bit images.
//
// Form 15 (1-bit): pairs of uint32 (start, end), inclusive pixel positions of
// runs of 1s, increasing and not touching, ended by (0xFFFFFFFF, 0xFFFFFFFF).
// At most (W + 1) / 2 runs: ((W + 1) / 2) × 8 + 8 bytes.
// Form 16 (with values): triples of uint32 (value, start, end), increasing,
// ended by (0, 0xFFFFFFFF, 0xFFFFFFFF). At most W runs: W × 12 + 12 bytes.
//
// Every node checks each line it reads against its form (runs inside the
// width, ordered, not overlapping, end mark within the bytes delivered) and
// refuses a line outside it with -3, naming its read or initiate.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "pipeline/buffer.h"
#include "pipeline/node.h"

namespace rst_rle {

constexpr uint32_t kEndMark = 0xFFFFFFFFu;

inline uint32_t load32(const uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}
inline void store32(uint8_t* p, uint32_t v) { std::memcpy(p, &v, 4); }

// Largest line of `width` pixels in each form, limited to what a line size
// (int32) can say.
int32_t max_line_bytes_rle1(uint64_t width);
int32_t max_line_bytes_rlen(uint64_t width);

// Number of runs of the form-15 line in the first `bytes` bytes of `line`, or
// -1 when it is outside the form for an image `width` pixels wide.
int64_t count_runs_rle1(const uint8_t* line, size_t bytes, uint32_t width);
// The same for form 16.
int64_t count_runs_rlen(const uint8_t* line, size_t bytes, uint32_t width);

// Reads one upstream line into `buffer`: the bytes delivered (0 at the end of
// the image; a count beyond the buffer is clamped, the checks then find no
// end mark inside it).
int32_t read_line(RstRead* upstream, RstBuffer& buffer);

}  // namespace rst_rle

// --- clipping ---------------------------------------------------------------

class RstClipWidthRLECommon : public RstProcess {
public:
    void get_header(RstHeader& out) override;
    bool initiate() override;
    int32_t skip(int32_t count) override { return count == 0 ? 0 : forward_skip(count); }
    void reset() override { forward_reset(); }
    int32_t line_bytes() override { return output_line_bytes_; }
    // The largest output line of the subclass's form.
    virtual int32_t max_line_bytes() = 0;

protected:
    RstClipWidthRLECommon(RstRead* upstream, uint32_t left, uint32_t width);
    // Shared checks of the width factories. Sets `build` when a node is to be
    // built; otherwise returns the upstream itself (no change) or null after
    // a report.
    static RstRead* check(RstRead* upstream, uint32_t left, uint32_t width, uint32_t line_format,
                          bool one_bit, const char* text, bool& build);

    RstBuffer input_line_;
    uint32_t left_;
    uint32_t right_;
    int32_t output_line_bytes_ = 0;
    uint32_t upstream_width_ = 0;
};

// Form 15.
class RstClipWidthRLE : public RstClipWidthRLECommon {
public:
    // Keeps pixels left … left + width − 1 (cut at the right edge). The
    // upstream itself when left is 0 and width covers the image; null
    // upstream, width 0 or left beyond the image: -2; not form 15 with 1 bit
    // and 1 channel: -3 "RstClipWidthRLE::create()".
    static RstRead* create(RstRead* upstream, uint32_t left, uint32_t width);
    int32_t read(void* line) override;
    int32_t max_line_bytes() override;

private:
    using RstClipWidthRLECommon::RstClipWidthRLECommon;
};

// Form 16 with samples of T (uint8_t, uint16_t, uint32_t).
template <class T>
class RstClipWidthRLEN : public RstClipWidthRLECommon {
public:
    // As RstClipWidthRLE, for form 16 with 1 channel ("RstClipWidthRLEN::create()").
    static RstRead* create(RstRead* upstream, uint32_t left, uint32_t width);
    int32_t read(void* line) override;
    int32_t max_line_bytes() override;

private:
    using RstClipWidthRLECommon::RstClipWidthRLECommon;
};

extern template class RstClipWidthRLEN<uint8_t>;
extern template class RstClipWidthRLEN<uint16_t>;
extern template class RstClipWidthRLEN<uint32_t>;

// Row clipping works on any line form; these only check the form first.
class RstClipHeightRLE {
public:
    // Form 15 with 1 bit and 1 channel, else -3 "RstClipHeightRLE::create()";
    // then RstClipHeight::create.
    static RstRead* create(RstRead* upstream, uint32_t top, uint32_t height);
};

class RstClipHeightRLEN {
public:
    // Null upstream -2, not form 16 -3 ("RstClipHeightRLEN::create()"); then
    // RstClipHeight::create.
    static RstRead* create(RstRead* upstream, uint32_t top, uint32_t height);
};

// RstClip::create for run-length images: rows, then columns by form and
// sample size.
RstRead* rst_clip_run_length(RstRead* upstream, uint32_t left, uint32_t top, uint32_t width, uint32_t height);

// --- inversion --------------------------------------------------------------

// 1-bit form 15: delivers the complement of each line's runs within the width.
class RstPixelNotRLE : public RstProcess {
public:
    // Null upstream -2; not form 15 with 1 bit and 1 channel -3
    // ("RstPixelNotRLE::create()").
    static RstRead* create(RstRead* upstream);

    void get_header(RstHeader& out) override { forward_get_header(out); }
    bool initiate() override;
    int32_t read(void* line) override;
    int32_t skip(int32_t count) override { return forward_skip(count); }
    void reset() override { forward_reset(); }
    // The upstream's line size, or the form's largest line when that is more:
    // the complement of a line has one run more than the line.
    int32_t line_bytes() override;

private:
    explicit RstPixelNotRLE(RstRead* upstream) : RstProcess(upstream) {}

    RstBuffer input_line_;
    uint32_t last_pixel_ = 0;
    uint32_t width_ = 0;
};

// --- quarter turns ----------------------------------------------------------

// A growable array of 32-bit integers in a recycled block: a rotation of the
// next page of the same kind finds its memory already mapped.
class RstRunStore {
public:
    uint32_t* data() const { return reinterpret_cast<uint32_t*>(buffer_.data()); }
    size_t size() const { return size_; }
    // Room for `ints` integers in all; false when memory is short.
    bool reserve(size_t ints);
    // Appends `n` integers (growing twofold); false when memory is short.
    bool append(const uint32_t* v, size_t n) {
        if (size_ + n > capacity_ && !reserve(size_ + n > 2 * capacity_ ? size_ + n : 2 * capacity_)) return false;
        std::memcpy(data() + size_, v, n * 4);
        size_ += n;
        return true;
    }
    bool resize(size_t ints) {
        if (ints > capacity_ && !reserve(ints)) return false;
        size_ = ints;
        return true;
    }
    void release() {
        buffer_.release();
        size_ = capacity_ = 0;
    }

private:
    RstBuffer buffer_;
    size_t size_ = 0;
    size_t capacity_ = 0;
};

// The runs of one output line: `count` integers (start, end, start, end, …)
// from `first` on in the node's run store.
struct RstEdgeVector {
    uint64_t first = 0;
    uint32_t count = 0;
};

// 1-bit form 15 rotated by 90, 180 or 270 degrees (same mapping as the raw
// rotation nodes). The whole image is collected into one edge vector per
// output line during creation; the upstream is then released.
class RstRotate90RLE : public RstProcess {
public:
    // Angle normalised into 0…359; 0 returns the upstream itself. Null
    // upstream or an angle that is no quarter turn: -2; not form 15 with
    // 1 bit and 1 channel: -3 ("RstRotate90RLE::create()").
    static RstRead* create(RstRead* upstream, int32_t angle);

    void get_header(RstHeader& out) override;
    bool initiate() override;
    int32_t read(void* line) override;
    int32_t skip(int32_t count) override;
    void reset() override { next_line_ = 0; }
    int32_t line_bytes() override;

private:
    RstRotate90RLE(RstRead* upstream, int32_t angle);
    bool collect();
    void collect_180(const uint8_t* line, int64_t runs, uint32_t y);
    void collect_quarter(const uint8_t* line, int64_t runs, uint32_t y);
    void close_run(uint32_t output_line, uint32_t start, uint32_t last);
    bool sort_closed_runs();
    void mirror_all();

    RstHeader header_;
    int32_t angle_;
    uint32_t output_width_ = 0;
    uint32_t output_height_ = 0;
    uint32_t next_line_ = 0;
    std::vector<RstEdgeVector> edge_list_;
    RstRunStore runs_;                    // the run store the edge vectors point into
    // While turning by 90 or 270: per output line the open run (next_: its
    // last position + 2, 0 for none; start_: its first position), and the
    // closed runs as (output line, start, last) in the order they closed.
    std::vector<uint32_t> open_next_;
    std::vector<uint32_t> open_start_;
    RstRunStore closed_;
};
