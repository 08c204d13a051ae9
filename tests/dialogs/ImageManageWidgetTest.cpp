// The image list dock offscreen on a real project window: its form and
// settings, the tree for lens groups, the closed row after stitching, the
// "Zeige:" presets, the selection and current row mirrored both ways, the
// check boxes and their flag words, the links and the lens flow, and the
// row texts (exact HTML, alignment anchors, escaping). The moon360 photos
// are loaded through the built format modules; one suite stitches them.
#include "dialogs/ImageManageWidget.h"

#include "core/Config.h"
#include "core/HostInterface.h"
#include "core/PanoImage.h"
#include "core/PathUtils.h"
#include "docview/MDIChildWin.h"
#include "docview/MyMDIArea.h"
#include "docview/PanoScrollCanvas.h"
#include "docview/PanoramaEditorHelper.h"
#include "imageio/ExifInfo.h"
#include "imageio/ImageFormats.h"
#include "project/PanoramaProject.h"
#include "singlerow/PanoramaSingleRow.h"
#include "support/TempDir.h"

#include "../docview/FakeDocumentHost.h"
#include "../singlerow/StreamPoolEnvironment.h"
#include "DialogDriver.h"

#include <QAbstractTextDocumentLayout>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QPushButton>
#include <QHeaderView>
#include <QMainWindow>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QRegularExpression>
#include <QTest>
#include <QTextDocument>

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <memory>
#include <vector>

using namespace kvl;

namespace {

// The initialiser runs before main, so the environment is registered before the tests start.
// GoogleTest owns the object; the pointer exists only to give the call a place at namespace scope.
const auto* const poolEnvironment = ::testing::AddGlobalTestEnvironment(new StreamPoolEnvironment);

// The document window's requests reach its dock, as in the program.
class DockDocumentHost : public FakeDocumentHost {
public:
    bool imageListVisible(MDIChildWin* w) override { return w->imgManager && w->imgManager->isVisible(); }
    // Selection first, then the current row. The two are separate in the dock: setFocus moves the
    // current row and leaves the selection as it is. A window without an open dock has a null
    // imgManager, and the request is then dropped.
    void imageListSelect(MDIChildWin* w, const std::vector<int>& selected, int focus) override
    {
        if (!w->imgManager) return;
        w->imgManager->selectImages(selected);
        w->imgManager->setFocus(focus);
    }
    void imageListUpdateItem(MDIChildWin* w, int g, int r) override
    {
        if (w->imgManager) w->imgManager->updateImageItem(g, r);
    }
};

// Plays the main window for the dock: it hands out actions by name, names the active project
// window and records what the dock asks for. Tests change active and discardAnswer, and read the
// counters and lists afterwards.
class ListHost : public ImageListHost {
public:
    ListHost()
    {
        for (const char* name : {"actionImportImages2", "actionRemoveSelectedImages", "actionReplaceImages",
                                 "actionImgSelectAll", "actionDeselectAll", "actionEditMask", "actionEditImgAlignment",
                                 "actionEditDetails", "actionEditBlendings", "actionEditExposure",
                                 "actionImageProperties", "actionOpenContainingFolder", "actionPresets"}) {
            // The QObject owner is the parent and frees the actions, while the vector just lists
            // them. mainAction searches by object name, so a name missing from this list yields
            // null.
            auto* a = new QAction(QString::fromLatin1(name), &owner);
            a->setObjectName(QString::fromLatin1(name));
            actions.push_back(a);
        }
    }
    QAction* mainAction(const char* name) override { return owner.findChild<QAction*>(QString::fromLatin1(name)); }
    void refreshImageActions() override { ++refreshes; }
    MDIChildWin* activeProjectWindow() override { return active; }
    // Stores the image index and the control number as a pair, so a test can see which image a
    // link opened and on which control.
    void openImageAlign(MDIChildWin* w, int image, int control) override { aligns.push_back({image, control}); (void)w; }
    int discardWarning(PanoramaBase*) override
    {
        ++discardAsked;
        return discardAnswer;
    }

    QObject owner;
    std::vector<QAction*> actions;
    MDIChildWin* active = nullptr;
    std::vector<std::array<int, 2>> aligns;
    int refreshes = 0, discardAsked = 0, discardAnswer = 1;
};

// Stands at namespace scope because the panoTempPath callback captures nothing and returns a
// pointer into this string, which has to stay valid after SetUp has returned.
std::wstring tempFolder;

// Numbers start at 1 with two digits: a count of 10 gives img01.jpg to img10.jpg.
std::vector<std::wstring> moonPaths(int count)
{
    std::vector<std::wstring> paths;
    for (int i = 1; i <= count; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "img%02d.jpg", i);
        paths.push_back(Utf8ToWString(std::string(ZENTREL_SOURCE_DIR) + "/tests/data/moon360/" + name));
    }
    return paths;
}

