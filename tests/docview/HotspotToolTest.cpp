// The hotspot tool through the canvas of a shown window: placing an armed
// kind, selecting, hovering and leaving, moving, scaling and turning a
// bitmap projected into a spherical panorama, and drawing a freeform outline
// with its rubber line, status text and cursor until a double click or a
// lost focus ends it.
#include "ToolWindowFixture.h"

#include "core/ImageDimension.h"
#include "docview/HotspotPanelLink.h"
#include "docview/HotspotsMouseHandler.h"
#include "docview/PictureGrab.h"
#include "docview/Renderer2D.h"
#include "project/Hotspots.h"
#include "project/InputImage.h"
#include "project/PanoramaOptions.h"
#include "render/Mapper.h"

#include "dialogs/PaintCanvas.h"

#include <QFocusEvent>
#include <QPainter>

#include <cmath>

using namespace kvl;
using namespace tooltest;

namespace {

const wchar_t* const kSheet = L":/anims/BMPS/animations/1x/circles.png";

// The tool box's hotspot panel as the tool sees it.
class RecordingPanel : public HotspotPanelLink {
public:
    void attachTool(HotspotsMouseHandler* t) override { tool = t; }
    void detachTool(HotspotsMouseHandler* t) override
    {
        if (tool == t) tool = nullptr;
        ++detached;
    }
    void addLastUsed(hotSpotv3* hs) override { lastUsed.push_back(hs->bitmapPath); }
    void restoreHint() override { ++hints; }

    HotspotsMouseHandler* tool = nullptr;
    std::vector<std::wstring> lastUsed;
    int hints = 0, detached = 0;
};

TEST(PictureGrab, CornersTurnEdgesScaleTheRestMoves)
{
    // A 200 x 100 picture: corners within 10, edges within 5 pixels.
    const struct {
        double x, y;
        int area;
    } cases[] = {{4, 4, kGrabCorner},   {196, 96, kGrabCorner}, {7, 7, kGrabCorner},  {8, 8, kGrabInside},
                 {3, 40, kGrabEdge},    {4.9, 40, kGrabEdge},   {5, 40, kGrabInside}, {100, 2, kGrabEdge},
                 {100, 50, kGrabInside}, {197, 50, kGrabEdge}};
    for (const auto& c : cases) EXPECT_EQ(pictureGrabArea(c.x, c.y, 200, 100), c.area) << c.x << "," << c.y;
}

class HotspotTool : public ToolWindow {
protected:
    void SetUp() override
    {
        ToolWindow::SetUp();
        panel.tool = nullptr;
        panel.lastUsed.clear();
        panel.hints = panel.detached = 0;
        host.panel = &panel;
    }
    void TearDown() override
    {
        for (int k = 0; k < 4; ++k) globalConfig.hotspotsLastUsed[k].clear();
        while (QGuiApplication::overrideCursor()) QGuiApplication::restoreOverrideCursor();
        ToolWindow::TearDown();
    }
    // A row of one photo of w x h and the window in hotspot mode.
    void open(int width, int height)
    {
        addImages({width}, height);
        enter(kEditHotspots, -1);
        w->view->zoom = 0;
        w->view->UpdateScrollBars();
        w->canvas->horizontalScrollBar()->setValue(0);
        w->canvas->verticalScrollBar()->setValue(0);
    }
    // A spherical 360 x 180 degree panorama, 720 x 360 pixels.
    void openSphere()
    {
        open(720, 360);
        ASSERT_EQ(W(), 720);
        ASSERT_EQ(H(), 360);
        w->project->options.config.spherical = true;
        row()->section = {0.0, 360.0, -90.0, 90.0};
    }
    HotspotsMouseHandler* t() const { return tool<HotspotsMouseHandler>(); }
    Hotspots* hs() const { return w->project->document->hotspots; }
    int W() const { return w->project->document->width; }
    int H() const { return w->project->document->height; }

