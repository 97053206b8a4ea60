// Colour management of scanned colour: one transform per process from the
// scanner's calibrated colour space to the sRGB profile, through the Windows
// colour management system.
#ifndef K240_DEVICE_COLOUR_MANAGEMENT_H
#define K240_DEVICE_COLOUR_MANAGEMENT_H

#include <cstdint>

// Creates the transform (releasing any earlier one). Returns 1, or 0 when a
// profile or the transform cannot be had (no transform is then held).
int PrepareColourTransform();

// Deletes the transform and closes the target profile; harmless without.
void ReleaseColourTransform();

// Whether a transform is held.
bool ColourTransformReady();

// Translates a band in place: 24-bit colour (deviceMode 5), 48-bit colour
// (0x4005) or 16-bit grey (0x4002); other modes are left alone. The band is
// changed only when the translation succeeds. Returns 1 when translated, and
// when 16-bit samples are left as the device gave them because the system
// would translate only part of each pixel.
int TranslateBandColours(uint8_t* band, int32_t width, int32_t lines, uint32_t lineBytes, int16_t deviceMode);
// The same one line a call (what 16-bit samples always take): the reference
// the band at once is held to.
int TranslateBandColoursByLine(uint8_t* band, int32_t width, int32_t lines, uint32_t lineBytes, int16_t deviceMode);

#endif  // K240_DEVICE_COLOUR_MANAGEMENT_H