// A project window with its dock; photos loaded or made by the test.
class ImageListDock : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The application object must exist before the first widget. The interface is reset before
        // the callbacks are installed, so that the reset does not wipe them.
        dialogtest::application();
        resetPanoInterface();
        tempFolder = temp.wpath();
        panoInterface.panoTempPath = [] { return tempFolder.c_str(); };
        // Answers error boxes at once, since a real modal box would hold up an offscreen run.
        panoInterface.messageBoxError = [](const wchar_t*, const wchar_t*) { return kAnswerOk; };
        panoInterface.scrollBars = PanoScrollCanvas::scrollBarsOf;
        ASSERT_TRUE(formats.setup(Utf8ToWString(std::string(ZENTREL_BINARY_DIR) + "/bin/io/")).ok());
        // globalConfig is shared by all tests in the program, and several of them write to it, so
        // every value they depend on is set again here. The category values are bit sets: 1 for
        // file and properties before alignment, 7 for everything after it.
        globalConfig.defaultFocalLength = 40.0;
        globalConfig.defaultFilmWidth = 36.0;
        globalConfig.defaultFilmHeight = 24.0;
        globalConfig.minOverlap = 10;
        globalConfig.maxOverlap = 85;
        globalConfig.maxVertOffset = 10;
        globalConfig.imageManagerDockArea = 2;
        globalConfig.imageManagerWidth = 398;
        globalConfig.imageManagerHeight = 216;
        globalConfig.imageManagerPCategories = 1;
        globalConfig.imageManagerACategories = 7;
        globalConfig.imageManagerThumbSize = 1;
        globalConfig.showViewpointNotice = true;
        area = std::make_unique<MyMDIArea>();
        area->resize(1400, 800);
        area->show();
        window = new MDIChildWin(nullptr, L"Mond", panoSingleRow, &host);
        area->addSubWindow(window);
        window->showMaximized();
        // The dock writes its settings only while its window is the active one. Tests set this to
        // null to check that nothing is stored then.
        list.active = window;
        pano = window->project->document;
        pano->options->initConfig();
    }
    void TearDown() override
    {
        // The host reports quitting before the area destroys the window. The globals are cleared
        // after that, so the window still finds them while it closes; formats is a member and ends
        // with the fixture, so the global pointer must not reach the next test.
        host.quit = true;
        area.reset();
        Formats = nullptr;
        resetPanoInterface();
    }
    void loadMoon(int count)
    {
        // A failed ASSERT leaves this helper only, not the test that called it. The test then goes
        // on with a project that lacks its photos, so the first failure reported is the one to
        // read.
        ASSERT_TRUE(pano->loadImages(moonPaths(count), false, nullptr, 12, true));
        ASSERT_EQ(pano->state->stage, kStageImagesLoaded);
    }
    // A photo without a file: w x h pixels, its working copy, lens group g.
    InputImage* addImage(int w, int h, int group, const std::wstring& path = L"/fotos/bild.jpg")
    {
        // The project keeps the raw pointer, and the test never frees it. Nothing here sets the
        // stage or tells an open dock, so images are added before openDock. The BGRA8 format is
        // what the tool tip later reports as 8 Bit.
        auto* image = new InputImage;
        image->image = new PanoImage(w, h, pxBGRA8);
        image->image->_fileInfo.path = path;
        image->workImage = new PanoImage(w, h, pxBGRA8);
        image->lensGroup = group;
        image->useCount = 1;
        pano->images.push_back(image);
        return image;
    }
    ImageManageWidget* openDock()
    {
        // Tests may call this again after removing a dock, so pointers to earlier rows are stale
        // afterwards. Processing events lets the pending show and layout work finish before sizes
        // and visibility are read.
        dock = ImageManageWidget::open(window, &list);
        EXPECT_NE(dock, nullptr);
        QCoreApplication::processEvents();
        return dock;
    }
    // The top-level position equals the lens group number, because unused groups below the highest
    // one get a row too. Both positions must exist, as nothing is checked here.
    IMTreeItem* imageRow(int group, int position) { return dock->imageTree->topLevelItem(group)->child(position); }
    QModelIndex indexOf(IMTreeItem* item, int column = 0)
    {
        return dock->imageTree->treeModel()->indexFromItem(item, column);
    }

    testsupport::TempDir temp;
    FormatFilterList openList, saveList;
    ImageFormats formats{&openList, &saveList};
    DockDocumentHost host;
    ListHost list;
    std::unique_ptr<MyMDIArea> area;
    MDIChildWin* window = nullptr;
    PanoramaBase* pano = nullptr;
    ImageManageWidget* dock = nullptr;
};

TEST_F(ImageListDock, FormSettingsAndDocking)
{
    loadMoon(3);
    openDock();
    EXPECT_EQ(dock->windowTitle(), QStringLiteral("Einzelbilder verwalten"));
    EXPECT_EQ(window->imgManager, dock);
    // The stored area value is Qt's own number: 2 is the right dock area and 8, expected after the
    // move below, is the bottom one.
    EXPECT_EQ(window->inner->dockWidgetArea(dock), Qt::RightDockWidgetArea);
    EXPECT_TRUE(dock->isVisible());
    EXPECT_EQ(dock->imageTree->selectionMode(), QAbstractItemView::ExtendedSelection);
    EXPECT_EQ(dock->imageTree->iconSize(), QSize(76, 76));
    EXPECT_EQ(dock->imageTree->model()->headerData(kColumnAlignment, Qt::Horizontal).toString(),
              QStringLiteral("Ausrichtung (x-Offset|y-Offset)"));
    EXPECT_FALSE(dock->optimizeButton->isVisible());
    EXPECT_FALSE(dock->bottomWidget->isVisible());
    EXPECT_FALSE(dock->actionSelectiveParameters->isVisible());
    EXPECT_EQ(dock->columnsBox->count(), 7);
    EXPECT_EQ(dock->columnsBox->itemText(6), QStringLiteral("Alles"));
    // Tool bar and context menu carry the main window's actions.
    EXPECT_FALSE(dock->contextMenu->actions().isEmpty());
    EXPECT_EQ(dock->contextMenu->actions().first()->objectName(), QStringLiteral("actionImgSelectAll"));

    // Thumbnail sizes and the settings value they come from.
    struct Size {
        int setting, edge;
    };
    // The setting is read when a dock is built, so each round removes the old dock and opens a new
    // one. A value outside the known range, here 5, falls back to the 38 pixel edge of setting 0.
    for (const Size s : {Size{0, 38}, Size{1, 76}, Size{2, 153}, Size{5, 38}}) {
        ImageManageWidget::remove(window);
        globalConfig.imageManagerThumbSize = s.setting;
        openDock();
        EXPECT_EQ(dock->imageTree->iconSize(), QSize(s.edge, s.edge)) << s.setting;
        EXPECT_EQ(imageRow(0, 0)->data(0, Qt::DecorationRole).value<QIcon>().availableSizes().value(0),
                  QSize(s.edge, s.edge));
    }

    // Moved to the bottom and resized: Height changes, Width does not.
    const int width = globalConfig.imageManagerWidth;
    window->inner->removeDockWidget(dock);
    window->inner->addDockWidget(Qt::BottomDockWidgetArea, dock);
    dock->show();
    EXPECT_EQ(globalConfig.imageManagerDockArea, 8) << "any move is remembered";
    EXPECT_EQ(dock->dockArea, 8);
    // Without a minimum size on the contents, the layout could refuse the height of 300 and the
    // resize would prove nothing.
    dock->dockWidgetContents->setMinimumSize(0, 0);
    dock->resize(dock->width(), 300);
    QCoreApplication::processEvents();
    dock->storeSize();
    EXPECT_EQ(globalConfig.imageManagerWidth, width);
    // What is stored is the height of the contents, not of the whole dock with its title bar. In
    // the bottom area the height is the free dimension, so the width setting stays as it was.
    EXPECT_EQ(globalConfig.imageManagerHeight, dock->dockWidgetContents->height());
    EXPECT_NE(globalConfig.imageManagerHeight, 216);
    // Not the active window's dock: nothing is remembered.
    list.active = nullptr;
    // Back to a known value, so a store that ought not to happen would show as a number other than
    // 216.
    globalConfig.imageManagerHeight = 216;
    dock->resize(dock->width(), 280);
    dock->storeSize();
    EXPECT_EQ(globalConfig.imageManagerHeight, 216);

    // The close button removes the dock from its window; the next command
    // builds a new one.
    QPointer<ImageManageWidget> closing = dock;
    // Closing clears the window's pointer at once but only schedules the deletion. The deferred
    // deletes have to be sent by hand before the QPointer can turn null.
    EXPECT_FALSE(dock->close()) << "the close event itself is ignored";
    EXPECT_EQ(window->imgManager, nullptr);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(closing.isNull());
    EXPECT_GT(host.updates, 0);
}

