// Placing processed bands into the output: rotation, mirror and flip, the
// bottom-up rows of DIBs and BMP files, and palette output.
#include <cstdlib>
#include <cstring>

#include "device/pixel_order.h"
#include "device/scan_engine.h"
#include "device/scan_job_state.h"
#include "device/stage_times.h"

namespace {

// Where source pixel (x, y) lands in the output.
struct Placement {
    const BandDestination* d;
    int32_t sourceWidth;
    int32_t sourceHeight;

    void Place(int32_t x, int32_t y, int32_t* outX, int32_t* outY) const
    {
        int32_t X = x, Y = y;
        switch (d->rotation) {
        case 1:
            X = sourceHeight - 1 - y;
            Y = x;
            break;
        case 2:
            X = y;
            Y = sourceWidth - 1 - x;
            break;
        case 3:
            X = sourceWidth - 1 - x;
            Y = sourceHeight - 1 - y;
            break;
        default:
            break;
        }
        if (d->mirror) X = d->width - 1 - X;
        if (d->flipVertical) Y = d->height - 1 - Y;
        *outX = X;
        *outY = Y;
    }
};

bool GetBit(const uint8_t* line, int32_t x)
{
    return (line[x >> 3] >> (7 - (x & 7))) & 1;
}

void SetBit(uint8_t* line, int32_t x, bool on)
{
    uint8_t mask = static_cast<uint8_t>(0x80 >> (x & 7));
    line[x >> 3] = static_cast<uint8_t>(on ? line[x >> 3] | mask : line[x >> 3] & ~mask);
}

// The 3-3-2 palette of palette output, mapped through the system's nearest
// colour search (with a cache of the last colour: neighbouring pixels
// repeat).
class PaletteMapper {
public:
    explicit PaletteMapper(bool needed)
    {
        if (!needed) return;
        struct {
            WORD version;
            WORD count;
            PALETTEENTRY entries[256];
        } logical;
        logical.version = 0x300;
        logical.count = 256;
        for (int i = 0; i < 256; ++i) {
            PaletteCubeEntry(i, &logical.entries[i].peRed, &logical.entries[i].peGreen, &logical.entries[i].peBlue);
            logical.entries[i].peFlags = 0;
        }
        palette_ = CreatePalette(reinterpret_cast<LOGPALETTE*>(&logical));
    }
    ~PaletteMapper()
    {
        if (palette_) DeleteObject(palette_);
    }
    PaletteMapper(const PaletteMapper&) = delete;
    PaletteMapper& operator=(const PaletteMapper&) = delete;

    bool Ready() const { return palette_ != nullptr; }

