// The correction library: loaded when a correction is built from the
// preview, unloaded when the correction is released.
#include "device/auto_correction_binding.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "device/library_paths.h"
#include "device/stage_times.h"
#include "records/auto_correction.h"
#include "resources/resource.h"

namespace {

// The library handle is shared by every function here. It is null while the library is unloaded;
// CreateAutoCorrection loads it, and release or any failure unloads it.
HMODULE gCorrectionLibrary;

constexpr size_t kInfoHeaderSize = 40;

// Entry names come from resource texts. An empty text gives null without asking the library.
FARPROC EntryByText(UINT nameId)
{
    std::string name = LocalizedText(nameId);
    return name.empty() ? nullptr : GetProcAddress(gCorrectionLibrary, name.c_str());
}

// The handle is reset to null after freeing, so the next CreateAutoCorrection loads the library
// anew.
void UnloadCorrectionLibrary()
{
    if (gCorrectionLibrary) FreeLibrary(gCorrectionLibrary);
    gCorrectionLibrary = nullptr;
}

// Swaps bytes 0 and 2 of each 3-byte pixel, which turns blue-green-red into red-green-blue and
// back again.
void SwapFirstAndThird(uint8_t* line, int32_t width)
{
    for (int32_t x = 0; x < width; ++x) {
        uint8_t first = line[3 * x];
        line[3 * x] = line[3 * x + 2];
        line[3 * x + 2] = first;
    }
}

// Turns the pixels of a 24-bit DIB between its own order (bottom-up when
// the height is positive; blue, green, red) and top-down red-green-blue.
// The conversion is its own inverse.
void TurnDibPixels(uint8_t* pixels, int32_t width, int32_t height, uint32_t stride, bool bottomUp)
{
    for (int32_t y = 0; y < height; ++y) SwapFirstAndThird(pixels + static_cast<size_t>(y) * stride, width);
    if (!bottomUp) return;
    // Reverses the row order by swapping whole strides, padding included. The middle row of an odd
    // height stays in place.
    for (int32_t top = 0, bottom = height - 1; top < bottom; ++top, --bottom)
        for (uint32_t i = 0; i < stride; ++i) {
            uint8_t* a = pixels + static_cast<size_t>(top) * stride + i;
            uint8_t* b = pixels + static_cast<size_t>(bottom) * stride + i;
            uint8_t t = *a;
            *a = *b;
            *b = t;
        }
}

// Builds the correction on a fresh handle; false when a step fails.
bool BuildFromPreview(CilHandle handle, HGLOBAL previewDib)
{
    // These lookups are not checked for null; CreateAutoCorrection resolves every entry before it
    // calls this.
    auto setMode = reinterpret_cast<CilSetNIEModeProc>(EntryByText(IDS_CIL_SET_NIE_MODE));
    auto init = reinterpret_cast<CilCreateParamInitProc>(EntryByText(IDS_CIL_CREATE_PARAM_INIT));
    auto param = reinterpret_cast<CilCreateParamProc>(EntryByText(IDS_CIL_CREATE_PARAM));
    // The mode and the parameter initialisation must both succeed before any pixels are handed
    // over.
    if (setMode(handle, kCilNieModeStandard) != 0 || init(handle) != 0) return false;

    uint8_t* dib = static_cast<uint8_t*>(GlobalLock(previewDib));
    if (!dib) return false;
    BITMAPINFOHEADER header;
    std::memcpy(&header, dib, sizeof header);
    const int32_t width = header.biWidth;
    const int32_t height = header.biHeight < 0 ? -header.biHeight : header.biHeight;
    // Rows are padded to 4 bytes. For example, width 5 gives 5×24+31=151, 151/32=4, and 4×4=16
    // bytes.
    const uint32_t stride = static_cast<uint32_t>((static_cast<int64_t>(width) * 24 + 31) / 32 * 4);
    // The image must be what the header says and lie inside the block.
    const bool usable = header.biSize == kInfoHeaderSize && header.biBitCount == 24 && width > 0 && height > 0 &&
                        GlobalSize(previewDib) >= kInfoHeaderSize + static_cast<uint64_t>(stride) * height;
    bool built = false;
    if (usable) {
        uint8_t* pixels = dib + kInfoHeaderSize;
        // The library receives top-down red-green-blue pixels converted in place inside the locked
        // block.
        TurnDibPixels(pixels, width, height, stride, header.biHeight > 0);
        built = param(handle, pixels, width, height) == 0;
        // The same call converts the pixels back, whatever param returned, so the caller's block
        // ends unchanged.
        TurnDibPixels(pixels, width, height, stride, header.biHeight > 0);
    }
    // Unlocking runs on both the usable and the unusable path.
    GlobalUnlock(previewDib);
    return built;
}

}  // namespace

