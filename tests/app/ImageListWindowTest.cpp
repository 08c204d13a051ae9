// The image list dock in the program's own main window: the image-list
// command opens it beside the project window with the imported moon360 row
// and removes it again, photos imported while it shows are listed, and the
// row is pictured before and after stitching, with one image's tool tip.
// Pictures go to ZENTREL_SCREENSHOT_DIR when set (run under Xvfb for the
// real look), else into a temporary folder; they are looked at, not compared.
#include "AppFixture.h"

#include "app/PanoApplication.h"
#include "app/ZentrelQT.h"
#include "core/PathUtils.h"
#include "dialogs/ImageManageWidget.h"
#include "docview/MDIChildWin.h"
#include "project/PanoramaProject.h"
#include "singlerow/PanoramaSingleRow.h"
#include "support/Language.h"

#include "../dialogs/DialogDriver.h"

#include <QAction>
#include <QApplication>
#include <QChildEvent>
#include <QFileInfo>
#include <QHeaderView>
#include <QTemporaryDir>
#include <QImage>
#include <QMainWindow>
#include <QTest>
#include <QToolTip>
#include <QTranslator>

#include <memory>

using namespace kvl;

namespace {

const QString kRow = QString::fromUtf8(ZENTREL_SOURCE_PATH("/tests/data/moon360/"));

std::vector<std::wstring> rowPaths(int first, int last)
{
    std::vector<std::wstring> paths;
    for (int i = first; i <= last; ++i)
        paths.push_back(fromQString(kRow + QStringLiteral("img%1.jpg").arg(i, 2, 10, QLatin1Char('0'))));
    return paths;
}

QString pictureFolder(const QTemporaryDir& fallback)
{
    const QString dir = qEnvironmentVariable("ZENTREL_SCREENSHOT_DIR");
    return (dir.isEmpty() ? fallback.path() : dir) + QLatin1Char('/');
}

void save(QWidget* w, const QString& file)
{
    QTest::qWait(200);
    const QPixmap picture = w->grab();
    ASSERT_FALSE(picture.isNull());
    EXPECT_TRUE(picture.save(file)) << file.toStdString();
}

class ImageListWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        // ZENTREL_SCREENSHOT_LANG=en or fr pictures the list in that
        // language; the window takes its texts when it is built.
        ASSERT_TRUE(testsupport::installLanguage(translator, testsupport::screenshotLanguage()));
        main = std::make_unique<ZentrelQT>();
        globalConfig.autoUpdateCheck = false;
        globalConfig.showProjectDialog = false;
        globalConfig.imageManagerThumbSize = 1;
        main->resize(1600, 1000);
        main->show();
        QChildEvent event(QEvent::Type(kStartupEvent), nullptr);
        QCoreApplication::sendEvent(main.get(), &event);
        QCoreApplication::processEvents();
    }
    void TearDown() override { main.reset(); }

    MDIChildWin* active() { return qobject_cast<MDIChildWin*>(main->activeProjectWindow()->subWindow()); }
    QAction* imageListAction() { return main->findChild<QAction*>(QStringLiteral("actionImgManage")); }

    QTranslator translator;
    apptest::Folders folders;
    std::unique_ptr<ZentrelQT> main;
};

TEST_F(ImageListWindow, CommandTogglesTheDockAndImportsAreListed)
{
    ASSERT_TRUE(main->importImageFiles(rowPaths(1, 4)));
    MDIChildWin* window = active();
    ASSERT_NE(window, nullptr);
    ASSERT_NE(imageListAction(), nullptr);
    imageListAction()->trigger();
    ASSERT_NE(window->imgManager, nullptr);
    EXPECT_TRUE(window->imgManager->isVisible());
    EXPECT_TRUE(imageListAction()->isChecked());
    EXPECT_EQ(window->inner->dockWidgetArea(window->imgManager), Qt::RightDockWidgetArea);
    EXPECT_EQ(window->imgManager->imageTree->topLevelItem(0)->childCount(), 4);

    // More photos while the dock shows are added to its rows.
    ASSERT_TRUE(main->importImageFiles(rowPaths(5, 6)));
    EXPECT_EQ(window->imgManager->imageTree->topLevelItem(0)->childCount(), 6);

    // The document's selection shows in the dock.
    window->project->document->images[2]->selected = true;
    window->updateImgManagerSelection();
    EXPECT_TRUE(window->imgManager->imageTree->topLevelItem(0)->child(2)->selected);

    imageListAction()->trigger();
    EXPECT_EQ(window->imgManager, nullptr);
    EXPECT_FALSE(imageListAction()->isChecked());
}

