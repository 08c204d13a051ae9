// The editing tools through the canvas of a shown window on small rows of
// blank photos: horizon, alignment, brightness, details, blend and crop,
// each with its limits and what it asks of the host.
#include "ToolWindowFixture.h"

#include "docview/AlignMouseHandler.h"
#include "docview/BlendMouseHandler.h"
#include "docview/CropMouseHandler.h"
#include "docview/DetailsMouseHandler.h"
#include "project/PanoramaOptions.h"

#include <QFontMetrics>

#include <cmath>

using namespace kvl;
using namespace tooltest;

namespace {

// An overlap that notes the operations the tools run on it.
class NotingOverlap : public singlerow::Overlap {
public:
    using Overlap::Overlap;
    // Stands in for the real preview without calling the base class, so the tile order can be
    // checked on blank photos.
    void tile_preview(unsigned tile) override { previews.push_back(int(tile)); }
    // The cursor is sampled while the blend runs, because by the time the test regains control the
    // tool has put it back. overrideCursor() returns null when no override is set, so that is
    // tested before the shape.
    void manual_overlap_blend() override
    {
        ++blends;
        const QCursor* c = QGuiApplication::overrideCursor();
        waitCursor = c && c->shape() == Qt::WaitCursor;
    }
    std::vector<int> previews;
    int blends = 0;
    bool waitCursor = false;
};

class Horizon : public ToolWindow {
protected:
    void SetUp() override
    {
        ToolWindow::SetUp();
        addImages({400, 400}, 300); // 800 x 300
        enter(kEditHorizon, 0);
        // A click moves the horizon just when this flag is set, so the tests start with it on.
        config().verticalCentreSet = true;
        config().verticalCentre = 0.5;
    }
    _panoconfig& config() { return w->project->options.config; }
};

// The row is divided by the height of 300, so 75 gives 0.25. Rows above and below the panorama, -5
// and 500, end at 0 and 1.
TEST_F(Horizon, AClickMarksTheRowClampedIntoThePanorama)
{
    const struct {
        int y;
        double horizon;
    } cases[] = {{-5, 0.0}, {500, 1.0}, {150, 0.5}, {75, 0.25}};
    for (const auto& c : cases) {
        click({100, c.y});
        EXPECT_DOUBLE_EQ(config().verticalCentre, c.horizon) << c.y;
    }
}

TEST_F(Horizon, WithTheFlagClearTheBandIsRepaintedAndNothingChanges)
{
    config().verticalCentreSet = false;
    // A value the click would change visibly: row 200 of 300 would give about 0.67.
    config().verticalCentre = 0.3;
    const int before = painted.paints;
    click({100, 200});
    EXPECT_DOUBLE_EQ(config().verticalCentre, 0.3);
    EXPECT_GT(painted.paints, before);
}

TEST_F(Horizon, TheDirtyBandHoldsBothLinesAndTheLabel)
{
    // Both rows equal: the line at row 149 of 300 stays there for a press
    // on row 150 (trunc(299 x 0.5)).
    _trect dirty;
    // Called on the tool itself, since the canvas helpers do not hand back the dirty rectangle.
    // The right edge is 801, one past the 800 pixels of the row; the band reaches 3 above the line
    // and 2 plus the label height below it.
    w->tool->ButtonDown(100, 150, dirty, 4, 1);
    const int font = w->renderer->labelHeight();
    EXPECT_EQ(dirty.left, 0);
    EXPECT_EQ(dirty.right, 801);
    EXPECT_EQ(dirty.top, 149 - 3);
    EXPECT_EQ(dirty.bottom, 149 + 2 + font);
    // Guards the check above: with a label height of 0 the bottom edge would say nothing about the
    // label.
    EXPECT_GT(font, 0);
}

TEST_F(Horizon, WithTheImportDialogOpenEachPressRecomputesTheFieldOfView)
{
    hostLog.importShown = true;
    hostLog.toolboxShown = false;
    // 99 is a marker. Any recomputation replaces it, so the test needs no exact tilt values.
    row()->section.tiltTop = row()->section.tiltBottom = 99.0;
    press({100, 60});
    EXPECT_NE(row()->section.tiltTop, 99.0);
    EXPECT_NE(row()->section.tiltBottom, 99.0);
    EXPECT_EQ(hostLog.importUpdates, 1);
    // A press refreshes the import dialog without counting as a horizon edit; the first drag step
    // does both.
    EXPECT_EQ(hostLog.horizonEdits, 0);
    drag({100, 90});
    EXPECT_EQ(hostLog.importUpdates, 2);
    EXPECT_EQ(hostLog.horizonEdits, 1);
    release({100, 90});

    // With the tool box shown it is the tool box that is refreshed.
    hostLog.toolboxShown = true;
    // The import dialog still counts as shown here, yet its counter stays at 2: the tool box takes
    // precedence.
    click({100, 30});
    EXPECT_EQ(hostLog.importUpdates, 2);
    EXPECT_EQ(hostLog.toolboxUpdates, 1);
}

class Align : public ToolWindow {
protected:
    // Three photos 500 wide, 400 high, overlapping by 100: overlap 0 is
    // x 400..500, overlap 1 x 800..900.
    void SetUp() override
    {
        ToolWindow::SetUp();
        addImages({500, 500, 500}, 400, 100, true);
        enter(kEditAlign, 0);
    }
};

// The press at x 850 lies in overlap 1 and merely asks the host to make it current. The 150 pixel
// drag after it must therefore leave both overlaps at 100.
TEST_F(Align, APressOnAnotherOverlapMakesItCurrentWithoutDragging)
{
    press({850, 200});
    EXPECT_EQ(hostLog.currents, (std::vector<int>{1}));
    drag({700, 200});
    release({700, 200});
    EXPECT_EQ(image(2)->srState.overlapX, 100);
    EXPECT_EQ(image(1)->srState.overlapX, 100);
    press({300, 200}); // on a photo, in no overlap
    EXPECT_EQ(hostLog.currents.size(), 1u);
}

TEST_F(Align, ADragOnTheCurrentOverlapMovesTheRightPhotoAndRepaints)
{
    press({450, 200});
    const int paints = painted.paints;
    drag({440, 205});
    // Ten pixels to the left widen the overlap from 100 to 110. Photo 1 then starts at 500 - 110 =
    // 390, and photo 2 follows at 390 + 500 - 100 = 790 with its own overlap unchanged.
    EXPECT_EQ(image(1)->srState.overlapX, 110);
    EXPECT_EQ(image(1)->srState.overlapY, 5);
    EXPECT_EQ(image(1)->srState.placeX, 390); // laid out again
    EXPECT_EQ(image(2)->srState.placeX, 790);
    EXPECT_GT(painted.paints, paints);
    EXPECT_EQ(hostLog.toolboxUpdates, 1);
    release({440, 205});
    EXPECT_EQ(hostLog.titles, 1);
    EXPECT_FALSE(tool<AlignMouseHandler>()->alignDragging);
}

// Photo width and limits from the settings, the total drag, and the overlap it must end with.
struct LimitCase {
    int width, minOverlap, maxOverlap, maxVert;
    int dx, dy;
    int overlapX, overlapY;
};

class AlignLimits : public ToolWindow, public ::testing::WithParamInterface<LimitCase> {};

TEST_P(AlignLimits, KeepTheOverlapWithinTheSettings)
{
    const LimitCase c = GetParam();
    // The limits are set before the mode is entered and the drag begins, so the whole case runs
    // under them.
    globalConfig.minOverlap = c.minOverlap;
    globalConfig.maxOverlap = c.maxOverlap;
    globalConfig.maxVertOffset = c.maxVert;
    addImages({c.width, c.width}, 1000, 100, true);
    enter(kEditAlign, 0);
    // The middle of the overlap, which covers the last 100 pixels of the first photo, so the press
    // grabs the current overlap.
    const QPoint start(c.width - 50, 300);
    press(start);
    // In steps, as a hand drags, and far beyond the limit.
    for (int k = 1; k <= 20; ++k) drag(start + QPoint(c.dx * k / 20, c.dy * k / 20));
    release(start + QPoint(c.dx, c.dy));
    EXPECT_EQ(image(1)->srState.overlapX, c.overlapX);
    EXPECT_EQ(image(1)->srState.overlapY, c.overlapY);
}

// A drag to the right narrows the overlap, one to the left widens it. A maximum of 40 stops at 400
// of 1000 pixels, while 80 would mean 800 and is held at half the photo, 500. The vertical limit
// of 10 stops at 100 in either direction, and the horizontal overlap keeps its initial 100.
INSTANTIATE_TEST_SUITE_P(Cases, AlignLimits,
                         ::testing::Values(LimitCase{1000, 10, 80, 10, 3000, 0, 17, 0},
                                           // The maximum share, but never more than half a
                                           // photo: no cut takes the drag back later.
                                           LimitCase{1000, 10, 80, 10, -3000, 0, 500, 0},
                                           LimitCase{1000, 10, 40, 10, -3000, 0, 400, 0},
                                           LimitCase{1000, 1, 80, 10, 3000, 0, 11, 0},
                                           LimitCase{1000, 10, 80, 10, 0, 3000, 100, 100},
                                           LimitCase{1000, 10, 80, 10, 0, -3000, 100, -100}));

// The photos lie side by side without overlap, so x 700 falls into photo 2, from 600 to 900. A
// click on the current photo, or at y 400 below the 200 pixel row, must not reach the host. The
// cursor follows the same areas.
TEST_F(ToolWindow, BrightnessAPressOnAnotherPhotoMakesItCurrent)
{
    addImages({300, 300, 300}, 200, 0);
    enter(kEditBrightness, 0);
    click({100, 100}); // the current photo
    click({100, 400}); // below the photos
    EXPECT_TRUE(hostLog.currents.empty());
    click({700, 100});
    EXPECT_EQ(hostLog.currents, (std::vector<int>{2}));
    hover({400, 100});
    EXPECT_EQ(hostLog.cursors.back(), kCursorHand);
    hover({400, 500});
    EXPECT_EQ(hostLog.cursors.back(), kCursorArrow);
}

class Details : public ToolWindow {
protected:
    // Two photos 500 wide, 300 high, overlapping by 150: overlap 0 is
    // x 350..500; three tiles of 40 x 100 in it.
    void SetUp() override
    {
        ToolWindow::SetUp();
        addImages<NotingOverlap>({500, 500}, 300, 150, true);
        // Each entry is a tile rectangle within the overlap and its offset. The third starts at
        // (3, 1), so a drag that set offsets instead of adding to them would show.
        overlap()->tiles = {{{0, 0, 40, 100}, {0, 0}}, {{50, 0, 90, 100}, {0, 0}}, {{100, 0, 140, 100}, {3, 1}}};
        enter(kEditDetails, 0);
        hostLog.thumbnails = 0; // the first layout's
    }
    // The cast holds because SetUp has addImages create the overlaps as NotingOverlap.
    NotingOverlap* overlap() { return static_cast<NotingOverlap*>(row()->overlaps[0]); }
    // Tiles begin 50 apart and are 40 wide, so 20 further is the middle: tile 1 is pressed at
    // (420, 50).
    static QPoint tile(int t) { return {350 + 50 * t + 20, 50}; }
};

TEST_F(Details, CtrlClicksSelectAndADragShiftsEverySelectedTile)
{
    // Clicked out of order on purpose: the selection must come out sorted, with one thumbnail
    // refresh per click.
    for (int t : {2, 0, 1}) click(tile(t), Qt::ControlModifier);
    EXPECT_EQ(overlap()->selectedTiles, (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(hostLog.thumbnails, 3);

    press(tile(1));
    drag(tile(1) + QPoint(5, 2));
    // Offsets run against the mouse, so 5 right and 2 down subtract (5, 2). Tile 2 goes from (3,
    // 1) to (-2, -1).
    EXPECT_EQ(overlap()->tiles[0].offset.x, -5);
    EXPECT_EQ(overlap()->tiles[0].offset.y, -2);
    EXPECT_EQ(overlap()->tiles[2].offset.x, -2);
    EXPECT_EQ(overlap()->tiles[2].offset.y, -1);
    EXPECT_EQ(overlap()->previews, (std::vector<int>{0, 1, 2}));
    release(tile(1) + QPoint(5, 2));
    EXPECT_EQ(overlap()->selectedTiles, (std::vector<int>{0, 1, 2})); // moved: kept

    // Without Ctrl and without a move, the release reduces the selection to the clicked tile.
    click(tile(1));
    EXPECT_EQ(overlap()->selectedTiles, (std::vector<int>{1}));
}

TEST_F(Details, TheDirtyAreaHoldsEachMovedTileWidenedByOne)
{
    overlap()->selectedTiles = {0, 2};
    _trect dirty;
    w->tool->ButtonDown(tile(0).x(), tile(0).y(), dirty, 4, 1);
    // Emptied so that it holds what the move marks, not what the press marked.
    dirty = {};
    w->tool->MouseMove(tile(0).x() + 5, tile(0).y() + 2, dirty, 4);
    // The two moved tiles before and after, united; tile 1 between them is
    // covered only because it lies inside.
    _trect united{10000, 10000, 0, 0};
    for (int t : {0, 2}) {
        // The tiles have already moved, so the old offset is recovered by adding the drag back:
        // for tile 2, (-2, -1) plus (5, 2) is (3, 1) again.
        _tileoffset before = overlap()->tiles[size_t(t)];
        before.offset.x += 5;
        before.offset.y += 2;
        _trect r;
        DisplayProps::tileClipRect(w->view, image(0), image(1), overlap(), &r, before, overlap()->tiles[size_t(t)]);
        // The union starts inverted, with left and top at 10000 and right and bottom at 0, so the
        // first tile's rectangle replaces it entirely.
        united = {std::min(united.left, r.left), std::min(united.top, r.top), std::max(united.right, r.right),
                  std::max(united.bottom, r.bottom)};
    }
    EXPECT_EQ(dirty.left, united.left - 1);
    EXPECT_EQ(dirty.top, united.top - 1);
    EXPECT_EQ(dirty.right, united.right + 1);
    EXPECT_EQ(dirty.bottom, united.bottom + 1);
    EXPECT_LT(dirty.right, vp()->width()); // not the whole view
}

// x 100 is on the first photo, left of the overlap at 350. No tile is pressed or armed for a drag,
// and the earlier selection survives.
TEST_F(Details, APressOutsideTheOverlapSelectsNothing)
{
    overlap()->selectedTiles = {1};
    click({100, 50});
    EXPECT_EQ(overlap()->selectedTiles, (std::vector<int>{1}));
    EXPECT_EQ(tool<DetailsMouseHandler>()->pressedTile, -1);
    EXPECT_FALSE(tool<DetailsMouseHandler>()->tileDragArmed);
}

class Blend : public ToolWindow {
protected:
    // Two photos 500 wide overlapping by 100: the strip starts at x 400.
    void SetUp() override
    {
        ToolWindow::SetUp();
        addImages<NotingOverlap>({500, 500}, 300, 100, true);
        enter(kEditBlending, 0);
        hostLog.thumbnails = 0; // the first layout's
    }
    NotingOverlap* overlap() { return static_cast<NotingOverlap*>(row()->overlaps[0]); }
    BlendMouseHandler* blend() { return tool<BlendMouseHandler>(); }
};

// A border is caught up to 3 pixels away: 37 takes the border at 40, 36 does not. Between 40 and
// 44 both are in reach; 42 is equally far from each and goes to the left one, 43 to the right one.
TEST_F(Blend, TheNearerBorderIsGrabbed)
{
    const struct {
        int start, end, x;
        bool left, right;
    } cases[] = {{40, 60, 42, true, false}, {40, 60, 59, false, true}, {40, 44, 42, true, false},
                 {40, 44, 43, false, true}, {40, 60, 50, false, false}, {40, 60, 37, true, false},
                 {40, 60, 36, false, false}};
    for (const auto& c : cases) {
        // Zone positions count from the left edge of the strip, while presses are in view
        // coordinates, hence the 400 added below.
        overlap()->setBlendZone(c.start, c.end);
        press({400 + c.x, 100});
        EXPECT_EQ(blend()->grabLeft, c.left) << c.start << ".." << c.end << " at " << c.x;
        EXPECT_EQ(blend()->grabRight, c.right) << c.start << ".." << c.end << " at " << c.x;
        release({400 + c.x, 100});
    }
}

// Borders keep at least one pixel between them: the left one dragged from 40 to 90 stops at 59,
// the right one dragged to -50 stops at 41. Outwards they stop at the strip's edges, 0 and 100.
TEST_F(Blend, BordersStayInsideTheStripAndApartAndBlendOnceOnRelease)
{
    const struct {
        int grab, to;
        int start, end;
    } cases[] = {{40, 90, 59, 60}, {60, -50, 40, 41}, {60, 300, 40, 100}, {40, -50, 0, 60}};
    for (const auto& c : cases) {
        overlap()->setBlendZone(40, 60);
        overlap()->blends = 0;
        press({400 + c.grab, 100});
        drag({400 + (c.grab + c.to) / 2, 100});
        drag({400 + c.to, 100});
        EXPECT_EQ(overlap()->blendStart(), c.start) << c.grab << " to " << c.to;
        EXPECT_EQ(overlap()->blendEnd(), c.end) << c.grab << " to " << c.to;
        // Blending waits for the release, so even a drag of several steps runs it once.
        EXPECT_EQ(overlap()->blends, 0);
        release({400 + c.to, 100});
        EXPECT_EQ(overlap()->blends, 1);
        EXPECT_TRUE(overlap()->waitCursor);
        // The wait cursor seen during the blend must be gone again; a leftover override would stay
        // on the whole application.
        EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    }
}

TEST_F(Blend, AReleaseWithoutAMoveDoesNotBlend)
{
    overlap()->setBlendZone(40, 60);
    // x 440 is exactly on the left border, so it is grabbed; the missing move is what prevents the
    // blend.
    click({440, 100});
    EXPECT_EQ(overlap()->blends, 0);
    EXPECT_EQ(hostLog.thumbnails, 0);
}

class Crop : public ToolWindow {
protected:
    // A 1000 x 500 row, the band from (100, 100) to (500, 300).
    void SetUp() override
    {
        ToolWindow::SetUp();
        addImages({500, 500}, 500);
        // The corners run clockwise on screen from the top left: p[0] to p[1] is the top edge,
        // p[3] to p[2] the bottom one. The tests below index them in this order.
        band() = {{{100, 100}, {500, 100}, {500, 300}, {100, 300}}};
        row()->section = {0.0, 120.0, -30.0, 30.0};
        enter(kEditCrop, 0);
    }
    _tRotatedRect& band() { return row()->cropQuad; }
    CropMouseHandler* crop() { return tool<CropMouseHandler>(); }
    // Direction of the top edge in degrees from 0 to 360. atan2 returns negative angles for a turn
    // the other way, so -67.5 is reported as 292.5. With y growing downwards, positive is
    // clockwise on screen.
    double topAngle()
    {
        double a = std::atan2(band().p[1].y - band().p[0].y, band().p[1].x - band().p[0].x) * 180 / M_PI;
        return a < 0 ? a + 360 : a;
    }
};

// Modes 1 to 4 are the top, right, bottom and left edge; 5 to 8 the top left, bottom left, top
// right and bottom right corner. Three pixels away still grabs, four does not. In wrap mode there
// is no turning, so the top left corner acts as the top edge.
TEST_F(Crop, APressGrabsTheEdgeOrCornerWithinThreePixels)
{
    const struct {
        QPoint at;
        bool wrap;
        int mode;
        int cursor; // -1: none set
    } cases[] = {{{300, 97}, false, 1, kCursorSizeVer}, {{300, 96}, false, 0, -1},
                 {{300, 303}, false, 3, kCursorSizeVer}, {{97, 200}, false, 4, kCursorSizeHor},
                 {{503, 200}, false, 2, kCursorSizeHor}, {{100, 100}, false, 5, kCursorRotate},
                 {{100, 300}, false, 6, kCursorRotate}, {{500, 100}, false, 7, kCursorRotate},
                 {{500, 300}, false, 8, kCursorRotate}, {{100, 100}, true, 1, kCursorSizeVer}};
    for (const auto& c : cases) {
        w->project->options.config.repeatFirst = c.wrap;
        // Emptied for every case, because a press on nothing is recognised by the log staying
        // empty.
        hostLog.cursors.clear();
        press(c.at);
        EXPECT_EQ(crop()->cropMode, c.mode) << c.at.x() << "," << c.at.y();
        if (c.cursor >= 0) {
            ASSERT_FALSE(hostLog.cursors.empty());
            EXPECT_EQ(hostLog.cursors.back(), c.cursor);
        } else {
            EXPECT_TRUE(hostLog.cursors.empty());
        }
        release(c.at);
        EXPECT_EQ(crop()->cropMode, 0);
    }
}

// The top edge, pulled from 100 past the bottom at 300, changes the mode from 1 to 3 at that
// moment. The old bottom becomes the top at 300 and the pointer now moves the bottom, to 420.
TEST_F(Crop, AnEdgeDraggedPastItsOppositeGoesOnAsThatEdge)
{
    press({300, 100});
    drag({300, 250});
    EXPECT_EQ(crop()->cropMode, 1);
    EXPECT_DOUBLE_EQ(band().p[0].y, 250.0);
    drag({300, 400});
    EXPECT_EQ(crop()->cropMode, 3);
    drag({300, 420});
    release({300, 420});
    EXPECT_DOUBLE_EQ(band().p[0].y, 300.0);
    EXPECT_DOUBLE_EQ(band().p[3].y, 420.0);

    press({500, 350});
    drag({50, 350});
    EXPECT_EQ(crop()->cropMode, 4);
    release({50, 350});
    // The smaller and larger x are compared, so the check does not depend on which corner ends up
    // on the left after the crossing.
    EXPECT_DOUBLE_EQ(std::min(band().p[0].x, band().p[1].x), 50.0);
    EXPECT_DOUBLE_EQ(std::max(band().p[0].x, band().p[1].x), 100.0);
}

TEST_F(Crop, ACornerTurnStopsAtSixtySevenAndAHalfDegrees)
{
    for (int direction : {1, -1}) {
        // Restored for each direction, since the first pass leaves the band turned.
        band() = {{{100, 100}, {500, 100}, {500, 300}, {100, 300}}};
        const QPointF centre(300, 200);
        // The grabbed corner (500, 100) lies 200 right of and 100 above the centre; this radius
        // and start angle let the pointer circle from exactly there.
        const double r = std::hypot(200.0, 100.0), a0 = std::atan2(-100.0, 200.0);
        press({500, 100});
        ASSERT_EQ(crop()->cropMode, 7);
        // Around the centre in steps of two degrees, to 150 degrees.
        for (int k = 1; k <= 75; ++k) {
            const double a = a0 + direction * k * 2.0 * M_PI / 180;
            drag(QPoint(int(std::lround(centre.x() + r * std::cos(a))), int(std::lround(centre.y() + r * std::sin(a)))));
        }
        release({0, 0});
        // Pointer positions are rounded to pixels, yet the angle must match to a millionth: at the
        // limit the exact value is set, not that of the last accepted step.
        EXPECT_NEAR(topAngle(), direction > 0 ? 67.5 : 292.5, 1e-6);
        // Still a rectangle of the same size about the same centre.
        EXPECT_NEAR(std::hypot(band().p[1].x - band().p[0].x, band().p[1].y - band().p[0].y), 400.0, 1e-6);
        // p[0] and p[2] are opposite corners, so their midpoint is the centre.
        EXPECT_NEAR((band().p[0].x + band().p[2].x) / 2, 300.0, 1e-6);
    }
}

// The offset is the pointer's distance from the left edge at 100, held within the band's width of
// 400: 450 gives 350, 900 gives 400, 50 gives 0.
TEST_F(Crop, InWrapModeTheSideEdgesMoveTheCutLineWithinTheTopEdge)
{
    w->project->options.config.repeatFirst = true;
    // Not zero beforehand, so the press on the right edge is seen to reset it.
    row()->panOffset = 50;
    press({500, 200});
    EXPECT_EQ(crop()->cropMode, 2);
    EXPECT_EQ(row()->panOffset, 0);
    const struct {
        int x, offset;
    } steps[] = {{450, 350}, {900, 400}, {50, 0}, {130, 30}};
    for (const auto& s : steps) {
        drag({s.x, 200});
        EXPECT_EQ(row()->panOffset, s.offset) << s.x;
    }
    release({130, 200});
    // The band itself never moves in wrap mode.
    EXPECT_DOUBLE_EQ(band().p[1].x, 500.0);
    // The cut line is grabbed where it now lies and keeps its offset.
    press({130, 200});
    // The line now lies at 100 + 30 = 130. Grabbing it there counts as the left edge, and unlike
    // the right one it does not reset the offset.
    EXPECT_EQ(crop()->cropMode, 4);
    EXPECT_EQ(row()->panOffset, 30);
}

TEST_F(Crop, EdgeDragsOfAnImportedPanoramaRecomputeTheFieldOfView)
{
    row()->importedPanoFlag = true;
    w->project->options.config.repeatFirst = true; // no wrap mode for an imported panorama
    press({500, 200});
    drag({450, 200});
    EXPECT_EQ(crop()->cropMode, 2);
    // The pan range starts at 0 and spans what the narrower band shows of
    // the tilt range.
    EXPECT_DOUBLE_EQ(row()->section.panLeft, 0.0);
    // The exact angle is not fixed here. It must be positive, differ from the initial 120, and
    // shrink again when the band narrows further.
    const double narrower = row()->section.panRight;
    EXPECT_GT(narrower, 0.0);
    EXPECT_NE(narrower, 120.0);
    drag({400, 200});
    EXPECT_LT(row()->section.panRight, narrower);
    release({400, 200});
    // Unlike in wrap mode, the band's own corner has followed the pointer.
    EXPECT_DOUBLE_EQ(band().p[1].x, 400.0);
}

} // namespace
