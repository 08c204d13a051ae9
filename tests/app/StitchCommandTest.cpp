// The stitch commands of the main window on real photos: the run under the
// progress dialog with the controls off, the state after success, Cancel and
// running out of memory, the questions before a first stitch, and closing a
// window while the stitch runs.
#include "AppFixture.h"

#include "app/PanoApplication.h"
#include "app/Startup.h"
#include "app/StitchPresets.h"
#include "app/ZentrelQT.h"
#include "core/HostInterface.h"
#include "dialogs/IMTreeModel.h"
#include "dialogs/ImageManageWidget.h"
#include "dialogs/Progress.h"
#include "dialogs/ProgressDialog.h"
#include "docview/DisplayProps.h"
#include "docview/MDIChildWin.h"
#include "docview/PanoScrollCanvas.h"
#include "docview/PanoramaEditorHelper.h"
#include "project/InputImage.h"
#include "project/LayerImages.h"
#include "project/PanoramaProject.h"
#include "singlerow/PanoramaSingleRow.h"
#include "toolbox/ToolboxDialog.h"
#include "toolbox/ToolboxFocal.h"

#include <QAction>
#include <QChildEvent>
#include <QDir>
#include <QFocusEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <new>

using kvl::globalConfig;
using kvl::singlerow::PanoramaSingleRow;

namespace {

const QString kRow = QString::fromUtf8(ZENTREL_SOURCE_PATH("/tests/data/moon360/"));
const QString kPresetsQuestion = QString::fromUtf8("Keine Vorgaben für Brennweite und Horizont eingestellt! Jetzt einstellen?");
const QString kSingleQuestion =
    QString::fromUtf8("Ein Panorama muss aus mindestens zwei Bildern bestehen. Trotzdem fortfahren?");
const QString kUnavailable = QString::fromUtf8("Diese Funktion ist in dieser Version nicht verfügbar.");
const QString kCancelQuestion = QString::fromUtf8(
    "Bei Abbruch werden die Einzelbilder wiederhergestellt.\nAlle Berechnungen am Panorama gehen verloren!\n"
    "Wirklich abbrechen?");
const QString kOutOfMemory = QString::fromUtf8("Nicht ausreichend Speicher im System verfügbar!\nVersuchen Sie das "
                                               "Panorama mit verkleinerten Ausgangsbildern neu zu erzeugen!");

// A stitcher whose warp and blend runs out of memory.
class StarvedRow : public PanoramaSingleRow {
public:
    using PanoramaSingleRow::PanoramaSingleRow;
    bool WarpNBlendAll() override { throw std::bad_alloc(); }
};

// A focal panel that notes what the commands ask of it.
class RecordingPresets : public StitchPresets {
public:
    void setExifFocalLength(MDIChildWin*, bool on) override { exif.push_back(on); }
    void openBeforeStitch(MDIChildWin*, int action) override { actions.push_back(action); }
    std::vector<bool> exif;
    std::vector<int> actions;
};

// Watches the program's modal windows while a command runs: answers each
// message box by its text (Yes unless told otherwise) and notes it; notes
// what the progress dialog and the main window show the first time the
// dialog is seen, and presses its Cancel when asked to.
class Watcher {
public:
    explicit Watcher(ZentrelQT& main) : main(main)
    {
        QObject::connect(&timer, &QTimer::timeout, [this] { look(); });
        timer.start(5);
    }
    void look()
    {
        QWidget* w = QApplication::activeModalWidget();
        if (!w || !w->isVisible()) return;
        if (auto* progress = qobject_cast<ProgressDialog*>(w)) {
            if (!progressSeen) {
                progressSeen = true;
                cancelOffered = progress->cancelButton()->isEnabled();
                stitchOffered = main.findChild<QAction*>("actionStitchPartial")->isEnabled();
                preferencesOffered = main.findChild<QAction*>("actionPreferences")->isEnabled();
            }
            if (whileRunning) {
                QTimer::singleShot(0, whileRunning);
                whileRunning = nullptr;
            }
            // Pressed from the event loop, not from inside this timer's own
            // slot: the question Cancel asks must be answered by a later tick.
            if (cancel && progress->cancelButton()->isEnabled()) {
                cancel = false;
                QMetaObject::invokeMethod(progress->cancelButton(), &QAbstractButton::click, Qt::QueuedConnection);
            }
            return;
        }
        auto* box = qobject_cast<QMessageBox*>(w);
        if (!box) {
            w->close();
            return;
        }
        texts << box->text();
        if (onBox) onBox(box);
        auto answer = answers.find(box->text());
        QAbstractButton* button = box->button(answer != answers.end() ? answer->second : QMessageBox::Yes);
        if (!button) button = box->button(QMessageBox::Ok);
        if (button)
            button->click();
        else
            box->close();
    }

