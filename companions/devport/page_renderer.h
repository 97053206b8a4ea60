// Renders what the device's sensor sees through a scan window: lines of
// red-green-blue 16-bit samples at the device resolution, from an image
// original, the test chart or a blank (white) page.
#ifndef K240_DEVPORT_PAGE_RENDERER_H
#define K240_DEVPORT_PAGE_RENDERER_H

#include <cstdint>
#include <memory>

#include "imaging/raster_image.h"

struct RenderWindow {
    int resolutionX = 300;
    int resolutionY = 300;
    int left600 = 0;     // window position, 1/600 inch
    int top600 = 0;
    int pixels = 0;      // pixels per line
    int lines = 0;
};

class PageRenderer {
public:
    virtual ~PageRenderer() = default;
    // Line j (0 .. lines-1) as pixels x 3 samples, 0..65535. Lines are
    // asked in increasing order.
    virtual void Line(int j, uint16_t* rgb) = 0;
};

std::unique_ptr<PageRenderer> MakeBlankRenderer(const RenderWindow& window);
// The chart on a page `lengthUnits` long (1/1200 in); white below it.
std::unique_ptr<PageRenderer> MakeChartRenderer(const RenderWindow& window, int lengthUnits);
// An image original of `dpi` placed at the top-left; the image must outlive
// the renderer.
std::unique_ptr<PageRenderer> MakeImageRenderer(const RenderWindow& window, std::shared_ptr<const RasterImage> image,
                                                int dpi);

#endif
