// BMP and PNM decoding and encoding for the companions' originals and tests.
#include "imaging/image_files.h"

#include <cstdio>
#include <memory>

namespace {

constexpr int kMaxDimension = 65535;

// Little-endian field reads; the caller has checked that the bytes exist.
uint32_t Le32(const uint8_t* p) { return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24); }
uint16_t Le16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }

void PutLe32(std::vector<uint8_t>& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(uint8_t(v >> (8 * i)));
}
void PutLe16(std::vector<uint8_t>& out, uint16_t v)
{
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}

bool DecodeBmp(const std::vector<uint8_t>& b, RasterImage& image, std::string& error)
{
    // 54 bytes are the 14-byte file header plus a 40-byte info header, where all the fixed fields
    // read below lie.
    if (b.size() < 54) {
        error = "BMP too short";
        return false;
    }
    const uint32_t offBits = Le32(&b[10]);
    const uint32_t headerSize = Le32(&b[14]);
    if (headerSize < 40 || 14 + size_t(headerSize) > b.size()) {
        error = "BMP header not supported";
        return false;
    }
    const int32_t width = int32_t(Le32(&b[18]));
    const int32_t rawHeight = int32_t(Le32(&b[22]));
    const int bits = Le16(&b[28]);
    const uint32_t compression = Le32(&b[30]);
    uint32_t colours = Le32(&b[46]);
    // A negative height marks rows stored top-down.
    const bool topDown = rawHeight < 0;
    const int64_t height = topDown ? -int64_t(rawHeight) : int64_t(rawHeight);
    if (width <= 0 || height <= 0 || width > kMaxDimension || height > kMaxDimension) {
        error = "BMP size out of range";
        return false;
    }
    // Bitfield compression is accepted only at 32 bits, and its pixels are then read in the same
    // blue, green, red byte order as 24-bit ones.
    if (!(compression == 0 || (compression == 3 && bits == 32)) ||
        !(bits == 1 || bits == 4 || bits == 8 || bits == 24 || bits == 32)) {
        error = "BMP format not supported (compressed or unusual depth)";
        return false;
    }
    std::vector<uint8_t> palette;   // b, g, r per entry
    bool grey = false;
    if (bits <= 8) {
        // A colour count of 0, or one above 2^bits, means the full palette.
        if (colours == 0 || colours > (1u << bits))
            colours = 1u << bits;
        // The palette follows the info header, four bytes an entry.
        const size_t palStart = 14 + headerSize;
        if (palStart + size_t(colours) * 4 > b.size()) {
            error = "BMP palette truncated";
            return false;
        }
        // The image is grey, one channel, only when every entry has equal blue, green and red.
        grey = true;
        for (uint32_t i = 0; i < colours; ++i) {
            const uint8_t* e = &b[palStart + i * 4];
            palette.insert(palette.end(), {e[0], e[1], e[2]});
            grey = grey && e[0] == e[1] && e[1] == e[2];
        }
    }
    // Rows are padded to 4 bytes: 3 pixels at 24 bits are 72 bits, rounded up to 96, so 12 bytes.
    const size_t stride = ((size_t(width) * size_t(bits) + 31) / 32) * 4;
    if (size_t(offBits) + stride * size_t(height) > b.size()) {
        error = "BMP pixel data truncated";
        return false;
    }
    RasterImage out(width, int(height), grey ? 1 : 3, false);
    for (int64_t y = 0; y < height; ++y) {
        // Bottom-up files store the last image row first.
        const int64_t fileRow = topDown ? y : height - 1 - y;
        const uint8_t* row = &b[offBits + size_t(fileRow) * stride];
        for (int x = 0; x < width; ++x) {
            uint8_t rgb[3];
            if (bits >= 24) {
                const uint8_t* p = row + size_t(x) * size_t(bits / 8);
                rgb[0] = p[2];
                rgb[1] = p[1];
                rgb[2] = p[0];
            } else {
                const size_t bitPos = size_t(x) * size_t(bits);
                const unsigned byte = row[bitPos / 8];
                // At 4 bits, pixel 0 is the high nibble (shift 4) and pixel 1 the low one (shift
                // 0).
                const unsigned shift = unsigned(8 - bits - int(bitPos % 8));
                unsigned index = (byte >> shift) & ((1u << bits) - 1);
                // An index past the palette uses entry 0.
                if (index >= colours)
                    index = 0;
                rgb[0] = palette[index * 3 + 2];
                rgb[1] = palette[index * 3 + 1];
                rgb[2] = palette[index * 3 + 0];
            }
            if (grey)
                out.set8(x, int(y), 0, rgb[0]);
            else
                for (int c = 0; c < 3; ++c)
                    out.set8(x, int(y), c, rgb[c]);
        }
    }
    // image is replaced only on success.
    image = std::move(out);
    return true;
}