    ZentrelQT& main;
    QTimer timer;
    std::map<QString, QMessageBox::StandardButton> answers;
    std::function<void(QMessageBox*)> onBox;
    // Run once from the event loop while the stitch runs.
    std::function<void()> whileRunning;
    bool cancel = false;
    QStringList texts;
    bool progressSeen = false, cancelOffered = false, stitchOffered = true, preferencesOffered = true;
};

class StitchCommand : public ::testing::Test {
protected:
    void SetUp() override { start(); }
    // A fresh main window with its first project window.
    void start()
    {
        main.reset();
        savedFreeSpace = apptest::buildMainWindow(main);
        window = apptest::startMainWindow(*main);
        ASSERT_NE(window, nullptr);
    }
    void TearDown() override
    {
        apptest::closeMainWindow(main, savedFreeSpace);
    }

    void import(int count)
    {
        std::vector<std::wstring> paths;
        for (int i = 1; i <= count; ++i)
            paths.push_back(kvl::fromQString(kRow + QStringLiteral("img%1.jpg").arg(i, 2, 10, QLatin1Char('0'))));
        ASSERT_TRUE(main->importImageFiles(paths));
        ASSERT_EQ(stage(), 1);
    }
    // Puts a stitcher of the test's own in the place of the window's, before
    // any photo is loaded.
    void useStitcher(PanoramaSingleRow* row)
    {
        kvl::PanoramaProject* project = window->project;
        row->layers = new kvl::LayerImages;
        delete project->editor;
        delete project->document;
        project->document = row;
        project->editor = new kvl::PanoramaEditorHelper(project, row);
        window->view->panorama = row;
    }
    QAction* action(const char* name) { return main->findChild<QAction*>(QString::fromLatin1(name)); }
    int stage() const { return window->project->state.stage; }
    int mode() const { return int(window->project->editor->editMode); }
    kvl::PanoramaOptions& options() { return window->project->options; }
    void settle() { QCoreApplication::processEvents(); }
    // The zoom step at which the panorama's full height fits the window.
    int fullHeightStep()
    {
        kvl::PanoramaBase* p = window->project->document;
        p->SizeUpdate();
        const int hc = window->canvas->height();
        return p->height <= hc ? 0 : std::min(int(p->height) / hc, kvl::kMaxZoomStep);
    }
    // Whether the stitch ran: it was cancelled under the progress dialog, or
    // it was done before the dialog let events through.
    bool ran(const Watcher& watcher) const { return watcher.progressSeen || stage() == 10; }
    void screenshot(const QPixmap& picture, const char* name)
    {
        const QString folder = qEnvironmentVariable("ZENTREL_SCREENSHOT_DIR");
        if (!folder.isEmpty()) EXPECT_TRUE(picture.save(folder + QLatin1Char('/') + QLatin1String(name)));
    }

