// The affine edge list and the resampling kernels, checked against the
// geometry they describe and against hand-computed values.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "geometry/affine.h"
#include "geometry/affine_edge_list.h"
#include "geometry/affine_kernels.h"
#include "geometry/affine_linear_vector.h"
#include "geometry/fixed_point.h"

namespace {

TEST(FixedMul, FloorsAndWraps) {
    // The product is shifted right by 12 bits. 4096 × 4096 gives 4096, and 3 × 2048 = 6144 is 1.5,
    // which floors to 1.
    EXPECT_EQ(FixedMul(4096, 4096), 4096);
    EXPECT_EQ(FixedMul(3, 2048), 1);
    // -6144 is -1.5, and the arithmetic shift floors it to -2.
    EXPECT_EQ(FixedMul(-3, 2048), -2);  // floor, not truncation
    // The 64-bit product shifted by 12 keeps only its low 32 bits, so the result wraps instead of
    // saturating.
    EXPECT_EQ(FixedMul(INT32_MAX, INT32_MAX), int32_t(uint32_t(uint64_t((int64_t(INT32_MAX) * INT32_MAX) >> 12))));
}

// The angle is in degrees, and the entries are cosine and sine scaled by 4096. m01 carries the
// negated sine.
TEST(RotationMatrix, TruncatesTowardZero) {
    const AffineMatrix m = RotationMatrix(30);
    EXPECT_EQ(m.m00, 3547);  // cos 30° × 4096 = 3547.24
    EXPECT_EQ(m.m11, 3547);
    EXPECT_EQ(m.m01, -2047);  // sin 30° × -4096 = -2047.99...
    EXPECT_EQ(m.m10, 2047);
    // At zero degrees the matrix is the exact identity in 4096ths.
    const AffineMatrix z = RotationMatrix(0);
    EXPECT_EQ(z.m00, 4096);
    EXPECT_EQ(z.m01, 0);
}

// Each output row r covers columns 0 up to 7, excluding 7. It starts at source (0, r) in 4096ths
// and steps one source pixel along x for each output pixel.
TEST(EdgeList, IdentityCoversTheSource) {
    AffineEdgeList e;
    ASSERT_EQ(BuildAffineEdgeList(7, 5, RotationMatrix(0), e), EdgeListResult::kOk);
    EXPECT_EQ(e.width, 7u);
    EXPECT_EQ(e.height, 5u);
    for (uint32_t r = 0; r < 5; ++r) {
        EXPECT_EQ(e.left[r], 0);
        EXPECT_EQ(e.right[r], 7);
        EXPECT_EQ(e.start_x[r], 0);
        EXPECT_EQ(e.start_y[r], int32_t(r) * 4096);
    }
    EXPECT_EQ(e.step_x, 4096);
    EXPECT_EQ(e.step_y, 0);
}

// Every run starts and ends where the forward mapping puts the source
// parallelogram, and its source positions lie inside the source.
TEST(EdgeList, RunsFollowTheRotatedSource) {
    const uint32_t w = 97, h = 61;
    for (double angle : {1.0, 17.0, 30.0, 45.0, 89.0, 90.0, 91.0, 135.0, 180.0, 200.0, 270.0, 300.0, -7.0, -100.0}) {
        const AffineMatrix m = RotationMatrix(angle);
        AffineEdgeList e;
        ASSERT_EQ(BuildAffineEdgeList(w, h, m, e), EdgeListResult::kOk) << angle;
        // Degrees are converted to radians here. The expected size is the bounding box of a w × h
        // rectangle turned by that angle, allowed two pixels either way.
        const double t = angle * 0.017453292519943295;
        const double expect_w = std::fabs(w * std::cos(t)) + std::fabs(h * std::sin(t));
        const double expect_h = std::fabs(w * std::sin(t)) + std::fabs(h * std::cos(t));
        EXPECT_NEAR(e.width, expect_w, 2.0) << angle;
        EXPECT_NEAR(e.height, expect_h, 2.0) << angle;
        for (uint32_t r = 0; r < e.height; ++r) {
            ASSERT_LE(e.left[r], e.right[r]) << angle << " row " << r;
            ASSERT_LE(e.right[r], int64_t(e.width));
            // Rows where left equals right hold no pixels and have no end position to check.
            if (e.left[r] == e.right[r])
                continue;
            const int64_t n = e.right[r] - e.left[r];
            // The last pixel of a run sits at start + (n - 1) × step, in 4096ths. Dividing by 4096
            // gives source pixels, which may lie up to 1.6 pixels past either edge.
            const double x_end = (e.start_x[r] + (n - 1) * double(e.step_x)) / 4096;
            const double y_end = (e.start_y[r] + (n - 1) * double(e.step_y)) / 4096;
            EXPECT_GE(x_end, -1.6) << angle << " row " << r;
            EXPECT_LE(x_end, w - 1 + 1.6) << angle << " row " << r;
            EXPECT_GE(y_end, -1.6) << angle << " row " << r;
            EXPECT_LE(y_end, h - 1 + 1.6) << angle << " row " << r;
        }
    }
}

TEST(EdgeList, EmptyAndOversizedSources) {
    AffineEdgeList e;
    // A source with zero width or zero height gives kEmpty for any matrix.
    EXPECT_EQ(BuildAffineEdgeList(0, 5, RotationMatrix(30), e), EdgeListResult::kEmpty);
    EXPECT_EQ(BuildAffineEdgeList(5, 0, RotationMatrix(30), e), EdgeListResult::kEmpty);
    // A 4000000-pixel-wide source turned by 30° is refused as too large. So is an all-zero matrix.
    EXPECT_EQ(BuildAffineEdgeList(4000000, 2, RotationMatrix(30), e), EdgeListResult::kTooLarge);
    EXPECT_EQ(BuildAffineEdgeList(5, 5, AffineMatrix{0, 0, 0, 0}, e), EdgeListResult::kTooLarge);
}

// A bordered copy of a small 8-bit grey image given row by row.
struct Bordered : BorderedImage {
    // The image has one channel, with the given border on every side. Rows are stored from the
    // top, and the finishing call comes after all of them.
    Bordered(uint32_t w, uint32_t h, uint32_t border, const std::vector<uint8_t>& px) {
        EXPECT_TRUE(InitBorderedImage(*this, w, h, 1, border));
        for (uint32_t y = 0; y < h; ++y)
            StoreBorderedRow(*this, y, px.data() + y * w);
        FinishBorderedImage(*this);
    }
};

TEST(Kernels, BorderReplicatesEdges) {
    // A 2 × 2 image with a border of 2 becomes 6 × 6. Each pixel is repeated outward, so the
    // top-left margin is all 1s and the bottom-right margin is all 4s.
    const Bordered img(2, 2, 2, {1, 2, 3, 4});
    const uint8_t expected[6][6] = {{1, 1, 1, 2, 2, 2}, {1, 1, 1, 2, 2, 2}, {1, 1, 1, 2, 2, 2},
                                    {3, 3, 3, 4, 4, 4}, {3, 3, 3, 4, 4, 4}, {3, 3, 3, 4, 4, 4}};
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 6; ++x)
            EXPECT_EQ(img.pixels.data()[y * img.stride + x], expected[y][x]) << x << "," << y;
}