TEST_F(ImageListDock, EditModesShowAndHideTheDock)
{
    loadMoon(2);
    // Written straight to the editor, so the dock meets an editing mode when it opens rather than
    // through a mode change.
    window->project->editor->editMode = kEditAlign;
    openDock();
    EXPECT_FALSE(dock->isVisible()) << "opened in an editing mode";
    for (int mode = 0; mode <= 11; ++mode) {
        // Single selection is forced before each change of mode. Modes 0 and 1 must therefore both
        // show the dock and restore extended selection, and the check does not pass on a leftover
        // from the round before.
        dock->imageTree->setSelectionMode(QAbstractItemView::SingleSelection);
        window->EditMode(mode);
        EXPECT_EQ(dock->isVisible(), mode <= 1) << mode;
        if (mode <= 1) EXPECT_EQ(dock->imageTree->selectionMode(), QAbstractItemView::ExtendedSelection);
    }
}

// The preferences and optimise menus (reachable in projects of several rows
// only) follow the aligned state and edit the project's selective flags.
TEST_F(ImageListDock, PreferencesEditTheSelectiveFlags)
{
    addImage(300, 200, 0);
    pano->state->stage = 1;
    openDock();
    // The menus are never opened here, so the slots that refresh their entries are called
    // directly. They have to run again after each change of stage before the entries are read.
    dock->prefsMenu_aboutToShow();
    dock->optimizeMenu_aboutToShow();
    EXPECT_TRUE(dock->prefsActions[0]->isChecked()) << "viewpoint correction is on after a reset";
    EXPECT_FALSE(dock->prefsActions[1]->isEnabled());
    EXPECT_FALSE(dock->prefsActions[2]->isEnabled());
    EXPECT_FALSE(dock->actionTwoStepOptimize->isEnabled());

    // Stages above 2 count as aligned. Changing the number alone does not reach the dock, so
    // updatePanoramaStatus has to follow.
    pano->state->stage = 3;
    dock->updatePanoramaStatus(false, false);
    dock->prefsMenu_aboutToShow();
    dock->optimizeMenu_aboutToShow();
    EXPECT_TRUE(dock->prefsActions[1]->isEnabled());
    EXPECT_TRUE(dock->actionTwoStepOptimize->isEnabled());
    EXPECT_FALSE(dock->optimizeButton->font().bold());
    dock->prefsActions[1]->trigger(); // selective alignment on
    EXPECT_EQ(pano->state->selectiveFlags, kSelectiveViewpoint | kSelectiveAlignment);
    EXPECT_TRUE(pano->state->reoptimize);
    // 75 is the weight of QFont::Bold: the button turns bold once the project needs optimising
    // again.
    EXPECT_EQ(dock->optimizeButton->font().weight(), 75);
    // A valid 0 means a box that is present and unticked. Without the selective alignment flag the
    // role returns an invalid value instead, as the row text test shows.
    EXPECT_EQ(dock->imageTree->topLevelItem(0)->child(0)->data(kColumnAlignment, Qt::CheckStateRole), QVariant(0))
        << "the rows got their alignment check boxes";
    dock->prefsActions[0]->trigger(); // viewpoint correction off
    EXPECT_EQ(pano->state->selectiveFlags, kSelectiveAlignment);
}

TEST_F(ImageListDock, ThumbnailMenuRebuildsRowsOnlyForANewSize)
{
    loadMoon(2);
    globalConfig.imageManagerThumbSize = 0;
    openDock();
    // Serves as an identity mark: the same address afterwards means the row was kept. It is
    // compared but never dereferenced, since a rebuild replaces the item it points to.
    IMTreeItem* before = imageRow(0, 1);
    dock->thumbActions[0]->trigger();
    EXPECT_EQ(imageRow(0, 1), before) << "the size in use: nothing rebuilt";
    dock->thumbActions[2]->trigger();
    EXPECT_EQ(dock->imageTree->iconSize(), QSize(153, 153));
    EXPECT_EQ(globalConfig.imageManagerThumbSize, 2);
    EXPECT_NE(imageRow(0, 1), before);
    EXPECT_EQ(imageRow(0, 1)->data(0, Qt::DecorationRole).value<QIcon>().availableSizes().value(0), QSize(153, 153));
    // The preview keeps its own 128 x 96 size although the icon edge has just become 153. The size
    // menu affects the icon alone.
    EXPECT_EQ(imageRow(0, 1)->preview()->size(), QSize(128, 96)) << "the tool tip shows the whole thumbnail";
    dock->thumbMenu_aboutToShow();
    EXPECT_TRUE(dock->thumbActions[2]->isChecked());
    EXPECT_FALSE(dock->thumbActions[0]->isChecked());
}

// Hovering the lens block of a group row shows its values; only a change
// of the hovered anchor rebuilds the text.
TEST_F(ImageListDock, HoverOverTheLensBlockRebuildsTheGroupTextOnce)
{
    InputImage* image = addImage(600, 400, 0);
    image->setLens(0.25, 0, 0, 0, {}, {}, 0, false);
    pano->state->stage = 3;
    openDock();
    dock->updatePanoramaStatus(true, true);
    IMTreeItem* group = dock->imageTree->topLevelItem(0);
    IMTreeModel* model = dock->imageTree->treeModel();
    const QModelIndex index = indexOf(group);
    // Imitates the delegate: it records the hovered anchor in the item and then emits dataChanged,
    // the signal that makes the dock look at the anchor again.
    auto hover = [&](const char* anchor) {
        group->anchors[0].hoveredAnchor = QString::fromLatin1(anchor);
        emit model->dataChanged(index, index, {});
        return group->data(0, Qt::DisplayRole).toString();
    };
    QString text = hover("lens_sr");
    EXPECT_TRUE(group->lensHovered);
    EXPECT_TRUE(text.contains(QStringLiteral("...[0.2500, 0.0000, 0.0000, 0.0000, 0.0000, 0.0000]&nbsp;"))) << text.toStdString();
    // Overwrites the real text. If the second hover on the same anchor rebuilt the row, the marker
    // would be gone.
    group->setData(0, Qt::DisplayRole, QStringLiteral("marker"));
    EXPECT_EQ(hover("lens_sr"), QStringLiteral("marker")) << "the same anchor: nothing rebuilt";
    // Moving to the other anchor folds the lens block back to its label and opens the vignetting
    // block, so one group row shows the values of one block at a time.
    text = hover("vign_sr");
    EXPECT_FALSE(group->lensHovered);
    EXPECT_TRUE(group->vignHovered);
    EXPECT_TRUE(text.contains(QStringLiteral("Objektiv-Parameter [a,b,c,d,x,y]...&nbsp;")));
    EXPECT_TRUE(text.contains(QStringLiteral("...[-, -, -]&nbsp;")));
}