    apptest::Folders folders;
    std::unique_ptr<ZentrelQT> main;
    MDIChildWin* window = nullptr;
    apptest::FreeSpaceQuery savedFreeSpace = nullptr;
};

TEST_F(StitchCommand, FromTheMenuUnderProgressWithTheControlsOffThenStitchedAndViewed)
{
    import(3);
    window->project->editor->editMode = kvl::kEditSelect;
    Watcher watcher(*main);
    watcher.answers[kPresetsQuestion] = QMessageBox::No;
    watcher.onBox = [this](QMessageBox* box) { screenshot(box->grab(), "stitch-presets-question.png"); };
    action("actionStitchPartial")->trigger();
    settle();

    EXPECT_EQ(watcher.texts, QStringList{kPresetsQuestion});
    EXPECT_TRUE(watcher.progressSeen);
    EXPECT_TRUE(watcher.cancelOffered);
    EXPECT_FALSE(watcher.stitchOffered) << "controls off during the stitch";
    EXPECT_FALSE(watcher.preferencesOffered);

    EXPECT_EQ(stage(), 10);
    EXPECT_EQ(mode(), 0);
    EXPECT_EQ(window->view->zoom, fullHeightStep());
    EXPECT_EQ(Progress::dialog(), nullptr);
    EXPECT_TRUE(action("actionRender")->isEnabled()) << "controls on after, as the stage allows";
    EXPECT_TRUE(action("actionPreferences")->isEnabled());
    EXPECT_FALSE(action("actionStitchPartial")->isEnabled()) << "a stitched row is not stitched again";
    EXPECT_TRUE(options().presetsAsked);
    screenshot(main->grab(), "stitch-main.png");
}

// The Panorama menu's shortcuts (F3, F4, F5) act without the menu being
// opened: after a reset to the photos the stitch is offered again at once,
// and the render no longer.
TEST_F(StitchCommand, AResetOffersTheStitchAgainWithoutTheMenuOpened)
{
    import(3);
    options().presetsAsked = true;
    Watcher watcher(*main);
    action("actionStitchPartial")->trigger();
    settle();
    ASSERT_EQ(stage(), 10);
    ASSERT_TRUE(action("actionResetPano")->isEnabled());
    // A photo picked in the image list of the stitched row.
    main->on_actionImgManage_triggered();
    ASSERT_NE(window->imgManager, nullptr);
    window->project->document->images[1]->selected = true;
    window->updateImgManagerSelection();
    ASSERT_EQ(window->imgManager->imageTree->selectionModel()->selectedRows().size(), 1);

    action("actionResetPano")->trigger(); // its question is answered Yes
    settle();
    EXPECT_EQ(stage(), 1);
    EXPECT_TRUE(action("actionStitchPartial")->isEnabled());
    EXPECT_TRUE(action("actionStitch360")->isEnabled());
    EXPECT_FALSE(action("actionRender")->isEnabled());
    // The reset unselected the photos: the list shows none picked, so that
    // a click on the same photo picks it again.
    EXPECT_EQ(window->imgManager->imageTree->selectionModel()->selectedRows().size(), 0);
    EXPECT_EQ(window->imgManager->imageTree->treeModel()->root()->child(0)->childCount(), 3);
}

// Answers the row-order box with the button of the given text and notes
// the box's text; other boxes get Yes.
class OrderAnswer {
public:
    explicit OrderAnswer(QString buttonText, std::function<void(QMessageBox*)> shot)
        : buttonText(std::move(buttonText)), shot(std::move(shot))
    {
        QObject::connect(&timer, &QTimer::timeout, [this] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box || !box->isVisible() || box->property("answered").toBool()) return;
            box->setProperty("answered", true);
            texts << box->text();
            QAbstractButton* button = box->button(QMessageBox::Yes);
            for (QAbstractButton* b : box->buttons())
                if (b->text() == this->buttonText) {
                    button = b;
                    if (this->shot) this->shot(box);
                }
            if (button) QMetaObject::invokeMethod(button, &QAbstractButton::click, Qt::QueuedConnection);
        });
        timer.start(5);
    }
    QString buttonText;
    std::function<void(QMessageBox*)> shot;
    QTimer timer;
    QStringList texts;
};

const QString kReversedRow = QString::fromUtf8(
    "Die Bilder liegen in umgekehrter Reihenfolge vor: jedes Bild liegt links von seinem Vorgänger.\n"
    "So ausgerichtet entsteht kein richtiges Panorama.\n\nReihenfolge umkehren (Strg+T) und ausrichten?");

