// Storage of RasterImage.
#include "imaging/raster_image.h"

RasterImage::RasterImage(int width, int height, int channels, bool deep)
    : width_(width), height_(height), channels_(channels), deep_(deep)
{
    // A zero or negative width or height leaves both sample vectors empty, so empty() holds and no
    // sample may be read; only the vector chosen by deep is filled with zeros.
    const size_t n = (width > 0 && height > 0) ? size_t(width) * size_t(height) * size_t(channels) : 0;
    if (deep)
        data16_.assign(n, 0);
    else
        data8_.assign(n, 0);
}
