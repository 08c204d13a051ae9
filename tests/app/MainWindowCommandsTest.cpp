// Every command the main window and its image list offer does something a
// user can see. For each stage of a single-row project (empty, photos
// imported, stitched, rendered) every offered action (shown in a menu, a tool
// bar or the image list, visible and enabled once its menu was opened) is
// triggered; it must open a window (a modal one is answered with Cancel), or
// change the mode, the document, the view or what the program handed to the
// desktop. A disabled or hidden action is skipped, and so is an entry that
// names the choice already made (the present working-area colour). After an
// action that changed anything the stage is built anew for the next one.
// The commands of the issue get their own tests: F2's presets, the image
// list's "Hinzufügen", the properties of the image list's row on a rendered
// project, the stitch button's menu, the panorama import and the task box
// with an open image list, and the help menu without its manual.
#include "AppFixture.h"
#include "ModalAnswers.h"

#include "app/EditorEntries.h"
#include "app/Startup.h"
#include "widgets/ViewFlags.h"
#include "app/ZentrelQT.h"
#include "core/PanoImage.h"
#include "dialogs/ImageManageWidget.h"
#include "dialogs/PanoInfoDialog.h"
#include "dialogs/PicInfoDialog.h"
#include "docview/DisplayProps.h"
#include "docview/MDIChildWin.h"
#include "docview/PanoScrollCanvas.h"
#include "docview/PanoramaEditorHelper.h"
#include "platform/FileManager.h"
#include "project/InputImage.h"
#include "project/PanoramaProject.h"
#include "singlerow/PanoramaSingleRow.h"
#include "toolbox/ToolboxDialog.h"
#include "toolbox/ToolboxFocal.h"
#include "toolbox/ToolboxRender.h"

#include <QAbstractScrollArea>
#include <QAction>
#include <QComboBox>
#include <QFileDialog>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>
#include <QToolButton>
#include <QWidgetAction>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>

#include <memory>
#include <set>

using kvl::singlerow::PanoramaSingleRow;

namespace {

const QString kRow = QString::fromUtf8(ZENTREL_SOURCE_PATH("/tests/data/moon360/"));

enum class Stage { Empty, Photos, Stitched, Rendered };

const char* stageName(Stage s)
{
    switch (s) {
    case Stage::Empty: return "empty";
    case Stage::Photos: return "photos";
    case Stage::Stitched: return "stitched";
    case Stage::Rendered: return "rendered";
    }
    return "?";
}

std::vector<std::wstring> photos()
{
    std::vector<std::wstring> paths;
    for (int i = 1; i <= 3; ++i)
        paths.push_back(kvl::fromQString(kRow + QStringLiteral("img%1.jpg").arg(i, 2, 10, QLatin1Char('0'))));
    return paths;
}

// The update service and the mask editor answer without a network or a
// modal window of their own; the test counts what was asked of them.
class RecordingEditors : public EditorEntries {
public:
    bool runMaskEditor(QWidget*, kvl::PanoramaBase*, int, bool) override
    {
        ++calls;
        return false;
    }
    void checkForUpdates(QWidget*, bool, int, int, bool) override { ++calls; }
    int calls = 0;
};

class RecordingLauncher : public kvl::DesktopLauncher {
public:
    bool showItems(const QStringList&, const QString&) override
    {
        ++calls;
        return true;
    }
    bool startDetached(const QString&, const QStringList&) override
    {
        ++calls;
        return true;
    }
    int calls = 0;
};

// Cancels every modal window that opens, noting what it was.
class ModalCanceller {
public:
    ModalCanceller()
        : answers([this](QWidget* w) {
              auto* box = qobject_cast<QMessageBox*>(w);
              seen << QString::fromLatin1(w->metaObject()->className()) + QLatin1Char(' ') + w->windowTitle() +
                          (box ? QLatin1Char(' ') + box->text() : QString());
              if (auto* dialog = qobject_cast<QDialog*>(w))
                  dialog->reject();
              else
                  w->close();
          })
    {
    }
    QStringList seen;

private:
    apptest::ModalAnswers answers;
};

// One main window with a project at a stage and its image list open.
class Bench {
public:
    // With cancelAll, every modal window the program opens, also while the
    // stage is built, is cancelled and noted in modal->seen.
    explicit Bench(Stage stage, bool cancelAll = false) : stage(stage)
    {
        if (cancelAll) modal = std::make_unique<ModalCanceller>();
        build();
    }
    ~Bench() { tearDown(); }