// The sample row given right to left stops before it is warped; the
// program's "Reihenfolge umkehren" offered then turns it round and the row
// is stitched the right way.
TEST_F(StitchCommand, ARowRightToLeftIsOfferedReversalAndStitchedTheRightWayRound)
{
    import(10);
    options().presetsAsked = true;
    main->on_actionReverseOrder_triggered();
    ASSERT_TRUE(window->project->document->images.front()->image->_fileInfo.path.find(L"img10.jpg") !=
                std::wstring::npos);
    OrderAnswer answer(QString::fromUtf8("Reihenfolge umkehren"),
                       [this](QMessageBox* box) { screenshot(box->grab(), "stitch-row-reversed.png"); });
    action("actionStitch360")->trigger();
    settle();
    EXPECT_EQ(answer.texts, QStringList{kReversedRow});
    EXPECT_EQ(stage(), 10);
    // Ten photos from img01 on, and the closed row's closing copy.
    const auto& images = window->project->document->images;
    ASSERT_EQ(images.size(), 11u);
    for (size_t i = 0; i < 10; ++i)
        EXPECT_NE(images[i]->image->_fileInfo.path.find(QStringLiteral("img%1.jpg").arg(i + 1, 2, 10, QLatin1Char('0')).toStdWString()),
                  std::wstring::npos) << i;
    screenshot(main->grab(), "stitch-row-reversed-result.png");
}

// Two photos exchanged: the box names the photo that steps back; Cancel
// leaves the photos to be put in order, and stitching as given stitches.
TEST_F(StitchCommand, ARowOutOfOrderNamesThePhotoThatStepsBack)
{
    import(5);
    options().presetsAsked = true;
    auto& images = window->project->document->images;
    std::swap(images[2], images[3]);
    const QString text = QString::fromUtf8("Die Reihenfolge der Bilder passt nicht zu ihren Überlappungen:\n"
                                           "img03.jpg liegt links von img04.jpg\n\nOrdnen Sie die Bilder von links "
                                           "nach rechts an und richten Sie sie dann aus.");
    {
        OrderAnswer answer(QStringLiteral("Abbrechen"),
                           [this](QMessageBox* box) { screenshot(box->grab(), "stitch-row-out-of-order.png"); });
        action("actionStitchPartial")->trigger();
        settle();
        EXPECT_EQ(answer.texts, QStringList{text});
        EXPECT_EQ(stage(), 1);
        EXPECT_EQ(mode(), int(kvl::kEditSelect));
    }
    OrderAnswer answer(QString::fromUtf8("Wie angegeben ausrichten"), nullptr);
    action("actionStitchPartial")->trigger();
    settle();
    EXPECT_EQ(answer.texts, QStringList{text});
    EXPECT_EQ(stage(), 10);
}

// Notes every status line the progress window paints.
class PaintedStatus : public QObject {
public:
    QStringList lines;
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            if (auto* label = qobject_cast<QLabel*>(watched);
                label && label->objectName() == QLatin1String("statusLabel") && !label->text().isEmpty() &&
                (lines.isEmpty() || lines.back() != label->text()))
                lines << label->text();
        return false;
    }
};

// The user sees the stitch's first step named on the progress window,
// before the second begins: "Schritt 1 von 5" is painted, not only set.
TEST_F(StitchCommand, TheFirstStepIsShownBeforeTheSecond)
{
    import(3);
    options().presetsAsked = true;
    PaintedStatus painted;
    qApp->installEventFilter(&painted);
    action("actionStitchPartial")->trigger();
    qApp->removeEventFilter(&painted);
    settle();
    EXPECT_EQ(stage(), 10);
    ASSERT_FALSE(painted.lines.isEmpty());
    const std::string all = painted.lines.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(painted.lines.front().startsWith(QStringLiteral("Status: Schritt 1 von 5"))) << all;
    // Every line names its step; none is left blank between two steps.
    for (const QString& line : painted.lines)
        EXPECT_TRUE(line.startsWith(QStringLiteral("Status: Schritt "))) << all;
}

