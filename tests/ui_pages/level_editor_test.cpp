// The level editor of the Image Quality page through its windows: the
// handles dragged with mouse messages on the strips, the fields and the
// drawn handles following, and the histogram drawn from the statistics.
#include <gtest/gtest.h>
#include <windows.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "page_fixture.h"
#include "resources/resource.h"
#include "ui/dialog_messages.h"
#include "ui/level_editor.h"
#include "ui/scan_pages.h"

namespace {

// The midtone positions the handles are known by: 255 - T[g].
TEST(MidtoneHandle, StandsAtTheKnownRows) {
    // Each row pairs a midtone in hundredths of gamma with the handle's place on a 0..255 scale.
    // For example, gamma 1.00 gives 255 x 0.5 = 127.5, which stands at 128, and the two ends of
    // the range give 239 and 0.
    const struct {
        int gamma;
        int fraction;
    } rows[] = {{10, 239}, {11, 237}, {50, 184}, {100, 128}, {200, 65}, {500, 8}, {990, 1}, {1000, 0}};
    for (const auto& row : rows) EXPECT_EQ(MidtoneHandleFraction(row.gamma), row.fraction) << row.gamma;
    // The loop starts at 11 so that g - 1 begins at 10, the smallest gamma in the table. A larger
    // gamma must never put the handle further right, and the ASSERT stops at the first row that
    // breaks this.
    for (int g = 11; g <= 1000; ++g) {
        ASSERT_LE(MidtoneHandleFraction(g), MidtoneHandleFraction(g - 1)) << g;
        // Within 2 of 255 x 0.5^(g / 100), away from the pinned rows' steps.
        if (g >= 100) {
            // Only gammas from 1.00 up are held to the formula. For example, g = 300 gives 255 x
            // 0.125 = 31.875, so the fraction must lie in 30..33.
            EXPECT_NEAR(MidtoneHandleFraction(g), 255.0 * std::pow(0.5, g / 100.0), 2.0) << g;
        }
    }
}

// The rows read as the smallest gamma whose handle stands at or left of the fraction. Fraction 127
// is just past 1.00's 128, so it gives 101, and 64 is past 2.00's 65, so it gives 201. Fractions
// beyond the scale are held at the range ends: -40 gives 1000 and 400 gives 10.
TEST(MidtoneHandle, DraggedFractionGivesTheSmallestGamma) {
    const struct {
        int fraction;
        int midtone;
    } rows[] = {{128, 100}, {127, 101}, {0, 1000}, {255, 10}, {-40, 1000}, {400, 10}, {237, 11}, {64, 201}};
    for (const auto& row : rows) EXPECT_EQ(MidtoneAtFraction(row.fraction), row.midtone) << row.fraction;
}

struct Strips : PageTest {
    void SetUp() override {
        PageTest::SetUp();
        // A colour type, so the page shows the level strips and graph rather than the line-art
        // threshold group.
        settings.imageType = kImageColor24;
    }

