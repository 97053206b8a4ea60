// Sharpness of one 8-bit plane of a band: unsharp masking for Sharp and
// Sharper, smoothing for Soft. Neighbours beyond the band's edges repeat the
// edge pixels.
#ifndef K240_FILTER_SHARPNESS_H
#define K240_FILTER_SHARPNESS_H

#include <cstdint>
#include <vector>

enum Sharpness { kSharpnessNormal = 0, kSharpnessSharp = 1, kSharpnessSharper = 2, kSharpnessSoft = 3 };

// plane: width x lines bytes, packed. Other values of `sharpness` change nothing.
void ApplySharpness(uint8_t* plane, int width, int lines, int sharpness);
// The same with the caller's scratch rows, kept from band to band.
void ApplySharpness(uint8_t* plane, int width, int lines, int sharpness, std::vector<int>& rows,
                    std::vector<int>& blur);

#endif
