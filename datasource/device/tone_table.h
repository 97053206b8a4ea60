// Tone tables of the device and the filter library: a level record turned
// into a 256-entry table, or the fixed Auto Exposure table.
#ifndef K240_DEVICE_TONE_TABLE_H
#define K240_DEVICE_TONE_TABLE_H

#include <cstdint>

constexpr int kToneTableSize = 256;

// Fills `table` (256 entries). With `useFixedTable` the built-in Auto
// Exposure table is copied and the level values are ignored. Otherwise
// `midtone` is gamma x 100 (0 means 180, values up to 10 become 10, 999 and
// above 999); inputs below `inputShadow` give `outputShadow`, above
// `inputHighlight` give `outputHighlight`, and in between the curve
// (oh - os) x ((i - is) / (ih - is)) ^ (100 / midtone) + os, truncated.
void BuildToneTable(int useFixedTable, uint8_t* table, int midtone, int inputShadow, int inputHighlight,
                    int outputShadow, int outputHighlight);

// Whether entry i is i for all 256 entries.
bool ToneTableIsIdentity(const uint8_t* table);

#endif  // K240_DEVICE_TONE_TABLE_H
