// Block quarter turns: factories, the strip-by-strip tile rotation and line
// delivery.
//
// Layout of the rotated image: rows of Hp pixels, Wp rows (W, H rounded up to
// multiples of B). For 90 the source is padded with fill rows above row 0, so
// that output rows start at the start of the rotated rows and the fill lands at
// their ends; for 270 the fill rows lie below the last row and the first
// Wp - W rotated rows (the fill columns) are skipped. Fill rows are zero, so
// 1-bit rows end in zero bits exactly as the line-buffered nodes deliver them.
#include "geometry/rotate90_block.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <new>

#include "geometry/rotate90_tiles.h"
#include "pipeline/status.h"

namespace {

bool format_ok(const RstHeader& h, uint32_t bits, uint32_t channels) {
    return h.line_format == RST_LINE_RAW && h.bits_per_sample == bits && h.samples_per_pixel == channels;
}

uint32_t min_block(uint32_t) { return 8; }
uint32_t max_block(uint32_t bits) { return bits == 1 ? 32 : 4096; }

uint64_t round_up(uint64_t v, uint32_t b) { return (v + b - 1) / b * b; }

uint32_t default_block(const RstHeader& h) { return h.bits_per_sample == 1 ? 32 : 200; }

}  // namespace

RstRotate90Block::RstRotate90Block(RstRead* upstream, int32_t angle, uint32_t block)
    : RstRotate90(upstream, angle), block_(block) {}

bool RstRotate90Block::accepts(const RstHeader& h, int32_t angle, uint32_t block) {
    if ((angle != 90 && angle != 270) || h.line_format != RST_LINE_RAW) return false;
    bool format = (h.bits_per_sample == 1 && h.samples_per_pixel == 1) ||
                  (h.bits_per_sample == 8 && (h.samples_per_pixel == 1 || h.samples_per_pixel == 3));
    return format && block >= min_block(h.bits_per_sample) && block <= max_block(h.bits_per_sample);
}

bool RstRotate90Block::fits(const RstHeader& h) {
    return h.width >= default_block(h) && h.height >= default_block(h);
}

RstRead* RstRotate90Block::create(RstRead* upstream, int32_t angle) {
    if (!normalise(upstream, angle, "RstRotate90Block::create()")) return nullptr;
    if (angle == 0) return upstream;
    RstCreationGuard guard(upstream);
    RstHeader h(upstream);
    uint32_t block = default_block(h);
    RstRead* node;
    if (!accepts(h, angle, block)) {
        node = RstRotate90::create(upstream, angle, false);
    } else if (h.bits_per_sample == 1) {
        node = RstRotate90Block_1::create(upstream, angle, block);
    } else if (h.samples_per_pixel == 1) {
        node = RstRotate90Block_8::create(upstream, angle, block);
    } else {
        node = RstRotate90Block_24::create(upstream, angle, block);
    }
    return rst_create_end(node, guard);
}

bool RstRotate90Block::initiate() {
    const uint32_t b = block_;
    const uint32_t w = header_.width, h = header_.height;
    const uint32_t pixel_bits = header_.bits_per_sample * header_.samples_per_pixel;
    const uint64_t wp = round_up(w, b), hp = round_up(h, b);
    const uint64_t strip_row = (wp * pixel_bits + 7) / 8;
    const uint64_t pitch = (hp * pixel_bits + 7) / 8;
    if (header_.raw_line_size64() > uint64_t(INT_MAX) || pitch > uint64_t(INT_MAX) ||
        !image_.allocate(strip_row * b + 16)) {
        rst_report(RST_E_MEMORY, "RstRotate90Block::initiate()");
        return false;
    }
    std::swap(header_.width, header_.height);
    output_line_bytes_ = uint32_t(header_.raw_line_size());
    row_pitch_ = size_t(pitch);
    std::memset(image_.data(), 0, image_.size());
    RstRead* up = upstream();
    const int32_t up_line = up ? up->line_bytes() : 0;
    if (pixel_bits != 24 || !up || up_line < 0 || uint64_t(up_line) > strip_row || w == 0 || h == 0)
        return turn_eagerly(up, Row0::Unread);
    // Source row 0 shows whether the upstream lends its rows.
    uint8_t* slot = image_.data() + size_t(angle_ == 90 ? hp - h : 0) * size_t(strip_row);
    const uint8_t* row0 = nullptr;
    const int32_t got = up->read_view(row0, slot);
    if (got <= 0) return turn_eagerly(up, Row0::Missing);
    if (row0 == slot) return turn_eagerly(up, Row0::InStrip);
    return initiate_lent(row0);
}