    void build()
    {
        savedFreeSpace = apptest::buildMainWindow(main);
        zentrel::programHooks().makeToolbox(*main);
        main->editorEntries = &editors;
        main->desktopLauncher = &launcher;
        window = apptest::startMainWindow(*main);
        ASSERT_NE(window.data(), nullptr);
        if (stage == Stage::Empty) {
            main->on_actionImgManage_triggered();
            ASSERT_NE(window->imgManager, nullptr);
            return;
        }
        ASSERT_TRUE(main->importImageFiles(photos()));
        if (stage >= Stage::Stitched) {
            auto* row = dynamic_cast<PanoramaSingleRow*>(window->project->document);
            ASSERT_NE(row, nullptr);
            window->project->editor->enterEditMode(kvl::kEditScroll, 0);
            window->EditMode(kvl::kEditScroll);
            ASSERT_TRUE(row->Stitch(false, false, nullptr, nullptr, true));
            main->UpdateControls();
        }
        if (stage == Stage::Rendered) {
            main->findChild<QAction*>(QStringLiteral("actionRender"))->trigger();
            ASSERT_TRUE(Toolbox->isVisible());
            QTest::mouseClick(Toolbox->OkButton, Qt::LeftButton);
            ASSERT_EQ(window->project->state.stage, kvl::singlerow::kStageRendered);
        }
        main->on_actionImgManage_triggered();
        ASSERT_NE(window->imgManager, nullptr);
        // The second photo selected and current, in the project and the list.
        auto& images = window->project->document->images;
        for (size_t i = 0; i < images.size(); ++i) images[i]->selected = i == 1;
        window->project->editor->selectedIndex = 1;
        window->imgManager->selectImages({1});
        window->imgManager->setFocus(1);
        QCoreApplication::processEvents();
    }

    void tearDown()
    {
        if (!main) return;
        if (window && window->project) window->project->state.modified = false;
        for (QMdiSubWindow* sub : main->mdiArea->subWindowList())
            if (auto* child = qobject_cast<MDIChildWin*>(sub))
                if (child->project) child->project->state.modified = false;
        apptest::closeMainWindow(main, savedFreeSpace);
        window = nullptr;
    }

    void rebuild()
    {
        tearDown();
        build();
    }

    // Opens every menu of the window and the image list, as a user looking
    // for a command would, so that each entry has its state.
    void openMenus()
    {
        main->UpdateControls();
        std::vector<QMenu*> menus;
        for (QMenu* menu : main->findChildren<QMenu*>()) menus.push_back(menu);
        for (QMenu* menu : menus) QMetaObject::invokeMethod(menu, "aboutToShow", Qt::DirectConnection);
    }

    static QString keyOf(QAction* a)
    {
        if (!a->objectName().isEmpty()) return a->objectName();
        return QStringLiteral("«") + QString(a->text()).remove(QLatin1Char('&')) + QStringLiteral("»");
    }

    // The actions a user can reach now: shown somewhere, visible, enabled,
    // not a menu's own entry, and not the choice already made.
    std::vector<std::pair<QString, QAction*>> offered()
    {
        openMenus();
        static const std::set<QString> toggles = {"actionShowImgNumbers", "actionShowHotspots", "actionShowGrid",
                                                  "actionImgManage"};
        std::vector<std::pair<QString, QAction*>> list;
        std::set<QAction*> actions;
        for (QAction* a : main->findChildren<QAction*>()) actions.insert(a);
        if (window && window->imgManager)
            for (QAction* a : window->imgManager->findChildren<QAction*>()) actions.insert(a);
        for (QAction* a : actions) {
            // The zoom box and the thumbnail slider sit in the tool bar as widgets.
            if (a->menu() || a->isSeparator() || qobject_cast<QWidgetAction*>(a) || !a->isEnabled() ||
                !reachable(a, 0))
                continue;
            if (a->isCheckable() && a->isChecked() && !toggles.count(a->objectName())) continue;
            // 1:1 is the zoom already chosen.
            if (a->objectName() == QLatin1String("actionZoomOriginal") && window && window->view &&
                window->view->zoom == 0)
                continue;
            // An empty project has nothing to fit into the window.
            if (a->objectName() == QLatin1String("actionOverview") && window && window->project &&
                window->project->document && window->project->document->images.empty())
                continue;
            // The dock's own show toggle is in no menu of the program.
            if (window && window->imgManager && a == window->imgManager->toggleViewAction()) continue;
            list.emplace_back(keyOf(a), a);
        }
        std::sort(list.begin(), list.end(),
                  [](const auto& x, const auto& y) { return x.first < y.first; });
        return list;
    }

