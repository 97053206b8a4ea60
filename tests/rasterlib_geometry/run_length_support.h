// Run-length lines for tests, the fuzz target and the benchmarks: encoding
// raw 1-bit rows into form 15 and back, and a source that serves given lines
// (well formed or not). The library itself never makes run-length lines.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "pipeline/header.h"
#include "pipeline/node.h"

namespace rst_rle_test {

using Line = std::vector<uint32_t>;   // the 32-bit integers of one line, end mark included
constexpr uint32_t kEnd = 0xFFFFFFFFu;

inline bool raw_bit(const uint8_t* row, uint32_t x) { return (row[x / 8] >> (7 - x % 8)) & 1; }

// Form-15 lines of a raw 1-bit image (rows of `stride` bytes).
inline std::vector<Line> encode_rle1(const uint8_t* rows, uint32_t width, uint32_t height, size_t stride) {
    std::vector<Line> lines(height);
    for (uint32_t y = 0; y < height; ++y) {
        const uint8_t* row = rows + y * stride;
        Line& line = lines[y];
        for (uint32_t x = 0; x < width;) {
            if (!raw_bit(row, x)) {
                ++x;
                continue;
            }
            const uint32_t start = x;
            while (x < width && raw_bit(row, x)) ++x;
            line.push_back(start);
            line.push_back(x - 1);
        }
        line.push_back(kEnd);
        line.push_back(kEnd);
    }
    return lines;
}

// Raw rows (packed, zero fill bits) of form-15 lines that are well formed.
inline std::vector<uint8_t> decode_rle1(const std::vector<Line>& lines, uint32_t width) {
    const size_t stride = (size_t(width) + 7) / 8;
    std::vector<uint8_t> rows(stride * lines.size(), 0);
    for (size_t y = 0; y < lines.size(); ++y)
        for (size_t i = 0; i + 1 < lines[y].size() && lines[y][i] != kEnd; i += 2)
            for (uint32_t x = lines[y][i]; x <= lines[y][i + 1]; ++x)
                rows[y * stride + x / 8] |= uint8_t(0x80 >> (x % 8));
    return rows;
}

inline RstHeader rle_header(uint32_t width, uint32_t height, uint32_t line_format = RST_LINE_RLE1,
                            uint32_t bits = 1) {
    RstHeader h;
    h.width = width;
    h.height = height;
    h.bits_per_sample = bits;
    h.samples_per_pixel = 1;
    h.line_format = line_format;
    return h;
}

// Serves the given lines; each read copies min(line size, line_bytes) bytes
// and returns the line's byte count, or `claimed[i]` when given (a careless
// source claiming more or fewer bytes than it wrote).
class LineSource : public RstRead {
public:
    static RstRead* create(const RstHeader& h, std::vector<Line> lines, int32_t line_bytes,
                           std::vector<int32_t> claimed = {}) {
        RstNodeHolder<LineSource> holder(new LineSource(h, std::move(lines), line_bytes, std::move(claimed)));
        holder.get()->lines_ = &holder.get()->owned_;
        return rst_create_end(holder);
    }
    // Serves `lines` where they are (they must outlive the source).
    static RstRead* borrowing(const RstHeader& h, const std::vector<Line>* lines, int32_t line_bytes) {
        RstNodeHolder<LineSource> holder(new LineSource(h, {}, line_bytes, {}));
        holder.get()->lines_ = lines;
        return rst_create_end(holder);
    }
    void get_header(RstHeader& out) override { out = header_; }
    int32_t read(void* out) override {
        if (next_ >= lines_->size())
            return 0;
        const Line& line = (*lines_)[next_];
        size_t bytes = line.size() * 4;
        if (bytes > size_t(line_bytes_))
            bytes = size_t(line_bytes_);
        if (bytes)
            std::memcpy(out, line.data(), bytes);
        const int32_t result = next_ < claimed_.size() ? claimed_[next_] : int32_t(line.size() * 4);
        ++next_;
        return result;
    }
    void reset() override { next_ = 0; }
    int32_t line_bytes() override { return line_bytes_; }

private:
    LineSource(const RstHeader& h, std::vector<Line> lines, int32_t line_bytes, std::vector<int32_t> claimed)
        : header_(h), owned_(std::move(lines)), line_bytes_(line_bytes), claimed_(std::move(claimed)) {}
    RstHeader header_;
    std::vector<Line> owned_;
    const std::vector<Line>* lines_ = nullptr;
    int32_t line_bytes_;
    std::vector<int32_t> claimed_;
    size_t next_ = 0;
};

// Largest form-15 line of `width` pixels.
inline int32_t rle1_bytes(uint32_t width) { return int32_t((uint64_t(width) + 1) / 2 * 8 + 8); }

}  // namespace rst_rle_test