// Minimal PNM header tokenizer: numbers separated by blanks and comments.
struct PnmReader {
    const std::vector<uint8_t>& b;
    // Parsing starts after the two magic bytes.
    size_t pos = 2;
    // Skips blanks and comments running to the end of their line, then reads decimal digits; no
    // digit, or a value above 1000000, is a failure.
    bool Number(long& value)
    {
        for (;;) {
            while (pos < b.size() && (b[pos] == ' ' || b[pos] == '\t' || b[pos] == '\r' || b[pos] == '\n'))
                ++pos;
            if (pos < b.size() && b[pos] == '#') {
                while (pos < b.size() && b[pos] != '\n')
                    ++pos;
                continue;
            }
            break;
        }
        if (pos >= b.size() || b[pos] < '0' || b[pos] > '9')
            return false;
        value = 0;
        while (pos < b.size() && b[pos] >= '0' && b[pos] <= '9') {
            value = value * 10 + (b[pos] - '0');
            if (value > 1000000)
                return false;
            ++pos;
        }
        return true;
    }
    // Single 0/1 digit of a P1 body, blanks allowed anywhere.
    bool Bit(int& v)
    {
        // Skips every byte that is not 0 or 1, and whole comments.
        while (pos < b.size() && b[pos] != '0' && b[pos] != '1') {
            if (b[pos] == '#')
                while (pos < b.size() && b[pos] != '\n')
                    ++pos;
            else
                ++pos;
        }
        if (pos >= b.size())
            return false;
        v = b[pos++] - '0';
        return true;
    }
};

bool DecodePnm(const std::vector<uint8_t>& b, RasterImage& image, std::string& error)
{
    // DecodeImage has already checked that this byte is 1 to 6.
    const int kind = b[1] - '0';
    PnmReader r{b};
    long width = 0, height = 0, maxval = 1;
    // P1 and P4 have no maxval field, so maxval stays 1.
    if (!r.Number(width) || !r.Number(height) || ((kind != 1 && kind != 4) && !r.Number(maxval))) {
        error = "PNM header malformed";
        return false;
    }
    if (width <= 0 || height <= 0 || width > kMaxDimension || height > kMaxDimension || maxval <= 0 || maxval > 65535) {
        error = "PNM size or maxval out of range";
        return false;
    }
    const bool bilevel = kind == 1 || kind == 4;
    const int channels = (kind == 3 || kind == 6) ? 3 : 1;
    const bool deep = maxval > 255;
    const bool binary = kind >= 4;
    RasterImage out(int(width), int(height), channels, deep);
    // Values are clamped to maxval and scaled with rounding: maxval 15, value 7 gives (1785 + 7) /
    // 15 = 119.
    auto store = [&](int x, int y, int c, long v) {
        if (v > maxval)
            v = maxval;
        if (deep)
            out.set16(x, y, c, uint16_t((v * 65535 + maxval / 2) / maxval));
        else
            out.set8(x, y, c, uint8_t((v * 255 + maxval / 2) / maxval));
    };
    if (binary)
        ++r.pos;   // the single blank after the header
    if (kind == 4) {
        // P4 rows are padded to whole bytes.
        const size_t stride = (size_t(width) + 7) / 8;
        if (r.pos + stride * size_t(height) > b.size()) {
            error = "PBM data truncated";
            return false;
        }
        for (long y = 0; y < height; ++y)
            for (long x = 0; x < width; ++x) {
                // A set bit is black.
                const bool black = (b[r.pos + size_t(y) * stride + size_t(x) / 8] >> (7 - x % 8)) & 1;
                out.set8(int(x), int(y), 0, black ? 0 : 255);
            }
    } else if (binary) {
        const size_t bytesPerSample = deep ? 2 : 1;
        const size_t need = size_t(width) * size_t(height) * size_t(channels) * bytesPerSample;
        if (r.pos + need > b.size()) {
            error = "PNM data truncated";
            return false;
        }
        const uint8_t* p = &b[r.pos];
        for (long y = 0; y < height; ++y)
            for (long x = 0; x < width; ++x)
                for (int c = 0; c < channels; ++c, p += bytesPerSample)
                    store(int(x), int(y), c, deep ? long((p[0] << 8) | p[1]) : long(p[0]));
    } else {
        for (long y = 0; y < height; ++y)
            for (long x = 0; x < width; ++x)
                for (int c = 0; c < channels; ++c) {
                    long v = 0;
                    if (bilevel) {
                        int bit = 0;
                        if (!r.Bit(bit)) {
                            error = "PBM data truncated";
                            return false;
                        }
                        // In P1 a 1 is black: it becomes 0, which scales to 0, while a 0 becomes 1
                        // and scales to 255.
                        v = bit ? 0 : 1;
                    } else if (!r.Number(v)) {
                        error = "PNM data truncated";
                        return false;
                    }
                    store(int(x), int(y), c, v);
                }
    }
    image = std::move(out);
    return true;
}

}  // namespace