    // The graph's rectangle in page coordinates: the strips' scales.
    RECT Graph() const {
        RECT rect;
        GetWindowRect(Item(IDC_QUALITY_GRAPH), &rect);
        // Two POINTs convert both corners of the RECT from screen coordinates (null source) into
        // the page's client coordinates.
        MapWindowPoints(nullptr, page, reinterpret_cast<POINT*>(&rect), 2);
        return rect;
    }
    int InputX(int value) const {
        const RECT g = Graph();
        // Value 0 lands on the graph's first column and 255 on its last (right - 1). On a
        // 256-pixel-wide graph, 128 maps to left + 128.
        return g.left + static_cast<int>(std::lround(value * (g.right - g.left - 1) / 255.0));
    }
    int OutputY(int value) const {
        const RECT g = Graph();
        // Y grows downwards, so 0 sits on the bottom row (bottom - 1) and 255 on the top row.
        return g.bottom - 1 - static_cast<int>(std::lround(value * (g.bottom - g.top - 1) / 255.0));
    }
    // A press at page point (x, y), moves through the steps, the release at
    // the last: as a user drags on the strip.
    void Drag(int strip, POINT from, POINT to, int steps = 4) {
        HWND window = Item(strip);
        // Each point is converted from page coordinates to the strip's client coordinates before
        // sending. The button flag is set for the press and the moves, and cleared for the
        // release, as the real messages carry it.
        auto send = [&](UINT message, POINT at) {
            MapWindowPoints(page, window, &at, 1);
            SendMessageA(window, message, message == WM_LBUTTONUP ? 0 : MK_LBUTTON, MAKELPARAM(at.x, at.y));
        };
        send(WM_LBUTTONDOWN, from);
        for (int i = 1; i <= steps; ++i) {
            // Integer steps along the line. The last step (i == steps) lands exactly on the
            // target, so the release matches the final move.
            send(WM_MOUSEMOVE, POINT{from.x + (to.x - from.x) * i / steps, from.y + (to.y - from.y) * i / steps});
        }
        send(WM_LBUTTONUP, to);
    }
    void DragInput(int fromValue, int toX) {
        // Both ends sit at the strip's vertical middle, so only x varies and the press lands on
        // the handle's row.
        Drag(IDC_QUALITY_INPUT_STRIP, POINT{InputX(fromValue), StripMiddleY()}, POINT{toX, StripMiddleY()});
    }
    int StripMiddleY() const {
        RECT rect;
        GetWindowRect(Item(IDC_QUALITY_INPUT_STRIP), &rect);
        MapWindowPoints(nullptr, page, reinterpret_cast<POINT*>(&rect), 2);
        return (rect.top + rect.bottom) / 2;
    }
    int OutputStripX() const {
        RECT rect;
        GetWindowRect(Item(IDC_QUALITY_OUTPUT_STRIP), &rect);
        MapWindowPoints(nullptr, page, reinterpret_cast<POINT*>(&rect), 2);
        // A column just inside the output strip's left edge. Drags on this strip vary y only, at
        // this x.
        return rect.left + 4;
    }
    // The colour the control draws at page point (x, y): its picture printed
    // into a bitmap, so nothing else on the screen can cover it.
    COLORREF PixelAt(int control, int x, int y) {
        HWND window = Item(control);
        RECT client;
        GetClientRect(window, &client);
        POINT at = {x, y};
        // The page point is converted into the control's client coordinates, which is where the
        // bitmap's pixels are.
        MapWindowPoints(page, window, &at, 1);
        HDC screen = GetDC(window);
        HDC dc = CreateCompatibleDC(screen);
        HBITMAP bitmap = CreateCompatibleBitmap(screen, client.right, client.bottom);
        HGDIOBJ old = SelectObject(dc, bitmap);
        // The control paints its background and picture into the client-sized memory bitmap. A
        // point outside the client area gives CLR_INVALID from GetPixel.
        SendMessageA(window, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc), PRF_CLIENT | PRF_ERASEBKGND);
        const COLORREF colour = GetPixel(dc, at.x, at.y);
        // The old bitmap is selected back first, because a bitmap still selected into a DC cannot
        // be deleted.
        SelectObject(dc, old);
        DeleteObject(bitmap);
        DeleteDC(dc);
        ReleaseDC(window, screen);
        return colour;
    }
    // atoi gives 0 for text that does not start with a number.
    int Number(int control) const { return std::atoi(TextOf(control).c_str()); }
};

struct InputDragCase {
    const char* name;
    LevelRecord start;
    int grabbed;  // value under the press
    int target;   // value the pointer ends over (may be beyond the scale)
    // Selects the one field of the record that the drag should change, so one test body can check
    // every handle.
    int16_t LevelRecord::*moved;
    int control;
    int low;  // the value the drag ends at, within these bounds
    int high;
};

