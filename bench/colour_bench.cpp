// Colour type conversions of 8-bit A4 pages at 600 dpi through pixmill's
// chains beside OpenCV's cvtColor for the same conversion and a memcpy of the
// same bytes, one thread, buffers reused after one warm-up call.
#include <benchmark/benchmark.h>

#include <cstring>
#include <functional>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#include <vector>

#include "bench_pages.h"
#include "color/transform_color_to.h"
#include "pipeline/raw_read.h"
#include "pipeline/raw_write.h"
#include "pipeline/status.h"

namespace {

// A whole page through RstTransformColorTo, from and to tight 3-byte rows.
void PixmillConvert(const uint8_t* in, uint8_t* out, const PageSize& p, const RstColorType* from,
                    const RstColorType* to) {
    RstHeader h;
    h.width = uint32_t(p.width);
    h.height = uint32_t(p.height);
    h.bits_per_sample = 8;
    h.samples_per_pixel = 3;
    h.color_type = from;
    // Tight rows need no padding here: 5100 × 3 = 15300 bytes, already a multiple of 4.
    const uint32_t stride = uint32_t(p.width) * 3;
    // Two-node chain: a raw reader over `in` with that stride, then the transform to `to`.
    RstRead* node = RstTransformColorTo::create(RstReadRawFromByteArray::create(in, h, stride, false, false), to);
    RstWrite* w = RstWriteMemory::create(node, out, stride, stride * uint32_t(p.height));
    // The writer pulls lines through the chain into `out` until write() returns 0, and end() comes
    // only after that.
    while (w->write() != 0) {
    }
    w->end();
}

using Body = std::function<void(const uint8_t*, uint8_t*, const PageSize&)>;

void Run(benchmark::State& st, const Body& body) {
    const PageSize& p = kA4_600;
    const size_t bytes = size_t(p.width) * p.height * 3;
    std::vector<uint8_t> in(bytes), out(bytes);
    // A page in RGB; as YCbCr source the same bytes stand for plausible samples.
    fill_page(in.data(), p.width, p.height, 8, 3);
    // One untimed call first, so first-call setup in either library stays out of the figures.
    body(in.data(), out.data(), p);
    for (auto _ : st) {
        body(in.data(), out.data(), p);
        // Keeps the compiler from treating the writes to `out` as dead.
        benchmark::ClobberMemory();
    }
    // The page's pixel count per iteration, 5100 × 7016, turned into a rate over the measured
    // time, shown with 1000-based prefixes.
    st.counters["MP/s"] = benchmark::Counter(double(p.width) * p.height, benchmark::Counter::kIsIterationInvariantRate,
                                             benchmark::Counter::kIs1000);
}

void Add(const char* name, const Body& body) {
    // The lambda holds its own copy of `body`, so the closure outlives this call.
    benchmark::RegisterBenchmark(name, [body](benchmark::State& st) { Run(st, body); })
        ->Unit(benchmark::kMillisecond)
        ->MinTime(1.0)
        ->UseRealTime();
}

cv::Mat Mat(const uint8_t* data, const PageSize& p) {
    // Wraps the caller's bytes without copying; cvtColor writes into `dst` in place because its
    // size and type already match the 3-channel result.
    return cv::Mat(p.height, p.width, CV_8UC3, const_cast<uint8_t*>(data));
}

void Pair(const char* op, const RstColorType* (*from)(), const RstColorType* (*to)(), int cv_code) {
    Add((std::string(op) + "/pixmill").c_str(), [=](const uint8_t* in, uint8_t* out, const PageSize& p) {
        // `from` and `to` are called on every conversion, so looking up the colour types is inside
        // the timed body.
        PixmillConvert(in, out, p, from(), to());
    });
    Add((std::string(op) + "/opencv").c_str(), [=](const uint8_t* in, uint8_t* out, const PageSize& p) {
        cv::Mat dst = Mat(out, p);
        cv::cvtColor(Mat(in, p), dst, cv_code);
    });
    Add((std::string(op) + "/memcpy").c_str(), [](const uint8_t* in, uint8_t* out, const PageSize& p) {
        std::memcpy(out, in, size_t(p.width) * p.height * 3);
    });
}

// Adapter giving the ITU Lab instance the plain function-pointer signature Pair expects.
const RstColorType* Itu() { return RstLABColorType::itu_instance(); }

}  // namespace

int main(int argc, char** argv) {
    // OpenCV limited to one thread so it runs on the same terms as pixmill's single-threaded
    // chain.
    cv::setNumThreads(1);
    Pair("rgb_to_hsl", RstRGBColorType::instance, RstHSLColorType::instance, cv::COLOR_RGB2HLS_FULL);
    Pair("rgb_to_ycbcr", RstRGBColorType::instance, RstYCbCrColorType::instance, cv::COLOR_RGB2YCrCb);
    Pair("ycbcr_to_rgb", RstYCbCrColorType::instance, RstRGBColorType::instance, cv::COLOR_YCrCb2RGB);
    Pair("srgb_to_lab", RstRGBColorType::instance, Itu, cv::COLOR_RGB2Lab);
    // Every case is registered before Initialize reads the command line, so flags such as a filter
    // see them all.
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
