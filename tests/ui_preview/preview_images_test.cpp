// Bands of a prescan shown in the view, the crops under the selection, and
// the processed image rebuilt from the settings.
#include "ui_preview/preview_fixture.h"

#include <cstring>

#include "device/filter_binding.h"
#include "ui/dialog_messages.h"

namespace {

class PreviewImagesTest : public PreviewWindowTest {
protected:
    // Sends a band of a `width` × `lines` prescan of `rect`.
    LRESULT SendBand(int width, int lines, AreaRect rect)
    {
        band_.image = MakePreviewBlock(width, lines);
        band_.rect = rect;
        band_.byteSize = static_cast<uint32_t>(((width * 3 + 3) & ~3) * lines);
        band_.lines = lines;
        SendMessageA(preview_, UM_SETPRESCANAREA, 0, reinterpret_cast<LPARAM>(&rect));
        return SendMessageA(preview_, UM_PREVIEWBAND, 0, reinterpret_cast<LPARAM>(&band_));
    }
    HGLOBAL Request(UINT message) { return reinterpret_cast<HGLOBAL>(SendMessageA(preview_, message, 0, 0)); }

    PreviewImage band_ = {};
};

struct CropPixels {
    LONG width = 0, height = 0;
    std::vector<uint8_t> pixels;  // lines padded to 4
    const uint8_t* At(int x, int y) const
    {
        return pixels.data() + size_t(y) * size_t((width * 3 + 3) & ~3) + size_t(x) * 3;
    }
};

CropPixels Read(HGLOBAL block)
{
    CropPixels c;
    if (!block) return c;
    const uint8_t* p = static_cast<const uint8_t*>(GlobalLock(block));
    const BITMAPINFOHEADER* h = reinterpret_cast<const BITMAPINFOHEADER*>(p);
    c.width = h->biWidth;
    c.height = h->biHeight;
    const size_t bytes = GlobalSize(block) - 40;
    c.pixels.assign(p + 40, p + 40 + bytes);
    EXPECT_EQ(h->biSize, 40u);
    EXPECT_EQ(h->biBitCount, 24);
    EXPECT_GE(bytes, size_t((c.width * 3 + 3) & ~3) * size_t(c.height < 0 ? -c.height : c.height));
    GlobalUnlock(block);
    GlobalFree(block);
    return c;
}

const AreaRect kWholeGlass = {0, 0, 10199, 14030};

TEST_F(PreviewImagesTest, NoCropBeforeAnyPreview)
{
    EXPECT_EQ(Request(UM_GETRAWCROP), nullptr);
    EXPECT_EQ(Request(UM_GETPROCESSEDCROP), nullptr);
}

TEST_F(PreviewImagesTest, ABandIsShownInTheView)
{
    ASSERT_EQ(SendBand(424, 584, kWholeGlass), 1);
    const ClientPixels p = PaintedClient(preview_);
    // Image pixel (212, 292): blue 212, green 292 mod 256, red 7.
    const POINT c = ToClient(212 * 24, 292 * 24);
    const COLORREF shown = p.At(c.x, c.y);
    EXPECT_NEAR(GetBValue(shown), 212, 12);
    EXPECT_NEAR(GetGValue(shown), 36, 12);
    EXPECT_NEAR(GetRValue(shown), 7, 8);
}

struct CropCase {
    AreaRect prescan;
    int width, lines;       // of the prescan image
    AreaRect area, previewArea;
    LONG x, y, w, h;        // expected crop in prescan pixels; w 0 for none
};

// Offsets and sizes: trunc(u / 48) × 2 from the bed origin, or from the
// prescan's corner when only part of the glass was prescanned.
const CropCase kCrops[] = {
    {kWholeGlass, 424, 584, {480, 960, 1440, 1920}, kWholeGlass, 20, 40, 40, 40},
    {kWholeGlass, 424, 584, {1200, 1200, 4800, 4800}, {0, 0, 2400, 2400}, 50, 50, 50, 50},
    {kWholeGlass, 424, 584, {1212, 1236, 1716, 1740}, kWholeGlass, 50, 50, 20, 20},
    {{2400, 2400, 7200, 7200}, 200, 200, {3600, 4800, 6000, 6000}, kWholeGlass, 50, 100, 100, 50},
    {{2400, 2400, 7200, 7200}, 200, 200, {0, 0, 1200, 1200}, kWholeGlass, 0, 0, 0, 0},
    {kWholeGlass, 424, 584, {480, 480, 960, 960}, {2400, 2400, 4800, 4800}, 0, 0, 0, 0},
    // A prescan announced larger than the image it delivered: never past the image.
    {{0, 0, 10000, 10000}, 20, 20, {0, 0, 10199, 14030}, kWholeGlass, 0, 0, 20, 20},
};

TEST_F(PreviewImagesTest, RawCropHoldsThePixelsUnderTheSelection)
{
    for (const CropCase& c : kCrops) {
        SendMessageA(preview_, UM_PREVIEWRESET, 0, 0);
        ASSERT_EQ(SendBand(c.width, c.lines, c.prescan), 1);
        settings_.area = c.area;
        settings_.previewArea = c.previewArea;
        const CropPixels crop = Read(Request(UM_GETRAWCROP));
        if (c.w == 0) {
            EXPECT_EQ(crop.width, 0) << c.area.left;
            continue;
        }
        ASSERT_EQ(crop.width, c.w) << c.area.left;
        ASSERT_EQ(crop.height, -c.h) << c.area.left;
        for (int y = 0; y < c.h; y += 7)
            for (int x = 0; x < c.w; x += 5) {
                EXPECT_EQ(crop.At(x, y)[0], uint8_t(c.x + x));
                EXPECT_EQ(crop.At(x, y)[1], uint8_t(c.y + y));
                EXPECT_EQ(crop.At(x, y)[2], 7);
            }
    }
}

TEST_F(PreviewImagesTest, ProcessedImageFollowsTheNegativeSetting)
{
    ASSERT_EQ(SendBand(424, 584, kWholeGlass), 1);
    settings_.area = {480, 480, 960, 960};
    settings_.negative = 1;
    SendMessageA(preview_, UM_REPROCESS, 0, 0);
    const CropPixels processed = Read(Request(UM_GETPROCESSEDCROP));
    const CropPixels raw = Read(Request(UM_GETRAWCROP));
    ASSERT_EQ(processed.width, 20);
    ASSERT_EQ(raw.width, 20);
    EXPECT_EQ(raw.At(3, 4)[0], 23);
    EXPECT_EQ(processed.At(3, 4)[0], 255 - 23);
    EXPECT_EQ(processed.At(3, 4)[2], 255 - 7);
    settings_.negative = 0;
    SendMessageA(preview_, UM_PREVIEWEND, 0, 0);
    EXPECT_EQ(Read(Request(UM_GETPROCESSEDCROP)).At(3, 4)[0], 23);
}

// The end of a prescan whose image the colour settings leave as it came
// adds only the preview area's frame to the view, at once; settings that
// change the image repaint the view with it.
TEST_F(PreviewImagesTest, TheEndOfAPrescanRepaintsOnlyWhatItChanges)
{
    const struct {
        const char* name;
        int16_t negative;
        bool repainted;
    } cases[] = {{"as scanned", 0, false}, {"negative", 1, true}, {"as scanned again", 0, false}};
    auto pixel = [&](POINT at) {
        HDC dc = GetDC(preview_);
        const COLORREF c = GetPixel(dc, at.x, at.y);
        ReleaseDC(preview_, dc);
        return c;
    };
    settings_.area = {480, 480, 960, 960};
    settings_.previewArea = {2400, 2400, 7200, 7200};
    const POINT edge = ToClient(2400, 4800), inside = ToClient(4800, 4800);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SendMessageA(preview_, UM_PREVIEWRESET, 0, 0);
        settings_.negative = 0;
        SendMessageA(preview_, UM_PREVIEWBEGIN, 0, 0);
        ASSERT_EQ(SendBand(424, 584, kWholeGlass), 1);  // painted before it returns
        const COLORREF edgeBefore = pixel(edge), insideBefore = pixel(inside);
        settings_.negative = c.negative;
        SendMessageA(preview_, UM_PREVIEWEND, 0, 0);
        RECT pending;
        EXPECT_EQ(GetUpdateRect(preview_, &pending, FALSE) != FALSE, c.repainted);
        UpdateWindow(preview_);
        EXPECT_NE(pixel(edge), edgeBefore);  // the frame, either way
        EXPECT_EQ(pixel(inside) != insideBefore, c.repainted);
    }
}

