// Colour adjustment: brightness, contrast, hue and saturation described as
// affine matrices on normalized samples, and the chain that applies them.
#pragma once

#include <cstdint>

#include "color/matrix.h"

class RstRead;

class ColorLightnessAdjustment {
public:
    virtual ~ColorLightnessAdjustment() = default;
    // 2 × 2 affine [[a, c], [0, 1]]: grey x becomes a × x + c.
    virtual RstMatrix lightness_matrix() const = 0;
};

class ColorAdjustment {
public:
    virtual ~ColorAdjustment() = default;
    // 4 × 4 affine over (L, C1, C2, 1), the chrominance centred on 0.
    virtual RstMatrix color_matrix() const = 0;
    virtual RstMatrix lightness_matrix() const = 0;
};

class ColorLightnessAdjustmentPavane : public ColorLightnessAdjustment {
public:
    // brightness in 8-bit sample units (255 is full scale); contrast in
    // degrees added to the 45 degrees of the unchanged slope.
    ColorLightnessAdjustmentPavane(int32_t brightness, int32_t contrast)
        : brightness(brightness), contrast(contrast) {}
    RstMatrix lightness_matrix() const override;

    int32_t brightness;
    int32_t contrast;
};

class ColorAdjustmentPavane : public ColorAdjustment, public ColorLightnessAdjustmentPavane {
public:
    // hue: degrees of rotation of the chrominance plane; saturation: 0 keeps
    // it, -45 removes the chrominance, 45 doubles it.
    ColorAdjustmentPavane(int32_t hue, int32_t saturation, int32_t brightness, int32_t contrast)
        : ColorLightnessAdjustmentPavane(brightness, contrast), hue(hue), saturation(saturation) {}
    RstMatrix color_matrix() const override;
    RstMatrix lightness_matrix() const override {
        return ColorLightnessAdjustmentPavane::lightness_matrix();
    }

    int32_t hue;
    int32_t saturation;
};

class RstColorAdjustment {
public:
    // The end of a chain over `upstream` that applies `adjustment`, the
    // upstream itself when nothing changes, or null after a report (the
    // caller then still owns the upstream). Grey images (1 channel) get one
    // matrix node; 3-channel images are adjusted in YCbCr (LAB for LAB
    // images); colormapped images get their colormap adjusted. Other channel
    // counts: -2.
    static RstRead* create(RstRead* upstream, const ColorAdjustment& adjustment);
    static RstRead* create_for_colormap(RstRead* upstream, const ColorAdjustment& adjustment);
};
