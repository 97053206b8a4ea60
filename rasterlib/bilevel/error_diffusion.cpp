// Floyd–Steinberg error diffusion from 8-bit grey to 1 bit.
//
// Rounding of the shares: round(kv / 16) is (kv + 8) / 16 for v >= 0 and
// (kv - 8) / 16 for v < 0, truncating: halves round away from zero. The
// below-right cell gets what is left, so no error is lost to rounding.
// Errors are not clamped.
#include <cstring>
#include <new>

#include "bilevel/bits8to1.h"
#include "pipeline/status.h"

// --- line kernels ----------------------------------------------------------

void diffuse_line_ref(const uint8_t* in, uint32_t width, int32_t* current, int32_t* next, uint8_t* out) {
    std::memset(out, 0, (size_t(width) + 7) / 8);
    for (uint32_t i = 0; i < width; ++i) {
        int32_t v = in[i] + current[i + 1];
        if (v >= 128) {
            out[i >> 3] = uint8_t(out[i >> 3] | (0x80u >> (i & 7)));
            v -= 255;
        }
        int32_t r7 = v >= 0 ? (7 * v + 8) / 16 : (7 * v - 8) / 16;
        int32_t r3 = v >= 0 ? (3 * v + 8) / 16 : (3 * v - 8) / 16;
        int32_t r5 = v >= 0 ? (5 * v + 8) / 16 : (5 * v - 8) / 16;
        current[i + 2] += r7;
        next[i] += r3;
        next[i + 1] += r5;
        next[i + 2] += v - r7 - r3 - r5;
    }
    std::memset(current, 0, (size_t(width) + 2) * sizeof(int32_t));
}

namespace {

// The four shares of a quantisation error v' (after subtracting 255 from a set
// pixel), tabulated with the pixel's bit for the values a pixel plus its
// error takes in practice; others are computed on the spot.
struct Shares {
    int16_t r7, r3, r5;
    int8_t rest;   // within ±70 over the table
    uint8_t set;
};

struct WideShares {
    int32_t r7, r3, r5, rest;
};

constexpr int32_t kTableLow = -1024;
constexpr int32_t kTableSize = 2304;   // v from -1024 to 1279

inline WideShares compute_shares(int32_t v) {
    if (v >= 128) v -= 255;
    // Halves away from zero: (kv + 8) >> 4 for v >= 0, (kv + 7) >> 4 below.
    const int32_t round = 8 + (v >> 31);
    const int32_t r7 = (7 * v + round) >> 4, r3 = (3 * v + round) >> 4, r5 = (5 * v + round) >> 4;
    return WideShares{r7, r3, r5, v - r7 - r3 - r5};
}

const Shares* share_table() {
    static const struct Table {
        Shares s[kTableSize];
        Table() {
            for (int32_t i = 0; i < kTableSize; ++i) {
                const int32_t v = i + kTableLow;
                const WideShares w = compute_shares(v);
                s[i] = Shares{int16_t(w.r7), int16_t(w.r3), int16_t(w.r5), int8_t(w.rest), uint8_t(v >= 128)};
            }
        }
    } table;
    return table.s;
}

// One pixel of diffusion with the right-hand share and the cells below kept in
// registers: each cell of `next` is complete once its three contributions are
// in, so it is stored once instead of accumulated in memory.
struct LineState {
    // Pointer-wide, so that v indexes the table without a sign extension on
    // the chain from one pixel to the next.
    intptr_t carry = 0;       // r7 of the previous pixel
    int32_t below = 0;        // contributions so far to next[i]
    int32_t below_right = 0;  // contributions so far to next[i + 1]
    unsigned bits = 0;

    // `zero` is the share table's entry for v = 0, shared by all lines so
    // that one register holds it.
    inline void step(uint32_t i, int32_t base, int32_t* next, const Shares* zero) { next[i] = advance(base, zero); }