    // A picture hotspot of bw x bh at (x, y), projected when embedded.
    hotSpotv3* addPicture(double x, double y, int bw, int bh, bool embedded, float scale = 0.25f, float rotate = 0)
    {
        auto* h = new hotSpotv3;
        h->type = h->originalType = hsBitmap;
        h->x = x;
        h->y = y;
        h->embedded = embedded ? 1 : 0;
        h->embeddedWidth = scale;
        h->rotate = rotate;
        h->picture = Hotspots::pictureRecord(new PanoImage(bw, bh, pxBGRA8));
        hs()->addHotspot(h);
        return h;
    }
    // A freeform hotspot in outline editing, as the panel makes it.
    hotSpotv3* addOutline()
    {
        auto* h = new hotSpotv3;
        h->type = h->originalType = hsOutline;
        h->drawingOutline = true;
        hs()->addHotspot(h);
        hs()->current = h;
        return h;
    }
    // Where pixel (px, py) of a projected hotspot's bitmap lies in the view.
    QPoint viewPointOf(hotSpotv3* h, double px, double py)
    {
        _tFOVSection section = row()->section;
        Hotspots::getOrientation3D(h->picture, inputFull, h, &section, kTransformSpherical, {W(), H()});
        const PanoImage* b = h->picture->image;
        const ZTRenderer::Mapper m(false, h->picture->projection.getMapping(makeImageDimension(b->width, b->height)),
                                   Renderer2D::getMapping(kTransformSpherical, w->view, vp()->width(),
                                                          vp()->height(), &section));
        _t2DR p{px, py, 0.0};
        m.transform(p);
        return QPoint(int(std::lround(p.x)), int(std::lround(p.y)));
    }
    void dblClick(QPoint p) { send(QEvent::MouseButtonDblClick, p, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier); }
    void loseFocus()
    {
        QFocusEvent e(QEvent::FocusOut, Qt::OtherFocusReason);
        QCoreApplication::sendEvent(w->canvas, &e);
    }
    void leave()
    {
        QEvent e(QEvent::Leave);
        QCoreApplication::sendEvent(w->canvas, &e);
    }
    const QImage& canvasImage() const { return w->canvas->paintCanvas->image; }

