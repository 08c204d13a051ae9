// The hotspot and graphics tools on a real stitch of sample photos in a
// shown window: a picture file armed on the hotspot tool is placed where the
// user clicks, selected and dragged; a layer is picked and dragged over the
// panorama. With ZENTREL_SCREENSHOT_DIR set (run under a real X server, e.g.
//   xvfb-run -a -s "-screen 0 1920x1080x24" env QT_QPA_PLATFORM=xcb \
//     ZENTREL_SCREENSHOT_DIR=/tmp/shots build/bin/docview_HotspotGraphicsStitchTest)
// both modes are written there as PNG files to be looked at.
#include "ToolWindowFixture.h"

#include "docview/GraphicsMouseHandler.h"
#include "docview/HotspotsMouseHandler.h"
#include "imageio/ImageFormats.h"
#include "project/Hotspots.h"
#include "project/LayerImages.h"
#include "project/PanoramaOptions.h"
#include "support/StitchEngineSetup.h"
#include "support/TempDir.h"
#include "../singlerow/StreamPoolEnvironment.h"

#include <QDir>
#include <QImage>
#include <QPainter>
#include <QTest>

using namespace kvl;
using namespace tooltest;

namespace {

const auto* const poolEnvironment = ::testing::AddGlobalTestEnvironment(new StreamPoolEnvironment);

void saveShot(QWidget* widget, const char* name)
{
    widget->repaint();
    QTest::qWait(50);
    const QPixmap picture = widget->grab();
    EXPECT_EQ(picture.size(), widget->size());
    const QByteArray dir = qgetenv("ZENTREL_SCREENSHOT_DIR");
    if (dir.isEmpty()) return;
    QDir().mkpath(QString::fromLocal8Bit(dir));
    EXPECT_TRUE(picture.save(QString::fromLocal8Bit(dir) + "/" + name + ".png"));
}

// A labelled sign, w x h, as a user would place it.
QImage sign(int w, int h, QColor colour, const QString& text)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(colour);
    QPainter p(&image);
    p.setPen(Qt::white);
    p.drawRect(0, 0, w - 1, h - 1);
    p.drawText(image.rect(), Qt::AlignCenter, text);
    return image;
}

class StitchedRow : public ToolWindow {
protected:
    void SetUp() override
    {
        ToolWindow::SetUp();
        ASSERT_TRUE(testsupport::useStitchEngine(temp.wpath(), formats));
        globalConfig.maxOverlap = 85;
        w->project->options.initConfig();
        const std::vector<std::wstring> paths = testsupport::moonRowPhotos(3);
        ASSERT_TRUE(row()->loadImages(paths, false, nullptr, 12, true));
        ASSERT_TRUE(row()->Stitch(false, false, nullptr, nullptr, true));
        ASSERT_EQ(w->project->state.stage, singlerow::kStageStitched);
    }
    void TearDown() override
    {
        ToolWindow::TearDown();
        for (int k = 0; k < 4; ++k) globalConfig.hotspotsLastUsed[k].clear();
        Formats = nullptr;
    }
    void enterMode(tPanoEditMode mode)
    {
        editor()->enterEditMode(mode, -1);
        w->EditMode(mode);
        w->ZoomFullView();
    }
    QPoint toWindow(double u, double v) const
    {
        const PanoramaBase* p = w->project->document;
        return {zoomToWindow(int(u * p->width), view()->zoom) - w->canvas->horizontalScrollBar()->value(),
                zoomToWindow(int(v * p->height), view()->zoom) - w->canvas->verticalScrollBar()->value()};
    }

    testsupport::TempDir temp;
    FormatFilterList openList, saveList;
    ImageFormats formats{&openList, &saveList};
};

TEST_F(StitchedRow, APictureFileIsPlacedWhereClickedSelectedAndDragged)
{
    enterMode(kEditHotspots);
    HotspotsMouseHandler* t = tool<HotspotsMouseHandler>();
    ASSERT_NE(t, nullptr);
    Hotspots* list = w->project->document->hotspots;
    const std::wstring file = temp.wpath() + L"/sign.png";
    ASSERT_TRUE(sign(120, 48, QColor(30, 110, 200), QStringLiteral("Eingang")).save(QString::fromStdWString(file)));

    t->armPlacement(hsBitmap, file, 0);
    const QPoint at = toWindow(0.3, 0.4);
    click(at);
    ASSERT_EQ(list->list.size(), 1u);
    hotSpotv3* placed = list->list[0];
    ASSERT_NE(placed->picture, nullptr);
    EXPECT_EQ(placed->picture->image->width, 120);
    EXPECT_EQ(list->current, placed);
    t->armPlacement(hsLensFlareFirst, L"", 0);
    click(toWindow(0.7, 0.3));
    ASSERT_EQ(list->list.size(), 2u);
    EXPECT_EQ(list->current, list->list[1]);

    // A click on the sign selects it again; a drag takes it along.
    click(at);
    EXPECT_EQ(list->current, placed);
    const double x0 = placed->x;
    press(at);
    drag(at + QPoint(40, 10));
    release(at + QPoint(40, 10));
    EXPECT_GT(placed->x, x0);
    hover(at + QPoint(40, 10));
    EXPECT_EQ(view()->hoverHotspot, placed);
    saveShot(area.get(), "hotspot-mode-stitch");
}

TEST_F(StitchedRow, ALayerIsPickedAndDraggedOverThePanorama)
{
    PanoramaBase* p = w->project->document;
    if (!p->layers) p->layers = new LayerImages;
    _LayerImage layer;
    layer.image = new InputImage;
    const QImage logo = sign(160, 90, QColor(200, 80, 30), QStringLiteral("Logo"));
    // Layers are drawn from pictures with an alpha channel (0 = opaque).
    layer.image->image = new PanoImage(logo.width(), logo.height(), pxBGRA8);
    for (int y = 0; y < logo.height(); ++y)
        for (int x = 0; x < logo.width(); ++x) {
            const QRgb c = logo.pixel(x, y);
            uint8_t* px = layer.image->image->rows[y] + 4 * x;
            px[0] = uint8_t(qBlue(c)), px[1] = uint8_t(qGreen(c)), px[2] = uint8_t(qRed(c)), px[3] = 0;
        }
    layer.viewX = 0.5;
    layer.viewY = 0.5;
    layer.viewWidth = 0.15;
    layer.viewAngle = 0.2;
    p->layers->layers.push_back(layer);

    enterMode(kEditGraphics);
    ASSERT_NE(tool<GraphicsMouseHandler>(), nullptr);
    const QPoint centre = toWindow(0.5, 0.5);
    press(centre);
    EXPECT_EQ(editor()->selectedIndex, 0);
    EXPECT_TRUE(p->layers->layers[0].image->selected);
    drag(centre + QPoint(-60, 20));
    release(centre + QPoint(-60, 20));
    EXPECT_LT(p->layers->layers[0].viewX, 0.5);
    EXPECT_GT(p->layers->layers[0].viewY, 0.5);
    hover(centre + QPoint(-60, 20));
    saveShot(area.get(), "graphics-mode-stitch");
}

} // namespace
