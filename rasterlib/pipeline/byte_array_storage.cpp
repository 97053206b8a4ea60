// Byte-array storages: every result is clamped to the block, never an error.
#include "pipeline/byte_array_storage.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace {

// Clamps pos + delta into lo … hi without overflowing int.
int clamp_target(int pos, int delta, int lo, int hi) {
    // The sum is taken in 64 bits, so pos + delta cannot overflow int before the clamp.
    int64_t t = int64_t(pos) + delta;
    if (t < lo) t = lo;
    if (t > hi) t = hi;
    return int(t);
}

}  // namespace

// --- input -----------------------------------------------------------------

ByteArrayInputStorage::ByteArrayInputStorage(const void* first, int length)
    : first_(static_cast<const uint8_t*>(first)), size_(first && length > 0 ? length : 0) {}

ByteArrayInputStorage::ByteArrayInputStorage(const void* first, const void* last)
    : first_(static_cast<const uint8_t*>(first)) {
    intptr_t n = static_cast<const uint8_t*>(last) - static_cast<const uint8_t*>(first);
    // A null first or a last that is not after first gives an empty storage.
    size_ = (first && n > 0) ? int(n) : 0;
}

ByteArrayInputStorage::ByteArrayInputStorage(const void* first, int length, Copy) : first_(nullptr) {
    if (length < 0) length = 0;
    // One spare byte keeps the block non-null when length is 0, so fail() stays false for an empty
    // copy. When the allocation fails, first_ stays null and fail() reports it.
    copy_ = new (std::nothrow) uint8_t[size_t(length) + 1];
    if (!copy_) return;
    if (length) std::memcpy(copy_, first, size_t(length));
    copy_length_ = length;
    owns_copy_ = true;
    first_ = copy_;
    size_ = length;
}

ByteArrayInputStorage::~ByteArrayInputStorage() {
    // Only the private copy is freed; a caller's block is never deleted here.
    if (owns_copy_) delete[] copy_;
}

void ByteArrayInputStorage::close() {
    // The private copy stays allocated until destruction.
    first_ = nullptr;
    pos_ = 0;
    size_ = 0;
}

int ByteArrayInputStorage::get() {
    if (pos_ >= size_) return -1;
    return first_[pos_++];
}

int ByteArrayInputStorage::read(void* dst, int n) {
    // A negative count is passed back as it is; zero reads nothing.
    if (n <= 0) return n < 0 ? n : 0;
    // Clamped to the bytes left, so the result is 0 at the end.
    int count = std::min(n, size_ - pos_);
    if (count > 0) {
        // In-place chains read a row into the very row they will write:
        // then there is nothing to move.
        if (dst != first_ + pos_) std::memmove(dst, first_ + pos_, size_t(count));
        pos_ += count;
    }
    return count;
}

int ByteArrayInputStorage::skip(int n) {
    if (n <= 0) return n < 0 ? n : 0;
    int count = std::min(n, size_ - pos_);
    pos_ += count;
    return count;
}

int ByteArrayInputStorage::move(int delta) {
    int old = pos_;
    pos_ = clamp_target(pos_, delta, 0, size_);
    // The distance actually moved: with pos 3, size 10 and delta -5, the position becomes 0 and
    // the result is -3.
    return pos_ - old;
}

int ByteArrayInputStorage::seek(int pos) {
    pos_ = std::max(0, std::min(pos, size_));
    return pos_;
}

int ByteArrayInputStorage::seek_from_end(int pos) {
    pos_ = clamp_target(size_, pos, 0, size_);
    // pos counts from the end: with size 10, pos -4 gives position 6 and returns -4, while pos 5
    // clamps to 10 and returns 0.
    return pos_ - size_;
}

// --- output ----------------------------------------------------------------

ByteArrayOutputStorage::ByteArrayOutputStorage(void* first, int capacity)
    : first_(static_cast<uint8_t*>(first)), capacity_(first && capacity > 0 ? capacity : 0) {}

void ByteArrayOutputStorage::close() {
    first_ = nullptr;
    pos_ = capacity_ = high_ = 0;
}

int ByteArrayOutputStorage::put(int byte) {
    // -1 when the capacity is used up; otherwise the low 8 bits of the byte.
    if (pos_ >= capacity_) return -1;
    first_[pos_++] = uint8_t(byte);
    raise_high();
    return byte & 0xff;
}

int ByteArrayOutputStorage::write(const void* src, int n) {
    if (n <= 0) return n < 0 ? n : 0;
    int count = std::min(n, capacity_ - pos_);
    if (count > 0) {
        std::memcpy(first_ + pos_, src, size_t(count));
        pos_ += count;
        raise_high();
    }
    return count;
}

int ByteArrayOutputStorage::skip(int n) {
    if (n <= 0) return n < 0 ? n : 0;
    int count = std::min(n, capacity_ - pos_);
    pos_ += count;
    // Skipped bytes raise the high mark, so bytes filled through window() count toward size().
    raise_high();
    return count;
}

int ByteArrayOutputStorage::move(int delta) {
    int old = pos_;
    // Moves and seeks are clamped to the high mark rather than the capacity, so they never land on
    // bytes that were neither written nor skipped.
    pos_ = clamp_target(pos_, delta, 0, high_);
    return pos_ - old;
}

int ByteArrayOutputStorage::seek(int pos) {
    pos_ = std::max(0, std::min(pos, high_));
    return pos_;
}

int ByteArrayOutputStorage::seek_from_end(int pos) {
    pos_ = clamp_target(high_, pos, 0, high_);
    return pos_ - high_;
}

InputStorage* ByteArrayOutputStorage::make_input() {
    // The input storage reads the caller's block in place and does not own it.
    return new (std::nothrow) ByteArrayInputStorage(first_, capacity_);
}
