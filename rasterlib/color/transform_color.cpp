// RstTransformColor: creation, initiation and the per-line transform.
#include "color/transform_color.h"

#include <cstring>
#include <new>

#include "pipeline/status.h"

RstColorAttributes::RstColorAttributes(RstRoot* node) {
    RstHeader h(node);
    bits_ = h.bits_per_sample;
    channels_ = h.samples_per_pixel;
    format_ = h.sample_format;
}

// A null colour type is replaced here by the upstream's. From then on, get_header reports one
// fixed type.
RstTransformColor::RstTransformColor(RstRead* upstream, std::unique_ptr<ColorTransformer> transformer,
                                     const RstColorType* color_type)
    : RstProcess(upstream), transformer_(std::move(transformer)), reported_color_type_(color_type) {
    if (!reported_color_type_ && upstream) {
        RstHeader h(upstream);
        reported_color_type_ = h.color_type;
    }
}

// Only raw lines are accepted, and initiate checks the line format again.
RstRead* RstTransformColor::create(RstRead* upstream, std::unique_ptr<ColorTransformer> transformer,
                                   const RstColorType* color_type) {
    RstCreationGuard guard(upstream);
    if (!upstream || !transformer) {
        rst_report(RST_E_ARGUMENT, "RstTransformColor::create()");
        return nullptr;
    }
    RstHeader h(upstream);
    if (h.line_format != RST_LINE_RAW) {
        rst_report(RST_E_FORMAT, "RstTransformColor::create()");
        return nullptr;
    }
    return rst_create_end(new (std::nothrow) RstTransformColor(upstream, std::move(transformer), color_type),
                          guard);
}

// The loop stops one short of the end, because the caller wraps the last entry itself with its own
// colour type. Each entry is cloned, so the list stays the caller's. Each new node sits on the
// previous one, keeping list order from upstream outward.
RstRead* RstTransformColor::create_previous(RstRead* upstream,
                                            const std::vector<const ColorTransformer*>& list) {
    RstRead* node = upstream;
    for (size_t i = 0; i + 1 < list.size(); ++i) {
        const ColorTransformer* t = list[i];
        std::unique_ptr<ColorTransformer> copy = (t && t->is_valid()) ? t->clone() : nullptr;
        // A null or invalid entry, or a clone that is not valid, is reported as a memory failure.
        if (!copy || !copy->is_valid()) {
            rst_report(RST_E_MEMORY, "RstTransformColor::create_previous()");
            return nullptr;
        }
        RstRead* next = create(node, std::move(copy), nullptr);
        if (!next)
            return nullptr;
        node = next;
    }
    return node;
}

RstRead* RstTransformColor::create(RstRead* upstream, const std::vector<const ColorTransformer*>& list,
                                   const RstColorType* color_type) {
    // The upstream stays held while the front nodes are built, so that a
    // failure part way ends them and leaves the upstream to the caller.
    RstCreationGuard guard(upstream);
    if (!upstream || list.empty()) {
        rst_report(RST_E_ARGUMENT, "RstTransformColor::create()");
        return nullptr;
    }
    RstRead* front = nullptr;
    RstRead* result = nullptr;
    // Only nodes built here are ended, on an exception or on a null result. The caller's upstream
    // never is.
    try {
        front = create_previous(upstream, list);
        if (front) {
            // A null last entry leaves the node without a transformer; its
            // initiate then fails.
            const ColorTransformer* last = list.back();
            std::unique_ptr<ColorTransformer> copy = last ? last->clone() : nullptr;
            RstCreationGuard front_guard(front);
            result = rst_create_end(new (std::nothrow) RstTransformColor(front, std::move(copy), color_type),
                                    front_guard);
        }
    } catch (...) {
        if (front && front != upstream)
            front->end();
        throw;
    }
    if (!result) {
        if (front && front != upstream)
            front->end();
        return nullptr;
    }
    // The guard is disarmed only on success, when the upstream belongs to the new chain.
    guard.disarm();
    return result;
}

void RstTransformColor::get_header(RstHeader& out) {
    forward_get_header(out);
    // Without a transformer, the upstream's bits, channels and format pass through. Only the
    // colour type is replaced.
    if (transformer_) {
        out.bits_per_sample = transformer_->output_bits();
        out.samples_per_pixel = transformer_->output_channels();
        out.sample_format = transformer_->output_format();
    }
    out.color_type = reported_color_type_;
}

bool RstTransformColor::initiate() {
    RstRead* up = upstream();
    RstHeader h(up);
    if (h.line_format != RST_LINE_RAW) {
        rst_report(RST_E_FORMAT, "RstTransformColor::initiate()");
        return false;
    }
    // has_line_buffer_ makes a second initiate fail.
    if (!transformer_ || !transformer_->is_valid() || has_line_buffer_) {
        rst_report(RST_E_MEMORY, "RstTransformColor::initiate()");
        return false;
    }
    input_pixel_bits_ = int32_t(transformer_->input_channels() * transformer_->input_bits());
    output_pixel_bits_ = int32_t(transformer_->output_channels() * transformer_->output_bits());
    const int32_t upstream_line = up->line_bytes();
    // Example: a 300-byte line of 3 × 8-bit pixels holds 2400 / 24 = 100 pixels. One 8-bit output
    // channel then needs (8 × 100 + 7) / 8 = 100 bytes, and ten 1-bit output pixels would need 2
    // bytes.
    const int64_t pixels = input_pixel_bits_ > 0 ? int64_t(upstream_line) * 8 / input_pixel_bits_ : 0;
    const int64_t out_bytes = (int64_t(output_pixel_bits_) * pixels + 7) / 8;
    if (upstream_line < 0 || out_bytes > INT32_MAX) {
        rst_report(RST_E_MEMORY, "RstTransformColor::initiate()");
        return false;
    }
    output_line_bytes_ = int32_t(out_bytes);
    try {
        // Sized to one upstream line. The upstream fills it when it does not lend its own memory,
        // and read also copies into it.
        line_buffer_.assign(size_t(upstream_line), 0);
    } catch (const std::bad_alloc&) {
        rst_report(RST_E_MEMORY, "RstTransformColor::initiate()");
        return false;
    }
    has_line_buffer_ = true;
    return true;
}

int32_t RstTransformColor::read(void* line) {
    const uint8_t* in = line_buffer_.data();
    // After this call, in may point at memory lent by the upstream instead of line_buffer_.
    const int32_t bytes = upstream()->read_view(in, line_buffer_.data());
    // Zero or a negative count ends the stream: 0 is returned and nothing is written.
    if (bytes <= 0)
        return 0;
    const size_t pixels = size_t(int64_t(bytes) * 8 / input_pixel_bits_);
    const size_t out_bytes = size_t((int64_t(pixels) * output_pixel_bits_ + 7) / 8);
    // A lent line may be the very memory written here (a chain in place over
    // one buffer). Only a transformer that maps each sample where it stands
    // may then run in place; any other gets a copy.
    auto* out = static_cast<uint8_t*>(line);
    // Data already in line_buffer_ is never treated as overlapping. Only lent memory is tested
    // against the output range.
    const bool overlaps = in != line_buffer_.data() && in < out + out_bytes && out < in + bytes;
    // In-place work is allowed only when input and output start at the same address. A shifted
    // overlap is copied first even for in-place nodes.
    if (overlaps && !(in_place_ && in == out)) {
        std::memcpy(line_buffer_.data(), in, size_t(bytes));
        in = line_buffer_.data();
    }
    transformer_->transform(in, out, pixels);
    // The output's byte count is returned, not the upstream's.
    return int32_t(out_bytes);
}
