// The 3D view renderer on the two-row moon360 arrangement: the camera and
// sphere grid it starts with, the view direction kept across the 3D and
// flat views, what an empty panorama paints, the flat view's cache (which
// scrolls render a strip, which render everything, and that a strip equals
// a full render), and the perspective view's buffer reuse, grid and
// outlines.
#include "MultiRowFixture.h"

#include "docview/TooltipWindow.h"
#include "project/EditBackup.h"
#include "project/LayerImages.h"
#include "view3d/DocViewServices.h"
#include "../dialogs/DialogDriver.h"

#include <gtest/gtest.h>

#include <cmath>
#include <tuple>

using namespace kvl;
using namespace view3dtest;

namespace {

constexpr uint32_t kBackground = 0x444444;

uint32_t rgb(const QImage& image, int x, int y) { return image.pixel(x, y) & 0xffffffu; }

// Pixels of the image that are not the working-area background.
int nonBackground(const QImage& image)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) n += rgb(image, x, y) != kBackground;
    return n;
}

class View3D : public ::testing::Test {
public:
    void SetUp() override
    {
        dialogtest::application();
        canvas = QImage(320, 200, QImage::Format_RGB32);
        canvas.fill(Qt::magenta);
        renderer = std::make_unique<Renderer3D>(&doc.project, &canvas, nullptr);
        renderer->helpBox->shown = false;
        renderer->lineDrawer->antiAlias = false;
        Renderer3D::showImgNumber = false;
    }
    void TearDown() override { Renderer3D::showImgNumber = false; }

    void paint(QRect r = QRect()) { renderer->render(doc.document, &doc.view, &canvas, r.isNull() ? canvas.rect() : r); }

    // The flat view of the two rows, stitched, scrolled to (x, y).
    void flatView(bool spherical)
    {
        doc.twoRows();
        doc.project.state.stage = 9;
        doc.project.state.viewMode = mrViewFlat;
        doc.document->spherical = spherical;
        renderer->SizeUpdate(&doc.view);
        bars.extent[1] = doc.document->width;
        bars.extent[0] = doc.document->height;
    }

public:
    MultiRow doc;
    QImage canvas;
    std::unique_ptr<Renderer3D> renderer;
};

TEST_F(View3D, StartsWithTheCameraAndGridOfANewWindow)
{
    const VirtualCamera& c = renderer->camera;
    EXPECT_EQ(c.yaw, 180);
    EXPECT_EQ(c.pitch, 0);
    EXPECT_EQ(c.roll, 0);
    EXPECT_EQ(c.fov, 115);
    EXPECT_EQ(c.fovMin, 5);
    EXPECT_EQ(c.fovMax, 165);
    EXPECT_EQ(c.nearClip, 1);
    EXPECT_EQ(c.farClip, 10000000);
    ASSERT_EQ(renderer->gridPoints.size(), 1830u);
    for (int j = 0; j <= 60; ++j) {
        // Ring 0 is one point at the top; point 60 closes every ring.
        EXPECT_NEAR(renderer->gridPoints[size_t(j)].y, -1.0, 1e-12);
        EXPECT_NEAR(std::hypot(renderer->gridPoints[size_t(j)].x, renderer->gridPoints[size_t(j)].z), 0.0, 1e-12);
    }
    for (int i = 0; i < 30; ++i) {
        const tP4D& a = renderer->gridPoints[size_t(i * 61)];
        const tP4D& b = renderer->gridPoints[size_t(i * 61 + 60)];
        EXPECT_NEAR(a.x, b.x, 1e-9);
        EXPECT_NEAR(a.z, b.z, 1e-9);
    }
    // The last ring lies 174 degrees from the top.
    EXPECT_NEAR(renderer->gridPoints[29 * 61].y, -std::cos(174 * M_PI / 180), 1e-12);
}

TEST_F(View3D, ArrangementHasNoViewDirection)
{
    doc.twoRows();
    double pan = -7, tilt = -7, hfov = -7, vfov = -7;
    EXPECT_FALSE(renderer->getView(&pan, &tilt, &hfov, &vfov, &doc.view));
    EXPECT_EQ(pan, -7);
    EXPECT_EQ(tilt, -7);
    EXPECT_EQ(hfov, -7);
    EXPECT_EQ(vfov, -7);
}

