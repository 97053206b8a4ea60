// Argument checks and chain handling shared by the exports.
#include "api/export_frame.h"

#include <climits>

#include "pipeline/status.h"

namespace pixmill {

// Rows are padded to 4 bytes: width 3 with 3 channels of 8 bits needs (72 + 7) / 8 = 9 bytes, so
// stride is 12 and bytes is 12 x height; totals above INT_MAX fail so both fit the 32-bit fields.
bool describe(int32_t width, int32_t height, uint32_t bits, uint32_t channels, CallerImage& image) {
    if (width <= 0 || height <= 0 || bits == 0 || channels == 0) return false;
    uint64_t row = (uint64_t(uint32_t(width)) * channels * bits + 7) / 8;
    uint64_t stride = (row + 3) / 4 * 4;
    uint64_t bytes = stride * uint32_t(height);
    if (bytes > uint64_t(INT_MAX)) return false;
    image.width = uint32_t(width);
    image.height = uint32_t(height);
    image.bits = bits;
    image.channels = channels;
    image.stride = uint32_t(stride);
    image.bytes = uint32_t(bytes);
    return true;
}

// Sizes above INT_MAX would turn negative in the casts, so they fail before the other overload
// runs.
bool describe(const RstHeader& h, CallerImage& image) {
    if (h.width > uint32_t(INT_MAX) || h.height > uint32_t(INT_MAX)) return false;
    return describe(int32_t(h.width), int32_t(h.height), h.bits_per_sample, h.samples_per_pixel, image);
}

RstHeader input_header(const CallerImage& image) {
    RstHeader h;
    h.width = image.width;
    h.height = image.height;
    h.bits_per_sample = image.bits;
    h.samples_per_pixel = image.channels;
    // Only a count of three channels is tagged RGB; any other count becomes grey.
    h.color_type = image.channels == 3 ? RstRGBColorType::instance() : RstGrayColorType::instance();
    return h;
}

Chain::~Chain() {
    try {
        end();
    } catch (...) {
    }
}

bool Chain::add(RstRead* node) {
    if (!node) return false;
    last_ = node;
    return true;
}

bool Chain::set_writer(RstWrite* writer) {
    if (!writer) return false;
    writer_ = writer;
    return true;
}

void Chain::drive() {
    // Loops until write returns 0; set_writer must have succeeded first, as writer_ is used here
    // without a check.
    while (writer_->write() != 0) {
    }
}

bool Chain::end() {
    // Both fields are cleared before ending, so a later call, such as the destructor's, returns
    // true without ending anything twice.
    RstRoot* node = writer_ ? static_cast<RstRoot*>(writer_) : static_cast<RstRoot*>(last_);
    writer_ = nullptr;
    last_ = nullptr;
    if (!node) return true;
    try {
        node->end();
    } catch (...) {
        // Whatever a writer could not flush was reported; the nodes are gone.
        return false;
    }
    return true;
}

int32_t finish_chain(Chain& chain, bool ok) {
    if (!chain.end()) ok = false;
    rst_destroy_context();
    return ok ? kDone : kFail;
}

}  // namespace pixmill
