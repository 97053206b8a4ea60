// Quarter-turn rotation: the dispatcher RstRotate90::create and the
// line-buffered nodes, which gather the whole upstream image during creation,
// release the upstream chain and assemble each output line on demand.
//
// Mapping (W, H: source width and height; rows in delivery order):
//   90:  output row r, pixel j = source row H-1-j, pixel r
//   180: output row r, pixel j = source row H-1-r, pixel W-1-j
//   270: output row r, pixel j = source row j,     pixel W-1-r
#pragma once

#include <cstdint>

#include "pipeline/buffer.h"
#include "pipeline/node.h"

class RstRotate90 : public RstProcess {
public:
    // Angle normalised into 0…359; not a multiple of 90 or no upstream: -2.
    // 0 returns the upstream itself. Blocks are used when preferred and the
    // format allows (90 and 270; 1 bit or 8 bits with 1 or 3 channels).
    // 1-bit run-length images go to RstRotate90RLE. Unsupported formats: -50
    // "RstRotate90::create()".
    static RstRead* create(RstRead* upstream, int32_t angle, bool prefer_blocks);

    void get_header(RstHeader& out) override { out = header_; }
    bool initiate() override;
    int32_t skip(int32_t count) override;
    void reset() override { next_row_ = 0; }
    int32_t line_bytes() override { return header_.raw_line_size(); }

    int32_t angle() const { return angle_; }

protected:
    RstRotate90(RstRead* upstream, int32_t angle);

    // Angle into 0…359; false (after reporting -2 with `name`) when it is not a
    // quarter turn or the upstream is missing.
    static bool normalise(RstRead* upstream, int32_t& angle, const char* name);
    // Reads the whole upstream into `image_`, one raw line after the other.
    bool gather_source();
    uint32_t output_rows() const { return header_.height; }
    uint32_t source_width() const { return angle_ == 180 ? header_.width : header_.height; }

    RstHeader header_;
    int32_t angle_;
    uint32_t source_rows_;
    uint32_t source_line_bytes_;
    RstBuffer image_;
    uint32_t next_row_ = 0;
    uint32_t output_line_bytes_ = 0;   // 0 marks a failed initiate
};

// 1 bit, 1 channel, raw lines.
class RstRotate90_1 : public RstRotate90 {
public:
    static RstRead* create(RstRead* upstream, int32_t angle);

protected:
    using RstRotate90::RstRotate90;
};

class RstRotate90_1_90 : public RstRotate90_1 {
public:
    static RstRead* create(RstRead* upstream);
    int32_t read(void* line) override;

private:
    using RstRotate90_1::RstRotate90_1;
};

class RstRotate90_1_180 : public RstRotate90_1 {
public:
    static RstRead* create(RstRead* upstream);
    bool initiate() override;
    int32_t read(void* line) override;

private:
    using RstRotate90_1::RstRotate90_1;
    uint8_t reverse_[256];
};

class RstRotate90_1_270 : public RstRotate90_1 {
public:
    static RstRead* create(RstRead* upstream);
    int32_t read(void* line) override;

private:
    using RstRotate90_1::RstRotate90_1;
};

// Whole-pixel members: 8 bits with 1, 3 or 4 channels.
#define RST_ROTATE90_PIXEL_FAMILY(Type)                                    \
    class Type : public RstRotate90 {                                      \
    public:                                                                \
        static RstRead* create(RstRead* upstream, int32_t angle);          \
                                                                           \
    protected:                                                             \
        using RstRotate90::RstRotate90;                                    \
    };                                                                     \
    class Type##_90 : public Type {                                        \
    public:                                                                \
        static RstRead* create(RstRead* upstream);                         \
        int32_t read(void* line) override;                                 \
                                                                           \
    private:                                                               \
        using Type::Type;                                                  \
    };                                                                     \
    class Type##_180 : public Type {                                       \
    public:                                                                \
        static RstRead* create(RstRead* upstream);                         \
        int32_t read(void* line) override;                                 \
                                                                           \
    private:                                                               \
        using Type::Type;                                                  \
    };                                                                     \
    class Type##_270 : public Type {                                       \
    public:                                                                \
        static RstRead* create(RstRead* upstream);                         \
        int32_t read(void* line) override;                                 \
                                                                           \
    private:                                                               \
        using Type::Type;                                                  \
    };

RST_ROTATE90_PIXEL_FAMILY(RstRotate90_8)
RST_ROTATE90_PIXEL_FAMILY(RstRotate90_24)
RST_ROTATE90_PIXEL_FAMILY(RstRotate90_32)

#undef RST_ROTATE90_PIXEL_FAMILY