    // Whether a user can get at the action: it is visible in a shown tool
    // bar, in the menu bar's menus, in a pop-up of a shown button or in the
    // image list's context menu.
    bool reachable(QAction* a, int depth)
    {
        if (!a->isVisible() || depth > 6) return false;
        for (QWidget* w : a->associatedWidgets()) {
            if (qobject_cast<QMenuBar*>(w)) return true;
            if (auto* bar = qobject_cast<QToolBar*>(w))
                if (!bar->isHidden()) return true;
            if (auto* menu = qobject_cast<QMenu*>(w))
                if (menu->isEnabled() && menu->menuAction()->isEnabled() && reachableMenu(menu, depth + 1))
                    return true;
        }
        return false;
    }
    bool reachableMenu(QMenu* menu, int depth)
    {
        if (window && window->imgManager && menu == window->imgManager->contextMenu) return true;
        if (reachable(menu->menuAction(), depth)) return true;
        std::vector<QAction*> carriers;
        for (QAction* a : main->findChildren<QAction*>())
            if (a->menu() == menu && a != menu->menuAction() && reachable(a, depth)) return true;
        for (QToolButton* b : main->findChildren<QToolButton*>())
            if (b->menu() == menu && b->isVisible()) return true;
        return false;
    }

    // What a user sees of the program, as text.
    QString fingerprint()
    {
        QStringList f;
        f << QStringLiteral("main %1").arg(main->isVisible());
        const QList<QMdiSubWindow*> subs = main->mdiArea->subWindowList(QMdiArea::CreationOrder);
        for (QMdiSubWindow* sub : subs)
            f << QStringLiteral("sub %1 %2,%3 %4x%5 state %6")
                     .arg(sub->windowTitle())
                     .arg(sub->geometry().x())
                     .arg(sub->geometry().y())
                     .arg(sub->geometry().width())
                     .arg(sub->geometry().height())
                     .arg(int(sub->windowState()));
        auto* w = dynamic_cast<MDIChildWin*>(main->activeProjectWindow());
        f << QStringLiteral("active %1").arg(w ? w->windowTitle() : QString());
        if (w && w->project && w->project->document) {
            const kvl::PanoramaProject& p = *w->project;
            const kvl::PanoramaBase& d = *p.document;
            f << QStringLiteral("stage %1 modified %2 mode %3 current %4 kind %5 result %6")
                     .arg(p.state.stage)
                     .arg(p.state.modified)
                     .arg(int(p.editor->editMode))
                     .arg(p.editor->selectedIndex)
                     .arg(int(d.type))
                     .arg(d.result ? QStringLiteral("%1x%2").arg(d.result->width).arg(d.result->height) : QString());
            for (const kvl::InputImage* in : d.images)
                f << QStringLiteral("image %1 sel %2 %3x%4 mask %5 at %6 edits %7")
                         .arg(in->image ? kvl::toQString(in->image->_fileInfo.path) : QString())
                         .arg(in->selected)
                         .arg(in->workImage ? in->workImage->width : 0)
                         .arg(in->workImage ? in->workImage->height : 0)
                         .arg(in->mask.bitmap != nullptr)
                         .arg(quintptr(in->workImage))
                         .arg(in->history.records.size());
            if (w->view) f << QStringLiteral("zoom %1").arg(w->view->zoom);
            if (w->canvas)
                f << QStringLiteral("scroll %1 %2")
                         .arg(w->canvas->horizontalScrollBar()->value())
                         .arg(w->canvas->verticalScrollBar()->value());
            if (ImageManageWidget* dock = w->imgManager)
                f << QStringLiteral("list %1 thumbs %2 columns %3")
                         .arg(dock->isVisible())
                         .arg(dock->thumbSize)
                         .arg(dock->columnsBox->currentIndex());
            else
                f << QStringLiteral("no list");
        }
        f << QStringLiteral("flags %1 %2").arg(kvl::ViewFlags::showHotspotsPermanently).arg(kvl::ViewFlags::workSpaceProfile);
        f << QStringLiteral("asked %1 %2").arg(editors.calls).arg(launcher.calls);
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top->isVisible() && top != main.get())
                f << QStringLiteral("window %1 %2").arg(QString::fromLatin1(top->metaObject()->className()), top->windowTitle());
        return f.join(QLatin1Char('\n'));
    }