TEST_F(StitchCommand, CancelDuringTheStitchGoesBackToThePhotosWithoutAMessage)
{
    import(3);
    options().presetsAsked = true;
    Watcher watcher(*main);
    watcher.cancel = true;
    action("actionStitchPartial")->trigger();
    settle();

    EXPECT_TRUE(watcher.progressSeen);
    EXPECT_EQ(watcher.texts, QStringList{kCancelQuestion}) << "only the progress dialog's own question";
    EXPECT_EQ(stage(), 1);
    EXPECT_EQ(mode(), 1);
    EXPECT_EQ(window->project->editor->selectedIndex, 0);
    EXPECT_EQ(Progress::dialog(), nullptr);
    EXPECT_TRUE(action("actionStitchPartial")->isEnabled());
    EXPECT_TRUE(action("actionPreferences")->isEnabled());
}

TEST_F(StitchCommand, RunningOutOfMemoryIsToldAndLeavesAUsableProject)
{
    useStitcher(new StarvedRow(window->project, kvl::panoSingleRow, L"Neues Panorama 1"));
    import(3);
    options().presetsAsked = true;
    Watcher watcher(*main);
    // What the user sees behind the box.
    int stageAtBox = -1, modeAtBox = -1;
    bool progressAtBox = true, stitchAtBox = false, criticalBox = false;
    watcher.onBox = [&](QMessageBox* box) {
        stageAtBox = stage();
        modeAtBox = mode();
        progressAtBox = Progress::dialog() != nullptr;
        stitchAtBox = action("actionStitchPartial")->isEnabled();
        criticalBox = box->icon() == QMessageBox::Critical;
        screenshot(box->grab(), "stitch-out-of-memory.png");
    };
    action("actionStitchPartial")->trigger();
    settle();

    EXPECT_TRUE(watcher.progressSeen);
    EXPECT_EQ(watcher.texts, QStringList{kOutOfMemory});
    EXPECT_TRUE(criticalBox);
    EXPECT_EQ(stageAtBox, 1);
    EXPECT_EQ(modeAtBox, 1);
    EXPECT_FALSE(progressAtBox);
    EXPECT_TRUE(stitchAtBox);
    EXPECT_TRUE(action("actionPreferences")->isEnabled());
    // No checkpoint of the photos is left in the temporary folder.
    const QString temp = QString::fromStdWString(kvl::panoInterface.panoTempPath());
    EXPECT_TRUE(QDir(temp).entryList({QStringLiteral("pan*")}, QDir::Files).isEmpty()) << temp.toStdString();
}

