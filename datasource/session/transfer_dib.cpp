// Bitmap headers, colour tables and the debug bitmaps of the transfers.
#include "session/transfer_dib.h"

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "device/library_paths.h"
#include "device/registry_switches.h"
#include "device/scan_engine.h"
#include "twain/twain.h"

namespace {

constexpr WORD kBitmapSignature = 0x4D42;  // "BM"

// The open memory-transfer debug file, shared by Begin, Append and End. It holds
// INVALID_HANDLE_VALUE while no dump is open; only one dump exists at a time.
HANDLE gMemoryDump = INVALID_HANDLE_VALUE;

int16_t ScalePercent(const ScanSession& session) {
    return session.scalePercent > 0 ? session.scalePercent : 100;
}

// Returns INVALID_HANDLE_VALUE when the module folder is empty. The name is appended to the folder
// with no separator added. CREATE_ALWAYS replaces a previous dump, and share mode 0 keeps the file
// exclusive while it is open.
HANDLE CreateDebugFile(const char* name) {
    std::string folder = ModuleFolder();
    if (folder.empty()) return INVALID_HANDLE_VALUE;
    std::string path = folder + name;
    return CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
}

// A short write counts as a failure, just like a failed call.
bool WriteAll(HANDLE file, const void* data, uint32_t size) {
    DWORD written = 0;
    return WriteFile(file, data, size, &written, nullptr) && written == size;
}

}  // namespace

// BW gives 1 bit, either 48-bit colour mode gives 48, other RGB gives 24, and every other type
// gives 8.
int DibBitCount(const ScanSession& session) {
    switch (session.pixelType) {
        case TWPT_BW: return 1;
        case TWPT_RGB:
            return session.scanMode == kScanModeColor48 || session.scanMode == kScanModeColor48Alt
                       ? 48
                       : 24;
        default: return 8;
    }
}

// RGB and unknown types have no colour table.
uint32_t ColourTableEntries(uint16_t pixelType) {
    switch (pixelType) {
        case TWPT_BW: return 2;
        case TWPT_GRAY:
        case TWPT_PALETTE: return 256;
        default: return 0;
    }
}

// The table must hold at least ColourTableEntries(pixelType) entries. For BW, i*255 gives level 0,
// then 255 (black, white). Grey is a ramp whose level equals its index. Palette entries come from
// PaletteCubeEntry.
void FillColourTable(uint16_t pixelType, RGBQUAD* table) {
    const uint32_t entries = ColourTableEntries(pixelType);
    for (uint32_t i = 0; i < entries; ++i) {
        RGBQUAD& entry = table[i];
        entry.rgbReserved = 0;
        if (pixelType == TWPT_PALETTE) {
            PaletteCubeEntry(int(i), &entry.rgbRed, &entry.rgbGreen, &entry.rgbBlue);
            continue;
        }
        const BYTE level = pixelType == TWPT_BW ? BYTE(i * 255) : BYTE(i);
        entry.rgbRed = entry.rgbGreen = entry.rgbBlue = level;
    }
}

void FillInfoHeader(const ScanSession& session, BITMAPINFOHEADER* header) {
    memset(header, 0, sizeof *header);
    const int bits = DibBitCount(session);
    header->biSize = kInfoHeaderSize;
    header->biWidth = LONG(session.imageWidth);
    header->biHeight = LONG(session.imageLength);
    header->biPlanes = 1;
    header->biBitCount = WORD(bits);
    header->biCompression = BI_RGB;
    // For RGB the image size is left 0, which BI_RGB permits; other types take the session's
    // imageSize.
    header->biSizeImage = session.pixelType == TWPT_RGB ? 0 : session.imageSize;
    // Integer steps in this order: the scaled resolution first, then metres.
    header->biXPelsPerMeter =
        LONG(int32_t(session.xResolution) * 100 / ScalePercent(session) * 10000 / 254);
    header->biYPelsPerMeter =
        LONG(int32_t(session.yResolution) * 100 / ScalePercent(session) * 10000 / 254);
    header->biClrUsed = ColourTableEntries(session.pixelType);
    header->biClrImportant = 0;
}

// The pixels start right after both headers and the colour table, and the file size counts all
// three parts plus the pixels.
void FillFileHeader(uint32_t headerAndTable, uint32_t pixelBytes, BITMAPFILEHEADER* header) {
    memset(header, 0, sizeof *header);
    header->bfType = kBitmapSignature;
    header->bfSize = pixelBytes + kFileHeaderSize + headerAndTable;
    header->bfOffBits = kFileHeaderSize + headerAndTable;
}

