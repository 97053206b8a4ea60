// Decorators stacked over a stream they do not own: plain forwarding, bit
// reversal of every byte, and windows of fixed length.
#pragma once

#include <cstdint>

#include "pipeline/stream.h"

// Table mapping a byte to the byte with its bit order mirrored (0x01 <-> 0x80).
const uint8_t* rst_bit_reverse_table();

template <class T>
class Linkage {
public:
    explicit Linkage(T* stream) : stream_(stream) {}
    T* linked() const { return stream_; }
    void link(T* stream) { stream_ = stream; }

protected:
    // The stream is not owned. It is null after an input close, and every forwarding method then
    // returns a neutral value (-1, 0, false, true for at_end, or null).
    T* stream_;
};

template <class T>
class StreamDecorator;

template <>
class StreamDecorator<InputStorage> : public InputStorage, public Linkage<InputStorage> {
public:
    explicit StreamDecorator(InputStorage* s) : Linkage<InputStorage>(s) {}
    // fail() is true when no stream is linked.
    bool fail() override { return !stream_ || stream_->fail(); }
    void close() override { stream_ = nullptr; }   // inputs only detach
    int get() override { return stream_ ? stream_->get() : -1; }
    int read(void* dst, int n) override { return stream_ ? stream_->read(dst, n) : 0; }
    int skip(int n) override { return stream_ ? stream_->skip(n) : 0; }
    int tell() override { return stream_ ? stream_->tell() : 0; }
    int move(int delta) override { return stream_ ? stream_->move(delta) : 0; }
    int size() override { return stream_ ? stream_->size() : 0; }
    bool rewind() override { return stream_ && stream_->rewind(); }
    bool seek_end() override { return stream_ && stream_->seek_end(); }
    int seek(int pos) override { return stream_ ? stream_->seek(pos) : 0; }
    int seek_from_end(int pos) override { return stream_ ? stream_->seek_from_end(pos) : 0; }
    bool at_end() override { return !stream_ || stream_->at_end(); }
};

template <>
class StreamDecorator<OutputStorage> : public OutputStorage, public Linkage<OutputStorage> {
public:
    explicit StreamDecorator(OutputStorage* s) : Linkage<OutputStorage>(s) {}
    bool fail() override { return !stream_ || stream_->fail(); }
    // Output close is passed on to the storage, unlike the input side.
    void close() override { if (stream_) stream_->close(); }
    int put(int byte) override { return stream_ ? stream_->put(byte) : -1; }
    int write(const void* src, int n) override { return stream_ ? stream_->write(src, n) : 0; }
    int skip(int n) override { return stream_ ? stream_->skip(n) : 0; }
    int tell() override { return stream_ ? stream_->tell() : 0; }
    int size() override { return stream_ ? stream_->size() : 0; }
    bool rewind() override { return stream_ && stream_->rewind(); }
    bool seek_end() override { return stream_ && stream_->seek_end(); }
    int move(int delta) override { return stream_ ? stream_->move(delta) : 0; }
    int seek(int pos) override { return stream_ ? stream_->seek(pos) : 0; }
    int seek_from_end(int pos) override { return stream_ ? stream_->seek_from_end(pos) : 0; }
    InputStorage* make_input() override { return stream_ ? stream_->make_input() : nullptr; }
};

// `get` and `read` deliver the decorated stream's bytes with their bit order reversed.
template <class Base, class Decorator>
class BitReverseInput : public Decorator {
public:
    explicit BitReverseInput(Base* s) : Decorator(s) {}
    int get() override {
        int b = Decorator::get();
        // -1 passes through untouched; only real bytes are mapped through the table.
        return b < 0 ? b : rst_bit_reverse_table()[b];
    }
    int read(void* dst, int n) override {
        // Only the bytes actually read are mapped in place; a count of 0 or less maps none.
        int got = Decorator::read(dst, n);
        const uint8_t* table = rst_bit_reverse_table();
        uint8_t* p = static_cast<uint8_t*>(dst);
        for (int i = 0; i < got; ++i) p[i] = table[p[i]];
        return got;
    }
};

