// Blank, chart and image renderers.
#include "devport/page_renderer.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "devport/test_chart.h"
#include "imaging/resampler.h"

namespace {

// Fills every sample of the line with full-scale white. It keeps the default LineKey and LineRuns,
// so ScanJob encodes each of its lines sample by sample.
class BlankRenderer : public PageRenderer {
public:
    explicit BlankRenderer(const RenderWindow& w) : w_(w) {}
    void Line(int, uint16_t* rgb) override { std::fill(rgb, rgb + size_t(w_.pixels) * 3, uint16_t(65535)); }

private:
    RenderWindow w_;
};

// Pixel centres in 1/1200 inch; both chart renderers sample exactly here.
double PixelCentreX(const RenderWindow& w, int i) { return w.left600 * 2.0 + (i + 0.5) * 1200.0 / w.resolutionX; }
double PixelCentreY(const RenderWindow& w, int j) { return w.top600 * 2.0 + (j + 0.5) * 1200.0 / w.resolutionY; }

// Calls ChartPixel at every pixel centre of every line, with no keys, runs or cache. It is the
// per-pixel result that ChartRenderer's runs are compared against.
class ReferenceChartRenderer : public PageRenderer {
public:
    ReferenceChartRenderer(const RenderWindow& w, int lengthUnits, int sheet)
        : w_(w), length_(lengthUnits), sheet_(sheet)
    {
    }
    void Line(int j, uint16_t* rgb) override
    {
        const double y = PixelCentreY(w_, j);
        for (int i = 0; i < w_.pixels; ++i) {
            const double x = PixelCentreX(w_, i);
            uint8_t c[3] = {255, 255, 255};
            // Left of the glass's right edge and above the page length the chart colours the
            // pixel; everywhere else it stays white. Multiplying by 257 maps 0..255 onto 0..65535
            // (255 × 257 = 65535).
            if (x < kGlassWidthUnits && y < length_)
                ChartPixel(x, y, sheet_, c);
            for (int k = 0; k < 3; ++k)
                rgb[size_t(i) * 3 + size_t(k)] = uint16_t(c[k] * 257u);
        }
    }

private:
    RenderWindow w_;
    int length_;
    int sheet_;
};

class ChartRenderer : public PageRenderer {
public:
    ChartRenderer(const RenderWindow& w, int lengthUnits, int sheet, std::shared_ptr<ChartRowCache> cache)
        : w_(w), length_(lengthUnits), sheet_(sheet), xs_(size_t(std::max(w.pixels, 0))),
          cache_(cache ? std::move(cache) : std::make_shared<ChartRowCache>())
    {
        // PixelCentreX grows with i, so xs_ is ascending. The partition_point calls below need
        // that order, and onGlass_ counts the leading pixels whose centre is still on the glass.
        for (int i = 0; i < w_.pixels; ++i)
            xs_[size_t(i)] = PixelCentreX(w_, i);
        // Beyond the glass's right edge the device sees white.
        onGlass_ = int(std::partition_point(xs_.begin(), xs_.end(), [](double x) { return x < kGlassWidthUnits; }) -
                       xs_.begin());
    }

    int LineKey(int j) override
    {
        const double y = PixelCentreY(w_, j);
        // Every line below the page gets key 0. On the page the chart chooses the key, and a
        // negative key means a row drawn for that line alone.
        return y < length_ ? ChartRowKey(y, sheet_) : 0;
    }

    const std::vector<ColourRun>* LineRuns(int j) override
    {
        const double y = PixelCentreY(w_, j);
        const int key = LineKey(j);
        // Negative key: the rectangle row is worked out directly into row_, and the returned
        // pointer is good only until the next LineRuns call.
        if (key < 0) {
            RectangleRow(y);
            return &row_;
        }
        // Looked up at every line: renderers may share the cache.
        std::vector<std::vector<ColourRun>>& rows = cache_->Rows(w_, sheet_);
        // Grows the table so the key can index it. New rows are empty, which marks them as not yet
        // drawn.
        if (size_t(key) >= rows.size())
            rows.resize(size_t(key) + 1);
        std::vector<ColourRun>& runs = rows[size_t(key)];
        // SampleRow always leaves at least one run, so a row is drawn once and then reused.
        // Passing -1 below the page makes SampleRow fill the row with white.
        if (runs.empty())
            SampleRow(y < length_ ? y : -1, runs);
        return &runs;
    }

