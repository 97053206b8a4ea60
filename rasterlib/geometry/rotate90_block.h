// Block quarter turns: the image is rotated tile by tile (B×B pixels) during
// creation into a whole rotated image, for memory locality; lines are then
// served from it. Output equals that of the line-buffered nodes.
#pragma once

#include <cstddef>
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
    // Colour images whose upstream lends its rows: tiles go straight into
    // the caller's memory when it does not overlap the source, else the
    // image is turned once more into the node's own memory and copied out.
    uint32_t read_rows(uint8_t* first, size_t pitch, uint32_t rows) override;

protected:
    RstRotate90Block(RstRead* upstream, int32_t angle, uint32_t block);

    uint32_t block_;
    RstBuffer rotated_;
    const uint8_t* first_row_ = nullptr;
    size_t row_pitch_ = 0;

private:
    // Colour, upstream rows lent: creation only notes where each source row
    // lies; the tiles are turned when the first line or the rows are asked
    // for, into the caller's memory or into `rotated_` (exact lines, no fill).
    bool initiate_lent(const uint8_t* row0);
    bool turn_into_rotated();
    void turn_rows(uint8_t* dst, size_t pitch);
    bool source_overlaps(const uint8_t* first, size_t bytes) const;
    // Turns the whole image into `rotated_` through strips and tiles (every
    // format; rows padded to whole tiles). `row0` says whether source row 0 was
    // already read into the strip buffer (or the upstream had none).
    enum class Row0 { Unread, InStrip, Missing };
    bool turn_eagerly(RstRead* up, Row0 row0);

    RstBuffer source_rows_;   // const uint8_t* per source row
    RstBuffer own_rows_;      // rows the upstream did not lend
    RstBuffer scratch_;
    bool lent_ = false;       // the image waits in the source rows
    uintptr_t source_low_ = 0, source_high_ = 0;   // the lent rows lie within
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
