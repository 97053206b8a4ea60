// Clipping of run-length images: RstClipWidthRLE (form 15), RstClipWidthRLEN
// (form 16), the form checks before row clipping, and the run-length branch
// of RstClip::create.
#include <new>

#include "geometry/clip.h"
#include "geometry/run_length.h"
#include "pipeline/status.h"

using rst_rle::kEndMark;
using rst_rle::load32;
using rst_rle::store32;

// --- RstClipWidthRLECommon -----------------------------------------------------

RstClipWidthRLECommon::RstClipWidthRLECommon(RstRead* upstream, uint32_t left, uint32_t width)
    : RstProcess(upstream), left_(left) {
    // The sum is taken in 64 bits so that left + width - 1 cannot wrap, then clamped to the
    // largest uint32. For example, left 10 with width 0xFFFFFFFF gives right_ = 0xFFFFFFFF.
    const uint64_t right = uint64_t(left) + width - 1;
    right_ = right > 0xFFFFFFFFu ? 0xFFFFFFFFu : uint32_t(right);
}

// Argument errors are checked before the form. A null upstream or width 0 gives -2, and so does a
// left beyond the image even when the form is also wrong. Only a full-width request with left 0
// returns the upstream.
RstRead* RstClipWidthRLECommon::check(RstRead* upstream, uint32_t left, uint32_t width, uint32_t line_format,
                                      bool one_bit, const char* text, bool& build) {
    build = false;
    if (!upstream || width == 0) {
        rst_report(RST_E_ARGUMENT, text);
        return nullptr;
    }
    const RstHeader h(upstream);
    // The whole width changes nothing: no node.
    if (left == 0 && width >= h.width)
        return upstream;
    if (left >= h.width) {
        rst_report(RST_E_ARGUMENT, text);
        return nullptr;
    }
    // The one-bit requirement applies only when the caller asks for it (form 15). Form 16 accepts
    // any sample size here.
    if (h.line_format != line_format || h.samples_per_pixel != 1 || (one_bit && h.bits_per_sample != 1)) {
        rst_report(RST_E_FORMAT, text);
        return nullptr;
    }
    // A null result with build set means "construct the node". The callers tell this apart from a
    // reported failure by build alone.
    build = true;
    return nullptr;
}

// right_ is cut to the upstream's last pixel here. With an image 100 wide, left 90 and width 50,
// right_ goes from 139 to 99, and the output is 10 pixels wide.
bool RstClipWidthRLECommon::initiate() {
    upstream_width_ = RstHeader(upstream()).width;
    if (right_ >= upstream_width_)
        right_ = upstream_width_ - 1;
    const int32_t upstream_bytes = upstream()->line_bytes();
    // The input buffer holds the upstream's line size plus 12 bytes. A negative reported size
    // counts as 0.
    if (!input_line_.allocate(uint64_t(upstream_bytes > 0 ? upstream_bytes : 0) + 12)) {
        rst_report(RST_E_MEMORY, "RstClipWidthRLECommon::initiate()");
        return false;
    }
    // Taken after the clamp of right_, so the output line size matches the clipped width.
    output_line_bytes_ = max_line_bytes();
    return true;
}

void RstClipWidthRLECommon::get_header(RstHeader& out) {
    forward_get_header(out);
    out.width = right_ - left_ + 1;
}

// --- RstClipWidthRLE -------------------------------------------------------------

RstRead* RstClipWidthRLE::create(RstRead* upstream, uint32_t left, uint32_t width) {
    // The guard is disarmed only when the upstream itself is handed back unchanged. On every null
    // result it stays armed.
    RstCreationGuard guard(upstream);
    bool build;
    RstRead* same = check(upstream, left, width, RST_LINE_RLE1, true, "RstClipWidthRLE::create()", build);
    if (!build) {
        if (same)
            guard.disarm();
        return same;
    }
    return rst_create_end(new (std::nothrow) RstClipWidthRLE(upstream, left, width), guard);
}

int32_t RstClipWidthRLE::max_line_bytes() { return rst_rle::max_line_bytes_rle1(uint64_t(right_) - left_ + 1); }