TEST_F(View3D, ViewToThenGetViewGivesTheDirectionBack)
{
    struct Case {
        int mode;
        bool spherical;
        double pan, tilt; // degrees
        double tolerance;
    };
    const Case cases[] = {
        {mrView3D, false, 30, -20, 1e-9},    {mrView3D, false, 300, 60, 1e-9},
        {mrViewFlat, true, 200, 10, 0.5},    {mrViewFlat, true, 90, -35, 0.5},
        {mrViewFlat, false, 150, 25, 0.5},   {mrViewFlat, false, 270, -40, 0.5},
    };
    // A low view: the cylindrical rows' angles stay nearly linear across it,
    // so the middle of the reported extent is the direction turned to.
    canvas = QImage(320, 40, QImage::Format_RGB32);
    flatView(false);
    paint();
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "mode " << c.mode << " spherical " << c.spherical << " pan " << c.pan);
        doc.project.state.viewMode = c.mode;
        doc.document->spherical = c.spherical;
        renderer->SizeUpdate(&doc.view);
        bars.extent[1] = doc.document->width;
        bars.extent[0] = doc.document->height;
        renderer->viewTo(c.pan * M_PI / 180, c.tilt * M_PI / 180, &doc.view);
        double pan = 0, tilt = 0, hfov = 0, vfov = 0;
        ASSERT_TRUE(renderer->getView(&pan, &tilt, &hfov, &vfov, &doc.view));
        EXPECT_NEAR(pan, c.pan, c.tolerance);
        EXPECT_NEAR(tilt, c.tilt, c.tolerance);
        EXPECT_GT(hfov, 0);
        EXPECT_GT(vfov, 0);
    }
}

TEST_F(View3D, FlatViewNeverReportsMoreThanAFullTurn)
{
    flatView(true);
    canvas = QImage(4 * doc.document->width, 100, QImage::Format_RGB32);
    paint();
    double pan = 0, tilt = 0, hfov = 0, vfov = 0;
    ASSERT_TRUE(renderer->getView(&pan, &tilt, &hfov, &vfov, &doc.view));
    EXPECT_LE(hfov, 360.0);
}

TEST_F(View3D, EmptyPanoramaPaintsOnlyTheBackground)
{
    // Photos exist but none belongs to the panorama.
    doc.add(0, 0, 0);
    doc.project.state.stage = 9;
    for (int mode : {int(mrView3D), int(mrViewFlat)}) {
        SCOPED_TRACE(mode);
        doc.project.state.viewMode = mode;
        canvas.fill(Qt::magenta);
        paint();
        EXPECT_EQ(nonBackground(canvas), 0);
    }
}

TEST_F(View3D, PaintRectangleBeyondTheViewIsClipped)
{
    doc.add(0, 0, 0);
    doc.project.state.viewMode = mrView3D;
    paint(QRect(-40, -30, 2000, 1500));
    EXPECT_EQ(nonBackground(canvas), 0);
}

TEST_F(View3D, CloudPaintRecordsTheLabelOfEveryPair)
{
    doc.twoRows();
    doc.addPair(0, 1, 0.35);
    doc.addPair(0, 10, 1.2);
    doc.addPair(3, 19, 2.5); // 19 is not in the panorama: no label
    doc.makeSet(0.8);
    doc.document->panoramaList.resize(19);
    doc.project.state.stage = 9;
    doc.project.state.viewMode = mrViewArrangement;
    canvas = QImage(1600, 1400, QImage::Format_RGB32);
    bars.position[1] = 15;
    renderer->SizeUpdate(&doc.view);
    paint();
    ThumbnailRenderer& t = renderer->thumbnails;
    ASSERT_EQ(t.labelBoxCount, 3);
    for (int j : {0, 1}) {
        SCOPED_TRACE(j);
        const auto [a, b] = t.pairIndices[size_t(j)];
        const ThumbnailRenderer::LabelBox& box = t.labelBoxes[size_t(j)];
        EXPECT_EQ(box.imageA, a);
        EXPECT_EQ(box.imageB, b);
        // At the middle of the two thumbnails, in window pixels.
        const double mx = (t.cloudPositions[size_t(a)].x + t.cloudPositions[size_t(b)].x) / 2 - 15;
        const double my = (t.cloudPositions[size_t(a)].y + t.cloudPositions[size_t(b)].y) / 2;
        EXPECT_NEAR((box.box.left + box.box.right) / 2.0, mx, 1.5);
        EXPECT_NEAR((box.box.top + box.box.bottom) / 2.0, my, 1.5);
    }
    EXPECT_EQ(t.labelBoxes[2].imageA, -1);
}

