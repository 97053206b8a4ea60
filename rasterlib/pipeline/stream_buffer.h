// Buffered decorators: a read-ahead buffer for input storages and a write-behind
// buffer for output storages. Transfers of at least the buffer size bypass the
// buffer, so that row-sized transfers are not copied twice.
#pragma once

#include <cstdint>
#include <cstring>
#include <new>

#include "pipeline/stream_decorator.h"

// A buffer's state; positions are those of the decorated storage.
class StreamBuffer {
protected:
    ~StreamBuffer() { delete[] memory_; }
    // memory_[0] holds the byte at position start_. The span start_..end_ is what is buffered, and
    // pos_ is the position callers see. capacity_ is 0 when there is no memory.
    uint8_t* memory_ = nullptr;
    int capacity_ = 0;
    int pos_ = 0;
    int start_ = 0;
    int end_ = 0;
};

template <class Base, class Decorator>
class InputStorageBuffer : public Decorator, public Bufferable, protected StreamBuffer {
public:
    // fail() is true when the buffer memory could not be allocated.
    InputStorageBuffer(Base* s, int size) : Decorator(s) {
        // A size of zero or less, or a failed allocation, leaves no memory and a capacity of 0;
        // transfers then always go straight to the storage.
        memory_ = size > 0 ? new (std::nothrow) uint8_t[size_t(size)] : nullptr;
        capacity_ = memory_ ? size : 0;
        // The buffer starts empty at the storage's position. While reading ahead, the decorated
        // storage stands at end_.
        pos_ = start_ = end_ = s ? s->tell() : 0;
    }
    bool fail() override { return !memory_ || Decorator::fail(); }
    void close() override {
        // Read-ahead left the storage at end_; moving it back to pos_ hands it over at the
        // position callers saw.
        if (this->stream_) this->stream_->move(pos_ - this->stream_->tell());
        Decorator::close();
    }
    int get() override {
        uint8_t b;
        return transfer(&b, 1) == 1 ? b : -1;
    }
    int read(void* dst, int n) override { return transfer(static_cast<uint8_t*>(dst), n); }
    int skip(int n) override { return transfer(nullptr, n); }
    int tell() override { return pos_; }
    // Inside the buffered span only pos_ moves. Moving forward past the span reads over the bytes,
    // and moving back before it moves the storage and empties the buffer. Example with start 100,
    // end 164 and pos 120: move(30) stays in the buffer, move(60) skips 60 bytes, and move(-30)
    // repositions the storage to 90.
    int move(int delta) override {
        int old = pos_;
        int64_t target = int64_t(pos_) + delta;
        if (target >= start_ && target <= end_) {
            pos_ = int(target);
        } else if (target > end_) {
            skip(int(target - pos_));
        } else if (this->stream_) {
            if (target < 0) target = 0;
            this->stream_->move(int(target) - this->stream_->tell());
            pos_ = start_ = end_ = this->stream_->tell();
        }
        return pos_ - old;
    }
    // When position 0 is still buffered, the storage is not touched.
    bool rewind() override { return go_to(0, false); }
    bool seek_end() override { return go_to(this->size(), true); }
    // The decorator's forwarding seeks would bypass the buffer's position.
    int seek(int pos) override { return rewind() ? move(pos) : tell(); }
    int seek_from_end(int pos) override { return seek_end() ? move(pos) : tell() - this->size(); }
    bool at_end() override { return this->size() == 0 || pos_ == this->size(); }