int32_t RstClipWidthRLE::read(void* line) {
    const int32_t got = rst_rle::read_line(upstream(), input_line_);
    if (got == 0)
        return 0;
    const uint8_t* in = input_line_.data();
    // Runs are checked against the upstream's full width, since the clip bounds apply only
    // afterwards.
    const int64_t runs = rst_rle::count_runs_rle1(in, size_t(got), upstream_width_);
    if (runs < 0) {
        rst_report(RST_E_FORMAT, "RstClipWidthRLE::read()");
        return 0;
    }
    uint8_t* out = static_cast<uint8_t*>(line);
    // A well-formed line keeps at most (width + 1) / 2 runs; only a width
    // too large for a line size can leave no room.
    const int64_t room = output_line_bytes_ / 8 - 1;
    int64_t written = 0;
    for (int64_t i = 0; i < runs; ++i) {
        const uint32_t s = load32(in + 8 * i), e = load32(in + 8 * i + 4);
        // Runs are increasing, so once a run starts past right_ no later run can reach the kept
        // range.
        if (s > right_)
            break;
        if (e < left_)
            continue;
        // Checked before each write, so that the 8-byte end mark always still fits.
        if (written == room) {
            rst_report(RST_E_FORMAT, "RstClipWidthRLE::read()");
            return 0;
        }
        // The start is clamped to left_ and the end to right_, then both are shifted by left_.
        // With left_ 10 and right_ 19, run (5, 12) becomes (0, 2) and run (18, 30) becomes (8, 9).
        store32(out + 8 * written, s > left_ ? s - left_ : 0);
        store32(out + 8 * written + 4, (e < right_ ? e : right_) - left_);
        ++written;
    }
    store32(out + 8 * written, kEndMark);
    store32(out + 8 * written + 4, kEndMark);
    // 8 bytes per run plus the end pair. Two kept runs give 24 bytes; none gives 8.
    return int32_t(8 * written + 8);
}

// --- RstClipWidthRLEN<T> -----------------------------------------------------

template <class T>
RstRead* RstClipWidthRLEN<T>::create(RstRead* upstream, uint32_t left, uint32_t width) {
    RstCreationGuard guard(upstream);
    bool build;
    RstRead* same = check(upstream, left, width, RST_LINE_RLEN, false, "RstClipWidthRLEN::create()", build);
    if (!build) {
        if (same)
            guard.disarm();
        return same;
    }
    return rst_create_end(new (std::nothrow) RstClipWidthRLEN<T>(upstream, left, width), guard);
}

template <class T>
int32_t RstClipWidthRLEN<T>::max_line_bytes() {
    return rst_rle::max_line_bytes_rlen(uint64_t(right_) - left_ + 1);
}

template <class T>
int32_t RstClipWidthRLEN<T>::read(void* line) {
    const int32_t got = rst_rle::read_line(upstream(), input_line_);
    if (got == 0)
        return 0;
    const uint8_t* in = input_line_.data();
    const int64_t runs = rst_rle::count_runs_rlen(in, size_t(got), upstream_width_);
    if (runs < 0) {
        rst_report(RST_E_FORMAT, "RstClipWidthRLEN::read()");
        return 0;
    }
    uint8_t* out = static_cast<uint8_t*>(line);
    // Triples are 12 bytes. One triple is held back for the end mark.
    const int64_t room = output_line_bytes_ / 12 - 1;
    int64_t written = 0;
    for (int64_t i = 0; i < runs; ++i) {
        const uint8_t* run = in + 12 * i;
        // Each triple is value at offset 0, start at 4, end at 8.
        const uint32_t s = load32(run + 4), e = load32(run + 8);
        if (s > right_)
            break;
        if (e < left_)
            continue;
        if (written == room) {
            rst_report(RST_E_FORMAT, "RstClipWidthRLEN::read()");
            return 0;
        }
        uint8_t* o = out + 12 * written;
        // The value passes through T, so bits above T's width are dropped. With T = uint8_t, 0x1FF
        // becomes 0xFF.
        store32(o, uint32_t(T(load32(run))));
        store32(o + 4, s > left_ ? s - left_ : 0);
        store32(o + 8, (e < right_ ? e : right_) - left_);
        ++written;
    }
    uint8_t* o = out + 12 * written;
    // The end triple carries value 0 ahead of the two end marks.
    store32(o, 0);
    store32(o + 4, kEndMark);
    store32(o + 8, kEndMark);
    return int32_t(12 * written + 12);
}