// The questions before a first stitch, by photo count, kind and answer.
TEST_F(StitchCommand, QuestionsBeforeAFirstStitch)
{
    struct Case {
        const char* name;
        int photos;
        kvl::tPanoramaType kind;
        const char* command;
        QMessageBox::StandardButton answer;
        QStringList texts;
        bool stitched;
    };
    const Case cases[] = {
        {"one photo, No", 1, kvl::panoSingleRow, "actionStitchPartial", QMessageBox::No, {kSingleQuestion}, false},
        {"one photo, Yes", 1, kvl::panoSingleRow, "actionStitchPartial", QMessageBox::Yes, {kSingleQuestion},
         true},
        {"two photos, presets Yes without a focal panel", 2, kvl::panoSingleRow, "actionStitch360",
         QMessageBox::Yes, {kPresetsQuestion, kUnavailable}, false},
        {"document: no question", 2, kvl::panoDocument, "actionStitchPartial", QMessageBox::No, {}, true},
        {"document: no closed row", 2, kvl::panoDocument, "actionStitch360", QMessageBox::No, {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        main->onNewProject();
        window = dynamic_cast<MDIChildWin*>(main->activeProjectWindow());
        ASSERT_NE(window, nullptr);
        import(c.photos);
        window->project->document->type = c.kind;
        // Stop every stitch at once: the questions are what is tested here.
        Watcher watcher(*main);
        watcher.cancel = true;
        watcher.answers[c.texts.value(0)] = c.answer;
        watcher.answers[kCancelQuestion] = QMessageBox::Yes;
        action(c.command)->trigger();
        settle();
        QStringList texts = watcher.texts;
        texts.removeAll(kCancelQuestion);
        EXPECT_EQ(texts, c.texts);
        EXPECT_EQ(ran(watcher), c.stitched);
        if (!c.stitched) EXPECT_EQ(stage(), 1);
        EXPECT_EQ(Progress::dialog(), nullptr);
    }
}

TEST_F(StitchCommand, ThePresetsQuestionIsAskedOncePerProjectAndYesOpensThePresets)
{
    RecordingPresets presets;
    main->stitchPresets = &presets;
    globalConfig.useExifFocalLength = true;
    import(2);
    for (const char* command : {"actionStitch360", "actionStitchPartial"}) {
        SCOPED_TRACE(command);
        Watcher watcher(*main);
        watcher.cancel = true;
        action(command)->trigger();
        settle();
        watcher.texts.removeAll(kCancelQuestion);
        if (watcher.texts.isEmpty()) {
            EXPECT_TRUE(watcher.progressSeen) << "asked before: straight on to the stitch";
        } else {
            EXPECT_EQ(watcher.texts, QStringList{kPresetsQuestion});
            EXPECT_FALSE(watcher.progressSeen);
        }
    }
    EXPECT_EQ(presets.actions, std::vector<int>{4}) << "the closed row continues with action 4";
    EXPECT_EQ(presets.exif, std::vector<bool>{true});
    EXPECT_TRUE(options().useExifFocalLength);
    main->stitchPresets = nullptr;

    // A cancelled stitch resets the project, not the question.
    EXPECT_EQ(stage(), 1);
    EXPECT_TRUE(options().presetsAsked);
}

// The presets question is asked once a project: a project opened again
// after its first stitch goes straight on to the stitch after an edit; one
// saved before it still asks.
TEST_F(StitchCommand, AStitchedProjectOpenedAgainIsNotAskedForPresets)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const std::wstring unstitched = kvl::fromQString(folder.filePath(QStringLiteral("vorher.dud")));
    const std::wstring stitched = kvl::fromQString(folder.filePath(QStringLiteral("nachher.dud")));
    import(3);
    ASSERT_TRUE(main->saveProjectTo(window, unstitched));
    {
        Watcher watcher(*main);
        watcher.answers[kPresetsQuestion] = QMessageBox::No;
        action("actionStitchPartial")->trigger();
        settle();
        ASSERT_EQ(watcher.texts, QStringList{kPresetsQuestion});
    }
    ASSERT_EQ(stage(), 10);
    ASSERT_TRUE(main->saveProjectTo(window, stitched));

    auto opened = [&](const std::wstring& file) -> MDIChildWin* {
        main->loadProject(file, false);
        settle();
        const QList<QMdiSubWindow*> subs = main->mdiArea->subWindowList(QMdiArea::CreationOrder);
        return subs.isEmpty() ? nullptr : qobject_cast<MDIChildWin*>(subs.back());
    };
    MDIChildWin* again = opened(stitched);
    ASSERT_NE(again, nullptr);
    ASSERT_NE(again, window);
    ASSERT_EQ(again->project->state.stage, 10);
    EXPECT_TRUE(again->project->options.presetsAsked);
    // Reset and stitched again in the opened window: no question, the stitch runs.
    window = again;
    Watcher watcher(*main);
    action("actionResetPano")->trigger(); // its question is answered Yes
    settle();
    ASSERT_EQ(stage(), 1);
    watcher.texts.clear();
    action("actionStitchPartial")->trigger();
    settle();
    EXPECT_EQ(watcher.texts, QStringList{}) << watcher.texts.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(stage(), 10);

    MDIChildWin* early = opened(unstitched);
    ASSERT_NE(early, nullptr);
    EXPECT_EQ(early->project->state.stage, 1);
    EXPECT_FALSE(early->project->options.presetsAsked);
}

// Presets set with F2 and confirmed with OK are the project's: the first
// stitch neither asks for presets as if none were set nor puts the photos'
// EXIF focal length back over the one typed in, and the next opening of the
// presets shows them as confirmed.
TEST_F(StitchCommand, PresetsConfirmedBeforeTheFirstStitchAreTheStitchs)
{
    zentrel::programHooks().makeToolbox(*main);
    ASSERT_NE(Toolbox, nullptr);
    globalConfig.useExifFocalLength = true;
    import(2);
    Ui::focalWidget& form = Toolbox->focalPage->form();
    action("actionPresets")->trigger();
    ASSERT_TRUE(Toolbox->isVisible());
    ASSERT_TRUE(form.exifButton->isChecked());
    const double exif = form.focalLength->value();
    ASSERT_GT(exif, 1.0);

    form.exifButton->click(); // off
    form.focalLengthMode->setCurrentIndex(2); // "Genaue Brennweite bekannt"
    // Typed as a user would, with the decimal point or the German comma;
    // each keystroke must not throw the field's text back at the typist.
    for (const char* typed : {"33.25", "20,5"}) {
        QTest::keyClick(form.focalLength, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(form.focalLength, QString::fromLatin1(typed));
        QFocusEvent leave(QEvent::FocusOut, Qt::TabFocusReason); // Tab to the next field
        QApplication::sendEvent(form.focalLength, &leave);
        EXPECT_DOUBLE_EQ(form.focalLength->value(), QString::fromLatin1(typed).replace(',', '.').toDouble()) << typed;
    }
    ASSERT_DOUBLE_EQ(form.focalLength->value(), 20.5);
    Toolbox->OkButton->click();
    EXPECT_EQ(stage(), 1);

    Watcher watcher(*main);
    action("actionStitchPartial")->trigger();
    settle();
    EXPECT_EQ(watcher.texts, QStringList{}) << "no presets question after the presets were confirmed";
    EXPECT_TRUE(watcher.progressSeen);
    EXPECT_DOUBLE_EQ(options().config.focalLength, 20.5);
    EXPECT_EQ(options().config.focalSearch, 2);

    ASSERT_EQ(stage(), 10);
    ASSERT_TRUE(action("actionEditFocal")->isEnabled());
    action("actionEditFocal")->trigger();
    ASSERT_TRUE(Toolbox->isVisible());
    EXPECT_FALSE(form.exifButton->isChecked());
    EXPECT_DOUBLE_EQ(form.focalLength->value(), 20.5);
    Toolbox->CancelButton->click();
    EXPECT_DOUBLE_EQ(options().config.focalLength, 20.5);

    delete Toolbox;
    main->setToolbox(nullptr);
    main->stitchPresets = nullptr;
}

TEST_F(StitchCommand, TheToolBarButtonStitchesADocumentOnly)
{
    import(2);
    options().presetsAsked = true;
    for (kvl::tPanoramaType kind : {kvl::panoSingleRow, kvl::panoDocument}) {
        SCOPED_TRACE(int(kind));
        window->project->document->type = kind;
        main->UpdateControls();
        Watcher watcher(*main);
        watcher.cancel = true;
        main->stitchTBAction_triggered();
        settle();
        EXPECT_EQ(ran(watcher), kind == kvl::panoDocument);
    }
}

// Closing the project window or the main window while the stitch runs asks
// the stitch's own Cancel question first. No: the stitch goes on to its end
// and the window stays. Yes: the stitch is cancelled, the project is back at
// its photos, and only then the window closes as any window does, with the
// question whether to save; Cancel there keeps the window and its photos.
TEST_F(StitchCommand, ClosingAWindowDuringTheStitchAsksFirstAndLosesNothing)
{
    using B = QMessageBox::StandardButton;
    struct Case {
        const char* name;
        bool mainWindow;
        B cancel, save;
        bool saveAsked;
        int stage;   // after the stitch, while the window stays
        bool closed;
    } cases[] = {
        {"project window, No", false, B::No, B::Cancel, false, 10, false},
        {"project window, Yes, then Cancel", false, B::Yes, B::Cancel, true, 1, false},
        {"project window, Yes, then No", false, B::Yes, B::No, true, 1, true},
        {"main window, No", true, B::No, B::Cancel, false, 10, false},
        {"main window, Yes, then Cancel", true, B::Yes, B::Cancel, true, 1, false},
        {"main window, Yes, then No", true, B::Yes, B::No, true, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        start();
        ASSERT_NE(window, nullptr);
        import(3);
        options().presetsAsked = true;
        const QPointer<MDIChildWin> project(window);
        const QString saveQuestion = QString::fromUtf8("Änderungen am Projekt %1 speichern?")
                                         .arg(QString::fromStdWString(window->project->document->name));
        Watcher watcher(*main);
        watcher.answers[kCancelQuestion] = c.cancel;
        watcher.answers[saveQuestion] = c.save;
        QWidget* target = c.mainWindow ? static_cast<QWidget*>(main.get()) : window;
        watcher.whileRunning = [target] { target->close(); };
        bool progressAtCancelQuestion = false;
        bool progressAtSaveQuestion = true;
        watcher.onBox = [&](QMessageBox* box) {
            if (box->text() == kCancelQuestion) {
                progressAtCancelQuestion = Progress::dialog() && Progress::dialog()->isVisible();
                screenshot(box->grab(), c.mainWindow ? "close-main-during-stitch.png" : "close-project-during-stitch.png");
            } else if (box->text() == saveQuestion) {
                progressAtSaveQuestion = Progress::dialog() != nullptr;
                EXPECT_EQ(stage(), 1) << "the project is back at its photos before it may be saved";
                screenshot(box->grab(), "close-after-stitch-save-question.png");
            }
        };
        action("actionStitchPartial")->trigger();
        for (int i = 0; i < 20; ++i) QTest::qWait(10);

        QStringList expected{kCancelQuestion};
        if (c.saveAsked) expected << saveQuestion;
        EXPECT_EQ(watcher.texts, expected);
        EXPECT_TRUE(progressAtCancelQuestion) << "asked while the stitch ran";
        if (c.saveAsked) EXPECT_FALSE(progressAtSaveQuestion) << "the stitch had ended";
        EXPECT_EQ(Progress::dialog(), nullptr);
        if (c.closed) {
            if (c.mainWindow) EXPECT_FALSE(main->isVisible());
            EXPECT_TRUE(project.isNull() || !project->isVisible());
            continue;
        }
        ASSERT_FALSE(project.isNull());
        EXPECT_TRUE(project->isVisible());
        EXPECT_TRUE(main->isVisible());
        EXPECT_EQ(stage(), c.stage);
        ASSERT_EQ(window->project->document->images.size(), 3u) << "the photos are all there";
        for (const kvl::InputImage* img : window->project->document->images)
            EXPECT_TRUE(img->workImage && img->workImage->hasMemory());
        EXPECT_TRUE(action("actionStitchPartial")->isEnabled() || c.stage == 10);
        EXPECT_TRUE(action("actionPreferences")->isEnabled()) << "the controls are back";
    }
}

// The progress window's own close button cancels as its Cancel button does:
// hiding the window would leave the stitch running without its guard.
TEST_F(StitchCommand, TheProgressWindowsCloseButtonIsCancel)
{
    import(3);
    options().presetsAsked = true;
    for (QMessageBox::StandardButton answer : {QMessageBox::No, QMessageBox::Yes}) {
        SCOPED_TRACE(answer == QMessageBox::Yes ? "Yes" : "No");
        Watcher watcher(*main);
        watcher.answers[kCancelQuestion] = answer;
        bool hidden = false;
        watcher.whileRunning = [&hidden] {
            if (ProgressDialog* progress = Progress::dialog()) {
                progress->close();
                hidden = !progress->isVisible();
            }
        };
        action("actionStitchPartial")->trigger();
        settle();
        EXPECT_FALSE(hidden) << "the window stays while the stitch runs";
        EXPECT_EQ(watcher.texts, QStringList{kCancelQuestion});
        EXPECT_EQ(stage(), answer == QMessageBox::Yes ? 1 : 10);
        if (stage() == 10) action("actionResetPano")->trigger();
        settle();
    }
}

} // namespace
