// Palette BMP and PNG files read with their indices and colour table, so the
// convert command converts the table instead of the pixels.
#include <algorithm>
#include <csetjmp>
#include <cstring>

#include "colour_image.h"

#if defined(PIXMILL_HAVE_PNG)
#include <png.h>
#endif

namespace {

uint32_t U16(const std::vector<uint8_t>& f, size_t at) { return uint32_t(f[at] | f[at + 1] << 8); }
uint32_t U32(const std::vector<uint8_t>& f, size_t at) { return U16(f, at) | U16(f, at + 2) << 16; }

// Returns false with is_palette still false when the file is not a BMP with a 40-byte or larger
// info header and 1, 4 or 8 bits per pixel, so other readers may try it. Once is_palette is set,
// false means a palette BMP that cannot be read, with the reason in error.
bool ReadPaletteBmp(const std::vector<uint8_t>& f, ColourImage& image, bool& is_palette, std::string& error) {
    // The 54 bytes are the 14-byte file header plus a 40-byte info header, so every fixed-offset
    // read below, the last ending at byte 49, stays inside the file.
    if (f.size() < 54 || f[0] != 'B' || f[1] != 'M')
        return false;
    const uint32_t header = U32(f, 14);
    const uint32_t bits = U16(f, 28);
    // Headers shorter than 40 bytes and depths above 8 bits are not claimed.
    if (header < 40 || (bits != 1 && bits != 4 && bits != 8))
        return false;
    is_palette = true;
    const uint32_t offset = U32(f, 10);
    const int32_t w = int32_t(U32(f, 18)), h_signed = int32_t(U32(f, 22));
    const uint32_t compression = U32(f, 30);
    uint32_t used = U32(f, 46);
    if (compression != 0) {
        error = "BMP: compressed palette images are not supported";
        return false;
    }
    // A negative height marks top-down rows. The limits keep w times h and the row stride far from
    // overflowing size_t.
    if (w <= 0 || w > 100000 || h_signed == 0 || h_signed < -100000 || h_signed > 100000) {
        error = "BMP: the image size must be 1..100000 in each direction";
        return false;
    }
    const int32_t h = h_signed < 0 ? -h_signed : h_signed;
    // A count of 0, or one above what the depth can index, becomes the full 2^bits. For example, 4
    // bits with 0 gives 16.
    if (used == 0 || used > (1u << bits))
        used = 1u << bits;
    // The colour table begins right after the 14-byte file header and the info header of `header`
    // bytes.
    const size_t table = 14 + size_t(header);
    // A colour table cut short by the pixel data or the file keeps what is there.
    size_t available = offset > table ? (size_t(offset) - table) / 4 : 0;
    // Checked first so that f.size() - table cannot wrap when the header claims more than the file
    // holds.
    if (table <= f.size())
        available = std::min(available, (f.size() - table) / 4);
    else
        available = 0;
    used = uint32_t(std::min<size_t>(used, available));
    if (used == 0) {
        error = "BMP: the colour table is missing";
        return false;
    }
    // Rows are padded to whole 32-bit words. For example, w = 10 at 4 bits gives (40 + 31) / 32 *
    // 4 = 8 bytes.
    const size_t stride = (size_t(w) * bits + 31) / 32 * 4;
    // Division instead of stride * h keeps the check from overflowing, and offset is compared with
    // the size before the subtraction.
    if (offset > f.size() || (f.size() - offset) / stride < size_t(h)) {
        error = "BMP: the file is truncated";
        return false;
    }
    // The samples hold one byte of palette index per pixel, and the colours live only in palette
    // as RGB triples.
    image.width = w;
    image.height = h;
    image.bits = 8;
    image.channels = 1;
    image.type = "rgb";
    image.palette_entries = used;
    image.palette.resize(size_t(used) * 3);
    // BMP stores each entry as blue, green, red and a reserved byte, so 2 - c reverses the first
    // three into RGB.
    for (uint32_t i = 0; i < used; ++i)
        for (int c = 0; c < 3; ++c)
            image.palette[3 * i + c] = f[table + 4 * i + 2 - c];
    image.samples.resize(size_t(w) * h);
    for (int32_t y = 0; y < h; ++y) {
        // With a positive height the file stores the bottom row first, so output row y reads file
        // row h - 1 - y.
        const uint8_t* row = f.data() + offset + stride * size_t(h_signed > 0 ? h - 1 - y : y);
        for (int32_t x = 0; x < w; ++x) {
            const size_t bit = size_t(x) * bits;
            // Pixels are packed most significant bits first. For example, 4 bits at x = 3 gives
            // bit 12, byte 1, shift 8 - 4 - 4 = 0, so the low nibble.
            const uint32_t v = (row[bit / 8] >> (8 - bits - bit % 8)) & ((1u << bits) - 1);
            image.samples[size_t(y) * w + x] = uint8_t(v);
        }
    }
    return true;
}

#if defined(PIXMILL_HAVE_PNG)

// Read position over the in-memory file, handed to libpng as its io pointer.
struct Reader {
    const std::vector<uint8_t>* file;
    size_t pos;
};

// pos never passes the file size, so the subtraction cannot wrap. A short read calls png_error,
// which jumps back to the setjmp in ReadPalettePng instead of returning.
void ReadBytes(png_structp png, png_bytep out, png_size_t n) {
    auto* r = static_cast<Reader*>(png_get_io_ptr(png));
    if (r->file->size() - r->pos < n)
        png_error(png, "file is truncated");
    std::memcpy(out, r->file->data() + r->pos, n);
    r->pos += n;
}

// Writes into the string given as the error pointer at creation and never returns, so every libpng
// error ends at the setjmp with error already set.
void OnError(png_structp png, png_const_charp message) {
    *static_cast<std::string*>(png_get_error_ptr(png)) = std::string("PNG: ") + message;
    png_longjmp(png, 1);
}

void OnWarning(png_structp, png_const_charp) {}

// Byte 25 is the colour type in IHDR: the 8-byte signature, 4-byte length, 4-byte chunk type,
// width, height and the depth byte come before it. The 33 bytes cover the signature and the whole
// IHDR chunk with its CRC.
bool ReadPalettePng(const std::vector<uint8_t>& f, ColourImage& image, bool& is_palette, std::string& error) {
    // Colour type 3 in the IHDR chunk, which always comes first.
    if (f.size() < 33 || png_sig_cmp(f.data(), 0, 8) != 0 || f[25] != 3)
        return false;
    // From here a false return means a palette PNG that could not be read.
    is_palette = true;
    // Passing &error makes OnError fill the caller's message.
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &error, OnError, OnWarning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        error = "out of memory";
        return false;
    }
    Reader reader{&f, 0};
    // Declared before the jump target, so a jump back skips no constructor.
    std::vector<png_bytep> rows;
    // Every png_error below, including the size and palette checks, lands here and frees the
    // libpng structures.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    png_set_read_fn(png, &reader, ReadBytes);
    png_read_info(png, info);
    const png_uint_32 w = png_get_image_width(png, info), h = png_get_image_height(png, info);
    // Routed through png_error so these refusals take the same cleanup path and message prefix as
    // libpng's own errors.
    if (w == 0 || h == 0 || w > 100000 || h > 100000)
        png_error(png, "the image size must be 1..100000 in each direction");
    png_colorp entries = nullptr;
    int count = 0;
    if (!png_get_PLTE(png, info, &entries, &count) || count <= 0)
        png_error(png, "the palette is missing");
    // Widens 1, 2 and 4-bit indices to one byte per pixel. It must come before
    // png_read_update_info to take effect.
    png_set_packing(png);
    png_read_update_info(png, info);
    image.width = int32_t(w);
    image.height = int32_t(h);
    image.bits = 8;
    image.channels = 1;
    image.type = "rgb";
    image.palette_entries = uint32_t(count);
    image.palette.resize(size_t(count) * 3);
    for (int i = 0; i < count; ++i) {
        image.palette[3 * i] = entries[i].red;
        image.palette[3 * i + 1] = entries[i].green;
        image.palette[3 * i + 2] = entries[i].blue;
    }
    // Each row pointer aims into samples, so png_read_image writes the indices straight into the
    // image.
    image.samples.resize(size_t(w) * h);
    rows.resize(h);
    for (png_uint_32 y = 0; y < h; ++y)
        rows[y] = image.samples.data() + size_t(y) * w;
    png_read_image(png, rows.data());
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}

#endif

}  // namespace

// Tries BMP, then PNG if built. The result is true only if a reader claimed the file and left
// error empty, so error must be empty on entry. Returning false with is_palette true tells the
// caller a palette file was found but could not be read.
bool ReadPaletteImage(const std::vector<uint8_t>& file, ColourImage& image, bool& is_palette, std::string& error) {
    is_palette = false;
    // A BMP reader that claimed the file ends the search even when it failed, so PNG is never
    // tried on it.
    if (ReadPaletteBmp(file, image, is_palette, error) || is_palette)
        return is_palette && error.empty();
#if defined(PIXMILL_HAVE_PNG)
    if (ReadPalettePng(file, image, is_palette, error) || is_palette)
        return is_palette && error.empty();
#endif
    // No reader claimed the file: is_palette stays false and error is untouched.
    return false;
}
