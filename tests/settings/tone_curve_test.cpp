// Tone-curve tables rebuilt from control points by the natural spline.
#include <gtest/gtest.h>

#include "settings/tone_curve.h"

namespace {

TEST(ToneCurve, FewerThanThreePointsGiveTheIdentity) {
    ToneCurveRecord curve;
    ResetToneCurve(&curve);
    // The last point is cleared to -1 and the first point is moved. The expectations below require
    // the rebuild to restore both end points to 0 and 255 and to leave unset points at -1.
    curve.points[255] = -1;
    curve.points[0] = 40;
    // This spoils one entry, so the identity check proves the table was rewritten.
    curve.table[5] = 0;
    RebuildCurveTable(curve.table, curve.points);
    for (int i = 0; i < 256; ++i) EXPECT_EQ(curve.table[i], i);
    EXPECT_EQ(curve.points[0], 0);
    EXPECT_EQ(curve.points[255], 255);
    EXPECT_EQ(curve.points[100], -1);
}

TEST(ToneCurve, ThePointsAreMetAndCollinearPointsStayStraight) {
    ToneCurveRecord curve;
    ResetToneCurve(&curve);
    // These points lie on the diagonal, so the spline should stay on it.
    curve.points[64] = 64;
    curve.points[192] = 192;
    RebuildCurveTable(curve.table, curve.points);
    // The fraction is cut, so rounding errors of the spline may lose one.
    for (int i = 0; i < 256; ++i) EXPECT_NEAR(curve.table[i], i, 1) << i;
    EXPECT_EQ(curve.table[64], 64);
    EXPECT_EQ(curve.table[192], 192);
}

TEST(ToneCurve, OvershootIsClampedAndTheFractionCut) {
    ToneCurveRecord curve;
    ResetToneCurve(&curve);
    // Two points at full height force the curve to swing above 255 between them and below 0 beyond
    // them.
    curve.points[10] = 255;
    curve.points[20] = 255;
    RebuildCurveTable(curve.table, curve.points);
    // 151.5 becomes 151, not 152, because the fraction is cut.
    EXPECT_EQ(curve.table[5], 151) << "151.5";
    EXPECT_EQ(curve.table[15], 255) << "the spline reaches 278.5 here";
    EXPECT_EQ(curve.table[100], 0) << "and -14.1 here";
    EXPECT_EQ(curve.table[255], 255);
}

}  // namespace