TEST_F(View3D, HelpBoxIsDrawnOverTheBackground)
{
    doc.project.state.viewMode = mrView3D;
    renderer->helpBox->shown = true;
    paint();
    // The box sits in the top-right corner; the rest is background.
    EXPECT_EQ(rgb(canvas, 5, canvas.height() - 5), kBackground);
    EXPECT_GT(nonBackground(canvas), 0);
}

TEST_F(View3D, FlatViewWithoutStitchOrGridClearsTheView)
{
    // Nothing to show yet: the old pixels must not stay behind.
    doc.twoRows();
    doc.project.state.viewMode = mrViewFlat;
    doc.project.state.stage = 1;
    doc.document->alignment.enabled = false;
    canvas.fill(Qt::magenta);
    paint();
    EXPECT_EQ(nonBackground(canvas), 0);
}

TEST_F(View3D, HorizontalScrollRendersOnlyTheUncoveredStrip)
{
    flatView(true);
    bars.position[1] = 100;
    paint();
    EXPECT_EQ(renderer->flat.lastRendered.right - renderer->flat.lastRendered.left, canvas.width());
    bars.position[1] = 110;
    paint();
    const _trect strip = renderer->flat.lastRendered;
    EXPECT_EQ(strip.left, canvas.width() - 10);
    EXPECT_EQ(strip.right, canvas.width());
    EXPECT_EQ(strip.bottom - strip.top, canvas.height());

    // A fresh renderer at the same scroll renders everything; the shifted
    // cache must show exactly that.
    QImage fresh(canvas.size(), QImage::Format_RGB32);
    Renderer3D other(&doc.project, &fresh, nullptr);
    other.helpBox->shown = false;
    other.render(doc.document, &doc.view, &fresh, fresh.rect());
    EXPECT_EQ(canvas, fresh);
}

TEST_F(View3D, ScrollsThatCannotShiftRenderTheWholeCache)
{
    struct Case {
        const char* name;
        void (*change)(View3D&);
    };
    const Case cases[] = {
        {"both axes", [](View3D&) { bars.position[1] += 10, bars.position[0] += 4; }},
        {"hover", [](View3D& t) { bars.position[1] += 10, t.doc.view.hoverImage = 3; }},
        {"blend flag", [](View3D& t) { bars.position[1] += 10, t.renderer->flat.blend = true; }},
        {"inserted graphics", [](View3D& t) { bars.position[1] += 10, t.doc.project.editor->editMode = kEditGraphics; }},
        // The cache was declared stale: its pixels must not be shifted.
        {"after setInvalid", [](View3D& t) { bars.position[1] += 10, t.renderer->setInvalid(); }},
    };
    flatView(true);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bars.position[1] = 100;
        bars.position[0] = 20;
        doc.view.hoverImage = -1;
        renderer->flat.blend = false;
        doc.project.editor->editMode = kEditScroll;
        renderer->setInvalid();
        paint();
        c.change(*this);
        paint();
        const _trect r = renderer->flat.lastRendered;
        EXPECT_EQ(r.right - r.left, canvas.width());
        EXPECT_EQ(r.bottom - r.top, canvas.height());
    }
}

TEST_F(View3D, InvalidatedCacheShowsTheNewPicture)
{
    // A scroll after setInvalid must not keep pixels of the old picture.
    flatView(true);
    bars.position[1] = 100;
    paint();
    for (InputImage* i : doc.document->images) i->projection.yaw += 90;
    renderer->setInvalid();
    bars.position[1] = 110;
    paint();
    QImage fresh(canvas.size(), QImage::Format_RGB32);
    Renderer3D other(&doc.project, &fresh, nullptr);
    other.helpBox->shown = false;
    other.render(doc.document, &doc.view, &fresh, fresh.rect());
    EXPECT_EQ(canvas, fresh);
}

TEST_F(View3D, UnchangedRepaintCopiesTheBufferAndATurnRendersIt)
{
    doc.twoRows();
    doc.project.state.stage = 9;
    doc.project.state.viewMode = mrView3D;
    paint();
    EXPECT_EQ(renderer->renders3D, 1);
    const QImage first = canvas.copy();
    canvas.fill(Qt::magenta);
    paint();
    EXPECT_EQ(renderer->renders3D, 1);
    EXPECT_EQ(canvas, first);
    renderer->camera.yaw += 5;
    paint();
    EXPECT_EQ(renderer->renders3D, 2);
    EXPECT_NE(canvas, first);
    // The photos are drawn: most of the view shows pictures.
    EXPECT_GT(nonBackground(canvas), canvas.width() * canvas.height() / 2);
}

