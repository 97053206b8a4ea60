// Automatic image correction: per-channel histograms of a preview give an
// input range (levels) and a gamma for each channel, tabulated and applied
// to bands. Handles are small numbers kept in a registry.
#ifndef K240_AUTOCORRECT_CORRECTION_H
#define K240_AUTOCORRECT_CORRECTION_H

#include <array>
#include <cstdint>
#include <map>
#include <mutex>

#include "records/auto_correction.h"

// Modes: 0 no change, 1 levels only, 2 gamma only, 3 levels and gamma.
constexpr int32_t kCorrectionModeLevels = 1;
constexpr int32_t kCorrectionModeGamma = 2;

struct ChannelCorrection {
    int low = 0;         // input value mapped to 0
    int high = 255;      // input value mapped to 255
    double gamma = 1.0;  // exponent applied after the stretch
};

// Builds one channel's correction from its histogram (256 bins).
ChannelCorrection CorrectChannel(const std::array<uint64_t, 256>& histogram, int32_t mode);

class CorrectionRegistry {
public:
    CilHandle Create();
    int32_t Delete(CilHandle h);
    int32_t SetMode(CilHandle h, int32_t mode);
    int32_t Init(CilHandle h);
    // Adds a red-green-blue image (lines padded to 4 bytes) to the statistics.
    int32_t AddImage(CilHandle h, const uint8_t* pixels, int32_t width, int32_t height);
    // 0: correction built; 1: nothing to correct; -1: unknown handle or no image.
    int32_t Finish(CilHandle h);
    // Applies the tables of `tables` (or of h when tables is 0) to a band.
    int32_t Correct(CilHandle h, CilHandle tables, const uint8_t* source, uint8_t* destination, int32_t width,
                    int32_t lines);
    // The built table of a channel (0 red, 1 green, 2 blue); false if none.
    bool Table(CilHandle h, int channel, uint8_t out[256]);
    size_t size();

private:
    struct Entry {
        int32_t mode = 3;
        std::array<std::array<uint64_t, 256>, 3> histogram{};
        uint64_t pixels = 0;
        bool built = false;
        std::array<std::array<uint8_t, 256>, 3> table{};
    };
    Entry* Find(CilHandle h);

    std::mutex mutex_;
    std::map<CilHandle, Entry> entries_;
    CilHandle next_ = 1;
};

#endif
