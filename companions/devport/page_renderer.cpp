// Blank, chart and image renderers.
#include "devport/page_renderer.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "devport/test_chart.h"
#include "imaging/resampler.h"

namespace {

class BlankRenderer : public PageRenderer {
public:
    explicit BlankRenderer(const RenderWindow& w) : w_(w) {}
    void Line(int, uint16_t* rgb) override { std::fill(rgb, rgb + size_t(w_.pixels) * 3, uint16_t(65535)); }

private:
    RenderWindow w_;
};

class ChartRenderer : public PageRenderer {
public:
    ChartRenderer(const RenderWindow& w, int lengthUnits) : w_(w), length_(lengthUnits) {}
    void Line(int j, uint16_t* rgb) override
    {
        // Samples at pixel centres, in 1/1200 inch.
        const double y = w_.top600 * 2.0 + (j + 0.5) * 1200.0 / w_.resolutionY;
        for (int i = 0; i < w_.pixels; ++i) {
            const double x = w_.left600 * 2.0 + (i + 0.5) * 1200.0 / w_.resolutionX;
            uint8_t c[3] = {255, 255, 255};
            if (x < kGlassWidthUnits && y < length_)
                ChartPixel(x, y, c);
            for (int k = 0; k < 3; ++k)
                rgb[size_t(i) * 3 + size_t(k)] = uint16_t(c[k] * 257u);
        }
    }

private:
    RenderWindow w_;
    int length_;
};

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
        resampler_.Row(j, kWhite, row_.data());
        for (size_t i = 0; i < row_.size(); ++i)
            rgb[i] = uint16_t(std::clamp(std::lround(row_[i]), 0L, 65535L));
    }

private:
    void Fetch(int k, float* row) const
    {
        const RasterImage& im = *image_;
        for (int x = 0; x < im.width(); ++x)
            for (int c = 0; c < 3; ++c)
                row[size_t(x) * 3 + size_t(c)] = float(im.sample16(x, k, im.channels() == 3 ? c : 0));
    }

    RenderWindow w_;
    std::shared_ptr<const RasterImage> image_;
    Resampler resampler_;
    std::vector<float> row_;
};

}  // namespace

std::unique_ptr<PageRenderer> MakeBlankRenderer(const RenderWindow& window)
{
    return std::make_unique<BlankRenderer>(window);
}

std::unique_ptr<PageRenderer> MakeChartRenderer(const RenderWindow& window, int lengthUnits)
{
    return std::make_unique<ChartRenderer>(window, lengthUnits);
}

std::unique_ptr<PageRenderer> MakeImageRenderer(const RenderWindow& window, std::shared_ptr<const RasterImage> image,
                                                int dpi)
{
    if (!image || image->empty())
        return MakeBlankRenderer(window);
    return std::make_unique<ImageRenderer>(window, std::move(image), dpi);
}
