// Raw writers over storages and caller buffers.
#include "pipeline/raw_write.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <new>

#include "pipeline/byte_array_storage.h"
#include "pipeline/raw_read.h"
#include "pipeline/status.h"

using StorageBuffer = OutputStorageBuffer<OutputStorage, StreamDecorator<OutputStorage>>;
using BitReverser = BitReverseOutput<OutputStorage, StreamDecorator<OutputStorage>>;

// --- RstWriteData ----------------------------------------------------------

RstWriteData::RstWriteData(RstRead* upstream, OutputStorage* output, bool bit_reverse, int buffer_size)
    : RstWrite(upstream), bit_reverse_(bit_reverse), buffer_size_(buffer_size), output_(output) {}

// The bit reverser is deleted before the buffer it writes into, and deleting the own buffer writes
// its remaining bytes to output_. After end() has run, all three pointers are null and these
// deletes do nothing.
RstWriteData::~RstWriteData() {
    delete[] line_buffer_;
    delete own_bit_reverser_;
    delete own_buffer_;
}

bool RstWriteData::initiate() {
    // Storages recognised by type as plain memory get no buffer, even when a buffer size is given.
    bool is_memory = dynamic_cast<MemoryOutputStorage*>(output_) != nullptr ||
                     dynamic_cast<ByteArrayOutputStorage*>(output_) != nullptr;
    bool buffering = buffer_size_ > 0 && !is_memory;
    Bufferable* bufferable = dynamic_cast<Bufferable*>(output_);
    sink_ = output_;
    // A storage that buffers itself only gets its buffer size set; any other storage is wrapped in
    // an own buffer, which then becomes the sink.
    if (buffering && bufferable) {
        bufferable->set_buffer_size(buffer_size_);
    } else if (buffering) {
        own_buffer_ = new (std::nothrow) StorageBuffer(output_, buffer_size_);
        // buffer_size() reports the capacity, which stays 0 when the buffer's memory could not be
        // allocated, so this check also catches that failure.
        if (!own_buffer_ || own_buffer_->buffer_size() != buffer_size_) {
            rst_report(RST_E_MEMORY, "RstWriteData::initiate()");
            return false;
        }
        sink_ = own_buffer_;
    }
    if (bit_reverse_) {
        // The reverser is stacked above the buffer, so bytes are reversed before they are
        // buffered: sink_ is the reverser, then the own buffer, then output_.
        own_bit_reverser_ = new (std::nothrow) BitReverser(sink_);
        if (!own_bit_reverser_) {
            rst_report(RST_E_MEMORY, "RstWriteData::initiate()");
            return false;
        }
        sink_ = own_bit_reverser_;
    }
    return true;
}

void RstWriteData::release_streams() {
    delete[] line_buffer_;
    line_buffer_ = nullptr;
    delete own_bit_reverser_;
    own_bit_reverser_ = nullptr;
    if (own_buffer_) {
        // This is the position the buffer reached. After the delete flushes, output_ must stand at
        // the same position; otherwise some bytes were not written and -11 is reported.
        int noted = own_buffer_->tell();
        delete own_buffer_;   // writes the buffered bytes out
        own_buffer_ = nullptr;
        sink_ = output_;
        if (output_->tell() != noted) rst_report(RST_E_IO, "RstWriteData::end() - can't write data.");
    }
}

void RstWriteData::end(RstRoot* caller) {
    if (is_ended()) return;
    // release_streams may throw through the default observer when the flush fails. The base end()
    // still runs before the status is passed on, so the rest of the chain is ended either way.
    try {
        release_streams();
    } catch (...) {
        // The chain still goes; the failure to write out is passed on.
        RstWrite::end(caller);
        throw;
    }
    RstWrite::end(caller);
}

// --- RstWriteRaw -----------------------------------------------------------

RstWriteRaw::RstWriteRaw(RstRead* upstream, OutputStorage* output, uint32_t stride, bool bottom_up,
                         bool bit_reverse)
    : RstWriteData(upstream, output, bit_reverse, rst_raw_buffer_size(stride, bottom_up)),
      stride_(int32_t(stride)),
      bottom_up_(bottom_up) {}