    Stage stage;
    std::unique_ptr<ModalCanceller> modal;
    std::unique_ptr<ZentrelQT> main;
    // A command may close the window ("Neu", "Schließen"): the pointer
    // follows it rather than dangling.
    QPointer<MDIChildWin> window;
    RecordingEditors editors;
    RecordingLauncher launcher;
    apptest::FreeSpaceQuery savedFreeSpace = nullptr;
};

class EveryCommand : public ::testing::TestWithParam<Stage> {
protected:
    apptest::Folders folders;
};

TEST_P(EveryCommand, OfferedAtThisStageHasAVisibleEffect)
{
    // The manuals are not beside the test's program; their commands say so.
    kvl::ExeDir = kvl::fromQString(QString::fromUtf8(ZENTREL_BINARY_PATH("/bin/")));
    Bench bench(GetParam(), true);
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    std::set<QString> done;
    QStringList dead, tried;
    for (;;) {
        QString key;
        QAction* action = nullptr;
        for (const auto& [k, a] : bench.offered())
            if (!done.count(k)) {
                key = k;
                action = a;
                break;
            }
        if (!action) break;
        done.insert(key);
        tried << key;
        SCOPED_TRACE(key.toStdString());
        // Cascading a single window shows only when it was moved before.
        if (key == QLatin1String("windowCascadeAction"))
            if (QMdiSubWindow* sub = bench.main->mdiArea->activeSubWindow()) {
                sub->showNormal();
                sub->setGeometry(60, 50, 500, 400);
            }
        const QString before = bench.fingerprint();
        bench.modal->seen.clear();
        action->trigger();
        QTest::qWait(30);
        const QString after = bench.fingerprint();
        if (bench.modal->seen.isEmpty() && before == after) dead << key;
        if (before != after) {
            bench.rebuild();
            ASSERT_FALSE(::testing::Test::HasFatalFailure());
        }
    }
    EXPECT_TRUE(dead.isEmpty()) << "without a visible effect at stage " << stageName(GetParam()) << ": "
                                << dead.join(QStringLiteral(", ")).toStdString();
    // Guards the walk itself: the stage offers its workflow.
    const std::map<Stage, std::vector<const char*>> expected = {
        {Stage::Empty, {"actionImportImages", "actionImportImages2", "actionImportPanoImage", "actionOpenProject"}},
        {Stage::Photos, {"actionImportImages2", "actionPresets", "actionStitchPartial", "actionImageProperties"}},
        {Stage::Stitched, {"actionRender", "actionEditFocal", "actionImageProperties", "actionPanoProps"}},
        {Stage::Rendered, {"actionSaveAsImage", "actionSaveAsFlash", "actionHotspots", "actionImageProperties"}},
    };
    for (const char* name : expected.at(GetParam()))
        EXPECT_TRUE(tried.contains(QString::fromLatin1(name))) << name << " was not offered; tried: "
                                                                << tried.join(QStringLiteral(", ")).toStdString();
}

INSTANTIATE_TEST_SUITE_P(Stages, EveryCommand,
                         ::testing::Values(Stage::Empty, Stage::Photos, Stage::Stitched, Stage::Rendered),
                         [](const ::testing::TestParamInfo<Stage>& info) { return std::string(stageName(info.param)); });

// --- the commands of the issue, one by one ---

class Commands : public ::testing::Test {
protected:
    void SetUp() override { kvl::ExeDir = kvl::fromQString(QString::fromUtf8(ZENTREL_BINARY_PATH("/bin/"))); }
    QAction* action(Bench& b, const char* name) { return b.main->findChild<QAction*>(QString::fromLatin1(name)); }
    static QString shots() { return qEnvironmentVariable("ZENTREL_SCREENSHOT_DIR"); }
    apptest::Folders folders;
};