    // One pixel; returns the cell below-left, complete now.
    inline int32_t advance(int32_t base, const Shares* zero) {
        unsigned set;
        const int32_t complete = advance(base, zero, set);
        bits = (bits << 1) | set;
        return complete;
    }

    // The same, handing the pixel's bit back instead of collecting it.
    inline int32_t advance(int32_t base, const Shares* zero, unsigned& set) {
        const intptr_t v = base + carry;
        int32_t r3, r5, rest;
        if (__builtin_expect(uintptr_t(v - kTableLow) < uintptr_t(kTableSize), 1)) {
            const Shares& t = zero[v];
            carry = t.r7;
            r3 = t.r3;
            r5 = t.r5;
            rest = t.rest;
            set = t.set;
        } else {
            const WideShares w = compute_shares(int32_t(v));
            carry = w.r7;
            r3 = w.r3;
            r5 = w.r5;
            rest = w.rest;
            set = unsigned(v >= 128);
        }
        const int32_t complete = below + r3;
        below = below_right + r5;
        below_right = rest;
        return complete;
    }

    inline void flush(uint32_t i, uint8_t* out) {
        out[i >> 3] = uint8_t(bits);
        bits = 0;
    }

    inline void finish(uint32_t width, int32_t* next, uint8_t* out) {
        if (width & 7) out[width >> 3] = uint8_t(bits << (8 - (width & 7)));
        next[width] = below;
        next[width + 1] = below_right;
    }
};

}  // namespace

// `next` is assigned whole, so `current` needs no clearing.
void diffuse_line_fast(const uint8_t* in, uint32_t width, int32_t* current, int32_t* next, uint8_t* out) {
    const Shares* zero = share_table() - kTableLow;
    LineState s;
    uint32_t i = 0;
    for (; i + 8 <= width; i += 8) {
        for (uint32_t k = 0; k < 8; ++k) s.step(i + k, in[i + k] + current[i + k + 1], next, zero);
        s.flush(i, out);
    }
    for (; i < width; ++i) s.step(i, in[i] + current[i + 1], next, zero);
    s.finish(width, next, out);
}