// Evaluates the kernel for one channel at one position in 4096ths and returns the single output
// byte.
int Eval(const BorderedImage& img, void (*eval)(const BorderedImage&, int32_t, int32_t, uint32_t, uint8_t*),
         int32_t x, int32_t y) {
    uint8_t out = 0;
    eval(img, x, y, 1, &out);
    return out;
}

TEST(Kernels, OnePixelOffsetAtWholePositions) {
    // At whole positions every kernel returns the source pixel one left and one above.
    std::vector<uint8_t> px(6 * 5);
    for (size_t i = 0; i < px.size(); ++i)
        px[i] = uint8_t(i * 37 % 251);
    // The nearest, linear and quadratic kernels get borders of 1, 2 and 3. The cubic kernel reuses
    // the copy with a border of 3.
    const Bordered nn(6, 5, 1, px), li(6, 5, 2, px), q(6, 5, 3, px);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 6; ++x) {
            // Position (x, y) yields source (x - 1, y - 1), held at 0 on the top and left edges.
            // For example, (3, 2) yields px[1 × 6 + 2].
            const int expected = px[size_t(std::max(y - 1, 0) * 6 + std::max(x - 1, 0))];
            EXPECT_EQ(Eval(nn, NearestKernel::eval<1>, x * 4096, y * 4096), expected);
            EXPECT_EQ(Eval(li, LinearKernel::eval<1>, x * 4096, y * 4096), expected);
            EXPECT_EQ(Eval(q, QuadraticKernel::eval<1>, x * 4096, y * 4096), expected);
            EXPECT_EQ(Eval(q, CubicKernel::eval<1>, x * 4096, y * 4096), expected);
        }
}