// The start records list input highlight, input shadow, midtone, output shadow, output highlight.
// Each drag must end one step short of the other input handle: 119 under a highlight of 120, 91
// over a shadow of 90. At the scale's ends it stops at 0 or 255.
const InputDragCase kInputDrags[] = {
    {"shadow_right", {255, 0, 100, 0, 255}, 0, 100, &LevelRecord::inputShadow, IDC_QUALITY_INPUT_SHADOW, 99, 101},
    {"highlight_left", {255, 0, 100, 0, 255}, 255, 180, &LevelRecord::inputHighlight, IDC_QUALITY_INPUT_HIGHLIGHT,
     179, 181},
    {"shadow_held_below_highlight", {120, 0, 100, 0, 255}, 0, 250, &LevelRecord::inputShadow,
     IDC_QUALITY_INPUT_SHADOW, 119, 119},
    {"highlight_held_above_shadow", {255, 90, 100, 0, 255}, 255, 5, &LevelRecord::inputHighlight,
     IDC_QUALITY_INPUT_HIGHLIGHT, 91, 91},
    {"shadow_out_of_the_scale", {255, 40, 100, 0, 255}, 40, -80, &LevelRecord::inputShadow, IDC_QUALITY_INPUT_SHADOW,
     0, 0},
    {"highlight_out_of_the_scale", {200, 0, 100, 0, 255}, 200, 400, &LevelRecord::inputHighlight,
     IDC_QUALITY_INPUT_HIGHLIGHT, 255, 255},
    // Shadow and highlight together at the left: the highlight is taken first
    // there, so the pair can be pulled apart.
    {"left_half_takes_the_highlight", {2, 0, 100, 0, 255}, 1, 150, &LevelRecord::inputHighlight,
     IDC_QUALITY_INPUT_HIGHLIGHT, 149, 151},
    {"right_half_takes_the_shadow", {255, 253, 100, 0, 255}, 254, 60, &LevelRecord::inputShadow,
     IDC_QUALITY_INPUT_SHADOW, 59, 61},
};

class InputDragTest : public Strips, public ::testing::WithParamInterface<InputDragCase> {};

TEST_P(InputDragTest, TheHandleMovesHeldBetweenItsNeighbours) {
    const InputDragCase& c = GetParam();
    // Channel 0 is the default level channel. The record is set before Open so the page shows it
    // from the start.
    settings.levels[0] = c.start;
    Open(CreateImageQualityPage);
    const RECT g = Graph();
    // Targets beyond the scale are placed that many pixels outside the graph. -80 becomes g.left -
    // 80, and 400 becomes g.right + 145.
    const int toX = c.target < 0 ? g.left + c.target : (c.target > 255 ? g.right + c.target - 255 : InputX(c.target));
    DragInput(c.grabbed, toX);
    // The bounds allow one unit of rounding between pixel columns and values.
    const int value = settings.levels[0].*c.moved;
    EXPECT_GE(value, c.low);
    EXPECT_LE(value, c.high);
    EXPECT_EQ(Number(c.control), value);
    // Shadow stays strictly below highlight whatever the drag did.
    EXPECT_LT(settings.levels[0].inputShadow, settings.levels[0].inputHighlight);
    EXPECT_GE(gPreviewMessages.Of(UM_REPROCESS), 2) << "the preview follows the drag and gets its end";
}

INSTANTIATE_TEST_SUITE_P(Quality, InputDragTest, ::testing::ValuesIn(kInputDrags),
                         [](const ::testing::TestParamInfo<InputDragCase>& info) { return info.param.name; });

TEST_F(Strips, TheDrawnHandlesFollowTheDrag) {
    Open(CreateImageQualityPage);
    DragInput(0, InputX(100));
    const int shadow = settings.levels[0].inputShadow;
    RECT strip;
    GetWindowRect(Item(IDC_QUALITY_INPUT_STRIP), &strip);
    MapWindowPoints(nullptr, page, reinterpret_cast<POINT*>(&strip), 2);
    const int y = strip.top + 6;  // inside the triangles, under their apex
    // The shadow now draws black at its new value, and the highlight still draws white at 255. The
    // shadow's old place at 0 shows only the button face, so the moved handle left nothing behind.
    EXPECT_EQ(PixelAt(IDC_QUALITY_INPUT_STRIP, InputX(shadow), y), RGB(0, 0, 0));
    EXPECT_EQ(PixelAt(IDC_QUALITY_INPUT_STRIP, InputX(255), y), RGB(255, 255, 255));
    EXPECT_EQ(PixelAt(IDC_QUALITY_INPUT_STRIP, InputX(0), y), GetSysColor(COLOR_BTNFACE));
}

