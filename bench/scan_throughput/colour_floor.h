// The least that colour management can cost a page: one TranslateBitmapBits
// call over the whole page in one packed buffer, with the transform the data
// source builds (its calibrated RGB space and device profile to sRGB).
#pragma once

#include <cstdint>
#include <vector>

// Median ms of `repeats` such calls over `pixels` (packed 3-byte pixels of
// a delivered page: its content decides how much the transform's cache of
// the last colour saves), after one untimed call; -1 when the profiles or
// the transform cannot be had.
double WholePageTranslationMs(const std::vector<uint8_t>& pixels, int repeats);