    int buffer_size() override { return capacity_; }
    // Unread bytes are kept up to n. Any beyond n are dropped, and the storage is moved back so
    // they are read again. Example: pos 10, end 50 and n 16 give 40 unread bytes; the storage is
    // moved to 26 and the buffer keeps 10..26.
    bool set_buffer_size(int n) override {
        if (n <= 0) return false;
        uint8_t* fresh = new (std::nothrow) uint8_t[size_t(n)];
        if (!fresh) return false;
        int unread = end_ - pos_;
        if (unread > n) {
            // What does not fit is read again from the storage later.
            if (this->stream_) this->stream_->move(pos_ + n - this->stream_->tell());
            unread = n;
        }
        if (unread > 0) std::memcpy(fresh, memory_ + (pos_ - start_), size_t(unread));
        delete[] memory_;
        memory_ = fresh;
        capacity_ = n;
        start_ = pos_;
        end_ = pos_ + (unread > 0 ? unread : 0);
        return true;
    }
    bool sync() override {
        if (!this->stream_ || !memory_) return false;
        int unread = end_ - pos_;
        // The unread bytes move to the front, then the rest of the capacity is refilled from the
        // storage.
        std::memmove(memory_, memory_ + (pos_ - start_), size_t(unread));
        start_ = pos_;
        int got = this->stream_->read(memory_ + unread, capacity_ - unread);
        end_ = start_ + unread + (got > 0 ? got : 0);
        return true;
    }

private:
    // Serves n bytes (dst null: pass over them) from the buffer, refilling it or
    // going to the storage directly for requests of at least the buffer size.
    int transfer(uint8_t* dst, int n) {
        if (n <= 0 || !this->stream_) return 0;
        int done = 0;
        // Buffered bytes are served first.
        int buffered = end_ - pos_;
        if (buffered > 0) {
            int take = n < buffered ? n : buffered;
            if (dst) std::memcpy(dst, memory_ + (pos_ - start_), size_t(take));
            pos_ += take;
            done = take;
        }
        int rest = n - done;
        if (rest <= 0) return done;
        // A remainder below the capacity refills the buffer once and is served from it, so a short
        // storage may deliver fewer bytes; larger remainders go straight to the storage. Example
        // with capacity 64 and 10 bytes buffered: n 30 takes the 10, then 20 after one refill; n
        // 100 takes the 10, then reads 90 directly.
        if (rest < capacity_) {
            // The buffer was drained to end_, where the storage stands, so the refill starts at
            // pos_.
            start_ = end_ = pos_;
            int got = this->stream_->read(memory_, capacity_);
            if (got > 0) end_ += got;
            int take = rest < (end_ - pos_) ? rest : (end_ - pos_);
            if (take > 0) {
                if (dst) std::memcpy(dst + done, memory_, size_t(take));
                pos_ += take;
                done += take;
            }
            return done;
        }
        int got = dst ? this->stream_->read(dst + done, rest) : this->stream_->skip(rest);
        if (got > 0) {
            pos_ += got;
            done += got;
        }
        // A direct transfer leaves the buffer empty at the new position.
        start_ = end_ = pos_;
        return done;
    }

    bool go_to(int target, bool to_end) {
        if (!this->stream_) return false;
        // A target inside the buffered span needs no storage access; otherwise the storage seeks
        // and the buffer restarts empty there.
        if (target >= start_ && target <= end_) {
            pos_ = target;
            return true;
        }
        bool ok = to_end ? this->stream_->seek_end() : this->stream_->rewind();
        pos_ = start_ = end_ = this->stream_->tell();
        return ok;
    }
};

template <class Base, class Decorator>
class OutputStorageBuffer : public Decorator, public Bufferable, protected StreamBuffer {
public:
    OutputStorageBuffer(Base* s, int size) : Decorator(s) {
        memory_ = size > 0 ? new (std::nothrow) uint8_t[size_t(size)] : nullptr;
        capacity_ = memory_ ? size : 0;
        pos_ = start_ = end_ = s ? s->tell() : 0;
        // high_ starts at the larger of the storage's size and position, so size() counts bytes
        // already in the storage.
        high_ = s && s->size() > pos_ ? s->size() : pos_;
    }
    // Deleting the buffer writes its bytes out; the writers rely on this to finish their output.
    ~OutputStorageBuffer() override { flush(); }

