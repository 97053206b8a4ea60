// RstRotate: quarter turns to the RstRotate90 nodes, every other angle to an
// interpolating RstAffine node.
#include <cmath>
#include <new>

#include "geometry/affine.h"
#include "geometry/rotate90.h"
#include "pipeline/status.h"

namespace {

// Into 0 <= a < 360 for non-negative angles; negative ones into
// -180 <= a < 180. The remainder is exact, so it equals stepping by 360.
double NormaliseAngle(double a) {
    // Non-negative angles go through fmod alone, e.g. 450 becomes 90.
    if (a >= 0)
        return std::fmod(a, 360.0);
    // Angles already in [-180, 0) are returned unchanged, e.g. -90.
    if (a >= -180)
        return a;
    // fmod keeps the sign, so -450 gives -90, while -300 stays -300 and is then lifted to 60.
    a = std::fmod(a, 360.0);
    if (a < -180)
        a += 360;
    if (a >= 180)
        a -= 360;
    return a;
}

}  // namespace

RstRead* RstRotate::create(RstRead* upstream, double angle_degrees, const uint8_t* background, int32_t method) {
    RstCreationGuard guard(upstream);
    if (!upstream || !std::isfinite(angle_degrees)) {
        rst_report(RST_E_ARGUMENT, "RstRotate::create()");
        return nullptr;
    }
    double a = NormaliseAngle(angle_degrees);
    RstRead* result;
    if (a == 0) {
        // A whole turn changes nothing: no node.
        result = upstream;
    } else if (std::fmod(std::fabs(a), 90.0) == 0) {
        if (a < 0)
            a += 360;
        result = RstRotate90::create(upstream, int32_t(a), true);
    } else {
        // The affine path receives the angle as given, not the normalised one.
        result = link_affine(upstream, angle_degrees, background, method);
    }
    if (result)
        guard.disarm();
    return result;
}

RstRead* RstRotate::link_affine(RstRead* upstream, double angle_degrees, const uint8_t* background,
                                int32_t method) {
    RstCreationGuard guard(upstream);
    if (!upstream || !std::isfinite(angle_degrees)) {
        rst_report(RST_E_ARGUMENT, "RstRotate::create()");
        return nullptr;
    }
    const RstHeader h(upstream);
    const uint32_t c = h.samples_per_pixel;
    const bool bits1 = h.bits_per_sample == 1 && c == 1;
    const bool bits8 = h.bits_per_sample == 8 && (c == 1 || c == 3 || c == 4);
    // Only raw 1-bit single-channel lines or 8-bit lines with 1, 3 or 4 channels pass; the format
    // is checked before the method, so a bad format is reported first.
    if (h.line_format != RST_LINE_RAW || !(bits1 || bits8)) {
        rst_report(RST_E_COLOR_COMBINATION, "RstRotate::link_affine()");
        return nullptr;
    }
    // Four bytes of 255 cover every accepted channel count.
    uint8_t white[4] = {255, 255, 255, 255};
    const uint8_t* bg = background ? background : white;
    if (method < RST_AFFINE_NEAREST || method > RST_AFFINE_CUBIC) {
        rst_report(RST_E_ARGUMENT, "RstRotate::create()");
        return nullptr;
    }
    const AffineMatrix m = RotationMatrix(angle_degrees);
    RstRead* result = nullptr;
    switch (method) {
    case RST_AFFINE_NEAREST:
        result = RstAffineNN::create(upstream, m, bg);
        break;
    case RST_AFFINE_LINEAR:
        result = RstAffineLI::create(upstream, m, bg);
        break;
    case RST_AFFINE_QUADRATIC:
        result = RstAffine2D::create(upstream, m, bg);
        break;
    // Any value the range check lets through that matches no earlier case goes to RstAffineCC.
    default:
        result = RstAffineCC::create(upstream, m, bg);
        break;
    }
    // The guard is disarmed only when a node was built.
    if (result)
        guard.disarm();
    return result;
}