TEST_F(Strips, TheMidtoneHandleGivesItsGamma) {
    Open(CreateImageQualityPage);
    // The midtone of 1.00 stands half way; dragged towards the shadow the
    // gamma grows, towards the highlight it shrinks, held in 0.10..10.00.
    const int middle = InputX(128);
    // Each drag starts where the previous one left the handle. From 128 to about 64 should give
    // about 2.01. At 250 the fraction is past 239, so 0.10. Thirty pixels left of the scale gives
    // 10.00. Back at 128 gives about 1.00.
    const struct {
        int toX;
        int low;
        int high;
    } drags[] = {{InputX(64), 190, 215}, {InputX(250), 10, 10}, {InputX(0) - 30, 1000, 1000}, {InputX(128), 99, 101}};
    // The default midtone of 100 stands at fraction 128, the middle of the strip.
    int at = middle;
    for (const auto& drag : drags) {
        Drag(IDC_QUALITY_INPUT_STRIP, POINT{at, StripMiddleY()}, POINT{drag.toX, StripMiddleY()});
        const int midtone = settings.levels[0].midtone;
        EXPECT_GE(midtone, drag.low) << drag.toX;
        EXPECT_LE(midtone, drag.high) << drag.toX;
        char shown[16];
        // The field shows hundredths with two decimals: 201 reads "2.01", and 1000 reads "10.00".
        std::snprintf(shown, sizeof shown, "%d.%02d", midtone / 100, midtone % 100);
        EXPECT_EQ(TextOf(IDC_QUALITY_MIDTONE), shown);
        // The next press is placed on the handle's new place, scaling its 0..255 fraction onto the
        // strip's pixels. For example, midtone 1000 gives fraction 0, which is InputX(0).
        at = InputX(0) + (InputX(255) - InputX(0)) * MidtoneHandleFraction(midtone) / 255;
    }
}

TEST_F(Strips, OutputHandlesMoveAndStayApart) {
    // Channel 2 is chosen, so only levels[2] may change.
    settings.levelChannel = 2;
    Open(CreateImageQualityPage);
    const int x = OutputStripX();
    Drag(IDC_QUALITY_OUTPUT_STRIP, POINT{x, OutputY(0)}, POINT{x, OutputY(60)});
    EXPECT_NEAR(settings.levels[2].outputShadow, 60, 1);
    EXPECT_EQ(Number(IDC_QUALITY_OUTPUT_SHADOW), settings.levels[2].outputShadow);
    // The highlight is dragged from 255 to 40, below the shadow of about 60, so it must stop one
    // above the shadow.
    Drag(IDC_QUALITY_OUTPUT_STRIP, POINT{x, OutputY(255)}, POINT{x, OutputY(0) + 40});
    EXPECT_EQ(settings.levels[2].outputHighlight, settings.levels[2].outputShadow + 1);
    EXPECT_EQ(Number(IDC_QUALITY_OUTPUT_HIGHLIGHT), settings.levels[2].outputHighlight);
    EXPECT_EQ(settings.levels[0].outputShadow, 0) << "only the chosen channel changes";
}

TEST_F(Strips, APressAwayFromTheHandlesMovesNothing) {
    Open(CreateImageQualityPage);
    const LevelRecord before = settings.levels[0];
    // Value 60 lies away from all three handles: shadow 0, midtone at 128 and highlight 255.
    DragInput(60, InputX(200));
    EXPECT_EQ(settings.levels[0].inputShadow, before.inputShadow);
    EXPECT_EQ(settings.levels[0].inputHighlight, before.inputHighlight);
    EXPECT_EQ(settings.levels[0].midtone, before.midtone);
    // A press that took no handle must leave no mouse capture behind.
    EXPECT_EQ(GetCapture(), nullptr);
}

