// The circular crop dialog offscreen on rendered fisheye photos: detection
// per working-image size on showing, the corner circle for the rest, a
// radius of 0 left alone, fit zoom, dragging inside and at the rim (never to
// a negative radius), "Nur dieses Bild", "Entfernen", Cancel, the wheel, and
// the canvas renderer's zoom, partial repaint and geometry.
#include "dialogs/CropDialog.h"

#include "core/PanoImage.h"
#include "dialogs/CropRenderer.h"
#include "dialogs/DialogDriver.h"
#include "dialogs/ScrollCanvasWidget.h"
#include "project/InputImage.h"
#include "project/PanoramaDocumentSupport.h"
#include "project/PanoramaProject.h"
#include "support/FisheyeFixture.h"
#include "ui_CropDialog.h"

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>

using namespace kvl;

namespace {

// Working images are the photos reduced four times, as a working scale would.
constexpr int kWorkDivisor = 4;

struct Photo {
    fisheye::Shot shot;
    bool bright = false; // no dark surround: the detection cannot work
    double radius = -1.0;
    bool flat = false; // one grey, not rendered: only its size matters
};

struct Project {
    PanoramaProject project;
    testdoc::TestDocument* doc;
    explicit Project(const std::vector<Photo>& photos)
    {
        dialogtest::application();
        project.options.initConfig();
        doc = new testdoc::TestDocument(&project, panoSingleRow, L"Fischauge");
        project.document = doc;
        int n = 0;
        for (const Photo& p : photos) {
            fisheye::Shot s = p.shot;
            s.jpeg = false;
            s.noSurround = p.bright;
            s.seed = unsigned(++n);
            s.yaw = 90.0 * n;
            auto* in = new InputImage;
            if (p.flat) {
                in->image = new PanoImage(s.width, s.height, pxBGRA8);
                for (int y = 0; y < s.height; ++y) std::memset(in->image->line(y), 0x30, size_t(s.width) * 4);
            } else {
                in->image = fisheye::render(s, fisheye::proceduralScene);
            }
            in->image->_fileInfo.path = L"/fotos/fisch" + std::to_wstring(n) + L".jpg";
            in->workImage = in->image->scale(s.width / kWorkDivisor, s.height / kWorkDivisor, tPixelType(0));
            in->projection.circularCrop.radius = p.radius;
            ++in->useCount;
            doc->images.push_back(in);
        }
    }
    _CircularCrop crop(int i) const { return doc->images[size_t(i)]->projection.circularCrop; }
};

fisheye::Shot landscape()
{
    fisheye::Shot s;
    s.cx = 2006, s.cy = 1497, s.radius = 1400, s.pitch = 10;
    return s;
}

fisheye::Shot portrait()
{
    fisheye::Shot s;
    s.width = 3000, s.height = 4000, s.cx = 1496, s.cy = 2003, s.radius = 1400, s.pitch = 10;
    return s;
}

void expectNear(const _CircularCrop& c, const fisheye::Shot& s)
{
    EXPECT_NEAR(c.x * s.width, s.cx, 0.005 * s.width);
    EXPECT_NEAR(c.y * s.height, s.cy, 0.005 * s.width);
    EXPECT_NEAR(c.radius * std::min(s.width, s.height) * 0.5, s.radius, 0.04 * s.radius);
}

struct Dialog {
    std::unique_ptr<CropDialog> dialog;
    explicit Dialog(Project& p)
    {
        dialog = std::make_unique<CropDialog>(nullptr, p.doc);
        dialog->resize(1300, 900);
        dialog->show();
        QApplication::processEvents();
    }
    Ui::CropDialog* ui() { return dialog->ui; }
    QWidget* view() { return ui()->imgPanel->viewport(); }
};

// The same at 1600 x 1200 and 1200 x 1600, rendered once per test program,
// for the tests of the dialog's editing.
fisheye::Shot smallLandscape()
{
    fisheye::Shot s;
    s.width = 1600, s.height = 1200, s.cx = 803, s.cy = 598, s.radius = 560, s.pitch = 10;
    return s;
}

fisheye::Shot smallPortrait()
{
    fisheye::Shot s;
    s.width = 1200, s.height = 1600, s.cx = 598, s.cy = 801, s.radius = 560, s.pitch = 10;
    return s;
}

Project& fourPhotos()
{
    static Project* p = new Project({{smallLandscape()}, {smallLandscape()}, {smallLandscape()}, {smallPortrait()}});
    return *p;
}

TEST(CropDialog, DetectsEachWorkingSizeOnItsOwn)
{
    Project p({{landscape()}, {landscape()}, {landscape()}, {portrait()}});
    Dialog d(p);
    for (int i = 0; i < 3; ++i) expectNear(p.crop(i), landscape());
    expectNear(p.crop(3), portrait());
    EXPECT_EQ(p.crop(0).x, p.crop(2).x);
    EXPECT_NE(p.crop(0).x, p.crop(3).x);
    EXPECT_EQ(d.ui()->sizeLabel->text(), QStringLiteral("4000 x 3000 Pixel"));
    EXPECT_TRUE(d.ui()->tabWidget->isEnabled());
    EXPECT_NEAR(d.ui()->cxEdit->value(), 2006, 20);
    EXPECT_EQ(d.dialog->windowTitle(), QStringLiteral("Zuschneiden - Fischaugen-Bild"));
}

// Undetected photos get the circle through their corners; a radius of 0 is
// a circle and stays.
TEST(CropDialog, CornerCircleForTheRestAndZeroStays)
{
    fisheye::Shot small = landscape();
    small.width = 800, small.height = 600, small.cx = 400, small.cy = 300, small.radius = 280;
    Project p({{small, true}, {small, true, 0.0}});
    Dialog d(p);
    EXPECT_EQ(p.crop(0).x, 0.5);
    EXPECT_EQ(p.crop(0).y, 0.5);
    EXPECT_DOUBLE_EQ(p.crop(0).radius, std::sqrt(800.0 * 800 + 600.0 * 600) / 600.0);
    EXPECT_EQ(p.crop(1).radius, 0.0);
}

TEST(CropDialog, FitAndZoomSteps)
{
    fisheye::Shot plain = landscape();
    plain.noSurround = true;
    Project p({{plain, true, -1.0, true}}); // the zoom needs only the photo's size
    Dialog d(p);
    d.view()->resize(1000, 750);
    QApplication::processEvents();
    d.dialog->fitFlag = true;
    d.dialog->UpdateZoom();
    EXPECT_EQ(d.ui()->zoomLabel->text(), QStringLiteral("Ansicht: 25%"));
    EXPECT_EQ(d.dialog->zoomStep, 19);
    for (int i = 0; i < 40; ++i) d.ui()->zoomInButton->click();
    EXPECT_EQ(d.dialog->zoomStep, 1);
    EXPECT_EQ(d.ui()->zoomLabel->text(), QStringLiteral("Ansicht: 1500%"));
    for (int i = 0; i < 40; ++i) d.ui()->zoomOutButton->click();
    EXPECT_EQ(d.dialog->zoomStep, 30);
    d.ui()->rSizeButton->click();
    EXPECT_EQ(d.ui()->zoomLabel->text(), QStringLiteral("Ansicht: 100%"));
    // Half a wheel turn twice is one step; half forward, half back is none.
    auto wheel = [&](int delta) {
        QWheelEvent e(QPointF(10, 10), QPointF(10, 10), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
        QApplication::sendEvent(d.view(), &e);
    };
    wheel(60), wheel(60);
    EXPECT_EQ(d.dialog->zoomStep, 14);
    wheel(60), wheel(-60);
    EXPECT_EQ(d.dialog->zoomStep, 14);
    d.ui()->cancelButton->click();
}

// Dragging inside moves the circle of every photo of the same working size,
// or of this photo alone with "Nur dieses Bild".
TEST(CropDialog, DragMovesTheCirclesOfOneSize)
{
    for (const bool only : {false, true}) {
        Project& p = fourPhotos();
        Dialog d(p);
        d.ui()->rSizeButton->click();
        d.view()->resize(1000, 750);
        d.dialog->UpdateZoom();
        d.ui()->zoomOutButton->click(); // 1/2: the whole photo in view
        d.ui()->imgCheckBox->setChecked(only);
        d.ui()->imgRow->setCurrentCell(0, 1);
        ASSERT_EQ(d.dialog->currentIndex, 1);
        _tpointd c;
        double r;
        ASSERT_TRUE(d.dialog->renderer->getCropCircleInCanvas(&c, &r));
        const QPoint from(int(c.x), int(c.y));
        const double x0 = p.crop(1).x, other0 = p.crop(0).x, portrait0 = p.crop(3).x;
        QTest::mousePress(d.view(), Qt::LeftButton, Qt::NoModifier, from);
        QMouseEvent move(QEvent::MouseMove, QPointF(from + QPoint(40, 0)), Qt::NoButton, Qt::LeftButton,
                         Qt::NoModifier);
        QApplication::sendEvent(d.view(), &move);
        QTest::mouseRelease(d.view(), Qt::LeftButton, Qt::NoModifier, from + QPoint(40, 0));
        EXPECT_NEAR(p.crop(1).x, x0 + 80.0 / 1600, 1e-9);
        EXPECT_NEAR(p.crop(0).x, only ? other0 : x0 + 80.0 / 1600, 1e-9);
        EXPECT_EQ(p.crop(3).x, portrait0);
        d.ui()->cancelButton->click();
        EXPECT_EQ(p.crop(1).x, x0) << "Cancel returns to the circles as detected";
    }
}

// A rim drag past the centre stops at a radius of one pixel, as the radius
// box does: a negative radius would mean "no circle" and lose the crop.
TEST(CropDialog, RimDragNeverMakesTheRadiusNegative)
{
    Project& p = fourPhotos();
    Dialog d(p);
    d.ui()->rSizeButton->click();
    d.view()->resize(1000, 750);
    d.dialog->UpdateZoom();
    d.ui()->imgRow->setCurrentCell(0, 0);
    d.ui()->zoomOutButton->click(); // 1/2: the whole circle in view
    QApplication::processEvents();
    _tpointd c;
    double r;
    ASSERT_TRUE(d.dialog->renderer->getCropCircleInCanvas(&c, &r));
    // Pressed 5 canvas pixels outside the rim, still on it.
    const QPoint rim(int(std::lround(c.x + r + 5)), int(std::lround(c.y)));
    QTest::mousePress(d.view(), Qt::LeftButton, Qt::NoModifier, rim);
    ASSERT_TRUE(d.dialog->renderer->rim);
    // Outwards by 10 canvas pixels: 20 photo pixels more radius.
    const double before = d.ui()->radiusEdit->value();
    QMouseEvent out(QEvent::MouseMove, QPointF(rim + QPoint(10, 0)), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(d.view(), &out);
    EXPECT_NEAR(d.ui()->radiusEdit->value(), before + 20, 0.5);
    // Next to the centre: the radius would come out below 0.
    QMouseEvent past(QEvent::MouseMove, QPointF(c.x + 1, c.y), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(d.view(), &past);
    QTest::mouseRelease(d.view(), Qt::LeftButton, Qt::NoModifier, QPoint(int(c.x + 1), int(c.y)));
    EXPECT_GT(p.crop(0).radius, 0.0);
    EXPECT_NEAR(p.crop(0).radius * 600, 1.0, 1e-6);
    d.ui()->cancelButton->click();
}

TEST(CropDialog, RemoveResetsEveryPhotoAndCancelBringsTheDetectionBack)
{
    Project& p = fourPhotos();
    Dialog d(p);
    const _CircularCrop detected = p.crop(3);
    d.ui()->imgCheckBox->setChecked(true);
    d.ui()->removeButton->click();
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(p.crop(i).x, 0.5);
        EXPECT_DOUBLE_EQ(p.crop(i).radius, 2000.0 / 1200.0);
    }
    d.ui()->resetAllButton->click();
    EXPECT_EQ(p.crop(3).radius, detected.radius);
    d.ui()->removeButton->click();
    d.ui()->cancelButton->click();
    EXPECT_EQ(p.crop(3).x, detected.x);
    EXPECT_EQ(p.crop(3).radius, detected.radius);
}

TEST(CropDialog, SpinBoxesSetThePhotosOfOneSize)
{
    Project& p = fourPhotos();
    Dialog d(p);
    d.ui()->radiusEdit->setValue(480);
    EXPECT_NEAR(p.crop(0).radius, 0.8, 1e-12);
    EXPECT_NEAR(p.crop(2).radius, 0.8, 1e-12);
    EXPECT_NE(p.crop(3).radius, 0.8);
    d.ui()->cancelButton->click();
}

// --- the renderer ---------------------------------------------------------

struct Canvas {
    Project& p = fourPhotos();
    ScrollCanvasWidget widget{nullptr};
    CropRenderer renderer{p.doc, &widget, nullptr};
    Canvas()
    {
        widget.resize(400, 300);
        widget.host = &renderer;
        widget.show();
        QApplication::processEvents();
    }
};

TEST(CropRenderer, ZoomKeepsTheTopLeftPoint)
{
    Canvas c;
    c.renderer.image = c.p.doc->images[0]->image;
    c.renderer.currentIndex = 0;
    c.renderer.updateScrollBars();
    c.widget.horizontalScrollBar()->setValue(300);
    c.widget.verticalScrollBar()->setValue(120);
    c.renderer.setScale(0.5);
    EXPECT_EQ(c.widget.horizontalScrollBar()->value(), 600);
    EXPECT_EQ(c.widget.verticalScrollBar()->value(), 240);
}

TEST(CropRenderer, GeometryNeedsAPaintAndPartialRepaintDrawsItsRegion)
{
    Canvas c;
    c.renderer.image = c.p.doc->images[0]->image;
    c.renderer.currentIndex = 0;
    c.renderer.scale = 16.0; // 100 x 75 canvas pixels: centred
    c.renderer.canvasImage = nullptr;
    const _CircularCrop kept = c.p.crop(0);
    c.p.doc->images[0]->projection.circularCrop = {0.5, 0.5, 0.9};
    _tpointd centre;
    double r;
    EXPECT_FALSE(c.renderer.getCropCircleInCanvas(&centre, &r)) << "no canvas before the first paint";
    QImage whole(400, 300, QImage::Format_RGB32), part(400, 300, QImage::Format_RGB32);
    c.renderer.renderCanvas(&whole, QRect(0, 0, 400, 300));
    ASSERT_TRUE(c.renderer.getCropCircleInCanvas(&centre, &r));
    // The small image is centred; the ring is drawn around the same centre.
    const _CircularCrop crop = c.p.crop(0);
    EXPECT_NEAR(centre.x, 1600 * crop.x / 16 + 150, 1e-9);
    EXPECT_NEAR(centre.y, 1200 * crop.y / 16 + 112, 1e-9);
    EXPECT_NEAR(whole.pixel(int(centre.x + r), int(centre.y)) & 0xFF0000u, 0xFF0000u, 0x400000u);
    part.fill(0x123456);
    c.renderer.renderCanvas(&part, QRect(50, 60, 30, 20));
    c.renderer.canvasImage = &whole;
    for (int y = 0; y < 300; y += 3)
        for (int x = 0; x < 400; x += 3) {
            const bool inside = x >= 50 && x < 80 && y >= 60 && y < 80;
            if (inside)
                EXPECT_EQ(part.pixel(x, y), whole.pixel(x, y)) << x << "," << y;
            else if (std::fabs(std::hypot(x - centre.x, y - centre.y) - r) > 2)
                EXPECT_EQ(part.pixel(x, y) & 0xFFFFFFu, 0x123456u) << x << "," << y;
        }
    c.p.doc->images[0]->projection.circularCrop = kept;
}

} // namespace