    bool fail() override { return !memory_ || Decorator::fail(); }
    void close() override { flush(); }
    int put(int byte) override {
        uint8_t b = uint8_t(byte);
        return write(&b, 1) == 1 ? (byte & 0xff) : -1;
    }
    int write(const void* src, int n) override {
        if (n <= 0 || !this->stream_) return 0;
        // While bytes are buffered, the storage stands at start_, and a write that would run past
        // the buffer's capacity flushes first. Example with capacity 64 holding 0..40: writing 30
        // bytes flushes the 40, then copies the 30.
        if (end_ > start_ && int64_t(pos_) + n > int64_t(start_) + capacity_) {
            if (!flush()) return 0;
        }
        // An empty buffer hands a transfer of at least its capacity straight to the storage.
        if (end_ == start_ && n >= capacity_) {
            int done = this->stream_->write(src, n);
            if (done < 0) done = 0;
            pos_ = start_ = end_ = this->stream_->tell();
            raise_high();
            return done;
        }
        // After a move back, pos_ may lie below end_. The copy then overwrites buffered bytes, and
        // end_ grows only when the write passes it.
        std::memcpy(memory_ + (pos_ - start_), src, size_t(n));
        pos_ += n;
        if (pos_ > end_) end_ = pos_;
        raise_high();
        return n;
    }
    int skip(int n) override {
        // Skipped bytes keep their content, so they never enter the buffer.
        if (n <= 0 || !this->stream_ || !flush()) return 0;
        int done = this->stream_->skip(n);
        pos_ = start_ = end_ = this->stream_->tell();
        raise_high();
        return done > 0 ? done : 0;
    }
    int tell() override { return pos_; }
    // The size includes bytes still in the buffer.
    int size() override { return high_; }
    bool rewind() override {
        if (!flush() || !this->stream_->rewind()) return false;
        pos_ = start_ = end_ = this->stream_->tell();
        return true;
    }
    bool seek_end() override {
        if (!flush() || !this->stream_->seek_end()) return false;
        pos_ = start_ = end_ = this->stream_->tell();
        return true;
    }
    // The target is clamped to 0..high_. Inside the buffered span only pos_ moves; otherwise the
    // buffer is written out and the storage moved. A failed flush leaves the position unchanged,
    // and 0 is returned.
    int move(int delta) override {
        int old = pos_;
        int64_t target = int64_t(pos_) + delta;
        if (target < 0) target = 0;
        if (target > high_) target = high_;
        if (target >= start_ && target <= end_) {
            pos_ = int(target);
        } else if (flush()) {
            this->stream_->move(int(target) - this->stream_->tell());
            pos_ = start_ = end_ = this->stream_->tell();
        }
        return pos_ - old;
    }
    int seek(int pos) override { return rewind() ? move(pos) : tell(); }
    int seek_from_end(int pos) override { return seek_end() ? move(pos) : tell() - size(); }
    // The buffer is flushed first, so the input sees every byte written.
    InputStorage* make_input() override {
        flush();
        return Decorator::make_input();
    }
    // Writes out the buffer and returns the decorated storage's size.
    virtual int flush_size() {
        flush();
        return this->stream_ ? this->stream_->size() : 0;
    }

    int buffer_size() override { return capacity_; }
    bool set_buffer_size(int n) override {
        // The buffer is written out before the old memory is freed, so no bytes are lost. A failed
        // flush or allocation leaves the old memory in place.
        if (n <= 0 || !flush()) return false;
        uint8_t* fresh = new (std::nothrow) uint8_t[size_t(n)];
        if (!fresh) return false;
        delete[] memory_;
        memory_ = fresh;
        capacity_ = n;
        return true;
    }
    bool sync() override { return flush(); }

private:
    void raise_high() { if (pos_ > high_) high_ = pos_; }

    // Writes the buffered bytes out and restarts the buffer at the position.
    bool flush() {
        if (!this->stream_) return false;
        if (end_ > start_) {
            int len = end_ - start_;
            int done = this->stream_->write(memory_, len);
            // A short write returns false and keeps the buffered span.
            if (done != len) return false;
        }
        // After a move back, pos_ may lie below end_, so the storage is moved from where the write
        // left it to pos_.
        this->stream_->move(pos_ - this->stream_->tell());
        start_ = end_ = pos_ = this->stream_->tell();
        return true;
    }

    // The highest position reached, whether buffered or already written.
    int high_ = 0;
};