TEST_F(Strips, TypingThenDraggingLeavesOneValue) {
    Open(CreateImageQualityPage);
    // The drag below then takes the highlight handle while the shadow field still holds text that
    // Enter has not committed.
    Type(IDC_QUALITY_INPUT_SHADOW, "40");  // typed, not yet committed
    DragInput(255, InputX(200));
    // The typed 40 is in the settings after the drag, so starting the drag did not lose it.
    EXPECT_EQ(settings.levels[0].inputShadow, 40);
    EXPECT_EQ(TextOf(IDC_QUALITY_INPUT_SHADOW), "40");
    const int highlight = settings.levels[0].inputHighlight;
    EXPECT_EQ(Number(IDC_QUALITY_INPUT_HIGHLIGHT), highlight);
    // Validation commits the fields again. It must keep the typed shadow and must not overwrite
    // the dragged highlight with older text.
    EXPECT_EQ(Validate(), 1);
    EXPECT_EQ(settings.levels[0].inputShadow, 40);
    EXPECT_EQ(settings.levels[0].inputHighlight, highlight);
}

TEST_F(Strips, TheGraphShowsTheChannelsHistogram) {
    settings.imageType = kImageColor48;  // no level curve over the histogram
    settings.levelChannel = 1;
    // All other bins stay zero from DefaultSettings, so bin 40 sets the scale.
    settings.channelStatistics[1].bins[40] = 1000;   // the largest: full height
    settings.channelStatistics[1].bins[200] = 500;   // half height
    Open(CreateImageQualityPage);
    InvalidateRect(Item(IDC_QUALITY_GRAPH), nullptr, FALSE);
    const RECT g = Graph();
    const int width = g.right - g.left;
    const int height = g.bottom - g.top;
    // Bin i fills the columns from i x width / 256 up to (i + 1) x width / 256.
    auto column = [&](int bin) { return g.left + bin * width / 256; };
    const COLORREF red = RGB(255, 0, 0);
    const COLORREF face = GetSysColor(COLOR_BTNFACE);
    // Bin 40 fills from the top row to the bottom row. Bin 200's half-height bar covers a point a
    // quarter up from the bottom but not one a quarter down from the top. The empty bin 120 shows
    // only the face. Channel 1's bars are expected in red.
    EXPECT_EQ(PixelAt(IDC_QUALITY_GRAPH, column(40), g.top + 1), red);
    EXPECT_EQ(PixelAt(IDC_QUALITY_GRAPH, column(40), g.bottom - 1), red);
    EXPECT_EQ(PixelAt(IDC_QUALITY_GRAPH, column(200), g.bottom - height / 4), red);
    EXPECT_EQ(PixelAt(IDC_QUALITY_GRAPH, column(200), g.top + height / 4), face);
    EXPECT_EQ(PixelAt(IDC_QUALITY_GRAPH, column(120), g.bottom - 1), face);
}

TEST_F(Strips, TheGraphDrawsTheLevelCurve) {
    settings.levels[0] = LevelRecord{255, 0, 100, 0, 255};  // the identity: the diagonal
    Open(CreateImageQualityPage);
    const RECT g = Graph();
    const int width = g.right - g.left;
    const int height = g.bottom - g.top;
    // On a 256 x 256 graph this is column 127 and row bottom - 1 - 127, which is where the
    // identity curve crosses value 127.
    EXPECT_EQ(PixelAt(IDC_QUALITY_GRAPH, g.left + (width - 1) / 2, g.bottom - 1 - (height - 1) * 127 / 255),
              RGB(0, 0, 0));
    // A quarter across and near the top lies far above the diagonal, where only background is
    // drawn.
    EXPECT_EQ(PixelAt(IDC_QUALITY_GRAPH, g.left + width / 4, g.top + 2), GetSysColor(COLOR_BTNFACE));
}

