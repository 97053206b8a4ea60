// Edge list of the transformed source parallelogram and the fixed-point
// inverse mapping from output pixels back to source positions.
#include "geometry/affine_edge_list.h"

#include <algorithm>
#include <cmath>

#include "geometry/fixed_point.h"

namespace {

// Larger sources would overflow the 32-bit fixed-point positions.
constexpr uint32_t kMaxSide = 131072;

struct Point {
    double x, y;
};

// Every corner row and edge column passes through this one rounding, so left and right edges of
// neighbouring rows agree on how halves fall.
int64_t Round(double v) { return int64_t(RoundHalfUp(v)); }

// Fills rows [from, to) of `edges` along the side from `p` to `q` (p above q).
// The top side accumulates its slope row by row; the lower side evaluates it.
void FillTopSide(std::vector<int64_t>& edges, int64_t to, const Point& t, const Point& a) {
    // A side that stays in one rounded column, or has no height, gives the same edge for every
    // row. Otherwise row r is sampled at its centre y = r + 0.5, so the running x starts at t.x +
    // s/2. For example, t = (10, 0) and a = (0, 4) give s = -2.5 and edges 9, 6, 4, 1.
    if (Round(t.x) == Round(a.x) || a.y == 0) {
        for (int64_t r = 0; r < to; ++r)
            edges[size_t(r)] = Round(t.x);
        return;
    }
    const double s = (a.x - t.x) / a.y;
    double acc = t.x + s / 2;
    for (int64_t r = 0; r < to; ++r, acc += s)
        edges[size_t(r)] = Round(acc);
}

void FillLowerSide(std::vector<int64_t>& edges, int64_t from, int64_t to, const Point& a, const Point& b) {
    // The x is computed afresh from corner `a` for each row rather than accumulated, again at the
    // row centre r + 0.5.
    if (Round(a.x) == Round(b.x) || b.y == a.y) {
        for (int64_t r = from; r < to; ++r)
            edges[size_t(r)] = Round(a.x);
        return;
    }
    const double s = (b.x - a.x) / (b.y - a.y);
    for (int64_t r = from; r < to; ++r)
        edges[size_t(r)] = Round(a.x + s * (double(r) + 0.5 - a.y));
}

// Holds a fixed-point start position inside [0, high].
int32_t Clamp(int64_t v, int64_t high) { return int32_t(v < 0 ? 0 : v > high ? high : v); }

}  // namespace

// Converts to radians and truncates cos and -sin to 12 bits toward zero, so that m00 = m11 = cos,
// m01 = -sin and m10 = sin. For 30°, cos gives 3547.
AffineMatrix RotationMatrix(double angle_degrees) {
    const double theta = angle_degrees * 0.017453292519943295;
    const int32_t c = int32_t(std::trunc(std::cos(theta) * 4096));
    const int32_t s = int32_t(std::trunc(std::sin(theta) * -4096));
    return AffineMatrix{c, s, -s, c};
}