bool RstWriteRaw::initiate() {
    if (!RstWriteData::initiate()) return false;
    RstRead* up = upstream();
    int32_t upstream_line = up ? up->line_bytes() : 0;
    size_t size = size_t(std::max(stride_, upstream_line));
    line_buffer_ = new (std::nothrow) uint8_t[size ? size : 1];
    if (!line_buffer_) {
        rst_report(RST_E_MEMORY, "RstWriteRaw::initiate()");
        return false;
    }
    // The fill bytes of a row are not defined by the format; zero is what the
    // caller sees in them.
    std::memset(line_buffer_, 0, size ? size : 1);
    RstHeader h(up);
    rows_left_ = h.height;
    upstream_line_ = upstream_line;
    // Direct writing needs no buffer or reverser between the writer and the storage, top-down
    // order, and a line that fits the stride. dynamic_cast leaves direct_ null for any other
    // storage type.
    if (!bottom_up_ && sink_ == output_ && upstream_line >= 0 && upstream_line <= stride_)
        direct_ = dynamic_cast<ByteArrayOutputStorage*>(output_);
    if (bottom_up_) {
        // For bottom-up rows the writer first skips to the last row; after each row, which
        // advances one stride, it steps back two strides. Example with stride 8 and height 3: skip
        // to 16, write to 24, back to 8, write to 16, back to 0, then write the top row with no
        // step after it.
        row_step_ = -2 * stride_;
        if (h.height > 1) sink_->skip(int(int64_t(stride_) * (h.height - 1)));
    } else {
        row_step_ = 0;
    }
    return true;
}

int32_t RstWriteRaw::write() {
    // Zero tells the caller that no rows are left.
    if (rows_left_ == 0) return 0;
    RstRead* up = upstream();
    // This runs only on the first step. When all rows went in at once, the step reports one
    // upstream line's byte count and the next call returns 0.
    if (up && direct_ && !rows_offered_) {
        rows_offered_ = true;
        if (write_all_rows(up)) return upstream_line_;
    }
    // The row is counted before the upstream is read, so a failing read still uses up a row.
    --rows_left_;
    if (!up) return 0;
    // When the storage gives memory for a whole stride, the line is read there in place; otherwise
    // the line-buffer path below runs.
    if (uint8_t* row = direct_ ? direct_->window(stride_) : nullptr) {
        // The same bytes as through the line buffer, without the extra copy:
        // the line, then zero fill to the stride.
        int32_t got = up->read(row);
        if (got == 0) return 0;
        if (upstream_line_ < stride_) std::memset(row + upstream_line_, 0, size_t(stride_ - upstream_line_));
        direct_->skip(stride_);
        return got;
    }
    int32_t got = up->read(line_buffer_);
    if (got == 0) return 0;
    // Bytes past the line keep the zeros set in initiate, so each row written is a full stride.
    if (sink_->write(line_buffer_, stride_) < stride_) {
        status = RST_E_IO;
        rst_report_into(status, "RstWriteRaw::write() - can't write.");
        // The messager may turn the code into a warning or into no error, and then writing goes
        // on. Otherwise, when the observer does not throw, the step ends with 0.
        if (status < 1) return 0;
    }
    // No step follows the final row, which leaves the position just past the first stride.
    if (rows_left_ > 0 && row_step_ != 0) {
        int moved = sink_->move(row_step_);
        if (row_step_ > 0 && moved < row_step_) {
            int missing = row_step_ - moved;
            if (sink_->skip(missing) < missing) {
                status = RST_E_SEEK;
                rst_report_into(status, "RstWriteRaw::write() - can't seek.");
                if (status < 1) return 0;
            }
        }
    }
    return got;
}