int32_t CreateAutoCorrection(HGLOBAL previewDib)
{
    // An already loaded library is reused; it is loaded only when none is held.
    if (!gCorrectionLibrary) gCorrectionLibrary = LoadCompanionLibrary(IDS_AUTOCORRECT_LIBRARY);
    if (!gCorrectionLibrary) return 0;
    const UINT entries[] = {IDS_CIL_CREATE_HANDLE, IDS_CIL_DELETE_HANDLE,     IDS_CIL_SET_NIE_MODE,
                            IDS_CIL_CREATE_PARAM_INIT, IDS_CIL_CREATE_PARAM, IDS_CIL_CREATE_PARAM_FINISH};
    // Every entry must resolve before a handle is created. A missing one unloads the library, so
    // no half-usable library stays loaded.
    for (UINT id : entries) {
        if (!EntryByText(id)) {
            UnloadCorrectionLibrary();
            return 0;
        }
    }
    auto create = reinterpret_cast<CilCreateHandleProc>(EntryByText(IDS_CIL_CREATE_HANDLE));
    auto remove = reinterpret_cast<CilDeleteHandleProc>(EntryByText(IDS_CIL_DELETE_HANDLE));
    auto finish = reinterpret_cast<CilCreateParamFinishProc>(EntryByText(IDS_CIL_CREATE_PARAM_FINISH));
    CilHandle handle = create();
    if (handle == 0) {
        UnloadCorrectionLibrary();
        return 0;
    }
    // A null preview counts as a failed build.
    if (!previewDib || !BuildFromPreview(handle, previewDib)) {
        remove(handle);
        // Nothing will release a correction that was never handed out.
        UnloadCorrectionLibrary();
        return 0;
    }
    int32_t finished = finish(handle);
    // Only finish results 0 and 1 hand the handle out. Any other result deletes it, unloads the
    // library and writes the code to the debugger.
    if (finished == 0 || finished == 1) return handle;
    remove(handle);
    UnloadCorrectionLibrary();
    char trace[64];
    std::snprintf(trace, sizeof trace, "* ERROR @ cil_Create_NIE_YC_Param_Finish_Proc %d *\n", finished);
    OutputDebugStringA(trace);
    return 0;
}

void ReleaseAutoCorrection(int32_t handle)
{
    if (!gCorrectionLibrary) return;
    auto remove = reinterpret_cast<CilDeleteHandleProc>(EntryByText(IDS_CIL_DELETE_HANDLE));
    // A zero handle skips the delete but still unloads the library.
    if (remove && handle != 0) remove(handle);
    UnloadCorrectionLibrary();
}

int ApplyAutoCorrection(int32_t handle, uint8_t* band, int32_t width, int32_t lines)
{
    StageTimer timer(ScanStage::AutoCorrection);
    if (!gCorrectionLibrary || handle == 0) return 0;
    // This entry is looked up by a literal name rather than a resource text. If it is absent, 0 is
    // returned before the band is touched.
    auto correct = reinterpret_cast<CilCorrectProc>(GetProcAddress(gCorrectionLibrary, "cil_NIE_YC_Correct"));
    if (!correct) return 0;
    const uint32_t stride = static_cast<uint32_t>((static_cast<int64_t>(width) * 24 + 31) / 32 * 4);
    // Passing false only swaps the channel order and never reverses rows, so the band is handed
    // over in its own line order.
    TurnDibPixels(band, width, lines, stride, false);
    int32_t result = correct(handle, handle, band, band, width, lines);
    TurnDibPixels(band, width, lines, stride, false);
    // Only -1 counts as failure. The band is swapped back to blue-green-red in either case.
    return result == -1 ? 0 : 1;
}
