// Per-line kernels of the line-buffered quarter turns. `image` holds the source
// rows back to back, `line_bytes` apart; W and H are the source width and height.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

// 90: output row r = source column r read from the last row to the first.
template <int Bytes>
void rot90_line_column_up(const uint8_t* image, size_t line_bytes, uint32_t rows, uint32_t, uint32_t r,
                          uint8_t* out) {
    const uint8_t* p = image + size_t(rows - 1) * line_bytes + size_t(r) * Bytes;
    for (uint32_t j = 0; j < rows; ++j, p -= line_bytes, out += Bytes) std::memcpy(out, p, Bytes);
}

// 270: output row r = source column W-1-r read from the first row to the last.
template <int Bytes>
void rot90_line_column_down(const uint8_t* image, size_t line_bytes, uint32_t rows, uint32_t width, uint32_t r,
                            uint8_t* out) {
    const uint8_t* p = image + size_t(width - 1 - r) * Bytes;
    for (uint32_t j = 0; j < rows; ++j, p += line_bytes, out += Bytes) std::memcpy(out, p, Bytes);
}

// 180: output row r = source row H-1-r with its pixels in reverse order.
template <int Bytes>
void rot90_line_reversed_row(const uint8_t* image, size_t line_bytes, uint32_t rows, uint32_t width, uint32_t r,
                             uint8_t* out) {
    const uint8_t* src = image + size_t(rows - 1 - r) * line_bytes;
    const uint8_t* p = src + size_t(width) * Bytes;
    for (uint32_t j = 0; j < width; ++j, out += Bytes) {
        p -= Bytes;
        std::memcpy(out, p, Bytes);
    }
}

// 1-bit 90: bit `column` of every source row, last row first, packed MSB first;
// the bits beyond H in the last byte are 0.
void rot90_bits_column_up(const uint8_t* image, size_t line_bytes, uint32_t rows, uint32_t column, uint8_t* out);
// 1-bit 270: bit `column` of every source row, first row first.
void rot90_bits_column_down(const uint8_t* image, size_t line_bytes, uint32_t rows, uint32_t column, uint8_t* out);
// 1-bit 180: the row's W bits in reverse order, fill bits at the end as zeros.
void rot180_bits_row(const uint8_t* src, uint32_t width, const uint8_t* reverse, uint8_t* out);