TEST_F(PreviewImagesTest, ResetDiscardsBothImages)
{
    ASSERT_EQ(SendBand(424, 584, kWholeGlass), 1);
    EXPECT_NE(PreviewProcessedImage(preview_), nullptr);
    SendMessageA(preview_, UM_PREVIEWRESET, 0, 0);
    EXPECT_EQ(PreviewProcessedImage(preview_), nullptr);
    EXPECT_EQ(Request(UM_GETRAWCROP), nullptr);
    EXPECT_EQ(Request(UM_GETPROCESSEDCROP), nullptr);
}

TEST_F(PreviewImagesTest, ABandThatIsNoPreviewImageIsRefused)
{
    PreviewImage bad = {};
    bad.image = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 64);  // header only, claims nothing sensible
    bad.rect = kWholeGlass;
    EXPECT_EQ(SendMessageA(preview_, UM_PREVIEWBAND, 0, reinterpret_cast<LPARAM>(&bad)), 0);
    EXPECT_EQ(Request(UM_GETRAWCROP), nullptr);
    GlobalFree(bad.image);
    // A header claiming more lines than the block holds.
    HGLOBAL shortBlock = MakePreviewBlock(40, 40);
    BITMAPINFOHEADER* h = static_cast<BITMAPINFOHEADER*>(GlobalLock(shortBlock));
    h->biHeight = -4000;
    GlobalUnlock(shortBlock);
    bad.image = shortBlock;
    EXPECT_EQ(SendMessageA(preview_, UM_PREVIEWBAND, 0, reinterpret_cast<LPARAM>(&bad)), 0);
    EXPECT_EQ(Request(UM_GETRAWCROP), nullptr);
    GlobalFree(shortBlock);
}

