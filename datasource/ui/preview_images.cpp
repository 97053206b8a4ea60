// Raw and processed preview images and their crops.
#include "ui/preview_images.h"

#include <algorithm>
#include <cstring>

#include "device/auto_correction_binding.h"
#include "device/preview_processing.h"
#include "settings/scan_session.h"

namespace {

// The header length of 40 bytes is the size of a BITMAPINFOHEADER with no colour table.
constexpr size_t kHeaderSize = 40;

// The stride is the padded byte length of one 24-bit line, as PaddedLineBytes gives it.
size_t Stride(int32_t width) { return PaddedLineBytes(static_cast<uint32_t>(width), 24); }

// Pixels of an area length at the prescan's 50 dpi, always even.
int32_t PrescanPixels(int32_t units) { return units / 48 * 50 / 25; }

bool Intersect(const AreaRect& a, const AreaRect& b, AreaRect* out)
{
    out->left = std::max(a.left, b.left);
    out->top = std::max(a.top, b.top);
    out->right = std::min(a.right, b.right);
    out->bottom = std::min(a.bottom, b.bottom);
    // An empty or inverted overlap returns false, although `out` is still written.
    return out->left < out->right && out->top < out->bottom;
}

}  // namespace

bool PreviewImageSize(const PreviewImage& image, int32_t* width, int32_t* lines)
{
    if (!image.image) return false;
    const SIZE_T blockSize = GlobalSize(image.image);
    if (blockSize < kHeaderSize) return false;
    const BITMAPINFOHEADER* header = static_cast<const BITMAPINFOHEADER*>(GlobalLock(image.image));
    if (!header) return false;
    const LONG w = header->biWidth;
    // Both bottom-up heights (positive) and top-down heights (negative) are accepted.
    const LONG h = header->biHeight < 0 ? -header->biHeight : header->biHeight;
    // The header must be a plain 40-byte, 24-bit one with sides under 0x100000, and the block must
    // hold all padded lines.
    const bool usable = header->biSize == kHeaderSize && header->biBitCount == 24 && w > 0 && h > 0 &&
                        w < 0x100000 && h < 0x100000 && kHeaderSize + Stride(w) * size_t(h) <= blockSize;
    GlobalUnlock(image.image);
    if (!usable) return false;
    *width = w;
    *lines = h;
    return true;
}

bool SamePreviewPixels(const PreviewImage& a, const PreviewImage& b)
{
    int32_t width, lines, otherWidth, otherLines;
    if (!PreviewImageSize(a, &width, &lines) || !PreviewImageSize(b, &otherWidth, &otherLines) ||
        width != otherWidth || lines != otherLines)
        return false;
    const uint8_t* first = static_cast<const uint8_t*>(GlobalLock(a.image));
    const uint8_t* second = static_cast<const uint8_t*>(GlobalLock(b.image));
    // The header and all the pixels are compared byte for byte.
    const bool same = first && second && std::memcmp(first, second, kHeaderSize + Stride(width) * size_t(lines)) == 0;
    if (first) GlobalUnlock(a.image);
    if (second) GlobalUnlock(b.image);
    return same;
}

void FreePreviewImage(PreviewImage* image)
{
    if (image->image) {
        while (GlobalFlags(image->image) & GMEM_LOCKCOUNT) GlobalUnlock(image->image);
        GlobalFree(image->image);
    }
    *image = PreviewImage{};
}

bool TakePreviewBand(PreviewImage* raw, PreviewImage* processed, const PreviewImage& band)
{
    int32_t width, lines;
    if (!PreviewImageSize(band, &width, &lines)) return false;
    const SIZE_T size = GlobalSize(band.image);
    const size_t stride = Stride(width);
    const bool sameBlock = raw->image == band.image;
    // Lines already copied from this block are not copied again: a band adds
    // only its own lines to the processed image.
    int32_t copied = 0;
    if (sameBlock && processed->image && GlobalSize(processed->image) == size) {
        copied = std::max(0, std::min(processed->lines, lines));
    } else {
        // A different block starts over. The old raw block is freed only when it is not the
        // incoming one.
        if (!sameBlock) FreePreviewImage(raw);
        FreePreviewImage(processed);
        processed->image = GlobalAlloc(GMEM_MOVEABLE, size);
    }
    *raw = band;
    // The arrived count never falls below the lines already copied, so the copy length below
    // cannot go negative.
    const int32_t arrived = std::max(copied, std::min(band.lines, lines));
    uint8_t* to = processed->image ? static_cast<uint8_t*>(GlobalLock(processed->image)) : nullptr;
    const uint8_t* from = static_cast<const uint8_t*>(GlobalLock(band.image));
    if (to && from) {
        if (copied == 0) {
            // Header, then white below the lines that arrived, as in the raw block.
            const size_t filled = kHeaderSize + size_t(arrived) * stride;
            std::memcpy(to, from, kHeaderSize);
            // Everything past the arrived lines is filled with white.
            std::memset(to + filled, 0xFF, size - filled);
        }
        const size_t first = kHeaderSize + size_t(copied) * stride;
        std::memcpy(to + first, from + first, size_t(arrived - copied) * stride);
    }
    if (from) GlobalUnlock(band.image);
    if (to) GlobalUnlock(processed->image);
    if (!to || !from) {
        FreePreviewImage(processed);
        // A block of earlier bands is the window's already; a new one stays the sender's.
        if (!sameBlock) *raw = PreviewImage{};
        // On failure, the raw block stays recorded only when it is the same block; the caller
        // learns this from the return value.
        return sameBlock;
    }
    HGLOBAL copy = processed->image;
    *processed = band;
    processed->image = copy;
    processed->lines = arrived;
    return true;
}