    uint8_t Index(uint8_t blue, uint8_t green, uint8_t red)
    {
        COLORREF colour = RGB(red, green, blue);
        if (colour != lastColour_) {
            lastColour_ = colour;
            lastIndex_ = static_cast<uint8_t>(GetNearestPaletteIndex(palette_, colour));
        }
        return lastIndex_;
    }

private:
    HPALETTE palette_ = nullptr;
    COLORREF lastColour_ = CLR_INVALID;
    uint8_t lastIndex_ = 0;
};

// Output row `Y` of the destination in memory, or null when it is not held.
uint8_t* MemoryRow(const BandDestination* d, int32_t Y)
{
    if (Y < 0 || Y >= d->height) return nullptr;
    if (d->target == BandTarget::Dib) return d->pixels + static_cast<size_t>(d->height - 1 - Y) * d->lineBytes;
    if (Y < d->firstLine || Y >= d->firstLine + d->lineCount) return nullptr;
    return d->pixels + static_cast<size_t>(Y - d->firstLine) * d->lineBytes;
}

bool FileAt(HANDLE file, uint64_t offset)
{
    LARGE_INTEGER position;
    position.QuadPart = static_cast<LONGLONG>(offset);
    return SetFilePointerEx(file, position, nullptr, FILE_BEGIN) != 0;
}

uint64_t FileRowOffset(const BandDestination* d, int32_t Y)
{
    return d->pixelOffset + static_cast<uint64_t>(d->height - 1 - Y) * d->lineBytes;
}

// Copies pixel x of a source line (source format) into pixel X of an output
// row (output format).
void CopyPixel(const uint8_t* in, int32_t x, uint8_t* out, int32_t X, int sourceBits, int outputBits,
               PaletteMapper* palette)
{
    switch (outputBits) {
    case 1:
        SetBit(out, X, GetBit(in, x));
        break;
    case 8:
        if (sourceBits == 24)
            out[X] = palette->Index(in[3 * x], in[3 * x + 1], in[3 * x + 2]);
        else
            out[X] = in[x];
        break;
    default: {
        const size_t bytes = static_cast<size_t>(outputBits / 8);
        std::memcpy(out + X * bytes, in + x * bytes, bytes);
        break;
    }
    }
}

bool ValidFormats(const BandDestination* d, const BandSource* s)
{
    if (s->bitsPerPixel != 1 && s->bitsPerPixel != 8 && s->bitsPerPixel != 24 && s->bitsPerPixel != 48) return false;
    if (d->paletteOutput) return s->bitsPerPixel == 24 && d->bitsPerPixel == 8;
    return s->bitsPerPixel == d->bitsPerPixel;
}

// Rotations by 0 and 180 degrees keep source lines as output rows.
bool RowsStayRows(const BandDestination* d)
{
    return d->rotation != 1 && d->rotation != 2;
}

// A strip's rows in file order, kept from strip to strip and page to page.
WorkBuffer gFileStrip;

// Builds output row `Y` of source line `in` (line y) into `row`, whose
// bytes beyond the row's pixels stay zero.
void BuildFileRow(const BandDestination* d, const BandSource* s, const Placement& placement, PaletteMapper* palette,
                  const uint8_t* in, int32_t y, uint8_t* row, size_t rowBytes)
{
    std::memset(row, 0, rowBytes);
    if (!d->paletteOutput && d->rotation == 0 && !d->mirror && s->width == d->width) {
        const size_t pixelBits = static_cast<size_t>(s->width) * static_cast<size_t>(s->bitsPerPixel);
        std::memcpy(row, in, pixelBits / 8);
        // The bits of a part byte beyond the last pixel stay zero.
        if (pixelBits % 8) row[pixelBits / 8] = static_cast<uint8_t>(in[pixelBits / 8] & (0xFF00 >> (pixelBits % 8)));
        return;
    }
    for (int32_t x = 0; x < s->width; ++x) {
        int32_t X, Y;
        placement.Place(x, y, &X, &Y);
        if (X >= 0 && X < d->width) CopyPixel(in, x, row, X, s->bitsPerPixel, d->bitsPerPixel, palette);
    }
}

// The rows of a band land on consecutive file rows (one way or the other)
// when none falls outside the image: they go out with one write. Returns
// -1 when the band does not fit that way.
int PlaceStripInFile(const BandDestination* d, const BandSource* s, const Placement& placement,
                     PaletteMapper* palette)
{
    if (s->lineCount <= 0) return 1;
    int32_t X, firstY, lastY;
    placement.Place(0, s->firstLine, &X, &firstY);
    placement.Place(0, s->firstLine + s->lineCount - 1, &X, &lastY);
    const int32_t span = lastY > firstY ? lastY - firstY : firstY - lastY;
    if (firstY < 0 || firstY >= d->height || lastY < 0 || lastY >= d->height || span != s->lineCount - 1) return -1;
    const size_t rowBytes = (static_cast<size_t>(d->width) * d->bitsPerPixel + 7) / 8;
    if (rowBytes > d->lineBytes) return -1;
    const size_t size = static_cast<size_t>(s->lineCount) * d->lineBytes;
    if (size > 0xFFFFFFFFu || !GrowWorkBuffer(&gFileStrip, size)) return -1;
    // The file's rows run bottom-up: the lowest output row is the last.
    const int32_t bottomY = firstY > lastY ? firstY : lastY;
    for (int32_t i = 0; i < s->lineCount; ++i) {
        const int32_t y = s->firstLine + i;
        int32_t Y;
        placement.Place(0, y, &X, &Y);
        uint8_t* row = gFileStrip.data + static_cast<size_t>(bottomY - Y) * d->lineBytes;
        BuildFileRow(d, s, placement, palette, s->lines + static_cast<size_t>(i) * s->lineBytes, y, row,
                     d->lineBytes);
    }
    DWORD written = 0;
    return FileAt(d->file, FileRowOffset(d, bottomY)) &&
           WriteFile(d->file, gFileStrip.data, static_cast<DWORD>(size), &written, nullptr) && written == size;
}

int PlaceRowsInFile(const BandDestination* d, const BandSource* s, const Placement& placement,
                    PaletteMapper* palette)
{
    const int placed = PlaceStripInFile(d, s, placement, palette);
    if (placed >= 0) return placed;
    const size_t rowBytes = (static_cast<size_t>(d->width) * d->bitsPerPixel + 7) / 8;
    uint8_t* row = static_cast<uint8_t*>(std::malloc(rowBytes > 0 ? rowBytes : 1));
    if (!row) return 0;
    int ok = 1;
    for (int32_t i = 0; i < s->lineCount && ok; ++i) {
        const uint8_t* in = s->lines + static_cast<size_t>(i) * s->lineBytes;
        const int32_t y = s->firstLine + i;
        int32_t X, Y;
        placement.Place(0, y, &X, &Y);
        if (Y < 0 || Y >= d->height) continue;
        BuildFileRow(d, s, placement, palette, in, y, row, rowBytes);
        DWORD written = 0;
        ok = FileAt(d->file, FileRowOffset(d, Y)) &&
             WriteFile(d->file, row, static_cast<DWORD>(rowBytes), &written, nullptr) && written == rowBytes;
    }
    std::free(row);
    return ok;
}

// Quarter turns put each source line into an output column: every pixel is
// written where it lands (read first for 1-bit output, whose bytes are
// shared).
int PlacePixelsInFile(const BandDestination* d, const BandSource* s, const Placement& placement,
                      PaletteMapper* palette)
{
    const size_t pixelBytes = d->bitsPerPixel == 1 ? 1 : static_cast<size_t>(d->bitsPerPixel / 8);
    uint8_t pixel[6];
    for (int32_t i = 0; i < s->lineCount; ++i) {
        const uint8_t* in = s->lines + static_cast<size_t>(i) * s->lineBytes;
        for (int32_t x = 0; x < s->width; ++x) {
            int32_t X, Y;
            placement.Place(x, s->firstLine + i, &X, &Y);
            if (X < 0 || X >= d->width || Y < 0 || Y >= d->height) continue;
            const uint64_t at = FileRowOffset(d, Y) + (d->bitsPerPixel == 1 ? static_cast<uint64_t>(X >> 3)
                                                                             : static_cast<uint64_t>(X) * pixelBytes);
            DWORD done = 0;
            pixel[0] = 0;
            if (d->bitsPerPixel == 1 && (!FileAt(d->file, at) || !ReadFile(d->file, pixel, 1, &done, nullptr)))
                return 0;
            CopyPixel(in, x, pixel, d->bitsPerPixel == 1 ? (X & 7) : 0, s->bitsPerPixel, d->bitsPerPixel, palette);
            if (!FileAt(d->file, at) || !WriteFile(d->file, pixel, static_cast<DWORD>(pixelBytes), &done, nullptr) ||
                done != pixelBytes)
                return 0;
        }
    }
    return 1;
}

}  // namespace

