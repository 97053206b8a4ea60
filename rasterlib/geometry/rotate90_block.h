// Block quarter turns: the image is rotated tile by tile (B×B pixels) during
// creation into a whole rotated image, for memory locality; lines are then
// served from it. Output equals that of the line-buffered nodes.
#pragma once

#include <cstdint>

#include "geometry/rotate90.h"

class RstRotate90Block : public RstRotate90 {
public:
    // B = 32 for 1-bit images, 200 otherwise; falls back to the line-buffered
    // nodes when the block checks fail.
    static RstRead* create(RstRead* upstream, int32_t angle);
    // Block checks: angle 90 or 270, raw lines, B within the member's bounds,
    // and 1 bit × 1 channel or 8 bits × 1 or 3 channels.
    static bool accepts(const RstHeader& h, int32_t angle, uint32_t block);
    // Whether both sides are at least the block size of `create`. Sides are
    // rounded up to whole blocks, so a shorter side would multiply the working
    // memory (a 1,000,000 × 1 colour image turned as 1,000,000 × 200).
    static bool fits(const RstHeader& h);

    bool initiate() override;
    int32_t read(void* line) override;

protected:
    RstRotate90Block(RstRead* upstream, int32_t angle, uint32_t block);

    uint32_t block_;
    RstBuffer rotated_;
    const uint8_t* first_row_ = nullptr;
    size_t row_pitch_ = 0;
};

#define RST_ROTATE90_BLOCK_FAMILY(Type)                                          \
    class Type : public RstRotate90Block {                                       \
    public:                                                                      \
        static RstRead* create(RstRead* upstream, int32_t angle, uint32_t block); \
                                                                                 \
    protected:                                                                   \
        using RstRotate90Block::RstRotate90Block;                                \
    };                                                                           \
    class Type##_90 : public Type {                                              \
    public:                                                                      \
        static RstRead* create(RstRead* upstream, uint32_t block);               \
                                                                                 \
    private:                                                                     \
        using Type::Type;                                                        \
    };                                                                           \
    class Type##_270 : public Type {                                             \
    public:                                                                      \
        static RstRead* create(RstRead* upstream, uint32_t block);               \
                                                                                 \
    private:                                                                     \
        using Type::Type;                                                        \
    };

RST_ROTATE90_BLOCK_FAMILY(RstRotate90Block_1)
RST_ROTATE90_BLOCK_FAMILY(RstRotate90Block_8)
RST_ROTATE90_BLOCK_FAMILY(RstRotate90Block_24)

#undef RST_ROTATE90_BLOCK_FAMILY