// The format is chosen by its magic bytes alone.
bool DecodeImage(const std::vector<uint8_t>& bytes, RasterImage& image, std::string& error)
{
    if (bytes.size() >= 2 && bytes[0] == 'B' && bytes[1] == 'M')
        return DecodeBmp(bytes, image, error);
    if (bytes.size() >= 3 && bytes[0] == 'P' && bytes[1] >= '1' && bytes[1] <= '6')
        return DecodePnm(bytes, image, error);
    error = "not a BMP or PNM file";
    return false;
}

bool ReadFileBytes(const std::string& path, std::vector<uint8_t>& bytes)
{
    // The file is closed on every return path.
    std::unique_ptr<FILE, int (*)(FILE*)> f(std::fopen(path.c_str(), "rb"), std::fclose);
    if (!f)
        return false;
    bytes.clear();
    uint8_t chunk[65536];
    size_t n;
    // Reads 64 KiB chunks until fread returns 0; ferror then tells a read error from end of file.
    while ((n = std::fread(chunk, 1, sizeof chunk, f.get())) > 0)
        bytes.insert(bytes.end(), chunk, chunk + n);
    return std::ferror(f.get()) == 0;
}

bool LoadImageFile(const std::string& path, RasterImage& image, std::string& error)
{
    std::vector<uint8_t> bytes;
    if (!ReadFileBytes(path, bytes)) {
        error = "cannot read " + path;
        return false;
    }
    if (!DecodeImage(bytes, image, error)) {
        error = path + ": " + error;
        return false;
    }
    return true;
}

std::vector<uint8_t> EncodePnm(const RasterImage& image)
{
    char header[64];
    // Three channels give P6, others P5; maxval follows the image depth.
    std::snprintf(header, sizeof header, "P%d\n%d %d\n%d\n", image.channels() == 3 ? 6 : 5, image.width(),
                  image.height(), image.deep() ? 65535 : 255);
    std::vector<uint8_t> out(header, header + std::char_traits<char>::length(header));
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            for (int c = 0; c < image.channels(); ++c) {
                // 8-bit output takes the high byte of sample16; 16-bit output writes it high byte
                // first.
                const uint16_t v = image.sample16(x, y, c);
                out.push_back(uint8_t(v >> 8));
                if (image.deep())
                    out.push_back(uint8_t(v));
            }
    return out;
}

std::vector<uint8_t> EncodeBmp(const RasterImage& image)
{
    const bool grey = image.channels() == 1;
    const uint32_t bits = grey ? 8 : 24;
    const uint32_t stride = ((uint32_t(image.width()) * bits + 31) / 32) * 4;
    // A grey image carries a 256-entry palette of 4 bytes each.
    const uint32_t paletteSize = grey ? 1024 : 0;
    const uint32_t offBits = 54 + paletteSize;
    const uint32_t imageSize = stride * uint32_t(image.height());
    std::vector<uint8_t> out;
    out.reserve(offBits + imageSize);
    out.push_back('B');
    out.push_back('M');
    // The file size field counts headers, palette and padded rows.
    PutLe32(out, offBits + imageSize);
    PutLe32(out, 0);
    PutLe32(out, offBits);
    // A 40-byte info header with a positive height, so rows are read bottom-up.
    PutLe32(out, 40);
    PutLe32(out, uint32_t(image.width()));
    PutLe32(out, uint32_t(image.height()));
    PutLe16(out, 1);
    PutLe16(out, uint16_t(bits));
    PutLe32(out, 0);
    PutLe32(out, imageSize);
    PutLe32(out, 11811);   // 300 dpi
    PutLe32(out, 11811);
    // Grey files declare all 256 palette colours used.
    PutLe32(out, grey ? 256 : 0);
    PutLe32(out, 0);
    // Entry i is grey level i, so each grey value indexes itself.
    for (uint32_t i = 0; i < paletteSize / 4; ++i)
        out.insert(out.end(), {uint8_t(i), uint8_t(i), uint8_t(i), 0});
    for (int y = image.height() - 1; y >= 0; --y) {
        const size_t rowStart = out.size();
        for (int x = 0; x < image.width(); ++x) {
            if (grey) {
                out.push_back(uint8_t(image.sample16(x, y, 0) >> 8));
            } else {
                // Pixels are written blue, green, red.
                out.push_back(uint8_t(image.sample16(x, y, 2) >> 8));
                out.push_back(uint8_t(image.sample16(x, y, 1) >> 8));
                out.push_back(uint8_t(image.sample16(x, y, 0) >> 8));
            }
        }
        // Each row is zero-padded to its 4-byte stride.
        out.resize(rowStart + stride, 0);
    }
    return out;
}

bool WriteFileBytes(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::unique_ptr<FILE, int (*)(FILE*)> f(std::fopen(path.c_str(), "wb"), std::fclose);
    if (!f)
        return false;
    // Success needs every byte written and the flush to succeed.
    return std::fwrite(bytes.data(), 1, bytes.size(), f.get()) == bytes.size() && std::fflush(f.get()) == 0;
}
