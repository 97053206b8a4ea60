// Raw readers over storages and caller byte blocks.
#include "pipeline/raw_read.h"

#include <climits>
#include <memory>
#include <new>

#include "pipeline/byte_array_storage.h"
#include "pipeline/status.h"

using StorageBuffer = InputStorageBuffer<InputStorage, StreamDecorator<InputStorage>>;
using BitReverser = BitReverseInput<InputStorage, StreamDecorator<InputStorage>>;

// A zero stride or one past INT_MAX yields 0, and initiate() buffers only when the size is above
// 0. Top-down rows are rounded down to whole rows: stride 3000 gives 8192 / 3000 = 2 rows, 6000
// bytes. Any stride above 8192 gives 0 rows, so such rows are read unbuffered.
int rst_raw_buffer_size(uint32_t stride, bool bottom_up) {
    if (stride == 0 || stride > INT_MAX) return 0;
    if (bottom_up) return int(stride);
    return int(stride * (8192 / stride));
}

// --- RstReadData -----------------------------------------------------------

RstReadData::RstReadData(InputStorage* storage, const RstHeader& header, int length, bool bit_reverse,
                         int buffer_size)
    : header_(header),
      storage_(storage),
      window_(storage, length),
      bit_reverse_(bit_reverse),
      buffer_size_(buffer_size) {}

RstReadData::~RstReadData() {
    delete own_bit_reverser_;
    delete own_buffer_;
}

// Layers are stacked in a fixed order, storage or window first, then the buffer, then the bit
// reverser, so reversal always sees buffered bytes. Memory storages are never buffered, since they
// gain nothing from it.
bool RstReadData::initiate() {
    bool is_memory = dynamic_cast<MemoryInputStorage*>(storage_) != nullptr ||
                     dynamic_cast<ByteArrayInputStorage*>(storage_) != nullptr;
    bool buffering = buffer_size_ > 0 && !is_memory;
    // The window is needed when the image does not start at the storage's current position 0, or
    // when the storage holds more than the image's length. Reads then stay inside the image's
    // bytes.
    bool need_window = storage_->tell() != 0 || window_.size() < storage_->size();
    InputStorage* base = need_window ? static_cast<InputStorage*>(&window_) : storage_;
    Bufferable* bufferable = dynamic_cast<Bufferable*>(storage_);
    // A storage that can buffer itself is only resized, and it is still read through the window
    // when one is needed.
    if (buffering && bufferable) {
        bufferable->set_buffer_size(buffer_size_);
        source_ = base;
    } else if (buffering) {
        own_buffer_ = new (std::nothrow) StorageBuffer(base, buffer_size_);
        // A buffer that reports a size other than the one requested is treated as a failed
        // allocation.
        if (!own_buffer_ || own_buffer_->buffer_size() != buffer_size_) {
            rst_report(RST_E_MEMORY, "RstReadData::initiate()");
            return false;
        }
        source_ = own_buffer_;
    } else {
        source_ = base;
    }
    if (bit_reverse_) {
        own_bit_reverser_ = new (std::nothrow) BitReverser(source_);
        if (!own_bit_reverser_) {
            rst_report(RST_E_MEMORY, "RstReadData::initiate()");
            return false;
        }
        source_ = own_bit_reverser_;
    }
    return true;
}

// --- RstReadRaw ------------------------------------------------------------

RstReadRaw::RstReadRaw(InputStorage* storage, const RstHeader& header, uint32_t stride, bool bottom_up,
                       bool bit_reverse)
    : RstReadData(storage, header, int(stride * header.height), bit_reverse,
                  rst_raw_buffer_size(stride, bottom_up)),
      line_size_(header.raw_line_size()),
      stride_(int32_t(stride)),
      row_gap_(bottom_up ? -int32_t(stride) - header.raw_line_size() : int32_t(stride) - header.raw_line_size()),
      bottom_up_(bottom_up) {}