TEST_F(PreviewImagesTest, BandsOfOnePrescanShareTheirBlock)
{
    ASSERT_EQ(SendBand(424, 584, kWholeGlass), 1);
    band_.lines = 584;
    EXPECT_EQ(SendMessageA(preview_, UM_PREVIEWBAND, 0, reinterpret_cast<LPARAM>(&band_)), 1);
    EXPECT_EQ(SendMessageA(preview_, UM_PREVIEWBAND, 0, reinterpret_cast<LPARAM>(&band_)), 1);
    settings_.area = {480, 480, 960, 960};
    EXPECT_EQ(Read(Request(UM_GETRAWCROP)).width, 20);
}

TEST_F(PreviewImagesTest, EachBandAppearsOnScreenAsItArrives)
{
    // A prescan block starts white; bands of 32 dark lines arrive into it.
    const int width = 424, lines = 584, stride = (width * 3 + 3) & ~3;
    PreviewImage image = {MakePreviewBlock(width, lines), kWholeGlass, uint32_t(stride * lines), 0};
    uint8_t* p = static_cast<uint8_t*>(GlobalLock(image.image));
    std::memset(p + 40, 0xFF, size_t(stride) * lines);
    GlobalUnlock(image.image);
    SendMessageA(preview_, UM_SETPRESCANAREA, 0, reinterpret_cast<LPARAM>(&image.rect));
    SendMessageA(preview_, UM_PREVIEWBEGIN, 0, 0);
    UpdateWindow(preview_);
    auto shown = [&](int line) {
        const POINT at = ToClient(5000, line * 24 + 12);
        HDC dc = GetDC(preview_);
        const COLORREF c = GetPixel(dc, at.x, at.y);
        ReleaseDC(preview_, dc);
        return c;
    };
    for (int band = 0; band < lines / 32; ++band) {
        p = static_cast<uint8_t*>(GlobalLock(image.image));
        for (int y = band * 32; y < band * 32 + 32; ++y) std::memset(p + 40 + size_t(y) * stride, 0x20, width * 3);
        GlobalUnlock(image.image);
        image.lines = band * 32 + 32;
        ASSERT_EQ(SendMessageA(preview_, UM_PREVIEWBAND, 0, reinterpret_cast<LPARAM>(&image)), 1);
        // Without pumping: the band is painted before the message returns.
        EXPECT_LT(GetRValue(shown(band * 32 + 16)), 0x40) << band;
        if (band * 32 + 100 < lines) {
            EXPECT_EQ(shown(band * 32 + 100), RGB(255, 255, 255)) << band;
        }
    }
    // Band by band the processed image took every line that arrived and
    // stayed white below them, as the raw one.
    settings_.area = kWholeGlass;
    const CropPixels raw = Read(Request(UM_GETRAWCROP));
    const CropPixels processed = Read(Request(UM_GETPROCESSEDCROP));
    ASSERT_EQ(raw.height, -lines);
    EXPECT_EQ(processed.width, raw.width);
    EXPECT_EQ(processed.height, raw.height);
    EXPECT_TRUE(processed.pixels == raw.pixels);
    SendMessageA(preview_, UM_PREVIEWEND, 0, 0);
}

