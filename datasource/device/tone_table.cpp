// Tone tables from level records, and the fixed Auto Exposure table.
#include "device/tone_table.h"

#include <cmath>
#include <cstring>

namespace {

// Entries 148..189 of the Auto Exposure table; below them entry i is i,
// above them 255.
constexpr int kAutoExposureCurveStart = 148;
constexpr int kAutoExposureCurveEnd = 190;
constexpr uint8_t kAutoExposureCurve[kAutoExposureCurveEnd - kAutoExposureCurveStart] = {
    149, 150, 151, 152, 154, 155, 156, 158, 159, 160, 162, 163, 165, 167, 168, 170, 172, 174, 175, 177, 179,
    181, 184, 186, 188, 190, 193, 195, 198, 201, 204, 207, 210, 213, 217, 220, 224, 229, 233, 238, 243, 249};

constexpr int kMidtoneUnset = 180;
constexpr int kMidtoneLowest = 10;
constexpr int kMidtoneHighest = 999;

int EffectiveMidtone(int midtone)
{
    if (midtone == 0) return kMidtoneUnset;
    if (midtone >= kMidtoneHighest) return kMidtoneHighest;
    if (midtone <= kMidtoneLowest) return kMidtoneLowest;
    return midtone;
}

}  // namespace

void BuildToneTable(int useFixedTable, uint8_t* table, int midtone, int inputShadow, int inputHighlight,
                    int outputShadow, int outputHighlight)
{
    if (useFixedTable) {
        for (int i = 0; i < kAutoExposureCurveStart; ++i) table[i] = static_cast<uint8_t>(i);
        std::memcpy(table + kAutoExposureCurveStart, kAutoExposureCurve, sizeof kAutoExposureCurve);
        for (int i = kAutoExposureCurveEnd; i < kToneTableSize; ++i) table[i] = 255;
        return;
    }
    const double exponent = 100.0 / EffectiveMidtone(midtone);
    const double span = inputHighlight - inputShadow;
    for (int i = 0; i < kToneTableSize; ++i) {
        int value;
        if (i < inputShadow) {
            value = outputShadow;
        } else if (i > inputHighlight) {
            value = outputHighlight;
        } else {
            // A highlight equal to the shadow leaves no ramp: the step sits at the shadow.
            double position = span > 0 ? (i - inputShadow) / span : 1.0;
            value = static_cast<int>((outputHighlight - outputShadow) * std::pow(position, exponent) + outputShadow);
        }
        // Level records come from the user and the registry; keep the table a table of bytes.
        table[i] = static_cast<uint8_t>(value < 0 ? 0 : value > 255 ? 255 : value);
    }
}

bool ToneTableIsIdentity(const uint8_t* table)
{
    for (int i = 0; i < kToneTableSize; ++i)
        if (table[i] != i) return false;
    return true;
}
