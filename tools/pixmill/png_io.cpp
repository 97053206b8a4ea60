// PNG through libpng: 1-bit grey stays 1-bit; everything else becomes 8-bit grey
// or 8-bit colour (16-bit samples reduced, palettes expanded, alpha dropped).
#include <csetjmp>
#include <cstring>

#include "raster.h"

#if defined(PIXMILL_HAVE_PNG)
#include <png.h>

namespace {

struct MemoryReader {
    const std::vector<uint8_t>* file;
    size_t pos;
};

// pos never passes the file size, so the subtraction cannot wrap. png_error jumps to the setjmp in
// read_png rather than returning.
void read_from_memory(png_structp png, png_bytep out, png_size_t n) {
    auto* r = static_cast<MemoryReader*>(png_get_io_ptr(png));
    if (r->file->size() - r->pos < n) png_error(png, "file is truncated");
    std::memcpy(out, r->file->data() + r->pos, n);
    r->pos += n;
}

// Appends each block libpng emits to the caller's vector, which write_png clears first.
void write_to_memory(png_structp png, png_bytep data, png_size_t n) {
    auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + n);
}

// Output goes to memory, so there is nothing to flush.
void flush_nothing(png_structp) {}

// Fills the string given as the error pointer and never returns. The jump lands at the setjmp of
// whichever of read_png or write_png is running.
void on_error(png_structp png, png_const_charp message) {
    auto* error = static_cast<std::string*>(png_get_error_ptr(png));
    *error = std::string("PNG: ") + message;
    png_longjmp(png, 1);
}

void on_warning(png_structp, png_const_charp) {}

}  // namespace

bool png_available() { return true; }

// Yields 1-bit grey for bilevel files and 8-bit grey or BGR colour for all others, matching
// Raster's layout.
bool read_png(const std::vector<uint8_t>& file, Raster& image, std::string& error) {
    if (file.size() < 8 || png_sig_cmp(file.data(), 0, 8) != 0) {
        error = "not a PNG file";
        return false;
    }
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &error, on_error, on_warning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        error = "out of memory";
        return false;
    }
    MemoryReader reader{&file, 0};
    // Nothing local is changed after setjmp but libpng's own state and the
    // caller's image, so the jump back needs no volatile locals.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    png_set_read_fn(png, &reader, read_from_memory);
    // libpng raises an error for any width or height above 1,000,000.
    png_set_user_limits(png, 1000000, 1000000);
    png_read_info(png, info);
    png_uint_32 w, h;
    int depth, type;
    png_get_IHDR(png, info, &w, &h, &depth, &type, nullptr, nullptr, nullptr);
    // Taken before any transform, so it measures the data as stored. It is used only for the
    // interlaced size check.
    const size_t stored_bytes = size_t(png_get_rowbytes(png, info)) * h;
    const bool bilevel = type == PNG_COLOR_TYPE_GRAY && depth == 1;
    // The transforms bring everything else down to 8 bits per channel: 16-bit samples are halved
    // in size, alpha is dropped, low-depth grey and palettes are expanded, and colour is reordered
    // to BGR.
    if (!bilevel) {
        png_set_strip_16(png);
        png_set_strip_alpha(png);
        png_set_packing(png);
        if (type == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
        if (type == PNG_COLOR_TYPE_GRAY && depth < 8) png_set_expand_gray_1_2_4_to_8(png);
        png_set_bgr(png);
    }
    // Returns 7 for Adam7-interlaced files and 1 otherwise, and must be called before
    // png_read_update_info.
    const int passes = png_set_interlace_handling(png);
    png_read_update_info(png, info);
    const int channels = png_get_channels(png, info);
    // A height of 0 sets only the width, depth, channel count and stride; the rows are added
    // below. After alpha is stripped the channel count is 1 or 3.
    image.allocate(int32_t(w), 0, bilevel ? 1 : 8, channels >= 3 ? 3 : 1);
    // A transformed row wider than the Raster stride would overrun each row buffer.
    if (png_get_rowbytes(png, info) > image.stride()) png_error(png, "unexpected row size");
    if (passes > 1) {
        // Every pass spans the whole image, so it is needed at once: believe
        // the size only as far as the file could hold it (deflate packs at
        // most 1032 bytes into one).
        if (stored_bytes / 1032 > file.size()) png_error(png, "file is truncated");
        image.allocate(image.width, int32_t(h), image.bits, image.channels);
        for (int pass = 0; pass < passes; ++pass)
            for (png_uint_32 r = 0; r < h; ++r) png_read_row(png, image.row(int32_t(r)), nullptr);
    } else {
        // Rows are kept as they arrive: a size the data does not have costs
        // nothing before the data runs out.
        for (png_uint_32 r = 0; r < h; ++r) {
            // Grows by one row before each read, so a file that runs out early never caused the
            // full claimed height to be allocated.
            image.data.resize(image.stride() * (size_t(r) + 1));
            image.height = int32_t(r + 1);
            png_read_row(png, image.row(int32_t(r)), nullptr);
        }
    }
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}

// Writes bits and channels as the Raster has them, 1 or 8 bits and grey or RGB. Only the row's own
// bytes are read, so stride padding is left out.
bool write_png(const Raster& image, std::vector<uint8_t>& file, std::string& error) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &error, on_error, on_warning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        error = "out of memory";
        return false;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    // Cleared so that only this image's bytes are in the output.
    file.clear();
    png_set_write_fn(png, &file, write_to_memory, flush_nothing);
    png_set_IHDR(png, info, png_uint_32(image.width), png_uint_32(image.height), image.bits,
                 image.channels == 3 ? PNG_COLOR_TYPE_RGB : PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    // Raster rows are blue, green, red, and the PNG needs red, green, blue, so libpng swaps them
    // while writing.
    if (image.channels == 3) png_set_bgr(png);
    for (int32_t r = 0; r < image.height; ++r) png_write_row(png, image.row(r));
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

#else

bool png_available() { return false; }

bool read_png(const std::vector<uint8_t>&, Raster&, std::string& error) {
    error = "PNG files are not supported by this build of pixmill (use BMP or PNM)";
    return false;
}

bool write_png(const Raster&, std::vector<uint8_t>&, std::string& error) {
    error = "PNG files are not supported by this build of pixmill (use BMP or PNM)";
    return false;
}

#endif