// These instantiations back the extern template declarations in the header.
template class RstClipWidthRLEN<uint8_t>;
template class RstClipWidthRLEN<uint16_t>;
template class RstClipWidthRLEN<uint32_t>;

// --- row clipping ------------------------------------------------------------------

RstRead* RstClipHeightRLE::create(RstRead* upstream, uint32_t top, uint32_t height) {
    // The null check comes before the guard is built. After that, the guard is disarmed only when
    // RstClipHeight::create returns a node.
    const char* text = "RstClipHeightRLE::create()";
    if (!upstream) {
        rst_report(RST_E_ARGUMENT, text);
        return nullptr;
    }
    RstCreationGuard guard(upstream);
    const RstHeader h(upstream);
    if (h.line_format != RST_LINE_RLE1 || h.bits_per_sample != 1 || h.samples_per_pixel != 1) {
        rst_report(RST_E_FORMAT, text);
        return nullptr;
    }
    RstRead* node = RstClipHeight::create(upstream, top, height);
    if (node)
        guard.disarm();
    return node;
}

RstRead* RstClipHeightRLEN::create(RstRead* upstream, uint32_t top, uint32_t height) {
    const char* text = "RstClipHeightRLEN::create()";
    if (!upstream) {
        rst_report(RST_E_ARGUMENT, text);
        return nullptr;
    }
    RstCreationGuard guard(upstream);
    // Only the line form is checked here. Sample size and format are left to the width clippers.
    if (RstHeader(upstream).line_format != RST_LINE_RLEN) {
        rst_report(RST_E_FORMAT, text);
        return nullptr;
    }
    RstRead* node = RstClipHeight::create(upstream, top, height);
    if (node)
        guard.disarm();
    return node;
}

// --- RstClip for run-length images -------------------------------------------------

namespace {

// Columns over the row clipper `rows` (which is `upstream` when no rows were
// cut); a failure ends the row clipper and leaves the upstream to the caller.
template <class Columns>
RstRead* clip_columns(RstRead* upstream, RstRead* rows, Columns columns) {
    // If the column step fails, by a null result or an exception, a separate row clipper is ended.
    // When rows is the upstream itself, it is left for the caller's guard.
    RstRead* result = nullptr;
    try {
        result = columns(rows);
    } catch (...) {
        if (rows != upstream)
            rows->end();
        throw;
    }
    if (!result && rows != upstream)
        rows->end();
    return result;
}

}  // namespace

RstRead* rst_clip_run_length(RstRead* upstream, uint32_t left, uint32_t top, uint32_t width, uint32_t height) {
    RstCreationGuard guard(upstream);
    const RstHeader h(upstream);
    RstRead* result = nullptr;
    // Any form other than 15 goes the form-16 way, where RstClipHeightRLEN refuses it if it is not
    // form 16.
    if (h.line_format == RST_LINE_RLE1) {
        RstRead* rows = RstClipHeightRLE::create(upstream, top, height);
        if (!rows)
            return nullptr;
        result = clip_columns(upstream, rows,
                              [&](RstRead* r) { return RstClipWidthRLE::create(r, left, width); });
    } else {
        RstRead* rows = RstClipHeightRLEN::create(upstream, top, height);
        if (!rows)
            return nullptr;
        result = clip_columns(upstream, rows, [&](RstRead* r) -> RstRead* {
            // The sample format and size are checked only after the row clipper exists, so a
            // refusal here goes through clip_columns and ends that clipper.
            if (h.sample_format != RST_SAMPLE_UINT) {
                rst_report(RST_E_FORMAT, "RstClip::create()");
                return nullptr;
            }
            // The bit depth picks T: 8, 16 or 32. Any other depth gives -3.
            switch (h.bits_per_sample) {
            case 8: return RstClipWidthRLEN<uint8_t>::create(r, left, width);
            case 16: return RstClipWidthRLEN<uint16_t>::create(r, left, width);
            case 32: return RstClipWidthRLEN<uint32_t>::create(r, left, width);
            default: rst_report(RST_E_FORMAT, "RstClip::create()"); return nullptr;
            }
        });
    }
    // Disarmed only on success. On any null result the guard stays armed.
    if (result)
        guard.disarm();
    return result;
}
