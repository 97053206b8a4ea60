// Where the page, rulers and corner stand, the mapping of the bed onto the
// page, and what the rulers and corner show.
#include "ui_preview/preview_fixture.h"

#include "ui/preview_rulers.h"

namespace {

struct PageCase {
    int clientWidth;
    int zoom;
    int32_t paperSource;
    LONG width;
    LONG height;
};

// A = client width - corner (24) - 6, X = 0.98 A; width trunc(X) and height
// trunc(X × L / 215.9), both times the zoom.
const PageCase kPages[] = {
    {438, 100, 0, 399, 542},  {438, 100, 2, 399, 650},  {438, 200, 0, 798, 1084},
    {438, 800, 2, 3192, 5200}, {300, 100, 0, 264, 359}, {600, 300, 2, 1674, 2724},
};

// Width and height are truncated before the zoom is applied, so at 200 % the width is 399 × 2 =
// 798 and not trunc(399.84 × 2) = 799; for client width 300, A = 300 − 24 − 6 = 270 and X = 264.6,
// giving 264.
TEST(PreviewGeometry, PageSizeFollowsTheClientWidthZoomAndBed)
{
    for (const PageCase& c : kPages) {
        // The 24 passed here is the corner width that the table's formula subtracts.
        const SIZE size = PageSize(c.clientWidth, 24, c.zoom, c.paperSource);
        EXPECT_EQ(size.cx, c.width) << c.clientWidth << " " << c.zoom << " " << c.paperSource;
        EXPECT_EQ(size.cy, c.height) << c.clientWidth << " " << c.zoom << " " << c.paperSource;
    }
}

// The arguments are client width 438, client height 600, a 24 × 20 corner, zoom 100 and paper
// source 0. The corner takes the top-left cell, the horizontal ruler runs from x 24 to 438 across
// the top 20 rows, and the vertical ruler runs from y 20 to 600 down the left 24 columns. Both the
// view and the page start at the corner's bottom-right.
TEST(PreviewGeometry, LayoutSplitsTheClientAroundTheCorner)
{
    const PreviewLayout l = ComputePreviewLayout(438, 600, 24, 20, 100, 0);
    EXPECT_EQ(l.corner.right, 24);
    EXPECT_EQ(l.corner.bottom, 20);
    EXPECT_EQ(l.horizontalRuler.left, 24);
    EXPECT_EQ(l.horizontalRuler.right, 438);
    EXPECT_EQ(l.horizontalRuler.bottom, 20);
    EXPECT_EQ(l.verticalRuler.top, 20);
    EXPECT_EQ(l.verticalRuler.bottom, 600);
    EXPECT_EQ(l.verticalRuler.right, 24);
    EXPECT_EQ(l.view.left, 24);
    EXPECT_EQ(l.view.top, 20);
    EXPECT_EQ(l.page.left, 24);
    EXPECT_EQ(l.page.top, 20);
    // The bed length depends only on the paper source: 14030 for source 0 and 16799 for source 2.
    EXPECT_EQ(l.bedLength, 14030);
    EXPECT_EQ(ComputePreviewLayout(438, 600, 24, 20, 100, 2).bedLength, 16799);
}

// In every case labelStep ÷ labelSpacing stays the same for a unit at any zoom, so labels sit
// closer together as the zoom grows while their values keep their meaning. For unit 2, 50/2360 =
// 20/944 = 10/472. For unit 3, 600 per 2400 is 300 per 1200, the 300 passed to RulerScaleFor.
TEST(PreviewGeometry, RulerScalesByUnitAndZoom)
{
    struct Case {
        int unit, zoom;
        RulerScale scale;
    };
    const Case cases[] = {
        {0, 100, {1200, 1200, 1}},  {1, 100, {472, 2360, 5}},  {1, 300, {472, 472, 1}},
        {2, 100, {472, 2360, 50}},  {2, 200, {472, 944, 20}},  {2, 400, {472, 472, 10}},
        {3, 100, {1200, 2400, 600}}, {3, 200, {1200, 1200, 300}}, {4, 100, {1200, 1200, 6}},
        {5, 100, {1200, 2400, 144}}, {5, 500, {1200, 1200, 72}},
    };
    for (const Case& c : cases) {
        const RulerScale s = RulerScaleFor(c.unit, c.zoom, 300);
        EXPECT_EQ(s.unitLength, c.scale.unitLength) << c.unit << "@" << c.zoom;
        EXPECT_EQ(s.labelSpacing, c.scale.labelSpacing) << c.unit << "@" << c.zoom;
        EXPECT_EQ(s.labelStep, c.scale.labelStep) << c.unit << "@" << c.zoom;
    }
}

// The page origin sits just past the corner at (24, 20), and the far bed corner sits one page size
// further on.
TEST_F(PreviewWindowTest, BedCornersMapOntoThePageCorners)
{
    RECT client;
    GetClientRect(preview_, &client);
    const SIZE page = PageSize(client.right, 24, 100, 0);
    const POINT topLeft = ToClient(0, 0);
    const POINT bottomRight = ToClient(kBedWidth, kGlassLength);
    EXPECT_EQ(topLeft.x, 24);
    EXPECT_EQ(topLeft.y, 20);
    EXPECT_EQ(bottomRight.x, 24 + page.cx);
    EXPECT_EQ(bottomRight.y, 20 + page.cy);
    // Both directions use the same mapping.
    const POINT back = AreaMapping(Layout(), 0, 0).ToArea(bottomRight.x, bottomRight.y);
    // The 30-unit tolerance allows for rounding to whole pixels, since at 100 % one page pixel
    // spans many bed units.
    EXPECT_NEAR(back.x, kBedWidth, 30);
    EXPECT_NEAR(back.y, kGlassLength, 30);
}

TEST_F(PreviewWindowTest, WholeGlassFitsWithoutScrollBarsAtOneHundredPercent)
{
    const LONG style = GetWindowLongA(preview_, GWL_STYLE);
    EXPECT_FALSE(style & WS_HSCROLL);
    EXPECT_FALSE(style & WS_VSCROLL);
}

// The feeder bed makes the page taller than the view, so only the vertical bar appears; the width
// still fits.
TEST_F(PreviewWindowTest, FeederBedIsLongerAndScrollsAtOneHundredPercent)
{
    settings_.paperSource = 2;
    // The setting is changed directly in the settings, so the bars are recomputed before they are
    // checked.
    UpdatePreviewScrollBars(preview_);
    const PreviewLayout l = Layout();
    EXPECT_EQ(l.bedLength, 16799);
    EXPECT_GT(l.page.bottom - l.page.top, l.view.bottom - l.view.top);
    EXPECT_TRUE(GetWindowLongA(preview_, GWL_STYLE) & WS_VSCROLL);
    EXPECT_FALSE(GetWindowLongA(preview_, GWL_STYLE) & WS_HSCROLL);
}

// This uses a threshold rather than exact black, so near-black pixels of ticks and labels count as
// drawn.
bool Dark(COLORREF c) { return GetRValue(c) < 64 && GetGValue(c) < 64 && GetBValue(c) < 64; }

TEST_F(PreviewWindowTest, RulersShowTicksAndDigitLabelsAndTheCornerItsUnit)
{
    const ClientPixels p = PaintedClient(preview_);
    ASSERT_GT(p.width, 100);
    const PreviewLayout l = Layout();
    // Long tick at one inch: black, with white beside it, rising from the lower edge.
    const int inch = ToClient(1200, 0).x;
    // Two rows above the ruler's lower edge, inside the tick but below the labels.
    EXPECT_TRUE(Dark(p.At(inch, l.horizontalRuler.bottom - 2)));
    // White one pixel to the right shows that the tick is a single column wide.
    EXPECT_EQ(p.At(inch + 1, l.horizontalRuler.bottom - 2), RGB(255, 255, 255));
    // Pixels at 100 %: the label "600" centred over two inches, above the ticks.
    const int label = ToClient(2400, 0).x;
    // This counts dark pixels in a 19-column window centred on the label, over rows that stop 6
    // above the ruler's bottom so that ticks are left out.
    int dark = 0;
    for (int x = label - 9; x <= label + 9; ++x)
        for (int y = 0; y < l.horizontalRuler.bottom - 6; ++y) dark += Dark(p.At(x, y));
    EXPECT_GT(dark, 20);
    // Nothing drawn between labels.
    const int between = ToClient(3600, 0).x;
    int stray = 0;
    // The position 3600 lies midway between the labels at 2400 and 4800, and the rows stop one
    // higher than the label window so the tick there is not counted.
    for (int y = 0; y < l.horizontalRuler.bottom - 7; ++y) stray += Dark(p.At(between, y));
    EXPECT_EQ(stray, 0);
    // Vertical ruler: a label "600" stacked at two inches down.
    const int vlabel = ToClient(0, 2400).y;
    dark = 0;
    // The stacked label is taller than it is wide, so the window spans 25 rows but only the
    // columns left of the ticks.
    for (int y = vlabel - 12; y <= vlabel + 12; ++y)
        for (int x = 0; x < l.verticalRuler.right - 6; ++x) dark += Dark(p.At(x, y));
    EXPECT_GT(dark, 20);
    // Corner: the unit picture "px" inside its frame.
    dark = 0;
    // The window is inset 2 pixels inside the 24 × 20 corner so that the frame itself is not
    // counted as the unit picture.
    for (int y = 2; y < 18; ++y)
        for (int x = 2; x < 22; ++x) dark += Dark(p.At(x, y));
    EXPECT_GT(dark, 8);
}

TEST_F(PreviewWindowTest, ViewIsWhiteBeforeAnyPreview)
{
    const ClientPixels p = PaintedClient(preview_);
    // (5000, 5000) lies well inside the bed, away from any frame the view might draw.
    const POINT c = ToClient(5000, 5000);
    EXPECT_EQ(p.At(c.x, c.y), RGB(255, 255, 255));
}

}  // namespace
