// The save-as-image dialog driven offscreen: its form, the shown path, the
// extension of the chosen type, the type numbers, the options button by the
// module's answer, and the replace question with the platform panel's own
// confirmation.
#include "dialogs/FileDialogs.h"
#include "dialogs/ISaveDialog.h"
#include "tests/dialogs/DialogDriver.h"

#include "modules/ModuleHarness.h"
#include "support/TempDir.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>

#include <fstream>
#include <functional>

namespace {

using dialogtest::child;
using dialogtest::ModalDriver;

// The temporary stream is closed at the end of the statement, so the file is on disk when the
// dialog looks for it.
void touch(const std::string& path) { std::ofstream(path) << "x"; }

// Labels and patterns alternate between the bars, which makes three types. Their numbers count
// from 1: TIFF is 1, JPEG 2 and PNG 3.
const wchar_t kTypes[] = L"TIFF (*.tif)|*.tif|JPEG (*.jpg;*.jpeg)|*.jpg;*.jpeg|PNG (*.png)|*.png";

// Runs Execute with `drive` acting on the form; answers Execute's result.
bool runForm(ISaveDialog& save, std::function<void(QDialog*)> drive)
{
    // The driver has to be set up before Execute, which does not return until the form is closed.
    ModalDriver driver([drive](QWidget* w) {
        auto* form = qobject_cast<QDialog*>(w);
        ASSERT_NE(form, nullptr);
        drive(form);
        // Closes a form that the drive left open, as Execute would otherwise never return. A drive
        // that ends with Save sets keepOpen and must then see to the closing itself.
        if (form->isVisible() && !form->property("keepOpen").toBool())
            form->reject();
    });
    bool result = save.Execute();
    // Without this a form that never appeared would skip the checks inside the drive unnoticed.
    EXPECT_TRUE(driver.fired());
    return result;
}

QString shownPath(QDialog* form) { return child<QLineEdit>(form, "filenameEdit")->text(); }

void clickSave(QDialog* form)
{
    auto* box = child<QDialogButtonBox>(form, "buttonBox");
    box->button(QDialogButtonBox::Save)->click();
}

TEST(SaveDialog, FormHoldsTheFixedWidgetsAndTexts)
{
    dialogtest::application();
    ISaveDialog save(false);
    EXPECT_EQ(save.title, QStringLiteral("Als Bild speichern unter..."));
    save.SetFilter(kTypes);
    save.fileName = QStringLiteral("pano.tif");
    const bool result = runForm(save, [&](QDialog* form) {
        EXPECT_EQ(form->objectName(), QStringLiteral("SaveBoxDialog"));
        EXPECT_EQ(form->windowTitle(), save.title);
        EXPECT_EQ(form->minimumSize(), QSize(585, 208));
        EXPECT_EQ(child<QGroupBox>(form, "groupBox")->title(), QStringLiteral("Ausgabe"));
        EXPECT_EQ(child<QLabel>(form, "label")->text(), QStringLiteral("Dateiname:"));
        EXPECT_EQ(child<QLabel>(form, "label_2")->text(), QStringLiteral("Dateityp:"));
        EXPECT_EQ(child<QPushButton>(form, "optionsButton")->text(), QStringLiteral("Optionen"));
        EXPECT_TRUE(child<QPushButton>(form, "saveFileButton")->text().isEmpty());
        // The path cannot be typed. It changes through the type box or the panel, which is why a
        // confirmed replacement can be tied to the name shown.
        EXPECT_TRUE(child<QLineEdit>(form, "filenameEdit")->isReadOnly());
        auto* types = child<QComboBox>(form, "typeBox");
        ASSERT_EQ(types->count(), 3);
        // The semicolon between the patterns in kTypes has become a space, the form in which Qt's
        // own name filters are written.
        EXPECT_EQ(types->itemText(1), QStringLiteral("JPEG (*.jpg *.jpeg)"));
        // SetFilterIndex was not called for this dialog, so nothing is preselected.
        EXPECT_EQ(types->currentIndex(), -1) << "no type chosen yet";
        child<QDialogButtonBox>(form, "buttonBox")->button(QDialogButtonBox::Cancel)->click();
        EXPECT_FALSE(form->isVisible()) << "Cancel closes the form";
    });
    EXPECT_FALSE(result);
    EXPECT_EQ(save.fileName, QStringLiteral("pano.tif")) << "Cancel leaves the name alone";
}

TEST(SaveDialog, ShownPathJoinsFolderAndProposedName)
{
    dialogtest::application();
    struct Case {
        const char* folder;
        const char* name;
        const char* shown;
    };
    // Folder and name are joined with exactly one slash, whether or not the folder ends in one. An
    // absolute name ignores the folder, and an empty folder puts no slash in front of the name.
    const Case cases[] = {
        {"/Users/a/Pictures", "pano.tif", "/Users/a/Pictures/pano.tif"},
        {"/Users/a/Pictures/", "pano.tif", "/Users/a/Pictures/pano.tif"},
        {"/Users/a/Pictures", "/elsewhere/pano.tif", "/elsewhere/pano.tif"},
        {"", "pano.tif", "pano.tif"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown);
        ISaveDialog save(false);
        save.SetFilter(kTypes);
        // Type 1 is TIFF and fits the .tif names, so no change of extension mixes into the joined
        // path.
        save.SetFilterIndex(1);
        save.folder = QString::fromUtf8(c.folder);
        save.fileName = QString::fromUtf8(c.name);
        QString shown;
        runForm(save, [&](QDialog* form) { shown = shownPath(form); });
        EXPECT_EQ(shown, QString::fromUtf8(c.shown));
    }
}

TEST(SaveDialog, ChosenTypeGivesTheNameItsExtension)
{
    dialogtest::application();
    struct Case {
        const char* start;
        int type; // position in the box
        const char* shown;
    };
    // A known or unknown extension is replaced and a missing one is added. JPEG has two patterns,
    // and the first gives .jpg. The dot in the folder /x.y is not taken for an extension, so that
    // name becomes /x.y/pano.png.
    const Case cases[] = {
        {"/x/pano.tif", 1, "/x/pano.jpg"},
        {"/x/pano", 1, "/x/pano.jpg"},
        {"/x/pano.old", 1, "/x/pano.jpg"},
        {"/x.y/pano", 2, "/x.y/pano.png"},
        {"/x/pano.jpg", 0, "/x/pano.tif"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.start);
        ISaveDialog save(false);
        save.SetFilter(kTypes);
        save.fileName = QString::fromUtf8(c.start);
        QString shown;
        runForm(save, [&](QDialog* form) {
            child<QComboBox>(form, "typeBox")->setCurrentIndex(c.type);
            shown = shownPath(form);
            // Save closes the form here. This relies on the /x paths not existing on the machine,
            // as an existing file would bring up the replace question with nobody to answer it.
            form->setProperty("keepOpen", true);
            clickSave(form);
        });
        EXPECT_EQ(shown, QString::fromUtf8(c.shown));
        EXPECT_EQ(save.fileName, QString::fromUtf8(c.shown)) << "Save takes the shown path";
        // The box counts from 0 and the type number from 1, so position 1 is kept as type 2.
        EXPECT_EQ(save.GetFilterIndex(), c.type + 1) << "the type is kept for the next run";
    }
}

TEST(SaveDialog, TypeNumbersCountFromOne)
{
    ISaveDialog save(false);
    save.SetFilter(kTypes);
    struct Step {
        int set;
        int expected;
    };
    // Below 1 counts as 1; beyond the list nothing changes.
    const Step steps[] = {{2, 2}, {0, 1}, {-5, 1}, {3, 3}, {4, 3}, {99, 3}};
    // The steps run on one dialog and build on each other: 4 and 99 expect 3 only because the step
    // before them chose 3.
    for (const Step& s : steps) {
        save.SetFilterIndex(s.set);
        EXPECT_EQ(save.GetFilterIndex(), s.expected) << s.set;
    }
    // A selected type that is not in the list has no number, which is reported as 0.
    save.selectedType = QStringLiteral("GIF (*.gif)");
    EXPECT_EQ(save.GetFilterIndex(), 0);

    ISaveDialog pair(false);
    // The filter does not come back as it was set: the pattern fields are empty, since the labels
    // already hold the patterns. Setting that result again must still give the same list.
    pair.SetFilter(L"A (*.a)|*.a|B (*.b)|*.b");
    EXPECT_EQ(pair.GetFilter(), L"A (*.a)||B (*.b)|");
    ISaveDialog back(false);
    back.SetFilter(pair.GetFilter());
    EXPECT_EQ(back.filterList, pair.filterList);
}

TEST(SaveDialog, ReplaceQuestionUnlessThePanelConfirmed)
{
    dialogtest::application();
    testsupport::TempDir dir;
    // Both files exist, so the JPEG name and the PNG name it is changed to can each bring up the
    // question.
    touch(dir.file("a.jpg"));
    touch(dir.file("a.png"));
    // The folder already ends in a separator, which is why names are simply appended to it in the
    // checks below.
    const QString folder = QString::fromStdString(dir.path());
    ISaveDialog save(false);
    save.SetFilter(kTypes);
    save.SetFilterIndex(2);
    save.folder = folder;
    save.fileName = QStringLiteral("a.jpg");

    // Declining keeps the form open; agreeing saves.
    QString question;
    int asked = 0;
    bool result = runForm(save, [&](QDialog* form) {
        form->setProperty("keepOpen", true);
        // No has to come first: the form stays open and can be saved from again, whereas Yes
        // closes it.
        for (QMessageBox::StandardButton answer : {QMessageBox::No, QMessageBox::Yes}) {
            ModalDriver reply(
                [&, answer](QWidget* w) {
                    auto* box = qobject_cast<QMessageBox*>(w);
                    ASSERT_NE(box, nullptr);
                    ++asked;
                    EXPECT_EQ(box->windowTitle(), QStringLiteral("Hinweis"));
                    question = box->text();
                    box->button(answer)->click();
                },
                form);
            // The reply driver is already waiting at this point. The click does not return before
            // the message box has been answered.
            clickSave(form);
            EXPECT_TRUE(reply.fired());
            EXPECT_EQ(form->isVisible(), answer == QMessageBox::No);
        }
    });
    EXPECT_TRUE(result);
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(question, folder + QString::fromUtf8("a.jpg besteht bereits.\nMöchten Sie sie ersetzen?"));
    EXPECT_EQ(save.GetFileName(), dir.wpath() + L"a.jpg");

    // The panel confirmed a.jpg (it asks about replacing itself): Save does
    // not ask again. A new type makes a new name, which is asked about.
    for (bool changeType : {false, true}) {
        SCOPED_TRACE(changeType);
        // b.jpg does not exist, so a.jpg can only come from the panel.
        save.fileName = QStringLiteral("b.jpg");
        save.SetFilterIndex(2);
        asked = 0;
        result = runForm(save, [&](QDialog* form) {
            form->setProperty("keepOpen", true);
            ModalDriver panel(
                [&](QWidget* w) {
                    auto* fd = qobject_cast<QFileDialog*>(w);
                    ASSERT_NE(fd, nullptr);
                    EXPECT_EQ(fd->acceptMode(), QFileDialog::AcceptSave);
                    EXPECT_EQ(fd->selectedNameFilter(), QStringLiteral("JPEG (*.jpg *.jpeg)"));
                    fd->selectFile(folder + QStringLiteral("a.jpg"));
                    // A third level of modal windows: the panel's own question comes up inside
                    // accept(), so its driver must be in place before that call.
                    ModalDriver replace(
                        [](QWidget* b) { qobject_cast<QMessageBox*>(b)->button(QMessageBox::Yes)->click(); }, fd);
                    // accept() is protected in QFileDialog but public in QDialog. The call is
                    // virtual, so the panel's own version still runs.
                    static_cast<QDialog*>(fd)->accept();
                    EXPECT_TRUE(replace.fired()) << "the panel asks about replacing by itself";
                },
                form);
            child<QPushButton>(form, "saveFileButton")->click();
            EXPECT_TRUE(panel.fired());
            EXPECT_EQ(shownPath(form), folder + QStringLiteral("a.jpg"));
            EXPECT_TRUE(save.overwriteConfirmed);
            if (changeType) {
                // Position 2 is PNG, so a.jpg becomes a.png. The confirmation was given for a.jpg
                // alone and must not carry over to another existing file.
                child<QComboBox>(form, "typeBox")->setCurrentIndex(2);
                EXPECT_EQ(shownPath(form), folder + QStringLiteral("a.png"));
                EXPECT_FALSE(save.overwriteConfirmed);
            }
            ModalDriver reply(
                [&](QWidget* w) {
                    ++asked;
                    qobject_cast<QMessageBox*>(w)->button(QMessageBox::Yes)->click();
                },
                form);
            clickSave(form);
            QApplication::processEvents();
        });
        EXPECT_TRUE(result);
        // With the name unchanged the driver never gets a question and the count stays 0. With the
        // new type there is exactly one.
        EXPECT_EQ(asked, changeType ? 1 : 0);
        EXPECT_EQ(save.GetFileName(), dir.wpath() + (changeType ? L"a.png" : L"a.jpg"));
    }
}

TEST(SaveDialog, PressOnTheFileNameOpensThePanel)
{
    dialogtest::application();
    ISaveDialog save(false);
    save.SetFilter(kTypes);
    save.SetFilterIndex(1);
    save.fileName = QStringLiteral("/x/pano.tif");
    bool opened = false;
    runForm(save, [&](QDialog* form) {
        ModalDriver panel(
            [&](QWidget* w) {
                opened = qobject_cast<QFileDialog*>(w) != nullptr;
                // Whatever window came up is rejected, even if it is not the expected panel, so
                // that the form can go on and the check after the run reports it.
                static_cast<QDialog*>(w)->reject();
            },
            form);
        QLineEdit* edit = child<QLineEdit>(form, "filenameEdit");
        // Sent straight to the edit, which is read-only and treats a press as a request for the
        // panel. The call returns only after the panel has been closed.
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(edit, &press);
        EXPECT_EQ(shownPath(form), QStringLiteral("/x/pano.tif")) << "a cancelled panel changes nothing";
    });
    EXPECT_TRUE(opened);
}

// The options button follows the module's answer to command 1 for the
// format id of the shown type (the real modules: TIFF has options, PNG none).
TEST(SaveDialog, OptionsButtonAsksTheTypesModule)
{
    dialogtest::application();
    FormatFilterList open;
    ISaveDialog save(false), layers(true);
    // Only save is tied to the registry and gets its types from there. The layers dialog has its
    // single type set by hand below.
    ImageFormats formats(&open, &save);
    ASSERT_TRUE(formats.setup(harness::moduleFolder()).ok());
    formats.saveWidth = 100, formats.saveHeight = 50, formats.saveBytesPerPixel = 4;
    formats.SetupSaveFilter(false, false, false, false);
    ASSERT_GE(save.filterList.size(), 5);
    // The position of a format depends on which types fit the image, so it is asked for with the
    // same size and depth that the filter was built for.
    const int tiff = formats.saveIndex(100, 50, 4, formats.tiffId);
    const int png = formats.saveIndex(100, 50, 4, formats.pngId);

    struct Case {
        ISaveDialog* dialog;
        int layerFormatId;
        int shownType;
        bool enabled;
    };
    layers.SetFilter(L"PNG (*.png)|*.png");
    // With layerFormatId 0 the plain dialog goes by the type shown. The layers dialog goes by the
    // given id, so showing PNG still gives TIFF's options, and an id of -1 leaves the button
    // disabled.
    const Case cases[] = {
        {&save, 0, tiff, true},
        {&save, 0, png, false},
        {&layers, formats.tiffId, 1, true}, // the caller's format, whatever is shown
        {&layers, formats.pngId, 1, false},
        {&layers, -1, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shownType);
        c.dialog->layerFormatId = c.layerFormatId;
        c.dialog->SetFilterIndex(c.shownType);
        c.dialog->fileName = QStringLiteral("/x/p");
        // Starts as the opposite of what is expected, so a form that never opened cannot pass.
        bool enabled = !c.enabled;
        runForm(*c.dialog, [&](QDialog* form) { enabled = child<QPushButton>(form, "optionsButton")->isEnabled(); });
        EXPECT_EQ(enabled, c.enabled);
    }
}

// The save command prepares the registry for the image's size and depth; the
// dialog then lists only the types that can hold it and maps its choice back
// to the registry's format id.
TEST(SaveDialog, OffersOnlyTheTypesThatFitTheImage)
{
    dialogtest::application();
    FormatFilterList open;
    ISaveDialog save(false);
    ImageFormats formats(&open, &save);
    ASSERT_TRUE(formats.setup(harness::moduleFolder()).ok());
    // The format ids are known only after setup, so the table names the members and the values are
    // read through them later.
    struct Case {
        int width, height, bytesPerPixel;
        std::vector<int32_t ImageFormats::*> ids;
    };
    // The first image has 70000 * 20000 * 3 = 4200000000 bytes, above both size limits, and is
    // wider than both side limits. The second has only 240000000, but its 40000 columns exceed the
    // 30000 limit. The third exceeds nothing.
    const Case cases[] = {
        {70000, 20000, 4, {&ImageFormats::bigTiffId, &ImageFormats::psbId}},
        {40000, 1000, 8, {&ImageFormats::tiffId, &ImageFormats::bigTiffId, &ImageFormats::jpegId, &ImageFormats::psbId}},
        {800, 600, 4,
         {&ImageFormats::tiffId, &ImageFormats::bigTiffId, &ImageFormats::pngId, &ImageFormats::psdId,
          &ImageFormats::jpegId, &ImageFormats::psbId}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        // The first factor is converted to double so that the whole product is computed that way.
        // In 32-bit int the first case would overflow.
        const double rgb = double(c.width) * c.height * (c.bytesPerPixel == 8 ? 6 : 3);
        formats.saveWidth = c.width, formats.saveHeight = c.height, formats.saveBytesPerPixel = c.bytesPerPixel;
        // The first two flags tell which byte limits are exceeded, the last two which side limits.
        // One side over the limit is enough, so 40000 x 1000 sets the third flag and not the
        // fourth.
        formats.SetupSaveFilter(rgb > 2096103424.0, rgb > 4193255424.0, c.width > 30000 || c.height > 30000,
                                c.width > 65500 || c.height > 65500);
        // Stops before the loop, which walks through the expected ids by position and needs both
        // lists to be of equal length.
        ASSERT_EQ(save.filterList.size(), int(c.ids.size()));
        for (size_t i = 0; i < c.ids.size(); ++i) {
            save.SetFilterIndex(int(i) + 1);
            // The position in the filtered list must lead back to the registry's id, even where
            // types in between were left out.
            EXPECT_EQ(save.formatId(), formats.*c.ids[i]) << i;
        }
        // The last type is chosen in the form; the name gets its extension.
        save.SetFilterIndex(1);
        // Starts with .tif on purpose: the type chosen below is a different one in each case, so
        // the extension has to change.
        save.fileName = QStringLiteral("/x/pano.tif");
        QStringList shownTypes;
        runForm(save, [&](QDialog* form) {
            auto* types = child<QComboBox>(form, "typeBox");
            for (int i = 0; i < types->count(); ++i)
                shownTypes << types->itemText(i);
            types->setCurrentIndex(types->count() - 1);
            form->setProperty("keepOpen", true);
            clickSave(form);
        });
        EXPECT_EQ(shownTypes, save.filterList);
        // The choice made in the form, not the index 1 set before it, decides the id after Save.
        EXPECT_EQ(save.formatId(), formats.*c.ids.back());
        // PSB is the last type in all three lists, so the one extension fits every case.
        EXPECT_TRUE(save.fileName.endsWith(QStringLiteral(".psb"))) << save.fileName.toStdString();
    }
}

} // namespace