// The dock opens at the size the user left it (the form's minimum of
// 346 x 323 holds while the layout grants it), and from the next turn of
// the event loop on it may be made smaller than that, down to 156 x 171
// for its content, beside the window or below it.
TEST_F(ImageListWindow, TheDockOpensAtItsRememberedSizeAndMayThenBeMadeSmaller)
{
    struct Case {
        Qt::DockWidgetArea area;
        Qt::Orientation along;
    };
    const Case cases[] = {{Qt::RightDockWidgetArea, Qt::Horizontal}, {Qt::BottomDockWidgetArea, Qt::Vertical}};
    ASSERT_TRUE(main->importImageFiles(rowPaths(1, 4)));
    MDIChildWin* window = active();
    ASSERT_NE(window, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.area));
        globalConfig.imageManagerDockArea = int(c.area);
        globalConfig.imageManagerWidth = 398;
        globalConfig.imageManagerHeight = 400;
        imageListAction()->trigger();
        ImageManageWidget* dock = window->imgManager;
        ASSERT_NE(dock, nullptr);
        ASSERT_EQ(window->inner->dockWidgetArea(dock), c.area);
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        EXPECT_EQ(dock->dockWidgetContents->minimumSize(), QSize(156, 171));
        // The dock's own minimum is its content's with the title bar on top.
        EXPECT_EQ(dock->minimumWidth(), 156);
        EXPECT_GE(dock->minimumHeight(), 171);
        EXPECT_LT(dock->minimumHeight(), 171 + 60);
        const auto extent = [&] { return c.along == Qt::Horizontal ? dock->width() : dock->height(); };
        EXPECT_GE(extent(), 320) << "opened at the remembered size, not at the minimum";

        window->inner->resizeDocks({dock}, {200}, c.along);
        QCoreApplication::processEvents();
        EXPECT_LT(extent(), 300) << "the user made it smaller";
        EXPECT_GE(extent(), 171);
        imageListAction()->trigger();
        ASSERT_EQ(window->imgManager, nullptr);
    }
}

// Reloading the originals frees every photo and loads it anew; each row
// must name its own photo afterwards, not one whose freed place a new photo
// took.
TEST_F(ImageListWindow, AfterReloadingTheOriginalsEveryRowNamesItsPhoto)
{
    ASSERT_TRUE(main->importImageFiles(rowPaths(1, 10)));
    MDIChildWin* window = active();
    ASSERT_NE(window, nullptr);
    imageListAction()->trigger();
    ASSERT_NE(window->imgManager, nullptr);
    main->on_actionReverseOrder_triggered();
    main->on_actionRestoreOriginals_triggered();
    const auto& images = window->project->document->images;
    IMTreeItem* group = window->imgManager->imageTree->topLevelItem(0);
    ASSERT_EQ(group->childCount(), int(images.size()));
    for (int i = 0; i < group->childCount(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(group->child(i)->image(), images[size_t(i)]);
        const QString file = QFileInfo(kvl::toQString(images[size_t(i)]->image->_fileInfo.path)).fileName();
        EXPECT_TRUE(group->child(i)->data(kColumnFile, Qt::DisplayRole).toString().contains(file))
            << group->child(i)->data(kColumnFile, Qt::DisplayRole).toString().toStdString() << " for " << file.toStdString();
    }
}

// The group's heading sums up its photos: it follows a photo of another
// size coming into the row and going again.
TEST_F(ImageListWindow, TheGroupHeadingFollowsThePhotosSizes)
{
    QTemporaryDir folder;
    const QString small = folder.path() + QStringLiteral("/small.jpg");
    ASSERT_TRUE(QImage(kRow + QStringLiteral("img04.jpg")).scaled(400, 300).save(small));
    ASSERT_TRUE(main->importImageFiles(rowPaths(1, 3)));
    MDIChildWin* window = active();
    ASSERT_NE(window, nullptr);
    imageListAction()->trigger();
    ASSERT_NE(window->imgManager, nullptr);
    auto heading = [&] {
        IMTreeItem* group = window->imgManager->imageTree->topLevelItem(0);
        QString text;
        for (int c = 0; c < kIMColumnCount; ++c) text += group->data(c, Qt::DisplayRole).toString();
        return text;
    };
    ASSERT_TRUE(heading().contains(QStringLiteral("800 x 600"))) << heading().toStdString();

    // Kept without a question here: no host asks about the size.
    main->importImageFiles({fromQString(small)});
    ASSERT_EQ(window->project->document->images.size(), 4u);
    EXPECT_TRUE(heading().contains(QStringLiteral("variabel"))) << heading().toStdString();

    window->project->document->images[3]->selected = true;
    main->on_actionRemoveSelectedImages_triggered();
    ASSERT_EQ(window->project->document->images.size(), 3u);
    EXPECT_TRUE(heading().contains(QStringLiteral("800 x 600"))) << heading().toStdString();
}

TEST_F(ImageListWindow, PicturesBeforeAndAfterStitching)
{
    QTemporaryDir fallback;
    const QString folder = pictureFolder(fallback);
    ASSERT_TRUE(main->importImageFiles(rowPaths(1, 10)));
    MDIChildWin* window = active();
    ASSERT_NE(window, nullptr);
    globalConfig.imageManagerWidth = 1000; // wide enough to show every column
    imageListAction()->trigger();
    ImageManageWidget* dock = window->imgManager;
    ASSERT_NE(dock, nullptr);
    dock->columnsBox->setCurrentIndex(6);
    save(main.get(), folder + QStringLiteral("imagelist-before.png"));

    // The tool tip of the second image, with its picture.
    IMTreeItem* row = dock->imageTree->topLevelItem(0)->child(1);
    const QString tip = row->data(kColumnImage, Qt::ToolTipRole).toString();
    EXPECT_TRUE(tip.contains(QStringLiteral("data:image/png;base64,")));
    EXPECT_TRUE(tip.contains(QStringLiteral("img02.jpg")));
    const QRect rowRect = dock->imageTree->visualRect(dock->imageTree->treeModel()->indexFromItem(row));
    QToolTip::showText(dock->imageTree->viewport()->mapToGlobal(rowRect.center()), tip, dock->imageTree);
    QTest::qWait(300);
    QWidget* label = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->inherits("QTipLabel") && w->isVisible()) label = w;
    ASSERT_NE(label, nullptr);
    save(label, folder + QStringLiteral("imagelist-tooltip.png"));
    QToolTip::hideText();

    // Stitched as a closed row; the main window refreshes the list.
    auto* pano = static_cast<singlerow::PanoramaSingleRow*>(window->project->document);
    ASSERT_TRUE(pano->Stitch(true, false, nullptr, nullptr, true));
    dock->updatePanoramaStatus(true, true);
    window->UpdateTitle();
    EXPECT_EQ(dock->columnsBox->currentIndex(), 6);
    dock->columnsBox->setCurrentIndex(5); // alignment and exposure
    save(main.get(), folder + QStringLiteral("imagelist-after.png"));
    EXPECT_TRUE(dock->imageTree->topLevelItem(0)->child(1)->data(kColumnAlignment, Qt::DisplayRole)
                    .toString()
                    .contains(QStringLiteral("href=\"yaw\"")));
}