// Rows are addressed as int positions, so stride × height must fit in INT_MAX. For example, stride
// 65536 with height 32768 is refused.
RstRead* RstReadRaw::create(InputStorage* storage, const RstHeader& header, uint32_t stride, bool bottom_up,
                            bool bit_reverse) {
    // A line or window that cannot be addressed with 32-bit positions is refused
    // as well, rather than read through wrapped offsets.
    if (!storage || stride == 0 || stride > uint32_t(INT_MAX) || INT_MAX / stride < header.height ||
        header.raw_line_size64() > uint64_t(INT_MAX)) {
        rst_report(RST_E_ARGUMENT, "RstReadRaw::create()");
        return nullptr;
    }
    // If initiate() fails, the holder ends the new reader when it leaves scope. On success,
    // rst_create_end empties the holder.
    RstNodeHolder<RstReadRaw> holder(new (std::nothrow) RstReadRaw(storage, header, stride, bottom_up, bit_reverse));
    return rst_create_end(holder);
}

bool RstReadRaw::initiate() {
    if (!RstReadData::initiate()) return false;
    // Lending is set up only when nothing is layered over the storage. The cast yields null for
    // any storage other than a byte block.
    if (source_ == storage_) direct_ = dynamic_cast<ByteArrayInputStorage*>(storage_);
    return restart();
}

// reset() ignores this result, so a failed rewind there is reported but not returned.
bool RstReadRaw::restart() {
    rows_left_ = header_.height;
    if (!source_ || !source_->rewind()) {
        rst_report(RST_E_IO, "RstReadRaw::my_reset() - cannot seek.");
        return false;
    }
    return true;
}

bool RstReadRaw::seek_current_row() {
    // Take height 4, stride 100, with 4 rows left. Bottom-up reads row 3 at position 300, top-down
    // reads row 0 at position 0. Positions count from the start of whatever source_ reads.
    uint32_t row = bottom_up_ ? rows_left_ - 1 : header_.height - rows_left_;
    int target = int(row * uint32_t(stride_));
    return source_->seek(target) == target;
}

int32_t RstReadRaw::read_line(void* line) { return source_->read(line, line_size_); }

// A failed seek or a short read only warns. The row is still consumed and line_size_ is returned,
// so callers always advance by one full line.
int32_t RstReadRaw::read(void* line) {
    if (rows_left_ == 0) return 0;
    if (!seek_current_row()) rst_report(RST_W_SHORT, "RstReadRaw::read() - can't seek. maybe found EOF");
    if (read_line(line) < line_size_) rst_report(RST_W_SHORT, "RstReadRaw::read() - can't read. maybe found EOF");
    --rows_left_;
    return line_size_;
}

int32_t RstReadRaw::read_view(const uint8_t*& line, uint8_t* scratch) {
    // A lent row is consumed just like a read row. The pointer aims into the caller's block.
    if (direct_ && rows_left_ > 0) {
        const uint32_t row = bottom_up_ ? rows_left_ - 1 : header_.height - rows_left_;
        // A row that does not lie wholly in the block goes through read(),
        // which reports the shortfall.
        if (const uint8_t* p = direct_->view_at(int(row * uint32_t(stride_)), line_size_)) {
            --rows_left_;
            line = p;
            return line_size_;
        }
    }
    line = scratch;
    return read(scratch);
}

int32_t RstReadRaw::skip(int32_t count) {
    if (count <= 0 || rows_left_ == 0) return 0;
    if (!seek_current_row()) rst_report(RST_W_SHORT, "RstReadRaw::skip() - can't seek. maybe found EOF");
    // The step is always ±stride. With stride 100 and line size 80, top-down is 80 + 20 = 100, and
    // bottom-up is 80 − 180 = −100. Each move goes from one row start to the next, after the seek
    // to the current row's start.
    int32_t step = line_size_ + row_gap_;
    int32_t skipped = 0;
    while (rows_left_ > 0) {
        int32_t moved = source_->move(step);
        if (moved == step) {
            --rows_left_;
            if (++skipped == count) break;
            continue;
        }
        // Only a move that falls short before the last remaining row draws a warning. A partial
        // move still counts that row as skipped.
        if (rows_left_ != 1) rst_report(RST_W_SHORT, "RstReadRaw::skip() - can't seek");
        if (moved != 0) {
            --rows_left_;
            return skipped + 1;
        }
        return skipped;
    }
    return skipped;
}