void ReprocessPreviewImage(const PreviewImage& raw, PreviewImage* processed, const ScanDialogSettings& settings)
{
    int32_t width, lines;
    if (!PreviewImageSize(raw, &width, &lines)) return;
    const size_t pixelBytes = Stride(width) * size_t(lines);
    // The block of the image shown is rebuilt in place when it is large
    // enough (it is at the end of every prescan and at every change of the
    // settings): no new block to allocate and fault in each time.
    HGLOBAL block = nullptr;
    // A block can be reused only if it is separate from the raw block, unlocked, and large enough.
    // Otherwise a new block is allocated.
    if (processed->image && processed->image != raw.image && !(GlobalFlags(processed->image) & GMEM_LOCKCOUNT) &&
        GlobalSize(processed->image) >= kHeaderSize + pixelBytes) {
        block = processed->image;
        *processed = PreviewImage{};
    } else {
        FreePreviewImage(processed);
        block = GlobalAlloc(GMEM_MOVEABLE, kHeaderSize + pixelBytes);
    }
    if (!block) return;

    static ScanSession scratch;  // large: kept off the stack
    // The scratch session is reset first, so nothing from the previous call is carried over.
    ResetSessionDefaults(&scratch);
    ApplyDialogSettings(&settings, &scratch);
    if (settings.autoCorrection) {
        // With auto correction, the tone is reset and a correction handle is built from the raw
        // image. The handle is released after processing, whether or not the locks succeeded.
        ResetTone(&scratch);
        scratch.autoCorrectionHandle = CreateAutoCorrection(raw.image);
    }
    uint8_t* to = static_cast<uint8_t*>(GlobalLock(block));
    const uint8_t* from = static_cast<const uint8_t*>(GlobalLock(raw.image));
    if (to && from) {
        std::memcpy(to, from, kHeaderSize + pixelBytes);
        // Only the pixels are processed; the copied header stays unchanged.
        ProcessPreviewImage(to + kHeaderSize, width, lines, &scratch);
    }
    if (from) GlobalUnlock(raw.image);
    if (to) GlobalUnlock(block);
    ReleaseAutoCorrection(scratch.autoCorrectionHandle);
    scratch.autoCorrectionHandle = 0;
    if (!to || !from) {
        GlobalFree(block);
        return;
    }
    *processed = raw;
    processed->image = block;
    // The byte size counts only the pixels, without the header.
    processed->byteSize = static_cast<uint32_t>(pixelBytes);
}

HGLOBAL CropPreviewImage(const PreviewImage& image, const ScanDialogSettings& settings, const AreaRect& prescan)
{
    int32_t width, lines;
    if (!PreviewImageSize(image, &width, &lines)) return nullptr;
    AreaRect c;
    // The crop is the scan area inside the preview area. If they do not overlap, there is no crop.
    if (!Intersect(settings.area, settings.previewArea, &c)) return nullptr;
    // These bounds are kBedWidth and kGlassLength. A whole-glass prescan keeps origin 0 and needs
    // no further intersection.
    const bool wholeGlass = prescan.left == 0 && prescan.top == 0 && prescan.right == 10199 && prescan.bottom == 14030;
    int32_t originX = 0, originY = 0;
    if (!wholeGlass) {
        if (!Intersect(c, prescan, &c)) return nullptr;
        originX = prescan.left;
        originY = prescan.top;
    }
    const int32_t x = PrescanPixels(c.left - originX);
    const int32_t y = PrescanPixels(c.top - originY);
    // The crop never reaches past the image, whatever rectangles were announced.
    const int32_t w = std::min(PrescanPixels(c.right - c.left), width - x);
    const int32_t h = std::min(PrescanPixels(c.bottom - c.top), lines - y);
    if (x < 0 || y < 0 || w <= 0 || h <= 0) return nullptr;

    const size_t fromStride = Stride(width), toStride = Stride(w);
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, kHeaderSize + toStride * size_t(h));
    if (!block) return nullptr;
    uint8_t* to = static_cast<uint8_t*>(GlobalLock(block));
    const uint8_t* from = static_cast<const uint8_t*>(GlobalLock(image.image));
    if (to && from) {
        std::memcpy(to, from, kHeaderSize);
        BITMAPINFOHEADER* header = reinterpret_cast<BITMAPINFOHEADER*>(to);
        header->biWidth = w;
        header->biHeight = -h;
        header->biSizeImage = static_cast<DWORD>(toStride * size_t(h));
        for (int32_t line = 0; line < h; ++line) {
            uint8_t* row = to + kHeaderSize + size_t(line) * toStride;
            std::memcpy(row, from + kHeaderSize + size_t(y + line) * fromStride + size_t(x) * 3, size_t(w) * 3);
            // The padding bytes at the end of each line are zeroed.
            std::memset(row + size_t(w) * 3, 0, toStride - size_t(w) * 3);
        }
    }
    if (from) GlobalUnlock(image.image);
    if (to) GlobalUnlock(block);
    if (!to || !from) {
        GlobalFree(block);
        return nullptr;
    }
    return block;
}
