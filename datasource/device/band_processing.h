// Post-processing of each band read from the device: colour management,
// automatic correction, the filter library's tone, sharpness and bilevel
// processing, and the negative.
#ifndef K240_DEVICE_BAND_PROCESSING_H
#define K240_DEVICE_BAND_PROCESSING_H

#include <cstdint>

#include "records/filter_library.h"
#include "settings/scan_session.h"
#include "twain/twain.h"

// Processes `lines` lines of `width` pixels of the running job's band in
// place (lines of the job's line size). Returns false when the filter
// library fails or the pixel type has no processing.
bool ProcessBand(uint8_t* band, int32_t width, int32_t lines, ScanSession* session);

// The filter library's parameter block for the session (the per-channel
// midtones are always passed).
void BuildFilterParameters(const ScanSession* session, FilterParameterBlock* block);

// The processing type of the run record, or -1 when the pixel type has none.
int32_t FilterProcessingTypeFor(const ScanSession* session, bool preview);

// The run record for a band; false when the pixel type has no processing.
bool BuildFilterRunRecord(const ScanSession* session, uint8_t* band, int32_t width, int32_t lines, bool preview,
                          FilterRunRecord* record);

#endif  // K240_DEVICE_BAND_PROCESSING_H
