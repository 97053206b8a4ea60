// 3x3 binomial blur, and unsharp masking built on it.
#include "filter/sharpness.h"

#include <algorithm>
#include <vector>

namespace {

// Blur x 16: [1 2 1] horizontally and vertically.
void Blur16(const uint8_t* plane, int width, int lines, std::vector<int>& h, std::vector<int>& out)
{
    h.resize(size_t(width) * size_t(lines));
    for (int y = 0; y < lines; ++y) {
        const uint8_t* row = plane + size_t(y) * size_t(width);
        for (int x = 0; x < width; ++x) {
            const int l = row[std::max(x - 1, 0)], r = row[std::min(x + 1, width - 1)];
            h[size_t(y) * size_t(width) + size_t(x)] = l + 2 * row[x] + r;
        }
    }
    out.resize(h.size());
    for (int y = 0; y < lines; ++y) {
        const int* up = &h[size_t(std::max(y - 1, 0)) * size_t(width)];
        const int* mid = &h[size_t(y) * size_t(width)];
        const int* down = &h[size_t(std::min(y + 1, lines - 1)) * size_t(width)];
        for (int x = 0; x < width; ++x)
            out[size_t(y) * size_t(width) + size_t(x)] = up[x] + 2 * mid[x] + down[x];
    }
}

}  // namespace

void ApplySharpness(uint8_t* plane, int width, int lines, int sharpness)
{
    std::vector<int> rows, blur;
    ApplySharpness(plane, width, lines, sharpness, rows, blur);
}

void ApplySharpness(uint8_t* plane, int width, int lines, int sharpness, std::vector<int>& rows,
                    std::vector<int>& blur)
{
    if (width <= 0 || lines <= 0)
        return;
    // Amount of the unsharp mask, in quarters.
    int amount;
    switch (sharpness) {
    case kSharpnessSharp:
        amount = 2;
        break;
    case kSharpnessSharper:
        amount = 5;
        break;
    case kSharpnessSoft:
        amount = 0;
        break;
    default:
        return;
    }
    Blur16(plane, width, lines, rows, blur);
    const size_t n = size_t(width) * size_t(lines);
    for (size_t i = 0; i < n; ++i) {
        const int smooth = (blur[i] + 8) / 16;
        int v;
        if (sharpness == kSharpnessSoft) {
            v = smooth;
        } else {
            const int detail = plane[i] * 16 - blur[i];   // x 16
            v = plane[i] + (detail * amount + (detail >= 0 ? 32 : -32)) / 64;
        }
        plane[i] = uint8_t(std::clamp(v, 0, 255));
    }
}
