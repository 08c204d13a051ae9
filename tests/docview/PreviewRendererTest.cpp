// The preview renderer on small synthetic rows: what each paint case draws
// (preview pictures at their places, the kept first picture from stage 9,
// the re-projection of the straighten mode, thumbnails turned by the
// arrangement rotation), the overlays of each edit mode probed at single
// pixels (painted without anti-aliasing so that one-pixel lines land on
// whole pixels), and the help box's size, mixing and texts.
#include "core/Config.h"
#include "core/EditorColors.h"
#include "core/HostInterface.h"
#include "core/PanoImage.h"
#include "docview/DisplayProps.h"
#include "docview/PanoramaEditorHelper.h"
#include "docview/PreviewRenderer.h"
#include "docview/ThumbnailRenderer.h"
#include "docview/TooltipWindow.h"
#include "project/Hotspots.h"
#include "project/PanoramaOptions.h"
#include "project/PanoramaProject.h"
#include "singlerow/Overlap.h"
#include "singlerow/PanoramaSingleRow.h"
#include "../dialogs/DialogDriver.h"

#include <QFontMetrics>
#include <QPainter>

#include <gtest/gtest.h>

#include <memory>
#include <string>

using namespace kvl;

namespace {

constexpr uint32_t kBackground = 0x444444;
constexpr uint32_t kSelection = 0xff2a00;
constexpr uint32_t kPale = 0xffb0a0;

// The view's scroll bars: positions 0 and the content extents the test sets.
int extentX = 0, extentY = 0;
int fakeScrollBars(void*, int horizontal, int command, int)
{
    if (command == 3) return horizontal ? extentX : extentY;
    return 0;
}

uint32_t rgb(const QImage& image, int x, int y) { return image.pixel(x, y) & 0xffffffu; }

class Row : public ::testing::Test {
protected:
    void SetUp() override
    {
        dialogtest::application();
        resetPanoInterface();
        panoInterface.scrollBars = fakeScrollBars;
        EditorColors::useArea(1);
        project.state.stage = 1;
        project.options.initConfig();
        row = new singlerow::PanoramaSingleRow(&project, panoSingleRow, L"Probe");
        project.document = row;
        project.editor = new PanoramaEditorHelper(&project, row);
        view.project = &project;
        view.panorama = row;
        canvas = QImage(400, 200, QImage::Format_ARGB32);
        renderer = std::make_unique<PreviewRenderer>(&project, &canvas, nullptr);
        renderer->helpBox->shown = false;
    }
    void TearDown() override
    {
        renderer.reset();
        delete project.editor;
        project.editor = nullptr;
        delete project.document;
        project.document = nullptr;
        globalConfig.exposureViewMode = 0;
        resetPanoInterface();
    }

    // Appends a w x h opaque picture of one colour overlapping its left
    // neighbour by overlap columns.
    PanoImage* add(int w, int h, uint32_t colour, int overlap = 0)
    {
        auto* input = new InputImage;
        input->workImage = new PanoImage(w, h, pxBGRA8);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) input->workImage->line<uint32_t>(y)[x] = colour;
        input->workImage->srState.overlapX = overlap;
        input->useCount = 1;
        row->images.push_back(input);
        row->SizeUpdate();
        extentX = row->width;
        extentY = row->height;
        return input->workImage;
    }
    void setMode(tPanoEditMode mode, int index)
    {
        project.editor->editMode = mode;
        project.editor->selectedIndex = index;
    }
    const QImage& paint()
    {
        renderer->render(row, &view, &canvas, canvas.rect());
        return canvas;
    }
    // The overlays alone over the background, one-pixel lines on whole
    // pixels.
    const QImage& overlays()
    {
        canvas.fill(kBackground);
        QPainter painter(&canvas);
        renderer->RedrawBands(row, &view, &painter, canvas.width(), canvas.height());
        return canvas;
    }

    PanoramaProject project{1};
    singlerow::PanoramaSingleRow* row = nullptr;
    DisplayProps view;
    QImage canvas;
    std::unique_ptr<PreviewRenderer> renderer;
};