bool DebugBitmapsWanted() { return CurrentScanSwitches().rawDataSave != 0; }

// Expects `dib` to hold the info header, table and pixels contiguously. The pixel write is skipped
// if the file header fails. The file is closed in every case and write errors are not reported.
void SaveNativeDebugBitmap(const uint8_t* dib, uint32_t headerAndTable, uint32_t pixelBytes) {
    HANDLE file = CreateDebugFile("TWAIN_DIB_NATIVE.BMP");
    if (file == INVALID_HANDLE_VALUE) return;
    BITMAPFILEHEADER fileHeader;
    FillFileHeader(headerAndTable, pixelBytes, &fileHeader);
    if (WriteAll(file, &fileHeader, kFileHeaderSize)) {
        WriteAll(file, dib, headerAndTable + pixelBytes);
    }
    CloseHandle(file);
}

// Any earlier dump is closed first. Only the headers and table are written here; rows follow
// through AppendMemoryDebugStrip.
bool BeginMemoryDebugBitmap(const ScanSession& session, uint32_t width, uint32_t height) {
    EndMemoryDebugBitmap();
    gMemoryDump = CreateDebugFile("TWAIN_DIB_MEMORY.BMP");
    if (gMemoryDump == INVALID_HANDLE_VALUE) return false;

    const int bits = DibBitCount(session);
    const uint32_t entries = ColourTableEntries(session.pixelType);
    const uint32_t headerAndTable = kInfoHeaderSize + entries * sizeof(RGBQUAD);
    // The header's sizes count padded rows, so appended strips match them only when rowBytes
    // equals PaddedLineBytes.
    const uint32_t pixelBytes = PaddedLineBytes(width, int16_t(bits)) * height;
    BITMAPFILEHEADER fileHeader;
    FillFileHeader(headerAndTable, pixelBytes, &fileHeader);
    BITMAPINFOHEADER info = {};
    info.biSize = kInfoHeaderSize;
    info.biWidth = LONG(width);
    info.biHeight = LONG(height);
    info.biPlanes = 1;
    info.biBitCount = WORD(bits);
    info.biSizeImage = pixelBytes;
    // Unlike FillInfoHeader, this ignores the scale and rounds up. For example, 300 dpi gives
    // (3000000+253)/254 = 11812. Y reuses the X value.
    const int32_t pelsPerMetre = (int32_t(session.xResolution) * 10000 + 253) / 254;
    info.biXPelsPerMeter = pelsPerMetre;
    info.biYPelsPerMeter = pelsPerMetre;
    info.biClrUsed = entries;
    std::vector<RGBQUAD> table(entries);
    if (entries) FillColourTable(session.pixelType, table.data());

    bool written = WriteAll(gMemoryDump, &fileHeader, kFileHeaderSize) &&
                   WriteAll(gMemoryDump, &info, kInfoHeaderSize) &&
                   WriteAll(gMemoryDump, table.data(), entries * sizeof(RGBQUAD));
    // A failed header write closes the dump, so later appends do nothing.
    if (!written) EndMemoryDebugBitmap();
    return written;
}

// Does nothing while no dump is open. With swapRedBlue, each row is copied and bytes 0 and 2 of
// every 3-byte pixel are exchanged, so R,G,B becomes B,G,R. The caller's rows are not modified,
// and a partial triple at the row end is left as it is.
void AppendMemoryDebugStrip(const uint8_t* rows, uint32_t rowBytes, uint32_t rowCount,
                            bool swapRedBlue) {
    if (gMemoryDump == INVALID_HANDLE_VALUE) return;
    std::vector<uint8_t> row;
    for (uint32_t y = 0; y < rowCount; ++y) {
        const uint8_t* data = rows + size_t(y) * rowBytes;
        if (swapRedBlue) {
            row.assign(data, data + rowBytes);
            for (uint32_t x = 0; x + 2 < rowBytes; x += 3) std::swap(row[x], row[x + 2]);
            data = row.data();
        }
        // The first failed row write closes the dump and drops the rest of the strip.
        if (!WriteAll(gMemoryDump, data, rowBytes)) {
            EndMemoryDebugBitmap();
            return;
        }
    }
}

// Does nothing when no dump is open, so repeated calls are harmless.
void EndMemoryDebugBitmap() {
    if (gMemoryDump == INVALID_HANDLE_VALUE) return;
    CloseHandle(gMemoryDump);
    gMemoryDump = INVALID_HANDLE_VALUE;
}