// Bands the sender marks as followed by another at hand wait for it: the
// lines of a run of such bands reach the screen with the first unmarked one,
// and the lines of none are lost on the way.
TEST_F(PreviewImagesTest, BandsFollowedByAnotherArePaintedWithIt)
{
    const int width = 424, lines = 584, stride = (width * 3 + 3) & ~3;
    PreviewImage image = {MakePreviewBlock(width, lines), kWholeGlass, uint32_t(stride * lines), 0};
    uint8_t* p = static_cast<uint8_t*>(GlobalLock(image.image));
    std::memset(p + 40, 0xFF, size_t(stride) * lines);
    GlobalUnlock(image.image);
    SendMessageA(preview_, UM_SETPRESCANAREA, 0, reinterpret_cast<LPARAM>(&image.rect));
    SendMessageA(preview_, UM_PREVIEWBEGIN, 0, 0);
    UpdateWindow(preview_);
    auto shown = [&](int line) {
        const POINT at = ToClient(5000, line * 24 + 12);
        HDC dc = GetDC(preview_);
        const COLORREF c = GetPixel(dc, at.x, at.y);
        ReleaseDC(preview_, dc);
        return c;
    };
    // Lines delivered by each band and whether another is at hand after it.
    const struct {
        int lastLine;
        bool moreAtHand;
    } bands[] = {{64, true}, {128, true}, {192, false}, {256, false}, {320, true}, {584, false}};
    int paintedUpTo = 0;
    for (const auto& band : bands) {
        p = static_cast<uint8_t*>(GlobalLock(image.image));
        for (int y = image.lines; y < band.lastLine; ++y) std::memset(p + 40 + size_t(y) * stride, 0x20, width * 3);
        GlobalUnlock(image.image);
        image.lines = band.lastLine;
        ASSERT_EQ(SendMessageA(preview_, UM_PREVIEWBAND, band.moreAtHand ? 1 : 0, reinterpret_cast<LPARAM>(&image)),
                  1);
        RECT pending;
        EXPECT_EQ(GetUpdateRect(preview_, &pending, FALSE) != FALSE, band.moreAtHand) << band.lastLine;
        if (!band.moreAtHand) paintedUpTo = band.lastLine;
        // Without pumping: everything up to the last unmarked band is on screen.
        for (int line = 8; line < band.lastLine; line += 16) {
            if (line < paintedUpTo) {
                EXPECT_LT(GetRValue(shown(line)), 0x40) << band.lastLine << " line " << line;
            } else {
                EXPECT_EQ(shown(line), RGB(255, 255, 255)) << band.lastLine << " line " << line;
            }
        }
    }
    SendMessageA(preview_, UM_PREVIEWEND, 0, 0);
}

// With the filter library loaded, as in the source, the processed image
// carries the levels: a lowered input highlight brightens the preview.
TEST_F(PreviewImagesTest, ProcessedImageCarriesTheLevels)
{
    ASSERT_TRUE(LoadFilterLibrary());
    ASSERT_EQ(SendBand(424, 584, kWholeGlass), 1);
    settings_.area = {4800, 4800, 5760, 5760};  // pixels from (200, 200)
    for (LevelRecord& level : settings_.levels) level.inputHighlight = 128;
    SendMessageA(preview_, UM_REPROCESS, 0, 0);
    const CropPixels raw = Read(Request(UM_GETRAWCROP));
    const CropPixels processed = Read(Request(UM_GETPROCESSEDCROP));
    ReleaseFilterLibrary();
    ASSERT_EQ(processed.width, raw.width);
    ASSERT_GT(raw.width, 10);
    EXPECT_EQ(raw.At(0, 0)[0], 200);
    EXPECT_GT(processed.At(0, 0)[0], 240);  // 200 of 128 is past the highlight
    EXPECT_GT(processed.At(0, 0)[2], 7);  // dark red brightened too
}

// Each rebuild starts again from the raw image, whatever the last one made
// of the image shown: levels changed back give back the first image.
TEST_F(PreviewImagesTest, RebuildingTheProcessedImageStartsFromTheRawOne)
{
    ASSERT_TRUE(LoadFilterLibrary());
    ASSERT_EQ(SendBand(424, 584, kWholeGlass), 1);
    settings_.area = {4800, 4800, 5760, 5760};
    const int highlights[] = {255, 128, 255, 128, 128, 255};
    std::vector<uint8_t> first[2];  // the pixels at 255 and at 128, as first made
    for (int highlight : highlights) {
        for (LevelRecord& level : settings_.levels) level.inputHighlight = int16_t(highlight);
        SendMessageA(preview_, UM_REPROCESS, 0, 0);
        const CropPixels processed = Read(Request(UM_GETPROCESSEDCROP));
        ASSERT_GT(processed.width, 10);
        std::vector<uint8_t>& expected = first[highlight == 128 ? 1 : 0];
        if (expected.empty()) expected = processed.pixels;
        EXPECT_TRUE(processed.pixels == expected) << "input highlight " << highlight;
    }
    ReleaseFilterLibrary();
    EXPECT_FALSE(first[0] == first[1]);
}

}  // namespace