TEST_F(Row, BackgroundEverywhereWithoutPictures)
{
    renderer->render(row, &view, &canvas, QRect(-20, -20, 1000, 1000)); // clipped to the canvas
    for (int y = 0; y < canvas.height(); y += 7)
        for (int x = 0; x < canvas.width(); x += 7) ASSERT_EQ(rgb(canvas, x, y), kBackground) << x << "," << y;
    EXPECT_EQ(renderer->canvasWidth, 400);
    EXPECT_EQ(renderer->canvasHeight, 200);
}

TEST_F(Row, PreviewPicturesAverageBeforeStageNineAndKeepTheFirstFromIt)
{
    add(40, 30, 0x00204060u);
    add(40, 30, 0x00608020u, 10); // at x = 30
    setMode(kEditScroll, 0);
    const struct {
        int stage;
        uint32_t overlap;
    } cases[] = {{1, 0x406040}, {8, 0x406040}, {9, 0x204060}, {10, 0x204060}};
    for (const auto& c : cases) {
        project.state.stage = c.stage;
        paint();
        EXPECT_EQ(rgb(canvas, 5, 5), 0x204060u) << c.stage;
        EXPECT_EQ(rgb(canvas, 35, 5), c.overlap) << c.stage;
        EXPECT_EQ(rgb(canvas, 60, 5), 0x608020u) << c.stage;
        EXPECT_EQ(rgb(canvas, 75, 5), kBackground) << c.stage;
        EXPECT_EQ(rgb(canvas, 5, 35), kBackground) << c.stage;
    }
    // Zoomed in one step every picture pixel covers 2 x 2 window pixels.
    view.zoom = -1;
    project.state.stage = 1;
    paint();
    EXPECT_EQ(rgb(canvas, 59, 5), 0x204060u);
    EXPECT_EQ(rgb(canvas, 60, 5), 0x406040u);
    EXPECT_EQ(rgb(canvas, 139, 59), 0x608020u);
    EXPECT_EQ(rgb(canvas, 139, 60), kBackground);
    EXPECT_EQ(rgb(canvas, 140, 5), kBackground);
}

TEST_F(Row, StraightenModeReprojectsOnlyASingleImage)
{
    add(360, 120, 0x00c08040u);
    row->section = {0.0, 360.0, -60.0, 60.0};
    extentX = 400;
    extentY = 200;
    setMode(kEditStraighten, 0);
    paint();
    int picture = 0;
    for (int y = 0; y < canvas.height(); ++y)
        for (int x = 0; x < canvas.width(); ++x)
            if (rgb(canvas, x, y) == 0xc08040u) ++picture;
    EXPECT_GT(picture, 400 * 200 / 4); // the photo fills much of the view

    add(360, 120, 0x00c08040u);
    paint();
    for (int y = 0; y < canvas.height(); y += 5)
        for (int x = 0; x < canvas.width(); x += 5) ASSERT_EQ(rgb(canvas, x, y), kBackground) << x << "," << y;
}

// Four quadrants of distinct colours tell the turn of a thumbnail.
TEST_F(Row, ThumbnailsTurnByTheArrangementRotation)
{
    PanoImage* p = add(4, 4, 0);
    const uint32_t tl = 0x0000ff, tr = 0x00ff00, bl = 0xff0000, br = 0xffffff;
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) p->line<uint32_t>(y)[x] = y < 2 ? (x < 2 ? tl : tr) : (x < 2 ? bl : br);
    const struct {
        double degrees;
        uint32_t topLeft;
    } cases[] = {{0, tl}, {45, tl}, {-45, tl}, {90, bl}, {134, bl}, {135, br}, {-135, br}, {180, br}, {-90, tr}};
    for (const auto& c : cases) {
        row->arrangementRotation = c.degrees;
        canvas.fill(0u);
        ThumbnailRenderer::renderImage(row, &canvas, 0, {10, 10, 14, 14});
        EXPECT_EQ(rgb(canvas, 10, 10), c.topLeft) << c.degrees;
    }
    // A rectangle partly above the image draws only its visible rows.
    row->arrangementRotation = 0;
    canvas.fill(0u);
    ThumbnailRenderer::renderImage(row, &canvas, 0, {10, -2, 14, 2});
    EXPECT_EQ(rgb(canvas, 10, 0), bl);
    EXPECT_EQ(rgb(canvas, 10, 2), 0u);
}