bool RstRotate90Block::turn_eagerly(RstRead* up, Row0 row0) {
    const uint32_t b = block_;
    const uint32_t w = header_.height, h = header_.width;   // the source's
    const uint32_t pixel_bits = header_.bits_per_sample * header_.samples_per_pixel;
    const uint64_t wp = round_up(w, b), hp = round_up(h, b);
    const uint64_t strip_row = (wp * pixel_bits + 7) / 8;
    if (!rotated_.allocate(wp * row_pitch_)) {
        rst_report(RST_E_MEMORY, "RstRotate90Block::initiate()");
        return false;
    }
    RotateTileFn kernel = rot_tile_kernel(int(pixel_bits), angle_, b, true);
    int32_t up_line = up ? up->line_bytes() : 0;
    const bool direct = up_line >= 0 && uint64_t(up_line) <= strip_row;
    RstBuffer spill;
    // Grey tiles are turned into a small scratch tile and copied out row by
    // row: writing the transposed blocks straight into the whole image would
    // touch B rows far apart for every 8 or 16 bytes.
    // Colour tiles too, and their rows go out with streaming stores: the
    // rotated image is far larger than the caches, and reading each of its
    // lines before overwriting it cost more than the turn itself.
    const bool via_scratch = pixel_bits == 8 || pixel_bits == 24;
    const bool streaming = pixel_bits == 24;
    const size_t tile_row = size_t(b) * pixel_bits / 8;
    RstBuffer scratch;
    if ((!direct && !spill.allocate(uint64_t(up_line))) || (via_scratch && !scratch.allocate(uint64_t(b) * tile_row))) {
        rst_report(RST_E_MEMORY, "RstRotate90Block::initiate()");
        return false;
    }
    const uint64_t fill = hp - h;
    const uint64_t first_source_row = angle_ == 90 ? fill : 0;   // padded row of source row 0
    const uint64_t up_raw = RstHeader(up).raw_line_size64();
    const uint32_t line_size = uint32_t(up_raw < strip_row ? up_raw : strip_row);
    bool source_left = row0 != Row0::Missing;
    if ((hp * pixel_bits) % 8 != 0) {
        // The tail bits of each rotated row lie beyond every tile; an output
        // row's last byte may include them, and they must read as zero.
        for (uint64_t r = 0; r < wp; ++r) rotated_.data()[size_t(r) * row_pitch_ + row_pitch_ - 1] = 0;
    }
    for (uint64_t strip = 0; strip < hp / b; ++strip) {
        for (uint32_t i = 0; i < b; ++i) {
            uint8_t* row = image_.data() + size_t(i * strip_row);
            uint64_t padded = strip * b + i;
            bool real = source_left && padded >= first_source_row && padded - first_source_row < h;
            if (real && padded == first_source_row && row0 == Row0::InStrip) continue;
            if (!real) {
                std::memset(row, 0, size_t(strip_row));
                continue;
            }
            int32_t got = up ? up->read(direct ? row : spill.data()) : 0;
            if (got <= 0) {
                // A short image ends here; the rest stays fill.
                source_left = false;
                std::memset(row, 0, size_t(strip_row));
                continue;
            }
            if (!direct) std::memcpy(row, spill.data(), line_size);
        }
        for (uint64_t tile = 0; tile < wp / b; ++tile) {
            RotateTileArgs args;
            args.src = image_.data();
            args.src_pitch = size_t(strip_row);
            args.src_x = uint32_t(tile * b);
            args.dst_pitch = row_pitch_;
            args.block = b;
            if (angle_ == 90) {
                args.dst = rotated_.data() + size_t(tile * b) * row_pitch_;
                args.dst_x = uint32_t(hp - (strip + 1) * b);
            } else {
                args.dst = rotated_.data() + size_t(wp - (tile + 1) * b) * row_pitch_;
                args.dst_x = uint32_t(strip * b);
            }
            if (!via_scratch) {
                kernel(args);
                continue;
            }
            uint8_t* place = args.dst + size_t(args.dst_x) * pixel_bits / 8;
            args.dst = scratch.data();
            args.dst_pitch = tile_row;
            args.dst_x = 0;
            kernel(args);
            for (uint32_t r = 0; r < b; ++r) {
                if (streaming)
                    rot_copy_streaming(place + size_t(r) * row_pitch_, scratch.data() + size_t(r) * tile_row, tile_row);
                else
                    std::memcpy(place + size_t(r) * row_pitch_, scratch.data() + size_t(r) * tile_row, tile_row);
            }
        }
    }
    if (streaming) rot_copy_streaming_done();
    first_row_ = rotated_.data() + (angle_ == 90 ? 0 : size_t(wp - w) * row_pitch_);
    image_.release();   // the strip is no longer needed
    return true;
}