namespace {

// Eight bytes of 0 or 1 as the bits of one byte, the first byte the top bit.
inline uint8_t PackBits(const uint8_t* bytes) {
    uint64_t v;
    std::memcpy(&v, bytes, 8);
    if (__BYTE_ORDER__ != __ORDER_LITTLE_ENDIAN__) v = __builtin_bswap64(v);
    return uint8_t((v * 0x8040201008040201ull) >> 56);
}

// `Rows` consecutive lines at once, line k one pixel behind line k - 1:
// pixel x of line k needs cell x + 1 of e[k], which pixel x + 1 of line k - 1
// completes in the same column step just before it. Independent dependency
// chains overlap, one per line.
template <uint32_t Rows>
void diffuse_rows_fast(const uint8_t* const* lines, uint32_t width, int32_t* const* cells, uint8_t* const* bits) {
    static_assert(Rows >= 1 && Rows <= 16, "the steady loop starts at column 16");
    if (width == 0) return;
    // Local copies of the pointers: a byte stored through `out` could alias
    // the caller's arrays and force them to be read again after every flush.
    const uint8_t* in[Rows];
    int32_t* e[Rows + 1];
    uint8_t* out[Rows];
    for (uint32_t k = 0; k < Rows; ++k) {
        in[k] = lines[k];
        out[k] = bits[k];
    }
    for (uint32_t k = 0; k <= Rows; ++k) e[k] = cells[k];
    const Shares* zero = share_table() - kTableLow;
    LineState s[Rows];
    // Each line's bits of its last two bytes, one a byte (0 or 1) at x & 15:
    // a store per pixel instead of a shift and an or on a register that stays
    // live. A byte is packed when the next one completes, so that its eight
    // stores have long left the store buffer (a load right after them cannot
    // be forwarded from eight stores and waits).
    uint8_t pending[Rows][16] = {};
    auto pack = [&](uint32_t k, uint32_t byte) __attribute__((always_inline)) {
        out[k][byte] = PackBits(pending[k] + 8 * (byte & 1));
    };
    const uint32_t columns = width + Rows - 1;
    // Columns at the edges, where some lines are before their first pixel or
    // past their last; a line finishes before the next one reads its last cell.
    auto column = [&](uint32_t j) __attribute__((always_inline)) {
        // Unrolled, as below, so that every line's state stays in registers.
#pragma GCC unroll 16
        for (uint32_t k = 0; k < Rows; ++k) {
            if (j < k || j - k >= width) continue;
            const uint32_t x = j - k;
            unsigned set;
            e[k + 1][x] = s[k].advance(in[k][x] + e[k][x + 1], zero, set);
            pending[k][x & 15] = uint8_t(set);
            const uint32_t byte = x >> 3;
            if ((x & 7) == 7 && byte > 0) pack(k, byte - 1);
            if (x == width - 1) {
                if ((x & 7) != 7 && byte > 0) pack(k, byte - 1);
                pack(k, byte);
                if (width & 7) out[k][byte] = uint8_t(out[k][byte] & (0xFF00u >> (width & 7)));
                e[k + 1][width] = s[k].below;
                e[k + 1][width + 1] = s[k].below_right;
            }
        }
    };
    uint32_t j = 0;
    for (; j < 16 && j < columns; ++j) column(j);
    // Every line inside its pixels and short of its last; j is a multiple of
    // 16, so where each line completes a byte, and which half of its pending
    // bytes a pixel goes to, is known at compile time.
    for (; j + 16 < width; j += 16) {
#pragma GCC unroll 16
        for (uint32_t t = 0; t < 16; ++t) {
            int32_t handed = 0;
#pragma GCC unroll 16
            for (uint32_t k = 0; k < Rows; ++k) {
                const uint32_t x = j + t - k;
                // The cell line k reads was completed by line k - 1 just now
                // and goes over in a register; only the last line's cells
                // are stored.
                unsigned set;
                const int32_t cell = s[k].advance(in[k][x] + (k == 0 ? e[0][x + 1] : handed), zero, set);
                pending[k][(t - k) & 15] = uint8_t(set);
                if (k + 1 == Rows)
                    e[Rows][x] = cell;
                else
                    handed = cell;
                if (((t - k) & 7) == 7) pack(k, (x >> 3) - 1);
            }
        }
    }
    for (; j < columns; ++j) column(j);
}

}  // namespace

void diffuse_two_lines_fast(const uint8_t* in0, const uint8_t* in1, uint32_t width, int32_t* e0, int32_t* e1,
                            int32_t* e2, uint8_t* out0, uint8_t* out1) {
    const uint8_t* in[2] = {in0, in1};
    int32_t* e[3] = {e0, e1, e2};
    uint8_t* out[2] = {out0, out1};
    diffuse_rows_fast<2>(in, width, e, out);
}

// --- the node --------------------------------------------------------------

void RstConvertBits8To1ED::get_header(RstHeader& out) {
    forward_get_header(out);
    out.bits_per_sample = 1;
}

bool RstConvertBits8To1ED::initiate() {
    RstHeader h(upstream());
    width_ = h.width;
    height_ = h.height;
    int32_t size = upstream()->line_bytes();
    if (size < 0 || !input_line_.allocate(uint64_t(size))) {
        rst_report(RST_E_MEMORY, "RstConvertBits8To1ED::initiate()");
        return false;
    }
    return true;
}