TEST_F(View3D, HorizonRingIsDrawnThickAndTheTopRingInvisible)
{
    // A panorama whose one image lies behind the camera: the view is
    // background and grid only.
    doc.add(0, 0, 0);
    doc.document->panoramaList = {doc.document->images[0]};
    doc.project.state.viewMode = mrView3D;
    doc.view.showGrid = true;
    EditorColors::grid = 0x00FFFFFF;
    paint();
    // Down a column beside the meridian in the middle: the horizon (ring 15)
    // is one band as wide as the line drawer's thick line (its 2 x 2 stamp
    // without anti-aliasing), the ring 6 degrees above it a thin line.
    const int x = canvas.width() / 2 + 3;
    auto rowsBetween = [&](int y0, int y1) {
        int rows = 0;
        for (int y = y0; y < y1; ++y) rows += rgb(canvas, x, y) != kBackground;
        return rows;
    };
    EXPECT_EQ(rowsBetween(canvas.height() / 2 - 5, canvas.height() / 2 + 5), 2);
    EXPECT_EQ(rowsBetween(canvas.height() / 2 - 18, canvas.height() / 2 - 5), 1);
    // Looking straight up, ring 0 collapses to a point: nothing is drawn at
    // the zenith but the ring around it.
    for (double pitch : {90.0, -90.0}) {
        renderer->camera.pitch = pitch;
        paint();
        EXPECT_EQ(rgb(canvas, canvas.width() / 2, canvas.height() / 2), kBackground) << pitch;
        EXPECT_GT(nonBackground(canvas), 100) << pitch;
    }
    EditorColors::useArea(1);
}

TEST_F(View3D, ImageBehindTheCameraGetsNoOutlineAndNoNumber)
{
    doc.add(0, 0, 0)->selected = true; // the camera looks at yaw 180
    doc.add(1, 180, 0);
    doc.document->panoramaList = {doc.document->images[0]};
    doc.project.state.viewMode = mrView3D;
    Renderer3D::showImgNumber = true;
    paint();
    EXPECT_EQ(nonBackground(canvas), 0);
    // Turned towards it, both are drawn.
    renderer->camera.yaw = 0;
    paint();
    const uint32_t selection = EditorColors::img_selected ? 0xFF2A00 : 0xFF0000;
    int red = 0, light = 0;
    for (int y = 0; y < canvas.height(); ++y)
        for (int x = 0; x < canvas.width(); ++x) {
            red += rgb(canvas, x, y) == selection;
            light += qGray(canvas.pixel(x, y)) > 200;
        }
    EXPECT_GT(red, 100);
    EXPECT_GT(light, 50);
}

// A crop band of the window's: the rectangle (60, 40) .. (260, 160), its
// sides running left edge up, bottom, right edge down, top, so that their
// start points from side 3 back are the corners top left, top right, bottom
// right, bottom left.
struct FixedCropBand : DocViewServices {
    bool getCropBand(PanoramaMultiRow*, DisplayProps*, int, int, _tpointd* start, _tpointd* end, int side) override
    {
        const _tpointd from[4] = {{60, 160}, {260, 160}, {260, 40}, {60, 40}};
        const _tpointd to[4] = {{60, 40}, {60, 160}, {260, 160}, {260, 40}};
        *start = from[side];
        *end = to[side];
        return true;
    }
};

TEST_F(View3D, CropBandWithItsGuidesWhileCropping)
{
    flatView(true);
    doc.project.editor->editMode = kEditCrop;
    const uint32_t selection = EditorColors::img_selected ? 0xFF2A00 : 0xFF0000;
    auto selected = [&](int x0, int y0, int x1, int y1) {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) n += rgb(canvas, x, y) == selection;
        return n;
    };
    // Without the window's crop band nothing is drawn.
    paint();
    EXPECT_EQ(selected(0, 0, canvas.width(), canvas.height()), 0);
    FixedCropBand band;
    renderer->services = &band;
    paint();
    // The four sides, and the middle guides' ticks inside the band.
    EXPECT_GT(selected(60, 38, 260, 43), 190);
    EXPECT_GT(selected(58, 40, 63, 160), 110);
    if (const char* f = std::getenv("ZENTREL_SCREENSHOTS")) canvas.save(QString::fromUtf8(f) + "/view3d-crop.png");
    // The middle guides cross the band both ways as translucent dashed
    // lines: reddish pixels along the middle column and row.
    auto reddish = [&](int x0, int y0, int x1, int y1) {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) n += qRed(canvas.pixel(x, y)) > qGreen(canvas.pixel(x, y)) + 60;
        return n;
    };
    EXPECT_GT(reddish(155, 50, 166, 150), 30);
    EXPECT_GT(reddish(70, 95, 250, 106), 50);
    EXPECT_EQ(selected(0, 0, 50, 30), 0);
}