TEST_F(Row, AlignmentFramesTheCurrentOverlapOrEveryOverlapDashed)
{
    for (int i = 0; i < 3; ++i) add(100, 60, 0, i ? 20 : 0); // overlaps at x 80..100 and 160..180
    setMode(kEditAlign, 0);
    overlays();
    EXPECT_EQ(rgb(canvas, 80, 30), kSelection);
    EXPECT_EQ(rgb(canvas, 170, 0), kPale); // the other overlap's top edge, dashed from its left
    setMode(kEditAlign, 2); // the last image: nothing at all
    overlays();
    EXPECT_EQ(rgb(canvas, 80, 30), kBackground);
    EXPECT_EQ(rgb(canvas, 160, 0), kBackground);
    setMode(kEditAlign, -1);
    overlays();
    EXPECT_EQ(rgb(canvas, 80, 0), kPale);
    EXPECT_EQ(rgb(canvas, 160, 0), kPale);
}

TEST_F(Row, HorizonRowFollowsTheFlagAndLabelsRepeat)
{
    add(1000, 1001, 0);
    canvas = QImage(1000, 600, QImage::Format_ARGB32);
    renderer->lineDrawer->image = &canvas;
    setMode(kEditHorizon, 0);
    project.options.config.verticalCentreSet = false;
    overlays();
    EXPECT_EQ(rgb(canvas, 0, 500), kPale);
    EXPECT_EQ(rgb(canvas, 0, 499), kPale);
    EXPECT_EQ(rgb(canvas, 0, 501) == kPale, false);

    project.options.config.verticalCentreSet = true;
    project.options.config.verticalCentre = 0.25;
    overlays();
    EXPECT_EQ(rgb(canvas, 1, 250), kSelection);
    EXPECT_EQ(rgb(canvas, 1, 500), kBackground);
    // White labels every 300 pixels from x = 4, below the line.
    const int labelWidth = QFontMetrics(renderer->labelFont).horizontalAdvance(QStringLiteral("Horizont"));
    for (int x0 : {4, 304, 604, 904}) {
        bool white = false;
        for (int y = 251; y < 270 && !white; ++y)
            for (int x = x0; x < x0 + labelWidth && !white; ++x) white = rgb(canvas, x, y) == 0xffffffu;
        EXPECT_TRUE(white) << x0;
    }
    project.options.lensMode = 4; // a circular fisheye has no straight horizon
    overlays();
    EXPECT_EQ(rgb(canvas, 1, 250), kBackground);
}

TEST_F(Row, BrightnessFramesHideWhileTheBoxIsTicked)
{
    add(100, 60, 0);
    add(100, 60, 0, 20);
    setMode(kEditBrightness, 1);
    overlays();
    EXPECT_EQ(rgb(canvas, 80, 30), kSelection); // the current image's left edge
    globalConfig.exposureViewMode = 1;
    overlays();
    EXPECT_EQ(rgb(canvas, 80, 30), kBackground);
}

