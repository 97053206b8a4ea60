// Threshold, error diffusion, bit packing and level tables.
#include "imaging/halftone.h"

#include <algorithm>
#include <cmath>

void ThresholdLine(const uint8_t* grey, int width, int threshold, uint8_t* values)
{
    for (int i = 0; i < width; ++i)
        values[i] = grey[i] < threshold ? 0 : 255;
}

// A negative width is taken as 0; both error rows have two extra entries so the neighbours of the
// first and last pixels have room.
ErrorDiffuser::ErrorDiffuser(int width, int threshold)
    : width_(std::max(width, 0)), threshold_(threshold), carry_(size_t(width_) + 2, 0), next_(size_t(width_) + 2, 0)
{
}

// Each pixel's error e goes 7/16 to the right neighbour and 3/16, 5/16 and 1/16 to the next line
// below-left, below and below-right. For e = 100 that is 43, 18, 31 and 6; the truncated remainder
// is dropped.
void ErrorDiffuser::Line(const uint8_t* grey, uint8_t* values)
{
    // After the last swap next_ holds the errors already used, so it is cleared first.
    std::fill(next_.begin(), next_.end(), 0);
    int right = 0;   // error carried to the right neighbour
    for (int i = 0; i < width_; ++i) {
        // carry_ and next_ are offset by one so i - 1 is always valid.
        const int v = grey[i] + right + carry_[size_t(i) + 1];
        const int out = v < threshold_ ? 0 : 255;
        values[i] = uint8_t(out);
        const int e = v - out;
        right = e * 7 / 16;
        next_[size_t(i)] += e * 3 / 16;
        next_[size_t(i) + 1] += e * 5 / 16;
        next_[size_t(i) + 2] += e / 16;
    }
    // The errors gathered for the line below become the carry read by the next call.
    carry_.swap(next_);
}

void PackBits(const uint8_t* values, int width, bool oneIsBlack, uint8_t* out, int bytes)
{
    const uint8_t white = oneIsBlack ? 0x00 : 0xFF;
    std::fill(out, out + bytes, white);
    for (int i = 0; i < width && i / 8 < bytes; ++i) {
        // Any value below 128 counts as black, not only 0.
        const bool black = values[i] < 128;
        const uint8_t mask = uint8_t(0x80u >> (i % 8));
        if (black == oneIsBlack)
            out[i / 8] |= mask;
        else
            out[i / 8] &= uint8_t(~mask);
    }
}

void BuildLevelTable(uint8_t table[256], int inputShadow, int inputHighlight, int midtone, int outputShadow,
                     int outputHighlight)
{
    // The midtone is gamma x 100 and the exponent is its inverse: the default 180 gives 0.556, so
    // an input halfway up the range maps to 0.5^0.556 ≈ 0.68 of the output range (173 for outputs
    // 0 to 255).
    int m = midtone;
    if (m == 0)
        m = 180;
    else if (m >= 999)
        m = 999;
    else if (m <= 10)
        m = 10;
    const double exponent = 100.0 / m;
    for (int i = 0; i < 256; ++i) {
        int v;
        if (i < inputShadow)
            v = outputShadow;
        else if (i > inputHighlight)
            v = outputHighlight;
        else if (inputHighlight <= inputShadow)
            v = outputHighlight;
        else
            v = int((outputHighlight - outputShadow) * std::pow(double(i - inputShadow) / (inputHighlight - inputShadow), exponent)) +
                outputShadow;
        // Output levels outside 0 to 255 are clamped into the table.
        table[i] = uint8_t(std::clamp(v, 0, 255));
    }
}
