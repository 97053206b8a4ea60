// sRGB to LAB sixteen pixels at a time in 32-bit integers and single
// precision instead of doubles, with a bound on how far each value can lie
// from the double the plain loop forms; a pixel with a value within that
// bound of a rounding boundary is handed back to the plain loop, so every
// byte is still the plain loop's.
#pragma once

#include <cstddef>
#include <cstdint>

struct LabScreen {
    // Gamma of every byte (the same on all three channels): low bytes, and
    // high bytes with the top bit flipped, so that a 16-bit word of them is
    // the gamma minus 32768 as a signed number.
    uint8_t gamma_low[256];
    uint8_t gamma_high[256];
    // The XYZ stage in units of 2^-14: each coefficient w split into a whole
    // part W (a 16-bit multiplier, exact products) and the rest w - W in
    // single precision. `xyz_constants` holds the constant's whole part, the
    // half of the rounding and 32768 W for the offset gammas.
    int16_t xyz_whole[3][3];  // row j, input c
    float xyz_rest[3][3];
    int32_t xyz_constants[3];
    float xyz_rest_constants[3];
    // A sum whose fraction lies closer than this to 0 (in 2^-14 units) may
    // round otherwise in doubles.
    int32_t xyz_margin = 0;
    // The encoding in single precision, constant plus one half.
    float lab_weights[3][3];  // row j, input k
    float lab_constants[3];
    float lab_margins[3];
};

struct LabMatrix {
    double w[3][3];  // row j, input c
    double k[3];
};

// Fills `s` for the XYZ matrix, the encoding matrix and the gamma of every
// byte; false when the values are outside what the loop's integers and
// bounds hold (the exact loops run instead).
bool MakeLabScreen(const LabMatrix& xyz, const LabMatrix& encoding, const uint16_t (&gamma)[3][256],
                   LabScreen& s);

// Pixels the screen cannot decide, one at a time: `exact(context, in, out)`.
using LabExactPixel = void (*)(const void* context, const uint8_t* in, uint8_t* out);

// The loop over the f table of each channel (one readable entry past the
// end); needs AVX-512 F, BW, DQ, VL and VBMI. `out` may be `in`.
void LabAvx512Screened(const LabScreen& s, const uint16_t* const (&f)[3], const uint8_t* in, uint8_t* out,
                       size_t count, LabExactPixel exact, const void* context);