TEST_F(Row, DetailsTileOffsetSplitsAtItsShareOfTheOverlap)
{
    add(300, 100, 0);
    add(300, 100, 0, 200); // overlap 100..300, width 200
    auto* overlap = new singlerow::Overlap(row->images[0]->workImage, row->images[1]->workImage, false, 0, 1);
    overlap->tiles.clear();
    overlap->width = 200;
    // A tile centred at a quarter of the overlap (x = 50 of 200): window
    // centre 100 + 50 = 150; offset (10, 0) splits 7.5 to the right and 2.5
    // to the left.
    overlap->tiles.push_back({{40, 10, 60, 30}, {10, 0}});
    row->overlaps.push_back(overlap);
    setMode(kEditDetails, 0);
    overlays();
    EXPECT_EQ(rgb(canvas, 157, 20), kPale);            // the first line reaches 157
    EXPECT_EQ(rgb(canvas, 158, 20), kBackground);
    EXPECT_EQ(rgb(canvas, 148, 20), 0x8080ffu);        // the second, in the shift colour, to 147
    EXPECT_EQ(rgb(canvas, 146, 20), kBackground);
    EXPECT_EQ(rgb(canvas, 140, 10), kPale);            // the tile's frame
}

TEST_F(Row, CropBandNeedsAQuadAndDrawsTicksByItsShorterSide)
{
    add(1200, 500, 0);
    setMode(kEditCrop, 0);
    overlays();
    for (int y = 0; y < canvas.height(); y += 3)
        for (int x = 0; x < canvas.width(); x += 3) ASSERT_EQ(rgb(canvas, x, y), kBackground);

    // A 1000 x 400 band at (50, 50): the 0.5 ticks are 16 pixels long, the
    // others 4.8 (drawn to 4).
    row->cropQuad = {{{50, 50}, {1050, 50}, {1050, 450}, {50, 450}}};
    canvas = QImage(1200, 600, QImage::Format_ARGB32);
    renderer->lineDrawer->image = &canvas;
    project.options.config.repeatFirst = false;
    overlays();
    const auto runDown = [&](int x, int y0) {
        int n = 0;
        while (rgb(canvas, x, y0 + n) != kBackground) ++n;
        return n;
    };
    EXPECT_GE(runDown(300, 52), 3);  // the 0.25 tick below the top edge
    EXPECT_LE(runDown(300, 52), 4);
    EXPECT_GE(runDown(550, 52), 14); // the 0.5 tick, two pixels wide
    EXPECT_EQ(rgb(canvas, 47, 47), kSelection); // a corner handle outside wrap mode
    project.options.config.repeatFirst = true;   // wrap mode: no handles
    overlays();
    EXPECT_EQ(rgb(canvas, 47, 47), kBackground);
}

TEST_F(Row, HotspotFramesHaveHandlesForShapesAndOnlyARectangleForIcons)
{
    add(400, 200, 0);
    row->hotspots->list.push_back(new hotSpotv3);
    hotSpotv3* spot = row->hotspots->list.back();
    row->hotspots->current = spot;
    spot->type = 0;
    spot->x = 0.25;
    spot->y = 0.25;
    spot->w = 0.5;
    spot->h = 0.5;
    setMode(kEditHotspots, 0);
    overlays();
    // Handles at the corners and middles of (100, 50) - (300, 150).
    for (const auto& h : {std::pair<int, int>{100, 50}, {300, 150}, {200, 50}, {100, 100}})
        EXPECT_EQ(rgb(canvas, h.first - 1, h.second - 1), kSelection) << h.first << "," << h.second;
    EXPECT_EQ(rgb(canvas, 150, 50), kBackground); // no outline between handles

    spot->type = 7; // a built-in icon: only its rectangle
    auto* icon = new PanoImage(40, 20, pxBGRA8);
    spot->picture = Hotspots::pictureRecord(icon);
    spot->x = 0.5;
    spot->y = 0.5;
    overlays();
    EXPECT_EQ(rgb(canvas, 179, 100), kSelection); // left edge of the 40 x 20 frame around (200, 100)
    EXPECT_EQ(rgb(canvas, 200, 89), kSelection);  // its top edge
    EXPECT_EQ(rgb(canvas, 99, 49), kBackground);  // no shape handles
}