bool RstRotate90Block::initiate_lent(const uint8_t* row0) {
    const uint32_t b = block_;
    const uint32_t w = header_.height, h = header_.width;   // the source's
    const size_t line = source_line_bytes_;
    if (!source_rows_.allocate(uint64_t(h) * sizeof(const uint8_t*)) ||
        !rotated_.allocate(uint64_t(w) * output_line_bytes_) || !scratch_.allocate(uint64_t(b) * b * 3)) {
        rst_report(RST_E_MEMORY, "RstRotate90Block::initiate()");
        return false;
    }
    const uint8_t** rows = reinterpret_cast<const uint8_t**>(source_rows_.data());
    rows[0] = row0;
    RstRead* up = upstream();
    uint8_t* spare = image_.data();   // a strip row: room for an upstream line
    bool source_left = true;
    for (uint32_t i = 1; i < h; ++i) {
        const uint8_t* at = nullptr;
        if (source_left && up->read_view(at, spare) <= 0) source_left = false;
        if (!source_left) {
            rows[i] = nullptr;   // a short image: the rest is fill, zero
            continue;
        }
        if (at == spare) {
            // Not lent (a row the upstream could not show where it lies):
            // kept in the node's own memory.
            if (!own_rows_ && !own_rows_.allocate(uint64_t(h) * line)) {
                rst_report(RST_E_MEMORY, "RstRotate90Block::initiate()");
                return false;
            }
            at = own_rows_.data() + size_t(i) * line;
            std::memcpy(const_cast<uint8_t*>(at), spare, line);
        }
        rows[i] = at;
    }
    std::memset(spare, 0, image_.size());   // the strip starts out zero, as in every other case
    source_low_ = UINTPTR_MAX;
    source_high_ = 0;
    for (uint32_t i = 0; i < h; ++i) {
        if (!rows[i] || (own_rows_ && rows[i] >= own_rows_.data() && rows[i] < own_rows_.data() + own_rows_.size()))
            continue;
        const uintptr_t at = reinterpret_cast<uintptr_t>(rows[i]);
        if (at < source_low_) source_low_ = at;
        if (at + line > source_high_) source_high_ = at + line;
    }
    first_row_ = rotated_.data();
    row_pitch_ = output_line_bytes_;
    lent_ = true;
    return true;
}

bool RstRotate90Block::source_overlaps(const uint8_t* first, size_t bytes) const {
    const uintptr_t low = reinterpret_cast<uintptr_t>(first);
    return low < source_high_ && source_low_ < low + bytes;
}

void RstRotate90Block::turn_rows(uint8_t* dst, size_t pitch) {
    const uint32_t b = block_;
    const uint32_t w = header_.height, h = header_.width;   // the source's
    const uint64_t wp = round_up(w, b), hp = round_up(h, b);
    const size_t strip_row = size_t(wp) * 3, tile_row = size_t(b) * 3, line = source_line_bytes_;
    const uint64_t first_source_row = angle_ == 90 ? hp - h : 0;   // padded row of source row 0
    const uint8_t* const* rows = reinterpret_cast<const uint8_t* const*>(source_rows_.data());
    RotateTileFn kernel = rot_tile_kernel(24, angle_, b, true);
    uint8_t* strip = image_.data();
    uint8_t* scratch = scratch_.data();
    for (uint64_t s = 0; s < hp / b; ++s) {
        for (uint32_t i = 0; i < b; ++i) {
            const uint64_t padded = s * b + i;
            const uint8_t* src =
                padded >= first_source_row && padded - first_source_row < h ? rows[padded - first_source_row] : nullptr;
            if (src)
                std::memcpy(strip + size_t(i) * strip_row, src, line);
            else
                std::memset(strip + size_t(i) * strip_row, 0, line);
        }
        // The output pixels this strip gives: fill lands beyond pixel H - 1.
        const uint64_t first_pixel = angle_ == 90 ? hp - (s + 1) * b : s * b;
        const size_t bytes = size_t(std::min<uint64_t>(b, h - first_pixel)) * 3;
        for (uint64_t t = 0; t < wp / b; ++t) {
            RotateTileArgs args{strip, strip_row, uint32_t(t * b), scratch, tile_row, 0, b};
            kernel(args);
            // Scratch row c is output row t·B + c (90) or W - (t+1)·B + c (270);
            // rows outside the image are fill columns.
            const int64_t first_out = angle_ == 90 ? int64_t(t * b) : int64_t(w) - int64_t((t + 1) * b);
            for (uint32_t c = 0; c < b; ++c) {
                const int64_t r = first_out + c;
                if (r < 0 || r >= int64_t(w)) continue;
                rot_copy_streaming(dst + size_t(r) * pitch + size_t(first_pixel) * 3, scratch + size_t(c) * tile_row,
                                   bytes);
            }
        }
    }
    rot_copy_streaming_done();
}

