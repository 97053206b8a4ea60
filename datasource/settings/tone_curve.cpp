// Natural cubic spline through the control points of a tone curve.
#include "settings/tone_curve.h"

#include <algorithm>
#include <cmath>
#include <vector>

// Only the two end points are set, so a later RebuildCurveTable sees fewer than three points and
// reproduces this same identity state.
void ResetToneCurve(ToneCurveRecord* curve) {
    for (int i = 0; i < 256; ++i) {
        curve->table[i] = uint8_t(i);
        curve->points[i] = kNoPoint;
    }
    curve->points[0] = 0;
    curve->points[255] = 255;
}

// Collects the set points in ascending x, because the loop runs from 0 to 255. Strictly increasing
// x is what the divisions by x differences and the lower_bound search below rely on.
void RebuildCurveTable(uint8_t (&table)[256], int32_t (&points)[256]) {
    std::vector<double> x;
    std::vector<double> y;
    for (int i = 0; i < 256; ++i) {
        if (points[i] == kNoPoint) continue;
        x.push_back(i);
        y.push_back(points[i]);
    }
    size_t n = x.size();
    if (n < 3) {
        for (int i = 0; i < 256; ++i) {
            table[i] = uint8_t(i);
            points[i] = kNoPoint;
        }
        points[0] = 0;
        points[255] = 255;
        return;
    }
    // Second derivatives by the tridiagonal system, zero at both ends.
    std::vector<double> second(n, 0.0);
    std::vector<double> u(n, 0.0);
    // Forward elimination of the tridiagonal system. second[i] temporarily holds the elimination
    // factor and u[i] the reduced right-hand side. second[0] and u[0] stay 0 for the natural end.
    for (size_t i = 1; i + 1 < n; ++i) {
        double sig = (x[i] - x[i - 1]) / (x[i + 1] - x[i - 1]);
        double p = sig * second[i - 1] + 2.0;
        second[i] = (sig - 1.0) / p;
        double slope = (y[i + 1] - y[i]) / (x[i + 1] - x[i]) - (y[i] - y[i - 1]) / (x[i] - x[i - 1]);
        u[i] = (6.0 * slope / (x[i + 1] - x[i - 1]) - sig * u[i - 1]) / p;
    }
    second[n - 1] = 0.0;
    // Back substitution from the last point down turns the factors into second derivatives. The
    // `k-- > 0` form stops after k = 0 without wrapping the unsigned index.
    for (size_t k = n - 1; k-- > 0;) second[k] = second[k] * second[k + 1] + u[k];

    for (int i = 0; i < 256; ++i) {
        // The first x at or after i ends the interval; its predecessor starts it.
        size_t hi = size_t(std::lower_bound(x.begin(), x.end(), double(i)) - x.begin());
        // Entries before the first point or after the last one use the first or last interval, so
        // the cubic is extended there. E.g. with points at 0, 128 and 255: i = 0 gives hi 0,
        // raised to 1, so the interval is 0..128; i = 200 gives hi 2, so the interval is 128..255.
        if (hi == 0) hi = 1;
        if (hi >= n) hi = n - 1;
        size_t lo = hi - 1;
        double h = x[hi] - x[lo];
        double a = (x[hi] - i) / h;
        double b = (i - x[lo]) / h;
        double value = a * y[lo] + b * y[hi] + ((a * a * a - a) * second[lo] + (b * b * b - b) * second[hi]) * h * h / 6.0;
        if (std::isnan(value)) value = 0.0;
        value = std::min(255.0, std::max(0.0, value));
        table[i] = uint8_t(value);
    }
}