EdgeListResult BuildAffineEdgeList(uint32_t width, uint32_t height, const AffineMatrix& m,
                                   AffineEdgeList& out) {
    // Checked before any position reaches the 32-bit fixed point.
    if (width > kMaxSide || height > kMaxSide)
        return EdgeListResult::kTooLarge;
    const double w = width;
    const double h = height;

    // Corners of the transformed source, shifted so that none is negative.
    Point p[4];
    p[0] = {0, 0};
    // p[1] is the image of (w, 0), p[3] that of (0, h), and p[2] their sum. The index order
    // therefore walks round the parallelogram, which the (s + k) % 4 neighbours below rely on.
    p[1] = {w * m.m00 / 4096, w * m.m10 / 4096};
    p[3] = {h * m.m01 / 4096, h * m.m11 / 4096};
    p[2] = {p[1].x + p[3].x, p[1].y + p[3].y};
    // Starting at 0 keeps the origin corner in the minimum. The shift leaves the smallest x and y
    // at 0, so the top corner has y = 0 and ox, oy keep the shift for the inverse mapping.
    double mx = 0, my = 0;
    for (const Point& q : p) {
        mx = std::min(mx, q.x);
        my = std::min(my, q.y);
    }
    for (Point& q : p) {
        q.x -= mx;
        q.y -= my;
    }
    const double ox = -mx;
    const double oy = -my;

    // Top corner; on equal height the one further left.
    int s = 0;
    for (int i = 1; i < 4; ++i)
        if (p[i].y < p[s].y || (p[i].y == p[s].y && p[i].x < p[s].x))
            s = i;
    const Point& ps = p[s];
    // n1 and n3 are the corners beside the top one and po is the one opposite it.
    const Point& n1 = p[(s + 1) % 4];
    const Point& po = p[(s + 2) % 4];
    const Point& n3 = p[(s + 3) % 4];
    bool n1_is_left;
    // If the top-to-n1 side is vertical, n1 is on the left when the opposite corner lies at or
    // right of it. Otherwise po is compared with the line through ps and n1, taken at po.x, and
    // the sign of that line's slope sets which outcome means left.
    if (ps.x == n1.x) {
        n1_is_left = po.x >= ps.x;
    } else {
        const double k = (ps.y - n1.y) / (ps.x - n1.x);
        const double l = ps.y - (ps.x - po.x) * k;
        n1_is_left = k >= 0 ? po.y <= l : !(po.y < l);
    }
    // The left edge runs t→a→b and the right edge t→c→b.
    const Point& t = ps;
    const Point& a = n1_is_left ? n1 : n3;
    const Point& c = n1_is_left ? n3 : n1;
    const Point& b = po;

    double largest_x = 0, largest_y = 0;
    for (const Point& q : p) {
        largest_x = std::max(largest_x, q.x);
        largest_y = std::max(largest_y, q.y);
    }
    const int64_t provisional_width = Round(largest_x);
    const int64_t rows = Round(largest_y);
    if (provisional_width > int64_t(kMaxSide) * 2 || rows > int64_t(kMaxSide) * 2)
        return EdgeListResult::kTooLarge;

    const size_t row_count = static_cast<size_t>(rows);
    std::vector<int64_t> left(row_count), right(row_count);
    // Corner rows are held to `rows` so every fill loop stays inside the vectors.
    const int64_t ya = std::min(Round(a.y), rows);
    const int64_t yc = std::min(Round(c.y), rows);
    const int64_t yb = std::min(Round(b.y), rows);
    FillTopSide(left, ya, t, a);
    FillLowerSide(left, ya, yb, a, b);
    FillTopSide(right, yc, t, c);
    FillLowerSide(right, yc, yb, c, b);
    // Rows below the bottom corner's rounding, if any, stay empty runs.

    // Inverse mapping in fixed point.
    const int32_t det = int32_t(uint32_t(FixedMul(m.m00, m.m11)) - uint32_t(FixedMul(m.m01, m.m10)));
    if (det == 0)
        return EdgeListResult::kTooLarge;
    const double d = det;
    // These are the adjugate over the determinant, times 4096 and truncated, so the inverse stays
    // in 12-bit fixed point.
    const int32_t i00 = int32_t(std::trunc(double(m.m11) * 4096 / d));
    const int32_t i01 = -int32_t(std::trunc(double(m.m01) * 4096 / d));
    const int32_t i10 = -int32_t(std::trunc(double(m.m10) * 4096 / d));
    const int32_t i11 = int32_t(std::trunc(double(m.m00) * 4096 / d));
    const int32_t fox = int32_t(std::trunc(ox * 4096));
    const int32_t foy = int32_t(std::trunc(oy * 4096));
    // This is the inverse applied to the negated shift, so (left, r) in shifted output coordinates
    // maps back into unshifted source space.
    const int32_t c0 = int32_t(std::trunc(double(int64_t(FixedMul(m.m01, foy)) - FixedMul(m.m11, fox)) * 4096 / d));
    const int32_t c1 = int32_t(std::trunc(double(int64_t(FixedMul(m.m10, fox)) - FixedMul(m.m00, foy)) * 4096 / d));

    const int64_t max_x = (int64_t(width) - 1) * 4096;
    const int64_t max_y = (int64_t(height) - 1) * 4096;
    std::vector<int32_t> start_x(row_count), start_y(row_count);
    // Integer output coordinates times 12-bit coefficients give fixed-point source positions, held
    // to the last source pixel. They use the unshifted left edge.
    for (int64_t r = 0; r < rows; ++r) {
        const int64_t x = left[size_t(r)];
        start_x[size_t(r)] = Clamp(x * i00 + r * i01 + c0, max_x);
        start_y[size_t(r)] = Clamp(x * i10 + r * i11 + c1, max_y);
    }

    // Drop the empty rows at both ends, then shift the runs to start at 0.
    size_t first = 0, last = size_t(rows);
    // Only the empty runs at the top and bottom are trimmed; an empty run in between is kept.
    while (first < last && left[first] >= right[first])
        ++first;
    while (last > first && left[last - 1] >= right[last - 1])
        --last;
    int64_t min_left = provisional_width;
    int64_t max_right = 0;
    for (size_t r = first; r < last; ++r) {
        min_left = std::min(min_left, left[r]);
        max_right = std::max(max_right, right[r]);
    }
    const int64_t out_width = max_right - min_left;
    if (last == first || out_width <= 0)
        return EdgeListResult::kEmpty;

    // Runs shift so the leftmost starts at column 0. The start positions need no shift because
    // they were computed before it.
    out.left.assign(left.begin() + first, left.begin() + last);
    out.right.assign(right.begin() + first, right.begin() + last);
    for (size_t r = 0; r < out.left.size(); ++r) {
        out.left[r] -= min_left;
        out.right[r] -= min_left;
    }
    out.start_x.assign(start_x.begin() + first, start_x.begin() + last);
    out.start_y.assign(start_y.begin() + first, start_y.begin() + last);
    // One output pixel along a row moves the source position by the inverse matrix's first column.
    out.step_x = i00;
    out.step_y = i10;
    out.width = uint32_t(out_width);
    out.height = uint32_t(last - first);
    return EdgeListResult::kOk;
}