bool RstWriteRaw::write_all_rows(RstRead* up) {
    // The product is taken in 64 bits so that a large stride times the row count cannot overflow.
    // More than INT_MAX bytes does not fit the int window and skip; for example, 4096 × 600000 =
    // 2457600000 bytes is written row by row.
    const int64_t bytes = int64_t(stride_) * rows_left_;
    if (rows_left_ == 0 || upstream_line_ <= 0 || bytes > INT_MAX) return false;
    uint8_t* first = direct_->window(int(bytes));
    // Any shortfall from read_rows returns false, and write() then goes on row by row.
    if (!first || up->read_rows(first, size_t(stride_), rows_left_) != rows_left_) return false;
    // The same bytes as row by row: each line, then zero fill to the stride.
    if (upstream_line_ < stride_)
        for (uint32_t r = 0; r < rows_left_; ++r)
            std::memset(first + size_t(r) * size_t(stride_) + size_t(upstream_line_), 0,
                        size_t(stride_ - upstream_line_));
    direct_->skip(int(bytes));
    // With nothing left, the next write() returns 0.
    rows_left_ = 0;
    return true;
}

// --- RstWriteMemory --------------------------------------------------------

RstWriteMemory::RstWriteMemory(RstRead* upstream, void* buffer, uint32_t stride, uint32_t size)
    : RstWriteRaw(upstream, nullptr, stride, false, false) {
    // The storage takes an int length, so sizes above INT_MAX are clamped to INT_MAX.
    storage_ = new (std::nothrow) ByteArrayOutputStorage(buffer, int(std::min<uint32_t>(size, INT_MAX)));
    if (!storage_) rst_report(RST_E_MEMORY, "RstWriteMemory::RstWriteMemory()");
    // The base was given a null output, and output_ must point at the storage before initiate()
    // looks at it.
    output_ = storage_;
}

RstWriteMemory::~RstWriteMemory() {
    // The line buffer and streams go first: they may still refer to the storage.
    delete[] line_buffer_;
    line_buffer_ = nullptr;
    delete own_bit_reverser_;
    own_bit_reverser_ = nullptr;
    delete own_buffer_;
    own_buffer_ = nullptr;
    // The storage is deleted last, after every stream that may write into it; the base destructor
    // then finds only null pointers.
    delete storage_;
}

RstWrite* RstWriteMemory::create(RstRead* upstream, void* buffer, uint32_t stride, uint32_t size) {
    RstCreationGuard guard(upstream);
    // stride becomes the int32 stride_, so larger values are rejected.
    if (!upstream || !buffer || stride == 0 || size == 0 || stride > uint32_t(INT_MAX)) {
        rst_report(RST_E_ARGUMENT, "RstWriteMemory::create");
        return nullptr;
    }
    RstWriteMemory* node = new (std::nothrow) RstWriteMemory(upstream, buffer, stride, size);
    if (node && !node->storage_) {
        // No storage and a report that did not throw: the node is linked, so
        // it goes with the upstream when the caller ends that.
        return nullptr;
    }
    return rst_create_end(node, guard);
}

// --- RstWriteColormap ------------------------------------------------------

RstWrite* RstWriteColormap::create(RstRead* upstream, RstColormapRef& slot) {
    if (!upstream) {
        rst_report(RST_E_ARGUMENT, "RstWriteColormap::create()");
        return nullptr;
    }
    RstHeader h(upstream);
    // The upstream must have no colormap of its own and exactly one line.
    if (h.colormap || h.height != 1) {
        rst_report(RST_E_FORMAT, "RstWriteColormap::create()");
        return nullptr;
    }
    // The slot's colormap is reused when its sample size, samples per pixel and entry count match
    // the line. Otherwise a new colormap with one entry per pixel replaces it.
    if (!slot || slot->bits_per_sample != h.bits_per_sample || slot->samples_per_pixel != h.samples_per_pixel ||
        slot->entries != h.width) {
        RstColormap* map = new (std::nothrow) RstColormap(h.bits_per_sample, h.samples_per_pixel, h.width);
        // A colormap without data memory counts as a failed allocation.
        if (!map || !map->data) {
            delete map;
            rst_report(RST_E_MEMORY, "RstWriteColormap::create()");
            return nullptr;
        }
        slot.reset(map);
    }
    uint32_t line = uint32_t(h.raw_line_size());
    // The map's bytes must match one raw line exactly, so that a single row, with stride and size
    // both equal to the line, fills it.
    if (slot->byte_size() != line) {
        rst_report(RST_E_FORMAT, "RstWriteColormap::create()");
        return nullptr;
    }
    return RstWriteMemory::create(upstream, slot->data, line, slot->byte_size());
}
