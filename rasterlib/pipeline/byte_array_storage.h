// Storages over caller memory. They never own the caller's block; only the
// copying input constructor allocates (and later frees) a private copy.
#pragma once

#include <cstdint>

#include "pipeline/stream.h"

class ByteArrayInputStorage : public InputStorage {
public:
    ByteArrayInputStorage(const void* first, int length);
    ByteArrayInputStorage(const void* first, const void* last);
    // Over a private copy of the block; fail() is true when the copy could not be made.
    struct Copy {};
    ByteArrayInputStorage(const void* first, int length, Copy);
    ~ByteArrayInputStorage() override;

    bool fail() override { return first_ == nullptr; }
    void close() override;
    int get() override;
    int read(void* dst, int n) override;
    int skip(int n) override;
    int tell() override { return pos_; }
    int move(int delta) override;
    int size() override { return size_; }
    bool rewind() override { pos_ = 0; return true; }
    bool seek_end() override { pos_ = size_; return true; }
    int seek(int pos) override;
    int seek_from_end(int pos) override;
    // The n bytes at `pos`, for a reader that looks at them where they lie;
    // the position then stands after them as after read(). Null (position
    // unchanged) when they do not all lie in the block.
    const uint8_t* view_at(int pos, int n) {
        if (!first_ || pos < 0 || n < 0 || pos > size_ || n > size_ - pos) return nullptr;
        pos_ = pos + n;
        return first_ + pos;
    }

private:
    // Positions are offsets from the first byte, so that clamping never forms a
    // pointer outside the caller's block.
    const uint8_t* first_;
    int pos_ = 0;
    int size_ = 0;
    uint8_t* copy_ = nullptr;
    int copy_length_ = 0;
    bool owns_copy_ = false;
};

class ByteArrayOutputStorage : public OutputStorage {
public:
    ByteArrayOutputStorage(void* first, int capacity);

    bool fail() override { return first_ == nullptr; }
    void close() override;
    int put(int byte) override;
    int write(const void* src, int n) override;
    int skip(int n) override;
    int tell() override { return pos_; }
    int size() override { return high_; }
    bool rewind() override { pos_ = 0; return true; }
    bool seek_end() override { pos_ = high_; return true; }
    int move(int delta) override;
    int seek(int pos) override;
    int seek_from_end(int pos) override;
    // Over the whole capacity, not only the part written. Null when memory fails.
    InputStorage* make_input() override;
    // The next n bytes at the position, for a writer that fills them in place
    // (then passes them with skip); null when they do not all fit.
    uint8_t* window(int n) { return first_ && n >= 0 && n <= capacity_ - pos_ ? first_ + pos_ : nullptr; }

private:
    void raise_high() { if (pos_ > high_) high_ = pos_; }

    uint8_t* first_;
    int pos_ = 0;
    int capacity_ = 0;
    int high_ = 0;    // highest position reached
};