TEST_F(Strips, TheCursorShowsWhereAHandleCanBeTaken) {
    Open(CreateImageQualityPage);
    HWND strip = Item(IDC_QUALITY_INPUT_STRIP);
    const HCURSOR overHandle = LoadCursorA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(IDC_CURSOR_LEVEL_HANDLE));
    const HCURSOR elsewhere = LoadCursorA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(IDC_CURSOR_SELECT));
    ASSERT_NE(overHandle, nullptr);
    const struct {
        int value;
        HCURSOR expected;
    } places[] = {{0, overHandle}, {60, elsewhere}, {128, overHandle}, {255, overHandle}};
    for (const auto& place : places) {
        POINT at = {InputX(place.value), StripMiddleY()};
        // WM_SETCURSOR carries no coordinates, so the real cursor is first moved onto the point
        // for the strip to read.
        ClientToScreen(page, &at);
        SetCursorPos(at.x, at.y);
        SendMessageA(strip, WM_SETCURSOR, reinterpret_cast<WPARAM>(strip), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
        EXPECT_EQ(GetCursor(), place.expected) << place.value;
    }
}

TEST_F(Strips, LosingTheCaptureEndsTheDrag) {
    Open(CreateImageQualityPage);
    HWND strip = Item(IDC_QUALITY_INPUT_STRIP);
    POINT from = {InputX(0), StripMiddleY()};
    POINT to = {InputX(80), StripMiddleY()};
    MapWindowPoints(page, strip, &from, 1);
    MapWindowPoints(page, strip, &to, 1);
    SendMessageA(strip, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(from.x, from.y));
    EXPECT_EQ(GetCapture(), strip);
    // Taking the capture away sends WM_CAPTURECHANGED to the strip, which must end the drag as a
    // release would.
    ReleaseCapture();  // another window took the mouse
    EXPECT_GE(gPreviewMessages.Of(UM_REPROCESS), 1) << "the end of a drag rebuilds the preview";
    // The button flag is still set on this move, so only the ended drag keeps the shadow at 0.
    SendMessageA(strip, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(to.x, to.y));
    EXPECT_EQ(settings.levels[0].inputShadow, 0) << "a move after the drag ended moves nothing";
    EXPECT_EQ(TextOf(IDC_QUALITY_INPUT_SHADOW), "0");
}

// A stored favourite may hold levels the editor would never make: the page
// shows them with its invariants restored, so no handle starts beyond its
// neighbour.
TEST_F(Strips, ABrokenLevelRecordIsShownWithItsInvariants) {
    // Channel 1 has its highlight below its shadow, a midtone below 0.10 and its output handles
    // crossed. The shadows are kept and the highlights raised to one above them: 201 and 251.
    // Channel 2 has a negative shadow and a midtone above 10.00.
    settings.levels[1] = LevelRecord{100, 200, 5, 250, 20};
    settings.levels[2] = LevelRecord{255, -7, 4000, 0, 255};
    settings.levelChannel = 1;
    Open(CreateImageQualityPage);
    const struct {
        int control;
        const char* shown;
    } fields[] = {{IDC_QUALITY_INPUT_SHADOW, "200"},   {IDC_QUALITY_INPUT_HIGHLIGHT, "201"},
                  {IDC_QUALITY_MIDTONE, "0.10"},       {IDC_QUALITY_OUTPUT_SHADOW, "250"},
                  {IDC_QUALITY_OUTPUT_HIGHLIGHT, "251"}};
    for (const auto& field : fields) EXPECT_EQ(TextOf(field.control), field.shown) << field.control;
    // Channel 2 is not shown, yet its record is repaired in the settings too: the shadow is held
    // at 0 and the midtone at 1000.
    EXPECT_EQ(settings.levels[2].inputShadow, 0);
    EXPECT_EQ(settings.levels[2].midtone, 1000);
}

}  // namespace