TEST_F(ImageListDock, GroupsZeroAndTwoGiveThreeGroupRows)
{
    addImage(300, 200, 0);
    addImage(300, 200, 2);
    addImage(300, 200, 0);
    pano->state->stage = kStageImagesLoaded;
    openDock();
    IMTreeWidget* tree = dock->imageTree;
    // Rows run up to the highest group in use, so groups 0 and 2 give three. Images 0 and 2 belong
    // to group 0 and image 1 to group 2, which is why the index behind a row differs from its
    // position.
    ASSERT_EQ(tree->topLevelItemCount(), 3);
    EXPECT_EQ(tree->topLevelItem(0)->childCount(), 2);
    EXPECT_EQ(tree->topLevelItem(1)->childCount(), 0);
    EXPECT_EQ(tree->topLevelItem(2)->childCount(), 1);
    EXPECT_EQ(dock->imageIndexOf(tree->topLevelItem(2)->child(0)), 1);
    EXPECT_EQ(dock->imageIndexOf(tree->topLevelItem(0)->child(1)), 2);
    // Before alignment with preset 1: properties shown, alignment and exposure hidden.
    EXPECT_FALSE(tree->isColumnHidden(kColumnFile));
    EXPECT_FALSE(tree->isColumnHidden(kColumnProperties));
    EXPECT_TRUE(tree->isColumnHidden(kColumnAlignment));
    EXPECT_TRUE(tree->isColumnHidden(kColumnViewpoint));
    EXPECT_TRUE(tree->isColumnHidden(kColumnExposure));
    EXPECT_EQ(dock->columnsBox->currentIndex(), 0);
    // Group 1 is empty: its count block.
    EXPECT_TRUE(tree->topLevelItem(1)->data(0, Qt::DisplayRole).toString().contains(QStringLiteral("> Pixel ( Bit)<")))
        << "an empty group's sizes";

    // Reordering and regrouping reconcile the rows, keeping those that stay.
    IMTreeItem* kept = tree->topLevelItem(0)->child(0);
    // The swap turns the kept image from index 0 into index 2, so its row has to move to second
    // place in group 0. Image 1 goes to group 1, group 2 is no longer needed, and two group rows
    // remain.
    std::swap(pano->images[0], pano->images[2]);
    pano->images[1]->lensGroup = 1;
    dock->rearrangeItems();
    ASSERT_EQ(tree->topLevelItemCount(), 2);
    EXPECT_EQ(tree->topLevelItem(0)->childCount(), 2);
    EXPECT_EQ(tree->topLevelItem(1)->childCount(), 1);
    EXPECT_EQ(tree->topLevelItem(0)->child(1), kept) << "moved, not rebuilt";
    EXPECT_EQ(dock->imageIndexOf(tree->topLevelItem(0)->child(0)), 0);
}

TEST_F(ImageListDock, ZeigeChoosesColumnsAndUpdatesOnlyItsPreset)
{
    struct Case {
        int index, categories;
        bool file, alignment, exposure;
    };
    // The categories add up as bits: 1 shows file and properties, 2 alignment, 4 exposure. Entry 4
    // of the box, for example, stores 1 + 4 = 5 and hides the alignment column.
    const Case cases[] = {{0, 1, true, false, false}, {1, 2, false, true, false}, {2, 4, false, false, true},
                          {3, 3, true, true, false},  {4, 5, true, false, true},  {5, 6, false, true, true},
                          {6, 7, true, true, true}};
    loadMoon(3);
    openDock();
    for (bool alignedStage : {false, true}) {
        pano->state->stage = alignedStage ? 3 : 1;
        dock->updatePanoramaStatus(false, false);
        for (const Case& c : cases) {
            {
                const QSignalBlocker quiet(dock->columnsBox);
                // Moves the box to a neighbouring entry with its signals blocked, because choosing
                // the entry already shown would emit no change. Entry 6 wraps round to 0.
                dock->columnsBox->setCurrentIndex((c.index + 1) % 7);
            }
            // -1 matches no preset, so afterwards the value still at -1 is the one the dock left
            // alone.
            globalConfig.imageManagerPCategories = globalConfig.imageManagerACategories = -1;
            dock->columnsBox->setCurrentIndex(c.index);
            const int& changed = alignedStage ? globalConfig.imageManagerACategories
                                              : globalConfig.imageManagerPCategories;
            const int& untouched = alignedStage ? globalConfig.imageManagerPCategories
                                                : globalConfig.imageManagerACategories;
            EXPECT_EQ(changed, c.categories) << c.index;
            EXPECT_EQ(untouched, -1);
            IMTreeWidget* tree = dock->imageTree;
            EXPECT_EQ(!tree->isColumnHidden(kColumnFile), c.file) << c.index;
            EXPECT_EQ(!tree->isColumnHidden(kColumnProperties), c.file);
            EXPECT_EQ(!tree->isColumnHidden(kColumnAlignment), c.alignment);
            EXPECT_EQ(!tree->isColumnHidden(kColumnExposure), c.exposure);
            EXPECT_TRUE(tree->isColumnHidden(kColumnViewpoint)) << "never shown in a single-row project";
        }
    }
    // The dock of an inactive window keeps the settings as they are.
    list.active = nullptr;
    globalConfig.imageManagerACategories = 7;
    dock->columnsBox->setCurrentIndex(0);
    // The dock still applies the choice to itself; only the shared setting is protected. The stage
    // is still 3 from the last round, so the aligned preset is the one that changes.
    EXPECT_EQ(dock->alignedCategories, 1);
    EXPECT_EQ(globalConfig.imageManagerACategories, 7);
}