TEST_F(Commands, PresetsOpenTheLensStepWithTheFocalLengthOfThePhotos)
{
    // The setting decides whether the lens page starts from the photos'
    // EXIF focal length (the photos here were taken at 22.7 mm).
    for (const bool exif : {true, false}) {
        SCOPED_TRACE(exif ? "EXIF focal length" : "own focal length");
        Bench b(Stage::Photos);
        ASSERT_FALSE(HasFatalFailure());
        // The lens page may ask whether its choice is to stay; it is told No.
        ModalCanceller questions;
        kvl::globalConfig.useExifFocalLength = exif;
        b.openMenus();
        QAction* presets = action(b, "actionPresets");
        ASSERT_TRUE(presets->isEnabled());
        EXPECT_EQ(presets->shortcut(), QKeySequence(Qt::Key_F2));
        presets->trigger();
        EXPECT_EQ(int(b.window->project->editor->editMode), int(kvl::kEditHorizon));
        ASSERT_TRUE(Toolbox->isVisible());
        EXPECT_EQ(Toolbox->currentTool, Toolbox->focal);
        EXPECT_TRUE(Toolbox->focal->getWidget()->isVisible());
        // Off, the lens page still offers the photos' value when it shows.
        if (exif) EXPECT_TRUE(Toolbox->focalPage->form().exifButton->isChecked());
        EXPECT_EQ(b.window->project->options.useExifFocalLength, exif);
        // On its own, not on the way to a stitch.
        EXPECT_FALSE(Toolbox->focalPage->stitchPending);
        if (exif && !shots().isEmpty()) {
            QTest::qWait(100);
            EXPECT_TRUE(b.main->grab().save(shots() + QStringLiteral("/presets-main.png")));
            EXPECT_TRUE(Toolbox->grab().save(shots() + QStringLiteral("/presets-toolbox.png")));
        }
        // Cancel leaves the step without stitching.
        QTest::mouseClick(Toolbox->CancelButton, Qt::LeftButton);
        EXPECT_EQ(b.window->project->state.stage, kvl::kStageImagesLoaded);
        EXPECT_EQ(int(b.window->project->editor->editMode), int(kvl::kEditSelect));
        EXPECT_FALSE(Toolbox->isVisible());
    }
}

TEST_F(Commands, AddInTheImageListOpensTheImportAndAddsTheChosenPhotos)
{
    Bench b(Stage::Photos);
    ASSERT_FALSE(HasFatalFailure());
    QAction* add = action(b, "actionImportImages2");
    b.openMenus();
    ASSERT_TRUE(add->isEnabled());
    ASSERT_TRUE(add->associatedWidgets().size() > 0);
    QString title;
    dialogtest::ModalDriver driver([&title](QWidget* w) {
        auto* dialog = qobject_cast<QFileDialog*>(w);
        ASSERT_NE(dialog, nullptr);
        title = dialog->windowTitle();
        dialog->selectFile(kRow + QStringLiteral("img04.jpg"));
        QMetaObject::invokeMethod(dialog, "accept", Qt::DirectConnection);
    });
    add->trigger();
    EXPECT_TRUE(driver.fired());
    EXPECT_EQ(title, QStringLiteral("Bilder importieren..."));
    ASSERT_EQ(b.window->project->document->images.size(), 4u);
}

