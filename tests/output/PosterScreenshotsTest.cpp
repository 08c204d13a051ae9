// Shows the poster dialog with a photo on a 2 x 2 poster and grabs it on
// both tabs and zoomed in, and prints the poster to PDF. With
// ZENTREL_SCREENSHOT_DIR set (run under a real X server, e.g.
//   xvfb-run -a -s "-screen 0 1920x1080x24" env QT_QPA_PLATFORM=xcb \
//     ZENTREL_SCREENSHOT_DIR=/tmp/shots build/bin/output_PosterScreenshotsTest)
// the pictures and the PDF are written there to be looked at; otherwise the
// test only requires that the dialog grabs at its own size.
#include "PosterFixture.h"

#include "app/Startup.h"

#include <QMainWindow>
#include <QDir>
#include <QMessageBox>
#include <QTimer>
#include <QImage>
#include <QPixmap>

namespace {

using postertest::PosterFixture;

class PosterScreenshots : public PosterFixture {};

TEST_F(PosterScreenshots, DialogOnBothTabsWithATwoByTwoPoster)
{
    // The application's icons, as the program has them.
    initZentrelResources();
    QImage photo(QString::fromUtf8(ZENTREL_SOURCE_PATH("/tests/data/moon360/img01.jpg")));
    ASSERT_FALSE(photo.isNull());
    photo = photo.convertToFormat(QImage::Format_RGB32);
    auto image = image8(photo.width(), photo.height(), [&](int x, int y) { return photo.pixel(x, y) & 0xFFFFFF; });

    const QString folder = qEnvironmentVariable("ZENTREL_SCREENSHOT_DIR");
    if (!folder.isEmpty()) {
        QDir().mkpath(folder);
        PrintPosterDialog::pdfFallbackFile = folder + QStringLiteral("/poster.pdf");
    }
    auto d = shown(image.get(), 2, QSize(1200, 820));
    // Two pages wide at 4:3 needs a second row.
    d->on_pageWidthButton_clicked();
    ASSERT_EQ(d->pageColumns, 2);
    ASSERT_EQ(d->pageRows, 2);
    d->pageChecks[3]->setChecked(false);
    // The tool bar's buttons keep their texts whole in their strip.
    EXPECT_GE(d->topToolbarWidget->height(), d->toolbarWindow->sizeHint().height());
    QApplication::processEvents();

    struct Shot {
        const char* name;
        std::function<void()> prepare;
    } shots[] = {
        {"poster-dialog", [&] { d->pageControl1->setCurrentIndex(0); }},
        {"poster-dialog-settings", [&] { d->pageControl1->setCurrentIndex(1); }},
        {"poster-dialog-zoomed",
         [&] {
             d->pageControl1->setCurrentIndex(0);
             d->zoomPercent = 100;
             d->on_zoomInAction_triggered();
         }},
    };
    for (const Shot& shot : shots) {
        shot.prepare();
        d->repaint();
        QApplication::processEvents();
        const QPixmap picture = d->grab();
        EXPECT_EQ(picture.size(), d->size()) << shot.name;
        if (!folder.isEmpty()) picture.save(folder + "/" + shot.name + ".png");
    }
    if (folder.isEmpty()) return;
    // The notice of where the PDF went is shot and answered.
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible()) return;
        box->grab().save(folder + QStringLiteral("/poster-pdf-written.png"));
        box->accept();
    });
    answer.start(5);
    d->on_printAction_triggered();
}

} // namespace