    void Line(int j, uint16_t* rgb) override
    {
        int start = 0;
        // Each run paints the pixels from the previous run's end up to its own end. The runs reach
        // w_.pixels, so every pixel of the line gets a value.
        for (const ColourRun& run : *LineRuns(j)) {
            for (int i = start; i < run.end; ++i)
                for (int k = 0; k < 3; ++k)
                    rgb[size_t(i) * 3 + size_t(k)] = uint16_t(run.rgb[k] * 257u);
            start = run.end;
        }
    }

private:
    // Drops a run that would not reach past the previous end and merges one that repeats the last
    // colour. Example: from {5 white}, Append(8, white) gives {8 white}, Append(8, black) is
    // dropped, and Append(10, black) adds {10 black}.
    static void Append(std::vector<ColourRun>& runs, int end, const uint8_t c[3])
    {
        if (end <= (runs.empty() ? 0 : runs.back().end))
            return;
        if (!runs.empty() && std::equal(c, c + 3, runs.back().rgb))
            runs.back().end = end;
        else
            runs.push_back({end, {c[0], c[1], c[2]}});
    }

    // Every pixel of the row at y; y < 0 is below the page (white).
    void SampleRow(double y, std::vector<ColourRun>& runs) const
    {
        for (int i = 0; i < w_.pixels; ++i) {
            uint8_t c[3] = {255, 255, 255};
            // Pixels past onGlass_ stay white without calling ChartPixel.
            if (i < onGlass_ && y >= 0)
                ChartPixel(xs_[size_t(i)], y, sheet_, c);
            Append(runs, i + 1, c);
        }
        // With zero pixels the loop appends nothing. This one run still marks the row as drawn.
        if (runs.empty())
            runs.push_back({0, {255, 255, 255}});
    }

    // A row through the skewed rectangle: white, outline, fill, outline,
    // white. u and v are monotonic in x, so each bound is a partition point.
    void RectangleRow(double y)
    {
        auto first = [&](auto&& before) {
            // Index of the first on-glass pixel for which the predicate no longer holds, or
            // onGlass_ if it holds for all of them. It needs predicates that are true and then
            // false along xs_.
            return int(std::partition_point(xs_.begin(), xs_.begin() + onGlass_, before) - xs_.begin());
        };
        auto uv = [&](double x, bool wantU) {
            double u = 0, v = 0;
            SkewedRectangleUV(x, y, u, v);
            return wantU ? u : v;
        };
        auto span = [&](double halfU, double halfV, int& from, int& to) {
            // The predicates assume u rises and v falls as x grows. from is the first pixel with u
            // > -halfU and v < halfV, and to is the first with u >= halfU or v <= -halfV, so
            // [from, to) is inside both bounds.
            from = std::max(first([&](double x) { return !(uv(x, true) > -halfU); }),
                            first([&](double x) { return !(uv(x, false) < halfV); }));
            to = std::min(first([&](double x) { return uv(x, true) < halfU; }),
                          first([&](double x) { return uv(x, false) > -halfV; }));
            // A row that misses the rectangle gives an empty span that starts at from.
            if (to < from)
                to = from;
        };
        int outerFrom = 0, outerTo = 0, innerFrom = 0, innerTo = 0;
        span(kSkewedRectangleHalfU, kSkewedRectangleHalfV, outerFrom, outerTo);
        span(kSkewedRectangleHalfU - kSkewedRectangleOutline, kSkewedRectangleHalfV - kSkewedRectangleOutline,
             innerFrom, innerTo);
        // Keeps the five ends in non-decreasing order so that Append accepts them. Example: a row
        // that only crosses the outline has an empty inner span, so the fill run is dropped and
        // both black runs merge.
        innerFrom = std::clamp(innerFrom, outerFrom, outerTo);
        innerTo = std::clamp(innerTo, innerFrom, outerTo);
        static const uint8_t kWhite[3] = {255, 255, 255}, kBlack[3] = {0, 0, 0}, kFill[3] = {200, 220, 255};
        row_.clear();
        Append(row_, outerFrom, kWhite);
        Append(row_, innerFrom, kBlack);
        Append(row_, innerTo, kFill);
        Append(row_, outerTo, kBlack);
        // The last white run always reaches the window's end. When outerTo is already there,
        // Append drops it.
        Append(row_, w_.pixels, kWhite);
    }

