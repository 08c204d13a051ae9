// The flat view geometry on a scroll state the test sets: the section a
// viewport shows, the pan and tilt under a point (and outside the section),
// the image under a point of two overlapping photos, and the inserted
// graphic under a point and its resize cursor.
#include "docview/Renderer2D.h"

#include "../project/PanoramaDocumentSupport.h"

#include "core/HostInterface.h"
#include "core/PanoImage.h"
#include "docview/DisplayProps.h"
#include "docview/ViewHotspotAccess.h"
#include "project/Hotspots.h"
#include "project/InputImage.h"
#include "project/LayerImages.h"
#include "project/PanoramaProject.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

using namespace kvl;

namespace {

constexpr double kPi = 3.141592653589793;

// The window's scroll state: content extents and positions.
int contentW = 720, contentH = 360, scrollX = 0, scrollY = 0;
int bars(void*, int horizontal, int command, int)
{
    if (command == 3) return horizontal ? contentW : contentH;
    if (command == 1) return horizontal ? scrollX : scrollY;
    return 0;
}

class Geometry : public ::testing::Test {
protected:
    void SetUp() override
    {
        resetPanoInterface();
        panoInterface.scrollBars = bars;
        contentW = 720;
        contentH = 360;
        scrollX = scrollY = 0;
    }
    void TearDown() override { resetPanoInterface(); }
    DisplayProps view;
};

struct SectionCase {
    tTransformType type;
    _tFOVSection panorama;
    int W, H, sx, sy, vw, vh;
    _tFOVSection expected;
};

class ViewSection : public ::testing::TestWithParam<SectionCase> {};

TEST_P(ViewSection, ShowsThePartOfTheSection)
{
    const SectionCase c = GetParam();
    _tFOVSection out;
    Renderer2D::getCurrentViewSection(c.type, c.W, c.H, c.sx, c.sy, c.vw, c.vh, &out, &c.panorama);
    EXPECT_NEAR(out.panLeft, c.expected.panLeft, 1e-9);
    EXPECT_NEAR(out.panRight, c.expected.panRight, 1e-9);
    EXPECT_NEAR(out.tiltTop, c.expected.tiltTop, 1e-3);
    EXPECT_NEAR(out.tiltBottom, c.expected.tiltBottom, 1e-3);
}

// Cylindrical rows follow the tangent: 720 px over 360 degrees give
// 114.59 px per radian, so tan(70 degrees) is 314.8 rows.
const double kRowsTo70 = std::tan(70.0 * kPi / 180.0) * 720.0 / (2.0 * kPi);

INSTANTIATE_TEST_SUITE_P(
    Cases, ViewSection,
    ::testing::Values(SectionCase{kTransformSpherical, {0, 360, -90, 90}, 720, 360, 0, 0, 720, 360, {0, 360, -90, 90}},
                      SectionCase{kTransformSpherical, {0, 360, -90, 90}, 720, 360, 180, 90, 360, 180,
                                  {90, 270, -45, 45}},
                      SectionCase{kTransformSpherical, {0, 360, -90, 90}, 0, 0, 0, 0, 1, 1, {0, 360, -90, 90}},
                      SectionCase{kTransformCylindrical, {0, 360, -70, 70}, 720, 630, 0, 0, 720,
                                  int(std::lround(2 * kRowsTo70)), {0, 360, -70, 70.0190}},
                      SectionCase{kTransformCylindrical, {0, 360, -70, 70}, 720, 630, 0, int(std::lround(kRowsTo70)),
                                  720, 0, {0, 360, 0.0811, 0.0811}}));

TEST_F(Geometry, AngleAtTheLeftEdgeOnTheHorizon)
{
    double tilt = 1, pan = 1;
    EXPECT_TRUE(Renderer2D::getAngleAt(true, &view, 0, 180, 720, 360, &tilt, &pan, nullptr));
    EXPECT_NEAR(tilt, 0.0, 0.01);
    EXPECT_LT(std::min(pan, 2 * kPi - pan), 0.01);

    EXPECT_TRUE(Renderer2D::getAngleAt(true, &view, 360, 90, 720, 360, &tilt, &pan, nullptr));
    EXPECT_NEAR(pan, kPi, 0.01);
    EXPECT_NEAR(tilt, kPi / 4, 0.01); // upper half: tilt positive upward
}

TEST_F(Geometry, AngleOutsideTheSectionIsRefusedInDegrees)
{
    // A row of -30 .. 30 degrees, scrolled so that the window reaches far
    // below its bottom.
    const _tFOVSection row{0, 360, -30, 30};
    contentW = 720;
    contentH = 120;
    scrollY = 100;
    double tilt = 0, pan = 0;
    EXPECT_FALSE(Renderer2D::getAngleAt(false, &view, 100, 100, 720, 120, &tilt, &pan, &row));
    EXPECT_LT(tilt, -30.0 * kPi / 180.0);
    scrollY = 0;
    EXPECT_TRUE(Renderer2D::getAngleAt(false, &view, 100, 60, 720, 120, &tilt, &pan, &row));
}

// Counts the lines the grid draws.
class RecordingLines : public FlatViewLines {
public:
    struct Line {
        _tpointd a, b;
        bool thick;
    };
    std::vector<Line> lines;
    void drawLine(const _tpointd& a, const _tpointd& b, int) override { lines.push_back({a, b, false}); }
    void drawLine2(const _tpointd& a, const _tpointd& b, int) override { lines.push_back({a, b, true}); }
    int count(bool horizontal, bool thick) const
    {
        int n = 0;
        for (const Line& l : lines)
            if ((l.a.y == l.b.y) == horizontal && l.thick == thick) ++n;
        return n;
    }
};

TEST_F(Geometry, FullSphericalGridHasALineEverySixDegrees)
{
    // A view a little larger than the content, so that the 90-degree tilt
    // line and the 360-degree pan line fall inside it; the -90-degree and
    // 0-degree lines lie half a pixel outside, on -0.5.
    contentW = 720;
    contentH = 360;
    RecordingLines lines;
    Renderer2D::drawGrid(kTransformSpherical, &view, 0x808080, &lines, 722, 361, nullptr);
    EXPECT_EQ(lines.count(true, false) + lines.count(true, true), 30);
    EXPECT_EQ(lines.count(true, true), 1);  // the horizon
    EXPECT_EQ(lines.count(false, false) + lines.count(false, true), 60);
    EXPECT_EQ(lines.count(false, true), 1); // 180 degrees
    for (const auto& l : lines.lines)
        if (l.thick && l.a.y == l.b.y) EXPECT_NEAR(l.a.y, 179.5, 0.6);
}

TEST_F(Geometry, GridOfACylindricalRowFollowsTheTangent)
{
    contentW = 720;
    contentH = 630;
    RecordingLines lines;
    Renderer2D::drawGrid(kTransformCylindrical, &view, 0, &lines, 720, 630, nullptr);
    // -66 .. 66 degrees inside the +-70 degree row: 23 tilt lines.
    EXPECT_EQ(lines.count(true, false) + lines.count(true, true), 23);
    for (const auto& l : lines.lines)
        if (l.thick && l.a.y == l.b.y) EXPECT_NEAR(l.a.y, kRowsTo70 - 0.5, 1e-6);
}

class ImageAt : public Geometry {
protected:
    void SetUp() override
    {
        Geometry::SetUp();
        for (double yaw : {170.0, 190.0}) {
            auto image = std::make_unique<InputImage>();
            image->workImage = new PanoImage(400, 300, pxBGRA8);
            image->projection.yaw = yaw;
            image->projection.fov = 40.0;
            list.push_back(image.get());
            owned.push_back(std::move(image));
        }
    }
    int at(int x, int y, bool preferSelected, double* u = nullptr)
    {
        double v = 0, u2 = 0, v2 = 0, uu = 0;
        return Renderer2D::getImageAt(list, inputWork, kTransformSpherical, &view, x, y, u ? u : &uu, &v, &u2, &v2,
                                      720, 360, preferSelected, nullptr);
    }
    std::vector<std::unique_ptr<InputImage>> owned;
    std::vector<InputImage*> list;
};

TEST_F(ImageAt, PicksTheRelativelyNearerCentreOrTheSelectedOne)
{
    // Pan 185 degrees lies 15 degrees from the first photo's centre and 5
    // from the second's.
    EXPECT_EQ(at(370, 180, false), 1);
    EXPECT_EQ(at(350, 180, false), 0); // pan 175
    list[0]->selected = true;
    EXPECT_EQ(at(370, 180, true), 0);
    EXPECT_EQ(at(370, 180, false), 1);
    double u = 0;
    EXPECT_EQ(at(100, 180, false, &u), -1); // pan 50: no photo
    EXPECT_EQ(u, -1.0);
}

class Photo : public Geometry {
protected:
    InputImage* photo(double yaw, double roll = 0.0)
    {
        auto image = std::make_unique<InputImage>();
        image->image = new PanoImage(400, 300, pxBGRA8);
        image->workImage = new PanoImage(400, 300, pxBGRA8);
        image->projection.yaw = yaw;
        image->projection.roll = roll;
        image->projection.fov = 40.0;
        owned.push_back(std::move(image));
        return owned.back().get();
    }
    std::vector<std::unique_ptr<InputImage>> owned;
};

TEST_F(Photo, ResizeCursorFollowsTheEdgeInTheWindow)
{
    InputImage* upright = photo(180.0);
    EXPECT_EQ(Renderer2D::getSizeCursorType2D(&view, 200, 0, upright, true, 720, 360), 5);   // top
    EXPECT_EQ(Renderer2D::getSizeCursorType2D(&view, 200, 299, upright, true, 720, 360), 5); // bottom
    EXPECT_EQ(Renderer2D::getSizeCursorType2D(&view, 0, 150, upright, true, 720, 360), 4);   // left
    EXPECT_EQ(Renderer2D::getSizeCursorType2D(&view, 399, 150, upright, true, 720, 360), 4); // right
    EXPECT_EQ(Renderer2D::getSizeCursorType2D(&view, 0, 150, nullptr, true, 720, 360), 4);
    InputImage* turned = photo(180.0, 45.0);
    const int diagonal = Renderer2D::getSizeCursorType2D(&view, 200, 0, turned, true, 720, 360);
    EXPECT_TRUE(diagonal == 6 || diagonal == 7) << diagonal;
}

TEST_F(Photo, BandAcrossTheSeamDrawsNoSegmentAcrossTheWindow)
{
    std::vector<_t2DR> scratch;
    RecordingLines middle, seam;
    Renderer2D::drawBand(kTransformSpherical, nullptr, &view, photo(180.0), inputWork, 0, true, &middle, 720, 360,
                         scratch);
    EXPECT_EQ(middle.lines.size(), 64u);
    EXPECT_TRUE(middle.lines[0].thick);
    Renderer2D::drawBand(kTransformSpherical, nullptr, &view, photo(0.0), inputWork, 0, false, &seam, 720, 360,
                         scratch);
    EXPECT_LT(seam.lines.size(), 64u);
    EXPECT_GT(seam.lines.size(), 50u);
    for (const auto& l : seam.lines) EXPECT_LE(std::fabs(l.b.x - l.a.x), 360.0);
}

TEST_F(Photo, CylindricalBandStopsAtTheContentBottom)
{
    contentH = 330; // the photo reaches to about row 345
    std::vector<_t2DR> scratch;
    RecordingLines band;
    Renderer2D::drawBand(kTransformCylindrical, nullptr, &view, photo(180.0), inputWork, 0, false, &band, 720, 400,
                         scratch);
    EXPECT_GT(band.lines.size(), 0u);
    EXPECT_LT(band.lines.size(), 64u);
    for (const auto& l : band.lines) {
        EXPECT_LE(l.a.y, 330.0);
        EXPECT_LE(l.b.y, 330.0);
    }
}

// Flat graphics on a 1000 x 500 panorama shown whole at 1:1 in a window of
// the same size, so view fractions are window fractions.
class FlatLayers : public Geometry {
protected:
    void SetUp() override
    {
        Geometry::SetUp();
        contentW = 1000;
        contentH = 500;
        doc.width = 1000;
        doc.height = 500;
        doc.layers = new LayerImages;
    }
    // A 200 x 100 picture, 200 px wide in the window, centred on (x, y).
    _LayerImage& add(double x, double y, double angle)
    {
        _LayerImage l;
        l.image = new InputImage;
        l.image->image = new PanoImage(200, 100, pxBGRA8);
        l.viewX = x / 1000.0;
        l.viewY = y / 500.0;
        l.viewWidth = 0.2;
        l.viewAngle = angle;
        doc.layers->layers.push_back(l);
        return doc.layers->layers.back();
    }
    int at(int x, int y, double* u = nullptr, double* v = nullptr)
    {
        double uu = 0, vv = 0, u2 = 0, v2 = 0;
        const int hit = Renderer2D::getLayerImageAt2D(&doc, &view, x, y, u ? u : &uu, v ? v : &vv, &u2, &v2, 1000, 500);
        if (hit >= 0) {
            EXPECT_EQ(u2, u ? *u : uu);
            EXPECT_EQ(v2, v ? *v : vv);
        }
        return hit;
    }
    int cursor(_LayerImage& l, double px, double py)
    {
        return Renderer2D::getSizeCursorType2D(&doc, &view, px, py, l.image, &l, true, 1000, 500);
    }
    PanoramaProject project{1};
    testdoc::TestDocument doc{&project, panoSingleRow, L"Layers"};
};

TEST_F(FlatLayers, HitThroughTheTurnOfTheLayer)
{
    add(500, 250, 0.0);
    double u = 0, v = 0;
    EXPECT_EQ(at(500, 250, &u, &v), 0);
    EXPECT_DOUBLE_EQ(u, 100.0);
    EXPECT_DOUBLE_EQ(v, 50.0);
    EXPECT_EQ(at(420, 280, &u, &v), 0);
    EXPECT_DOUBLE_EQ(u, 20.0);
    EXPECT_DOUBLE_EQ(v, 80.0);
    EXPECT_EQ(at(500, 340), -1); // below the unturned picture
    EXPECT_EQ(at(395, 250), -1);

    doc.layers->layers[0].viewAngle = kPi / 2; // standing upright now
    EXPECT_EQ(at(500, 340, &u, &v), 0);
    EXPECT_NEAR(u, 190.0, 1e-9);
    EXPECT_NEAR(v, 50.0, 1e-9);
    EXPECT_EQ(at(420, 250), -1);
}

TEST_F(FlatLayers, SelectedLayerWinsElseTheRelativelyNearerCentre)
{
    add(500, 250, 0.0);
    add(560, 250, 0.0);
    EXPECT_EQ(at(540, 250), 1); // 20 px from the second centre, 40 from the first
    EXPECT_EQ(at(520, 250), 0);
    doc.layers->layers[0].image->selected = true;
    EXPECT_EQ(at(540, 250), 0);
    EXPECT_EQ(at(650, 250), 1); // only the second there
    EXPECT_EQ(at(900, 450), -1);
}

TEST_F(FlatLayers, NoLayerListAnswersNone)
{
    delete doc.layers;
    doc.layers = nullptr;
    EXPECT_EQ(at(500, 250), -1);
}

TEST_F(FlatLayers, ResizeCursorFollowsTheTurnedEdge)
{
    _LayerImage& l = add(500, 250, 0.0);
    EXPECT_EQ(cursor(l, 100, 0), 5);  // top edge
    EXPECT_EQ(cursor(l, 0, 50), 4);   // left edge
    EXPECT_EQ(cursor(l, 199, 50), 4); // right edge
    l.viewAngle = kPi / 2;
    EXPECT_EQ(cursor(l, 100, 0), 4); // the top edge now runs down the window
    l.viewAngle = kPi / 4;
    const int diagonal = cursor(l, 100, 0);
    EXPECT_TRUE(diagonal == 6 || diagonal == 7) << diagonal;
}

// A picture hotspot embedded in the panorama is found through the flat
// view's own image lookup, at the view's zoom and scroll position.
TEST_F(Geometry, EmbeddedPictureHotspotIsFoundInTheView)
{
    Hotspots spots;
    spots.viewAccess = flatViewHotspotAccess();
    auto* hs = new hotSpotv3;
    hs->type = hs->originalType = hsBitmap;
    hs->x = 0.25; // pan 90 degrees
    hs->y = 0.5;
    hs->embedded = 1;
    hs->embeddedWidth = 0.1f; // 36 degrees wide
    hs->picture = Hotspots::pictureRecord(new PanoImage(40, 30, pxBGRA8));
    spots.addHotspot(hs);
    _tFOVSection section{0, 360, -90, 90};
    struct Case {
        int zoom, content, x, y;
        hotSpotv3* expected;
    } cases[] = {
        {0, 720, 180, 180, hs},
        {0, 720, 210, 180, hs},
        {0, 720, 230, 180, nullptr}, // 25 degrees from its centre
        {0, 720, 540, 180, nullptr},
        {1, 360, 180, 180, hs}, // half size: the same panorama point
        {1, 360, 230, 180, nullptr},
    };
    for (const Case& c : cases) {
        view.zoom = c.zoom;
        contentW = c.content;
        contentH = c.content / 2;
        double u = -1, v = -1;
        EXPECT_EQ(spots.getHotspotAt(&section, kTransformSpherical, &view, c.x, c.y, 720, 360, c.content,
                                     c.content / 2, 1.0, &u, &v),
                  c.expected)
            << c.zoom << " " << c.x;
        if (c.expected && c.x == 180) {
            EXPECT_NEAR(u, 20.0, 0.6);
            EXPECT_NEAR(v, 15.0, 0.6);
        }
    }
}

} // namespace
