// Layout of the preview window and the area-unit mapping of its page.
#include "ui/preview_geometry.h"

namespace {

// Page height per page width: the bed length over its width (1/215.9 per
// unit of L), L for the glass and for the longer feeder bed.
constexpr double kGlassL = 293.18;
// Only the two bed values of L and the per-L factor feed PageSize.
constexpr double kFeederL = 351.0428239486814;
constexpr double kPerL = 9.8 * 0.00047262999688064196;

}  // namespace

// Any source other than 2 uses the glass length.
int32_t BedLength(int32_t paperSource) { return paperSource == 2 ? kFeederLength : kGlassLength; }

SIZE PageSize(int clientWidth, int cornerWidth, int zoomPercent, int32_t paperSource)
{
    // The page width is 98% of the client width left after the corner and 6 more pixels. For
    // example, client 600 and corner 20 give a = 574 and x = 562.52. At 100% zoom that makes cx
    // 562 and cy about 763.
    const double a = clientWidth - cornerWidth - 6;
    const double x = 0.98 * a;
    const double l = paperSource == 2 ? kFeederL : kGlassL;
    SIZE size;
    // Truncation to whole pixels happens before the zoom is applied. At 200%, the width above
    // becomes 562 × 200 / 100 = 1124.
    size.cx = static_cast<LONG>(static_cast<long long>(x) * zoomPercent / 100);
    size.cy = static_cast<LONG>(static_cast<long long>(x * l * kPerL) * zoomPercent / 100);
    // The page size is at least 1 × 1.
    if (size.cx < 1) size.cx = 1;
    if (size.cy < 1) size.cy = 1;
    return size;
}

PreviewLayout ComputePreviewLayout(int clientWidth, int clientHeight, int cornerWidth, int cornerHeight,
                                   int zoomPercent, int32_t paperSource)
{
    PreviewLayout l;
    SetRect(&l.client, 0, 0, clientWidth, clientHeight);
    SetRect(&l.corner, 0, 0, cornerWidth, cornerHeight);
    SetRect(&l.horizontalRuler, cornerWidth, 0, clientWidth, cornerHeight);
    SetRect(&l.verticalRuler, 0, cornerHeight, cornerWidth, clientHeight);
    SetRect(&l.view, cornerWidth, cornerHeight, clientWidth, clientHeight);
    const SIZE page = PageSize(clientWidth, cornerWidth, zoomPercent, paperSource);
    SetRect(&l.page, cornerWidth, cornerHeight, cornerWidth + page.cx, cornerHeight + page.cy);
    l.bedLength = BedLength(paperSource);
    return l;
}

void SetAreaMapping(HDC dc, const PreviewLayout& layout, int scrollX, int scrollY)
{
    // The anisotropic mode stretches the bed's area units (kBedWidth across, bedLength down) onto
    // the page's pixel size. The viewport origin moves with the scroll.
    SetMapMode(dc, MM_ANISOTROPIC);
    SetWindowOrgEx(dc, 0, 0, nullptr);
    SetWindowExtEx(dc, kBedWidth, layout.bedLength, nullptr);
    SetViewportOrgEx(dc, layout.page.left - scrollX, layout.page.top - scrollY, nullptr);
    SetViewportExtEx(dc, layout.page.right - layout.page.left, layout.page.bottom - layout.page.top, nullptr);
}

AreaMapping::AreaMapping(const PreviewLayout& layout, int scrollX, int scrollY)
    : dc_(CreateCompatibleDC(nullptr))
{
    if (dc_) SetAreaMapping(dc_, layout, scrollX, scrollY);
}

AreaMapping::~AreaMapping()
{
    if (dc_) DeleteDC(dc_);
}

POINT AreaMapping::ToClient(int32_t x, int32_t y) const
{
    POINT p = {x, y};
    if (dc_) LPtoDP(dc_, &p, 1);
    return p;
}

POINT AreaMapping::ToArea(int x, int y) const
{
    POINT p = {x, y};
    if (dc_) DPtoLP(dc_, &p, 1);
    return p;
}

// Only the two corners are mapped, so the rectangle keeps the orientation of the area.
RECT AreaMapping::ToClient(const AreaRect& area) const
{
    const POINT a = ToClient(area.left, area.top);
    const POINT b = ToClient(area.right, area.bottom);
    RECT r = {a.x, a.y, b.x, b.y};
    return r;
}
