// Sharpness of band lines: unsharp masking for Sharp and Sharper, smoothing
// for Soft, over a 3 x 3 binomial blur. Lines hold `channels` interleaved
// 8-bit samples a pixel, each channel filtered on its own; neighbours beyond
// the band's edges repeat the edge pixels. The lines go through three rows
// kept in rotation, so a band is read and written once, in place if wanted.
#ifndef K240_FILTER_SHARPNESS_H
#define K240_FILTER_SHARPNESS_H

#include <cstddef>
#include <cstdint>
#include <vector>

enum Sharpness { kSharpnessNormal = 0, kSharpnessSharp = 1, kSharpnessSharper = 2, kSharpnessSoft = 3 };

// Other values of the setting change nothing.
bool SharpnessApplies(int sharpness);

// Scratch rows of SharpenLines, kept from band to band by the caller.
struct SharpnessRows {
    std::vector<uint8_t> lines;   // three input lines in rotation, then the output line
    std::vector<int16_t> across;  // the three lines blurred horizontally (x 4)
};

// [1 2 1] across one line of `samples` samples, channels apart.
void BlurAcross(const uint8_t* line, size_t samples, int channels, int16_t* across);
// One output line from the input line and the horizontal blurs of the lines
// above, at and below it.
void SharpenLine(const uint8_t* line, const int16_t* up, const int16_t* mid, const int16_t* down, size_t samples,
                 int sharpness, uint8_t* out);

// fetch(y, line) fills line y's samples (width x channels bytes); emit(y, out)
// takes output line y. Line y + 2 is fetched only after line y is emitted,
// so emit may overwrite what fetch reads line by line.
template <typename Fetch, typename Emit>
void SharpenLines(int width, int channels, int lines, int sharpness, SharpnessRows& rows, Fetch&& fetch, Emit&& emit)
{
    if (width <= 0 || lines <= 0)
        return;
    const size_t samples = size_t(width) * size_t(channels);
    rows.lines.resize(samples * 4);
    rows.across.resize(samples * 3);
    auto line = [&](int y) { return rows.lines.data() + size_t(y % 3) * samples; };
    auto across = [&](int y) { return rows.across.data() + size_t(y % 3) * samples; };
    uint8_t* out = rows.lines.data() + 3 * samples;
    for (int y = 0; y < lines && y < 2; ++y) {
        fetch(y, line(y));
        BlurAcross(line(y), samples, channels, across(y));
    }
    for (int y = 0; y < lines; ++y) {
        const int up = y > 0 ? y - 1 : 0, down = y + 1 < lines ? y + 1 : y;
        SharpenLine(line(y), across(up), across(y), across(down), samples, sharpness, out);
        emit(y, static_cast<const uint8_t*>(out));
        if (y + 2 < lines) {
            fetch(y + 2, line(y + 2));
            BlurAcross(line(y + 2), samples, channels, across(y + 2));
        }
    }
}

#endif
