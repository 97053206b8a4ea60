// Raw readers: sources that deliver the rows of an image held in a storage,
// with a stride that may exceed the line size, optional bottom-up row order and
// optional bit reversal; plus header relabelling and colormap reading.
#pragma once

#include <cstdint>
#include <memory>

#include "pipeline/byte_array_storage.h"
#include "pipeline/node.h"
#include "pipeline/stream_buffer.h"

// A source reading a window of a storage.
class RstReadData : public RstRead {
public:
    RstReadData(InputStorage* storage, const RstHeader& header, int length, bool bit_reverse,
                int buffer_size);
    ~RstReadData() override;
    void get_header(RstHeader& out) override { out = header_; }
    bool initiate() override;

protected:
    RstHeader header_;
    InputStorage* storage_;
    NestedInputStorage window_;
    bool bit_reverse_;
    int buffer_size_;
    InputStorageBuffer<InputStorage, StreamDecorator<InputStorage>>* own_buffer_ = nullptr;
    BitReverseInput<InputStorage, StreamDecorator<InputStorage>>* own_bit_reverser_ = nullptr;
    InputStorage* source_ = nullptr;   // what is actually read after initiate
};

// Row-by-row reader.
class RstReadRaw : public RstReadData {
public:
    // Storage present, stride non-zero and stride × height ≤ 2147483647, else
    // -2 "RstReadRaw::create()". The reader starts at the first row.
    static RstRead* create(InputStorage* storage, const RstHeader& header, uint32_t stride,
                           bool bottom_up, bool bit_reverse);

    bool initiate() override;
    int32_t read(void* line) override;
    int32_t skip(int32_t count) override;
    void reset() override { restart(); }
    int32_t line_bytes() override { return line_size_; }
    // Reads line_size bytes from the source into `line`.
    virtual int32_t read_line(void* line);
    // Rows of a plain byte block are lent where they lie.
    int32_t read_view(const uint8_t*& line, uint8_t* scratch) override;

protected:
    RstReadRaw(InputStorage* storage, const RstHeader& header, uint32_t stride, bool bottom_up,
               bool bit_reverse);
    bool restart();
    bool seek_current_row();

    int32_t line_size_;
    int32_t stride_;
    int32_t row_gap_;
    uint32_t rows_left_ = 0;
    bool bottom_up_;
    // The storage itself when it is read without window, buffer or bit
    // reversal, so that rows can be lent.
    ByteArrayInputStorage* direct_ = nullptr;
};

// Wraps a raw reader and owns the storage it reads (once initiated).
template <class Reader>
class RstInputOwningRead : public RstReadDecorator {
public:
    RstInputOwningRead(RstRead* reader, InputStorage* input) : RstReadDecorator(reader), input_(input) {}
    ~RstInputOwningRead() override { if (owns_) delete input_; }
    bool initiate() override {
        owns_ = true;
        return true;
    }

private:
    InputStorage* input_;
    bool owns_ = false;
};

// A raw reader over a caller's byte block of stride × height bytes; the block is
// never copied and must stay valid until the chain is ended.
class RstReadRawFromByteArray {
public:
    static RstRead* create(const void* first, const RstHeader& header, uint32_t stride, bool bottom_up,
                           bool bit_reverse);
};

// Relabels an image without touching its bytes: same height and raw line size.
class RstReinterpret : public RstReadDecorator {
public:
    static RstRead* create(RstRead* upstream, const RstHeader& replacement);
    void get_header(RstHeader& out) override { out = header_; }

private:
    RstReinterpret(RstRead* upstream, const RstHeader& replacement)
        : RstReadDecorator(upstream), header_(replacement) {}
    RstHeader header_;
};

// A raw reader over the bytes of the colormap a header carries: one line of
// `entries` pixels. The caller keeps the header (and so the colormap) alive.
class RstReadColormap {
public:
    static RstRead* create(const RstHeader& header);
};

// Buffer size rule of raw readers and writers: one row when bottom-up, else the
// whole rows that fit in 8192 bytes.
int rst_raw_buffer_size(uint32_t stride, bool bottom_up);
