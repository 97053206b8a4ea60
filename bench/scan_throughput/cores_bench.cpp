// scan_cores_bench: the scanner simulator's rendering and the filter
// library's kernels alone, natively, for the pages scan_throughput times
// under Wine: A4 colour at 300 dpi, grey and line art at 600 dpi, read and
// processed in the bands the data source uses. A cross-check of the
// device_read, resampling and filter stages without Wine or TWAIN around them.
// The filter runs on each band as a default scan asks (neutral tables), then
// with tone curves on every channel, then with Sharp, each timed apart.
//   scan_cores_bench [--pages N]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "devport/page_renderer.h"
#include "devport/scan_job.h"
#include "devport/test_chart.h"
#include "filter/band_layout.h"
#include "filter/filter_run.h"
#include "filter/zoom.h"
#include "median.h"

namespace {

// The area every case scans: A4 from the top-left corner, in 1/1200 inch.
constexpr int kAreaWidth1200 = 9924;
constexpr int kAreaLength1200 = 14028;
// The data source's band budget (bytes of output pixels per device read).
constexpr int kBandBudget = 262144;

struct CoreCase {
    const char* name;
    uint8_t deviceMode;
    int resolution;
    int32_t zoomLayout;
    int bitsPerPixel;
    int16_t filterKind;
    int32_t processingType;
};

const CoreCase kCases[] = {
    {"colour300", kModeColor, 300, kZoomColor, 24, kKindColor, kProcessColor},
    {"grey600", kModeGray, 600, kZoomGray, 8, kKindGray, kProcessGray},
    {"lineart600", kModeLineArt, 600, kZoomLineArt, 1, kKindLineArt, kProcessBilevel},
};

using Clock = std::chrono::steady_clock;

double MsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// The run record of a default scan: neutral levels and curves, no sharpness.
FilterRunRecord NeutralRunRecord(const CoreCase& c, uint8_t* band, int width, int lines)
{
    FilterRunRecord r{};
    r.source = r.destination = band;
    r.processingType = c.processingType;
    r.width = width;
    r.lines = lines;
    r.hardwareGray = 1;
    FilterParameterBlock& p = r.parameters;
    p.kind = c.filterKind;
    for (int i = 0; i < 5; ++i) {
        p.inputHighlight[i] = 255;
        p.outputHighlight[i] = 255;
    }
    p.channelMidtone[0] = p.channelMidtone[1] = p.channelMidtone[2] = 100;
    p.compositeMidtone[0] = p.compositeMidtone[1] = 100;
    for (auto& curve : r.toneCurves)
        for (int i = 0; i < 256; ++i)
            curve[i] = static_cast<uint8_t>(i);
    return r;
}

// The same with a curve on every table (a brightness lift).
FilterRunRecord CurvesRunRecord(const CoreCase& c, uint8_t* band, int width, int lines)
{
    FilterRunRecord r = NeutralRunRecord(c, band, width, lines);
    for (auto& curve : r.toneCurves)
        for (int i = 0; i < 256; ++i)
            curve[i] = static_cast<uint8_t>(std::min(255, i + 12));
    return r;
}

struct PageTimes {
    double render = 0, resample = 0, filter = 0, curves = 0, sharp = 0;
};

// `rows`: the simulator's chart rows, kept from page to page as one load of
// the simulator keeps them.
PageTimes ScanPage(const CoreCase& c, const std::shared_ptr<ChartRowCache>& rows)
{
    const int width = kAreaWidth1200 * c.resolution / 1200;
    const int length = kAreaLength1200 * c.resolution / 1200;
    ScanWindow window;
    window.resolutionX = window.resolutionY = static_cast<uint16_t>(c.resolution);
    window.width = static_cast<uint32_t>((width * 600 / c.resolution + 31) / 32 * 32);
    window.length = static_cast<uint32_t>(length * 600 / c.resolution);
    window.mode = c.deviceMode;
    window.bitsPerSample = c.bitsPerPixel == 1 ? 1 : 8;
    window.threshold = 128;
    ScanGeometry geometry;
    if (!ComputeScanGeometry(window, geometry)) {
        std::fprintf(stderr, "scan_cores_bench: %s: the device refuses the window\n", c.name);
        std::exit(1);
    }
    RenderWindow render;
    render.resolutionX = render.resolutionY = c.resolution;
    render.pixels = geometry.pixels;
    render.lines = geometry.lines;
    uint8_t tone[256];
    for (int i = 0; i < 256; ++i)
        tone[i] = static_cast<uint8_t>(i);
    ScanJob job(window, geometry, MakeChartRenderer(render, kGlassLengthUnits, 0, rows), tone);

    int bandLines = kBandBudget / width;
    if (c.bitsPerPixel == 1)
        bandLines *= 8;
    const size_t stride = PaddedStride(width, c.bitsPerPixel);
    std::vector<uint8_t> device(geometry.lineBytes * static_cast<size_t>(bandLines));
    std::vector<uint8_t> output(stride * static_cast<size_t>(bandLines));
    // The filter library's scratch memory lives from band to band, as in the DLL.
    FilterBuffers buffers;
    PageTimes t;
    for (int done = 0; done < length; done += bandLines) {
        const int lines = std::min(bandLines, length - done);
        Clock::time_point start = Clock::now();
        job.Read(device.data(), geometry.lineBytes * static_cast<size_t>(lines));
        t.render += MsSince(start);

        FilterZoomRecord zoom{};
        zoom.source = device.data();
        zoom.destination = output.data();
        zoom.sourceWidth = width;
        zoom.sourceLines = lines;
        zoom.sourceStride = static_cast<int32_t>(geometry.lineBytes);
        zoom.destinationWidth = width;
        zoom.destinationLines = lines;
        zoom.destinationStride = static_cast<int32_t>(stride);
        zoom.layout = c.zoomLayout;
        start = Clock::now();
        const bool zoomed = ZoomBand(zoom, buffers);
        t.resample += MsSince(start);

        const FilterRunRecord run = NeutralRunRecord(c, output.data(), width, lines);
        start = Clock::now();
        bool filtered = RunFilter(run, buffers);
        t.filter += MsSince(start);
        const FilterRunRecord curves = CurvesRunRecord(c, output.data(), width, lines);
        start = Clock::now();
        filtered = RunFilter(curves, buffers) && filtered;
        t.curves += MsSince(start);
        FilterRunRecord sharp = run;
        sharp.parameters.sharpness = 1;
        start = Clock::now();
        filtered = RunFilter(sharp, buffers) && filtered;
        t.sharp += MsSince(start);
        if (!zoomed || !filtered) {
            std::fprintf(stderr, "scan_cores_bench: %s: the filter kernels refuse the band\n", c.name);
            std::exit(1);
        }
    }
    return t;
}

}  // namespace

