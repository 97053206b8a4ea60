// The band processing of fgf_Run: tone (levels and curves), sharpness and,
// for previews of black-and-white output, threshold or error diffusion; and
// the grey conversion of fgf_FullToGray.
#ifndef K240_FILTER_FILTER_RUN_H
#define K240_FILTER_FILTER_RUN_H

#include <cstdint>

#include "filter/filter_buffers.h"
#include "records/filter_library.h"

// How the band of a run record is stored, decided from the record.
enum class BandFormat { Bilevel, Gray8, Color24, Color48 };

// Previews are always 24-bit colour; 48-bit colour by its processing type;
// the line-art and error-diffusion kinds, and grey kinds with a bilevel
// processing type, are 1-bit bands the device already made bilevel; a grey
// kind is 8-bit only with hardware grey and no correction, else colour;
// colour and palette kinds are 24-bit colour.
BandFormat RunBandFormat(const FilterRunRecord& record);

// Processes the band in place. false for a bad record (null band, sizes out
// of range); the band is then untouched. Bilevel bands pass unchanged.
bool RunFilter(const FilterRunRecord& record, FilterBuffers& buffers);
bool RunFilter(const FilterRunRecord& record);

// Blue-green-red lines (3 bytes a pixel) to grey lines (1 byte a pixel),
// both padded to 4 bytes; source and destination may be the same band.
bool ColorBandToGray(const uint8_t* source, uint8_t* destination, int32_t width, int32_t lines);

// Flips every pixel of a 1-bit band (lines padded to 4 bytes) whose eight
// neighbours inside the band all have the other value.
bool RemoveIsolatedDots(uint8_t* band, int32_t width, int32_t lines, FilterBuffers& buffers);
bool RemoveIsolatedDots(uint8_t* band, int32_t width, int32_t lines);

#endif
