// Helpers for tests of pixmill nodes: images in memory, chains built over
// them and drained into new images, recorded reports and a leak check.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "pipeline/node.h"
#include "pipeline/raw_read.h"
#include "pipeline/raw_write.h"
#include "pipeline/status.h"

namespace rst_test {

// Rows stored back to back at the raw line size.
struct Image {
    uint32_t width = 0, height = 0, bits = 8, channels = 1;
    const RstColorType* type = nullptr;
    std::vector<uint8_t> data;

    size_t line_bytes() const { return (size_t(width) * channels * bits + 7) / 8; }
    uint8_t* row(uint32_t y) { return data.data() + y * line_bytes(); }
    const uint8_t* row(uint32_t y) const { return data.data() + y * line_bytes(); }
    uint8_t& at(uint32_t x, uint32_t y, uint32_t c = 0) { return row(y)[size_t(x) * channels + c]; }
    uint8_t at(uint32_t x, uint32_t y, uint32_t c = 0) const { return row(y)[size_t(x) * channels + c]; }
    int bit(uint32_t x, uint32_t y) const { return (row(y)[x / 8] >> (7 - x % 8)) & 1; }
    void set_bit(uint32_t x, uint32_t y, int v) {
        uint8_t& b = row(y)[x / 8];
        b = v ? uint8_t(b | (0x80 >> (x % 8))) : uint8_t(b & ~(0x80 >> (x % 8)));
    }
};

inline const RstColorType* DefaultType(uint32_t channels) {
    return channels == 3 ? RstRGBColorType::instance() : RstGrayColorType::instance();
}

inline Image MakeImage(uint32_t w, uint32_t h, uint32_t bits, uint32_t channels,
                       const std::function<uint8_t(uint32_t x, uint32_t y, uint32_t c)>& f = nullptr) {
    Image img;
    img.width = w;
    img.height = h;
    img.bits = bits;
    img.channels = channels;
    img.type = DefaultType(channels);
    img.data.assign(img.line_bytes() * h, 0);
    if (f) {
        for (uint32_t y = 0; y < h; ++y)
            for (uint32_t x = 0; x < w; ++x)
                for (uint32_t c = 0; c < channels; ++c) {
                    if (bits == 1)
                        img.set_bit(x, y, f(x, y, c) & 1);
                    else
                        img.at(x, y, c) = f(x, y, c);
                }
    }
    return img;
}

inline RstHeader HeaderOf(const Image& img) {
    RstHeader h;
    h.width = img.width;
    h.height = img.height;
    h.bits_per_sample = img.bits;
    h.samples_per_pixel = img.channels;
    h.color_type = img.type;
    return h;
}

// A reader over the image's bytes; the image must outlive the chain.
inline RstRead* MakeSource(const Image& img) {
    return RstReadRawFromByteArray::create(img.data.data(), HeaderOf(img), uint32_t(img.line_bytes()), false,
                                           false);
}

// Writes the chain ending in `last` into a new image and ends the chain.
inline Image Drain(RstRead* last) {
    RstHeader h(last);
    Image out;
    out.width = h.width;
    out.height = h.height;
    out.bits = h.bits_per_sample;
    out.channels = h.samples_per_pixel;
    out.type = h.color_type;
    out.data.assign(out.line_bytes() * h.height, 0);
    RstWrite* writer = RstWriteMemory::create(last, out.data.data(), uint32_t(out.line_bytes()),
                                              uint32_t(out.data.size()));
    while (writer->write() != 0) {
    }
    writer->end();
    return out;
}

// The code a creation reports (by exception from the default observer), 1
// when it succeeds; `upstream` is ended either way.
inline int32_t CodeOf(RstRead* upstream, const std::function<RstRead*(RstRead*)>& create) {
    try {
        RstRead* node = create(upstream);
        if (!node) {
            upstream->end();
            return 0;
        }
        node->end();
        return 1;
    } catch (const RstStatus& s) {
        upstream->end();
        return s.code;
    }
}

// A source whose lines have the given byte counts (filled with 0xA5).
class ScriptedSource : public RstRead {
public:
    static RstRead* create(const RstHeader& h, std::vector<int32_t> lines) {
        RstNodeHolder<ScriptedSource> holder(new ScriptedSource(h, std::move(lines)));
        return rst_create_end(holder);
    }
    void get_header(RstHeader& out) override { out = header_; }
    int32_t read(void* line) override {
        if (next_ >= lines_.size())
            return 0;
        std::memset(line, 0xA5, size_t(lines_[next_]));
        return lines_[next_++];
    }
    void reset() override { next_ = 0; }

private:
    ScriptedSource(const RstHeader& h, std::vector<int32_t> lines) : header_(h), lines_(std::move(lines)) {}
    RstHeader header_;
    std::vector<int32_t> lines_;
    size_t next_ = 0;
};

// Records the texts of every report made while it lives.
class ReportRecorder {
public:
    struct Recorder : RstMessager {
        std::vector<std::string>* texts;
        void notify(void*, int&, const char* message) override { texts->push_back(message); }
    };
    ReportRecorder() {
        auto* m = new Recorder;
        m->texts = &texts;
        rst_get_context()->set_messager(m);
    }
    ~ReportRecorder() { rst_get_context()->set_messager(new RstMessager); }
    std::string last() const { return texts.empty() ? std::string() : texts.back(); }
    std::vector<std::string> texts;
};

// Every test ends its chains: no node outlives it.
class PipelineTest : public ::testing::Test {
protected:
    void SetUp() override { live_at_start_ = RstRoot::live_count(); }
    void TearDown() override {
        EXPECT_EQ(RstRoot::live_count(), live_at_start_) << "nodes leaked";
        rst_destroy_context();
    }

private:
    long live_at_start_ = 0;
};

}  // namespace rst_test
