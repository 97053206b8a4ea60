// The process node that applies one colour transformer to every line of its
// upstream, and the attributes of a node's output that transformer creators
// use to describe their input.
#pragma once

#include <memory>
#include <vector>

#include "color/color_transformer.h"
#include "pipeline/node.h"

// Bits, channels and sample format of a node's output, read once from its header.
class RstColorAttributes : public ColorOutputAttributes {
public:
    explicit RstColorAttributes(RstRoot* node);
    uint32_t output_bits() const override { return bits_; }
    uint32_t output_channels() const override { return channels_; }
    uint32_t output_format() const override { return format_; }

private:
    uint32_t bits_ = 0;
    uint32_t channels_ = 0;
    uint32_t format_ = 0;
};

class RstTransformColor : public RstProcess {
public:
    // The finished node, or null after a report. The node owns the transformer
    // from the call on; on failure it is destroyed and the caller still owns
    // the upstream. A null colour type keeps the upstream's.
    static RstRead* create(RstRead* upstream, std::unique_ptr<ColorTransformer> transformer,
                           const RstColorType* color_type);
    // One node per transformer of the list, in order; the caller keeps the
    // list. The last node reports `color_type`, the others the upstream's.
    static RstRead* create(RstRead* upstream, const std::vector<const ColorTransformer*>& list,
                           const RstColorType* color_type);

    void get_header(RstHeader& out) override;
    int32_t read(void* line) override;
    int32_t skip(int32_t count) override { return forward_skip(count); }
    void reset() override { forward_reset(); }
    int32_t line_bytes() override { return output_line_bytes_; }
    bool initiate() override;

    const ColorTransformer* transformer() const { return transformer_.get(); }

protected:
    RstTransformColor(RstRead* upstream, std::unique_ptr<ColorTransformer> transformer,
                      const RstColorType* color_type);
    // Puts one node for every transformer of the list but the last between
    // `upstream` and the node being built; the upstream itself when the list
    // has fewer than two entries, null after a report.
    static RstRead* create_previous(RstRead* upstream, const std::vector<const ColorTransformer*>& list);

    int32_t input_pixel_bits_ = 0;
    int32_t output_pixel_bits_ = 0;
    int32_t output_line_bytes_ = 0;
    std::vector<uint8_t> line_buffer_;
    bool has_line_buffer_ = false;
    std::unique_ptr<ColorTransformer> transformer_;
    const RstColorType* reported_color_type_;
    // Set by nodes whose transformer writes each sample only where it read
    // it, after reading it: a line may then be transformed in place.
    bool in_place_ = false;
};
