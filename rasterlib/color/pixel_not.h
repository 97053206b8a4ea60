// Inverting every bit of a line in place (RstPixelNot) and its colour-type
// aware forms: RGB and CMY (RstReverseRGB), grey and reversed grey (RstReverseGray).
#pragma once

#include "pipeline/node.h"

// Complements `bytes` bytes in place.
void InvertBytes(uint8_t* line, size_t bytes);

// A process node that applies one per-byte operation to each line in place.
class RstPixelUnaryOperation : public RstProcess {
public:
    void get_header(RstHeader& out) override { forward_get_header(out); }
    // 0 when the upstream line is not a whole line.
    int32_t read(void* line) override;
    int32_t skip(int32_t count) override { return forward_skip(count); }
    void reset() override { forward_reset(); }
    int32_t line_bytes() override { return line_size_; }

protected:
    explicit RstPixelUnaryOperation(RstRead* upstream);
    virtual void apply(uint8_t* line, size_t bytes) const = 0;

    int32_t line_size_;
};

class RstPixelNot : public RstPixelUnaryOperation {
public:
    // Null upstream: -2; a colormapped upstream or lines other than raw and
    // 1-bit run-length: -50.
    static RstRead* create(RstRead* upstream);

protected:
    using RstPixelUnaryOperation::RstPixelUnaryOperation;
    void apply(uint8_t* line, size_t bytes) const override { InvertBytes(line, bytes); }
};

class RstReverseRGB : public RstPixelNot {
public:
    // RGB to CMY and back. `color_type`, when given, must be RGB or CMY (-2);
    // the upstream must be 3 channels of RGB or CMY (-3); null `color_type`
    // means the other of the two.
    static RstRead* create(RstRead* upstream, const RstColorType* color_type);
    void get_header(RstHeader& out) override;

private:
    RstReverseRGB(RstRead* upstream, const RstColorType* t) : RstPixelNot(upstream), color_type_(t) {}
    const RstColorType* color_type_;
};

class RstReverseGray : public RstPixelNot {
public:
    // Gray to GrayReverse and back; a 1-bit L* image to GrayReverse. As
    // RstReverseRGB with one channel of a grey type.
    static RstRead* create(RstRead* upstream, const RstColorType* color_type);
    void get_header(RstHeader& out) override;

private:
    RstReverseGray(RstRead* upstream, const RstColorType* t) : RstPixelNot(upstream), color_type_(t) {}
    const RstColorType* color_type_;
};
