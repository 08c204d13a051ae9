// The main window's image menu on real photos: order, quarter and free
// turns with what they do to masks and edit histories, removing, moving,
// replacing and reloading photos, showing a photo's file, and the mask
// editor command around its dialog.
#include "ImageMenuFixture.h"

#include "app/EditorEntries.h"
#include "app/Startup.h"
#include "core/Config.h"
#include "dialogs/FileDialogs.h"
#include "dialogs/IMTreeModel.h"
#include "dialogs/ImageManageWidget.h"
#include "toolbox/ToolboxHost.h"
#include "dialogs/IOpenDialog.h"
#include "docview/PanoScrollCanvas.h"
#include "imageio/ExifInfo.h"
#include "platform/FileManager.h"
#include "project/ImgHistory.h"
#include "singlerow/PanoramaSingleRow.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFile>
#include <QFileDialog>
#include <QImage>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QUrl>

#include <cmath>

using apptest::MainWindowWithPhotos;
using apptest::ModalWatcher;
using kvl::globalConfig;

namespace {

// Compared whole with the message box text in the test without a mask editor, so a change of the
// wording in the program has to be made here as well.
const QString kUnavailable = QString::fromUtf8("Diese Funktion ist in dieser Version nicht verfügbar.");

// Works on the photos by pointer: the tests note which image objects stood where before a command
// and look for the same objects afterwards. This holds as long as a command rearranges or edits
// the photos; a reload or a replacement has to be checked through images() again.
class ImageMenu : public MainWindowWithPhotos {
protected:
    // Returns a copy of the pointers, so a result taken before a command keeps the old order while
    // the command rearranges the row itself.
    std::vector<kvl::InputImage*> order() { return {images().begin(), images().end()}; }
    // Replaces the selected photos by the file, chosen in the file dialog.
    void replaceSelectedWith(const QString& file, ModalWatcher& watcher)
    {
        // Must be set before the command is triggered: the command blocks in its file dialog, and
        // the watcher's timer runs this handler from within that dialog's event loop. A failed
        // ASSERT leaves the handler alone, not the test that called it.
        watcher.onWindow = [&](QWidget* w) {
            auto* files = qobject_cast<QFileDialog*>(w);
            ASSERT_NE(files, nullptr);
            files->selectFile(file);
            // The cast gets past the access check and nothing more. The call is virtual, so the
            // file dialog's own accept still runs.
            static_cast<QDialog*>(files)->accept(); // the file dialog hides its own accept
        };
        main->on_actionReplaceImages_triggered();
    }
};

// Positions count from 0 here, while the names of the cases count photos from 1: "photos 2 and 5"
// are the positions 1 and 4.
struct ReverseCase {
    const char* name;
    std::vector<int> selected;
    // Entry k is the old position of the photo that stands at k afterwards.
    std::vector<int> expected; // old positions in their new order
    int current, currentAfter;
};

// With a selection, the selected photos trade places among themselves and the others stay. For {0,
// 2, 5} the photos at 0 and 5 swap and the one at 2 is its own mirror image, so the current photo
// at 3 keeps its index. Without a selection the whole row of six is mirrored, and the current
// index goes from 1 to 5 - 1 = 4.
const ReverseCase kReverseCases[] = {
    {"none selected: the whole row", {}, {5, 4, 3, 2, 1, 0}, 1, 4},
    {"photos 2 and 5: only those swap", {1, 4}, {0, 4, 2, 3, 1, 5}, 4, 1},
    {"three selected: the outer two swap", {0, 2, 5}, {5, 1, 2, 3, 4, 0}, 3, 3},
    {"one selected: nothing moves", {2}, {0, 1, 2, 3, 4, 5}, 2, 2},
};

TEST_F(ImageMenu, ReverseOrderActsOnTheRowOrOnTheSelectedPhotosAndTheCurrentPhotoFollows)
{
    import(6);
    for (const ReverseCase& c : kReverseCases) {
        SCOPED_TRACE(c.name);
        const std::vector<kvl::InputImage*> before = order();
        select({});
        for (int i : c.selected) images()[size_t(i)]->selected = true;
        editor().selectedIndex = c.current;
        // Cleared so that the check below sees what this command sets, not what the import or the
        // case before left behind.
        window->project->state.modified = false;
        main->on_actionReverseOrder_triggered();
        std::vector<kvl::InputImage*> expected;
        for (int i : c.expected) expected.push_back(before[size_t(i)]);
        EXPECT_EQ(order(), expected);
        EXPECT_EQ(editor().selectedIndex, c.currentAfter);
        // A single selected photo has no partner to swap with, so this case must leave the project
        // unmodified; the cases with none, two or three selected change the order and must mark
        // it.
        EXPECT_EQ(window->project->state.modified, c.selected.size() != 1);
        // Back to the loaded order for the next case.
        std::copy(before.begin(), before.end(), images().begin());
    }
}

// Gives photo i EXIF data with this focal length in millimetres.
void setFocal(kvl::InputImage* image, double millimetres)
{
    // The image's metadata owns its EXIF object, so the old one is deleted before the new one
    // takes its place; deleting a null pointer does nothing.
    auto* exif = new kvl::ExifInfo;
    // The first two numbers are the focal length as a fraction in tenths of a millimetre: 24.0
    // becomes 240 / 10. The conversion cuts off what is finer than a tenth.
    const unsigned numbers[6] = {unsigned(millimetres * 10), 10, 0, 0, 0, 0};
    exif->addExifTag(kvl::exifTagFocalLength, "FocalLength", "", numbers);
    delete image->metadata.exif;
    image->metadata.exif = exif;
}

TEST_F(ImageMenu, ANewFirstPhotoGivesTheProjectItsCamera)
{
    import(3);
    // Only the outer photos get a focal length here, two different ones, so the project's value
    // tells which of them came to the front.
    setFocal(images()[0], 24.0);
    setFocal(images()[2], 50.0);
    select({});
    main->on_actionReverseOrder_triggered();
    EXPECT_DOUBLE_EQ(window->project->metadata.focalLength, 50.0);

    // Removing the first photo takes the camera of the one after it.
    select({0});
    main->on_actionRemoveSelectedImages_triggered();
    // The reversed row starts with the 50 mm photo, then the middle one that setFocal never
    // touched, then the 24 mm one. Two removals at position 0 are therefore needed before the 24
    // mm photo is first.
    select({0});
    main->on_actionRemoveSelectedImages_triggered();
    EXPECT_DOUBLE_EQ(window->project->metadata.focalLength, 24.0);
}

TEST_F(ImageMenu, ReverseOrderAfterStitchingBeganChangesNothing)
{
    import(3);
    const std::vector<kvl::InputImage*> before = order();
    // The stage is set by hand in place of a real stitch; the import leaves it at 1, where the
    // order may still be changed.
    window->project->state.stage = 2;
    main->on_actionReverseOrder_triggered();
    EXPECT_EQ(order(), before);
}

TEST_F(ImageMenu, QuarterTurnsTurnEveryPhotoDropEveryMaskAndActOnlyBeforeStitching)
{
    import(2);
    // Stage 1 must turn the photos and stage 2 must refuse. One import serves both passes, so the
    // second starts from photos that are already turned.
    for (int stageBefore : {1, 2}) {
        SCOPED_TRACE(stageBefore);
        window->project->state.stage = stageBefore;
        giveMask(images()[1]);
        // Measured anew in each pass, since the first pass has swapped width and height by the
        // time the second begins.
        const int width = images()[0]->workImage->width, height = images()[0]->workImage->height;
        const size_t records = images()[0]->history.records.size();
        main->on_actionRotate90_triggered();
        const bool turns = stageBefore == 1;
        EXPECT_EQ(images()[0]->workImage->width, turns ? height : width);
        EXPECT_EQ(images()[1]->workImage->height, turns ? width : height);
        // A turn adds one record to the photo's edit history, and a refused turn adds none.
        EXPECT_EQ(images()[0]->history.records.size(), records + (turns ? 1 : 0));
        EXPECT_EQ(images()[1]->mask.bitmap == nullptr, turns);
        if (turns) EXPECT_EQ(topLeftAlpha(images()[1]), 0);
        images()[1]->mask.clear();
    }
}

// The keys the menu shows must act: a project window's own menu once
// answered Ctrl+W too, so the key turned nothing.
TEST_F(ImageMenu, TheTurnsKeysTurnThePhotos)
{
    import(2);
    for (const char* name : {"actionRotate270", "actionRotate90"}) {
        SCOPED_TRACE(name);
        // The restore's progress window took the activation with it.
        QApplication::setActiveWindow(main.get());
        // Taken from the action, so the test follows whatever key the menu shows. An empty
        // sequence would send no key at all, hence the check before it is used.
        const QKeySequence keys = action(name)->shortcut();
        ASSERT_FALSE(keys.isEmpty());
        const int width = images()[0]->workImage->width;
        QTest::keySequence(main.get(), keys);
        // A quarter turn either way makes the old width the new height, so one check serves both
        // keys; it shows that the photo turned, not in which direction.
        EXPECT_EQ(images()[0]->workImage->height, width);
        // Back upright for the next key.
        main->on_actionRestoreOriginals_triggered();
    }
}

// Ctrl+W turns the photos, so the project window's own Close has Ctrl+F4,
// and the key closes the window from its view.
TEST_F(ImageMenu, CtrlF4ClosesTheProjectWindow)
{
    QMenu* menu = window->systemMenu();
    ASSERT_NE(menu, nullptr);
    QAction* close = nullptr;
    for (QAction* a : menu->actions())
        if (a->shortcuts().contains(QKeySequence(Qt::CTRL | Qt::Key_F4))) close = a;
    ASSERT_NE(close, nullptr) << "the window menu's Close shows Ctrl+F4";
    for (QAction* a : menu->actions())
        EXPECT_FALSE(a->shortcuts().contains(QKeySequence(Qt::CTRL | Qt::Key_W))) << a->text().toStdString();

    // Becomes null by itself once the window is destroyed, which the plain pointer in the fixture
    // cannot show.
    QPointer<MDIChildWin> closing = window;
    ModalWatcher watcher; // the new project's kind, asked when the last window goes
    QApplication::setActiveWindow(main.get());
    // The key is sent to the canvas, the place where a user working in the view would press it, so
    // it has to find its way from there to the window's Close.
    window->canvas->setFocus();
    QTest::keyClick(window->canvas, Qt::Key_F4, Qt::ControlModifier);
    // The window is deleted from the event loop and not within the key press, so the loop is given
    // turns of 10 ms, 3 seconds at the longest, and left as soon as the window is gone.
    for (int i = 0; i < 300 && closing; ++i) QTest::qWait(10);
    EXPECT_TRUE(closing.isNull());
    // The fixture's pointer would otherwise still name the deleted window.
    window = nullptr;
}

TEST_F(ImageMenu, ReloadingTheSourceFilesDropsTurnsAndMasks)
{
    import(2);
    const int width = images()[0]->workImage->width;
    main->on_actionRotate90_triggered();
    // Makes sure that the turn took effect; if it had not, the width compared after the reload
    // would prove nothing.
    ASSERT_NE(images()[0]->workImage->width, width);
    giveMask(images()[0]);
    main->on_actionRestoreOriginals_triggered();
    ASSERT_EQ(images().size(), 2u);
    // Reached through images() again, because the reload frees the old photos and puts new objects
    // in the row; a pointer kept from before would be stale.
    EXPECT_EQ(images()[0]->workImage->width, width);
    EXPECT_TRUE(images()[0]->history.records.empty());
    EXPECT_EQ(images()[0]->mask.bitmap, nullptr);
    EXPECT_EQ(editor().selectedIndex, -1);
    EXPECT_EQ(stage(), 1);
}

// After the reload the stitch commands are there at once. A control update
// while the progress window is up (its reports let events through) turns
// every command off; the reload must not end on that state.
TEST_F(ImageMenu, AfterReloadingTheSourceFilesTheStitchCommandsAreThere)
{
    import(2);
    images()[0]->selected = true;
    editor().selectedIndex = 0;
    main->UpdateControls();
    // The command has to be available before the reload, or finding it switched off afterwards
    // would say nothing about the reload.
    ASSERT_TRUE(action("actionStitchPartial")->isEnabled());
    // As the program wires it: no command while the progress window is up.
    main->progressShown = zentrel::programHooks().progressShown;
    // The progress hook is a plain function pointer, so the lambda set below cannot capture
    // anything; what it needs is passed through these two static variables.
    static ZentrelQT* updating = nullptr;
    static void (*hostProgress)(int, int) = nullptr;
    updating = main.get();
    // Kept so that the replacement can pass each report on to the hook that was there, and so that
    // it can be put back afterwards.
    hostProgress = kvl::panoInterface.setProgress;
    kvl::panoInterface.setProgress = [](int done, int total) {
        if (hostProgress) hostProgress(done, total);
        updating->UpdateControls();
    };
    main->on_actionRestoreOriginals_triggered();
    // Put back before the test ends: the hook is global, and the replacement calls into this
    // test's main window, which TearDown closes.
    kvl::panoInterface.setProgress = hostProgress;
    ASSERT_EQ(images().size(), 2u);
    for (const char* name : {"actionPresets", "actionStitchPartial", "actionStitch360", "actionImgSelectAll"})
        EXPECT_TRUE(action(name)->isEnabled()) << name;
}

TEST_F(ImageMenu, RemovingEveryPhotoResetsTheGridAndRemovingSomeKeepsTheRest)
{
    import(3);
    // Each value set here differs from the one expected after the reset (1, 1, 50, 1 and 180), so
    // a field that the reset forgets is noticed.
    kvl::GridAlign& grid = panorama().alignment;
    grid.rows = 3;
    grid.columns = 4;
    grid.horizontalOverlap = 20.0;
    grid.horizontalDistance = 7.0;
    grid.horizontalCenter = 90.0;
    kvl::InputImage* kept = images()[1];
    select({0, 2});
    main->on_actionRemoveSelectedImages_triggered();
    ASSERT_EQ(order(), std::vector<kvl::InputImage*>{kept});
    EXPECT_EQ(grid.rows, 3);

    // The photo that was kept has moved up from position 1 to position 0, and removing it empties
    // the row.
    select({0});
    main->on_actionRemoveSelectedImages_triggered();
    EXPECT_TRUE(images().empty());
    EXPECT_EQ(grid.rows, 1);
    EXPECT_EQ(grid.columns, 1);
    EXPECT_EQ(grid.horizontalOverlap, 50.0);
    EXPECT_EQ(grid.horizontalDistance, 1.0);
    EXPECT_EQ(grid.horizontalCenter, 180.0);
    EXPECT_EQ(editor().selectedIndex, -1);
}

struct MoveCase {
    const char* name;
    std::vector<int> selected;
    bool right;
    // Read like the expected order of the reverse cases: entry k is the old position of the photo
    // now at k.
    std::vector<int> expected;
};

// A selected block moves as a whole. With 0 and 1 moved right, photo 2 steps over both to the
// front, which gives {2, 0, 1, 3}; the two keep their order. A photo already at the end it would
// move towards stays and does not wrap around.
const MoveCase kMoveCases[] = {
    {"right from the end stays", {3}, true, {0, 1, 2, 3}},
    {"left from the start stays", {0}, false, {0, 1, 2, 3}},
    {"right by one", {1}, true, {0, 2, 1, 3}},
    {"left by one", {2}, false, {0, 2, 1, 3}},
    {"a block right", {0, 1}, true, {2, 0, 1, 3}},
    {"nothing selected", {}, true, {0, 1, 2, 3}},
};

TEST_F(ImageMenu, MovesGoOnePlaceAndStopAtTheEnds)
{
    import(4);
    for (const MoveCase& c : kMoveCases) {
        SCOPED_TRACE(c.name);
        const std::vector<kvl::InputImage*> before = order();
        select({});
        for (int i : c.selected) images()[size_t(i)]->selected = true;
        (main.get()->*(c.right ? &ZentrelQT::on_actionMoveRight_triggered : &ZentrelQT::on_actionMoveLeft_triggered))();
        std::vector<kvl::InputImage*> expected;
        for (int i : c.expected) expected.push_back(before[size_t(i)]);
        EXPECT_EQ(order(), expected);
        // Copying the pointers back is enough, since a move only rearranges them and neither
        // creates nor frees a photo.
        std::copy(before.begin(), before.end(), images().begin());
    }
}

TEST_F(ImageMenu, ReplaceNamesTheNumberOfPhotosAndCancelChangesNothing)
{
    import(3);
    // The command shows a shared open dialog under a title of its own, so the title from before
    // must be back after each run.
    const QString title = OpenDialog->title;
    for (const auto& [chosen, expected] :
         {std::pair<std::vector<int>, QString>{{1}, QStringLiteral("1 Bild ersetzen...")},
          {{0, 1, 2}, QStringLiteral("3 Bilder ersetzen...")}}) {
        select(chosen);
        const std::vector<kvl::InputImage*> before = order();
        // A fresh watcher for each case, so its list holds the title of this run's dialog alone.
        // With no handler set it closes the dialog, which is the cancel this test is about.
        ModalWatcher watcher;
        main->on_actionReplaceImages_triggered();
        EXPECT_EQ(watcher.windows, QStringList{expected});
        EXPECT_EQ(order(), before);
        EXPECT_EQ(OpenDialog->title, title);
    }
}

TEST_F(ImageMenu, ReplacingWithAPhotoOfAnotherSizeIsReported)
{
    import(2);
    const QString other = folders.dir.path() + QStringLiteral("/small.jpg");
    // 64 x 48 keeps the 4:3 shape and changes the size alone, so the report cannot come from a
    // different shape.
    QImage picture(64, 48, QImage::Format_RGB32);
    picture.fill(Qt::gray);
    ASSERT_TRUE(picture.save(other));
    select({1});
    ModalWatcher watcher;
    replaceSelectedWith(other, watcher);
    EXPECT_EQ(watcher.texts, QStringList{QString::fromUtf8(
                                 "Mindestens ein zu ersetzendes Bild hat eine vom neuen Bild abweichende Größe.")});
    EXPECT_EQ(watcher.titles, QStringList{QStringLiteral("Fehler")});
    // The folder of the chosen file becomes the import folder, stored with a slash at its end.
    EXPECT_EQ(kvl::toQString(globalConfig.importDir), folders.dir.path() + QLatin1Char('/'));
}

TEST_F(ImageMenu, ReplacingWithADamagedPhotoIsToldAsTheImportTellsIt)
{
    import(2);
    QFile photo(QString::fromStdWString(photoPath(2)));
    ASSERT_TRUE(photo.open(QIODevice::ReadOnly));
    const QString cut = folders.dir.path() + QStringLiteral("/cut.jpg");
    QFile out(cut);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    // The first third keeps the start of the JPEG file, so it can still be recognised and opened,
    // while the picture data stops early.
    out.write(photo.read(photo.size() / 3));
    out.close();
    select({1});
    ModalWatcher watcher;
    replaceSelectedWith(cut, watcher);
    // Replaced all the same, as an import keeps it.
    EXPECT_EQ(images()[1]->image->_fileInfo.path, cut.toStdWString());
    EXPECT_EQ(watcher.texts,
              QStringList{QString::fromUtf8("Die Datei %1 ist beschädigt: die Bilddaten enden vorzeitig, der fehlende "
                                            "Teil des Bildes bleibt leer.")
                              .arg(cut)});
}

// Takes the place of the desktop: it notes what would be shown and starts no program.
class RecordingLauncher : public kvl::DesktopLauncher {
public:
    bool showItems(const QStringList& uris, const QString&) override
    {
        shown << uris;
        return true;
    }
    bool startDetached(const QString&, const QStringList&) override { return false; }
    QStringList shown;
};

TEST_F(ImageMenu, ShowInFileManagerNamesTheCurrentPhotosFile)
{
    import(3);
    RecordingLauncher launcher;
    // The window holds a plain pointer to this local object, so it is taken out again before the
    // object goes out of scope.
    main->desktopLauncher = &launcher;
    editor().selectedIndex = -1;
    main->on_actionOpenContainingFolder_triggered();
    EXPECT_TRUE(launcher.shown.isEmpty());
    editor().selectedIndex = 1;
    main->on_actionOpenContainingFolder_triggered();
    ASSERT_EQ(launcher.shown.size(), 1);
    // The launcher receives URIs, so the entry is turned back into a path before comparing. Index
    // 1 is the second photo, and photoPath counts from 1.
    EXPECT_EQ(QUrl(launcher.shown[0]).toLocalFile(), kvl::toQString(photoPath(2)));
    main->desktopLauncher = nullptr;
}

struct TurnCase {
    double degrees;
    bool recorded;
    // Not looked at for the turn by 0 degrees, whose pass ends before the crop is checked.
    bool cropOffered; // a 4:3 photo turned 30 degrees keeps too little to crop
};

TEST_F(ImageMenu, FreeTurnRecordsTheAngleAndDropsTheMaskButATurnByNothingIsNoEdit)
{
    import(2);
    editor().selectedIndex = 1;
    globalConfig.rotCrop = true;
    for (const TurnCase& c : {TurnCase{0.0, false, true}, TurnCase{10.0, true, true}, TurnCase{30.0, true, false}}) {
        SCOPED_TRACE(c.degrees);
        giveMask(images()[1]);
        const size_t records = images()[1]->history.records.size();
        const int width = images()[1]->workImage->width;
        bool cropOffered = false, cropChosen = false;
        ModalWatcher watcher;
        watcher.onWindow = [&](QWidget* dialog) {
            EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Bild drehen"));
            dialog->findChild<QDoubleSpinBox*>(QStringLiteral("degEdit"))->setValue(c.degrees);
            // Gives the dialog time to act on the new angle before the crop box is read; read at
            // once, it could still show the state of the old angle.
            QTest::qWait(400);
            auto* crop = dialog->findChild<QCheckBox*>(QStringLiteral("cropBox"));
            cropOffered = crop->isEnabled();
            cropChosen = crop->isChecked();
            if (c.degrees == 10.0) screenshot(dialog->grab(), "rotate-dialog.png");
            dialog->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"))->button(QDialogButtonBox::Ok)->click();
        };
        main->on_actionRotateArb_triggered();
        ASSERT_EQ(watcher.windows.size(), 1);
        kvl::InputImage* image = images()[1];
        // OK with an angle of 0 must leave everything as it was: no record, the mask still there,
        // the same width.
        if (!c.recorded) {
            EXPECT_EQ(image->history.records.size(), records);
            EXPECT_NE(image->mask.bitmap, nullptr);
            EXPECT_EQ(image->workImage->width, width);
            continue;
        }
        ASSERT_EQ(image->history.records.size(), records + 1);
        const auto* record = reinterpret_cast<const kvl::_hrFreeRotation*>(image->history.records.back());
        EXPECT_EQ(record->type, 1);
        // The dialog takes degrees and the record keeps radians: 10 degrees are stored as about
        // 0.1745.
        EXPECT_NEAR(record->angle, c.degrees * M_PI / 180.0, 1e-9);
        EXPECT_EQ(cropOffered, c.cropOffered);
        EXPECT_TRUE(cropChosen);
        // At 30 degrees the box is still ticked but disabled, so the record must go by whether the
        // crop was on offer and not by the tick alone.
        EXPECT_EQ(record->inner, c.cropOffered ? 1 : 0);
        EXPECT_EQ(image->mask.bitmap, nullptr);
        EXPECT_NE(image->workImage->width, width);
        EXPECT_TRUE(window->project->state.modified);
    }
}

TEST_F(ImageMenu, CancellingTheTurnChangesNothing)
{
    import(2);
    editor().selectedIndex = 0;
    giveMask(images()[0]);
    ModalWatcher watcher;
    watcher.onWindow = [](QWidget* dialog) {
        // An angle is entered first, so that there is an edit for Cancel to throw away.
        dialog->findChild<QDoubleSpinBox*>(QStringLiteral("degEdit"))->setValue(45.0);
        dialog->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"))->button(QDialogButtonBox::Cancel)->click();
    };
    main->on_actionRotateArb_triggered();
    EXPECT_TRUE(images()[0]->history.records.empty());
    EXPECT_NE(images()[0]->mask.bitmap, nullptr);
}

// A mask editor that notes what it was opened with and lets the test edit
// the masks as the user would.
class RecordingEditors : public EditorEntries {
public:
    bool runMaskEditor(QWidget*, kvl::PanoramaBase* panorama, int current, bool) override
    {
        ++runs;
        startedAt = current;
        // Read at the moment the editor opens, in the order size, colour, shape, so it shows
        // whether the values had been brought into range before the call and not just after it.
        settings = {globalConfig.maskBrushSize, globalConfig.maskColorIdx, globalConfig.maskBrushShape};
        // Runs while the editor counts as open; the result returned next decides whether the
        // command takes the edits over.
        if (edit) edit(*panorama);
        return accept;
    }
    void checkForUpdates(QWidget*, bool upToDate, int timeout, int days, bool failures) override
    {
        updateCall = {int(upToDate), timeout, days, int(failures)};
    }
    int runs = 0;
    // Neither a photo's index nor the -1 for no current photo, so an editor that was never opened
    // can be told apart from both.
    int startedAt = -2;
    std::vector<int> settings;
    std::vector<int> updateCall;
    bool accept = true;
    std::function<void(kvl::PanoramaBase&)> edit;
};

struct BrushCase {
    int size, colour, shape;
    std::vector<int> expected;
};

TEST_F(ImageMenu, MaskEditorGetsItsBrushSettingsWithinTheirRanges)
{
    import(2);
    RecordingEditors editors;
    main->editorEntries = &editors;
    // The first two cases go past both ends: size 0 becomes 1 and 250 becomes 100, colour -2
    // becomes 0 and 9 becomes 3, shape 7 becomes 1 and -1 becomes 0. The third lies within the
    // ranges and must pass unchanged.
    for (const BrushCase& c : {BrushCase{0, -2, 7, {1, 0, 1}}, BrushCase{250, 9, -1, {100, 3, 0}},
                               BrushCase{40, 2, 1, {40, 2, 1}}}) {
        globalConfig.maskBrushSize = c.size;
        globalConfig.maskColorIdx = c.colour;
        globalConfig.maskBrushShape = c.shape;
        main->on_actionInputImageMask_triggered();
        EXPECT_EQ(editors.settings, c.expected);
        // The corrected values must also be written back to the configuration, not just handed to
        // the editor.
        EXPECT_EQ(std::vector<int>({globalConfig.maskBrushSize, globalConfig.maskColorIdx,
                                    globalConfig.maskBrushShape}),
                  c.expected);
    }
    main->editorEntries = nullptr;
}

TEST_F(ImageMenu, MaskEditorClearsTheAlphaOfARemovedMaskAndKeepsAnUnmaskedPhotosAlpha)
{
    import(3);
    RecordingEditors editors;
    main->editorEntries = &editors;
    giveMask(images()[0]);
    // The command may clear the alpha of a photo whose mask was removed in the editor, but not
    // that of every photo without a mask; this value would be lost if it did.
    images()[1]->workImage->line(0)[3] = 200; // alpha that is no mask's
    editors.edit = [](kvl::PanoramaBase& p) { p.images[0]->mask.clear(); };
    editor().selectedIndex = -1;
    main->on_actionEditMask_triggered();
    // With no current photo the editor starts at the first one instead of being handed -1.
    EXPECT_EQ(editors.startedAt, 0);
    EXPECT_EQ(topLeftAlpha(images()[0]), 0);
    EXPECT_EQ(topLeftAlpha(images()[1]), 200);

    // A mask drawn in the editor reaches the working copy when it is accepted
    // and not when it is cancelled.
    for (bool accept : {false, true}) {
        // The cancelled run comes first, while no mask has yet reached this photo's alpha.
        editors.accept = accept;
        editors.edit = [](kvl::PanoramaBase& p) {
            kvl::BinaryImage* bitmap = kvl::Mask::newBitmap(p.images[2]->workImage->width, p.images[2]->workImage->height);
            kvl::Mask::setBit(*bitmap, 0, 0);
            p.images[2]->mask.set(bitmap);
        };
        // Each run starts without a mask, whatever the run before left on the photo.
        images()[2]->mask.clear();
        main->on_actionInputImageMask_triggered();
        EXPECT_EQ(topLeftAlpha(images()[2]) != 0, accept);
    }
    main->editorEntries = nullptr;
}

TEST_F(ImageMenu, WithoutTheMaskEditorTheUserIsToldAndNothingChanges)
{
    import(2);
    giveMask(images()[0]);
    ModalWatcher watcher;
    main->on_actionInputImageMask_triggered();
    // The watcher answers the box, which would otherwise hold the command in its event loop;
    // exactly one box is expected.
    EXPECT_EQ(watcher.texts, QStringList{kUnavailable});
    EXPECT_NE(images()[0]->mask.bitmap, nullptr);
    EXPECT_EQ(stage(), 1);
}

struct DockCase {
    // The area is the number of a Qt::DockWidgetArea, 2 for right and 8 for bottom. The edge
    // expected is that of the square icons, in pixels.
    int thumbSize, area, height;
    int iconEdge;
};

TEST_F(ImageMenu, ImageListDockTogglesWithItsThumbnailSizeAndArea)
{
    import(3);
    // Settings 0, 1 and 2 give edges of 38, 76 and 153 pixels; 5 lies outside them and gives the
    // same 38 as 0.
    const DockCase cases[] = {{1, 2, 0, 76}, {2, 2, 0, 153}, {5, 2, 0, 38}, {0, 8, 300, 38}};
    for (const DockCase& c : cases) {
        SCOPED_TRACE(c.thumbSize);
        globalConfig.imageManagerThumbSize = c.thumbSize;
        globalConfig.imageManagerDockArea = c.area;
        globalConfig.imageManagerWidth = 360;
        globalConfig.imageManagerHeight = c.height;
        main->on_actionImgManage_triggered();
        ASSERT_NE(window->imgManager, nullptr);
        EXPECT_EQ(window->imgManager->imageTree->iconSize(), QSize(c.iconEdge, c.iconEdge));
        // Checked straight after opening, before events are processed: the remembered height is
        // held as a minimum just for the opening and is let go from the event loop.
        if (c.area == 8) EXPECT_EQ(window->imgManager->dockWidgetContents->minimumHeight(), 300);
        if (c.thumbSize == 1) {
            QTest::qWait(300);
            screenshot(main->grab(), "image-list-dock.png");
        }
        main->on_actionImgManage_triggered();
        EXPECT_EQ(window->imgManager, nullptr);
    }
}

// The size of the thumbnail the image list shows in a row.
QSize listThumb(MDIChildWin* window, int row)
{
    // The root's first child is the group, and the photos are its children in the order of the
    // row.
    IMTreeItem* item = window->imgManager->imageTree->treeModel()->root()->child(0)->child(row);
    // Without a row or a preview the size is -1 x -1, which fails both the upright check and the
    // check for an empty size, so a missing thumbnail cannot pass.
    return item && item->preview() ? item->preview()->size() : QSize();
}

TEST_F(ImageMenu, TurnsAndTheOrderShowInTheImageList)
{
    import(2);
    main->on_actionImgManage_triggered();
    ASSERT_NE(window->imgManager, nullptr);
    const int width = images()[0]->workImage->width, height = images()[0]->workImage->height;
    // The photos must lie flat to begin with, or upright thumbnails would not show that the list
    // followed the turn.
    ASSERT_GT(width, height);

    // A quarter turn of both photos: the thumbnails stand upright.
    main->on_actionImgSelectAll_triggered();
    main->on_actionRotate90_triggered();
    for (int row : {0, 1}) {
        const QSize thumb = listThumb(window, row);
        EXPECT_LT(thumb.width(), thumb.height()) << row;
    }

    // The order reversed: the list keeps showing both photos selected.
    main->on_actionReverseOrder_triggered();
    EXPECT_EQ(window->imgManager->imageTree->selectionModel()->selectedRows().size(), 2);

    // A free turn with the inner crop: the thumbnail takes the new shape.
    select({});
    editor().selectedIndex = 1;
    globalConfig.rotCrop = true;
    ModalWatcher watcher;
    watcher.onWindow = [&](QWidget* dialog) {
        dialog->findChild<QDoubleSpinBox*>(QStringLiteral("degEdit"))->setValue(30.0);
        QTest::qWait(300);
        dialog->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"))->button(QDialogButtonBox::Ok)->click();
    };
    main->on_actionRotateArb_triggered();
    const kvl::PanoImage* work = images()[1]->workImage;
    const QSize thumb = listThumb(window, 1);
    ASSERT_FALSE(thumb.isEmpty());
    // The sides of a thumbnail are whole pixels, so its shape can only come close to that of the
    // working copy.
    EXPECT_NEAR(double(thumb.width()) / thumb.height(), double(work->width) / work->height, 0.03);
    main->on_actionImgManage_triggered();
}

// Reports itself as open and does nothing else, so its visibility alone can keep the dock shut.
class OpenToolbox : public ToolboxHost {
public:
    void formUpdate() override {}
    bool isVisible() override { return true; }
    void setOverlap(int, bool, int) override {}
    void clickReadyOrOk() override {}
    void close() override {}
    void clearPage() override {}
    void showStep(int, int) override {}
    void hide() override {}
};

TEST_F(ImageMenu, ImageListDockStaysShutWhileTheToolboxIsOpenOrForAnImportedPanorama)
{
    import(2);
    OpenToolbox toolbox;
    main->setToolbox(&toolbox);
    main->on_actionImgManage_triggered();
    EXPECT_EQ(window->imgManager, nullptr);
    // Taken away before the second half, so that there the imported panorama is the one reason
    // left for the dock to stay shut.
    main->setToolbox(nullptr);
    static_cast<kvl::singlerow::PanoramaSingleRow&>(panorama()).importedPanoFlag = true;
    main->on_actionImgManage_triggered();
    EXPECT_EQ(window->imgManager, nullptr);
}

} // namespace
