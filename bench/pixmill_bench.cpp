// The six exports on A4 pages at 300 and 600 dpi, one thread, beside their
// nearest equivalents in OpenCV and Leptonica and a memcpy of the same bytes.
// Every case runs in two modes: steady (buffers reused, one warm-up call) and
// cold (fresh caller buffers and a trimmed heap before every call, as for the
// first call in a process).
#include <benchmark/benchmark.h>
#include <leptonica/allheaders.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#include <string>
#include <vector>

#include "bench_pages.h"
#include "geometry/rotate90.h"
#include "pixmill.h"
#include "rasterlib_geometry/run_length_support.h"

namespace {

// Bits per sample and channels of a page layout; `name` becomes part of each benchmark name.
struct Format {
    const char* name;
    int32_t bits, channels;
};
constexpr Format kGrey = {"grey", 8, 1}, kColour = {"colour", 8, 3}, kBits = {"1bit", 1, 1};

// Buffers of one call: the input page and an output (or in-place) area.
struct Buffers {
    uint8_t* in;
    uint8_t* out;
    const PageSize& page;
    int iteration;
    bool timed;   // false for the untimed warm-up call
};

using Body = std::function<void(Buffers&)>;

void run_case(benchmark::State& st, const PageSize& page, const Format& f, size_t out_size, bool cold,
              const Body& body) {
    // Room for the page in either orientation, since in-place rotation writes the turned image
    // into `in`. For 1 bit at 300 dpi: 320 × 3508 = 1,122,560 bytes upright against 440 × 2550 =
    // 1,122,000 turned, so the first is taken.
    const size_t in_size = std::max(page_stride(page.width, f.bits, f.channels) * size_t(page.height),
                                    page_stride(page.height, f.bits, f.channels) * size_t(page.width));
    int iteration = 0;
    if (!cold) {
        // One spare byte so cases that pass an output size of 0 (in place or with their own
        // output) still get a buffer.
        std::vector<uint8_t> in(in_size), out(out_size + 1);
        fill_page(in.data(), page.width, page.height, f.bits, f.channels);
        Buffers b{in.data(), out.data(), page, iteration++, false};
        body(b);   // warm-up: every lazily built table and cached buffer exists now
        for (auto _ : st) {
            Buffers call{in.data(), out.data(), page, iteration++, true};
            body(call);
            benchmark::ClobberMemory();
        }
    } else {
        for (auto _ : st) {
            // Heap trim, mapping and filling are untimed; filling touches the input pages, so only
            // the output pages fault inside the timed call.
            st.PauseTiming();
            release_heap();
            auto in = std::make_unique<FreshBuffer>(in_size);
            auto out = std::make_unique<FreshBuffer>(out_size + 1);
            fill_page(in->data(), page.width, page.height, f.bits, f.channels);
            Buffers call{in->data(), out->data(), page, 0, true};
            st.ResumeTiming();
            body(call);
            benchmark::ClobberMemory();
            st.PauseTiming();
            // Unmapping is kept out of the timing as well.
            in.reset();
            out.reset();
            st.ResumeTiming();
        }
    }
    st.counters["MP/s"] = benchmark::Counter(double(page.width) * page.height, benchmark::Counter::kIsIterationInvariantRate,
                                             benchmark::Counter::kIs1000);
}

// --- peers' image wrappers -------------------------------------------------

cv::Mat mat(uint8_t* data, int32_t w, int32_t h, const Format& f) {
    // The explicit step keeps padded rows in line with fill_page, e.g. grey at width 2550 has a
    // stride of 2552.
    return cv::Mat(h, w, f.channels == 3 ? CV_8UC3 : CV_8UC1, data, page_stride(w, f.bits, f.channels));
}

// A Leptonica image with the page's content (colour as 32 bits per pixel, the
// only full-colour layout Leptonica has).
PIX* lept_page(const Buffers& b, const Format& f) {
    const int32_t w = b.page.width, h = b.page.height;
    // The pixel data starts uninitialised; every row is written below.
    PIX* pix = pixCreateNoInit(w, h, f.channels == 3 ? 32 : f.bits);
    l_uint32* data = pixGetData(pix);
    const int wpl = pixGetWpl(pix);
    const size_t stride = page_stride(w, f.bits, f.channels);
    for (int32_t y = 0; y < h; ++y) {
        if (f.channels == 3) {
            for (int32_t x = 0; x < w; ++x) {
                const uint8_t* p = b.in + stride * size_t(y) + 3 * size_t(x);
                // composeRGBPixel takes red, green, blue, so the input bytes are read as blue,
                // green, red, as the OpenCV grey case does with COLOR_BGR2GRAY.
                composeRGBPixel(p[2], p[1], p[0], data + size_t(y) * wpl + x);
            }
        } else {
            std::memcpy(data + size_t(y) * wpl, b.in + stride * size_t(y), stride);
        }
    }
    return pix;
}

// Keeps one Leptonica input per page and format across calls (steady state);
// cold calls build it untimed as well.
struct LeptInput {
    PIX* pix = nullptr;
    const uint8_t* made_from = nullptr;
    ~LeptInput() { pixDestroy(&pix); }
    PIX* get(benchmark::State& st, const Buffers& b, const Format& f) {
        // The image is rebuilt only when the input address differs from the one it was made from;
        // in steady mode that happens once, in the untimed warm-up.
        if (b.in != made_from) {
            // Only timed calls pause, because the warm-up runs outside the benchmark loop.
            if (b.timed) st.PauseTiming();
            pixDestroy(&pix);
            pix = lept_page(b, f);
            made_from = b.in;
            if (b.timed) st.ResumeTiming();
        }
        return pix;
    }
};

// --- registration ----------------------------------------------------------

void add(const std::string& op, const std::string& impl, const PageSize& page, const Format& f, size_t out_size,
         std::function<Body(benchmark::State&)> make_body) {
    // Each case is registered twice, steady and cold, under names such as
    // "rotate90/grey/A4@300/pixmill/steady".
    for (bool cold : {false, true}) {
        std::string name = op + "/" + f.name + "/" + page.name + "/" + impl + (cold ? "/cold" : "/steady");
        auto* b = benchmark::RegisterBenchmark(name.c_str(), [=](benchmark::State& st) {
            // make_body runs once per benchmark run and gets its State, so per-run state such as a
            // LeptInput or a lookup table is built before timing and bodies can pause timing.
            run_case(st, page, f, out_size, cold, make_body(st));
        });
        b->Unit(benchmark::kMillisecond)->UseRealTime();
        // Cold runs are fixed at 3 iterations.
        if (cold) b->Iterations(3);   // each cold call maps and fills its pages untimed
    }
}

// Bytes of the upright page in this format: stride times height.
size_t bytes(const PageSize& p, const Format& f) { return page_stride(p.width, f.bits, f.channels) * size_t(p.height); }

void add_memcpy(const std::string& op, const PageSize& p, const Format& f) {
    add(op, "memcpy", p, f, bytes(p, f), [=](benchmark::State&) {
        return Body([=](Buffers& b) { std::memcpy(b.out, b.in, bytes(p, f)); });
    });
}

// A text page in 1 bit (1 = ink): rows of strokes, about 13 % ink, the rest
// white; as raw rows and as run-length lines.
struct TextPage {
    std::vector<uint8_t> rows;
    std::vector<rst_rle_test::Line> lines;
    size_t stride;
    // The same stroke pattern as fill_page's text, with ink as set bits packed most significant
    // first; one row band in three times two column phases in five gives 2/15 of the pixels.
    explicit TextPage(const PageSize& p) : stride(page_stride(p.width, 1, 1)) {
        rows.assign(stride * size_t(p.height), 0);
        for (int32_t y = 0; y < p.height; ++y)
            for (int32_t x = 0; x < p.width; ++x)
                if ((y / 40) % 3 == 0 && (x / 7 + y / 5) % 5 < 2) rows[stride * size_t(y) + x / 8] |= uint8_t(0x80 >> (x % 8));
        lines = rst_rle_test::encode_rle1(rows.data(), uint32_t(p.width), uint32_t(p.height), stride);
    }
};

// Quarter turn of the text page: pixmill's run-length node (lines served from
// memory, every output line read) beside Leptonica's 1-bit rotation.
void add_rle_rotation(const PageSize& p) {
    // Built once per page size and shared by all three registrations below.
    auto page = std::make_shared<TextPage>(p);
    // Output size 0: the node's lines go to its own vector, not to `b.out`.
    add("rotate90rle", "pixmill", p, kBits, 0, [=](benchmark::State&) {
        auto out = std::make_shared<std::vector<uint8_t>>();
        return Body([=](Buffers&) {
            const RstHeader h = rst_rle_test::rle_header(uint32_t(p.width), uint32_t(p.height));
            RstRead* src = rst_rle_test::LineSource::borrowing(h, &page->lines, rst_rle_test::rle1_bytes(uint32_t(p.width)));
            RstRead* node = RstRotate90::create(src, 90, true);
            out->resize(size_t(node->line_bytes()));
            // Every output line is read into the same vector, each overwriting the last, until
            // read() returns 0.
            while (node->read(out->data()) != 0) {
            }
            node->end();
        });
    });
    add("rotate90rle", "leptonica", p, kBits, 0, [=](benchmark::State&) {
        // The 1-bit image is made once per run outside the body, so only the rotation and the
        // freeing of its result are timed.
        std::shared_ptr<PIX> pix(pixCreateNoInit(p.width, p.height, 1), [](PIX* x) { pixDestroy(&x); });
        l_uint32* data = pixGetData(pix.get());
        const int wpl = pixGetWpl(pix.get());
        for (int32_t y = 0; y < p.height; ++y)
            std::memcpy(data + size_t(y) * wpl, page->rows.data() + page->stride * size_t(y), page->stride);
        // Leptonica keeps 32-bit words in host order: its rows are byte-swapped.
        pixEndianByteSwap(pix.get());
        return Body([=](Buffers&) {
            PIX* r = pixRotate90(pix.get(), 1);
            pixDestroy(&r);
        });
    });
    add("rotate90rle", "memcpy", p, kBits, page->rows.size(), [=](benchmark::State&) {
        // The baseline copies the text page's rows, not the filled `b.in`.
        return Body([=](Buffers& b) { std::memcpy(b.out, page->rows.data(), page->rows.size()); });
    });
}

void register_all() {
    for (const PageSize* page : {&kA4_300, &kA4_600}) {
        // A copy of the page size, taken by value into every lambda registered below.
        const PageSize p = *page;
        add_rle_rotation(p);
        // Rotation by 90, in place for pixmill (the dimensions alternate).
        for (const Format& f : {kGrey, kColour, kBits}) {
            add("rotate90", "pixmill", p, f, 0, [=](benchmark::State&) {
                return Body([=](Buffers& b) {
                    // In place, so each call turns the image the previous call left: odd
                    // iterations pass the turned dimensions. Cold calls are always iteration 0 on
                    // a freshly filled page.
                    bool turned = b.iteration % 2;
                    RotateImage90(b.in, turned ? p.height : p.width, turned ? p.width : p.height, f.bits, f.channels, 90);
                });
            });
            // Only 8-bit layouts get an OpenCV case.
            if (f.bits == 8)
                add("rotate90", "opencv", p, f, bytes(p, f), [=](benchmark::State&) {
                    return Body([=](Buffers& b) {
                        // The destination has the page's dimensions swapped, as a quarter turn
                        // needs.
                        cv::Mat src = mat(b.in, p.width, p.height, f), dst = mat(b.out, p.height, p.width, f);
                        cv::rotate(src, dst, cv::ROTATE_90_CLOCKWISE);
                    });
                });
            add("rotate90", "leptonica", p, f, 0, [=](benchmark::State& st) {
                auto input = std::make_shared<LeptInput>();
                return Body([=, &st](Buffers& b) {
                    // The input is built untimed by LeptInput; the rotation and the freeing of its
                    // result are timed.
                    PIX* r = pixRotate90(input->get(st, b, f), 1);
                    pixDestroy(&r);
                });
            });
            add_memcpy("rotate90", p, f);
        }
        // Threshold and error diffusion to packed bits.
        const size_t bits_out = bytes(p, kBits);
        add("threshold", "pixmill", p, kGrey, bits_out, [=](benchmark::State&) {
            return Body([=](Buffers& b) { Gray8bitThreshold(b.out, b.in, p.width, p.height, 128); });
        });
        // OpenCV's threshold writes one byte per pixel, so its output area has the grey page's
        // size.
        add("threshold", "opencv", p, kGrey, bytes(p, kGrey), [=](benchmark::State&) {
            return Body([=](Buffers& b) {
                cv::Mat src = mat(b.in, p.width, p.height, kGrey), dst = mat(b.out, p.width, p.height, kGrey);
                cv::threshold(src, dst, 128, 255, cv::THRESH_BINARY);
            });
        });
        add("threshold", "leptonica", p, kGrey, 0, [=](benchmark::State& st) {
            auto input = std::make_shared<LeptInput>();
            return Body([=, &st](Buffers& b) {
                // Leptonica sets pixels below 129 to 1 and OpenCV keeps only values above 128, so
                // both split the grey levels between 128 and 129.
                PIX* r = pixThresholdToBinary(input->get(st, b, kGrey), 129);
                pixDestroy(&r);
            });
        });
        add_memcpy("threshold", p, kGrey);
        add("dither", "pixmill", p, kGrey, bits_out, [=](benchmark::State&) {
            return Body([=](Buffers& b) { Gray8bitDither(b.out, b.in, p.width, p.height, 0); });
        });
        add("dither", "leptonica", p, kGrey, 0, [=](benchmark::State& st) {
            auto input = std::make_shared<LeptInput>();
            return Body([=, &st](Buffers& b) {
                PIX* r = pixDitherToBinary(input->get(st, b, kGrey));
                pixDestroy(&r);
            });
        });
        add_memcpy("dither", p, kGrey);
        // Colour to grey.
        add("gray", "pixmill", p, kColour, bytes(p, kGrey), [=](benchmark::State&) {
            return Body([=](Buffers& b) { RGB24Gray8(b.out, b.in, p.width, p.height); });
        });
        add("gray", "opencv", p, kColour, bytes(p, kGrey), [=](benchmark::State&) {
            return Body([=](Buffers& b) {
                cv::Mat src = mat(b.in, p.width, p.height, kColour), dst = mat(b.out, p.width, p.height, kGrey);
                cv::cvtColor(src, dst, cv::COLOR_BGR2GRAY);
            });
        });
        add_memcpy("gray", p, kColour);
        // Tone adjustment, in place for pixmill; a table lookup for OpenCV.
        for (const Format& f : {kGrey, kColour}) {
            add("tone", "pixmill", p, f, 0, [=](benchmark::State&) {
                return Body([=](Buffers& b) { ImageProcessing(b.in, p.width, p.height, 8, f.channels, 12, 20, 1); });
            });
            add("tone", "opencv", p, f, bytes(p, f), [=](benchmark::State&) {
                // The lookup table inverts the tones, e.g. 20 becomes 235; it is built once per
                // run, outside the body.
                auto table = std::make_shared<cv::Mat>(1, 256, CV_8U);
                for (int i = 0; i < 256; ++i) table->at<uint8_t>(i) = uint8_t(255 - i);
                return Body([=](Buffers& b) {
                    cv::Mat src = mat(b.in, p.width, p.height, f), dst = mat(b.out, p.width, p.height, f);
                    cv::LUT(src, *table, dst);
                });
            });
            add_memcpy("tone", p, f);
        }
        // Deskew: crop a box, straighten by about 2 degrees, crop again.
        for (const Format& f : {kGrey, kColour}) {
            // The crop box lies 50 pixels in from each edge: at 300 dpi 2450 × 3408, and `side` =
            // 5858 bounds the output square, 5860 × 5858 bytes for grey.
            const int32_t bw = p.width - 100, bh = p.height - 100;
            const int32_t side = bw + bh;
            add("deskew", "pixmill", p, f, page_stride(side, 8, f.channels) * size_t(side), [=](benchmark::State&) {
                return Body([=](Buffers& b) {
                    int32_t w, h;
                    ClipDeskewImage(b.in, p.width, p.height, 8, f.channels, b.out, 50, 50, bw, bh, bw / 30, bh - 2,
                                    &w, &h);
                });
            });
            add("deskew", "opencv", p, f, bytes(p, f), [=](benchmark::State&) {
                return Body([=](Buffers& b) {
                    cv::Mat src = mat(b.in, p.width, p.height, f), dst = mat(b.out, p.width, p.height, f);
                    // A 2 degree turn about the page centre at scale 1, into an output of the same
                    // size with white borders.
                    cv::Mat m = cv::getRotationMatrix2D(cv::Point2f(p.width / 2.f, p.height / 2.f), 2.0, 1.0);
                    cv::warpAffine(src, dst, m, dst.size(), cv::INTER_LINEAR, cv::BORDER_CONSTANT, cv::Scalar::all(255));
                });
            });
            add_memcpy("deskew", p, f);
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    // OpenCV runs on one thread, like the other cases.
    cv::setNumThreads(1);
    register_all();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
