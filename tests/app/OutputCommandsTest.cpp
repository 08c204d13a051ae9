// The output commands of the main window on a panorama stitched and rendered
// from the moon360 photos: the image save (its proposal, its type list, what
// metadata reaches the file, the project's name after it), the layer exports
// read back from the written files, the web export through the library's own
// dialog, and a filter of the plug-in cancelled and applied. Every modal
// window is answered from inside its own event loop.
#include "AppFixture.h"
#include "ModalAnswers.h"
#include "app/ZentrelQT.h"
#include "core/Config.h"
#include "core/HostInterface.h"
#include "core/PanoImage.h"
#include "dialogs/FileDialogs.h"
#include "dialogs/ISaveDialog.h"
#include "dialogs/Progress.h"
#include "dialogs/ProgressDialog.h"
#include "docview/MDIChildWin.h"
#include "imageio/ColorManagement.h"
#include "imageio/ExifInfo.h"
#include "imageio/ImgMetadata.h"
#include "imageio/LocationInformation.h"
#include "project/InputImage.h"
#include "project/PanoramaOptions.h"
#include "project/PanoramaProject.h"
#include "singlerow/EngineStart.h"
#include "singlerow/PanoramaSingleRow.h"
#include "widgets/DpiScale.h"
#include "ui_SaveBoxDialog.h"

#include <QAction>
#include <QComboBox>
#include <QCryptographicHash>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QTimer>

#include <lcms2.h>

#include <functional>
#include <memory>
#include <vector>

using kvl::globalConfig;
using kvl::singlerow::PanoramaSingleRow;

