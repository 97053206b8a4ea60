// Raw writers: sinks that store the lines of their upstream as rows of a
// storage, with a stride that may exceed the line size, optional bottom-up row
// order and optional bit reversal; plus the caller-buffer and colormap writers.
#pragma once

#include <cstdint>

#include "pipeline/byte_array_storage.h"
#include "pipeline/node.h"
#include "pipeline/stream_buffer.h"

class RstWriteData : public RstWrite {
public:
    RstWriteData(RstRead* upstream, OutputStorage* output, bool bit_reverse, int buffer_size);
    ~RstWriteData() override;
    bool initiate() override;
    // Frees the line buffer and writes out any own buffer before the chain goes.
    void end(RstRoot* caller) override;
    using RstRoot::end;

protected:
    uint8_t* line_buffer_ = nullptr;
    bool bit_reverse_;
    int buffer_size_;
    OutputStorageBuffer<OutputStorage, StreamDecorator<OutputStorage>>* own_buffer_ = nullptr;
    BitReverseOutput<OutputStorage, StreamDecorator<OutputStorage>>* own_bit_reverser_ = nullptr;
    OutputStorage* output_;
    OutputStorage* sink_ = nullptr;

private:
    void release_streams();
};

class RstWriteRaw : public RstWriteData {
public:
    RstWriteRaw(RstRead* upstream, OutputStorage* output, uint32_t stride, bool bottom_up, bool bit_reverse);
    bool initiate() override;
    int32_t write() override;

protected:
    int32_t stride_;
    int32_t row_step_ = 0;
    uint32_t rows_left_ = 0;
    bool bottom_up_;
    // Set when rows can be read straight into caller memory: a plain byte
    // array written top-down, and upstream lines no longer than the stride.
    ByteArrayOutputStorage* direct_ = nullptr;
    int32_t upstream_line_ = 0;
    // The upstream is asked once, at the first step, for all rows at once.
    bool rows_offered_ = false;

private:
    // All remaining rows through the upstream's read_rows; false when it
    // does not offer them or they do not fit the buffer.
    bool write_all_rows(RstRead* up);
};

// Writes top-down without bit reversal into a caller's buffer of `size` bytes;
// nothing is written beyond it (a short buffer stops the writing with -11).
class RstWriteMemory : public RstWriteRaw {
public:
    // Upstream, buffer, stride and size non-null/non-zero, else -2 "RstWriteMemory::create".
    static RstWrite* create(RstRead* upstream, void* buffer, uint32_t stride, uint32_t size);
    ~RstWriteMemory() override;

private:
    RstWriteMemory(RstRead* upstream, void* buffer, uint32_t stride, uint32_t size);
    OutputStorage* storage_ = nullptr;
};

// Stores the single line of its upstream into the colormap of `slot`, replacing
// it by a new colormap when its dimensions differ from the line's.
class RstWriteColormap {
public:
    static RstWrite* create(RstRead* upstream, RstColormapRef& slot);
};