    RenderWindow w_;
    int length_;
    int sheet_;
    std::vector<double> xs_;
    int onGlass_ = 0;
    std::shared_ptr<ChartRowCache> cache_;   // rows by row key, drawn when first asked
    std::vector<ColourRun> row_;                 // the current rectangle row
};

// The resampler maps device pixels onto the image's own grid. The origin is the window edge
// converted from 1/600 inch to image pixels, and the step is image pixels per device pixel.
// Example: left600 = 1200 at dpi 150 starts at image x 300, and resolutionX 600 gives a step of
// 0.25. It calls Fetch for the source rows it needs.
class ImageRenderer : public PageRenderer {
public:
    ImageRenderer(const RenderWindow& w, std::shared_ptr<const RasterImage> image, int dpi)
        : w_(w), image_(std::move(image)),
          resampler_(ComputeAxisWeights(w.pixels, w.left600 / 600.0 * dpi, double(dpi) / w.resolutionX, image_->width()),
                     ComputeAxisWeights(w.lines, w.top600 / 600.0 * dpi, double(dpi) / w.resolutionY, image_->height()),
                     image_->width(), 3, [this](int k, float* row) { Fetch(k, row); }),
          row_(size_t(std::max(w.pixels, 0)) * 3)
    {
    }

    void Line(int j, uint16_t* rgb) override
    {
        static const float kWhite[3] = {65535.0f, 65535.0f, 65535.0f};
        // Full-scale white goes to the resampler with every row.
        resampler_.Row(j, kWhite, row_.data());
        // Resampled values are rounded to the nearest integer and clamped into 0..65535 before
        // they are narrowed.
        for (size_t i = 0; i < row_.size(); ++i)
            rgb[i] = uint16_t(std::clamp(std::lround(row_[i]), 0L, 65535L));
    }

private:
    void Fetch(int k, float* row) const
    {
        // An image whose channel count isn't 3 gives its channel 0 to all three samples.
        const RasterImage& im = *image_;
        for (int x = 0; x < im.width(); ++x)
            for (int c = 0; c < 3; ++c)
                row[size_t(x) * 3 + size_t(c)] = float(im.sample16(x, k, im.channels() == 3 ? c : 0));
    }

    RenderWindow w_;
    // Must stay declared before resampler_, whose initializer reads the image through image_.
    std::shared_ptr<const RasterImage> image_;
    Resampler resampler_;
    std::vector<float> row_;
};

}  // namespace

std::unique_ptr<PageRenderer> MakeBlankRenderer(const RenderWindow& window)
{
    return std::make_unique<BlankRenderer>(window);
}

std::vector<std::vector<ColourRun>>& ChartRowCache::Rows(const RenderWindow& w, int sheet)
{
    // resolutionX, left600 and pixels fix every pixel centre across the line, so windows that
    // agree on them can share rows.
    auto same = [&](const Entry& e) {
        return e.resolutionX == w.resolutionX && e.left600 == w.left600 && e.pixels == w.pixels;
    };
    auto it = std::find_if(entries_.begin(), entries_.end(), same);
    if (it == entries_.end()) {
        // A handful of window geometries is all a session uses.
        constexpr size_t kKept = 4;
        // The list runs from most to least recently used. When it is full, the least recently used
        // geometry is dropped.
        if (entries_.size() >= kKept)
            entries_.pop_back();
        entries_.insert(entries_.begin(), Entry{w.resolutionX, w.left600, w.pixels, sheet, {}});
    } else if (it != entries_.begin()) {
        // Moves the matching entry to the front and keeps the others in order.
        std::rotate(entries_.begin(), it, it + 1);
    }
    Entry& e = entries_.front();
    // Empties every row from kChartSheetNumberRowKey upward so that LineRuns redraws them for the
    // new sheet.
    if (e.sheet != sheet) {
        // Another sheet: only the sheet number's rows change.
        for (size_t key = kChartSheetNumberRowKey; key < e.rows.size(); ++key)
            e.rows[key].clear();
        e.sheet = sheet;
    }
    return e.rows;
}

std::unique_ptr<PageRenderer> MakeChartRenderer(const RenderWindow& window, int lengthUnits, int sheet,
                                                std::shared_ptr<ChartRowCache> cache)
{
    return std::make_unique<ChartRenderer>(window, lengthUnits, sheet, std::move(cache));
}

std::unique_ptr<PageRenderer> MakeReferenceChartRenderer(const RenderWindow& window, int lengthUnits, int sheet)
{
    return std::make_unique<ReferenceChartRenderer>(window, lengthUnits, sheet);
}

std::unique_ptr<PageRenderer> MakeImageRenderer(const RenderWindow& window, std::shared_ptr<const RasterImage> image,
                                                int dpi)
{
    // A null or empty image falls back to a blank page, so ImageRenderer never reads a missing
    // image.
    if (!image || image->empty())
        return MakeBlankRenderer(window);
    return std::make_unique<ImageRenderer>(window, std::move(image), dpi);
}
