// Shows the flat-view dialog (page "Auswahl" with each projection page, and
// "Ergebnis") and the rotate dialog with grid and crop lines, and grabs
// them. With ZENTREL_SCREENSHOT_DIR set (run under a real X server, e.g.
//   xvfb-run -a -s "-screen 0 1920x1080x24" env QT_QPA_PLATFORM=xcb \
//     ZENTREL_SCREENSHOT_DIR=/tmp/shots ZENTREL_SCREENSHOT_PANO=pano.png \
//     ZENTREL_SCREENSHOT_PANO_TOP=-14.82 ZENTREL_SCREENSHOT_PHOTO=photo.jpg \
//     build/bin/output_OutputScreenshotsTest)
// the pictures are written there as PNG files to be looked at, over the
// given stitched panorama and photo (a drawn stand-in otherwise); without
// it the test only requires that every window grabs at its own size.
#include "output/RectilinearDialog.h"
#include "output/RotateDialog.h"

#include "app/Startup.h"
#include "core/PanoImage.h"
#include "filters/CallbackPreview.h"
#include "project/InputImage.h"
#include "project/PanoramaProject.h"
#include "singlerow/PanoramaSingleRow.h"
#include "tests/dialogs/DialogDriver.h"

#include <QDir>
#include <QElapsedTimer>
#include <QPainter>
#include <QTest>

#include <memory>

using namespace kvl;

namespace {

// The picture as an 8-bit image of the program (alpha inverted: 0 opaque).
std::unique_ptr<PanoImage> fromQImage(const QImage& source)
{
    const QImage argb = source.convertToFormat(QImage::Format_ARGB32);
    auto image = std::make_unique<PanoImage>(argb.width(), argb.height(), pxBGRA8);
    for (int y = 0; y < argb.height(); ++y) {
        const auto* in = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
        auto* out = image->line<uint32_t>(y);
        for (int x = 0; x < argb.width(); ++x)
            out[x] = (in[x] & 0xffffff) | uint32_t(255 - qAlpha(in[x])) << 24;
    }
    return image;
}

// A drawn stand-in: sky, ground and a grid of meridians and parallels.
QImage drawnPanorama(int w, int h)
{
    QImage image(w, h, QImage::Format_ARGB32);
    QPainter p(&image);
    p.fillRect(0, 0, w, h / 2, QColor(120, 170, 230));
    p.fillRect(0, h / 2, w, h - h / 2, QColor(90, 140, 70));
    p.setPen(QColor(250, 250, 250));
    for (int d = 0; d < 360; d += 30)
        p.drawLine(w * d / 360, 0, w * d / 360, h);
    for (int d = -60; d <= 60; d += 30)
        p.drawLine(0, h / 2 + h * d / 180, w, h / 2 + h * d / 180);
    return image;
}

QImage loaded(const char* variable, const QImage& fallback)
{
    const QByteArray path = qgetenv(variable);
    QImage image;
    if (!path.isEmpty())
        image.load(QString::fromLocal8Bit(path));
    return image.isNull() ? fallback : image;
}

void save(QWidget* w, const QString& name)
{
    const QPixmap shot = w->grab();
    EXPECT_EQ(shot.size(), w->size()) << name.toStdString();
    const QByteArray dir = qgetenv("ZENTREL_SCREENSHOT_DIR");
    if (dir.isEmpty())
        return;
    QDir().mkpath(QString::fromLocal8Bit(dir));
    EXPECT_TRUE(shot.save(QString::fromLocal8Bit(dir) + QLatin1Char('/') + name + QStringLiteral(".png")));
}

void settle(int ms = 200)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms)
        QTest::qWait(20);
}

TEST(OutputScreenshots, FlatViewPagesAndTheRotateDialog)
{
    dialogtest::application();
    initZentrelResources();
    const _CONFIG savedConfig = globalConfig;

    std::unique_ptr<PanoImage> pano = fromQImage(loaded("ZENTREL_SCREENSHOT_PANO", drawnPanorama(2000, 1000)));
    // The panorama's vertical section (degrees, positive down): as given,
    // else centred on the horizon.
    const double height = 360.0 * pano->height / pano->width;
    const double top = qEnvironmentVariableIsSet("ZENTREL_SCREENSHOT_PANO_TOP")
                           ? qgetenv("ZENTREL_SCREENSHOT_PANO_TOP").toDouble()
                           : -height / 2;
    {
        RectilinearDialog d(nullptr);
        d.setPano(pano.get(), 360, top, top + height, true, true, nullptr, nullptr);
        d.resize(1000, 700);
        d.show();
        settle();
        RectilinearDialog::projectionSettings.pan = 200;
        RectilinearDialog::projectionSettings.hfov = 100;
        d.testConstraints();
        d.renderPreview();
        settle();
        save(&d, QStringLiteral("flatview-planar"));

        d.projectionWidget->setCurrentWidget(d.littlePlanetTab);
        RectilinearDialog::projectionSettings.planetZoom = 12;
        d.testConstraints();
        d.renderPreview();
        settle();
        save(&d, QStringLiteral("flatview-littleplanet"));

        d.projectionWidget->setCurrentWidget(d.planarTab);
        RectilinearDialog::projectionSettings.maxWidth = 1600;
        RectilinearDialog::projectionSettings.maxHeight = 900;
        d.testConstraints();
        d.on_renderButton_clicked();
        settle();
        save(&d, QStringLiteral("flatview-result"));
        d.hide();
    }

    PanoramaProject project;
    auto* doc = new singlerow::PanoramaSingleRow(&project, panoSingleRow, L"/projects/shots.dud");
    project.document = doc;
    auto* input = new InputImage();
    input->image = fromQImage(loaded("ZENTREL_SCREENSHOT_PHOTO", drawnPanorama(600, 400))).release();
    input->useCount = 1;
    doc->images.push_back(input);
    {
        globalConfig.rotShowRaster = true;
        RotateDialog d(nullptr, RotateSource{doc, 0});
        d.cropBox->setChecked(true);
        d.rasterBox->setChecked(true);
        d.show();
        settle();
        d.degEdit->setValue(12.5);
        settle(500);
        save(&d, QStringLiteral("rotate"));
        d.hide();
    }
    globalConfig = savedConfig;
}

} // namespace
