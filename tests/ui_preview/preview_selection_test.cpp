// The selection driven with the mouse: hit tests, drawing a new area, moving
// and resizing it, the rounding to 1/100 inch, zoom and the ruler corner.
#include "ui_preview/preview_fixture.h"

#include "ui/preview_selection.h"

namespace {

// Each edge must be a multiple of 12 bed units, the grid the selection is rounded to.
bool OnGrid(const AreaRect& r)
{
    return r.left % 12 == 0 && r.top % 12 == 0 && r.right % 12 == 0 && r.bottom % 12 == 0;
}

// Points hit up to 5 pixels outside or inside the frame: 305 and 95 still hit, while 306 and 94
// miss. A point near both a horizontal and a vertical edge reports both, as at (298, 103).
TEST(PreviewHitTest, CornersComeBeforeEdgesWithinFivePixels)
{
    const RECT f = {100, 100, 300, 400};
    struct Case {
        POINT p;
        int edges;
    };
    const Case cases[] = {
        {{300, 400}, kEdgeRight | kEdgeBottom}, {{305, 395}, kEdgeRight | kEdgeBottom},
        {{298, 103}, kEdgeRight | kEdgeTop},    {{97, 404}, kEdgeLeft | kEdgeBottom},
        {{100, 100}, kEdgeLeft | kEdgeTop},     {{304, 250}, kEdgeRight},
        {{200, 396}, kEdgeBottom},              {{95, 250}, kEdgeLeft},
        {{200, 105}, kEdgeTop},                 {{306, 250}, 0},
        {{200, 250}, 0},                        {{94, 94}, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(FrameEdgesAt(f, c.p), c.edges) << c.p.x << "," << c.p.y;
}

// Each coordinate is truncated down to a multiple of 12: 11 becomes 0, 10199 becomes 10188 (849 ×
// 12), and 14030 becomes 14028 (1169 × 12).
TEST(PreviewRounding, CoordinatesRoundDownToTwelve)
{
    AreaRect r = {11, 12, 10199, 14030};
    RoundToAreaGrid(&r);
    EXPECT_EQ(r.left, 0);
    EXPECT_EQ(r.top, 12);
    EXPECT_EQ(r.right, 10188);
    EXPECT_EQ(r.bottom, 14028);
}

class PreviewSelectionTest : public PreviewWindowTest {
protected:
    // Each selection test starts from the square area from 2400 to 4800 on both axes.
    void SetUp() override
    {
        PreviewWindowTest::SetUp();
        settings_.area = {2400, 2400, 4800, 4800};
    }
    // The mapping uses scroll positions 0, so this holds only while the view is unscrolled.
    POINT ToArea(POINT p) const { return AreaMapping(Layout(), 0, 0).ToArea(p.x, p.y); }
};

TEST_F(PreviewSelectionTest, DrawingANewAreaFollowsThePointerRounded)
{
    const POINT from = ToClient(6000, 6000), to = ToClient(8400, 9600);
    Drag(from, to);
    // The expected area goes through the same mapping and rounding as the window, so the test does
    // not depend on the page's pixel scale.
    AreaRect expected = {ToArea(from).x, ToArea(from).y, ToArea(to).x, ToArea(to).y};
    RoundToAreaGrid(&expected);
    EXPECT_EQ(settings_.area.left, expected.left);
    EXPECT_EQ(settings_.area.top, expected.top);
    EXPECT_EQ(settings_.area.right, expected.right);
    EXPECT_EQ(settings_.area.bottom, expected.bottom);
    EXPECT_TRUE(OnGrid(settings_.area));
    // The dragged area is reported at least once while it is drawn.
    EXPECT_GT(log_.readouts, 0);
}

TEST_F(PreviewSelectionTest, DrawingUpwardsAndLeftSwapsTheDraggedEdges)
{
    const POINT from = ToClient(8400, 9600), to = ToClient(3000, 3000);
    // The bounds are loose by about 100 units for pixel rounding. Starting at the lower right and
    // ending up-left, the area still comes out with left < right and top < bottom.
    Drag(from, to, 8);
    EXPECT_LT(settings_.area.left, 3100);
    EXPECT_LT(settings_.area.top, 3100);
    EXPECT_GE(settings_.area.right, 8300);
    EXPECT_GE(settings_.area.bottom, 9500);
    EXPECT_TRUE(OnGrid(settings_.area));
}

TEST_F(PreviewSelectionTest, AClickOutsideTheAreaKeepsTheOldArea)
{
    // A click without a drag outside the area leaves the old area as it was.
    Click(ToClient(8000, 10000));
    EXPECT_EQ(settings_.area.left, 2400);
    EXPECT_EQ(settings_.area.top, 2400);
    EXPECT_EQ(settings_.area.right, 4800);
    EXPECT_EQ(settings_.area.bottom, 4800);
}

TEST_F(PreviewSelectionTest, ANewAreaGrowsToTheSmallestSizeAtOnce)
{
    const POINT from = ToClient(6000, 6000);
    // A one-pixel drag still yields at least 480 units on each side; the 12 allowed off covers
    // rounding to the grid.
    Drag(from, {from.x + 1, from.y + 1}, 1);
    EXPECT_GE(settings_.area.right - settings_.area.left, 480 - 12);
    EXPECT_GE(settings_.area.bottom - settings_.area.top, 480 - 12);
}

TEST_F(PreviewSelectionTest, RightEdgeDraggedPastTheLeftStopsHalfAnInchAway)
{
    const POINT edge = ToClient(4800, 3600);
    // The right edge, dragged to 600, stops at 2400 + 480 = 2880, and the other three edges do not
    // move.
    Drag(edge, ToClient(600, 3600), 6);
    EXPECT_EQ(settings_.area.left, 2400);
    EXPECT_EQ(settings_.area.right, 2880);
    EXPECT_EQ(settings_.area.top, 2400);
    EXPECT_EQ(settings_.area.bottom, 4800);
}

TEST_F(PreviewSelectionTest, CornerDragResizesBothSides)
{
    // Grabbing the lower-right corner moves only the right and bottom edges; the 40-unit tolerance
    // covers pixel steps.
    const POINT corner = ToClient(4800, 4800);
    const POINT to = ToClient(7200, 8400);
    Drag(corner, to);
    EXPECT_EQ(settings_.area.left, 2400);
    EXPECT_EQ(settings_.area.top, 2400);
    EXPECT_NEAR(settings_.area.right, 7200, 40);
    EXPECT_NEAR(settings_.area.bottom, 8400, 40);
    EXPECT_TRUE(OnGrid(settings_.area));
}

TEST_F(PreviewSelectionTest, MovingKeepsTheSizeAndStopsAtTheBedsSides)
{
    // The target (2, 2) lies before the page origin at (24, 20), so the move is clamped at the
    // bed's origin while the 2400 size is kept.
    Drag(ToClient(3600, 3600), {2, 2}, 6);
    EXPECT_EQ(settings_.area.left, 0);
    EXPECT_EQ(settings_.area.top, 0);
    EXPECT_EQ(settings_.area.right, 2400);
    EXPECT_EQ(settings_.area.bottom, 2400);

    RECT client;
    GetClientRect(preview_, &client);
    // Dragging far past the client's lower right clamps the area at 10188 and 14028, the bed's
    // limits rounded down to the grid.
    Drag(ToClient(1200, 1200), {client.right + 300, client.bottom + 300}, 6);
    EXPECT_EQ(settings_.area.right, 10188);
    EXPECT_EQ(settings_.area.bottom, 14028);
    EXPECT_EQ(settings_.area.right - settings_.area.left, 2400);
    EXPECT_EQ(settings_.area.bottom - settings_.area.top, 2400);
    EXPECT_TRUE(OnGrid(settings_.area));
}

TEST_F(PreviewSelectionTest, FeederBedReachesFurtherDown)
{
    settings_.paperSource = 2;
    UpdatePreviewScrollBars(preview_);
    RECT client;
    GetClientRect(preview_, &client);
    const POINT bottom = ToClient(3600, 4800);
    Drag(bottom, {bottom.x, client.bottom + 2000}, 4);
    // The feeder bed's 16799 rounds down to 16788 (1399 × 12), since 1400 × 12 = 16800 would pass
    // the bed.
    EXPECT_EQ(settings_.area.bottom, 16788);
}

TEST_F(PreviewSelectionTest, PreviewAreaEdgesResizeThePreviewArea)
{
    // The preview area's right edge lies on the page's right edge.
    const POINT edge = ToClient(kBedWidth, 9000);
    // A drag started on the preview area's edge moves only previewArea.right; the selection's own
    // right edge stays at 4800.
    Drag(edge, ToClient(6000, 9000));
    EXPECT_NEAR(settings_.previewArea.right, 6000, 40);
    EXPECT_EQ(settings_.previewArea.left, 0);
    EXPECT_TRUE(OnGrid(settings_.previewArea));
    EXPECT_EQ(settings_.area.right, 4800);
}

TEST_F(PreviewWindowTest, ZoomInFiveTimesReachesSixHundredThenFallsBackAtEightHundred)
{
    settings_.previewTool = 1;
    const POINT at = ToClient(5000, 7000);
    // Each zoom-in click adds 100 %, so five clicks go from 100 to 600, with one refresh logged
    // per click.
    for (int i = 0; i < 5; ++i) Click(at);
    EXPECT_EQ(settings_.zoomPercent, 600);
    EXPECT_EQ(settings_.previewTool, 1);
    EXPECT_EQ(log_.refreshes, 5);
    EXPECT_TRUE(GetWindowLongA(preview_, GWL_STYLE) & WS_HSCROLL);
    EXPECT_TRUE(GetWindowLongA(preview_, GWL_STYLE) & WS_VSCROLL);
    Click(at);
    Click(at);
    // The two further clicks reach 800, and at 800 the tool falls back to 0.
    EXPECT_EQ(settings_.zoomPercent, 800);
    EXPECT_EQ(settings_.previewTool, 0);
}

TEST_F(PreviewWindowTest, ZoomKeepsTheBedPointUnderThePointer)
{
    settings_.previewTool = 1;
    const POINT at = ToClient(6000, 8000);
    Click(at);
    ASSERT_EQ(settings_.zoomPercent, 200);
    const int sx = GetScrollPos(preview_, SB_HORZ), sy = GetScrollPos(preview_, SB_VERT);
    EXPECT_GT(sx, 0);
    EXPECT_GT(sy, 0);
    // The mapping is rebuilt with the new scroll positions. The point under the unmoved pointer
    // must still be about (6000, 8000), within 60 units.
    const POINT bed = AreaMapping(Layout(), sx, sy).ToArea(at.x, at.y);
    EXPECT_NEAR(bed.x, 6000, 60);
    EXPECT_NEAR(bed.y, 8000, 60);
}

TEST_F(PreviewWindowTest, ZoomOutStopsAtOneHundredAndHidesTheBars)
{
    settings_.previewTool = 1;
    const POINT at = ToClient(5000, 5000);
    Click(at);
    Click(at);
    settings_.previewTool = 2;
    // Two zoom-in clicks reached 300. Four zoom-out clicks go below 100 if unclamped, but the zoom
    // stops at 100 with the scroll position 0 and no horizontal bar.
    for (int i = 0; i < 4; ++i) Click(ToClient(5000, 5000));
    EXPECT_EQ(settings_.zoomPercent, 100);
    EXPECT_EQ(settings_.previewTool, 0);
    EXPECT_EQ(GetScrollPos(preview_, SB_HORZ), 0);
    EXPECT_FALSE(GetWindowLongA(preview_, GWL_STYLE) & WS_HSCROLL);
}

TEST_F(PreviewWindowTest, ScrollingMovesThePageWithinItsRange)
{
    settings_.previewTool = 1;
    // A click at the bed origin with the zoom tool raises the zoom so there is a range to scroll.
    // The tool is then reset, so later clicks would not zoom.
    Click(ToClient(0, 0));
    settings_.previewTool = 0;
    SendMessageA(preview_, WM_HSCROLL, SB_PAGEDOWN, 0);
    SendMessageA(preview_, WM_HSCROLL, SB_PAGEDOWN, 0);
    SendMessageA(preview_, WM_HSCROLL, SB_PAGEDOWN, 0);
    SCROLLINFO info = {};
    info.cbSize = sizeof info;
    info.fMask = SIF_ALL;
    ASSERT_TRUE(GetScrollInfo(preview_, SB_HORZ, &info));
    // Three page-downs reach the end. nMax − nPage + 1 is the largest position a scroll bar with
    // that page size takes.
    EXPECT_EQ(info.nPos, info.nMax - static_cast<int>(info.nPage) + 1);
    SendMessageA(preview_, WM_HSCROLL, SB_LINEUP, 0);
    // A line-up steps back by a third of the page size.
    EXPECT_EQ(GetScrollPos(preview_, SB_HORZ), info.nPos - static_cast<int>(info.nPage) / 3);
    // The mapping follows the scroll position.
    EXPECT_EQ(ToClient(0, 0).x, 24 - GetScrollPos(preview_, SB_HORZ));
}

TEST_F(PreviewWindowTest, AClickOnTheRulerCornerPostsItsCommand)
{
    Click({5, 5});
    EXPECT_EQ(log_.cornerCommands, 1);
    // Pressed in the corner, released elsewhere: nothing.
    SendMessageA(preview_, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
    SendMessageA(preview_, WM_LBUTTONUP, 0, MAKELPARAM(200, 200));
    // The corner command is posted, so messages are pumped before the log is read.
    PumpMessages();
    EXPECT_EQ(log_.cornerCommands, 1);
}

// The cursor the window sets where the pointer stands.
HCURSOR CursorAt(HWND window, POINT p)
{
    // The cursor is global, so the real pointer is moved to the point before the window is asked
    // to set the cursor for it.
    POINT screen = p;
    ClientToScreen(window, &screen);
    SetCursorPos(screen.x, screen.y);
    // This imitates the message Windows sends on a mouse move over the client area. GetCursor then
    // returns whatever the window chose.
    SendMessageA(window, WM_SETCURSOR, reinterpret_cast<WPARAM>(window), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
    return GetCursor();
}

TEST_F(PreviewSelectionTest, CursorTellsWhatADragWouldDo)
{
    HINSTANCE self = GetModuleHandleA(nullptr);
    struct Case {
        POINT at;
        HCURSOR cursor;
    };
    // Inside the area means a move, edges and corners mean sizing in their directions, and outside
    // the area the cursor comes from this module's resources by number, changing with the tool.
    const Case cases[] = {
        {ToClient(3600, 3600), LoadCursorA(nullptr, IDC_SIZEALL)},
        {ToClient(4800, 3600), LoadCursorA(nullptr, IDC_SIZEWE)},
        {ToClient(3600, 2400), LoadCursorA(nullptr, IDC_SIZENS)},
        {ToClient(4800, 4800), LoadCursorA(nullptr, IDC_SIZENWSE)},
        {ToClient(4800, 2400), LoadCursorA(nullptr, IDC_SIZENESW)},
        {ToClient(8000, 9000), LoadCursorA(self, MAKEINTRESOURCEA(250))},
    };
    for (const Case& c : cases) EXPECT_EQ(CursorAt(preview_, c.at), c.cursor) << c.at.x << "," << c.at.y;
    settings_.previewTool = 1;
    EXPECT_EQ(CursorAt(preview_, ToClient(8000, 9000)), LoadCursorA(self, MAKEINTRESOURCEA(211)));
    settings_.previewTool = 2;
    EXPECT_EQ(CursorAt(preview_, ToClient(8000, 9000)), LoadCursorA(self, MAKEINTRESOURCEA(210)));
}

TEST_F(PreviewSelectionTest, RulersShowAGuideAtThePointer)
{
    const POINT at = ToClient(6000, 7000);
    const ClientPixels before = PaintedClient(preview_);
    // One mouse move over the view, then a fresh paint to compare against the paint before it.
    SendMessageA(preview_, WM_MOUSEMOVE, 0, MAKELPARAM(at.x, at.y));
    const ClientPixels after = PaintedClient(preview_);
    // A guide on the horizontal ruler at x and on the vertical one at y, nowhere else.
    EXPECT_NE(after.At(at.x, 3), before.At(at.x, 3));
    EXPECT_NE(after.At(3, at.y), before.At(3, at.y));
    EXPECT_EQ(after.At(at.x + 3, 3), before.At(at.x + 3, 3));
    EXPECT_EQ(after.At(3, at.y + 3), before.At(3, at.y + 3));
}

}  // namespace
