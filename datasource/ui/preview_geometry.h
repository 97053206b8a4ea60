// Where the preview window puts its corner, rulers, view and page, and the
// mapping between area units and client pixels.
#ifndef K240_UI_PREVIEW_GEOMETRY_H
#define K240_UI_PREVIEW_GEOMETRY_H

#include <windows.h>

#include <cstdint>

#include "settings/scan_session.h"

constexpr int32_t kBedWidth = 10199;
constexpr int32_t kGlassLength = 14030;
constexpr int32_t kFeederLength = 16799;

struct PreviewLayout {
    RECT client;
    RECT corner;
    RECT horizontalRuler;
    RECT verticalRuler;
    RECT view;
    RECT page;          // the bed at the current zoom, before scrolling
    int32_t bedLength;  // B: 14030 on the glass, 16799 from the feeder
};

// Bed length of a paper source (2 is the feeder).
int32_t BedLength(int32_t paperSource);

// The layout of a client area of `clientWidth` × `clientHeight` with a ruler
// corner of `cornerWidth` × `cornerHeight`.
PreviewLayout ComputePreviewLayout(int clientWidth, int clientHeight, int cornerWidth, int cornerHeight,
                                   int zoomPercent, int32_t paperSource);

// Width and height of the page at `zoomPercent` for a client `clientWidth` wide.
SIZE PageSize(int clientWidth, int cornerWidth, int zoomPercent, int32_t paperSource);

// Converts between area units and client pixels with the page's mapping,
// scrolled by (scrollX, scrollY). Both directions use the platform's mapping.
class AreaMapping {
public:
    AreaMapping(const PreviewLayout& layout, int scrollX, int scrollY);
    ~AreaMapping();
    AreaMapping(const AreaMapping&) = delete;
    AreaMapping& operator=(const AreaMapping&) = delete;

    POINT ToClient(int32_t x, int32_t y) const;
    POINT ToArea(int x, int y) const;
    RECT ToClient(const AreaRect& area) const;

private:
    HDC dc_;
};

// Sets the same mapping on a drawing context (for drawing in area units).
void SetAreaMapping(HDC dc, const PreviewLayout& layout, int scrollX, int scrollY);

#endif  // K240_UI_PREVIEW_GEOMETRY_H