// `put` stores the bit-reversed byte; `write` goes byte by byte through `put`.
template <class Base, class Decorator>
class BitReverseOutput : public Decorator {
public:
    explicit BitReverseOutput(Base* s) : Decorator(s) {}
    // The mask keeps the table index within 0..255 for any int.
    int put(int byte) override { return Decorator::put(rst_bit_reverse_table()[byte & 0xff]); }
    int write(const void* src, int n) override {
        const uint8_t* p = static_cast<const uint8_t*>(src);
        int done = 0;
        while (done < n && put(p[done]) != -1) ++done;
        return done;
    }
};

// A window of fixed length starting at the decorated storage's position at
// construction.
template <class Base, class Decorator>
class MovableInputStreamBound : public Decorator {
public:
    MovableInputStreamBound(Base* s, int length) : Decorator(s) {
        // The window begins at the storage's position at construction, and a negative length gives
        // an empty window.
        start_ = s ? s->tell() : 0;
        end_ = start_ + (length > 0 ? length : 0);
        remaining_ = end_ - start_;
    }
    // remaining_ below 0 marks a closed window.
    bool fail() override { return remaining_ < 0 || Decorator::fail(); }
    void close() override { remaining_ = -1; }
    int get() override {
        if (remaining_ <= 0) return -1;
        int b = Decorator::get();
        if (b >= 0) --remaining_;
        return b;
    }
    int read(void* dst, int n) override {
        if (remaining_ <= 0 || n <= 0) return 0;
        // Reads are cut at the window's end.
        int got = Decorator::read(dst, n < remaining_ ? n : remaining_);
        if (got > 0) remaining_ -= got;
        return got;
    }
    int skip(int n) override {
        if (remaining_ <= 0 || n <= 0) return 0;
        int got = Decorator::skip(n < remaining_ ? n : remaining_);
        if (got > 0) remaining_ -= got;
        return got;
    }
    // Positions are relative to the window's start: the length minus the bytes left. Example:
    // start 100, length 50 and 20 bytes read leave 30, so tell gives 20. A closed window reports
    // its full length.
    int tell() override { return (end_ - start_) - (remaining_ < 0 ? 0 : remaining_); }
    int size() override { return end_ - start_; }
    bool at_end() override { return size() == 0 || remaining_ <= 0; }
    // The target is clamped to 0..size() before the storage moves, and remaining_ follows the
    // distance actually moved.
    int move(int delta) override {
        int pos = tell();
        int64_t target = int64_t(pos) + delta;
        if (target < 0) target = 0;
        if (target > size()) target = size();
        int moved = Decorator::move(int(target - pos));
        remaining_ -= moved;
        return moved;
    }
    bool rewind() override {
        if (!this->stream_) return false;
        // start_ is an absolute storage position. remaining_ is taken from where the storage
        // actually landed, and success requires it to land exactly on start_.
        int moved = this->stream_->move(start_ - this->stream_->tell());
        remaining_ = end_ - this->stream_->tell();
        (void)moved;
        return this->stream_->tell() == start_;
    }
    bool seek_end() override {
        if (!this->stream_ || remaining_ < 0) return false;
        // The storage moves forward by what is left; the result is true only when it moved all of
        // it.
        remaining_ -= this->stream_->move(remaining_);
        return remaining_ == 0;
    }
    int seek(int pos) override {
        // On failure seek gives 0, not the current position.
        if (!rewind()) return 0;
        return move(pos);
    }
    int seek_from_end(int pos) override {
        if (!seek_end()) return 0;
        return move(pos);
    }

private:
    // start_ and end_ are absolute positions in the decorated storage; remaining_ is the number of
    // bytes left in the window, or -1 after close.
    int start_;
    int end_;
    int remaining_;
};

// The window class used by raw readers.
class NestedInputStorage
    : public MovableInputStreamBound<InputStorage, StreamDecorator<InputStorage>> {
public:
    NestedInputStorage(InputStorage* s, int length)
        : MovableInputStreamBound<InputStorage, StreamDecorator<InputStorage>>(s, length) {}
};
