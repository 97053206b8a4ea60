// RstClipWidth (byte copying and bit shifting), RstClipHeight and RstClip.
#include "geometry/clip.h"

#include <cstring>
#include <new>

#include "geometry/run_length.h"
#include "pipeline/status.h"

// --- RstClipWidth ----------------------------------------------------------

RstClipWidth::RstClipWidth(RstRead* upstream, uint32_t left, uint32_t width) : RstProcess(upstream) {
    header_ = RstHeader(upstream);
    // create rejects left >= width before a node is built, so this never wraps. Example: width
    // 100, left 30, requested width 100: 70 columns remain.
    const uint32_t available = header_.width - left;
    // Example: left 10 with 3 samples of 8 bits is bit 240, byte 30; one 1-bit sample gives bit
    // 10, byte 1 shifted by 2.
    first_bit_ = uint64_t(left) * header_.samples_per_pixel * header_.bits_per_sample;
    header_.width = width < available ? width : available;
}

RstRead* RstClipWidth::create(RstRead* upstream, uint32_t left, uint32_t width) {
    const char* text = "RstClipWidth::create()";
    RstCreationGuard guard(upstream);
    if (!upstream || width == 0) {
        rst_report(RST_E_ARGUMENT, text);
        return nullptr;
    }
    const RstHeader h(upstream);
    // The whole width changes nothing: no node.
    if (left == 0 && width >= h.width) {
        guard.disarm();
        return upstream;
    }
    // The run-length route is taken before the left and format checks, so RstClipWidthRLE does its
    // own checks.
    if (h.line_format == RST_LINE_RLE1 && h.bits_per_sample == 1 && h.samples_per_pixel == 1) {
        RstRead* node = RstClipWidthRLE::create(upstream, left, width);
        if (node)
            guard.disarm();
        return node;
    }
    const uint32_t bits = h.bits_per_sample;
    int32_t code = RST_OK;
    // The first failing check sets the reported code: left first, then line format, then sample
    // size.
    if (left >= h.width)
        code = RST_E_ARGUMENT;
    else if (h.line_format != RST_LINE_RAW)
        code = RST_E_FORMAT;
    else if (!(bits == 1 || bits == 8 || bits == 16 || bits == 32 || bits == 64))
        code = RST_E_COLOR_COMBINATION;
    if (code != RST_OK) {
        rst_report(code, text);
        return nullptr;
    }
    RstClipWidth* node;
    // Only 1-bit samples can start inside a byte. Example: left 10 with one sample is 10 % 8 = 2
    // bits in, so bits are shifted; left 16 is byte aligned and copied.
    if (bits == 1 && (uint64_t(left) * h.samples_per_pixel) % 8 != 0)
        node = new (std::nothrow) RstClipWidthIS(upstream, left, width);
    else
        node = new (std::nothrow) RstClipWidthBS(upstream, left, width);
    return rst_create_end(node, guard);
}

bool RstClipWidth::initiate() {
    const int32_t upstream_bytes = upstream()->line_bytes();
    try {
        // One spare byte lets the bit shifter read a byte past the line end.
        line_.assign(size_t(upstream_bytes > 0 ? upstream_bytes : 0) + 1, 0);
    } catch (const std::bad_alloc&) {
        rst_report(RST_E_MEMORY, "RstClipWidth::initiate()");
        return false;
    }
    return true;
}

int32_t RstClipWidth::read(void* line) {
    const uint8_t* in = line_.data();
    // The shifting variant must have the line in line_ for the spare byte, so it asks for a copy;
    // the copying variant accepts a view, which may point into the upstream's own storage, with
    // line_ as scratch.
    const int32_t got = extract_reads_past_line() ? upstream()->read(line_.data())
                                                  : upstream()->read_view(in, line_.data());
    // End of data or a failed upstream read both yield 0.
    if (got <= 0)
        return 0;
    extract(in, static_cast<uint8_t*>(line));
    return header_.raw_line_size();
}

void RstClipWidthBS::extract(const uint8_t* in, uint8_t* out) {
    const size_t bytes = size_t(header_.raw_line_size());
    std::memcpy(out, in + first_bit_ / 8, bytes);
    // As with shifting, the fill bits after the last 1-bit pixel are cleared.
    const uint64_t bits = uint64_t(header_.width) * header_.samples_per_pixel * header_.bits_per_sample;
    // Only 1-bit samples leave a partial last byte. 0xFF00 >> r truncated to a byte keeps the top
    // r bits: r = 3 gives 0xE0.
    if (bits % 8)
        out[bytes - 1] = uint8_t(out[bytes - 1] & (0xFF00u >> (bits % 8)));
}

