// RstPixelNot, RstReverseRGB and RstReverseGray.
#include "color/pixel_not.h"

#include <cstring>
#include <new>

#include "geometry/run_length.h"
#include "pipeline/raw_read.h"
#include "pipeline/status.h"

// Eight bytes at a time pass through a 64-bit word copied with memcpy, so the line needs no
// alignment, and the last 0 to 7 bytes go one by one; 13 bytes take one word and 5 single bytes.
void InvertBytes(uint8_t* line, size_t bytes) {
    size_t i = 0;
    for (; i + 8 <= bytes; i += 8) {
        uint64_t w;
        std::memcpy(&w, line + i, 8);
        w = ~w;
        std::memcpy(line + i, &w, 8);
    }
    for (; i < bytes; ++i)
        line[i] = uint8_t(~line[i]);
}

RstPixelUnaryOperation::RstPixelUnaryOperation(RstRead* upstream)
    : RstProcess(upstream), line_size_(upstream->line_bytes()) {}

// Any read other than exactly line_size_ bytes, including 0 at the end of input, returns 0 and
// leaves the line unmodified.
int32_t RstPixelUnaryOperation::read(void* line) {
    const int32_t bytes = forward_read(line);
    if (bytes != line_size_ || bytes <= 0)
        return 0;
    apply(static_cast<uint8_t*>(line), size_t(bytes));
    return bytes;
}

RstRead* RstPixelNot::create(RstRead* upstream) {
    const char kCreate[] = "RstPixelNot::create()";
    RstCreationGuard guard(upstream);
    if (!upstream) {
        rst_report(RST_E_ARGUMENT, kCreate);
        return nullptr;
    }
    RstHeader h(upstream);
    if (h.colormap || (h.line_format != RST_LINE_RAW && h.line_format != RST_LINE_RLE1)) {
        rst_report(RST_E_COLOR_COMBINATION, kCreate);
        return nullptr;
    }
    if (h.line_format == RST_LINE_RLE1) {
        // Run-length lines are inverted without expanding their runs.
        RstRead* node = RstPixelNotRLE::create(upstream);
        if (node) guard.disarm();
        return node;
    }
    return rst_create_end(new (std::nothrow) RstPixelNot(upstream), guard);
}

namespace {

// The shared steps of the two reversals: check the target and the upstream,
// pick the opposite type, and build the node (a relabelled RstPixelNot for
// run-length lines).
struct ReversalRule {
    const char* message;
    uint32_t channels;
    bool (*accepts_target)(const RstColorType*);
    bool (*accepts_source)(const RstColorType*);
    // The default target, or null with the code to report.
    const RstColorType* (*opposite)(const RstHeader&, int32_t& code, const char*& message);
};

// The checks run in order: a null upstream or a target of the wrong kind gives RST_E_ARGUMENT,
// then the upstream's channel count and colour type give RST_E_FORMAT, and a missing target is
// then derived. Non-raw lines are inverted by RstPixelNot and relabelled by RstReinterpret, while
// raw lines get make's node.
template <typename Node>
RstRead* CreateReversal(RstRead* upstream, const RstColorType* target, const ReversalRule& rule,
                        Node* (*make)(RstRead*, const RstColorType*)) {
    RstCreationGuard guard(upstream);
    if (!upstream || (target && !rule.accepts_target(target))) {
        rst_report(RST_E_ARGUMENT, rule.message);
        return nullptr;
    }
    RstHeader h(upstream);
    if (h.samples_per_pixel != rule.channels || !h.color_type || !rule.accepts_source(h.color_type)) {
        rst_report(RST_E_FORMAT, rule.message);
        return nullptr;
    }
    if (!target) {
        // code and message start as defaults, and opposite overwrites them only when it has a more
        // specific reason, as RstReverseGray does for L* wider than 1 bit.
        int32_t code = RST_E_LSTAR_REVERSAL;
        const char* message = rule.message;
        target = rule.opposite(h, code, message);
        if (!target) {
            rst_report(code, message);
            return nullptr;
        }
    }
    if (h.line_format != RST_LINE_RAW) {
        RstRead* inverted = RstPixelNot::create(upstream);
        if (!inverted)
            return nullptr;
        // The inverted stream keeps the upstream header except for the colour type.
        RstHeader relabelled = h;
        relabelled.color_type = target;
        RstRead* node = nullptr;
        try {
            node = RstReinterpret::create(inverted, relabelled);
        } catch (...) {
            inverted->end();
            throw;
        }
        if (!node) {
            inverted->end();
            return nullptr;
        }
        guard.disarm();
        return node;
    }
    // Colormapped raw input is refused only after the target is settled, and the report names
    // RstPixelNot::create.
    if (h.colormap) {
        rst_report(RST_E_COLOR_COMBINATION, "RstPixelNot::create()");
        return nullptr;
    }
    // make uses nothrow new, so an allocation failure arrives as null rather than an exception.
    return rst_create_end(make(upstream, target), guard);
}

bool IsRgbOrCmy(const RstColorType* t) { return t->is_rgb() || t->is_cmy(); }
bool IsGrayOrReverse(const RstColorType* t) { return t->is_gray() || t->is_gray_reverse(); }
// The grey rule accepts only Gray or GrayReverse as a target but also accepts L* as a source.
bool IsGrayKind(const RstColorType* t) { return t->is_gray() || t->is_gray_reverse() || t->is_lstar(); }

}  // namespace