bool RstRotate90Block::turn_into_rotated() {
    if (!lent_) return true;
    turn_rows(rotated_.data(), output_line_bytes_);
    lent_ = false;
    source_rows_.release();
    own_rows_.release();
    scratch_.release();
    image_.release();
    return true;
}

int32_t RstRotate90Block::read(void* line) {
    if (next_row_ >= output_rows() || output_line_bytes_ == 0) return 0;
    turn_into_rotated();
    std::memcpy(line, first_row_ + size_t(next_row_) * row_pitch_, output_line_bytes_);
    ++next_row_;
    return int32_t(output_line_bytes_);
}

uint32_t RstRotate90Block::read_rows(uint8_t* first, size_t pitch, uint32_t rows) {
    const size_t line = output_line_bytes_;
    // Grey and 1-bit images go line by line; so does anything but the whole image.
    if (line == 0 || header_.bits_per_sample * header_.samples_per_pixel != 24 || next_row_ != 0 ||
        rows != output_rows() || rows == 0 || pitch < line)
        return 0;
    if (lent_ && !source_overlaps(first, pitch * (rows - 1) + line)) {
        turn_rows(first, pitch);
    } else {
        // In place: the source must stay whole until the last tile is turned,
        // so the image goes through the node's own memory first.
        turn_into_rotated();
        if (pitch == line && row_pitch_ == line) {
            rot_copy_streaming(first, first_row_, size_t(rows) * line);
        } else {
            for (uint32_t r = 0; r < rows; ++r)
                rot_copy_streaming(first + size_t(r) * pitch, first_row_ + size_t(r) * row_pitch_, line);
        }
        rot_copy_streaming_done();
    }
    next_row_ = rows;
    return rows;
}

// --- type and angle factories ----------------------------------------------

#define RST_ROTATE90_BLOCK_FACTORIES(Type, Bits, Channels)                                          \
    RstRead* Type::create(RstRead* upstream, int32_t angle, uint32_t block) {                       \
        if (!normalise(upstream, angle, #Type "::create()")) return nullptr;                        \
        if (angle == 0) return upstream;                                                            \
        RstCreationGuard guard(upstream);                                                           \
        RstHeader h(upstream);                                                                      \
        if (!format_ok(h, Bits, Channels) || !accepts(h, angle, block)) {                           \
            rst_report(RST_E_ARGUMENT, #Type "::create()");                                         \
            return nullptr;                                                                         \
        }                                                                                           \
        RstRead* node = angle == 90 ? Type##_90::create(upstream, block) : Type##_270::create(upstream, block); \
        return rst_create_end(node, guard);                                                         \
    }                                                                                               \
    RstRead* Type##_90::create(RstRead* upstream, uint32_t block) {                                 \
        RstCreationGuard guard(upstream);                                                           \
        if (!upstream) {                                                                            \
            rst_report(RST_E_ARGUMENT, #Type "_90::create");                                        \
            return nullptr;                                                                         \
        }                                                                                           \
        RstHeader h(upstream);                                                                      \
        if (!format_ok(h, Bits, Channels) || !accepts(h, 90, block)) {                              \
            rst_report(RST_E_ARGUMENT, #Type "_90::create()");                                      \
            return nullptr;                                                                         \
        }                                                                                           \
        return rst_create_end<RstRead>(new (std::nothrow) Type##_90(upstream, 90, block), guard);   \
    }                                                                                               \
    RstRead* Type##_270::create(RstRead* upstream, uint32_t block) {                                \
        RstCreationGuard guard(upstream);                                                           \
        if (!upstream) {                                                                            \
            rst_report(RST_E_ARGUMENT, #Type "_270::create");                                       \
            return nullptr;                                                                         \
        }                                                                                           \
        RstHeader h(upstream);                                                                      \
        if (!format_ok(h, Bits, Channels) || !accepts(h, 270, block)) {                             \
            rst_report(RST_E_ARGUMENT, #Type "_270::create()");                                     \
            return nullptr;                                                                         \
        }                                                                                           \
        return rst_create_end<RstRead>(new (std::nothrow) Type##_270(upstream, 270, block), guard); \
    }

RST_ROTATE90_BLOCK_FACTORIES(RstRotate90Block_1, 1, 1)
RST_ROTATE90_BLOCK_FACTORIES(RstRotate90Block_8, 8, 1)
RST_ROTATE90_BLOCK_FACTORIES(RstRotate90Block_24, 8, 3)

#undef RST_ROTATE90_BLOCK_FACTORIES