void PaletteCubeEntry(int index, uint8_t* red, uint8_t* green, uint8_t* blue)
{
    *red = static_cast<uint8_t>(MulDiv(index >> 5, 3643, 100));
    *green = static_cast<uint8_t>(MulDiv((index >> 2) & 7, 3643, 100));
    *blue = static_cast<uint8_t>((index & 3) * 85);
}

void ReleasePlacementBuffer()
{
    FreeWorkBuffer(&gFileStrip);
}

int PlaceBand(const BandDestination* d, const BandSource* s)
{
    StageTimer timer(ScanStage::Placement);
    if (!ValidFormats(d, s)) return 0;
    PaletteMapper palette(d->paletteOutput != 0);
    if (d->paletteOutput && !palette.Ready()) return 0;
    const Placement placement{d, s->width, s->imageLength};

    if (d->target == BandTarget::File)
        return RowsStayRows(d) ? PlaceRowsInFile(d, s, placement, &palette)
                               : PlacePixelsInFile(d, s, placement, &palette);

    const bool plainCopy = !d->paletteOutput && d->rotation == 0 && !d->mirror && s->width == d->width;
    for (int32_t i = 0; i < s->lineCount; ++i) {
        const uint8_t* in = s->lines + static_cast<size_t>(i) * s->lineBytes;
        const int32_t y = s->firstLine + i;
        if (plainCopy) {
            int32_t X, Y;
            placement.Place(0, y, &X, &Y);
            uint8_t* row = MemoryRow(d, Y);
            if (row) std::memcpy(row, in, (static_cast<size_t>(s->width) * s->bitsPerPixel + 7) / 8);
            continue;
        }
        for (int32_t x = 0; x < s->width; ++x) {
            int32_t X, Y;
            placement.Place(x, y, &X, &Y);
            uint8_t* row = MemoryRow(d, Y);
            if (row && X >= 0 && X < d->width) CopyPixel(in, x, row, X, s->bitsPerPixel, d->bitsPerPixel, &palette);
        }
    }
    return 1;
}

int PlaceBandSwappingRedAndBlue(const BandDestination* d, uint8_t* lines, const BandSource* s)
{
    const int sample = s->bitsPerPixel == 48 ? 2 : s->bitsPerPixel == 24 ? 1 : 0;
    const bool plainCopy = d->target != BandTarget::File && sample != 0 && !d->paletteOutput && d->rotation == 0 &&
                           !d->mirror && s->width == d->width && ValidFormats(d, s);
    if (!plainCopy) {
        SwapRedAndBlue(lines, s->width, s->lineCount, s->lineBytes, s->bitsPerPixel);
        return PlaceBand(d, s);
    }
    // The swap and the copy in one pass over the band.
    StageTimer timer(ScanStage::ColourOrder);
    const Placement placement{d, s->width, s->imageLength};
    for (int32_t i = 0; i < s->lineCount; ++i) {
        int32_t X, Y;
        placement.Place(0, s->firstLine + i, &X, &Y);
        uint8_t* row = MemoryRow(d, Y);
        if (row)
            CopySwappingFirstAndThirdSamples(s->lines + static_cast<size_t>(i) * s->lineBytes, row,
                                             static_cast<uint32_t>(s->width), sample);
    }
    return 1;
}