namespace {

// The path ends with a slash, so photo names are appended to it directly.
const QString kRow = QString::fromUtf8(ZENTREL_SOURCE_PATH("/tests/data/moon360/"));

// Answers the program's modal windows (see ModalAnswers) and notes each
// one's class and title or text.
class Answers : public apptest::ModalAnswers {
public:
    // The base class starts its timer before seen is constructed. That is sound because a timeout
    // is delivered only by a running event loop, and by then the whole object exists. The caller's
    // act is copied into the wrapper, so a temporary lambda may be passed.
    explicit Answers(std::function<void(QWidget*)> act)
        : ModalAnswers([this, act](QWidget* w) {
              // A message box is noted by its full text. Other windows are noted as class name,
              // colon and object name, so the tests compare such an entry by its prefix, for
              // example "QDialog".
              if (auto* box = qobject_cast<QMessageBox*>(w)) seen << box->text();
              else seen << QString::fromLatin1(w->metaObject()->className()) + QLatin1Char(':') + w->objectName();
              // The window is noted before act runs, so it counts in seen even when an assertion
              // makes act return early.
              act(w);
          })
    {
    }
    // Entries stand in order of appearance, and tests rely on the index: in a failed save, seen[0]
    // is the dialog, seen[1] the error box and seen[2] the dialog again.
    QStringList seen;
};

// Clicks a standard button of the first button box that has it. The click is queued, so it runs
// from the window's own loop after act has returned, not in the middle of the timer's handler.
void press(QWidget* w, QDialogButtonBox::StandardButton which)
{
    for (auto* buttons : w->findChildren<QDialogButtonBox*>())
        if (QPushButton* b = buttons->button(which)) {
            QMetaObject::invokeMethod(b, &QAbstractButton::click, Qt::QueuedConnection);
            return;
        }
    // Without the button the window would keep its loop running and the command would never
    // return. The failure is recorded and the window closed, so the test goes on to its end.
    ADD_FAILURE() << "no such button in " << w->metaObject()->className();
    w->close();
}

// The counterpart of press for message boxes, which find their buttons through QMessageBox itself.
// The assertions leave only this helper, not the test, and record the failure there.
void answer(QWidget* w, QMessageBox::StandardButton which)
{
    auto* box = qobject_cast<QMessageBox*>(w);
    ASSERT_NE(box, nullptr) << w->metaObject()->className();
    QAbstractButton* b = box->button(which);
    ASSERT_NE(b, nullptr);
    QMetaObject::invokeMethod(b, &QAbstractButton::click, Qt::QueuedConnection);
}

// A file that cannot be opened gives an empty array. The parsers below turn that into an empty
// list or a default PsdInfo, so a missing output shows up as a failed comparison.
QByteArray contentOf(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The APP segments of a JPEG file, each as its marker byte and payload.
QList<QPair<int, QByteArray>> jpegSegments(const QByteArray& jpeg)
{
    // Every segment ahead of the picture data is kept, not only the APP ones; callers pick by
    // marker. Reading starts at 2, behind the two-byte start marker, and ends at the first byte
    // that is not 0xFF or when fewer than four bytes are left.
    QList<QPair<int, QByteArray>> segments;
    int at = 2;
    while (at + 4 <= jpeg.size() && uchar(jpeg[at]) == 0xFF) {
        const int marker = uchar(jpeg[at + 1]);
        if (marker == 0xDA) break; // the picture data begin
        // The length is big-endian and counts its own two bytes. With a length of 16 the payload
        // is the 14 bytes from at + 4, and the next marker stands at at + 18.
        const int length = uchar(jpeg[at + 2]) << 8 | uchar(jpeg[at + 3]);
        segments.append({marker, jpeg.mid(at + 4, length - 2)});
        at += 2 + length;
    }
    return segments;
}

// Marker and signature are both needed, because 0xE1 is used by the EXIF block as well as by the
// XMP packet.
bool hasSegment(const QList<QPair<int, QByteArray>>& segments, int marker, const QByteArray& signature)
{
    for (const auto& s : segments)
        if (s.first == marker && s.second.startsWith(signature)) return true;
    return false;
}

// The pages of a little- or big-endian TIFF file, as their width and height.
QList<QSize> tiffPages(const QByteArray& tiff)
{
    // Walks the chain of image directories and gives one size per directory. Data shorter than the
    // 8-byte header give an empty list, and whatever does not begin with "II" is read as
    // big-endian.
    QList<QSize> pages;
    if (tiff.size() < 8) return pages;
    const bool little = tiff.startsWith("II");
    // A read past the end gives 0 instead of touching memory outside the array, so a truncated
    // file yields wrong sizes or an early end of the chain, not a crash.
    auto u16 = [&](qint64 at) -> quint32 {
        if (at + 2 > tiff.size()) return 0;
        const uchar a = uchar(tiff[int(at)]), b = uchar(tiff[int(at) + 1]);
        return little ? (b << 8 | a) : (a << 8 | b);
    };
    auto u32 = [&](qint64 at) -> quint32 {
        // The two halves change places with the byte order: in a little-endian file the high half
        // is the second one, in a big-endian file the first.
        return little ? (u16(at + 2) << 16 | u16(at)) : (u16(at) << 16 | u16(at + 2));
    };
    quint32 ifd = u32(4);
    // An offset of 0 ends the chain. The guard stops after 100 directories, so a damaged file
    // whose directories point back at each other cannot loop forever.
    for (int guard = 0; ifd && ifd + 2 <= quint32(tiff.size()) && guard < 100; ++guard) {
        const quint32 entries = u16(ifd);
        QSize size;
        for (quint32 e = 0; e < entries; ++e) {
            // A directory is a two-byte count followed by entries of 12 bytes: tag at 0, type at
            // 2, value at 8. Entry 2 of a directory at 100 therefore begins at 100 + 2 + 24 = 126.
            const qint64 at = ifd + 2 + 12 * e;
            const quint32 tag = u16(at), type = u16(at + 2);
            // A value of type 3 is 16 bits wide and fills only the first two bytes of its
            // four-byte field. Read as 32 bits in a big-endian file, a width of 5000 would come
            // out as 5000 * 65536.
            const quint32 value = type == 3 ? u16(at + 8) : u32(at + 8);
            if (tag == 256) size.setWidth(int(value));
            if (tag == 257) size.setHeight(int(value));
        }
        pages << size;
        // The offset of the next directory follows directly after the last entry.
        ifd = u32(ifd + 2 + 12 * entries);
    }
    return pages;
}

// The size and layer count of a Photoshop file.
struct PsdInfo {
    // A layer count of -1 means that no layer section was reached, which differs from a file that
    // states 0 layers.
    int width = 0, height = 0, layers = -1;
};
// Steps through the sections of the file only as far as the layer count. Data without the
// signature or shorter than the 26-byte header give the defaults.
PsdInfo psdInfo(const QByteArray& psd)
{
    PsdInfo info;
    auto u32 = [&](int at) -> quint32 {
        if (at < 0 || at + 4 > psd.size()) return 0;
        return quint32(uchar(psd[at])) << 24 | quint32(uchar(psd[at + 1])) << 16 | quint32(uchar(psd[at + 2])) << 8 |
               quint32(uchar(psd[at + 3]));
    };
    if (!psd.startsWith("8BPS") || psd.size() < 26) return info;
    // The header stores the height before the width.
    info.height = int(u32(14));
    info.width = int(u32(18));
    int at = 26;
    // Each section is a four-byte length followed by that many bytes, so adding 4 plus the length
    // lands on the next section's length field.
    at += 4 + int(u32(at)); // colour mode data
    at += 4 + int(u32(at)); // image resources
    // The layer and mask section, then the layer info with its count.
    if (u32(at) == 0 || at + 10 > psd.size()) return info;
    // The count stands behind two four-byte lengths, that of the section and that of the layer
    // info, hence at + 8. It is signed, and a negative value still gives the number of layers by
    // its magnitude: 0xFFFD is -3, so 3 layers.
    const auto count = qint16(quint16(uchar(psd[at + 8]) << 8 | uchar(psd[at + 9])));
    info.layers = count < 0 ? -count : count;
    return info;
}

// Only width * bytesPerPixel bytes of each row are hashed, so anything a row may hold beyond its
// pixels has no influence. Equal hashes mean equal pixel bytes, but the dimensions themselves are
// not part of the hash.
QByteArray pixelHash(const kvl::PanoImage& image)
{
    QCryptographicHash hash(QCryptographicHash::Sha1);
    for (int y = 0; y < int(image.height); ++y)
        hash.addData(reinterpret_cast<const char*>(image.line(y)), int(image.width) * int(image.bytesPerPixel));
    return hash.result();
}

// Gives each test a fresh main window, an empty temporary folder and a rendered panorama of three
// photos. Tests trigger the real menu actions and answer the windows these open.
class OutputCommands : public ::testing::Test {
protected:
    // The order matters: the window is built, then the configuration is pointed at the temporary
    // folder, then the photos are imported and rendered. A failed assertion here keeps the test
    // body from running on a half-made project.
    void SetUp() override
    {
        ASSERT_TRUE(out.isValid());
        // The value returned here is handed back to closeMainWindow in TearDown.
        savedFreeSpace = apptest::buildMainWindow(main);
        // The program folder holds the modules, the plug-in and the viewer.
        kvl::ExeDir = kvl::fromQString(QString::fromUtf8(ZENTREL_BINARY_PATH("/bin/")));
        window = apptest::startMainWindow(*main);
        ASSERT_NE(window, nullptr);
        // The notice about image sizes is switched off, so a save opens its dialog as the first
        // window. The test of the very wide panorama switches it on again and then sees the notice
        // first.
        globalConfig.formatsMessage = 0;
        // All output folders start in the temporary folder, so proposals can be compared with
        // folder() and nothing is written elsewhere by default.
        globalConfig.saveImgDir = kvl::fromQString(folder());
        globalConfig.appletSaveDir = kvl::fromQString(folder());
        globalConfig.saveLayerDir = kvl::fromQString(folder());

        std::vector<std::wstring> paths;
        // The number is padded to two digits with zeros, giving img01.jpg to img03.jpg. The tests
        // rely on there being three: three series files, three pages, three layers.
        for (int i = 1; i <= 3; ++i)
            paths.push_back(kvl::fromQString(kRow + QStringLiteral("img%1.jpg").arg(i, 2, 10, QLatin1Char('0'))));
        ASSERT_TRUE(main->importImageFiles(paths));
        // The cast gives null for a document of another kind, and the assertion ends the set-up
        // before row is used.
        row = dynamic_cast<PanoramaSingleRow*>(window->project->document);
        ASSERT_NE(row, nullptr);
        // The scale is set before the render. Tests take the expected sizes from row->result
        // instead of fixed numbers, so they hold for another scale too.
        window->project->options.renderScale = 0.5;
        // Stitching, cropping and rendering build on each other in this order. The project has to
        // end at kStageRendered, since the layer series writes nothing at a lower stage.
        ASSERT_TRUE(row->Stitch(false, false, nullptr, nullptr, true));
        ASSERT_TRUE(row->calcCrop(false));
        ASSERT_TRUE(row->render());
        ASSERT_EQ(window->project->state.stage, kvl::singlerow::kStageRendered);
        ASSERT_TRUE(row->result && row->result->hasMemory());
        // A disabled QAction ignores trigger(), so the controls are brought up to date with the
        // rendered project before a test uses them.
        main->UpdateControls();
    }
    // ExeDir is a global, and some tests point it at a folder of their own. It is cleared so that
    // no path into a removed folder is left for the next test.
    void TearDown() override
    {
        apptest::closeMainWindow(main, savedFreeSpace);
        kvl::ExeDir.clear();
    }

    // Gives null for an unknown object name, and the callers use the result at once, so the names
    // must match those of the main window exactly.
    QAction* action(const char* name) { return main->findChild<QAction*>(QString::fromLatin1(name)); }
    // Ends with a slash. File names are appended directly, and the folders kept in globalConfig
    // are compared in this same form.
    QString folder() const { return out.path() + QLatin1Char('/'); }
    QString name() const { return QString::fromStdWString(row->name); }
    // The file the project save dialog proposes; the dialog is cancelled.
    QString proposedProjectFile()
    {
        // Stays empty when no file dialog appears, so the caller's comparison fails. As the dialog
        // is rejected, the call can stand between other checks.
        QString proposed;
        Answers answers([&](QWidget* w) {
            auto* dialog = qobject_cast<QFileDialog*>(w);
            ASSERT_NE(dialog, nullptr) << w->metaObject()->className();
            // value(0) gives an empty string for an empty selection, where an index access would
            // be out of range.
            proposed = dialog->selectedFiles().value(0);
            QMetaObject::invokeMethod(dialog, "reject", Qt::QueuedConnection);
        });
        action("actionSaveProjectAs")->trigger();
        answers.stop();
        return proposed;
    }
    // Nothing of a command may stay open behind it.
    void expectNothingOpen()
    {
        // The progress dialog may exist and be hidden after its work; only a visible one counts as
        // left open.
        EXPECT_TRUE(!Progress::dialog() || !Progress::dialog()->isVisible()) << "a progress dialog stayed open";
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
        // Qt returns null here only when every override cursor that was set has been restored, so
        // a forgotten wait cursor is caught too.
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    }
    void screenshot(QWidget* w, const char* file)
    {
        // Pictures are written only when the environment names a folder. Otherwise the call does
        // nothing, and the tests do not depend on it.
        const QString shots = qEnvironmentVariable("ZENTREL_SCREENSHOT_DIR");
        if (!shots.isEmpty()) EXPECT_TRUE(w->grab().save(shots + QLatin1Char('/') + QLatin1String(file)));
    }
    // The save dialog's choice: the type whose entry contains typeText, then
    // path, then Save.
    void saveAs(QWidget* form, ISaveDialog* dialog, const QString& typeText, const QString& path)
    {
        auto* types = form->findChild<QComboBox*>(QStringLiteral("typeBox"));
        ASSERT_NE(types, nullptr);
        // findText gives -1 when no entry contains the text. The assertion catches that before -1
        // could clear the selection.
        const int index = types->findText(typeText, Qt::MatchContains);
        ASSERT_GE(index, 0) << typeText.toStdString();
        types->setCurrentIndex(index);
        // The path is set after the type, so whatever a change of type does to the proposed name
        // cannot replace the path the test asked for.
        dialog->currentPath = path;
        press(form, QDialogButtonBox::Save);
    }

    // Declared before the window, so it is destroyed after it: members go in reverse order, and
    // the folder outlives whatever still uses it.
    QTemporaryDir out;
    apptest::Folders folders;
    std::unique_ptr<ZentrelQT> main;
    // The window and the row are plain pointers found in SetUp and are not deleted by the fixture.
    // They are valid only while the main window stands.
    MDIChildWin* window = nullptr;
    PanoramaSingleRow* row = nullptr;
    apptest::FreeSpaceQuery savedFreeSpace = nullptr;
};

// --- save as image ---

TEST_F(OutputCommands, ANeverSavedProjectProposesThePhotosNameAndKeepsItsOwnName)
{
    // With this set the proposal comes from the first photo, img01.jpg, as long as the project has
    // no name of its own.
    globalConfig.suggestNameFromSrc = true;
    const QString ownName = name();
    QString proposed;
    QSize shownMinimum, shownSize, shownEdit;
    Answers answers([&](QWidget* w) {
        auto* edit = w->findChild<QLineEdit*>(QStringLiteral("filenameEdit"));
        ASSERT_NE(edit, nullptr);
        proposed = edit->text();
        // The sizes are copied while the dialog is shown, because the checks run after the command
        // has returned and the dialog is closed.
        shownMinimum = w->minimumSize();
        shownSize = w->size();
        shownEdit = edit->size();
        screenshot(w, "output-save-image.png");
        saveAs(w, SaveDialog, QStringLiteral("TIFF"), folder() + QStringLiteral("pano.tif"));
    });
    action("actionSaveAsImage")->trigger();
    answers.stop();
    // The check ends at the dot, so it does not depend on which file type is chosen at first.
    EXPECT_TRUE(proposed.startsWith(folder() + QStringLiteral("img01_pano."))) << proposed.toStdString();
    // Scaled for the display as every other dialog of the program.
    QDialog bare;
    Ui::SaveBoxDialog form;
    form.setupUi(&bare);
    // The second form is set up without any scaling and supplies the design sizes. The product is
    // cut to whole pixels, not rounded: at a scale of 1.5 a width of 301 becomes 451.
    const auto scaled = [](QSize size) { return QSize(int(size.width() * kDpiScale), int(size.height() * kDpiScale)); };
    EXPECT_EQ(shownMinimum, scaled(bare.minimumSize()));
    EXPECT_GE(shownSize.width(), shownMinimum.width());
    EXPECT_GE(shownSize.height(), shownMinimum.height());
    EXPECT_EQ(shownEdit, scaled(form.filenameEdit->size()));
    // If the file is missing or unreadable, value(0) gives an invalid QSize, which differs from
    // the panorama's size.
    ASSERT_EQ(tiffPages(contentOf(folder() + QStringLiteral("pano.tif"))).value(0),
              QSize(int(row->result->width), int(row->result->height)));
    // No project file was written: the project keeps its name and title,
    // and its first save proposes the image's folder and base name.
    EXPECT_EQ(name(), ownName);
    // The title names the project (its size part follows the render).
    EXPECT_TRUE(window->windowTitle().startsWith(ownName + QLatin1Char(' '))) << window->windowTitle().toStdString();
    EXPECT_FALSE(window->windowTitle().contains(QStringLiteral("pano"))) << window->windowTitle().toStdString();
    EXPECT_FALSE(QFile::exists(folder() + QStringLiteral("pano.dud")));
    // The proposal follows the image just written, pano.tif, with the project's extension. Asking
    // for it must not name the project, which the next check confirms.
    EXPECT_EQ(proposedProjectFile(), folder() + QStringLiteral("pano.dud"));
    EXPECT_EQ(name(), ownName);
    // A successful save records its type here. Until then the value is -1, as the tests for
    // cancelled and failed saves check.
    EXPECT_EQ(window->project->state.saveFormat, Formats->tiffId);
    EXPECT_EQ(QString::fromStdWString(globalConfig.saveImgDir), folder());
    expectNothingOpen();

    // A project with a name of its own keeps it: the next project save
    // writes where it did before.
    Answers again([&](QWidget* w) {
        proposed = w->findChild<QLineEdit*>(QStringLiteral("filenameEdit"))->text();
        saveAs(w, SaveDialog, QStringLiteral("JPEG"), folder() + QStringLiteral("other.jpg"));
    });
    // The name is set without writing a project file. The setting for the photo's name is still
    // on, so this also shows that a project's own name comes before it.
    row->name = kvl::fromQString(folder() + QStringLiteral("berg.dud"));
    action("actionSaveAsImage")->trigger();
    EXPECT_TRUE(proposed.startsWith(folder() + QStringLiteral("berg."))) << proposed.toStdString();
    EXPECT_TRUE(QFile::exists(folder() + QStringLiteral("other.jpg")));
    EXPECT_EQ(name(), folder() + QStringLiteral("berg.dud"));
}

// A saved project's outputs are proposed beside it, not in the folder the
// last output went to (at first the home folder); after the project was
// saved under a new name, "Projekt laden" starts in its folder.
TEST_F(OutputCommands, ASavedProjectsOutputsAndTheNextOpenStartBesideIt)
{
    QDir().mkpath(folder() + QStringLiteral("projekt"));
    QDir().mkpath(folder() + QStringLiteral("anderswo"));
    const QString elsewhere = folder() + QStringLiteral("anderswo/");
    // All three remembered folders point away from the project, so a proposal inside "projekt" can
    // only come from the path of the saved project.
    globalConfig.saveImgDir = kvl::fromQString(elsewhere);
    globalConfig.appletSaveDir = kvl::fromQString(elsewhere);
    globalConfig.loadProjDir = kvl::fromQString(elsewhere);
    const QString project = folder() + QStringLiteral("projekt/berg.dud");
    Answers saveProject([&](QWidget* w) {
        auto* dialog = qobject_cast<QFileDialog*>(w);
        ASSERT_NE(dialog, nullptr) << w->metaObject()->className();
        dialog->selectFile(project);
        QMetaObject::invokeMethod(dialog, "accept", Qt::QueuedConnection);
    });
    action("actionSaveProjectAs")->trigger();
    saveProject.stop();
    // The remaining checks all derive from this name, so the test ends here if the project save
    // did not take it over.
    ASSERT_EQ(name(), project);

    QString imageProposal, pageProposal, openFolder;
    Answers cancelImage([&](QWidget* w) {
        imageProposal = w->findChild<QLineEdit*>(QStringLiteral("filenameEdit"))->text();
        press(w, QDialogButtonBox::Cancel);
    });
    action("actionSaveAsImage")->trigger();
    cancelImage.stop();
    // The image proposal is compared up to the dot because its extension depends on the chosen
    // type. The web page's further down is compared whole.
    EXPECT_TRUE(imageProposal.startsWith(folder() + QStringLiteral("projekt/berg."))) << imageProposal.toStdString();

    Answers cancelPage([&](QWidget* w) {
        pageProposal = w->findChild<QLineEdit*>(QStringLiteral("filenameEdit"))->text();
        press(w, QDialogButtonBox::Cancel);
    });
    action("actionSaveAsFlash")->trigger();
    cancelPage.stop();
    EXPECT_EQ(pageProposal.toStdString(), (folder() + QStringLiteral("projekt/berg.html")).toStdString());

    Answers cancelOpen([&](QWidget* w) {
        // Any window other than a file dialog is closed so that its loop ends. openFolder then
        // stays empty and the comparison below fails.
        if (auto* dialog = qobject_cast<QFileDialog*>(w)) {
            openFolder = dialog->directory().absolutePath() + QLatin1Char('/');
            QMetaObject::invokeMethod(dialog, "reject", Qt::QueuedConnection);
        } else {
            w->close();
        }
    });
    action("actionOpenProject")->trigger();
    cancelOpen.stop();
    EXPECT_EQ(openFolder.toStdString(), (folder() + QStringLiteral("projekt/")).toStdString());
    expectNothingOpen();
}

// The name typed in the file panel decides the file type: a TIFF name
// typed while JPEG is chosen writes TIFF; a name without an extension takes
// the chosen type's.
TEST_F(OutputCommands, TheWrittenTypeFollowsTheTypedExtension)
{
    // Each case pairs the type chosen in the dialog with the name typed in the panel. In the
    // second, TIFF is chosen and y.JPG typed: the dialog must then show JPEG, and y.JPG must hold
    // JPEG data with its spelling kept.
    struct Case {
        const char* chosenType;
        const char* typed;
        const char* written;
        bool tiff;
        const char* typeShown;
    } cases[] = {
        {"JPEG", "x.tif", "x.tif", true, "TIFF"},
        {"TIFF", "y.JPG", "y.JPG", false, "JPEG"},
        {"JPEG", "z", "z.jpg", false, "JPEG"},
    };
    for (const Case& c : cases) {
        QString shown;
        // Two windows pass through here per case: first the save dialog, then the file panel which
        // that dialog's button opens. The panel is recognised by its class and answered first in
        // the code.
        Answers answers([&](QWidget* w) {
            if (auto* panel = qobject_cast<QFileDialog*>(w)) {
                for (const QString& filter : panel->nameFilters())
                    if (filter.contains(QLatin1String(c.chosenType))) panel->selectNameFilter(filter);
                // Typed into the panel's name field, as a person types it.
                panel->setDirectory(folder());
                // Qt's own file dialog has a line edit of this name. Where it is not found, the
                // file is selected through the dialog's public interface instead.
                if (auto* name = panel->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
                    name->setText(QLatin1String(c.typed));
                else
                    panel->selectFile(folder() + QLatin1String(c.typed));
                QMetaObject::invokeMethod(panel, "accept", Qt::QueuedConnection);
                return;
            }
            auto* types = w->findChild<QComboBox*>(QStringLiteral("typeBox"));
            auto* button = w->findChild<QPushButton*>(QStringLiteral("saveFileButton"));
            ASSERT_TRUE(types && button);
            types->setCurrentIndex(types->findText(QLatin1String(c.chosenType), Qt::MatchContains));
            // The click blocks in the panel's nested loop until the panel closes. Made directly,
            // it would hold the timer's handler, and Qt does not fire a timer again while its
            // handler runs, so the panel would get no answer. The pointers are copied because act
            // has returned by the time this runs.
            QTimer::singleShot(0, w, [&, w, types, button] {
                button->click(); // the panel, answered above
                // Read after click() has returned, when the panel is closed and the dialog has
                // taken over the typed name.
                shown = types->currentText();
                screenshot(w, (std::string("output-save-type-") + c.typed + ".png").c_str());
                press(w, QDialogButtonBox::Save);
            });
        });
        action("actionSaveAsImage")->trigger();
        answers.stop();
        EXPECT_TRUE(shown.contains(QLatin1String(c.typeShown))) << c.typed << ": " << shown.toStdString();
        const QByteArray bytes = contentOf(folder() + QLatin1String(c.written));
        // Both byte orders of TIFF are accepted. The length is given because the signature holds a
        // zero byte; without it "MM\0*" would be cut to "MM".
        const bool tiff = bytes.startsWith(QByteArray("II*\0", 4)) || bytes.startsWith(QByteArray("MM\0*", 4));
        const bool jpeg = bytes.startsWith(QByteArray("\xff\xd8\xff", 3));
        EXPECT_TRUE(c.tiff ? tiff : jpeg) << c.typed << " written as " << bytes.left(4).toHex().toStdString();
        expectNothingOpen();
    }
}

TEST_F(OutputCommands, CancelChangesNothing)
{
    // Name, folder and format are all compared, because a save that is not cancelled changes the
    // last two even when the project keeps its name.
    const QString before = name();
    const std::wstring dir = globalConfig.saveImgDir;
    Answers answers([](QWidget* w) { press(w, QDialogButtonBox::Cancel); });
    action("actionSaveAsImage")->trigger();
    EXPECT_EQ(answers.seen.size(), 1);
    EXPECT_EQ(name(), before);
    EXPECT_EQ(globalConfig.saveImgDir, dir);
    EXPECT_EQ(window->project->state.saveFormat, -1);
    // The folder was empty at the start, so this also catches a file begun and left behind.
    EXPECT_TRUE(QDir(folder()).entryList(QDir::Files).isEmpty());
    expectNothingOpen();
}

TEST_F(OutputCommands, AnImageThatCannotBeWrittenIsToldAndChangesNothing)
{
    const QString before = name();
    // The folder "missing" is never created, so the write fails whatever rights the user has.
    const QString file = folder() + QStringLiteral("missing/pano.jpg");
    int dialogs = 0;
    Answers answers([&](QWidget* w) {
        if (qobject_cast<QMessageBox*>(w)) {
            answer(w, QMessageBox::Ok);
            return;
        }
        // The dialog comes back after the failure; the second time the
        // user gives up.
        if (++dialogs == 1) saveAs(w, SaveDialog, QStringLiteral("JPEG"), file);
        else press(w, QDialogButtonBox::Cancel);
    });
    action("actionSaveAsImage")->trigger();
    answers.stop();
    // One box, not the same failure told twice, with why and where.
    ASSERT_EQ(answers.seen.size(), 3);
    // The whole text is compared, including the path, so the box has to name the very file the
    // user asked for.
    EXPECT_EQ(answers.seen[1], QString::fromUtf8("Fehler beim Speichern! Bild wurde nicht gespeichert.\n\n"
                                                 "Der Ordner existiert nicht.\nDatei: ") + file);
    EXPECT_TRUE(answers.seen[2].startsWith(QLatin1String("QDialog"))) << answers.seen[2].toStdString();
    EXPECT_EQ(name(), before);
    EXPECT_EQ(window->project->state.saveFormat, -1);
    expectNothingOpen();
}

// What of the first photo's metadata reaches the file, by Export/KeepExif;
// the photo's own EXIF stays as it was loaded, whatever the save wrote.
TEST_F(OutputCommands, KeptExifCarriesTheLocationAndThePhotoKeepsItsOwn)
{
    // A reference, so photo.exif is read afresh after each save. A block that was dropped or
    // replaced during the save would show in the checks at the end of the loop.
    kvl::ImgMetadata& photo = row->images.front()->metadata;
    ASSERT_NE(photo.exif, nullptr);
    ASSERT_NE(photo.exif->rawExif, nullptr);
    // The raw block begins with its big-endian length, which counts its own two bytes. They are
    // part of photoExif but not of the payloads that jpegSegments returns.
    const int length = photo.exif->rawExif[0] << 8 | photo.exif->rawExif[1];
    const QByteArray photoExif(reinterpret_cast<const char*>(photo.exif->rawExif), length);
    const size_t photoTags = photo.exif->tags.size();
    // The project works in a profile of its own, which the file embeds.
    ASSERT_NE(row->colorManagement, nullptr);
    cmsHPROFILE srgb = cmsCreate_sRGBProfile();
    cmsUInt32Number bytes = 0;
    // The first call has no buffer and only asks for the size; the second writes the profile into
    // a vector of that size.
    ASSERT_TRUE(cmsSaveProfileToMem(srgb, nullptr, &bytes));
    std::vector<uint8_t> profile(bytes);
    ASSERT_TRUE(cmsSaveProfileToMem(srgb, profile.data(), &bytes));
    cmsCloseProfile(srgb);
    row->colorManagement->setMemoryInputProfile(profile.data(), int(bytes));
    ASSERT_GT(row->colorManagement->workingProfileSize, 0);
    kvl::LocationInformation* location = row->location();
    ASSERT_NE(location, nullptr);
    // A northern latitude is used on purpose: its reference letter "N" is what the check of the
    // saved EXIF block looks for.
    location->latitude = 47.5;
    location->longitude = 11.25;
    location->hasPosition = 1;
    location->positionEdited = 1;

    struct Case {
        bool keepExif;
        const char* file;
        bool exif;
    };
    // Both cases run on the same project, so the second save also shows that the first did no harm
    // to the photo's metadata.
    for (const Case c : {Case{false, "plain.jpg", false}, Case{true, "kept.jpg", true}}) {
        SCOPED_TRACE(c.file);
        globalConfig.keepExif = c.keepExif;
        const QString path = folder() + QString::fromLatin1(c.file);
        Answers answers([&](QWidget* w) { saveAs(w, SaveDialog, QStringLiteral("JPEG"), path); });
        action("actionSaveAsImage")->trigger();
        answers.stop();
        const auto segments = jpegSegments(contentOf(path));
        ASSERT_FALSE(segments.isEmpty());
        // Only the EXIF block depends on the setting. The XMP packet and the working profile are
        // expected in both files.
        EXPECT_EQ(hasSegment(segments, 0xE1, QByteArray("Exif\0\0", 6)), c.exif);
        EXPECT_TRUE(hasSegment(segments, 0xE1, "http://ns.adobe.com/xap/1.0/")) << "the XMP packet";
        EXPECT_TRUE(hasSegment(segments, 0xE2, "ICC_PROFILE")) << "the working profile";
        // Stays empty when the file has no EXIF block. For a kept block the payload must exceed
        // photoExif.size() - 2, the original without its two length bytes: the block has to have
        // grown, since a lone "N" might also occur in the photo's own data.
        QByteArray gps;
        for (const auto& s : segments)
            if (s.first == 0xE1 && s.second.startsWith("Exif")) gps = s.second;
        // The GPS directory's latitude reference "N" stands in the EXIF block
        // only when the location was written.
        EXPECT_EQ(gps.contains(QByteArray("N\0", 2)) && gps.size() > photoExif.size() - 2, c.exif)
            << "GPS in the saved EXIF";

        ASSERT_NE(photo.exif, nullptr);
        ASSERT_NE(photo.exif->rawExif, nullptr) << "the photo's EXIF block was dropped";
        EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(photo.exif->rawExif), length), photoExif);
        EXPECT_EQ(photo.exif->tags.size(), photoTags);
    }
}

TEST_F(OutputCommands, AVeryWidePanoramaIsNoticedAndOffersTheFormatsThatHoldIt)
{
    // The types offered for the real panorama, then for one 30001 pixels wide.
    QStringList normal, wide;
    // The dialog is cancelled after its list is read, so the first run leaves no file and no
    // changed setting behind.
    Answers first([&](QWidget* w) {
        auto* types = w->findChild<QComboBox*>(QStringLiteral("typeBox"));
        for (int i = 0; i < types->count(); ++i) normal << types->itemText(i);
        press(w, QDialogButtonBox::Cancel);
    });
    action("actionSaveAsImage")->trigger();
    first.stop();

    std::unique_ptr<kvl::PanoImage> real(row->result);
    // Only the width is large. At four bytes a pixel, 30001 x 8 comes to 960032 bytes, so the size
    // limit is reached without a huge image.
    row->result = new kvl::PanoImage(30001, 8, kvl::pxBGRA8);
    // Switches the notice back on, which SetUp had turned off.
    globalConfig.formatsMessage = 1;
    Answers second([&](QWidget* w) {
        if (qobject_cast<QMessageBox*>(w)) {
            screenshot(w, "output-format-notice.png");
            answer(w, QMessageBox::Ok);
            return;
        }
        auto* types = w->findChild<QComboBox*>(QStringLiteral("typeBox"));
        for (int i = 0; i < types->count(); ++i) wide << types->itemText(i);
        press(w, QDialogButtonBox::Cancel);
    });
    action("actionSaveAsImage")->trigger();
    delete row->result;
    row->result = real.release();

    // The notice has to come before the dialog, and only once.
    ASSERT_EQ(second.seen.size(), 2);
    EXPECT_TRUE(second.seen[0].startsWith(QString::fromUtf8("Das Panoramabild überschreitet die Maximalgröße")));
    EXPECT_TRUE(second.seen[1].startsWith(QLatin1String("QDialog")));
    EXPECT_FALSE(wide.isEmpty());
    // Together with the loop below this requires a true subset: fewer types than for the normal
    // panorama, and none that was not offered there.
    EXPECT_LT(wide.size(), normal.size());
    for (const QString& type : wide) EXPECT_TRUE(normal.contains(type)) << type.toStdString();
    EXPECT_TRUE(wide.filter(QStringLiteral("TIFF")).size() > 0);
    EXPECT_TRUE(wide.filter(QStringLiteral("PNG")).isEmpty());
}

// --- layers ---

TEST_F(OutputCommands, TheTiffSeriesWritesOneNumberedFilePerPhotoAndNothingBeforeTheRender)
{
    const QSize size(int(row->result->width), int(row->result->height));
    Answers answers([&](QWidget* w) {
        // The text is read only when the assertion fails, that is when the window is a message
        // box, so the null result of the cast for other windows is never used.
        ASSERT_FALSE(qobject_cast<QMessageBox*>(w)) << qobject_cast<QMessageBox*>(w)->text().toStdString();
        EXPECT_EQ(w->windowTitle(), QString::fromUtf8("Bilder in nummerierter Folge von TIFFs speichern..."));
        // The chosen name only supplies the pattern. The export puts the number before the
        // extension, so pano.tif becomes pano01.tif to pano03.tif.
        SaveLayerDialog->currentPath = folder() + QStringLiteral("pano.tif");
        press(w, QDialogButtonBox::Save);
    });
    action("actionExportTIFFSeries")->trigger();
    answers.stop();
    const QStringList files = QDir(folder()).entryList(QDir::Files, QDir::Name);
    EXPECT_EQ(files, (QStringList{"pano01.tif", "pano02.tif", "pano03.tif"}));
    for (const QString& file : files) {
        // Each file must hold a single page as large as the whole panorama, not just the part its
        // photo covers.
        const QList<QSize> pages = tiffPages(contentOf(folder() + file));
        ASSERT_EQ(pages.size(), 1) << file.toStdString();
        EXPECT_EQ(pages[0], size) << file.toStdString();
    }
    EXPECT_EQ(QString::fromStdWString(globalConfig.saveLayerDir), folder());
    expectNothingOpen();

    // Below the render nothing is written and nothing is said.
    QDir(folder()).removeRecursively();
    // removeRecursively deletes the folder itself as well. Without it the final check for an empty
    // folder would pass whatever the command did.
    QDir().mkpath(folder());
    // One stage below the render is enough to stop the export. The dialog still appears, so
    // exactly one window is seen, but no file follows.
    window->project->state.stage = kvl::singlerow::kStageRendered - 1;
    Answers before([&](QWidget* w) {
        ASSERT_FALSE(qobject_cast<QMessageBox*>(w));
        SaveLayerDialog->currentPath = folder() + QStringLiteral("pano.tif");
        press(w, QDialogButtonBox::Save);
    });
    action("actionExportTIFFSeries")->trigger();
    EXPECT_EQ(before.seen.size(), 1);
    EXPECT_TRUE(QDir(folder()).entryList(QDir::Files).isEmpty());
}

TEST_F(OutputCommands, MultipageTiffAndPhotoshopLayersHoldOnePagePerPhoto)
{
    const QSize size(int(row->result->width), int(row->result->height));
    // Taken before either export, so both are measured against the same original pixels.
    const QByteArray panorama = pixelHash(*row->result);
    // Both commands use the same layer dialog and share these checks; only the reading of the
    // written file differs.
    for (const char* command : {"actionExportMultipageTIFF", "action_exportPSDLayers"}) {
        SCOPED_TRACE(command);
        const bool psd = QByteArray(command).contains("PSD");
        const QString file = folder() + (psd ? QStringLiteral("pano.psd") : QStringLiteral("pages.tif"));
        Answers answers([&](QWidget* w) {
            ASSERT_FALSE(qobject_cast<QMessageBox*>(w)) << qobject_cast<QMessageBox*>(w)->text().toStdString();
            SaveLayerDialog->currentPath = file;
            press(w, QDialogButtonBox::Save);
        });
        action(command)->trigger();
        const QByteArray bytes = contentOf(file);
        if (psd) {
            const PsdInfo info = psdInfo(bytes);
            EXPECT_EQ(QSize(info.width, info.height), size);
            EXPECT_EQ(info.layers, 3);
        } else {
            const QList<QSize> pages = tiffPages(bytes);
            // The comparison covers the number of pages and their sizes at once: three photos,
            // three pages, each of the full panorama size.
            EXPECT_EQ(pages, (QList<QSize>{size, size, size}));
        }
        // The panorama is back in memory as it was.
        ASSERT_TRUE(row->result && row->result->hasMemory());
        EXPECT_EQ(pixelHash(*row->result), panorama);
        expectNothingOpen();
    }
}

// A folder that is a file (no folder to write in, whoever the user is):
// every layer export says in one box that its file was not written, why and
// where, the series naming each of its files, and brings its dialog back on
// the name and type the user gave; the second answer, another folder,
// writes there.
TEST_F(OutputCommands, LayerFilesThatCannotBeWrittenAreToldOnceAndTheDialogComesBack)
{
    const QString blocker = folder() + QStringLiteral("blocker");
    {
        // The inner block closes the file before the first export, so its content is on disk when
        // it is compared later.
        QFile f(blocker);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("not a folder");
    }
    const QString notSaved = QString::fromUtf8("Fehler beim Speichern! Bild wurde nicht gespeichert.");
    const QString seriesNotSaved = QString::fromUtf8("Fehler beim Speichern! 3 von 3 Bildern wurden nicht gespeichert.");
    // header is the first line expected in the error box, and written lists the files the second
    // answer must produce, in name order.
    struct Case {
        const char* command;
        const char* file;
        QString header;
        QStringList written;
    };
    const Case cases[] = {
        {"actionExportMultipageTIFF", "pages.tif", notSaved, {"pages.tif"}},
        {"action_exportPSDLayers", "pano.psd", notSaved, {"pano.psd"}},
        {"actionExportTIFFSeries", "pano.tif", seriesNotSaved, {"pano01.tif", "pano02.tif", "pano03.tif"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        // A new folder for each case, so its listing holds the files of this export alone.
        QTemporaryDir elsewhere;
        ASSERT_TRUE(elsewhere.isValid());
        const QString refused = blocker + QLatin1Char('/') + QLatin1String(c.file);
        QStringList shown;
        Answers answers([&](QWidget* w) {
            if (qobject_cast<QMessageBox*>(w)) {
                answer(w, QMessageBox::Ok);
                return;
            }
            auto* edit = w->findChild<QLineEdit*>(QStringLiteral("filenameEdit"));
            auto* types = w->findChild<QComboBox*>(QStringLiteral("typeBox"));
            ASSERT_TRUE(edit && types) << w->metaObject()->className();
            // One entry per appearance of the save dialog, path and type joined by " | ". Its size
            // tells the appearances apart: at 1 the blocked path is given, at 2 the folder that
            // works.
            shown << edit->text() + QStringLiteral(" | ") + types->currentText();
            SaveLayerDialog->currentPath =
                shown.size() == 1 ? refused : elsewhere.path() + QLatin1Char('/') + QLatin1String(c.file);
            press(w, QDialogButtonBox::Save);
        });
        action(c.command)->trigger();
        answers.stop();

        // Builds the expected text from the header, a blank line, the reason and one line per
        // file. For the series these are the three numbered names, pano01.tif to pano03.tif, not
        // the pano.tif that was typed.
        QString box = c.header + QString::fromUtf8("\n\nDer Ordner existiert nicht.");
        for (const QString& name : c.written) box += QStringLiteral("\nDatei: ") + blocker + QLatin1Char('/') + name;
        ASSERT_EQ(answers.seen.size(), 3) << answers.seen.join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(answers.seen[1], box) << "one box with why and every file not written";
        ASSERT_EQ(shown.size(), 2);
        // The path must be the refused one, while the type is taken from the first appearance:
        // section(..., 1) keeps what follows the separator.
        EXPECT_EQ(shown[1], refused + QStringLiteral(" | ") + shown[0].section(QStringLiteral(" | "), 1))
            << "the dialog comes back with the user's name and type";
        EXPECT_EQ(QDir(elsewhere.path()).entryList(QDir::Files, QDir::Name), c.written);
        // Neither the failed attempt nor the second one may leave anything beside the blocking
        // file, and that file must keep its content.
        EXPECT_EQ(QDir(folder()).entryList(QDir::Files), QStringList{QStringLiteral("blocker")});
        EXPECT_EQ(contentOf(blocker), QByteArray("not a folder"));
        ASSERT_TRUE(row->hasInMemoryResult());
        expectNothingOpen();
    }
}

// The estimate of a layered file, on a project of its own whose panorama
// only states its size: a negative answer comes with the box and stops the
// export that asked, before its dialog.
TEST_F(OutputCommands, TheSizeCheckWarnsOfLayeredFilesThatMayPassTwoGigabytes)
{
    // passes is the expected return value, and it also decides whether a warning is expected. By
    // pixels, five layers of 20000 x 10000 make a billion and those of 5000 x 2500 only 62.5
    // million. A page of 30000 x 20000 at four bytes a pixel would be 2.4 GB, one of 20000 x 20000
    // only 1.6 GB.
    struct Case {
        const char* what;
        int images, width, height;
        bool photoshop, sixteenBit, passes;
    };
    const Case cases[] = {
        {"5 photos as Photoshop layers at 20000 x 10000", 5, 20000, 10000, true, false, false},
        {"5 photos as Photoshop layers at 5000 x 2500", 5, 5000, 2500, true, false, true},
        {"the same in 16 bits", 5, 5000, 2500, true, true, true},
        {"18 photos in 16 bits", 18, 5000, 2500, true, true, false},
        {"one page of 30000 x 20000", 1, 30000, 20000, false, false, false},
        {"one page of 20000 x 20000", 1, 20000, 20000, false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case has a separate project, so the photos and sizes invented here do not touch the
        // rendered panorama of the fixture.
        kvl::PanoramaProject project(1);
        project.options.initConfig();
        auto* doc = new PanoramaSingleRow(&project, kvl::panoSingleRow, L"Probe");
        project.document = doc;
        // The photos are empty; only their number matters to the estimate.
        for (int i = 0; i < c.images; ++i) doc->images.push_back(new kvl::InputImage);
        doc->highBitDepth = c.sixteenBit;
        // The image holds one pixel and is then merely labelled with the large size. Nothing in
        // this test may read its pixels while the label stands.
        doc->result = new kvl::PanoImage(1, 1, kvl::pxBGRA8);
        doc->result->width = c.width;
        doc->result->height = c.height;
        Answers answers([&](QWidget* w) {
            if (!c.passes) screenshot(w, c.photoshop ? "output-psd-limit.png" : "output-tiff-limit.png");
            answer(w, QMessageBox::Ok);
        });
        EXPECT_EQ(main->checkPSD_TIFF_Limit(doc, c.photoshop), c.passes);
        answers.stop();
        // The true size is restored before the project goes out of scope, so nothing that runs
        // then sees a size the image memory does not have.
        doc->result->width = 1;
        doc->result->height = 1;
        // A case that passes must do so without a box; one that does not must show exactly one.
        ASSERT_EQ(answers.seen.size(), c.passes ? 0 : 1);
        if (!c.passes) {
            EXPECT_TRUE(answers.seen[0].startsWith(QString::fromUtf8("Die Größe der Datei überschreitet möglicherweise")));
            EXPECT_TRUE(answers.seen[0].contains(c.photoshop ? QLatin1String("PSD-Dateien") : QLatin1String("TIFF-Dateien")));
        }
    }
    // Without a document the answer is no, so a command that asks stops there.
    EXPECT_FALSE(main->checkPSD_TIFF_Limit(nullptr, true));
    EXPECT_TRUE(main->checkPSD_TIFF_Limit(row, true)) << "the real panorama passes";
}

// --- web export ---

class WebExportCommand : public OutputCommands {
protected:
    // The library's dialog filled in with page and saved; its summary is
    // answered No.
    void exportTo(const QString& page)
    {
        // Handles both windows of an export: the library's dialog, which gets the page's path and
        // Save, and the message box that ends it, whether summary or error. Its text is kept in
        // notice.
        Answers answers([&](QWidget* w) {
            if (auto* box = qobject_cast<QMessageBox*>(w)) {
                // The notice stands alone: the write's progress window is
                // closed before it.
                if (Progress::dialog() && Progress::dialog()->isVisible()) progressBehindNotice = true;
                notice = box->text();
                // The summary is answered with No. A box without that button, such as a plain
                // error message, is closed with Ok.
                QAbstractButton* no = box->button(QMessageBox::No);
                QMetaObject::invokeMethod(no ? no : box->button(QMessageBox::Ok), &QAbstractButton::click,
                                          Qt::QueuedConnection);
                return;
            }
            auto* edit = w->findChild<QLineEdit*>(QStringLiteral("filenameEdit"));
            ASSERT_NE(edit, nullptr);
            // Here the path goes into the edit field itself, unlike in saveAs, which sets the
            // currentPath of the program's own dialog.
            edit->setText(page);
            press(w, QDialogButtonBox::Save);
        });
        action("actionSaveAsFlash")->trigger();
        // The list is copied because answers ends with this function. Each export replaces the
        // list of the one before.
        seen = answers.seen;
    }
    QStringList seen;
    QString notice;
    // Set once and never reset, so one check after several exports covers them all.
    bool progressBehindNotice = false;
};

TEST_F(WebExportCommand, CancelChangesNoSettingViewOrName)
{
    // Conspicuous values are set before the dialog opens, so a dialog that wrote its own fields
    // back on cancel would be noticed.
    globalConfig.appletWinX = 1234;
    globalConfig.appletJpegQuality = 77;
    const std::wstring dir = globalConfig.appletSaveDir;
    kvl::PanoramaOptions& options = window->project->options;
    // 12.5 has an exact binary form, so the later comparison for equality is sound.
    options.viewPan = 12.5;
    const QString before = name();
    Answers answers([](QWidget* w) { press(w, QDialogButtonBox::Cancel); });
    action("actionSaveAsFlash")->trigger();
    ASSERT_EQ(answers.seen.size(), 1);
    EXPECT_TRUE(answers.seen[0].startsWith(QLatin1String("kvl::MainDlg"))) << answers.seen[0].toStdString();
    EXPECT_EQ(globalConfig.appletWinX, 1234);
    EXPECT_EQ(globalConfig.appletJpegQuality, 77);
    EXPECT_EQ(globalConfig.appletSaveDir, dir);
    EXPECT_EQ(options.viewPan, 12.5);
    EXPECT_EQ(name(), before);
    // Folders are listed too, so an output folder created too early would also fail the test.
    EXPECT_TRUE(QDir(folder()).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot).isEmpty());
    expectNothingOpen();
}

TEST_F(WebExportCommand, ANeverSavedProjectKeepsItsNameAndIsProposedBesideThePage)
{
    QDir().mkpath(folder() + QStringLiteral("w"));
    const QString page = folder() + QStringLiteral("w/tour.html");
    const QString ownName = name();
    exportTo(page);
    EXPECT_TRUE(QFile::exists(page)) << seen.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(QFile::exists(folder() + QStringLiteral("w/zentrelViewer.js")));
    EXPECT_FALSE(progressBehindNotice);
    // The summary lists its files in table cells. Matching the whole cell keeps "tour.js" from
    // being found inside a longer name.
    for (const char* file : {"zentrelViewer.js", "tour.html", "tour.js", "tour_controls.js"})
        EXPECT_TRUE(notice.contains(QStringLiteral("<td>%1</td>").arg(QLatin1String(file)))) << file << notice.toStdString();
    EXPECT_EQ(name(), ownName);
    // The page's folder and base name carry over to the project: w/tour.html leads to w/tour.dud.
    EXPECT_EQ(proposedProjectFile(), folder() + QStringLiteral("w/tour.dud"));
    EXPECT_EQ(QString::fromStdWString(globalConfig.appletSaveDir), folder() + QStringLiteral("w/"));
    ASSERT_NE(window->project->options.viewerSettingsBlob, nullptr);
    expectNothingOpen();

    // The folder "p" is not created: the project is only named so, not saved there. The export
    // into "q" must change the remembered output folder but not this name.
    row->name = kvl::fromQString(folder() + QStringLiteral("p/berg.dud"));
    QDir().mkpath(folder() + QStringLiteral("q"));
    exportTo(folder() + QStringLiteral("q/berg.html"));
    EXPECT_TRUE(QFile::exists(folder() + QStringLiteral("q/berg.html")));
    EXPECT_EQ(name(), folder() + QStringLiteral("p/berg.dud"));
    EXPECT_EQ(QString::fromStdWString(globalConfig.appletSaveDir), folder() + QStringLiteral("q/"));
}

TEST_F(WebExportCommand, MissingViewerFilesAreToldAndChangeNothing)
{
    // A program folder without the viewer.
    QDir().mkpath(folder() + QStringLiteral("program"));
    // Set after SetUp, which needed the real program folder. TearDown clears it again.
    kvl::ExeDir = kvl::fromQString(folder() + QStringLiteral("program/"));
    const QString before = name();
    const std::wstring dir = globalConfig.appletSaveDir;
    QDir().mkpath(folder() + QStringLiteral("w"));
    exportTo(folder() + QStringLiteral("w/tour.html"));
    // contains() on a list compares whole entries, so the box must show exactly this text.
    EXPECT_TRUE(seen.contains(QString::fromUtf8("Installation möglicherweise fehlerhaft. Viewer-Dateien nicht gefunden!")))
        << seen.join(QLatin1Char('|')).toStdString();
    EXPECT_FALSE(QFile::exists(folder() + QStringLiteral("w/tour.html")));
    EXPECT_EQ(name(), before);
    EXPECT_EQ(globalConfig.appletSaveDir, dir);
    expectNothingOpen();
}

// --- filters and the save pop-up ---

TEST_F(OutputCommands, AFilterCancelledChangesNothingAppliedIsRecordedAndMarksTheProject)
{
    QAction* sharpen = nullptr;
    // The action is found by the number it carries, not by its label. Actions without a number
    // give 0 and do not match.
    for (QAction* a : main->findChildren<QAction*>())
        if (a->data().toInt() == 1801) sharpen = a;
    ASSERT_NE(sharpen, nullptr) << "the plug-in's first filter in the menu";
    ASSERT_TRUE(sharpen->isEnabled());
    const QByteArray before = pixelHash(*row->result);
    const size_t records = row->resultHistory.records.size();
    // Cleared by hand, so a set flag afterwards can only come from the filter.
    window->project->state.modified = false;

    Answers cancel([](QWidget* w) { press(w, QDialogButtonBox::Cancel); });
    sharpen->trigger();
    // The first watcher must be stopped before the next is made. Otherwise both would look for the
    // same dialog, and the one that marked it first would answer, perhaps with Cancel.
    cancel.stop();
    ASSERT_EQ(cancel.seen.size(), 1);
    EXPECT_EQ(pixelHash(*row->result), before);
    EXPECT_EQ(row->resultHistory.records.size(), records);
    EXPECT_FALSE(window->project->state.modified);

    Answers apply([](QWidget* w) { press(w, QDialogButtonBox::Ok); });
    sharpen->trigger();
    ASSERT_EQ(apply.seen.size(), 1);
    EXPECT_NE(pixelHash(*row->result), before);
    // Exactly one record is added for one application, which a later replay of the history depends
    // on.
    EXPECT_EQ(row->resultHistory.records.size(), records + 1);
    EXPECT_TRUE(window->project->state.modified);
    expectNothingOpen();
}

// A filter applied to the panorama is kept in its edit history, which the
// project file stores: opening the project replays it through the plug-in
// the program loaded, and the same panorama comes back without a word.
TEST_F(OutputCommands, AFilteredPanoramaOpensAgainAsItWasSaved)
{
    QAction* brightness = nullptr;
    for (QAction* a : main->findChildren<QAction*>())
        if (a->text() == QStringLiteral("Helligkeit/Kontrast")) brightness = a;
    ASSERT_NE(brightness, nullptr);
    const QByteArray unfiltered = pixelHash(*row->result);
    // Both values are moved away from their initial setting so that the filter has something to
    // do. A box that is not found is passed over, and the comparison of the hashes below would
    // reveal a filter without effect.
    Answers apply([](QWidget* w) {
        for (const char* name : {"brightEdit", "contrastEdit"})
            if (auto* box = w->findChild<QSpinBox*>(QLatin1String(name))) box->setValue(30);
        press(w, QDialogButtonBox::Ok);
    });
    brightness->trigger();
    apply.stop();
    ASSERT_EQ(apply.seen.size(), 1);
    const QByteArray filtered = pixelHash(*row->result);
    ASSERT_NE(filtered, unfiltered);

    const std::wstring file = kvl::fromQString(folder() + QStringLiteral("gefiltert.dud"));
    ASSERT_TRUE(main->saveProjectTo(window, file));
    // No window is expected while loading. This watcher only closes one that does appear, so that
    // the test fails on the list instead of hanging.
    Answers opening([](QWidget* w) { w->close(); });
    main->loadProject(file, false);
    opening.stop();
    EXPECT_TRUE(opening.seen.isEmpty()) << opening.seen.join(QLatin1Char('|')).toStdString();
    auto* loaded = dynamic_cast<MDIChildWin*>(main->activeProjectWindow());
    ASSERT_NE(loaded, nullptr);
    // The project must open in a window of its own. Were it the old one, the hash would be that of
    // the panorama already in memory and prove nothing about the replay.
    ASSERT_NE(loaded, window);
    EXPECT_EQ(loaded->project->document->name, file);
    ASSERT_TRUE(loaded->project->document->result && loaded->project->document->result->hasMemory());
    // The replay has to give the same bytes, not merely a similar picture.
    EXPECT_EQ(pixelHash(*loaded->project->document->result), filtered);
    expectNothingOpen();

    // Without the plug-in the box says which step of which picture was left
    // out, and the window stays open for a new project. (A copy is opened:
    // the file itself is open, and would only come to the front.)
    kvl::setEngineFilters(nullptr);
    ASSERT_TRUE(QDir().mkpath(folder() + QStringLiteral("kopie")));
    const QString copy = folder() + QStringLiteral("kopie/gefiltert.dud");
    ASSERT_TRUE(QFile::copy(QString::fromStdWString(file), copy));
    Answers unfilterable([this](QWidget* w) {
        screenshot(w, "output-filter-not-replayed.png");
        w->close();
    });
    main->loadProject(kvl::fromQString(copy), false);
    unfilterable.stop();
    // One box is expected, naming the picture by the project's base name and counting the steps
    // from 1.
    ASSERT_EQ(unfilterable.seen.size(), 1);
    EXPECT_TRUE(unfilterable.seen[0].contains(QStringLiteral("Die Bearbeitung des Bildes gefiltert konnte nicht "
                                                              "wiederholt werden: Schritt 1, Filter")))
        << unfilterable.seen[0].toStdString();
    expectNothingOpen();
}

TEST_F(OutputCommands, TheSavePopupOffersNothingWhileTheProgressDialogIsShownOrTheControlsAreOff)
{
    QMenu* popup = main->savePopup;
    ASSERT_NE(popup, nullptr);
    // The menu is never shown. Emitting aboutToShow runs what prepares it, and the states are then
    // read in the order image, web page, project.
    auto offered = [&] {
        emit popup->aboutToShow();
        return QList<bool>{action("actionSaveAsImage")->isEnabled(), action("actionSaveAsFlash")->isEnabled(),
                           action("actionSaveProjectAs")->isEnabled()};
    };
    EXPECT_EQ(offered(), (QList<bool>{true, true, true}));
    // The main window learns of the progress dialog as the program wires it.
    main->progressShown = zentrel::programHooks().progressShown;
    Progress::Show(0);
    // Gives the dialog and the hook a turn of the event loop, so that the state asked for next is
    // the current one. The same is needed after closing.
    QCoreApplication::processEvents();
    EXPECT_EQ(offered(), (QList<bool>{false, false, false}));
    Progress::Close();
    QCoreApplication::processEvents();
    main->DisableAll();
    EXPECT_EQ(offered(), (QList<bool>{false, false, false})) << "the controls are off";
    // Ends the state set by DisableAll, so the last check sees only the effect of the lower stage.
    main->EnableAll();
    // Two stages below the render there is no panorama to put out, but the project itself can
    // still be saved, so only the last entry stays on.
    window->project->state.stage = kvl::singlerow::kStageRendered - 2;
    EXPECT_EQ(offered(), (QList<bool>{false, false, true}));
}

} // namespace
