// The image-open and project-open dialogs driven offscreen: filter lists,
// the multi- and single-file choice with the remembered type, the sorted
// result, and the RAW question with the settings put back on cancel.
#include "dialogs/FileDialogs.h"
#include "dialogs/IOpenDialog.h"
#include "dialogs/IOpenProjectDialog.h"
#include "tests/dialogs/DialogDriver.h"

#include "core/Config.h"
#include "modules/ModuleHarness.h"
#include "support/DngWriter.h"
#include "support/TempDir.h"

#include <QDir>
#include <QImage>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>

#include <fstream>

namespace {

using dialogtest::ModalDriver;

QString qs(const std::wstring& s) { return QString::fromStdWString(s); }

// The temporary stream is destroyed at the end of the statement, so the byte is flushed and the
// file closed before the caller goes on. An existing file of that name is cut back to this one
// byte.
void touch(const std::string& path) { std::ofstream(path) << "x"; }

// A file of the kind its name says: "raw" names get a DNG, ".jpg" a JPEG,
// anything else a byte no loader takes.
void sample(const std::string& path)
{
    // The length test has to come first: for a path shorter than the tail, path.size() - t.size()
    // would wrap around to a huge position and compare() would throw.
    const auto endsWith = [&](const char* tail) {
        const std::string t(tail);
        return path.size() >= t.size() && path.compare(path.size() - t.size(), t.size(), t) == 0;
    };
    // "junk" is searched for in the whole path. A name such as junk.dng thus falls through to
    // touch(): it looks like RAW by its ending, but holds no image.
    if (endsWith(".dng") && path.find("junk") == std::string::npos) {
        // A failed ASSERT returns from sample() only; the calling test is marked as failed but
        // still runs on.
        ASSERT_FALSE(testsupport::writeDng(path, 64, 32).empty());
    } else if (endsWith(".jpg")) {
        QImage image(8, 8, QImage::Format_RGB32);
        image.fill(Qt::darkCyan);
        ASSERT_TRUE(image.save(QString::fromStdString(path), "JPG"));
    } else {
        touch(path);
    }
}

// One filter text, made of name|pattern pairs joined by bars, and the display names expected from
// it in order.
struct FilterCase {
    const wchar_t* text;
    std::vector<const char*> names;
};

TEST(OpenDialog, FilterTextKeepsNamesInPairPositions)
{
    // Positions decide what is a name: fields 0, 2, 4 are names, fields 1, 3, 5 their patterns. In
    // the fourth text the fields are A, *.a, an empty name, *.y and D, so the second pair goes and
    // D is still listed although no pattern follows it. Semicolons inside a name turn into spaces,
    // as in "*.jpg *.jpeg", because Qt separates the patterns of a name filter by spaces.
    const FilterCase cases[] = {
        {L"Panorama Projekt (*.dud)|*.dud|Alle Dateien (*.*)|*.*", {"Panorama Projekt (*.dud)", "Alle Dateien (*.*)"}},
        {L"JPEG (*.jpg;*.jpeg)|*.jpg;*.jpeg", {"JPEG (*.jpg *.jpeg)"}},
        // An empty name drops its pair; the following pairs keep their places.
        {L"|*.x|B (*.b)|*.b|C (*.c)|*.c", {"B (*.b)", "C (*.c)"}},
        {L"A (*.a)|*.a||*.y|D (*.d)", {"A (*.a)", "D (*.d)"}},
        {L"", {}},
    };
    for (const FilterCase& c : cases) {
        SCOPED_TRACE(qs(c.text).toStdString());
        IOpenDialog open;
        open.SetFilter(c.text);
        QStringList expected;
        for (const char* n : c.names)
            expected << QString::fromUtf8(n);
        EXPECT_EQ(open.filterList, expected);
        // The registry extends the list by reading it back in the same form.
        IOpenDialog copy;
        copy.SetFilter(open.GetFilter());
        EXPECT_EQ(copy.filterList, expected);
    }
}

TEST(OpenDialog, RegistryFillsTheListWithEveryLoader)
{
    dialogtest::application();
    IOpenDialog open;
    FormatFilterList save;
    ImageFormats formats(&open, &save);
    ASSERT_TRUE(formats.setup(harness::moduleFolder()).ok());
    // Fatal on purpose, since the next lines index the list and call last(). The sum is the
    // all-files entry, which stays first, plus seven further entries.
    ASSERT_EQ(open.filterList.size(), 1 + 7);
    EXPECT_EQ(open.filterList[0], QStringLiteral("Alle Dateien (*.*)"));
    EXPECT_EQ(open.filterList[1], QStringLiteral("TIFF (*.tif *.tiff)"));
    EXPECT_TRUE(open.filterList.last().startsWith(QStringLiteral("RAW ("))) << open.filterList.last().toStdString();
    // A semicolon left in a name would mean that its patterns were not rewritten to the
    // space-separated form Qt reads.
    for (const QString& name : open.filterList)
        EXPECT_FALSE(name.contains(QLatin1Char(';'))) << name.toStdString();
}

TEST(OpenDialog, StartsWithTheImportTitleAndSeveralFiles)
{
    dialogtest::application();
    IOpenDialog open;
    EXPECT_EQ(open.title, QString::fromUtf8("Bilder importieren..."));
    EXPECT_EQ(open.GetTitle(), L"Bilder importieren...");
    EXPECT_TRUE(open.multiSelect);
    EXPECT_TRUE(open.selectedFilter.isEmpty());
    // With nothing chosen both getters have to cope with an empty list: they return an empty
    // string and leave the vector empty.
    std::vector<std::wstring> files;
    EXPECT_EQ(open.GetFileNames(files), L"");
    EXPECT_TRUE(files.empty());
    EXPECT_EQ(open.GetFileName(), L"");
}

TEST(OpenDialog, SeveralFilesComeBackSortedWithTheirFolderAndTheChosenType)
{
    // The three names are created out of order, and a.jpg and A.jpg differ only in case, so they
    // are separate files only on a case-sensitive file system. They must exist because the panel
    // accepts existing files only.
    testsupport::TempDir dir;
    for (const char* name : {"b.jpg", "a.jpg", "A.jpg"})
        touch(dir.file(name));
    IOpenDialog open;
    open.SetFilter(L"Alle Dateien (*.*)|*.*|JPEG (*.jpg;*.jpeg)|*.jpg;*.jpeg");
    open.folder = QString::fromStdString(dir.path());

    // Cancel: nothing chosen, the type stays as it was.
    open.selectedFilter = QStringLiteral("Alle Dateien (*.*)");
    {
        // The driver lives in its own block and is destroyed before the next one is created. It
        // switches the type to JPEG before rejecting, which shows that Execute takes over the
        // panel's type only when the user accepts.
        ModalDriver cancel([](QWidget* w) {
            auto* panel = qobject_cast<QFileDialog*>(w);
            ASSERT_NE(panel, nullptr);
            panel->selectNameFilter(QStringLiteral("JPEG (*.jpg *.jpeg)"));
            panel->reject();
        });
        EXPECT_FALSE(open.Execute());
        EXPECT_TRUE(cancel.fired());
    }
    EXPECT_EQ(open.selectedFilter, QStringLiteral("Alle Dateien (*.*)"));
    EXPECT_TRUE(open.chosenFiles.isEmpty());

    // Filled inside the callback while the panel is open and compared after Execute. The mode
    // starts as AnyFile, which is not the expected value, so a callback that did not run cannot
    // pass the check.
    QString shownTitle, shownFolder, preselected;
    QFileDialog::FileMode mode = QFileDialog::AnyFile;
    ModalDriver choose([&](QWidget* w) {
        auto* panel = qobject_cast<QFileDialog*>(w);
        ASSERT_NE(panel, nullptr);
        shownTitle = panel->windowTitle();
        shownFolder = panel->directory().absolutePath();
        preselected = panel->selectedNameFilter();
        mode = panel->fileMode();
        panel->selectNameFilter(QStringLiteral("JPEG (*.jpg *.jpeg)"));
        // Qt's own file panel takes several files as quoted names separated by spaces. They are
        // typed as b, a, A so that the order found later must come from sorting and not from the
        // input.
        dialogtest::child<QLineEdit>(panel, "fileNameEdit")->setText(QStringLiteral("\"b.jpg\" \"a.jpg\" \"A.jpg\""));
        // accept() is protected in QFileDialog but public in QDialog. The cast makes the call
        // legal, and being virtual it still runs the file dialog's version, which checks the typed
        // names.
        static_cast<QDialog*>(panel)->accept();
    });
    ASSERT_TRUE(open.Execute());
    EXPECT_EQ(shownTitle, open.title);
    EXPECT_EQ(shownFolder, QDir(open.folder).absolutePath());
    // The type remembered from before must be handed to the panel; the accepted panel then hands
    // its own type back.
    EXPECT_EQ(preselected, QStringLiteral("Alle Dateien (*.*)"));
    EXPECT_EQ(mode, QFileDialog::ExistingFiles);
    EXPECT_EQ(open.selectedFilter, QStringLiteral("JPEG (*.jpg *.jpeg)"));
    EXPECT_EQ(open.chosenFiles.size(), 3);

    std::vector<std::wstring> files;
    // The return value is the folder, while the vector receives full paths. The order goes by
    // character code: 'A' is 65, 'a' is 97 and 'b' is 98, so A.jpg comes before a.jpg.
    EXPECT_EQ(open.GetFileNames(files), dir.wpath());
    ASSERT_EQ(files.size(), 3u);
    EXPECT_EQ(files[0], dir.wpath() + L"A.jpg");
    EXPECT_EQ(files[1], dir.wpath() + L"a.jpg");
    EXPECT_EQ(files[2], dir.wpath() + L"b.jpg");
}

TEST(OpenDialog, SingleFileChoiceForAPanoramaImport)
{
    testsupport::TempDir dir;
    touch(dir.file("pano.tif"));
    IOpenDialog open;
    open.SetFilter(L"TIFF (*.tif;*.tiff)|*.tif;*.tiff");
    open.folder = QString::fromStdString(dir.path());
    // Several files are the default, so a caller who wants one file has to switch this off before
    // Execute; the panel's mode then changes from ExistingFiles to ExistingFile.
    open.multiSelect = false;
    {
        ModalDriver cancel([](QWidget* w) { static_cast<QDialog*>(w)->reject(); });
        EXPECT_FALSE(open.Execute());
    }
    QFileDialog::FileMode mode = QFileDialog::AnyFile;
    ModalDriver choose([&](QWidget* w) {
        auto* panel = qobject_cast<QFileDialog*>(w);
        ASSERT_NE(panel, nullptr);
        mode = panel->fileMode();
        // A bare name is looked up in the panel's current directory, which is why the folder has
        // to be set before Execute.
        panel->selectFile(QStringLiteral("pano.tif"));
        static_cast<QDialog*>(panel)->accept();
    });
    ASSERT_TRUE(open.Execute());
    EXPECT_EQ(mode, QFileDialog::ExistingFile);
    EXPECT_EQ(open.GetFileName(), dir.wpath() + L"pano.tif");
    // selectedFilter was empty before; after the choice it holds the panel's only entry.
    EXPECT_EQ(open.selectedFilter, QStringLiteral("TIFF (*.tif *.tiff)"));
}

TEST(OpenProjectDialog, ChoosesOneProjectFile)
{
    testsupport::TempDir dir;
    touch(dir.file("trip.dud"));
    IOpenProjectDialog project;
    EXPECT_EQ(project.title, QString::fromUtf8("Panorama-Projekt öffnen..."));
    EXPECT_EQ(project.filterList,
              QStringList({QStringLiteral("Panorama Projekt (*.dud)"), QStringLiteral("Alle Dateien (*.*)")}));
    EXPECT_EQ(project.GetFileName(), L"");
    project.folder = QString::fromStdString(dir.path());
    // Preset to the second entry on purpose. Execute must drop it, so that the panel opens on the
    // first entry, the project files.
    project.selectedFilter = QStringLiteral("Alle Dateien (*.*)");
    QString preselected;
    ModalDriver choose([&](QWidget* w) {
        auto* panel = qobject_cast<QFileDialog*>(w);
        ASSERT_NE(panel, nullptr);
        preselected = panel->selectedNameFilter();
        panel->selectFile(QStringLiteral("trip.dud"));
        static_cast<QDialog*>(panel)->accept();
    });
    ASSERT_TRUE(project.Execute(nullptr));
    EXPECT_EQ(preselected, QStringLiteral("Panorama Projekt (*.dud)")) << "the command empties the type first";
    EXPECT_EQ(project.GetFileName(), dir.wpath() + L"trip.dud");
}

// ---------------------------------------------------------------------------
// The RAW question. The first file is probed through the real modules: a
// DNG written with libtiff, a JPEG written by Qt, and files no loader takes.

struct RawFixture : ::testing::Test {
    // Both lists must be declared before formats, which takes their addresses: members are built
    // in this order and destroyed in reverse, so the lists outlive their user.
    FormatFilterList openList, saveList;
    ImageFormats formats{&openList, &saveList};
    testsupport::TempDir dir;
    // Copied when the fixture is constructed, before SetUp overwrites the global settings;
    // TearDown writes it back.
    kvl::_CONFIG saved = kvl::globalConfig;
    // Static because the hook set in SetUp captures nothing and so has no fixture object to count
    // in.
    static int settingsRuns;
    // A plain function pointer takes only lambdas without captures, so what such a lambda needs
    // must be static or global. It is null until a test assigns it, and a test that answers Yes
    // must do so first because the hook calls it unchecked.
    static int (*settingsBehaviour)();

