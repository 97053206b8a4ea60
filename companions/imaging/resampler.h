// Separable resampling by area averaging (reducing) or bilinear
// interpolation (enlarging), used by the simulator to render originals at
// device resolution and by the filter library to resample bands.
#ifndef K240_COMPANIONS_RESAMPLER_H
#define K240_COMPANIONS_RESAMPLER_H

#include <cstdint>
#include <functional>
#include <vector>

// Weights along one axis: output pixel i is the sum of weight x source
// sample over its taps plus background[i] x the background value (the part
// of the pixel lying outside the source).
struct AxisWeights {
    std::vector<uint32_t> first;   // per output pixel: index of its first tap
    std::vector<uint32_t> count;   // per output pixel: number of taps
    std::vector<int32_t> index;    // source index of each tap
    std::vector<float> weight;
    std::vector<float> background; // per output pixel
    uint32_t maxTaps = 0;
};

// Output pixel i covers [origin + i * step, origin + (i + 1) * step) in source
// pixels. A step of 1 or more averages the covered area; a step below 1
// interpolates bilinearly at the centre (taps clamped to the source, centres
// outside the source give the background). `sourceCount` may be 0.
AxisWeights ComputeAxisWeights(int outputCount, double origin, double step, int sourceCount);

// Weights mapping `sourceCount` pixels onto exactly `outputCount` pixels.
AxisWeights ScaleAxisWeights(int sourceCount, int outputCount);

class Resampler {
public:
    // fetch(k, row) fills source row k (sourceWidth x channels floats).
    using FetchRow = std::function<void(int, float*)>;

    Resampler(AxisWeights x, AxisWeights y, int sourceWidth, int channels, FetchRow fetch);

    int outputWidth() const { return int(x_.first.size()); }
    int outputHeight() const { return int(y_.first.size()); }

    // Output row j (outputWidth x channels floats); background has `channels`
    // values. Rows are cheapest when asked in increasing order.
    void Row(int j, const float* background, float* out);

    // Forgets the source rows already fetched: the next rows fetch anew
    // (another band of the same size).
    void Restart();

private:
    const float* HorizontalRow(int k);

    AxisWeights x_;
    AxisWeights y_;
    int sourceWidth_;
    int channels_;
    FetchRow fetch_;
    std::vector<float> source_;          // one source row
    std::vector<float> cache_;           // horizontally resampled rows
    std::vector<int> cacheIndex_;        // source row held by each slot, -1 none
};

#endif