// Every column the list shows is at least as wide as its header, for every
// choice of columns, before and after stitching, in the program's three
// languages (the window takes its texts when it is built).
TEST_F(ImageListWindow, ColumnsAreWideEnoughForTheirHeaders)
{
    main.reset();
    for (const QString language : {QString(), QStringLiteral("en"), QStringLiteral("fr")}) {
        SCOPED_TRACE(language.isEmpty() ? "de" : language.toStdString());
        QTranslator words;
        ASSERT_TRUE(testsupport::installLanguage(words, language));
        SetUp();
        ASSERT_TRUE(main->importImageFiles(rowPaths(1, 4)));
        MDIChildWin* window = active();
        ASSERT_NE(window, nullptr);
        window->showMaximized();
        imageListAction()->trigger();
        ImageManageWidget* dock = window->imgManager;
        ASSERT_NE(dock, nullptr);
        auto wide = [&](const std::string& when) {
            QCoreApplication::processEvents();
            const QHeaderView* header = dock->imageTree->header();
            for (int c = 0; c < header->count(); ++c) {
                if (header->isSectionHidden(c)) continue;
                EXPECT_GE(header->sectionSize(c), header->sectionSizeHint(c))
                    << when << ", " << dock->columnsBox->currentText().toStdString() << ": "
                    << header->model()->headerData(c, Qt::Horizontal).toString().toStdString();
            }
        };
        // As the list opens, then every choice of columns.
        // The dock opens wide enough to show its columns whole, where half
        // the project window holds them.
        auto whole = [&](const std::string& when) {
            const QHeaderView* header = dock->imageTree->header();
            auto columnsEnd = [&] {
                int right = 0;
                for (int c = 0; c < header->count(); ++c)
                    if (!header->isSectionHidden(c))
                        right = std::max(right, header->sectionViewportPosition(c) + header->sectionSize(c));
                return right;
            };
            // The dock follows the columns once their sizes settle.
            const bool fits = QTest::qWaitFor(
                [&] {
                    return columnsEnd() <= dock->imageTree->viewport()->width() ||
                           dock->width() >= window->inner->width() / 2;
                },
                10000);
            EXPECT_TRUE(fits) << when << ": columns end at " << columnsEnd() << ", view "
                              << dock->imageTree->viewport()->width() << ", dock " << dock->width();
        };
        auto check = [&](const std::string& when) {
            whole(when);
            wide(when + ", as shown");
            for (int choice = 0; choice < dock->columnsBox->count(); ++choice) {
                dock->columnsBox->setCurrentIndex(choice);
                wide(when);
            }
        };
        const QString shots = qEnvironmentVariable("ZENTREL_SCREENSHOT_DIR");
        const QString tag = language.isEmpty() ? QStringLiteral("de") : language;
        if (!shots.isEmpty()) save(main.get(), shots + QStringLiteral("/imagelist-opened-%1.png").arg(tag));
        check("imported");
        auto* pano = static_cast<singlerow::PanoramaSingleRow*>(window->project->document);
        dock->columnsBox->setCurrentIndex(0);
        window->project->options.presetsAsked = true;
        main->findChild<QAction*>(QStringLiteral("actionStitchPartial"))->trigger();
        ASSERT_GE(window->project->state.stage, 10);
        if (!shots.isEmpty()) save(main.get(), shots + QStringLiteral("/imagelist-stitched-%1.png").arg(tag));
        check("stitched");
        main.reset();
    }
}

} // namespace