int main(int argc, char** argv)
{
    int pages = 5;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--pages") && i + 1 < argc && std::atoi(argv[i + 1]) > 0) {
            pages = std::atoi(argv[++i]);
        } else {
            std::printf("usage: scan_cores_bench [--pages N]\nMedian ms per A4 page of the simulator's rendering and "
                        "the filter kernels, natively.\n");
            return std::strcmp(argv[i], "--help") ? 2 : 0;
        }
    }
    std::printf("| case | render (device_read) ms | first page's render ms | resampling ms | filter ms "
                "| filter, curves ms | filter, sharp ms |\n"
                "|---|---:|---:|---:|---:|---:|---:|\n");
    for (const CoreCase& c : kCases) {
        std::vector<double> render, resample, filter, curves, sharp;
        const auto rows = std::make_shared<ChartRowCache>();
        const double first = ScanPage(c, rows).render;
        for (int p = 0; p < pages; ++p) {
            const PageTimes t = ScanPage(c, rows);
            render.push_back(t.render);
            resample.push_back(t.resample);
            filter.push_back(t.filter);
            curves.push_back(t.curves);
            sharp.push_back(t.sharp);
        }
        std::printf("| %s | %.1f | %.1f | %.1f | %.1f | %.1f | %.1f |\n", c.name, Median(render), first,
                    Median(resample), Median(filter), Median(curves), Median(sharp));
    }
    return 0;
}
