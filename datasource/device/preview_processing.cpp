// Colour processing of the displayed preview image.
#include "device/preview_processing.h"

#include "device/auto_correction_binding.h"
#include "device/band_processing.h"
#include "device/filter_binding.h"

int ProcessPreviewImage(uint8_t* pixels, int32_t width, int32_t lines, const ScanSession* session)
{
    // A null or empty image returns 0 before the session is touched.
    if (!pixels || width <= 0 || lines <= 0) return 0;
    // Correction runs first, so the filter library works on corrected pixels.
    if (session->autoCorrectionHandle != 0) ApplyAutoCorrection(session->autoCorrectionHandle, pixels, width, lines);
    int result = 1;
    FilterRunRecord record;
    FgfRunProc run = FilterEntries().run;
    // Only a run returning 0 gives 0; a missing entry or a record that cannot be built leaves 1.
    if (run && BuildFilterRunRecord(session, pixels, width, lines, true, &record) && run(&record) == 0) result = 0;
    if (session->negative) {
        // The padded line size times the line count, so the padding bytes are inverted too.
        const size_t bytes = PaddedLineBytes(static_cast<uint32_t>(width), 24) * static_cast<size_t>(lines);
        for (size_t i = 0; i < bytes; ++i) pixels[i] = static_cast<uint8_t>(~pixels[i]);
    }
    return result;
}
