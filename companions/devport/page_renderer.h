// Renders what the device's sensor sees through a scan window: lines of
// red-green-blue 16-bit samples at the device resolution, from an image
// original, the test chart or a blank (white) page.
#ifndef K240_DEVPORT_PAGE_RENDERER_H
#define K240_DEVPORT_PAGE_RENDERER_H

#include <cstdint>
#include <memory>
#include <vector>

#include "imaging/raster_image.h"

struct RenderWindow {
    int resolutionX = 300;
    int resolutionY = 300;
    int left600 = 0;     // window position, 1/600 inch
    int top600 = 0;
    int pixels = 0;      // pixels per line
    int lines = 0;
};

// Pixels up to `end` (from the previous run's end) in one 8-bit colour.
struct ColourRun {
    int end;
    uint8_t rgb[3];
};

class PageRenderer {
public:
    virtual ~PageRenderer() = default;
    // Line j (0 .. lines-1) as pixels x 3 samples, 0..65535. Lines are
    // asked in increasing order.
    virtual void Line(int j, uint16_t* rgb) = 0;
    // Lines with the same key >= 0 are identical; -1: a line of its own.
    virtual int LineKey(int) { return -1; }
    // Line j as runs of 8-bit colours (sample = colour x 257) covering every
    // pixel, or null when this renderer has none. Valid until the next call.
    virtual const std::vector<ColourRun>* LineRuns(int) { return nullptr; }
};

// Chart rows already drawn, kept from page to page for the same resolution
// and pixel positions across the line (the simulator keeps one per load).
class ChartRowCache {
public:
    // The rows (runs by row key) for pixel centres of `w`; `sheet` selects
    // the sheet number rows. Valid until the next call.
    std::vector<std::vector<ColourRun>>& Rows(const RenderWindow& w, int sheet);

private:
    struct Entry {
        int resolutionX, left600, pixels, sheet;
        std::vector<std::vector<ColourRun>> rows;
    };
    std::vector<Entry> entries_;   // the most recent first
};

std::unique_ptr<PageRenderer> MakeBlankRenderer(const RenderWindow& window);
// The chart on a page `lengthUnits` long (1/1200 in); white below it. A
// feeder sheet carries its number `sheet` (> 0). Identical rows are drawn
// once and every line comes as runs.
std::unique_ptr<PageRenderer> MakeChartRenderer(const RenderWindow& window, int lengthUnits, int sheet = 0,
                                                std::shared_ptr<ChartRowCache> cache = nullptr);
// The same chart sampled at every pixel: the reference for the one above.
std::unique_ptr<PageRenderer> MakeReferenceChartRenderer(const RenderWindow& window, int lengthUnits, int sheet = 0);
// An image original of `dpi` placed at the top-left; the image must outlive
// the renderer.
std::unique_ptr<PageRenderer> MakeImageRenderer(const RenderWindow& window, std::shared_ptr<const RasterImage> image,
                                                int dpi);

#endif
