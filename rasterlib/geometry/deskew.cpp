// RstClipAndDeskew: corner estimate, skew angle, document size and the chain.
#include "geometry/deskew.h"

#include <cmath>

#include "geometry/affine.h"
#include "geometry/clip.h"
#include "pipeline/status.h"

namespace {

// π/2 in radians; the corner angle phi is computed in radians and turned into degrees by scaling
// with 90 / kHalfPi.
constexpr double kHalfPi = 1.5707963267948966;

// trunc toward zero into 32 bits, wrapping as the unsigned crop arithmetic does.
uint32_t TruncWrap(double v) {
    const double t = std::trunc(v);
    // NaN fails both comparisons and takes this path, as does any value outside the int64 range,
    // where the cast would be undefined.
    if (!(t > -9.2e18 && t < 9.2e18))
        return 0x80000000u;
    // Negative values keep their two's-complement low bits: -1.5 truncates to -1 and becomes
    // 0xFFFFFFFF.
    return uint32_t(uint64_t(int64_t(t)));
}

}  // namespace

bool ComputeDeskewGeometry(const RstDeskewBox& box, uint32_t bits_per_sample, RstDeskewGeometry& out) {
    // Edges are inclusive, so left 10 and right 19 give w 10; the sums are done in 64 bits so
    // extreme int32 edges cannot overflow.
    const int64_t w = int64_t(box.right) - box.left + 1;
    const int64_t h = int64_t(box.bottom) - box.top + 1;
    double a = box.top_corner_offset;
    double b = box.left_corner_offset;
    const double wd = double(w), hd = double(h);
    // Rejects only when both discriminants below are negative; if either one is non-negative, the
    // larger normalised one chosen next is too, so its square root is defined.
    if (w < 2 || h < 2 || (wd * wd < 4 * b * (hd - b) && hd * hd < 4 * a * (wd - a)))
        return false;

    // Make the corner offsets consistent with a rectangle.
    const double d1 = wd * wd - 4 * b * (hd - b);
    const double d2 = hd * hd - 4 * a * (wd - a);
    // A rectangle touching all four box edges needs a(w − a) = b(h − b). The offset with the
    // larger normalised discriminant is recomputed on the same side of half-way; e.g. w = h = 100,
    // a 30, b 25 gives d1 2500 and d2 1600, so a becomes 25.
    if (d1 / (wd * wd) > d2 / (hd * hd))
        a = a >= wd / 2 ? (wd + std::sqrt(d1)) / 2 : (wd - std::sqrt(d1)) / 2;
    else
        b = b >= hd / 2 ? (hd + std::sqrt(d2)) / 2 : (hd - std::sqrt(d2)) / 2;

    // b of 0 is taken as 90 degrees, which the fold below turns into a skew of 0 with phi 0.
    double phi = b > 0 ? std::atan(a / b) : kHalfPi;
    const double d = phi * 90 / kHalfPi;
    double skew;
    // Past 45 degrees the angle is measured from the other axis: d 80 gives skew 10 and a
    // 10-degree phi, while d 30 gives skew -30.
    if (d > 45) {
        skew = 90 - d;
        phi = kHalfPi - phi;
    } else {
        skew = -d;
    }

    // p runs from the left-edge corner to the top-edge corner and q from the top-edge corner to
    // the right-edge corner; the skew's sign picks which one is the crop width.
    const double p = std::sqrt(a * a + b * b);
    const double q = std::sqrt((wd - a) * (wd - a) + (hd - b) * (hd - b));
    const double s1 = skew > 0 ? p : q;
    const double s2 = skew > 0 ? q : p;
    // Bounding size of a w × h box turned by phi; the final crop is centred in it.
    const double rw = wd * std::cos(phi) + hd * std::sin(phi);
    const double rh = hd * std::cos(phi) + wd * std::sin(phi);

    // E.g. rw 120.4 and s1 100 give trunc(21.4) = 21, shifted to x0 10.
    const uint32_t x0 = TruncWrap(rw - s1 + 1) >> 1;
    const uint32_t y0 = TruncWrap(rh - s2 + 1) >> 1;
    // x1 is the last column kept: x0 10 and s1 100.7 give 110, so crop_width is 101.
    const uint32_t x1 = TruncWrap(double(x0) + s1);
    const uint32_t y1 = TruncWrap(double(y0) + s2);

    out.box_width = w;
    out.box_height = h;
    out.skew_degrees = skew;
    // Interpolating methods are kept only for samples of 8 bits or more; fewer bits fall back to
    // nearest neighbour.
    out.method = bits_per_sample >= 8 ? box.method : RST_AFFINE_NEAREST;
    out.crop_left = x0;
    out.crop_top = y0;
    out.crop_width = x1 - x0 + 1;
    out.crop_height = y1 - y0 + 1;
    return true;
}

RstRead* RstClipAndDeskew::create(RstRead* upstream, const RstDeskewBox& box, uint32_t* out_origin) {
    RstCreationGuard guard(upstream);
    RstDeskewGeometry g;
    const uint32_t bits = upstream ? RstHeader(upstream).bits_per_sample : 0;
    if (!upstream || !ComputeDeskewGeometry(box, bits, g)) {
        rst_report(RST_E_ARGUMENT, "RstRead* RstClipAndDeskew::create()");
        return nullptr;
    }
    // Ends what was built after the upstream unless the chain is complete.
    struct Partial {
        RstRead* upstream;
        RstRead* last;
        ~Partial() {
            if (last != upstream)
                last->end();
        }
    } chain{upstream, upstream};

    RstRead* node = RstClip::create(chain.last, uint32_t(box.left), uint32_t(box.top), uint32_t(g.box_width),
                                    uint32_t(g.box_height));
    if (!node)
        return nullptr;
    chain.last = node;
    // No background is passed, so the rotation fills with white.
    node = RstRotate::create(chain.last, g.skew_degrees, nullptr, g.method);
    if (!node)
        return nullptr;
    chain.last = node;
    // The final clip is not stored in chain: on failure there is nothing of it to end, and on
    // success it is the result.
    node = RstClip::create(chain.last, g.crop_left, g.crop_top, g.crop_width, g.crop_height);
    if (!node)
        return nullptr;
    if (out_origin) {
        out_origin[0] = g.crop_left;
        out_origin[1] = g.crop_top;
    }
    chain.last = upstream;
    guard.disarm();
    return node;
}
