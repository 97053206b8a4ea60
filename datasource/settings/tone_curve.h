// Tone curves of the scan dialog: a 256-entry table rebuilt from the curve's
// control points by a natural cubic spline.
#ifndef K240_SETTINGS_TONE_CURVE_H
#define K240_SETTINGS_TONE_CURVE_H

#include <cstdint>

#include "settings/scan_dialog_settings.h"

constexpr int32_t kNoPoint = -1;

// Identity table; points all kNoPoint except 0 -> 0 and 255 -> 255.
void ResetToneCurve(ToneCurveRecord* curve);

// Rebuilds `table` from `points` (points[x] = output at x, kNoPoint for none).
// With fewer than three points the curve becomes the identity and the points
// their defaults; otherwise each entry is the spline's value clamped to
// 0..255 with the fraction cut (a value that is not a number gives 0).
void RebuildCurveTable(uint8_t (&table)[256], int32_t (&points)[256]);

#endif  // K240_SETTINGS_TONE_CURVE_H