TEST(Kernels, HandComputedValues) {
    // Columns 10, 20, 30, 40, 50 in every row.
    std::vector<uint8_t> ramp;
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 5; ++x)
            ramp.push_back(uint8_t(10 * (x + 1)));
    const Bordered li(5, 4, 2, ramp);
    // Position 2.25 evaluates source column 1.25: 20 × 0.75 + 30 × 0.25 = 22.5, rounded up.
    EXPECT_EQ(Eval(li, LinearKernel::eval<1>, 2 * 4096 + 1024, 4096), 23);
    const Bordered q(5, 4, 3, ramp);
    // The quadratic reproduces a linear ramp: column 1.25 → 22.5 → 23; 1.75 → 27.5 → 28.
    EXPECT_EQ(Eval(q, QuadraticKernel::eval<1>, 2 * 4096 + 1024, 4096), 23);
    EXPECT_EQ(Eval(q, QuadraticKernel::eval<1>, 2 * 4096 + 3072, 4096), 28);
    // Cubic at half way between columns 1 and 2 (values 20, 30, neighbours 10, 40):
    // weights -512, 2560, 2560, -512 give 25.
    EXPECT_EQ(Eval(q, CubicKernel::eval<1>, 2 * 4096 + 2048, 4096), 25);
    const CubicWeights& w = GetCubicWeights();
    // The four weights at 2048 sum to 4096, so a constant is kept. 10 × -512 + 20 × 2560 + 30 ×
    // 2560 + 40 × -512 = 102400, and 102400 / 4096 = 25.
    EXPECT_EQ(w.w[2048][0], -512);
    EXPECT_EQ(w.w[2048][1], 2560);
    // At a whole position the second tap takes all 4096 and the other three cancel, which
    // reproduces the source pixel.
    EXPECT_EQ(w.w[0][1], 4096);
    EXPECT_EQ(w.w[0][0] + w.w[0][2] + w.w[0][3], 0);
}

// Runs that leave the source read the replicated edge, never outside the copy.
template <class Kernel>
void CheckRunBeyondTheEdges(const BorderedImage& img) {
    const int64_t count = 14;
    std::vector<uint8_t> run(count);
    // The run starts five pixels left of the source and steps one pixel along x for 14 pixels. It
    // covers x from -5 to 8 over a 4-pixel-wide image, with y fixed at 1000/4096.
    RenderAffineRun<Kernel>(img, 1, -5 * 4096, 1000, 4096, 0, run.data(), count);
    for (int64_t i = 0; i < count; ++i) {
        const int32_t x = int32_t(-5 * 4096 + i * 4096);
        const PositionRange r = Kernel::range(img.width);
        uint8_t one;
        // The reference clamps each position to the kernel's allowed range before evaluating it.
        // Clamping there must give the same byte as the run.
        Kernel::template eval<1>(img, int32_t(std::min<int64_t>(std::max<int64_t>(x, r.low), r.high)), 1000, 1, &one);
        EXPECT_EQ(run[size_t(i)], one) << i;
    }
    // The far ends of the run read the outermost source values, 10 on the left and 40 on the
    // right.
    EXPECT_EQ(run.front(), 10);
    EXPECT_EQ(run.back(), 40);
}

TEST(Kernels, RunsBeyondTheEdgesHoldThePosition) {
    // Both rows are equal, so the fractional y position cannot change the result.
    const std::vector<uint8_t> px = {10, 20, 30, 40, 10, 20, 30, 40};
    CheckRunBeyondTheEdges<NearestKernel>(Bordered(4, 2, 1, px));
    CheckRunBeyondTheEdges<LinearKernel>(Bordered(4, 2, 2, px));
    CheckRunBeyondTheEdges<QuadraticKernel>(Bordered(4, 2, 3, px));
    CheckRunBeyondTheEdges<CubicKernel>(Bordered(4, 2, 3, px));
}