RstRead* RstReverseRGB::create(RstRead* upstream, const RstColorType* color_type) {
    static const ReversalRule rule = {
        "RstReverseRGB::create()", 3, IsRgbOrCmy, IsRgbOrCmy,
        [](const RstHeader& h, int32_t&, const char*&) -> const RstColorType* {
            // Only the exact RGB and CMY singletons have an opposite; another RGB- or CMY-like
            // type with no target given gets null.
            if (h.color_type == RstRGBColorType::instance())
                return RstCMYColorType::instance();
            if (h.color_type == RstCMYColorType::instance())
                return RstRGBColorType::instance();
            return nullptr;
        }};
    return CreateReversal<RstReverseRGB>(upstream, color_type, rule, [](RstRead* u, const RstColorType* t) {
        return new (std::nothrow) RstReverseRGB(u, t);
    });
}

void RstReverseRGB::get_header(RstHeader& out) {
    forward_get_header(out);
    // The bits were already inverted by RstPixelNot::apply, so only the header's colour type
    // changes.
    out.color_type = color_type_;
}

RstRead* RstReverseGray::create(RstRead* upstream, const RstColorType* color_type) {
    static const ReversalRule rule = {
        "RstReverseGray::create()", 1, IsGrayOrReverse, IsGrayKind,
        [](const RstHeader& h, int32_t& code, const char*& message) -> const RstColorType* {
            if (h.color_type == RstGrayColorType::instance())
                return RstGrayReverseColorType::instance();
            if (h.color_type == RstGrayReverseColorType::instance())
                return RstGrayColorType::instance();
            // L* has an opposite only at 1 bit; wider L* reports RST_E_FORMAT with its own
            // message.
            if (h.color_type == RstLstarColorType::instance()) {
                if (h.bits_per_sample == 1)
                    return RstGrayReverseColorType::instance();
                code = RST_E_FORMAT;
                message = "RstReverseGray::create() L* is supported only 1bit";
            }
            return nullptr;
        }};
    return CreateReversal<RstReverseGray>(upstream, color_type, rule, [](RstRead* u, const RstColorType* t) {
        return new (std::nothrow) RstReverseGray(u, t);
    });
}

void RstReverseGray::get_header(RstHeader& out) {
    forward_get_header(out);
    out.color_type = color_type_;
}
