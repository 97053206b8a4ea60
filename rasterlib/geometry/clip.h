// Cropping: columns (RstClipWidth), rows (RstClipHeight), or both (RstClip).
// The nodes stream line by line.
#pragma once

#include <cstdint>
#include <vector>

#include "pipeline/node.h"

class RstClipWidth : public RstProcess {
public:
    // Keeps pixels left ... left + width - 1 (cut at the image's right edge).
    // The upstream itself when left is 0 and width covers the image. Null
    // upstream, width 0 or left beyond the image: -2; 1-bit run-length lines
    // go to RstClipWidthRLE, other run-length lines: -3;
    // bits other than 1, 8, 16, 32 and 64: -50.
    static RstRead* create(RstRead* upstream, uint32_t left, uint32_t width);

    void get_header(RstHeader& out) override { out = header_; }
    int32_t read(void* line) override;
    int32_t skip(int32_t count) override { return forward_skip(count); }
    void reset() override { forward_reset(); }
    int32_t line_bytes() override { return header_.raw_line_size(); }
    bool initiate() override;

protected:
    RstClipWidth(RstRead* upstream, uint32_t left, uint32_t width);
    // Copies the output line out of the upstream line at `in`, which
    // extract_reads_past_line says may be read one byte beyond its end.
    virtual void extract(const uint8_t* in, uint8_t* out) = 0;
    // True when extract reads a byte beyond the line: the line then has to
    // sit in `line_`, which has that byte.
    virtual bool extract_reads_past_line() const = 0;

    RstHeader header_;
    uint64_t first_bit_;  // bit offset of the first kept pixel in the upstream line
    std::vector<uint8_t> line_;
};

// Lines starting on a byte boundary: bytes are copied.
class RstClipWidthBS : public RstClipWidth {
public:
    using RstClipWidth::RstClipWidth;

protected:
    void extract(const uint8_t* in, uint8_t* out) override;
    bool extract_reads_past_line() const override { return false; }
};

// 1-bit lines starting inside a byte: bits are shifted.
class RstClipWidthIS : public RstClipWidth {
public:
    using RstClipWidth::RstClipWidth;

protected:
    void extract(const uint8_t* in, uint8_t* out) override;
    bool extract_reads_past_line() const override { return true; }
};

class RstClipHeight : public RstProcess {
public:
    // Skips `top` rows and delivers up to `height` rows. The upstream itself
    // when top is 0 and height covers the image. Null upstream, height 0 or
    // top beyond the image: -2.
    static RstRead* create(RstRead* upstream, uint32_t top, uint32_t height);

    void get_header(RstHeader& out) override { out = header_; }
    int32_t read(void* line) override;
    int32_t skip(int32_t count) override;
    void reset() override;
    int32_t line_bytes() override { return forward_line_bytes(); }
    int32_t read_view(const uint8_t*& line, uint8_t* scratch) override;

private:
    RstClipHeight(RstRead* upstream, uint32_t top, uint32_t height);
    bool skip_top();

    RstHeader header_;
    uint32_t top_;
    uint32_t delivered_ = 0;
    bool skipped_top_ = false;
};

class RstClip {
public:
    // RstClipHeight then RstClipWidth (run-length images: the run-length
    // clippers); on failure the caller still owns the upstream.
    static RstRead* create(RstRead* upstream, uint32_t left, uint32_t top, uint32_t width, uint32_t height);
};
