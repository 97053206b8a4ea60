// DAT_IMAGEINFO and DAT_PALETTE8: the description of the image the next
// transfer delivers.
#include "session/handlers.h"
#include "session/source_state.h"
#include "session/transfer_dib.h"
#include "settings/scan_session.h"

namespace {

// Only the whole part is set, cast to TW_INT16, so values outside that range are narrowed. The
// fraction is always 0.
TW_FIX32 WholeFix32(int32_t value) {
    TW_FIX32 fix;
    fix.Whole = TW_INT16(value);
    fix.Frac = 0;
    return fix;
}

}  // namespace

TwReturnCode HandleImageInfo(pTW_IDENTITY pOrigin, TW_UINT16 dg, TW_UINT16 dat, TW_UINT16 msg,
                             TW_MEMREF pData) {
    (void)pOrigin;
    (void)dg;
    (void)dat;
    if (msg != MSG_GET) return Fail(TWCC_BADPROTOCOL);
    const ScanSession& session = gScanSession;
    pTW_IMAGEINFO info = static_cast<pTW_IMAGEINFO>(pData);
    // A zero or negative scale counts as 100%, which keeps the division below defined.
    const int32_t scale = session.scalePercent > 0 ? session.scalePercent : 100;
    // The resolution is reported as seen at the scaled size, with integer truncation. For example,
    // 600 dpi at 200% gives 600*100/200 = 300, 600 dpi at 50% gives 1200, and 300 dpi at 70% gives
    // 30000/70 = 428. Both X and Y take this value; yResolution is not read.
    const int32_t resolution = int32_t(session.xResolution) * 100 / scale;
    info->XResolution = WholeFix32(resolution);
    info->YResolution = WholeFix32(resolution);
    info->ImageWidth = TW_INT32(session.imageWidth);
    info->ImageLength = TW_INT32(session.imageLength);
    info->BitsPerPixel = session.bitsPerPixel;
    info->Planar = 0;
    info->Compression = TWCP_NONE;
    // All BitsPerSample slots start at 0, so slots a branch leaves unset read as 0.
    for (TW_INT16& bits : info->BitsPerSample) bits = 0;
    switch (session.pixelType) {
        case TWPT_RGB: {
            const TW_INT16 sampleBits = session.scanMode == kScanModeColor48 ? 16 : 8;
            info->SamplesPerPixel = 3;
            for (int i = 0; i < 4; ++i) info->BitsPerSample[i] = sampleBits;
            info->PixelType = TWPT_RGB;
            break;
        }
        // Every non-RGB type reports a single sample carrying the whole bitsPerPixel, and the
        // pixel type is passed through unchanged.
        default:
            info->SamplesPerPixel = 1;
            info->BitsPerSample[0] = session.bitsPerPixel;
            info->PixelType = TW_INT16(session.pixelType);
            break;
    }
    return TWRC_SUCCESS;
}

// Always reports 256 entries with Index i, whatever the pixel type. FillColourTable fills only as
// many entries as ColourTableEntries gives: 2 for BW, 256 for grey or palette, and 0 otherwise.
// The remaining entries keep the zero initialisation and read as black.
TwReturnCode HandlePalette8(pTW_IDENTITY pOrigin, TW_UINT16 dg, TW_UINT16 dat, TW_UINT16 msg,
                            TW_MEMREF pData) {
    (void)pOrigin;
    (void)dg;
    (void)dat;
    if (msg != MSG_GET) return Fail(TWCC_BADPROTOCOL);
    pTW_PALETTE8 palette = static_cast<pTW_PALETTE8>(pData);
    // The zero initialisation matters because the fill may write fewer than 256 entries.
    RGBQUAD table[256] = {};
    FillColourTable(gScanSession.pixelType, table);
    palette->NumColors = 256;
    palette->PaletteType = TWPA_RGB;
    for (int i = 0; i < 256; ++i) {
        palette->Colors[i].Index = TW_UINT8(i);
        palette->Colors[i].Channel1 = table[i].rgbRed;
        palette->Colors[i].Channel2 = table[i].rgbGreen;
        palette->Colors[i].Channel3 = table[i].rgbBlue;
    }
    return TWRC_SUCCESS;
}