RstRead* RstConvertBits8To1EDType1::create(RstRead* upstream) {
    RstCreationGuard guard(upstream);
    if (!upstream) {
        rst_report(RST_E_ARGUMENT, "RstConvertBits8To1EDType1::create()");
        return nullptr;
    }
    RstHeader h(upstream);
    // Already bilevel: no node is added.
    if (h.bits_per_sample == 1) return rst_create_end(upstream, guard);
    if (h.bits_per_sample != 8 || h.samples_per_pixel != 1 || h.line_format != RST_LINE_RAW || h.colormap) {
        rst_report(RST_E_FORMAT, "RstConvertBits8To1EDType1::create()");
        return nullptr;
    }
    return rst_create_end<RstRead>(new (std::nothrow) RstConvertBits8To1EDType1(upstream), guard);
}

bool RstConvertBits8To1EDType1::initiate() {
    if (!RstConvertBits8To1ED::initiate()) return false;
    uint64_t cells = (uint64_t(width_) + 2) * sizeof(int32_t);
    uint64_t line = (uint64_t(width_) + 7) / 8;
    if (!errors_a_.allocate(cells) || !errors_b_.allocate(cells) || !errors_c_.allocate(cells) ||
        !second_input_.allocate(input_line_.size()) || !pending_line_.allocate(line)) {
        rst_report(RST_E_MEMORY, "RstConvertBits8To1EDType1::initiate()");
        return false;
    }
    clear_state();
    return true;
}

void RstConvertBits8To1EDType1::reset() {
    if (RstRead* up = upstream()) up->reset();
    clear_state();
}

void RstConvertBits8To1EDType1::clear_state() {
    lines_read_ = 0;
    pending_ = false;
    std::memset(errors_a_.data(), 0, errors_a_.size());
    std::memset(errors_b_.data(), 0, errors_b_.size());
    std::memset(errors_c_.data(), 0, errors_c_.size());
    current_errors_ = reinterpret_cast<int32_t*>(errors_a_.data());
    next_errors_ = reinterpret_cast<int32_t*>(errors_b_.data());
    spare_errors_ = reinterpret_cast<int32_t*>(errors_c_.data());
}

int32_t RstConvertBits8To1EDType1::read(void* line) {
    if (++lines_read_ > height_) {
        lines_read_ = height_ + 1;   // stays past the end, never wraps
        return 0;
    }
    const int32_t out_bytes = line_bytes();
    if (pending_) {
        // The second line of the last pair.
        pending_ = false;
        std::memcpy(line, pending_line_.data(), size_t(out_bytes));
        return out_bytes;
    }
    RstRead* up = upstream();
    const int32_t expected = up->line_bytes();
    uint8_t* out = static_cast<uint8_t*>(line);
    const uint8_t* in0 = input_line_.data();
    if (!read_input(in0, input_line_, expected, out) || uint64_t(expected) < width_) return 0;
    const uint8_t* in1 = second_input_.data();
    if (pairs && kernel == diffuse_line_fast && lines_read_ < height_ &&
        read_input(in1, second_input_, expected, out)) {
        diffuse_two_lines_fast(in0, in1, width_, current_errors_, next_errors_, spare_errors_, out,
                               pending_line_.data());
        // Rows y + 1 and y + 2 are current and next now.
        std::swap(current_errors_, spare_errors_);
        std::swap(next_errors_, spare_errors_);
        pending_ = true;
        return out_bytes;
    }
    // A second line that does not come ends the image after this one, as a
    // single read would have found.
    kernel(in0, width_, current_errors_, next_errors_, out);
    std::swap(current_errors_, next_errors_);
    return out_bytes;
}

bool RstConvertBits8To1EDType1::read_input(const uint8_t*& in, RstBuffer& own, int32_t expected,
                                           const uint8_t* out) {
    const int32_t got = upstream()->read_view(in, own.data());
    if (got < expected) return false;
    // A line lent from the memory this node's output goes to is copied first.
    const uint8_t* out_end = out + line_bytes();
    if (in != own.data() && in < out_end && out < in + got) {
        std::memcpy(own.data(), in, size_t(got));
        in = own.data();
    }
    return true;
}
