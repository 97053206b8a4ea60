// Grey to bilevel: threshold and Floyd-Steinberg error diffusion, line by
// line, and packing of 0/255 values into bits.
#ifndef K240_COMPANIONS_HALFTONE_H
#define K240_COMPANIONS_HALFTONE_H

#include <cstdint>
#include <vector>

// values[i] := 0 (black) where grey[i] < threshold, else 255.
void ThresholdLine(const uint8_t* grey, int width, int threshold, uint8_t* values);

// Floyd-Steinberg diffusion carrying its error from one line to the next,
// so a page can be fed in bands.
class ErrorDiffuser {
public:
    ErrorDiffuser(int width, int threshold);
    // values[i] := 0 (black) or 255 (white).
    void Line(const uint8_t* grey, uint8_t* values);

private:
    int width_;
    int threshold_;
    std::vector<int> carry_;   // error for the next line, width + 2 entries
    std::vector<int> next_;
};

// Packs 0/255 values into bits, most significant bit first; padding bits
// beyond `width` up to `bytes` are white. oneIsBlack picks the polarity.
void PackBits(const uint8_t* values, int width, bool oneIsBlack, uint8_t* out, int bytes);

// Levels: input shadow/highlight, midtone as gamma x 100, output shadow and
// highlight, tabulated for 256 inputs. Midtone 0 means 180, values up to 10
// mean 10, 999 and above mean 999; an input highlight not above the shadow
// is a hard step at the shadow.
void BuildLevelTable(uint8_t table[256], int inputShadow, int inputHighlight, int midtone, int outputShadow,
                     int outputHighlight);

#endif