TEST_F(Commands, PropertiesOfARenderedProjectShowTheImageListsRowElseThePanorama)
{
    Bench b(Stage::Rendered);
    ASSERT_FALSE(HasFatalFailure());
    ImageManageWidget* dock = b.window->imgManager;
    ASSERT_TRUE(dock->isVisible());
    dock->setFocus(2);
    QString dialogClass;
    kvl::InputImage* shown = nullptr;
    auto answer = [&](QWidget* w) {
        dialogClass = QString::fromLatin1(w->metaObject()->className());
        if (auto* info = qobject_cast<PicInfoDialog*>(w)) shown = info->image;
        if (!shots().isEmpty() && qobject_cast<PicInfoDialog*>(w)) {
            QTest::qWait(100);
            EXPECT_TRUE(w->grab().save(shots() + QStringLiteral("/properties-from-list.png")));
            EXPECT_TRUE(b.main->grab().save(shots() + QStringLiteral("/properties-main.png")));
        }
        static_cast<QDialog*>(w)->reject();
    };
    {
        dialogtest::ModalDriver driver(answer);
        // "Eigenschaften aktuelles Bild" of the list's context menu.
        QAction* properties = nullptr;
        for (QAction* a : dock->contextMenu->actions())
            if (a->objectName() == QLatin1String("actionImageProperties")) properties = a;
        ASSERT_NE(properties, nullptr);
        b.openMenus();
        ASSERT_TRUE(properties->isEnabled());
        properties->trigger();
        EXPECT_TRUE(driver.fired());
    }
    EXPECT_EQ(dialogClass, QStringLiteral("PicInfoDialog"));
    EXPECT_EQ(shown, b.window->project->document->images[2]);

    // Without a current row: the panorama's properties.
    dock->setFocus(-1);
    dialogClass.clear();
    {
        dialogtest::ModalDriver driver(answer);
        b.main->on_actionImageProperties_triggered();
        EXPECT_TRUE(driver.fired());
    }
    EXPECT_EQ(dialogClass, QStringLiteral("PanoInfoDialog"));
}

TEST_F(Commands, TheStitchButtonsMenuNamesTheStepOfTheProjectsKind)
{
    Bench b(Stage::Photos);
    ASSERT_FALSE(HasFatalFailure());
    struct Case {
        int kind;
        bool ring;
        const char* text;
        const char* tip;
    };
    const Case cases[] = {
        {1, false, "Dokument zusammenfügen", "Eine Reihe von Teilbildern eines Dokuments zusammenfügen"},
        {0, true, "(Teil-)Panorama ausrichten", "Bilder eines einreihigen (Teil-)Panoramas ausrichten"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        b.window->project->document->type = c.kind == 0 ? kvl::panoSingleRow : kvl::panoDocument;
        // What another handler left behind is put right when the menu opens.
        action(b, "actionStitch360")->setVisible(!c.ring);
        action(b, "actionStitchPartial")->setText(QStringLiteral("?"));
        emit b.main->stitchPopup->aboutToShow();
        EXPECT_EQ(action(b, "actionStitch360")->isVisible(), c.ring);
        EXPECT_EQ(action(b, "actionStitchPartial")->text(), QString::fromUtf8(c.text));
        EXPECT_EQ(action(b, "actionStitchPartial")->toolTip(), QString::fromUtf8(c.tip));
    }
}

TEST_F(Commands, ThePanoramaImportRemovesAnOpenImageListAndTheTaskBoxRepointsIt)
{
    Bench b(Stage::Empty);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_NE(b.window->imgManager, nullptr);
    // The task box points the list at the project again.
    b.window->imgManager->project = nullptr;
    b.main->modeIndexChanged(1);
    EXPECT_EQ(b.window->imgManager->project, b.window->project->document);
    EXPECT_EQ(b.window->project->document->type, kvl::panoDocument);
    b.main->modeIndexChanged(0);

    dialogtest::ModalDriver driver([](QWidget* w) { static_cast<QDialog*>(w)->reject(); });
    action(b, "actionImportPanoImage")->trigger();
    EXPECT_TRUE(driver.fired());
    EXPECT_EQ(b.window->imgManager, nullptr);
}

TEST_F(Commands, TheHelpMenuNamesAManualThatIsNotThere)
{
    QTemporaryDir empty;
    Bench b(Stage::Empty);
    ASSERT_FALSE(HasFatalFailure());
    kvl::ExeDir = kvl::fromQString(empty.path()) + L"/";
    struct Case {
        const char* action;
        const char* file;
    };
    for (const Case& c : {Case{"actionOpenManual", "Zentrel Handbuch.pdf"},
                          Case{"actionOpenViewerDocu", "ZentrelViewer/Dokumentation.pdf"}}) {
        SCOPED_TRACE(c.action);
        QString text;
        dialogtest::ModalDriver driver([&text](QWidget* w) {
            auto* box = qobject_cast<QMessageBox*>(w);
            ASSERT_NE(box, nullptr);
            text = box->text();
            box->accept();
        });
        action(b, c.action)->trigger();
        EXPECT_TRUE(driver.fired());
        EXPECT_TRUE(text.contains(empty.path() + QLatin1Char('/') + QString::fromLatin1(c.file))) << text.toStdString();
    }
}

} // namespace
