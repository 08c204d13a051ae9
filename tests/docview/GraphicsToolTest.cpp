// The graphics tool through the canvas of a shown window: picking a layer,
// the corner, edge and inside grabs of a flat and of a projected layer, the
// limits of moving and scaling, the right-button scroll, and a document
// project, where a projected layer has no view angles.
#include "ToolWindowFixture.h"

#include "core/ImageDimension.h"
#include "docview/GraphicsMouseHandler.h"
#include "docview/PictureGrab.h"
#include "docview/Renderer2D.h"
#include "project/InputImage.h"
#include "project/LayerImages.h"
#include "project/PanoramaOptions.h"
#include "render/Mapper.h"

#include <cmath>

using namespace kvl;
using namespace tooltest;

namespace {

constexpr double kPi = 3.14159265358979323846;

class GraphicsTool : public ToolWindow {
protected:
    // A spherical 360 x 180 degree panorama of 720 x 360 pixels in the
    // graphics mode, at 1:1, not scrolled.
    void SetUp() override
    {
        ToolWindow::SetUp();
        addImages({720}, 360);
        w->project->options.config.spherical = true;
        row()->section = {0.0, 360.0, -90.0, 90.0};
        enter(kEditGraphics, -1);
        view()->zoom = 0;
        view()->UpdateScrollBars();
        scrollTo(0, 0);
    }
    GraphicsMouseHandler* t() const { return tool<GraphicsMouseHandler>(); }
    void scrollTo(int x, int y)
    {
        w->canvas->horizontalScrollBar()->setValue(x);
        w->canvas->verticalScrollBar()->setValue(y);
    }
    QPoint scroll() const
    {
        return {w->canvas->horizontalScrollBar()->value(), w->canvas->verticalScrollBar()->value()};
    }
    std::vector<_LayerImage>& layers() const { return w->project->document->layers->layers; }
    // A flat layer of an iw x ih picture shown at 1:1 with its centre at
    // window point (cx, cy).
    _LayerImage& addFlat(int iw, int ih, int cx = 360, int cy = 180)
    {
        _LayerImage l;
        l.image = new InputImage;
        l.image->image = new PanoImage(iw, ih, pxBGR8);
        l.viewX = cx / 720.0;
        l.viewY = cy / 360.0;
        l.viewWidth = iw / 720.0;
        return add(l);
    }
    // A projected layer looking at pan 180, on the horizon.
    _LayerImage& addProjected(int iw, int ih, double fov)
    {
        _LayerImage l;
        l.image = new InputImage;
        l.image->image = new PanoImage(iw, ih, pxBGR8);
        l.image->projection.yaw = 180.0;
        l.image->projection.fov = fov;
        l.is3D = true;
        return add(l);
    }
    _LayerImage& add(const _LayerImage& l)
    {
        PanoramaBase* p = w->project->document;
        if (!p->layers) p->layers = new LayerImages;
        p->layers->layers.push_back(l);
        return p->layers->layers.back();
    }
    // Where pixel (px, py) of a projected layer's picture lies in the view.
    QPoint viewPointOf(const _LayerImage& l, double px, double py)
    {
        const PanoImage* b = l.image->image;
        const _tFOVSection section = row()->section;
        const ZTRenderer::Mapper m(false, l.image->projection.getMapping(makeImageDimension(b->width, b->height)),
                                   Renderer2D::getMapping(kTransformSpherical, w->view, vp()->width(),
                                                          vp()->height(), &section));
        _t2DR p{px, py, 0.0};
        m.transform(p);
        return QPoint(int(std::lround(p.x)), int(std::lround(p.y)));
    }
    // The layer and its picture point under a view point.
    int layerAt(QPoint p, double& ox, double& oy)
    {
        double u, v;
        return Renderer2D::getLayerImageAt2D(w->project->document, view(), p.x(), p.y(), &u, &v, &ox, &oy,
                                             vp()->width(), vp()->height());
    }
    void rightDrag(QPoint from, QPoint to)
    {
        press(from, Qt::NoModifier, Qt::RightButton);
        send(QEvent::MouseMove, to, Qt::NoButton, Qt::RightButton, Qt::NoModifier);
        release(to, Qt::NoModifier, Qt::RightButton);
    }
};

struct FlatGrabCase {
    QPoint at;      // window point; the 200 x 100 picture's pixel (x - 260, y - 130)
    int area, cursor;
    QPoint to;      // dragged there
    double x, y, width, angle; // the layer afterwards
};

class FlatGrab : public GraphicsTool, public ::testing::WithParamInterface<FlatGrabCase> {};

TEST_P(FlatGrab, CornersTurnEdgesScaleTheInsideMoves)
{
    const FlatGrabCase c = GetParam();
    addFlat(200, 100);
    hover(c.at);
    EXPECT_EQ(hostLog.cursors.back(), c.cursor);
    EXPECT_EQ(w->project->document->layers->selected, 0); // hovered
    press(c.at);
    EXPECT_EQ(t()->grabArea, c.area);
    EXPECT_EQ(hostLog.cursors.back(), c.cursor);
    drag(c.to);
    release(c.to);
    const _LayerImage& l = layers()[0];
    EXPECT_NEAR(l.viewX, c.x, 1e-9);
    EXPECT_NEAR(l.viewY, c.y, 1e-9);
    EXPECT_NEAR(l.viewWidth, c.width, 1e-9);
    EXPECT_NEAR(l.viewAngle, c.angle, 1e-9);
}

INSTANTIATE_TEST_SUITE_P(
    Picture200x100, FlatGrab,
    ::testing::Values(
        // the corner dragged through the centre to the opposite point: half a turn
        FlatGrabCase{{264, 134}, kGrabCorner, kCursorRotate, {456, 226}, 0.5, 0.5, 200 / 720.0, kPi},
        // the left edge twice as far from the centre: twice the width
        FlatGrabCase{{263, 180}, kGrabEdge, kCursorSizeHor, {166, 180}, 0.5, 0.5, 400 / 720.0, 0.0},
        FlatGrabCase{{360, 132}, kGrabEdge, kCursorSizeVer, {360, 84}, 0.5, 0.5, 400 / 720.0, 0.0},
        // inside: the grabbed picture point stays under the mouse
        FlatGrabCase{{330, 160}, kGrabInside, kCursorSizeAll, {350, 170}, 380 / 720.0, 190 / 360.0, 200 / 720.0,
                     0.0}));

TEST_F(GraphicsTool, AFlatLayerStopsAtTheLeftEdgeAndStandsWhileTheMouseIsPastTheRight)
{
    addFlat(200, 100);
    press({360, 180});
    drag({-50, 180});
    EXPECT_DOUBLE_EQ(layers()[0].viewX, 0.0);
    drag({720, 200}); // u = 1
    EXPECT_DOUBLE_EQ(layers()[0].viewX, 0.0);
    EXPECT_DOUBLE_EQ(layers()[0].viewY, 0.5);
    drag({719, 200});
    EXPECT_DOUBLE_EQ(layers()[0].viewX, 719 / 720.0);
    EXPECT_DOUBLE_EQ(layers()[0].viewY, 200 / 360.0);
    release({719, 200});
}

TEST_F(GraphicsTool, ScalingStopsWhereThePictureWouldOutgrowThePanorama)
{
    // A wide picture stops at the panorama's width, a tall one (twice as
    // high as wide) where it is as high as the panorama is wide.
    const struct {
        int iw, ih;
        QPoint edge;
        double limit;
    } cases[] = {{200, 100, {262, 180}, 1.0}, {100, 200, {312, 180}, 0.5}};
    for (const auto& c : cases) {
        TearDown();
        SetUp();
        addFlat(c.iw, c.ih);
        press(c.edge);
        ASSERT_EQ(t()->grabArea, kGrabEdge);
        drag({1000, 180});
        release({1000, 180});
        EXPECT_DOUBLE_EQ(layers()[0].viewWidth, c.limit) << c.iw;
    }
}

TEST_F(GraphicsTool, APressPicksTheLayerAndOffEveryLayerClearsTheSelection)
{
    addFlat(100, 100, 150, 150);
    addFlat(100, 100, 500, 150);
    const struct {
        QPoint at;
        int current;
        bool repaint;
    } cases[] = {{{150, 150}, 0, true}, {{520, 160}, 1, true}, {{500, 140}, 1, false}, {{360, 330}, -1, true}};
    for (const auto& c : cases) {
        const int paints = painted.paints;
        click(c.at);
        EXPECT_EQ(editor()->selectedIndex, c.current) << c.at.x();
        EXPECT_EQ(hostLog.currents.back(), c.current);
        for (int k = 0; k < 2; ++k) EXPECT_EQ(layers()[size_t(k)].image->selected, k == c.current);
        EXPECT_EQ(painted.paints > paints, c.repaint);
        if (c.current < 0) EXPECT_EQ(hostLog.cursors.back(), kCursorArrow2);
    }
    // Without a current layer a left drag changes nothing.
    const double x = layers()[0].viewX;
    press({150, 150});
    editor()->selectedIndex = -1;
    drag({200, 200});
    EXPECT_EQ(layers()[0].viewX, x);
}

TEST_F(GraphicsTool, ARightDragScrollsTheOtherWayWithOrWithoutLayers)
{
    for (bool withLayer : {false, true}) {
        TearDown();
        SetUp();
        if (withLayer) addFlat(200, 100);
        view()->zoom = -2; // three times enlarged, so that there is room to scroll
        view()->UpdateScrollBars();
        scrollTo(100, 100);
        ASSERT_EQ(scroll(), QPoint(100, 100));
        if (withLayer) w->project->document->layers->selected = 0;
        rightDrag({300, 300}, {320, 310});
        EXPECT_EQ(scroll(), QPoint(80, 90)) << withLayer;
        EXPECT_EQ(hostLog.cursors.back(), kCursorHand);
        if (withLayer) {
            EXPECT_EQ(w->project->document->layers->selected, -1);
            EXPECT_DOUBLE_EQ(layers()[0].viewX, 0.5);
        }
    }
}

TEST_F(GraphicsTool, TheReleaseRefreshesTheTitleAndForgetsThePressAngles)
{
    addFlat(200, 100);
    press({360, 180});
    EXPECT_NE(t()->pressPan, -1.0); // inside the sphere
    release({360, 180});
    EXPECT_EQ(hostLog.titles, 1);
    EXPECT_EQ(t()->pressPan, -1.0);
    EXPECT_EQ(t()->pressTilt, -1.0);
}

// A projected layer: dragged inside, its grabbed point follows the mouse;
// dragged at an edge, its field of view grows. In a document project there
// are no view angles, and it stays.
TEST_F(GraphicsTool, AProjectedLayerFollowsTheMouseExceptInADocument)
{
    for (bool document : {false, true}) {
        TearDown();
        SetUp();
        if (document) w->project->document->type = panoDocument;
        _LayerImage& l = addProjected(200, 100, 60.0);
        InputImage* image = l.image;

        const QPoint inside = viewPointOf(l, 130.5, 60.5);
        press(inside);
        ASSERT_EQ(editor()->selectedIndex, 0);
        ASSERT_EQ(t()->grabArea, kGrabInside);
        EXPECT_EQ(t()->pressPan == -1.0, document);
        const double gx = t()->grabOffsetX, gy = t()->grabOffsetY;
        const QPoint to = inside + QPoint(40, 15);
        drag(to);
        release(to);
        if (document) {
            EXPECT_EQ(image->projection.yaw, 180.0);
            EXPECT_EQ(image->projection.pitch, 0.0);
        } else {
            double ox = -1, oy = -1;
            ASSERT_EQ(layerAt(to, ox, oy), 0);
            EXPECT_NEAR(ox, gx, 1.0);
            EXPECT_NEAR(oy, gy, 1.0);
            EXPECT_GT(image->projection.yaw, 180.0);
        }

        image->projection.yaw = 180.0;
        image->projection.pitch = 0.0;
        const QPoint edge = viewPointOf(l, 2.5, 50.5);
        press(edge);
        ASSERT_EQ(t()->grabArea, kGrabEdge);
        drag(edge - QPoint(30, 0));
        release(edge - QPoint(30, 0));
        EXPECT_EQ(image->projection.fov > 60.0, !document) << image->projection.fov;
        if (document) EXPECT_EQ(image->projection.fov, 60.0);
    }
}

TEST_F(GraphicsTool, TurningAProjectedLayerRollsItsPicture)
{
    _LayerImage& l = addProjected(200, 100, 60.0);
    const QPoint corner = viewPointOf(l, 4.5, 4.5);
    const QPoint centre = viewPointOf(l, 100, 50);
    press(corner);
    ASSERT_EQ(t()->grabArea, kGrabCorner);
    // The corner taken to the other side of the centre: half a turn.
    const QPoint to = centre * 2 - corner;
    drag(to);
    release(to);
    EXPECT_NEAR(l.image->projection.roll, 180.0, 1.0);
}

} // namespace
