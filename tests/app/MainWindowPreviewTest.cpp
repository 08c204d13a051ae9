// The main window with a real document: the sample photos imported into a
// project window show in its view, and after a stitch the panorama shows in
// the view, the overview thumbnail of the tool bar and its pop-up. With
// ZENTREL_SCREENSHOT_DIR set (under Xvfb) the states are written there to be
// looked at; the test checks the pixels that say the photos are shown.
#include "AppFixture.h"

#include "app/HostTable.h"
#include "app/ZentrelQT.h"
#include "core/EditorColors.h"
#include "core/HostInterface.h"
#include "core/PathUtils.h"
#include "dialogs/PaintCanvas.h"
#include "docview/DisplayProps.h"
#include "docview/MDIChildWin.h"
#include "docview/PanoPreviewThumb.h"
#include "docview/PanoScrollCanvas.h"
#include "docview/PanoramaEditorHelper.h"
#include "imageio/ImageFormats.h"
#include "project/PanoramaProject.h"
#include "singlerow/PanoramaSingleRow.h"
#include "../singlerow/StreamPoolEnvironment.h"

#include <QDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Registered while static objects are initialised, so the environment is known before the tests
// run; the pointer merely gives that call a place. GoogleTest owns the object and deletes it.
const auto* const poolEnvironment = ::testing::AddGlobalTestEnvironment(new StreamPoolEnvironment);

void save(QWidget* w, const char* name)
{
    const QByteArray dir = qgetenv("ZENTREL_SCREENSHOT_DIR");
    // Without the variable nothing is grabbed and the EXPECT below is not reached, so a plain run
    // needs no writable folder.
    if (dir.isEmpty()) return;
    QDir().mkpath(QString::fromLocal8Bit(dir));
    EXPECT_TRUE(w->grab().save(QString::fromLocal8Bit(dir) + "/" + name + ".png"));
}

// Share of sampled pixels that differ from the working-area background.
double shown(const QImage& image, QRect r)
{
    // Clipping keeps pixel() inside the image. A rectangle that lies wholly outside becomes empty,
    // the loops take no sample and the result is 0.0, which fails a lower-bound check instead of
    // dividing by zero.
    r &= image.rect();
    int n = 0, all = 0;
    // Samples lie three pixels apart in both directions; a 30 by 60 rectangle gives 10 * 20 = 200.
    // The inner loop's step counts the sample whether or not it differs, and the masks drop alpha,
    // so colour alone decides.
    for (int y = r.top(); y <= r.bottom(); y += 3)
        for (int x = r.left(); x <= r.right(); x += 3, ++all)
            if ((image.pixel(x, y) & 0xffffffu) != (uint32_t(kvl::EditorColors::editor_background) & 0xffffffu)) ++n;
    return all ? double(n) / all : 0.0;
}

TEST(MainWindowPreview, PhotosAndPanoramaShowInTheViewAndTheOverview)
{
    apptest::Folders folders;
    kvl::panoInterface = zentrel::applicationHostTable();
    // Replaced after the whole table has been assigned, or the assignment would overwrite it. An
    // error box is answered at once, so no modal window halts the run.
    kvl::panoInterface.messageBoxError = [](const wchar_t*, const wchar_t*) { return kvl::kAnswerOk; };
    FormatFilterList openList, saveList;
    ImageFormats formats{&openList, &saveList};
    ASSERT_TRUE(formats.setup(kvl::Utf8ToWString(std::string(ZENTREL_BINARY_DIR) + "/bin/io/")).ok());
    kvl::globalConfig.defaultFocalLength = 40.0;
    kvl::globalConfig.defaultFilmWidth = 36.0;
    kvl::globalConfig.defaultFilmHeight = 24.0;
    kvl::globalConfig.minOverlap = 10;
    kvl::globalConfig.maxOverlap = 85;
    kvl::globalConfig.maxVertOffset = 10;
    kvl::globalConfig.overlayTooltip = true;
    kvl::EditorColors::useArea(1);

    ZentrelQT main;
    main.resize(1400, 900);
    main.show();
    MDIChildWin* w = main.createMDIChild(L"Mondlandschaft", kvl::panoSingleRow);
    ASSERT_NE(w, nullptr);
    w->showMaximized();
    QTest::qWait(50);
    std::vector<std::wstring> names;
    for (int i = 1; i <= 9; ++i)
        names.push_back(kvl::Utf8ToWString(std::string(ZENTREL_SOURCE_DIR) + "/tests/data/moon360/img0" +
                                           std::to_string(i) + ".jpg"));
    ASSERT_TRUE(main.importImageFiles(names));
    ASSERT_EQ(w->project->document->images.size(), 9u);
    w->canvas->viewport()->repaint();
    QTest::qWait(50);
    // A reference, not a copy: the check after the stitch reads the later picture through it,
    // provided paintCanvas stays the same object.
    const QImage& canvas = w->canvas->paintCanvas->image;
    EXPECT_GT(shown(canvas, QRect(0, 0, canvas.width() / 2, 60)), 0.8); // the first thumbnails
    save(&main, "app-imported");

    auto* row = static_cast<kvl::singlerow::PanoramaSingleRow*>(w->project->document);
    ASSERT_TRUE(row->Stitch(true, false, nullptr, nullptr, true));
    w->project->editor->enterEditMode(kvl::kEditScroll, 0);
    w->EditMode(kvl::kEditScroll);
    w->ZoomFullHeight();
    main.mdiArea->setActiveSubWindow(w);
    QEvent overviewEvent(MDIChildWin::kOverviewEvent);
    // sendEvent returns after the handler has run, so the overview request is dealt with before
    // the repaint.
    QCoreApplication::sendEvent(&main, &overviewEvent);
    w->canvas->viewport()->repaint();
    QTest::qWait(50);
    // Lower edge of the zoomed panorama in view coordinates, scroll offset taken off. With an edge
    // at 700 in a canvas 800 high, the rectangle below spans rows 20 to 679, leaving 20 rows free
    // at top and bottom.
    const int bottom = kvl::zoomToWindow(row->height, w->view->zoom) - w->view->scrollPosition(false);
    EXPECT_GT(shown(canvas, QRect(0, 20, canvas.width() - 200, std::min(bottom, canvas.height()) - 40)), 0.9);
    auto* thumb = qobject_cast<PanoPreviewThumb*>(main.overviewThumb);
    ASSERT_NE(thumb, nullptr);
    EXPECT_GT(thumb->fitWidth, 0);
    EXPECT_TRUE(thumb->rectDrawn);
    save(&main, "app-stitched");

    main.PopupOverview->show();
    QTest::qWait(100);
    ASSERT_TRUE(main.PopupOverview->isVisible());
    save(main.PopupOverview, "app-overview-popup");
    main.PopupOverview->close();
}

} // namespace