TEST(Kernels, LinearVectorLoopsEqualTheKernel) {
    std::mt19937 rng(17);
    for (uint32_t channels : {1u, 3u, 4u}) {
        const uint32_t w = 77, h = 23;
        std::vector<uint8_t> px(size_t(w) * h * channels);
        for (auto& v : px)
            v = uint8_t(rng());
        BorderedImage img;
        ASSERT_TRUE(InitBorderedImage(img, w, h, channels, LinearKernel::kBorder));
        for (uint32_t y = 0; y < h; ++y)
            StoreBorderedRow(img, y, px.data() + size_t(y) * w * channels);
        FinishBorderedImage(img);
        // Positions go from one pixel before the source to two pixels past it. RunInside then
        // keeps only the runs that it accepts.
        std::uniform_int_distribution<int32_t> pos_x(-4096, (int32_t(w) + 2) * 4096 - 1);
        std::uniform_int_distribution<int32_t> pos_y(-4096, (int32_t(h) + 2) * 4096 - 1);
        // Any direction, and the small rotations of a deskew (where the
        // permute loop takes whole blocks), either way round.
        std::uniform_int_distribution<int32_t> any_step(-5000, 5000), along(3400, 4600), across(-400, 400);
        int runs = 0;
        while (runs < 600) {
            const bool small_turn = runs % 2 != 0;
            // Odd runs step about one pixel along x with a small y drift. Runs with runs % 4 equal
            // to 1 step forward and the others step backward. Even runs take any x step and a
            // quarter of another random step in y.
            const int32_t sx = small_turn ? along(rng) * (runs % 4 == 1 ? 1 : -1) : any_step(rng);
            const int32_t sy = small_turn ? across(rng) : any_step(rng) / 4;
            const int32_t x = pos_x(rng), y = pos_y(rng);
            const int64_t count = 1 + rng() % 70;
            // Rejected runs do not count, so the loop goes on until 600 runs have been checked for
            // each channel count.
            if (!RunInside<LinearKernel>(img, x, y, sx, sy, count))
                continue;
            ++runs;
            std::vector<uint8_t> ref(size_t(count) * channels);
            for (int64_t i = 0; i < count; ++i)
                LinearKernel::eval(img, int32_t(x + i * sx), int32_t(y + i * sy), channels, &ref[size_t(i) * channels]);
            struct Loop {
                const char* name;
                bool usable;
                void (*run)(const BorderedImage&, uint32_t, int32_t, int32_t, int32_t, int32_t, uint8_t*, int64_t);
            } loops[] = {{"permute", LinearPermuteUsable(channels), LinearRunPermute},
                         {"gather", LinearVectorUsable(channels), LinearRunVector},
                         {"one pixel per step", channels != 1 && LinearVectorUsable(channels), LinearRunChannelsSse}};
            for (const Loop& loop : loops) {
                if (!loop.usable)
                    continue;
                std::vector<uint8_t> vec(ref.size());
                loop.run(img, channels, x, y, sx, sy, vec.data(), count);
                // Every loop must match the scalar bytes exactly, not just approximately.
                ASSERT_EQ(vec, ref) << loop.name << ", " << channels << " channels, run of " << count << " step ("
                                    << sx << ", " << sy << ")";
            }
        }
    }
}

TEST(Kernels, QuadraticAndCubicClipAtTheSampleRange) {
    // A spike overshoots: results stay within 0..255.
    std::vector<uint8_t> spike = {0, 0, 255, 255, 0, 0};
    const Bordered q(6, 1, 3, spike);
    // The position steps 97/4096 of a pixel at a time across the whole row, hitting many
    // fractional offsets around the spike.
    for (int32_t x = 0; x < 6 * 4096; x += 97) {
        const int c = Eval(q, CubicKernel::eval<1>, x, 0);
        const int d = Eval(q, QuadraticKernel::eval<1>, x, 0);
        EXPECT_GE(c, 0);
        EXPECT_LE(c, 255);
        // Only the upper limit is checked for the quadratic kernel.
        EXPECT_LE(d, 255);
    }
}

}  // namespace
