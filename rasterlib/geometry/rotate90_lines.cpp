// Line-buffered quarter turns: angle factories and the per-line assembly from
// the gathered source image.
#include <cstring>
#include <new>

#include "geometry/rotate90.h"
#include "geometry/rotate90_kernels.h"
#include "pipeline/stream_decorator.h"
#include "pipeline/status.h"

namespace {

// This check builds a header from the upstream. It passes only raw lines whose bit depth and
// channel count both match exactly. Run-length or other line formats are refused, and each factory
// reports that refusal as a format error.
bool accepts(RstRead* upstream, uint32_t bits, uint32_t channels) {
    RstHeader h(upstream);
    return h.line_format == RST_LINE_RAW && h.bits_per_sample == bits && h.samples_per_pixel == channels;
}

}  // namespace

// Missing upstream: -2 "<class>::create"; format mismatch: -3 "<class>::create()".
#define RST_ROTATE90_ANGLE_FACTORY(Cls, Angle, Bits, Channels)                    \
    RstRead* Cls::create(RstRead* upstream) {                                      \
        RstCreationGuard guard(upstream);                                          \
        if (!upstream) {                                                           \
            rst_report(RST_E_ARGUMENT, #Cls "::create");                           \
            return nullptr;                                                        \
        }                                                                          \
        if (!accepts(upstream, Bits, Channels)) {                                  \
            rst_report(RST_E_FORMAT, #Cls "::create()");                           \
            return nullptr;                                                        \
        }                                                                          \
        return rst_create_end<RstRead>(new (std::nothrow) Cls(upstream, Angle), guard); \
    }

// Each expansion fixes one angle and one format per class. The 24 and 32 families both take 8-bit
// samples and differ only in channel count (3 or 4), so a mismatch in either field fails with the
// format error.
RST_ROTATE90_ANGLE_FACTORY(RstRotate90_1_90, 90, 1, 1)
RST_ROTATE90_ANGLE_FACTORY(RstRotate90_1_180, 180, 1, 1)
RST_ROTATE90_ANGLE_FACTORY(RstRotate90_1_270, 270, 1, 1)
RST_ROTATE90_ANGLE_FACTORY(RstRotate90_8_90, 90, 8, 1)
RST_ROTATE90_ANGLE_FACTORY(RstRotate90_8_180, 180, 8, 1)
RST_ROTATE90_ANGLE_FACTORY(RstRotate90_8_270, 270, 8, 1)
RST_ROTATE90_ANGLE_FACTORY(RstRotate90_24_90, 90, 8, 3)
RST_ROTATE90_ANGLE_FACTORY(RstRotate90_24_180, 180, 8, 3)
RST_ROTATE90_ANGLE_FACTORY(RstRotate90_24_270, 270, 8, 3)
RST_ROTATE90_ANGLE_FACTORY(RstRotate90_32_90, 90, 8, 4)
RST_ROTATE90_ANGLE_FACTORY(RstRotate90_32_180, 180, 8, 4)
RST_ROTATE90_ANGLE_FACTORY(RstRotate90_32_270, 270, 8, 4)

#undef RST_ROTATE90_ANGLE_FACTORY

// --- whole pixels ----------------------------------------------------------

#define RST_ROTATE90_PIXEL_READ(Cls, Bytes, Kernel)                                              \
    int32_t Cls::read(void* line) {                                                              \
        if (next_row_ >= output_rows() || output_line_bytes_ == 0) return 0;                     \
        Kernel<Bytes>(image_.data(), source_line_bytes_, source_rows_, source_width(), next_row_, \
                      static_cast<uint8_t*>(line));                                              \
        ++next_row_;                                                                             \
        return int32_t(output_line_bytes_);                                                      \
    }

RST_ROTATE90_PIXEL_READ(RstRotate90_8_90, 1, rot90_line_column_up)
RST_ROTATE90_PIXEL_READ(RstRotate90_8_180, 1, rot90_line_reversed_row)
RST_ROTATE90_PIXEL_READ(RstRotate90_8_270, 1, rot90_line_column_down)
RST_ROTATE90_PIXEL_READ(RstRotate90_24_90, 3, rot90_line_column_up)
RST_ROTATE90_PIXEL_READ(RstRotate90_24_180, 3, rot90_line_reversed_row)
RST_ROTATE90_PIXEL_READ(RstRotate90_24_270, 3, rot90_line_column_down)
RST_ROTATE90_PIXEL_READ(RstRotate90_32_90, 4, rot90_line_column_up)
RST_ROTATE90_PIXEL_READ(RstRotate90_32_180, 4, rot90_line_reversed_row)
RST_ROTATE90_PIXEL_READ(RstRotate90_32_270, 4, rot90_line_column_down)

#undef RST_ROTATE90_PIXEL_READ

// --- single bits -----------------------------------------------------------

int32_t RstRotate90_1_90::read(void* line) {
    // Returns 0 once every output row has been served, or when an output line has zero bytes. In
    // both cases nothing is written and the row counter stays put.
    if (next_row_ >= output_rows() || output_line_bytes_ == 0) return 0;
    // The output row number is the source column index. The kernel walks that bit column from the
    // last source row to the first and packs the bits MSB first.
    rot90_bits_column_up(image_.data(), source_line_bytes_, source_rows_, next_row_, static_cast<uint8_t*>(line));
    ++next_row_;
    // Each call reports the byte size of one whole output line, which is the same for every row.
    return int32_t(output_line_bytes_);
}

int32_t RstRotate90_1_270::read(void* line) {
    if (next_row_ >= output_rows() || output_line_bytes_ == 0) return 0;
    // 270 maps output row r to source column W-1-r. For example, with W = 10, row 0 reads column 9
    // and row 9 reads column 0. The column is then read from the first source row to the last.
    rot90_bits_column_down(image_.data(), source_line_bytes_, source_rows_, source_width() - 1 - next_row_,
                           static_cast<uint8_t*>(line));
    // The counter advances only after a line was written, so the number of returned lines always
    // equals next_row_.
    ++next_row_;
    return int32_t(output_line_bytes_);
}

bool RstRotate90_1_180::initiate() {
    // The bit-reverse table is copied into the node before the base initiation runs. `read` later
    // hands this copy to `rot180_bits_row` for each row.
    std::memcpy(reverse_, rst_bit_reverse_table(), sizeof reverse_);
    return RstRotate90::initiate();
}

int32_t RstRotate90_1_180::read(void* line) {
    if (next_row_ >= output_rows() || output_line_bytes_ == 0) return 0;
    // Output row r comes from source row H-1-r. For example, with H = 5, row 0 reads row 4 and row
    // 4 reads row 0. Only the start of that row is needed, because the kernel reverses its W bits
    // itself.
    const uint8_t* src = image_.data() + size_t(source_rows_ - 1 - next_row_) * source_line_bytes_;
    // The kernel writes the reversed bits with the fill bits at the end set to zero. The caller's
    // line therefore has no leftover bits past the width.
    rot180_bits_row(src, source_width(), reverse_, static_cast<uint8_t*>(line));
    ++next_row_;
    return int32_t(output_line_bytes_);
}