// --- RstReadRawFromByteArray -----------------------------------------------

RstRead* RstReadRawFromByteArray::create(const void* first, const RstHeader& header, uint32_t stride,
                                         bool bottom_up, bool bit_reverse) {
    // The product is taken in 64 bits so that it cannot wrap to 0. In 32 bits, stride 65536 ×
    // height 65536 would wrap.
    uint64_t bytes = uint64_t(stride) * header.height;
    if (!first || bytes == 0) {
        rst_report(RST_E_ARGUMENT, "RstReadRawFromByteArray::create()");
        return nullptr;
    }
    // An oversized block is refused by the raw reader below; the storage only
    // needs to exist for that.
    int length = bytes > uint64_t(INT_MAX) ? INT_MAX : int(bytes);
    std::unique_ptr<InputStorage> storage(new (std::nothrow) ByteArrayInputStorage(first, length));
    if (!storage) {
        rst_report(RST_E_MEMORY, "RstInputCreatingRead<Input,Reader>::create()");
        return nullptr;
    }
    // The storage stays owned by the unique_ptr until the decorator has been initiated. The
    // decorator only takes ownership then.
    RstRead* reader = RstReadRaw::create(storage.get(), header, stride, bottom_up, bit_reverse);
    if (!reader) return nullptr;
    // Ends the reader (and the decorator, if linked) when anything below fails;
    // declared after the storage so that it goes first.
    RstNodeHolder<RstRead> reader_holder(reader);
    RstRead* result;
    {
        // The guard holds the reader while the decorator is created. If the decorator cannot be
        // created, the reader is left to reader_holder.
        RstCreationGuard guard(reader);
        result = rst_create_end(new (std::nothrow) RstInputOwningRead<RstReadRaw>(reader, storage.get()), guard);
    }
    // On failure, reader_holder ends the reader before the unique_ptr frees the storage it reads.
    if (!result) return nullptr;
    // From here on, the chain is ended through the decorator, which deletes the storage.
    reader_holder.release();
    storage.release();
    return result;
}

// --- RstReinterpret --------------------------------------------------------

RstRead* RstReinterpret::create(RstRead* upstream, const RstHeader& replacement) {
    RstCreationGuard guard(upstream);
    if (!upstream) {
        rst_report(RST_E_ARGUMENT, "RstReinterpret::create()");
        return nullptr;
    }
    RstHeader h(upstream);
    // Only height and raw line size must match, so width, bits or samples may change as long as
    // every line keeps its byte count.
    if (h.height != replacement.height || h.raw_line_size64() != replacement.raw_line_size64()) {
        rst_report(RST_E_ARGUMENT, "RstReinterpret::create()");
        return nullptr;
    }
    return rst_create_end(new (std::nothrow) RstReinterpret(upstream, replacement), guard);
}

// --- RstReadColormap -------------------------------------------------------

RstRead* RstReadColormap::create(const RstHeader& header) {
    // The copied reference keeps the colormap alive while the reader is being built.
    RstColormapRef map = header.colormap;  // held while the factory runs
    if (!map || !map->data) {
        rst_report(RST_E_ARGUMENT, "RstReadColormap::create()");
        return nullptr;
    }
    RstHeader h;
    h.width = map->entries;
    h.height = 1;
    h.bits_per_sample = map->bits_per_sample;
    h.samples_per_pixel = map->samples_per_pixel;
    h.color_type = header.color_type;
    // The stride equals the line size, so the one line has no gap. The block is read top-down
    // without bit reversal.
    return RstReadRawFromByteArray::create(map->data, h, uint32_t(h.raw_line_size()), false, false);
}