    RecordingPanel panel;
};

TEST_F(HotspotTool, EnteringTheModePutsTheToolOnTheCanvasAndTellsThePanel)
{
    open(400, 200);
    ASSERT_NE(t(), nullptr);
    EXPECT_EQ(panel.tool, t());
    w->EditMode(kEditScroll);
    EXPECT_EQ(panel.tool, nullptr); // the panel can no longer reach a deleted tool
    EXPECT_EQ(panel.detached, 1);
}

TEST_F(HotspotTool, APlacedPictureIsAtMostOneHundredTwentyEightPixelsWide)
{
    const struct {
        int width, height;
        int kind;
        const wchar_t* file;
        double w, h;
    } cases[] = {{1024, 512, hsBitmap, kSheet, 0.125, 0.25},
                 {100, 80, hsBitmap, kSheet, 1.0, 1.0},
                 {1024, 512, hsLensFlareFirst, L"", 0.125, 0.25},
                 {1024, 512, hsSprite, kSheet, 0.125, 0.25}};
    for (const auto& c : cases) {
        TearDown();
        SetUp();
        open(c.width, c.height);
        ASSERT_EQ(W(), c.width);
        QGuiApplication::setOverrideCursor(Qt::CrossCursor); // the panel's, while a kind is pending
        panel.tool->armPlacement(c.kind, c.file, 3);
        const int updates = hostLog.toolboxUpdates;
        press({50, 40});
        release({50, 40});
        ASSERT_EQ(hs()->list.size(), 1u) << c.width;
        hotSpotv3* placed = hs()->list[0];
        EXPECT_EQ(hs()->current, placed);
        EXPECT_EQ(placed->type, c.kind);
        EXPECT_DOUBLE_EQ(placed->w, c.w) << c.width;
        EXPECT_DOUBLE_EQ(placed->h, c.h) << c.width;
        EXPECT_DOUBLE_EQ(placed->x, 50.0 / c.width);
        EXPECT_DOUBLE_EQ(placed->y, 40.0 / c.height);
        EXPECT_EQ(t()->placing.kind, -1);
        EXPECT_TRUE(t()->placing.file.empty());
        EXPECT_EQ(t()->placing.request, 0);
        EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
        EXPECT_EQ(panel.hints, 1);
        EXPECT_GT(hostLog.toolboxUpdates, updates);
        const bool picture = c.kind == hsBitmap || c.kind == hsSprite;
        EXPECT_EQ(panel.lastUsed, picture ? std::vector<std::wstring>{c.file} : std::vector<std::wstring>{});
    }
}

TEST_F(HotspotTool, ThePlacementTakesTheColoursOfTheSettings)
{
    open(1024, 512);
    globalConfig.hotspotColor = 0x123456;
    globalConfig.hotspotBorderColor = 0x654321;
    globalConfig.hotspotBlendFx = 3;
    t()->armPlacement(hsLensFlareFirst, L"", 0);
    click({100, 100});
    ASSERT_EQ(hs()->list.size(), 1u);
    EXPECT_EQ(hs()->list[0]->colour1, 0x123456);
    EXPECT_EQ(hs()->list[0]->colour2, 0x654321);
    EXPECT_EQ(hs()->list[0]->openEffect, 3);
}

TEST_F(HotspotTool, AnUnreadablePictureLeavesTheLastUsedListAndNothingIsPlaced)
{
    const std::wstring bad = L"/nonexistent/hotspot.png";
    const struct {
        int kind;
        std::wstring file;
        std::vector<std::wstring> before, after;
    } cases[] = {
        {hsBitmap, bad, {L"a", bad, L"c", L"d"}, {L"a", L"c", L"d", L""}},
        {hsSprite, bad, {bad, L"b", bad, L"d"}, {L"b", L"d", L"", L""}},
        {hsBitmap, bad, {L"a", L"b", L"c", L"d"}, {L"a", L"b", L"c", L"d"}},
        // a shape kind is never created, and the list stays
        {hsCircle, L"a", {L"a", L"b", L"c", L"d"}, {L"a", L"b", L"c", L"d"}},
    };
    for (const auto& c : cases) {
        TearDown();
        SetUp();
        open(400, 200);
        for (int k = 0; k < 4; ++k) globalConfig.hotspotsLastUsed[k] = c.before[size_t(k)];
        t()->armPlacement(c.kind, c.file, 1);
        click({60, 60});
        EXPECT_TRUE(hs()->list.empty());
        for (int k = 0; k < 4; ++k) EXPECT_EQ(globalConfig.hotspotsLastUsed[k], c.after[size_t(k)]) << k;
        EXPECT_EQ(t()->placing.kind, -1);
        EXPECT_TRUE(panel.lastUsed.empty());
    }
}

TEST_F(HotspotTool, AFocusLossTakesThePendingPlacementBack)
{
    open(400, 200);
    QGuiApplication::setOverrideCursor(Qt::CrossCursor);
    t()->armPlacement(hsLensFlareFirst, L"", 1);
    loseFocus();
    EXPECT_EQ(t()->placing.kind, -1);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    click({60, 60});
    EXPECT_TRUE(hs()->list.empty());
}

TEST_F(HotspotTool, APressSelectsAndAPressOffEveryHotspotDeselects)
{
    open(800, 400);
    hotSpotv3* a = addPicture(0.25, 0.5, 40, 40, false);
    hotSpotv3* b = addPicture(0.75, 0.5, 40, 40, false);
    const struct {
        QPoint at;
        hotSpotv3* current;
    } cases[] = {{{200, 200}, a},       {{205, 195}, a},       {{600, 210}, b},
                 {{400, 50}, nullptr}, {{400, 60}, nullptr}, {{190, 190}, a}};
    for (const auto& c : cases) {
        const int paints = painted.paints, updates = hostLog.toolboxUpdates;
        hotSpotv3* before = hs()->current;
        click(c.at);
        EXPECT_EQ(hs()->current, c.current) << c.at.x();
        // Only a change repaints and refreshes the panel.
        EXPECT_EQ(painted.paints > paints, before != c.current);
        EXPECT_EQ(hostLog.toolboxUpdates > updates, before != c.current);
    }
}

TEST_F(HotspotTool, ADragMovesAPlainPictureByThePixelsDragged)
{
    open(800, 400);
    hotSpotv3* a = addPicture(0.25, 0.5, 40, 40, false);
    press({200, 200});
    drag({230, 210});
    drag({250, 190});
    release({250, 190});
    EXPECT_NEAR(a->x, 0.25 + 50.0 / 800, 1e-12);
    EXPECT_NEAR(a->y, 0.5 - 10.0 / 400, 1e-12);
    EXPECT_FALSE(t()->hsDragArmed);
    // After the release a move with the button up changes nothing.
    drag({300, 300});
    EXPECT_NEAR(a->x, 0.25 + 50.0 / 800, 1e-12);
}

TEST_F(HotspotTool, LeavingTheCanvasWhileHoveringRepaintsOnce)
{
    open(800, 400);
    hotSpotv3* a = addPicture(0.25, 0.5, 40, 40, false);
    hover({200, 200});
    EXPECT_EQ(view()->hoverHotspot, a);
    EXPECT_EQ(hostLog.cursors.back(), kCursorSizeAll);
    int paints = painted.paints;
    leave();
    EXPECT_EQ(view()->hoverHotspot, nullptr);
    EXPECT_EQ(painted.paints, paints + 1);
    paints = painted.paints;
    leave();
    EXPECT_EQ(painted.paints, paints);
}

struct ProjectedCase {
    double px, py; // bitmap pixel grabbed
    int area, cursor;
};

class ProjectedGrab : public HotspotTool, public ::testing::WithParamInterface<ProjectedCase> {};

TEST_P(ProjectedGrab, CornersTurnEdgesScaleTheMiddleMoves)
{
    const ProjectedCase c = GetParam();
    openSphere();
    hotSpotv3* h = addPicture(0.5, 0.5, 200, 100, true, 0.25f, 0.0f);
    const QPoint at = viewPointOf(h, c.px, c.py);
    hover(at);
    EXPECT_EQ(view()->hoverHotspot, h);
    EXPECT_EQ(hostLog.cursors.back(), c.cursor);
    press(at);
    ASSERT_EQ(hs()->current, h);
    EXPECT_EQ(t()->grabArea, c.area) << t()->grabOffsetX << "," << t()->grabOffsetY;
    EXPECT_NEAR(t()->grabOffsetX, c.px, 1.5);
    EXPECT_NEAR(t()->grabOffsetY, c.py, 1.5);
    // Away from the centre: farther out and round a little.
    const QPoint to = at + QPoint(at.x() < 360 ? -20 : 20, at.y() < 180 ? -10 : 10);
    drag(to);
    release(to);
    const bool moved = h->x != 0.5 || h->y != 0.5;
    EXPECT_EQ(moved, c.area == kGrabInside);
    EXPECT_EQ(h->embeddedWidth != 0.25f, c.area == kGrabEdge);
    EXPECT_EQ(h->rotate != 0.0f, c.area == kGrabCorner);
}

INSTANTIATE_TEST_SUITE_P(Bitmap200x100, ProjectedGrab,
                         ::testing::Values(ProjectedCase{4.5, 4.5, kGrabCorner, kCursorRotate},
                                           ProjectedCase{195.5, 95.5, kGrabCorner, kCursorRotate},
                                           ProjectedCase{3.5, 40.5, kGrabEdge, kCursorSizeHor},
                                           ProjectedCase{100.5, 2.5, kGrabEdge, kCursorSizeVer},
                                           ProjectedCase{100.5, 50.5, kGrabInside, kCursorSizeAll}));

TEST_F(HotspotTool, TheScaleStopsAtOneHundredFortyDegreesAndAtOne)
{
    // Sections of the same 2 : 1 shape: 360 degrees of pan stop at 140 /
    // 360, 100 degrees at 1.0 (140 / 100 is more).
    const struct {
        double panRight, tilt;
        double limit;
    } cases[] = {{360.0, 90.0, 140.0 / 360.0}, {100.0, 25.0, 1.0}};
    for (const auto& c : cases) {
        TearDown();
        SetUp();
        openSphere();
        row()->section = {0.0, c.panRight, -c.tilt, c.tilt};
        hotSpotv3* h = addPicture(0.5, 0.5, 200, 100, true, 0.25f, 0.0f);
        const QPoint at = viewPointOf(h, 2.5, 50.5);
        press(at);
        ASSERT_EQ(t()->grabArea, kGrabEdge);
        drag({at.x() - 60, at.y()});
        EXPECT_GT(h->embeddedWidth, 0.25f);
        drag({2, at.y() + 170});
        release({2, at.y() + 170});
        EXPECT_NEAR(h->embeddedWidth, c.limit, 1e-6) << c.panRight;
    }
}

TEST_F(HotspotTool, TurningPastAFullTurnWrapsTheRotation)
{
    openSphere();
    hotSpotv3* h = addPicture(0.5, 0.5, 200, 100, true, 0.25f, 350.0f);
    const QPoint at = viewPointOf(h, 4.5, 4.5);
    press(at);
    ASSERT_EQ(t()->grabArea, kGrabCorner);
    // The press point turned clockwise by 30 degrees about the centre.
    const double cx = 0.5 * W(), cy = 0.5 * H(), a = 30.0 * 3.14159265358979 / 180;
    const double dx = at.x() - cx, dy = at.y() - cy;
    const QPoint to(int(std::lround(cx + dx * std::cos(a) - dy * std::sin(a))),
                    int(std::lround(cy + dx * std::sin(a) + dy * std::cos(a))));
    drag(to);
    release(to);
    EXPECT_NEAR(h->rotate, 20.0, 1.0);
    EXPECT_GE(h->rotate, 0.0f);
    EXPECT_LT(h->rotate, 360.0f);
}

TEST_F(HotspotTool, OutlinePointsComeFromPressesAndFromALeftDrag)
{
    open(800, 400);
    hotSpotv3* h = addOutline();
    for (QPoint p : {QPoint(100, 100), QPoint(200, 120), QPoint(150, 200)}) click(p);
    ASSERT_NE(h->outline, nullptr);
    ASSERT_EQ(h->outline->count(), 3);
    EXPECT_DOUBLE_EQ(h->outline->points[1].x, 200.0 / 800);
    EXPECT_DOUBLE_EQ(h->outline->points[1].y, 120.0 / 400);
    // Freehand: every move with the left button held adds a point.
    press({300, 300});
    drag({310, 305});
    drag({320, 310});
    release({320, 310});
    EXPECT_EQ(h->outline->count(), 6);
    EXPECT_DOUBLE_EQ(h->outline->points.back().x, 320.0 / 800);
    EXPECT_EQ(hostLog.status.back(),
              L"Bearbeitung des Freiform-Hotspots kann mit einem Doppelklick beendet werden.");
    EXPECT_EQ(hostLog.cursors.back(), 17);
    // Presses while the outline is drawn never select another hotspot.
    EXPECT_EQ(hs()->current, h);
}

TEST_F(HotspotTool, TheRubberLineIsDrawnInXorAndTakenBackOnTheNextMove)
{
    open(800, 400);
    addOutline();
    click({100, 100});
    const QImage before = canvasImage().copy();
    // From the mouse at (300, 100) to the last point (100, 100).
    hover({300, 100});
    EXPECT_EQ(canvasImage().pixel(200, 100) & 0xFFFFFF, (before.pixel(200, 100) ^ 0xFFFFFF) & 0xFFFFFF);
    EXPECT_EQ(canvasImage().pixel(200, 102), before.pixel(200, 102));
    // The next move removes that line and draws one to (100, 300).
    hover({100, 300});
    EXPECT_EQ(canvasImage().pixel(200, 100), before.pixel(200, 100));
    EXPECT_EQ(canvasImage().pixel(100, 200) & 0xFFFFFF, (before.pixel(100, 200) ^ 0xFFFFFF) & 0xFFFFFF);
    // A focus loss takes the last line back as it ends the outline.
    loseFocus();
    EXPECT_EQ(canvasImage().pixel(100, 200) & 0xFFFFFF, before.pixel(100, 200) & 0xFFFFFF);
}

// Every move takes the previous rubber line off exactly where it was drawn:
// at any zoom the view shows the last picture and the newest line only,
// also after a freehand stroke repainted the view in between.
TEST_F(HotspotTool, TheRubberLineLeavesNoStrayPixels)
{
    for (int zoom : {0, -1, -2, 1, 2}) {
        SCOPED_TRACE(testing::Message() << "zoom " << zoom);
        TearDown();
        SetUp();
        open(800, 400);
        w->view->zoom = zoom;
        w->view->UpdateScrollBars();
        w->canvas->horizontalScrollBar()->setValue(w->canvas->horizontalScrollBar()->maximum() / 3);
        vp()->repaint();
        addOutline();
        click({101, 99});
        // The view with the newest rubber line, from the mouse to the
        // outline's last point, laid over the last picture.
        const auto expectLine = [&](const QImage& picture, QPoint mouse) {
            const HotspotPoint& last = hs()->current->outline->points.back();
            const int X = int(std::trunc(last.x * W())), Y = int(std::trunc(last.y * H()));
            const QPoint end(zoomToWindow(X, zoom) - w->canvas->horizontalScrollBar()->value(),
                             zoomToWindow(Y, zoom) - w->canvas->verticalScrollBar()->value());
            QImage expected = picture.copy();
            QPainter painter(&expected);
            painter.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
            painter.setPen(QColor(0xFF, 0xFF, 0xFF));
            painter.drawLine(mouse, end);
            painter.end();
            EXPECT_TRUE(canvasImage() == expected) << "at " << mouse.x() << ", " << mouse.y();
        };
        QImage picture = canvasImage().copy();
        for (QPoint p : {QPoint(303, 151), QPoint(177, 333), QPoint(41, 287)}) {
            hover(p);
            expectLine(picture, p);
        }
        // A freehand stroke adds a point and repaints the view; the line
        // of the move before it is gone with that paint.
        press({211, 97});
        drag({233, 105});
        release({233, 105});
        picture = canvasImage().copy();
        for (QPoint p : {QPoint(401, 203), QPoint(317, 129)}) {
            hover(p);
            expectLine(picture, p);
        }
    }
}

TEST_F(HotspotTool, EndingAnOutlineKeepsItOrDropsASinglePoint)
{
    // Qt turns the second press of a double click into the double-click
    // event: the points below are the presses before it.
    const struct {
        int points;
        bool byFocusLoss;
        bool kept;
    } cases[] = {{3, false, true}, {1, false, false}, {0, false, true},
                 {3, true, true},  {1, true, false},  {0, true, true}};
    for (const auto& c : cases) {
        TearDown();
        SetUp();
        open(800, 400);
        hotSpotv3* other = addPicture(0.9, 0.9, 20, 20, false);
        hotSpotv3* h = addOutline();
        for (int k = 0; k < c.points; ++k) click({100 + 40 * k, 100 + 10 * k});
        view()->hoverHotspot = h; // hovered when it ends
        const int updates = hostLog.toolboxUpdates;
        if (c.byFocusLoss)
            loseFocus();
        else
            dblClick({100 + 40 * c.points, 100});
        EXPECT_GT(hostLog.toolboxUpdates, updates);
        const bool listed = std::find(hs()->list.begin(), hs()->list.end(), h) != hs()->list.end();
        EXPECT_EQ(listed, c.kept) << c.points << " " << c.byFocusLoss;
        if (c.kept) {
            EXPECT_FALSE(h->drawingOutline);
            EXPECT_EQ(h->outline ? h->outline->count() : 0, c.points);
            EXPECT_EQ(view()->hoverHotspot, h);
        } else {
            EXPECT_EQ(hs()->current, nullptr);
            EXPECT_EQ(view()->hoverHotspot, nullptr); // nothing reads the freed hotspot
            EXPECT_EQ(hs()->list, std::vector<hotSpotv3*>{other});
        }
        // Presses select again once the outline is over.
        click({720, 360});
        EXPECT_EQ(hs()->current, other);
    }
}

TEST_F(HotspotTool, AHotspotTakenAwayWhileHoveredIsNeverReadAgain)
{
    open(800, 400);
    hotSpotv3* a = addPicture(0.25, 0.5, 40, 40, false);
    hover({200, 200});
    ASSERT_EQ(view()->hoverHotspot, a);
    // The panel's Delete takes it out of the list; kept alive here so that
    // a read of it would show as a repaint of its rectangle.
    hs()->list.clear();
    hs()->current = nullptr;
    const int paints = painted.paints;
    hover({400, 100});
    EXPECT_EQ(view()->hoverHotspot, nullptr);
    EXPECT_EQ(painted.paints, paints);
    leave();
    EXPECT_EQ(painted.paints, paints);
    hs()->deleteHS(a);
}

struct HandleCase {
    QPoint grab, to;
    int handle, cursor;
    double left, top, right, bottom; // window pixels of the box afterwards
};

class ShapeHandles : public HotspotTool, public ::testing::WithParamInterface<HandleCase> {};

// A circle of the box (200, 100) - (280, 180) on an 800 x 400 panorama,
// selected: its handles move their corner or side, the opposite one stays.
TEST_P(ShapeHandles, ADraggedHandleMovesItsSideOrCorner)
{
    const HandleCase c = GetParam();
    open(800, 400);
    auto* h = new hotSpotv3;
    h->type = h->originalType = hsCircle;
    h->x = 0.25, h->y = 0.25, h->w = 0.1, h->h = 0.2;
    hs()->addHotspot(h);
    hs()->current = h;
    hover(c.grab);
    EXPECT_EQ(hostLog.cursors.back(), c.cursor);
    press(c.grab);
    EXPECT_EQ(t()->resizeHandle, c.handle);
    drag(c.to);
    EXPECT_EQ(hostLog.cursors.back(), c.cursor);
    release(c.to);
    EXPECT_EQ(t()->resizeHandle, -1);
    EXPECT_EQ(hs()->current, h); // the press on a handle keeps the selection
    EXPECT_NEAR(h->x * 800, c.left, 1e-9);
    EXPECT_NEAR(h->y * 400, c.top, 1e-9);
    EXPECT_NEAR((h->x + h->w) * 800, c.right, 1e-9);
    EXPECT_NEAR((h->y + h->h) * 400, c.bottom, 1e-9);
}

INSTANTIATE_TEST_SUITE_P(
    Circle, ShapeHandles,
    ::testing::Values(HandleCase{{200, 100}, {220, 110}, 0, 6, 220, 110, 280, 180},
                      HandleCase{{280, 100}, {300, 110}, 1, 7, 200, 110, 300, 180},
                      HandleCase{{280, 180}, {300, 190}, 2, 6, 200, 100, 300, 190},
                      HandleCase{{200, 180}, {220, 190}, 3, 7, 220, 100, 280, 190},
                      HandleCase{{200, 140}, {220, 150}, 4, 4, 220, 100, 280, 180},
                      HandleCase{{240, 100}, {260, 110}, 5, 5, 200, 110, 280, 180},
                      HandleCase{{280, 140}, {300, 150}, 6, 4, 200, 100, 300, 180},
                      HandleCase{{240, 180}, {260, 190}, 7, 5, 200, 100, 280, 190},
                      // grabbed within reach: the corner goes to the mouse
                      HandleCase{{203, 97}, {223, 107}, 0, 6, 223, 107, 280, 180},
                      // past the opposite side: the smallest box, two pixels
                      HandleCase{{200, 140}, {400, 140}, 4, 4, 278, 100, 280, 180},
                      HandleCase{{240, 100}, {240, 300}, 5, 5, 200, 178, 280, 180}));

TEST_F(HotspotTool, ResizingAnOutlineScalesItsPointsIntoTheNewBox)
{
    open(800, 400);
    auto* h = new hotSpotv3;
    h->type = h->originalType = hsOutline;
    h->outline = new HotspotOutline;
    h->outline->points = {{0.25, 0.25}, {0.35, 0.25}, {0.3, 0.45}};
    hs()->addHotspot(h);
    hs()->current = h;
    press({280, 180}); // the bottom-right corner of its box
    ASSERT_EQ(t()->resizeHandle, 2);
    drag({320, 220});
    release({320, 220});
    const std::vector<HotspotPoint>& p = h->outline->points;
    EXPECT_NEAR(p[0].x, 0.25, 1e-12);
    EXPECT_NEAR(p[0].y, 0.25, 1e-12);
    EXPECT_NEAR(p[1].x, 0.4, 1e-12);
    EXPECT_NEAR(p[1].y, 0.25, 1e-12);
    EXPECT_NEAR(p[2].x, 0.325, 1e-12);
    EXPECT_NEAR(p[2].y, 0.55, 1e-12);
    EXPECT_NEAR(h->w, 0.15, 1e-12);
    EXPECT_NEAR(h->h, 0.3, 1e-12);
}

} // namespace