TEST_F(ImageListDock, SelectionAndCurrentRowMirrorTheDocumentBothWays)
{
    addImage(300, 200, 0);
    addImage(300, 200, 2);
    addImage(300, 200, 0);
    addImage(300, 200, 2);
    pano->state->stage = kStageImagesLoaded;
    openDock();
    QItemSelectionModel* selection = dock->imageTree->selectionModel();

    // Rows of two groups give the document their images, not positions.
    selection->select(indexOf(imageRow(0, 1)), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    // With groups 0, 2, 0, 2, the second row of group 0 is image 2 and the second row of group 2
    // is image 3. Passing on row positions would flag image 1 instead.
    selection->select(indexOf(imageRow(2, 1)), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    std::vector<bool> flags;
    for (InputImage* image : pano->images) flags.push_back(image->selected);
    EXPECT_EQ(flags, (std::vector<bool>{false, false, true, true}));
    EXPECT_GT(host.updates, 0);

    // The document's selection comes back into the tree.
    for (InputImage* image : pano->images) image->selected = false;
    pano->images[1]->selected = true;
    window->updateImgManagerSelection();
    EXPECT_TRUE(imageRow(2, 0)->selected);
    EXPECT_FALSE(imageRow(0, 1)->selected);
    EXPECT_FALSE(imageRow(2, 1)->selected);
    EXPECT_EQ(selection->selectedRows().size(), 1);

    // Current row and selected image.
    PanoramaEditorHelper* editor = window->project->editor;
    // NoUpdate moves the current row without touching the selection, so the selected index in the
    // editor is tested apart from the selected flags.
    selection->setCurrentIndex(indexOf(imageRow(2, 1)), QItemSelectionModel::NoUpdate);
    EXPECT_EQ(editor->selectedIndex, 3);
    selection->setCurrentIndex(indexOf(dock->imageTree->topLevelItem(0)), QItemSelectionModel::NoUpdate);
    EXPECT_EQ(editor->selectedIndex, -1) << "a group row";
    // Image 2 becomes current in the tree, yet the editor keeps the -1 from the group row before.
    // A caller that moves the focus this way must set the editor's index itself if it wants them
    // to agree.
    dock->setFocus(2);
    EXPECT_EQ(dock->imageTree->itemFromIndex(selection->currentIndex()), imageRow(0, 1));
    EXPECT_EQ(editor->selectedIndex, -1) << "setFocus does not run the current-row slot";
    dock->setFocus(-1);
    EXPECT_FALSE(selection->currentIndex().isValid());
    EXPECT_EQ(selection->selectedRows().size(), 1) << "the selection stays";

    // A rebuilt selected row stays selected; a missing row changes nothing.
    IMTreeItem* before = imageRow(2, 0);
    // The rebuild swaps in a new item, so the selection has to be carried over in two places: the
    // item's own selected flag and the selection model. Both are checked.
    dock->updateImageItem(2, 0);
    EXPECT_NE(imageRow(2, 0), before);
    EXPECT_TRUE(imageRow(2, 0)->selected);
    EXPECT_TRUE(selection->isRowSelected(0, indexOf(dock->imageTree->topLevelItem(2))));
    // A position past the last row and a negative group are ignored, so callers need not check
    // that a row exists.
    dock->updateImageItem(2, 9);
    dock->updateImageItem(-1, 0);
    EXPECT_EQ(dock->imageTree->topLevelItem(2)->childCount(), 2);
}

TEST_F(ImageListDock, CheckBoxesSetTheFlagWordsOfEverySelectedRow)
{
    for (int i = 0; i < 4; ++i) addImage(300, 200, 0);
    pano->state->stage = 3;
    // All three flags are on so that the alignment, viewpoint and exposure columns each have a
    // check box.
    pano->state->selectiveFlags = kSelectiveViewpoint | kSelectiveAlignment | kSelectiveExposure;
    openDock();
    dock->updatePanoramaStatus(true, true);
    for (InputImage* image : pano->images) {
        image->optimizeMask = 0;
        image->photometricMask = 0;
    }
    QItemSelectionModel* selection = dock->imageTree->selectionModel();
    // Three of the four rows are selected. The last one stays out as a control and must keep both
    // words at zero.
    for (int j = 0; j < 3; ++j)
        selection->select(indexOf(imageRow(0, j)), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    IMTreeModel* model = dock->imageTree->treeModel();

    struct Step {
        int column, state;
        int32_t optimizeMask, photometricMask;
    };
    // Checked alignment sets bits 0-2, checked viewpoint adds 0x1D8,
    // unchecked viewpoint keeps bits 0-2 only, unchecked alignment clears
    // them; the exposure box is bit 0 of the exposure word.
    const Step steps[] = {{kColumnAlignment, 2, 0x7, 0}, {kColumnViewpoint, 2, 0x1DF, 0},
                          {kColumnViewpoint, 0, 0x7, 0}, {kColumnAlignment, 0, 0x0, 0},
                          {kColumnExposure, 2, 0x0, 1},  {kColumnExposure, 0, 0x0, 0}};
    int notices = 0;
    for (const Step& s : steps) {
        std::unique_ptr<dialogtest::ModalDriver> driver;
        // The notice is modal and appears inside the setData call, so the driver has to exist
        // beforehand. It is made only for the step that ticks viewpoint, the one step expected to
        // raise the notice.
        if (s.column == kColumnViewpoint && s.state == 2)
            driver = std::make_unique<dialogtest::ModalDriver>([&](QWidget* w) {
                ++notices;
                if (auto* box = w->findChild<QCheckBox*>()) box->setChecked(false);
                if (auto* m = qobject_cast<QMessageBox*>(w)) m->accept();
                else w->close();
            });
        // Written to row 1 alone. Rows 0 and 2 must follow because the ticked row is part of the
        // selection.
        ASSERT_TRUE(model->setData(indexOf(imageRow(0, 1), s.column), s.state, Qt::CheckStateRole));
        for (int j = 0; j < 3; ++j) {
            EXPECT_EQ(pano->images[size_t(j)]->optimizeMask, s.optimizeMask) << s.column << " row " << j;
            EXPECT_EQ(pano->images[size_t(j)]->photometricMask, s.photometricMask) << s.column << " row " << j;
            EXPECT_EQ(imageRow(0, j)->data(s.column, Qt::CheckStateRole).toInt(), s.state);
        }
        EXPECT_EQ(pano->images[3]->optimizeMask, 0) << "not selected";
        EXPECT_EQ(pano->images[3]->photometricMask, 0);
        EXPECT_TRUE(pano->state->reoptimize) << "aligned: re-optimise";
    }
    EXPECT_EQ(notices, 1);
    EXPECT_TRUE(pano->options->imageHintShown);
    EXPECT_TRUE(globalConfig.showViewpointNotice) << "its box was left unticked";
    // Once per project: checking again shows nothing.
    model->setData(indexOf(imageRow(0, 0), kColumnViewpoint), 0, Qt::CheckStateRole);
    // imageHintShown now suppresses the notice. No driver is alive at this point, so a modal box
    // would stop the test here rather than be counted.
    model->setData(indexOf(imageRow(0, 0), kColumnViewpoint), 2, Qt::CheckStateRole);
    EXPECT_EQ(notices, 1);
    EXPECT_EQ(dock->optimizeButton->font().weight(), 75);
}

TEST_F(ImageListDock, LinksOpenTheirStepsOrNothing)
{
    loadMoon(3);
    pano->state->stage = 3;
    openDock();
    dock->updatePanoramaStatus(true, true);
    IMTreeWidget* tree = dock->imageTree;
    // Row 2 is made current because the alignment step takes its image from the current row, which
    // is why the expected image index is 2.
    tree->selectionModel()->setCurrentIndex(indexOf(imageRow(0, 2)), QItemSelectionModel::NoUpdate);
    QAction* presets = list.mainAction("actionPresets");
    int presetsTriggered = 0;
    QObject::connect(presets, &QAction::triggered, [&] { ++presetsTriggered; });

    struct Case {
        bool groupRow;
        const char* anchor;
        int control; // the alignment control opened, 0 none
        int presets;
    };
    // The kind of row matters as well as the anchor: yaw and pitch work on image rows, focal1 and
    // focal2 on group rows, and the same name on the other kind does nothing. Exposure and white
    // balance open nothing in a single-row project.
    const Case cases[] = {{false, "yaw", 1, 0},     {false, "pitch", 2, 0},   {true, "focal1", 0, 1},
                          {true, "focal2", 0, 1},   {false, "exposure", 0, 0}, {false, "wbred", 0, 0},
                          {false, "wbblue", 0, 0},  {true, "yaw", 0, 0},       {false, "focal1", 0, 0},
                          {false, "nonsense", 0, 0}, {true, "lens_sr", 0, 0}};
    for (const Case& c : cases) {
        list.aligns.clear();
        presetsTriggered = 0;
        IMTreeItem* item = c.groupRow ? tree->topLevelItem(0) : imageRow(0, 2);
        dock->onItemLinkActivated(indexOf(item), QString::fromLatin1(c.anchor));
        if (c.control) {
            ASSERT_EQ(list.aligns.size(), 1u) << c.anchor;
            EXPECT_EQ(list.aligns[0][0], 2) << "the current row's image";
            EXPECT_EQ(list.aligns[0][1], c.control);
        } else {
            EXPECT_TRUE(list.aligns.empty()) << c.anchor;
        }
        EXPECT_EQ(presetsTriggered, c.presets) << c.anchor;
    }

    // Exposure: an open tool box is cancelled; the discard question from
    // stage 12; nothing opens in a single-row project.
    host.toolbox = true;
    dock->onItemLinkActivated(indexOf(imageRow(0, 1)), QStringLiteral("exposure"));
    // Comparing the whole list also shows that the exposure cases in the table above, run without
    // an open tool box, recorded no step. The stage is still 3 here, too early for the discard
    // question.
    EXPECT_EQ(host.steps, (std::vector<std::string>{"cancel"}));
    EXPECT_EQ(list.discardAsked, 0);
    pano->state->stage = 12;
    dock->onItemLinkActivated(indexOf(imageRow(0, 1)), QStringLiteral("wbred"));
    EXPECT_EQ(list.discardAsked, 1);
    EXPECT_EQ(window->project->editor->editMode, kEditScroll);
    EXPECT_TRUE(list.aligns.empty());

    // Without an active project window the links do nothing.
    list.active = nullptr;
    host.steps.clear();
    dock->onItemLinkActivated(indexOf(imageRow(0, 1)), QStringLiteral("yaw"));
    dock->onItemLinkActivated(indexOf(imageRow(0, 1)), QStringLiteral("exposure"));
    EXPECT_TRUE(list.aligns.empty());
    EXPECT_TRUE(host.steps.empty());
}

// The lens link runs the lens parameters dialog on lens group 0; what it
// shows comes from the project, and only OK writes back.
TEST_F(ImageListDock, LensFlowUpdatesGroupZeroAndMarksReoptimisation)
{
    // Three images cover three outcomes: a has a lens model, b shares its group but has none, and
    // other belongs to another group and must not change.
    InputImage* a = addImage(4000, 3000, 0);
    InputImage* b = addImage(4000, 3000, 0);
    InputImage* other = addImage(4000, 3000, 1);
    a->setLens(0.1, 0.2, 0.3, 0.4, {}, {}, 0, false);
    pano->state->stage = 3;
    pano->options->config.filmWidth = 36;
    pano->options->config.filmHeight = 24;
    pano->options->config.focalLength = 50;
    pano->options->lensMode = lensModeFromStored(2);
    openDock();
    const QString groupText = dock->imageTree->topLevelItem(0)->data(0, Qt::DisplayRole).toString();
    // Runs the dialog from the link, lets edit act on it, then presses OK or Cancel.
    const auto runDialog = [&](bool ok, const std::function<void(QWidget*)>& edit) {
        // The dialog runs modally inside lensParametersTriggered, so the driver is set up first
        // and acts on it from there. fired() then proves that a dialog appeared at all, since
        // otherwise the checks in edit would be skipped unnoticed.
        dialogtest::ModalDriver driver([&](QWidget* w) {
            ASSERT_EQ(w->objectName(), QStringLiteral("LensParametersDialog"));
            edit(w);
            auto* box = dialogtest::child<QDialogButtonBox>(w, "buttonBox");
            box->button(ok ? QDialogButtonBox::Ok : QDialogButtonBox::Cancel)->click();
        });
        dock->lensParametersTriggered();
        EXPECT_TRUE(driver.fired());
    };
    const auto spin = [](QWidget* w, const char* name) { return dialogtest::child<QDoubleSpinBox>(w, name); };

    // Cancelled after edits: nothing changes.
    runDialog(false, [&](QWidget* w) {
        // The fields come from the project and from image a: focal length 50 from the options, and
        // 0.3 as the third value given to setLens. Stored lens type 2 appears as the first entry
        // of the combo box.
        EXPECT_DOUBLE_EQ(spin(w, "focalLength")->value(), 50);
        EXPECT_EQ(dialogtest::child<QComboBox>(w, "lensCombo")->currentIndex(), 0);
        EXPECT_DOUBLE_EQ(spin(w, "cEdit")->value(), 0.3);
        spin(w, "focalLength")->setValue(24);
        spin(w, "aEdit")->setValue(0.01);
    });
    EXPECT_FALSE(pano->state->reoptimize);
    EXPECT_DOUBLE_EQ(pano->options->config.focalLength, 50);
    EXPECT_DOUBLE_EQ(a->projection.distortion->a, 0.1);
    EXPECT_EQ(dock->imageTree->topLevelItem(0)->data(0, Qt::DisplayRole).toString(), groupText);

    // Accepted with a regular lens of 24 mm: the stored type 2 stays.
    runDialog(true, [&](QWidget* w) {
        spin(w, "focalLength")->setValue(24);
        spin(w, "aEdit")->setValue(0.01);
        spin(w, "xShiftEdit")->setValue(0.02);
    });
    EXPECT_EQ(lensModeToStored(pano->options->lensMode), 2);
    EXPECT_DOUBLE_EQ(pano->options->config.focalLength, 24);
    EXPECT_TRUE(pano->options->lensFixed) << "editing a unticks the distortion box";
    EXPECT_FALSE(pano->options->vignettingFixed);
    // 4000 x 3000 on 36 x 24 mm at 24 mm: f = 5000 / 43.267 x 24, about 2773.5 pixels.
    EXPECT_NEAR(a->projection.fov, 71.59, 0.01);
    EXPECT_NEAR(b->projection.fov, 71.59, 0.01);
    EXPECT_DOUBLE_EQ(other->projection.fov, 45.0) << "another lens group";
    ASSERT_NE(a->projection.distortion, nullptr);
    EXPECT_DOUBLE_EQ(a->projection.distortion->a, 0.01);
    // The image is wider than high, and the shift goes to the landscape pair while the portrait
    // pair stays at 0.
    EXPECT_DOUBLE_EQ(a->projection.distortion->shiftLandscape[0], 0.02);
    EXPECT_DOUBLE_EQ(a->projection.distortion->shiftPortrait[0], 0.0);
    EXPECT_EQ(b->projection.distortion, nullptr) << "only images with a lens model get a new one";
    EXPECT_TRUE(pano->state->reoptimize);
    EXPECT_EQ(dock->optimizeButton->font().weight(), 75);
    EXPECT_TRUE(dock->imageTree->topLevelItem(0)->data(0, Qt::DisplayRole).toString().contains(
        QStringLiteral("href=\"focal2\"><b>24.00mm</b>")))
        << "the first group row shows the new focal length";

    // A fisheye choice is stored as its own type; regular after fisheye is 1.
    runDialog(true, [](QWidget* w) { dialogtest::child<QComboBox>(w, "lensCombo")->setCurrentIndex(2); });
    EXPECT_EQ(lensModeToStored(pano->options->lensMode), 4);
    pano->options->lensMode = lensModeFromStored(3);
    runDialog(true, [](QWidget* w) { dialogtest::child<QComboBox>(w, "lensCombo")->setCurrentIndex(0); });
    EXPECT_EQ(lensModeToStored(pano->options->lensMode), 1);
}

// The exact row HTML before and after alignment, values escaped.
TEST_F(ImageListDock, RowTextsBeforeAndAfterAlignment)
{
    // The name is hostile on purpose: markup characters, a picture tag and %1, which QString's
    // arg() would replace if it reached a template unescaped.
    InputImage* first = addImage(600, 400, 0, L"/fotos/a<b&c%1<img src=x>.jpg");
    // This image alone gets a thumbnail, so the tests see both forms of the tool tip: a picture in
    // a cell 40 + 8 = 48 wide, and the marker left in place for the other image.
    first->thumbnail = new PanoImage(40, 30, pxBGRA8);
    first->metadata.exif = new ExifInfo;
    // EXIF fractions are stored as numerator and denominator, so 56 and 10 appear as 5.6. The
    // focal lengths below follow the same pattern with 16 / 1, while the 35 mm equivalent is the
    // plain number 24.
    const unsigned aperture[6] = {56, 10, 0, 0, 0, 0};
    first->metadata.exif->addExifTag(33437, "", "", aperture);
    InputImage* second = addImage(600, 400, 0, L"/fotos/zwei.jpg");
    second->metadata.exif = new ExifInfo;
    const unsigned focal[6] = {16, 1, 0, 0, 0, 0}, focal35[6] = {24, 0, 0, 0, 0, 0};
    second->metadata.exif->addExifTag(37386, "", "", focal);
    second->metadata.exif->addExifTag(41989, "", "", focal35);
    first->workImage->srState.overlapX = 0;
    // These two values become the x and y offsets in the alignment column, 420 and -2.
    second->workImage->srState.overlapX = 420;
    second->workImage->srState.overlapY = -2;
    pano->state->stage = 1;
    openDock();
    IMTreeItem* row0 = imageRow(0, 0);
    IMTreeItem* row1 = imageRow(0, 1);

    // The stored text still holds the colour marker between vertical tabs. The delegate fills it
    // in when painting, so the expected strings have to carry it as well.
    const QString va = QStringLiteral(" style=\"color: \vrc\v\"");
    const QString sr2 = QStringLiteral("<tr><td><tt>&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;</tt></td><td><tt>"
                                       "&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;</tt></td></tr>");
    // The comparison is exact, blanks included: the first cell has two before style, one from its
    // own text and one from the style string, and the second cell has one.
    const QString plain1 = QStringLiteral("<table><tr><td ") + va + QStringLiteral(">420</td><td") + va +
                           QStringLiteral(">-2</td></tr>") + sr2 + QStringLiteral("</table>");
    EXPECT_EQ(row1->data(kColumnAlignment, Qt::DisplayRole).toString(), plain1);
    EXPECT_EQ(row1->data(kColumnExposure, Qt::DisplayRole).toString(),
              QStringLiteral("<table><tr><td") + va + QStringLiteral(">&nbsp;</td></tr></table>"));
    // Values are escaped: the name can neither break its row nor bring a
    // picture of its own into the tool tip, nor take the width placeholder.
    const QString file0 = row0->data(kColumnFile, Qt::DisplayRole).toString();
    EXPECT_TRUE(file0.contains(QStringLiteral(">a&lt;b&amp;c&#37;1&lt;img src=x&gt;.jpg</td>"))) << file0.toStdString();
    const QString tip0 = row0->data(kColumnImage, Qt::ToolTipRole).toString();
    EXPECT_TRUE(tip0.contains(QStringLiteral("<td width=\"48\" valign=\"middle\"><img src=\"data:image/png;base64,")));
    EXPECT_FALSE(tip0.contains(QStringLiteral("<img src=x")));
    EXPECT_EQ(tip0.count(QStringLiteral("<img")), 1);
    // Without an exposure time the exposure line is the aperture alone.
    EXPECT_TRUE(tip0.contains(QStringLiteral("<nobr>Belichtung: f / 5.6</nobr>"))) << tip0.toStdString();
    EXPECT_TRUE(row0->data(kColumnProperties, Qt::DisplayRole).toString().contains(QStringLiteral("><i>f</i> / 5.6</td>")));
    const QString tip1 = row1->data(kColumnImage, Qt::ToolTipRole).toString();
    EXPECT_EQ(row1->data(kColumnFile, Qt::ToolTipRole).toString(), tip1);
    EXPECT_TRUE(tip1.contains(QStringLiteral("\vth\v"))) << "no preview: the marker stays";
    // The 35 mm equivalent comes first and the lens's real focal length follows in brackets.
    EXPECT_TRUE(tip1.contains(QStringLiteral("<nobr>Brennweite: 24.00mm (16.00mm)</nobr>"))) << tip1.toStdString();
    EXPECT_TRUE(tip1.contains(QStringLiteral("<nobr>Abmessungen: 600 x 400 Pixel (8 Bit)</nobr>")));
    EXPECT_FALSE(row1->data(kColumnAlignment, Qt::CheckStateRole).isValid()) << "no selective alignment";
    EXPECT_EQ(row1->data(kColumnViewpoint, Qt::CheckStateRole).toInt(), 0);

    // The items themselves are kept and only their texts change, so row0 and row1 stay usable
    // after this update.
    pano->state->stage = 3;
    dock->updatePanoramaStatus(true, true);
    EXPECT_FALSE(row0->data(kColumnAlignment, Qt::DisplayRole).toString().contains(QStringLiteral("href")))
        << "the first image has no predecessor";
    EXPECT_EQ(row1->data(kColumnAlignment, Qt::DisplayRole).toString(),
              QStringLiteral("<table><tr><td ") + va + QStringLiteral("><a class=\"yaw\" name=\"yaw\" href=\"yaw\">420</a></td><td") +
                  va + QStringLiteral("><a class=\"pitch\" name=\"pitch\" href=\"pitch\">-2</a></td></tr>") + sr2 +
                  QStringLiteral("</table>"));
    const QString exposure = row1->data(kColumnExposure, Qt::DisplayRole).toString();
    EXPECT_TRUE(exposure.contains(QStringLiteral("<a  class=\"exposure\" name=\"exposure\" href=\"exposure\">-0.00 EV</a>")))
        << exposure.toStdString();
    EXPECT_TRUE(exposure.contains(QStringLiteral("<a  class=\"wbred\" name=\"wbred\" href=\"wbred\">-</a> &nbsp;"
                                                 "<a  class=\"wbblue\" name=\"wbblue\" href=\"wbblue\">-</a>")));

    // Group text after alignment with every category: P, A and L separated.
    const QString group = dock->imageTree->topLevelItem(0)->data(0, Qt::DisplayRole).toString();
    // A separator stands between neighbouring blocks, so three blocks have two.
    EXPECT_EQ(group.count(QStringLiteral("<td bgcolor=\"#686868\" width=\"0\"></td>")), 2);
    EXPECT_TRUE(group.contains(QStringLiteral("href=\"focal1\"")));
    EXPECT_TRUE(group.contains(QStringLiteral("href=\"focal2\"")));
    EXPECT_TRUE(group.contains(QStringLiteral("href=\"lens_sr\"")));
    EXPECT_TRUE(group.contains(QStringLiteral("Vignettierung [v1,v2,v3]...&nbsp;")));
}

// Group blocks by categories and stage; a document's group has no focal
// row content and no alignment or lens block.
TEST_F(ImageListDock, GroupBlocksFollowCategoriesAndStage)
{
    addImage(600, 400, 0);
    addImage(600, 400, 0);
    addImage(600, 400, 0);
    openDock();
    struct Case {
        bool document;
        int stage, categories;
        int separators;
        const char* present;
        const char* absent;
    };
    // Separators are counted as one fewer than the blocks shown: categories 5 after alignment,
    // which is 1 + 4, give two blocks and one separator. Categories 0 leave the image count alone.
    // The lens block needs both the alignment category and an aligned stage.
    const Case cases[] = {
        {false, 1, 4, 0, "3 Bilder", "focal1"},
        {false, 1, 6, 0, "focal2", "lens_sr"},
        {false, 3, 4, 0, "<td>&nbsp;</td>", "focal2"},
        {false, 3, 5, 1, "Vignettierung", "Objektiv-Parameter"},
        {false, 3, 0, 0, "3 Bilder", "focal1"},
        {true, 3, 1, 0, "<td align=\"right\" style=\"color: \vlc\v\">&nbsp;</td>", "focal1"},
        {true, 3, 6, 0, "3 Bilder", "focal2"},
    };
    IMTreeItem* groupRow = dock->imageTree->topLevelItem(0);
    for (const Case& c : cases) {
        // Only the type tag changes; the object behind pano stays the single-row project that
        // SetUp created. The tag is put back after the loop so that tear-down sees the real type
        // again.
        pano->type = c.document ? panoDocument : panoSingleRow;
        pano->state->stage = c.stage;
        dock->aligned = c.stage > 2;
        // Both presets get the same value, so the stage decides which blocks appear and not which
        // preset is read. The text is then rebuilt directly, without a status update for the whole
        // dock.
        dock->previewCategories = dock->alignedCategories = c.categories;
        dock->updateGroupItemText(0, groupRow);
        const QString text = groupRow->data(0, Qt::DisplayRole).toString();
        EXPECT_EQ(text.count(QStringLiteral("bgcolor=\"#686868\"")), c.separators) << c.categories;
        EXPECT_TRUE(text.contains(QString::fromUtf8(c.present))) << c.categories << " " << text.toStdString();
        EXPECT_FALSE(text.contains(QString::fromUtf8(c.absent))) << c.categories;
    }
    pano->type = panoSingleRow;
}

// After a closed 360-degree stitch the closing copy is not listed, and the
// alignment values of every image but the first are links.
TEST_F(ImageListDock, ClosedRowAfterStitchingListsOneImageFewer)
{
    loadMoon(10);
    // The cast is valid because SetUp created the window with panoSingleRow.
    auto* row = static_cast<singlerow::PanoramaSingleRow*>(pano);
    ASSERT_TRUE(row->Stitch(true, false, nullptr, nullptr, true));
    // Stitching a closed row appends a copy of the first image, so ten photos become eleven
    // entries. The dock has to leave out the last one and list ten rows, whose indices still match
    // the document.
    ASSERT_EQ(pano->images.size(), 11u);
    ASSERT_GE(pano->state->stage, 3);
    openDock();
    IMTreeItem* group = dock->imageTree->topLevelItem(0);
    ASSERT_EQ(group->childCount(), 10);
    EXPECT_TRUE(dock->aligned);
    // Entry 6 stands for categories 7, the value SetUp gave the aligned preset.
    EXPECT_EQ(dock->columnsBox->currentIndex(), 6) << "preset 7 after alignment";
    for (int j = 0; j < 10; ++j) {
        const QString text = group->child(j)->data(kColumnAlignment, Qt::DisplayRole).toString();
        // An offset is measured against the image before, and the first row has none, so its value
        // carries no link.
        EXPECT_EQ(text.contains(QStringLiteral("href=\"yaw\"")), j != 0) << j;
        EXPECT_EQ(dock->imageIndexOf(group->child(j)), j);
    }
    // The computed focal length after alignment, a value not "-".
    const QString groupText = group->data(0, Qt::DisplayRole).toString();
    // Asks for digits, a point and two decimals rather than a fixed number, since the result
    // depends on the stitch. The dash used for a missing value would not match.
    EXPECT_TRUE(groupText.contains(QRegularExpression(QStringLiteral("href=\"focal2\"><b>[0-9]+\\.[0-9]{2}mm</b>"))))
        << groupText.toStdString();
}

} // namespace