void RstClipWidthIS::extract(const uint8_t* in, uint8_t* out) {
    const size_t bytes = size_t(header_.raw_line_size());
    const uint8_t* src = in + first_bit_ / 8;
    // shift is 1 to 7 here, since create sends byte-aligned starts to RstClipWidthBS.
    const unsigned shift = unsigned(first_bit_ % 8);
    for (size_t i = 0; i < bytes; ++i)
        out[i] = uint8_t((src[i] << shift) | (src[i + 1] >> (8 - shift)));
    // The fill bits after the last pixel are cleared.
    const uint64_t bits = uint64_t(header_.width) * header_.samples_per_pixel;
    if (bits % 8)
        out[bytes - 1] = uint8_t(out[bytes - 1] & (0xFF00u >> (bits % 8)));
}

// --- RstClipHeight ---------------------------------------------------------

RstClipHeight::RstClipHeight(RstRead* upstream, uint32_t top, uint32_t height) : RstProcess(upstream), top_(top) {
    header_ = RstHeader(upstream);
    // create rejects top >= height, so this never wraps.
    const uint32_t available = header_.height - top;
    header_.height = height < available ? height : available;
}

RstRead* RstClipHeight::create(RstRead* upstream, uint32_t top, uint32_t height) {
    const char* text = "RstClipHeight::create()";
    RstCreationGuard guard(upstream);
    if (!upstream || height == 0) {
        rst_report(RST_E_ARGUMENT, text);
        return nullptr;
    }
    const RstHeader h(upstream);
    // All rows change nothing: no node.
    if (top == 0 && height >= h.height) {
        guard.disarm();
        return upstream;
    }
    if (top >= h.height) {
        rst_report(RST_E_ARGUMENT, text);
        return nullptr;
    }
    return rst_create_end(new (std::nothrow) RstClipHeight(upstream, top, height), guard);
}

bool RstClipHeight::skip_top() {
    if (skipped_top_)
        return true;
    // The top rows are skipped lazily on the first read, read_view or skip, and again after reset.
    skipped_top_ = true;
    uint32_t left = top_;
    while (left > 0) {
        // upstream skip takes an int32_t, so larger tops go in several steps, and each step may
        // pass fewer rows than asked.
        const int32_t step = left > uint32_t(INT32_MAX) ? INT32_MAX : int32_t(left);
        const int32_t passed = upstream()->skip(step);
        if (passed <= 0)
            return false;
        left -= uint32_t(passed);
    }
    return true;
}

int32_t RstClipHeight::read(void* line) {
    if (delivered_ >= header_.height || !skip_top())
        return 0;
    const int32_t bytes = forward_read(line);
    if (bytes > 0)
        ++delivered_;
    return bytes;
}

int32_t RstClipHeight::read_view(const uint8_t*& line, uint8_t* scratch) {
    // line is set before any early return, so it points at valid storage even when 0 is returned.
    line = scratch;
    if (delivered_ >= header_.height || !skip_top())
        return 0;
    const int32_t bytes = forward_read_view(line, scratch);
    if (bytes > 0)
        ++delivered_;
    return bytes;
}

int32_t RstClipHeight::skip(int32_t count) {
    if (count <= 0 || delivered_ >= header_.height || !skip_top())
        return 0;
    const uint32_t left = header_.height - delivered_;
    // Example: height 10, 8 delivered, count 5: only 2 rows are forwarded.
    const int32_t want = uint32_t(count) < left ? count : int32_t(left);
    const int32_t passed = forward_skip(want);
    if (passed > 0)
        delivered_ += uint32_t(passed);
    return passed;
}

void RstClipHeight::reset() {
    forward_reset();
    delivered_ = 0;
    // Clearing the flag makes the next read skip the top rows again after the upstream reset.
    skipped_top_ = false;
}

// --- RstClip ---------------------------------------------------------------

RstRead* RstClip::create(RstRead* upstream, uint32_t left, uint32_t top, uint32_t width, uint32_t height) {
    if (upstream) {
        const uint32_t form = RstHeader(upstream).line_format;
        // Both run-length line formats go to their own clipper before any guard is made here.
        if (form == RST_LINE_RLE1 || form == RST_LINE_RLEN)
            return rst_clip_run_length(upstream, left, top, width, height);
    }
    RstCreationGuard guard(upstream);
    // rows may be the upstream itself when top and height cover the image.
    RstRead* rows = RstClipHeight::create(upstream, top, height);
    if (!rows)
        return nullptr;
    RstRead* result = nullptr;
    try {
        result = RstClipWidth::create(rows, left, width);
    } catch (...) {
        // Only a node made here is ended; the upstream is never ended through rows.
        if (rows != upstream)
            rows->end();
        throw;
    }
    if (!result) {
        if (rows != upstream)
            rows->end();
        return nullptr;
    }
    guard.disarm();
    return result;
}