// A flat picture hotspot is composed over its own w x h pixels only, at its
// normal or, while hovered, its hovered transparency.
TEST_F(Row, FlatPictureHotspotsComposeTheirOwnPixelsOnly)
{
    add(100, 60, 0x00000000u);
    auto* picture = new PanoImage(4, 4, pxBGRA8);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) picture->line<uint32_t>(y)[x] = 0x00f08010u;
    row->hotspots->list.push_back(new hotSpotv3);
    hotSpotv3* spot = row->hotspots->list.back();
    spot->type = 6;
    spot->x = 0.5;
    spot->y = 0.5;
    spot->opacity1 = 0;
    spot->opacity2 = 50;
    spot->picture = Hotspots::pictureRecord(picture);
    setMode(kEditHotspots, -1);
    paint();
    // Centred on (50, 30): columns and rows 48 .. 51.
    EXPECT_EQ(rgb(canvas, 48, 28), 0xf08010u);
    EXPECT_EQ(rgb(canvas, 51, 31), 0xf08010u);
    EXPECT_EQ(rgb(canvas, 52, 30), 0u); // nothing past the bitmap
    EXPECT_EQ(rgb(canvas, 50, 32), 0u);
    EXPECT_EQ(rgb(canvas, 47, 30), 0u);

    view.hoverHotspot = spot;
    paint();
    const int o = ((255 * 128 + 127) >> 8) & 0xff; // 50 percent: O = 128
    const auto channel = [o](int src) { return uint32_t((0 * (255 - o) + src * o + 127) / 255); };
    EXPECT_EQ(rgb(canvas, 49, 29), channel(0xf0) << 16 | channel(0x80) << 8 | channel(0x10));
    view.hoverHotspot = nullptr;
}

TEST_F(Row, HelpBoxSizesMixingAndTexts)
{
    add(100, 60, 0x00ffffffu);
    TooltipWindow& box = *renderer->helpBox;
    box.shown = true;
    box.closed = false;
    project.state.stage = 1;
    setMode(kEditScroll, 0);
    paint();
    EXPECT_EQ(box.boxWidth, 178);
    EXPECT_LE(box.boxHeight, 657);
    wchar_t text[1024];
    box.getRemark(text, 1024);
    EXPECT_EQ(std::wstring(text), L"");
    // Over the white picture the background mixes half and half with
    // 0x202020; left of the box the picture is untouched.
    canvas = QImage(400, 200, QImage::Format_ARGB32);
    renderer->lineDrawer->image = &canvas;
    paint();
    const int left = canvas.width() - box.boxWidth;
    EXPECT_EQ(rgb(canvas, left - 1, 5), kBackground);
    EXPECT_EQ(rgb(canvas, left + 2, canvas.height() - 3), (((0x202020u & 0xfefefe) + (kBackground & 0xfefefe)) >> 1));

    const struct {
        int stage;
        bool imported;
        const wchar_t* headline;
        bool remark;
    } cases[] = {
        {1, false, L"Einreihiges Panorama - Einzelbilder importieren", false},
        {5, false, L"Einreihiges Panorama - Bearbeiten und fertigstellen", true},
        {12, false, L"Einreihiges Panorama - Nachbearbeiten und ausgeben", false},
        {5, true, L"Panorama bearbeiten und fertigstellen", false},
    };
    for (const auto& c : cases) {
        project.state.stage = c.stage;
        row->importedPanoFlag = c.imported;
        box.getHeadlineText(text, 512);
        EXPECT_EQ(std::wstring(text), c.headline) << c.stage;
        box.getRemark(text, 1024);
        EXPECT_EQ(std::wstring(text).rfind(L"Die Darstellung zeigt eine verkleinerte Vorschau", 0) == 0, c.remark)
            << c.stage;
    }
    row->importedPanoFlag = false;

    // Folded: a 26 x 26 square; a repaint wholly left of it leaves the
    // canvas alone.
    box.closed = true;
    box.rendered = false;
    paint();
    EXPECT_EQ(box.boxWidth, 26);
    EXPECT_EQ(box.boxHeight, 26);
    canvas.fill(0u);
    box.copy2QImage(&project, &canvas, QRect(0, 0, 100, 100));
    EXPECT_EQ(rgb(canvas, canvas.width() - 2, 2), 0u);
}

} // namespace
