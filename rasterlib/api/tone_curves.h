// The tone tables of ImageProcessing: the brightness/contrast line and the two
// fixed highlight curves, each 256 entries.
#pragma once

#include <cstdint>

namespace pixmill {

// Entry i: u = m (i + brightness) + t for contrast >= 0, m i + t + brightness
// below, with m = tan((g + 45)°), g = contrast × 0.45 clamped to ±45 and
// t = (1 − m) × 179.5; 0 when u <= 0, 255 when u >= 255, else u truncated.
void brightness_contrast_curve(int32_t brightness, int32_t contrast, uint8_t out[256]);

// Curve A (flag != 0) or curve B (flag = 0).
const uint8_t* highlight_curve(bool flag);

// Three copies of a 256-entry curve, one per channel.
void triple_curve(const uint8_t curve[256], uint8_t out[768]);

}  // namespace pixmill