TEST_F(View3D, LayerOutlinesWhileEditingGraphics)
{
    // One photo in front, and a picture layer placed by panorama
    // coordinates straight ahead (pan 180, the horizon) or behind.
    doc.add(0, 180, 0);
    doc.document->panoramaList = {doc.document->images[0]};
    doc.project.state.stage = 9;
    doc.project.state.viewMode = mrView3D;
    doc.project.editor->editMode = kEditGraphics;
    if (!doc.document->layers) doc.document->layers = new LayerImages;
    auto* layerImage = new InputImage;
    layerImage->image = picture(photos()[1]);
    layerImage->selected = true;
    _LayerImage layer;
    layer.image = layerImage;
    layer.is3D = false;
    layer.viewWidth = 0.05;
    doc.document->layers->layers.push_back(layer);
    const uint32_t selection = EditorColors::img_selected ? 0xFF2A00 : 0xFF0000;
    auto selected = [&] {
        int n = 0, left = canvas.width(), right = 0;
        for (int y = 0; y < canvas.height(); ++y)
            for (int x = 0; x < canvas.width(); ++x)
                if (rgb(canvas, x, y) == selection) {
                    ++n;
                    left = std::min(left, x);
                    right = std::max(right, x);
                }
        return std::make_tuple(n, left, right);
    };
    struct Case {
        double viewX;
        bool drawn;
    };
    for (const Case& c : {Case{0.5, true}, Case{0.0, false}}) {
        SCOPED_TRACE(c.viewX);
        doc.document->layers->layers[0].viewX = c.viewX;
        renderer->setInvalid();
        paint();
        const auto [n, left, right] = selected();
        if (!c.drawn) {
            EXPECT_EQ(n, 0);
            continue;
        }
        // Around the middle, about 18 degrees wide in a 115-degree view.
        EXPECT_GT(n, 100);
        EXPECT_NEAR((left + right) / 2.0, canvas.width() / 2.0, 3);
        EXPECT_NEAR(right - left, canvas.width() / 2.0 / std::tan(57.5 * M_PI / 180) * 2 * std::tan(9 * M_PI / 180), 6);
    }
}

TEST_F(View3D, OneScreenshotOfEachMode)
{
    // Under Xvfb (ZENTREL_SCREENSHOTS names a folder) the three modes of the
    // two-row arrangement are written there to be looked at.
    const char* folder = std::getenv("ZENTREL_SCREENSHOTS");
    if (!folder) GTEST_SKIP() << "ZENTREL_SCREENSHOTS not set";
    canvas = QImage(1200, 700, QImage::Format_RGB32);
    doc.twoRows();
    doc.addPair(0, 1, 0.35);
    doc.addPair(1, 2, 1.2);
    doc.addPair(0, 10, 0.8);
    doc.addPair(10, 11, 2.4);
    doc.makeSet(0.9);
    doc.document->panoramaList.resize(17);
    doc.project.state.stage = 9;
    renderer->helpBox->shown = true;
    renderer->lineDrawer->antiAlias = true;
    Renderer3D::showImgNumber = true;
    doc.view.showGrid = true;
    doc.document->images[4]->selected = true;
    for (int mode : {0, 1, 2}) {
        doc.project.state.viewMode = mode;
        renderer->SizeUpdate(&doc.view);
        bars.extent[1] = doc.document->width;
        bars.extent[0] = doc.document->height;
        renderer->setInvalid();
        paint();
        canvas.save(QString::fromUtf8(folder) + QStringLiteral("/view3d-mode%1.png").arg(mode));
    }
    // The arrangement before the stitch: the grid of the two rows, three
    // photos of the second row left over below it.
    doc.project.state.stage = 1;
    doc.project.state.viewMode = mrViewArrangement;
    GridAlign& grid = doc.document->alignment;
    grid.enabled = true;
    grid.rows = 2;
    grid.columns = 10;
    grid.startImage = 3;
    doc.project.editor->selectedIndex = 6;
    bars = ScrollBars{};
    renderer->SizeUpdate(&doc.view);
    paint();
    canvas.save(QString::fromUtf8(folder) + QStringLiteral("/view3d-grid.png"));
}

} // namespace