    void SetUp() override
    {
        dialogtest::application();
        ASSERT_TRUE(formats.setup(harness::moduleFolder()).ok());
        settingsRuns = 0;
        IOpenDialog::rawSettings = [](QWidget*, const std::wstring&) {
            ++settingsRuns;
            return settingsBehaviour();
        };
        resetRaw();
    }
    static void resetRaw()
    {
        kvl::_CONFIG& c = kvl::globalConfig;
        // Each value that previewEverything() changes differs from the one set here, so a restored
        // setting can be told from a previewed one. 1.25 and 2.5 are exact in binary, which allows
        // comparing the floats with EXPECT_EQ.
        c.raw16Bit = 1, c.rawCameraWB = 1, c.rawAutoWB = 0, c.rawBrightness = 1.25f, c.rawColorProfile = 2,
        c.rawOption = 1;
        settingsRuns = 0;
    }
    // The hook and the settings are shared by the whole process, so without this step later tests
    // would run with this fixture's values. It also runs after a fatal failure in the test body.
    void TearDown() override
    {
        IOpenDialog::rawSettings = nullptr;
        kvl::globalConfig = saved;
    }
    // Fills chosenFiles directly, as if a panel had been accepted, so that checkRaw() can be
    // called without one. The order is kept, which matters because the first file decides.
    void choose(IOpenDialog& open, std::initializer_list<const char*> names)
    {
        for (const char* n : names) {
            sample(dir.file(n));
            open.chosenFiles << QString::fromStdString(dir.file(n));
        }
    }
    // Answers the RAW question with the given button; records what it showed.
    std::unique_ptr<ModalDriver> answer(QMessageBox::StandardButton button, QString* text = nullptr)
    {
        // The lambda outlives this call, so button and text are captured by value; the string
        // behind text must live until the box has been answered. The caller has to hold the
        // returned driver for as long as a box may appear.
        return std::make_unique<ModalDriver>([button, text](QWidget* w) {
            auto* box = qobject_cast<QMessageBox*>(w);
            ASSERT_NE(box, nullptr);
            EXPECT_EQ(box->windowTitle(), QStringLiteral("RAW-Parameter"));
            EXPECT_EQ(box->defaultButton(), box->button(QMessageBox::Yes));
            if (text)
                *text = box->text();
            // Clicking the real button closes the box as a user would, so the code under test sees
            // that button as the answer.
            box->button(button)->click();
        });
    }
};
int RawFixture::settingsRuns = 0;
int (*RawFixture::settingsBehaviour)() = nullptr;

// The settings dialog changes every value while previewing.
void previewEverything()
{
    // rawOption is left alone, so after a cancel its check shows that putting the others back does
    // not disturb it.
    kvl::_CONFIG& c = kvl::globalConfig;
    c.raw16Bit = 0, c.rawCameraWB = 0, c.rawAutoWB = 1, c.rawBrightness = 2.5f, c.rawColorProfile = 4;
}

TEST_F(RawFixture, OneQuestionCoversSeveralRawFilesAndOnlyTheFirstFileCounts)
{
    struct Case {
        std::initializer_list<const char*> files;
        bool asked;
    };
    // In the second row b.dng is a real RAW file but stands behind a JPEG, so no question comes.
    // In the last row the ending alone is not enough either: the first file must be readable as
    // RAW.
    const Case cases[] = {
        {{"a.dng", "b.dng", "c.dng"}, true},
        {{"a.jpg", "b.dng"}, false},
        {{"missing-folder/x.dng"}, false}, // the first file does not exist
        {{"junk.dng", "b.dng"}, false},    // named as RAW, but no loader reads it
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(*c.files.begin());
        IOpenDialog open;
        for (const char* n : c.files) {
            std::string path = dir.file(n);
            // A name with a folder in it is not written, so its path leads nowhere; the others get
            // real content.
            if (std::string(n).find('/') == std::string::npos)
                sample(path);
            open.chosenFiles << QString::fromStdString(path);
        }
        // Set although No must not reach it: a wrong call would then be counted and reported
        // instead of running into a null pointer.
        settingsBehaviour = [] { return 0; };
        auto driver = answer(QMessageBox::No);
        settingsRuns = 0;
        open.checkRaw();
        // Handles events that are still queued, so that fired() is not read too early.
        QApplication::processEvents();
        EXPECT_EQ(driver->fired(), c.asked);
        EXPECT_EQ(settingsRuns, 0) << "No opens nothing";
    }
}

TEST_F(RawFixture, QuestionTextAndExecuteAskAfterAChoice)
{
    sample(dir.file("shot.dng"));
    IOpenDialog open;
    open.folder = QString::fromStdString(dir.path());
    QString text;
    // Declared out here to live on after the panel's callback, in which it is created. Creating it
    // only there keeps the message-box checks of answer() away from the file panel, which comes
    // first.
    std::unique_ptr<ModalDriver> question;
    ModalDriver choose([&](QWidget* w) {
        auto* panel = qobject_cast<QFileDialog*>(w);
        ASSERT_NE(panel, nullptr);
        question = answer(QMessageBox::No, &text);
        panel->selectFile(QStringLiteral("shot.dng"));
        static_cast<QDialog*>(panel)->accept();
    });
    ASSERT_TRUE(open.Execute());
    // The pointer stays null if the panel's callback did not run, so it is tested before it is
    // used.
    ASSERT_TRUE(question && question->fired());
    EXPECT_EQ(text, QString::fromUtf8("Möchten Sie die Parameter für den RAW-Import verändern?"));
    EXPECT_EQ(open.probedFormatId, Formats->rawId);
}

TEST_F(RawFixture, CancelledSettingsArePutBackConfirmedOnesKept)
{
    struct Case {
        int result;
        bool kept;
    };
    // Result 0 stands for a cancelled settings dialog, 1 for a confirmed one.
    for (Case c : {Case{0, false}, Case{1, true}}) {
        SCOPED_TRACE(c.result);
        // Needed in each round: it brings back the starting values and sets the counter to zero,
        // so that exactly one run can be expected below.
        resetRaw();
        IOpenDialog open;
        choose(open, {"x.dng"});
        // Static so that the lambda can read it without a capture. The value is assigned in a
        // separate statement because a static initializer would run in the first round only and
        // leave 0 in the second.
        static int result;
        result = c.result;
        settingsBehaviour = [] {
            previewEverything();
            return result;
        };
        auto driver = answer(QMessageBox::Yes);
        open.checkRaw();
        EXPECT_TRUE(driver->fired());
        EXPECT_EQ(settingsRuns, 1);
        const kvl::_CONFIG& g = kvl::globalConfig;
        if (c.kept) {
            EXPECT_EQ(g.raw16Bit, 0);
            EXPECT_EQ(g.rawColorProfile, 4);
            EXPECT_EQ(g.rawBrightness, 2.5f);
        } else {
            EXPECT_EQ(g.raw16Bit, 1);
            EXPECT_EQ(g.rawCameraWB, 1);
            EXPECT_EQ(g.rawAutoWB, 0);
            EXPECT_EQ(g.rawBrightness, 1.25f);
            EXPECT_EQ(g.rawColorProfile, 2) << "the colour space comes back exactly";
            EXPECT_EQ(g.rawOption, 1);
        }
    }
}

TEST_F(RawFixture, OnlyTheColourSpaceChangedThenCancelled)
{
    IOpenDialog open;
    choose(open, {"y.dng"});
    // Only one field moves, from 2 to 1, and the result is 0 for cancel. The restore therefore
    // must not depend on another setting having changed too.
    settingsBehaviour = [] {
        kvl::globalConfig.rawColorProfile = 1;
        return 0;
    };
    auto driver = answer(QMessageBox::Yes);
    open.checkRaw();
    EXPECT_EQ(kvl::globalConfig.rawColorProfile, 2);
}

} // namespace
