// The render panel on a row of sample photos stitched for real: OK stores
// the panel's choices and renders in memory; the next opening brings back
// the crop of that render while its record holds; the direct output writes
// the same panorama into a BigTIFF and exports the web page from the same
// render, or the page alone.
#include "ToolboxFixture.h"

#include "core/Config.h"
#include "core/ImageLoadOptions.h"
#include "core/PathUtils.h"
#include "docview/MDIChildWin.h"
#include "imageio/ExifInfo.h"
#include "imageio/LocationInformation.h"
#include "dialogs/FileDialogs.h"
#include "dialogs/ISaveDialog.h"
#include "imageio/ImageFormats.h"
#include "output/PanoExport.h"
#include "singlerow/PanoramaSingleRow.h"
#include "support/Language.h"
#include "support/StitchEngineSetup.h"
#include "support/TempDir.h"
#include "toolbox/ToolboxRender.h"
#include "../singlerow/StreamPoolEnvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>
#include <QAbstractButton>
#include <QApplication>
#include <QTimer>
#include <QMessageBox>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <vector>

using namespace kvl;
using namespace kvl::singlerow;

namespace {

// The variable exists only so that the registration runs during static initialization, before the
// tests start. GoogleTest takes ownership of the environment, so nothing here may delete it.
const auto* const poolEnvironment = ::testing::AddGlobalTestEnvironment(new StreamPoolEnvironment);

// Stitches three sample photos for real in SetUp and leaves the render panel open on them, so each
// test begins at kStageStitched with the crop step entered. The process-wide settings it replaces
// are put back or cleared in TearDown, which GoogleTest runs even after a failed ASSERT in SetUp.
class StitchedRender : public ToolboxTest {
protected:
    void SetUp() override
    {
        // The language goes in before the base set-up because the panel takes its texts when it is
        // built.
        ASSERT_TRUE(testsupport::installLanguage(words, testsupport::screenshotLanguage()));
        ToolboxTest::SetUp();
        savedConfig = globalConfig;
        savedExeDir = ExeDir;
        // SaveDialog and Formats point at members of this fixture, so TearDown has to null them
        // before the fixture is destroyed.
        SaveDialog = &saveDialog;
        Formats = &formats;
        ASSERT_TRUE(testsupport::useStitchEngine(temp.wpath(), formats));
        globalConfig.formatsMessage = 0;
        project().options.initConfig();
        const std::vector<std::wstring> paths = testsupport::moonRowPhotos(3);
        row = editor().singleRow();
        ASSERT_TRUE(row->loadImages(paths, false, nullptr, 12, true));
        ASSERT_TRUE(row->Stitch(false, false, nullptr, nullptr, true));
        ASSERT_EQ(project().state.stage, kStageStitched);
        // The web export finds its viewer script beside the program.
        QDir().mkpath(QString::fromStdString(program.path() + "ZentrelViewer"));
        // The unnamed stream is destroyed at the end of the statement, which flushes and closes
        // the script before any export looks for it. The folder has to be made first, since an
        // ofstream creates none.
        std::ofstream(program.file("ZentrelViewer/zentrelViewer.js")) << "'use strict';";
        ExeDir = program.wpath();
        open();
    }
    void TearDown() override
    {
        toolbox->hide();
        ToolboxTest::TearDown();
        globalConfig = savedConfig;
        ExeDir = savedExeDir;
        Formats = nullptr;
        SaveDialog = nullptr;
    }
    // Goes through the editor first and shows the panel after that. Entering the step computes the
    // automatic crop, so a crop set by a test before this call survives only if a render record
    // brings it back. A failed ASSERT leaves only this helper and not the calling test.
    void open()
    {
        editor().enterEditMode(kEditCrop, 0);
        ASSERT_EQ(editor().editMode, kEditCrop);
        toolbox->SetMode(kEditCrop, kToolboxRender);
        toolbox->show();
    }
    ToolboxRender& panel() { return *toolbox->render; }
    Ui::renderWidget& ui() { return toolbox->render->ui; }
    // Compares exactly, without a tolerance, because a restored crop should be the stored numbers
    // and not a fresh computation. Corners are compared by position, so the same rectangle
    // starting at another corner counts as different.
    static bool sameCrop(const _tRotatedRect& a, const _tRotatedRect& b)
    {
        for (int k = 0; k < 4; ++k)
            if (a.p[k].x != b.p[k].x || a.p[k].y != b.p[k].y) return false;
        return true;
    }

    // The panel's own words, in the language the pictures are asked for.
    static QString words_(const char* text) { return QCoreApplication::translate("ToolboxRender", text); }
    // Does nothing without ZENTREL_SCREENSHOT_DIR. An empty language is written as "de", which
    // gives names such as de-render-room.png. The folder must already exist, and the result of the
    // save is ignored, so a missing picture fails no test.
    void shot(QWidget* w, const QString& name)
    {
        const QString folder = qEnvironmentVariable("ZENTREL_SCREENSHOT_DIR");
        const QString language = testsupport::screenshotLanguage();
        if (!folder.isEmpty())
            w->grab().save(folder + QLatin1Char('/') + (language.isEmpty() ? QStringLiteral("de") : language) +
                           QLatin1Char('-') + name);
    }

    // A member and not a local of SetUp: the application does not own an installed translator, and
    // a destroyed one is removed again.
    QTranslator words;
    _CONFIG savedConfig;
    std::wstring savedExeDir;
    // Three separate folders: one for the stitch engine, one that plays the program's folder, and
    // one for output alone. Tests can therefore demand the exact contents of the last.
    testsupport::TempDir temp, program, out;
    FormatFilterList openList;
    ISaveDialog saveDialog{false};
    // Declared after the two objects whose addresses it receives, so they are built before it and
    // destroyed after it.
    ImageFormats formats{&openList, &saveDialog};
    PanoramaSingleRow* row = nullptr;
};

TEST_F(StitchedRender, OkStoresTheChoicesAndRendersInMemory)
{
    // The options are changed while the tool box is hidden and shown again afterwards, because the
    // panel fills its controls from them on opening.
    toolbox->hide();
    project().options.config.interpolation = 5; // no item: shown as bicubic
    project().options.fillGaps = 2;
    project().options.renderScale = 0.5;
    open();
    // Mode 5 has no list entry and appears as item 1. OK then stores what the list shows, so the 5
    // becomes mode 1 in both the project and the global settings.
    EXPECT_EQ(ui().interpolationBox->currentIndex(), 1);
    // Overrides the 2 set above: list item 0 is stored as fillGaps 1, so the checks below tell the
    // user's choice from the old option.
    ui().completionBox->setCurrentIndex(0);
    panel().fillColour = 0x102030;
    int w = 0, h = 0;
    // Asked before OK, while the panel is still open. The same width has to appear in the pixel
    // edit and, after the click, as the width of the rendered image.
    row->projectedRenderSize(w, h, nullptr);
    EXPECT_EQ(ui().pixelXEdit->value(), w);
    // Opening the panel may already have raised such events, so the counts are taken here and only
    // the increase is checked.
    const int overviews = documentHost.events.overview;
    const int controls = host.controlUpdates;

    // The click is handled before mouseClick returns, and so is the whole render; the checks can
    // follow without waiting.
    QTest::mouseClick(toolbox->OkButton, Qt::LeftButton);
    const PanoramaOptions& o = project().options;
    EXPECT_EQ(o.config.interpolation, 1);
    EXPECT_EQ(globalConfig.interpolation, 1);
    EXPECT_EQ(o.fillGaps, 1);
    EXPECT_EQ(globalConfig.fillGaps, 1);
    EXPECT_EQ(o.fillColour, 0x102030u);
    EXPECT_EQ(globalConfig.fillColor, 0x102030);
    EXPECT_EQ(o.pixelType, 4);
    ASSERT_NE(row->result, nullptr);
    EXPECT_EQ(int(row->result->width), w);
    EXPECT_EQ(int(row->result->height), h);
    EXPECT_EQ(project().state.stage, kStageRendered);
    EXPECT_TRUE(project().state.modified);
    EXPECT_EQ(editor().editMode, kEditScroll);
    EXPECT_FALSE(toolbox->isVisible());
    // Exactly one refresh of the overview is required, while the controls may be updated any
    // number of times, but at least once.
    EXPECT_EQ(documentHost.events.overview, overviews + 1);
    EXPECT_GT(host.controlUpdates, controls);
    // This record is what a later opening uses to bring back the crop. The factor 0.5 is exact in
    // binary, so it can be compared without a tolerance.
    EXPECT_TRUE(row->lastRender.hasRender);
    EXPECT_EQ(row->lastRender.renderScale, 0.5);
}

TEST_F(StitchedRender, ReopeningRestoresTheRenderedCropWhileItsRecordHolds)
{
    // The automatic crop the step starts from, narrowed as a user would.
    const _tRotatedRect automatic = row->cropQuad;
    _tRotatedRect narrowed = automatic;
    // Only x is moved: a corner at 1000 goes to 1000 * 0.9 + 5 = 905. The y values are merely
    // rounded.
    for (auto& corner : narrowed.p) {
        corner.x = std::round(corner.x * 0.9 + 5);
        corner.y = std::round(corner.y);
    }
    row->cropQuad = narrowed;
    QTest::mouseClick(toolbox->OkButton, Qt::LeftButton);
    ASSERT_NE(row->result, nullptr);
    // Without the exact crop in the record, the check after reopening could not succeed, so the
    // test stops here.
    ASSERT_TRUE(sameCrop(row->lastRender.crop, narrowed));

    open(); // entering the step computes the automatic crop again
    EXPECT_TRUE(sameCrop(row->cropQuad, narrowed));
    EXPECT_TRUE(panel().imageFile.empty() && panel().pageFile.empty());

    // "Automatisches Sichtfeld" brings the automatic crop and keeps the factor.
    project().options.renderScale = 0.5;
    QTest::mouseClick(ui().resetFOVButton, Qt::LeftButton);
    EXPECT_TRUE(sameCrop(row->cropQuad, automatic));
    EXPECT_EQ(project().options.renderScale, 0.5);
    toolbox->hide();
    // Leaves the crop step, so that the next open() really enters it again and computes the crop
    // anew.
    editor().enterEditMode(kEditScroll, 0);

    // A stitch again outdates the record (as it marks it): the step keeps
    // the automatic crop.
    project().state.flagE = true;
    open();
    // The flag alone decided this: row->lastRender was not touched and still describes the
    // narrowed crop, yet it is no longer applied.
    EXPECT_TRUE(sameCrop(row->cropQuad, automatic));
}

TEST_F(StitchedRender, DirectOutputWritesTheFileAndThePageFromOneRender)
{
    project().options.renderScale = 0.5;
    // This render in memory is the reference for the files. It uses the same crop and factor as
    // the direct output later.
    ASSERT_TRUE(row->render());
    const int W = int(row->result->width), H = int(row->result->height);
    // The pixels are copied row by row because row->result does not last: it is null by the time
    // the files are compared. Each copy takes 4 * W bytes, that is four bytes per pixel and
    // nothing beyond the last pixel.
    std::vector<std::vector<uint8_t>> memory;
    for (int y = 0; y < H; ++y) {
        const uint8_t* line = static_cast<const uint8_t*>(row->result->line(y));
        memory.emplace_back(line, line + 4 * W);
    }
    // Leaving the crop step and entering it again takes the project from the rendered stage back
    // to the stitched one, where the direct output starts.
    toolbox->hide();
    editor().enterEditMode(kEditScroll, 0);
    open();
    ASSERT_EQ(project().state.stage, kStageStitched);
    // The files carry the first photo's EXIF with the project's location; the
    // photo keeps its own block as loaded.
    const bool keptExif = globalConfig.keepExif;
    globalConfig.keepExif = true;
    LocationInformation* location = row->location();
    ASSERT_NE(location, nullptr);
    // The changed location makes the EXIF written to the files differ from the photo's block. Had
    // it been edited in the photo's own buffer, the byte comparison at the end would show it.
    location->latitude = 47.5;
    location->hasPosition = 1;
    location->positionEdited = 1;
    ExifInfo* photoExif = row->images.front()->metadata.exif;
    ASSERT_TRUE(photoExif && photoExif->rawExif);
    // The first two bytes hold the block's length, high byte first, and count themselves: 0x12
    // 0x34 would mean 18 * 256 + 52 = 4660 bytes copied from the start of the block.
    const std::vector<uint8_t> photoBlock(photoExif->rawExif,
                                          photoExif->rawExif + (photoExif->rawExif[0] << 8 | photoExif->rawExif[1]));

    // Covers both outputs together, the page alone and the image alone. The pages go into
    // subfolders, so that the final listing of the top folder finds only a page nobody asked for.
    const struct {
        const char* image; // empty: none
        const char* page;
    } cases[] = {{"pano.tif", "withimage/pano.html"}, {"", "alone/pano.html"}, {"only.tif", ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.image) + "+" + c.page);
        const std::wstring image = *c.image ? out.wpath() + Utf8ToWString(c.image) : L"";
        const std::wstring page = *c.page ? out.wpath() + Utf8ToWString(c.page) : L"";
        if (!page.empty()) {
            QDir().mkpath(QFileInfo(QString::fromStdWString(page)).path());
            PanoExport::exportAppletShowDialog(project().document, W, H, true, page);
        }
        // An empty path means that this output is not wanted. All three fields are set in each
        // round, so nothing is left over from the case before.
        panel().imageFile = image;
        panel().saveFormatId = formats.bigTiffId;
        panel().pageFile = page;
        QString notice;
        ASSERT_TRUE(panel().renderToFiles(window, notice));
        // The notice names only the image file; a page alone leaves it empty.
        EXPECT_EQ(notice, image.empty() ? QString()
                                        : words_("Das Panorama wurde in die Datei %1 geschrieben.")
                                              .arg(QString::fromStdWString(image)));
        // Direct output leaves the project stitched and keeps no image in memory, which also lets
        // the next case start without another stitch.
        EXPECT_EQ(project().state.stage, kStageStitched);
        EXPECT_EQ(row->result, nullptr);
        if (!page.empty()) EXPECT_TRUE(QFile::exists(QString::fromStdWString(page)));
        if (image.empty()) continue;

        ImageReader reader;
        reader.path = image;
        reader.loadParameter = 46;
        ASSERT_TRUE(formats.loadImage(reader.path.c_str(), nullptr, nullptr, nullptr, reader.options, nullptr,
                                      nullptr, true, 46, nullptr, false));
        reader.options.sourcePixelType = reader.options.pixelType;
        PanoImage back(reader);
        ASSERT_TRUE(back.readFromFile(nullptr, nullptr, false));
        ASSERT_EQ(int(back.width), W);
        ASSERT_EQ(int(back.height), H);
        // Each colour byte may differ by 1 from the render in memory; the fourth byte of a pixel
        // is not compared. Pixel x = 2, channel k = 1 is byte 4 * 2 + 1 = 9 of its row. ASSERT
        // stops at the first mismatch instead of reporting every pixel.
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x)
                for (int k = 0; k < 3; ++k)
                    ASSERT_LE(std::abs(int(back.line(y)[4 * x + k]) - int(memory[size_t(y)][4 * size_t(x) + k])), 1)
                        << x << "," << y;
    }
    globalConfig.keepExif = keptExif;
    // The pointers are checked before the bytes, since the comparison below would read through a
    // null pointer if the writer had taken the block over.
    ASSERT_EQ(row->images.front()->metadata.exif, photoExif);
    ASSERT_NE(photoExif->rawExif, nullptr) << "the photo's EXIF block was given away";
    EXPECT_EQ(std::vector<uint8_t>(photoExif->rawExif, photoExif->rawExif + photoBlock.size()), photoBlock);
    // The page of the image-only case was never chosen, so none was written.
    EXPECT_EQ(QDir(QString::fromStdWString(out.wpath())).entryList({QStringLiteral("*.html")}).size(), 0);
}

// A Cancel while the file is written, told by the host once the writer has
// reported a given share of the rows into the side file: past half of them
// the earlier file keeps every byte and no other file is left; after the
// last row the write can no longer be stopped, and the notice says the file
// was written.
namespace cancelling {
// The state lives at namespace scope because the hooks are plain functions and get no object
// passed to them. The test resets it before each case.
int rowsDone = 0, rowsTotal = 0;
double cancelAt = 2.0; // share of rows; above 1 never
bool cancelled = false;
std::string folder;
void (*formerProgress)(int, int) = nullptr;

// Tells whether a non-empty file with ".save" in its name lies in the output folder. Row counts
// alone are not enough, as progress reported before the writing could otherwise trigger the
// Cancel.
bool sideFileWritten()
{
    for (const QFileInfo& f : QDir(QString::fromStdString(folder)).entryInfoList(QDir::Files))
        if (f.fileName().contains(QLatin1String(".save")) && f.size() > 0) return true;
    return false;
}
// Keeps the latest counts for canceled() and passes them on to the handler that was installed
// before, if there was one.
void progress(int done, int total)
{
    rowsDone = done;
    rowsTotal = total;
    if (formerProgress) formerProgress(done, total);
}
// Once set, the Cancel stays until resetCanceled(). With cancelAt 0.6 and 1000 rows it comes from
// row 600 on, with 1.0 only at row 1000. The check for rowsTotal > 0 is needed because 0 >=
// cancelAt * 0 holds before any progress. The folder is listed last, only when the share is
// reached.
int canceled()
{
    if (!cancelled && rowsTotal > 0 && rowsDone >= cancelAt * rowsTotal && sideFileWritten()) cancelled = true;
    return cancelled ? 1 : 0;
}
void resetCanceled() { cancelled = false; }
} // namespace cancelling

TEST_F(StitchedRender, CancelWhileTheFileIsWrittenKeepsTheEarlierFile)
{
    project().options.renderScale = 0.5;
    const QString file = QString::fromStdWString(out.wpath()) + QStringLiteral("pano.tif");
    const QByteArray earlier("an earlier panorama of this name");
    // Here notice is the untranslated source text with %1 for the file, so the test looks it up
    // through words_ just as it expects the panel to.
    const struct {
        const char* when;
        double share;
        bool replaced;
        const char* notice;
    } cases[] = {
        {"past half of the rows", 0.6, false,
         "Die Berechnung wurde abgebrochen. Die Datei %1 wurde nicht geschrieben; eine frühere Datei dieses Namens "
         "bleibt unverändert."},
        {"after the last row", 1.0, true,
         "Der Abbruch kam zu spät: die Datei %1 war schon vollständig geschrieben und wurde gespeichert."},
    };
    // A copy of the whole interface, put back right after the render and before any ASSERT, so a
    // failing case cannot leave the hooks installed.
    const auto savedInterface = panoInterface;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.when);
        {
            // The inner block closes the file before the render starts, so the earlier contents
            // are on disk and no handle stays open.
            QFile f(file);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(earlier);
        }
        cancelling::folder = out.path();
        // Counts left from the previous case would already meet the share, so they start again at
        // zero.
        cancelling::rowsDone = cancelling::rowsTotal = 0;
        cancelling::cancelled = false;
        cancelling::cancelAt = c.share;
        // Taken from the saved interface: if this were progress itself, the hook would call itself
        // without end.
        cancelling::formerProgress = savedInterface.setProgress;
        panoInterface.setProgress = cancelling::progress;
        panoInterface.canceled = cancelling::canceled;
        panoInterface.resetCanceled = cancelling::resetCanceled;
        panel().imageFile = kvl::fromQString(file);
        panel().saveFormatId = formats.bigTiffId;
        panel().pageFile.clear();
        QString notice;
        const bool ran = panel().renderToFiles(window, notice);
        panoInterface = savedInterface;
        // A cancelled render still returns true; what became of the file is told only by the
        // notice.
        ASSERT_TRUE(ran);
        // This would also hold if no Cancel had ever come; the notice checked next shows that it
        // did.
        EXPECT_FALSE(cancelling::cancelled) << "the Cancel is taken back once told";
        EXPECT_EQ(notice, words_(c.notice).arg(file));
        // The notice as the panel shows it once the tool box is gone.
        QMessageBox box(QMessageBox::Information, words_("Hinweis"), notice, QMessageBox::Ok);
        box.show();
        shot(&box, QStringLiteral("render-cancel-%1.png").arg(c.replaced ? QStringLiteral("late") : QStringLiteral("kept")));
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray now = f.readAll();
        // A little-endian TIFF begins with "II" and the number 42, which reads as '*', or 43 for
        // BigTIFF, which reads as '+'.
        if (c.replaced)
            EXPECT_TRUE(now.startsWith("II*") || now.startsWith("II+")) << "the new render";
        else
            EXPECT_EQ(now, earlier) << "the earlier file keeps every byte";
        EXPECT_EQ(QDir(QString::fromStdString(out.path())).entryList(QDir::Files), QStringList{QStringLiteral("pano.tif")})
            << "no side file or other file is left";
        EXPECT_EQ(project().state.stage, kStageStitched) << "the stitch is kept";
    }
}

// Before a render into a file the disks are asked for room: the file and
// the temporary files of a render of this size. Too little is told before
// anything starts; No leaves the earlier file as it was, Yes renders all the
// same. Enough room asks nothing.
namespace room {
int64_t freeBytes = 0;
// Ignores the path, so every folder asked about reports the same amount of room.
int64_t query(const std::wstring&) { return freeBytes; }
} // namespace room

TEST_F(StitchedRender, TooLittleRoomForARenderIntoAFileIsToldBeforeItStarts)
{
    project().options.renderScale = 0.5;
    const QString file = QString::fromStdWString(out.wpath()) + QStringLiteral("pano.tif");
    const QByteArray earlier("an earlier panorama of this name");
    const auto savedQuery = MDIChildWin::freeSpaceQuery;
    MDIChildWin::freeSpaceQuery = room::query;
    // 1 << 20 is 1,048,576 bytes, or 1 MB; 1 << 40 is 1 TB. The cast to int64_t is needed because
    // a 32-bit int cannot be shifted by 40.
    const struct {
        const char* what;
        int64_t free;
        QMessageBox::StandardButton answer; // NoButton: no question expected
        bool rendered;
    } cases[] = {
        {"too little, No", 1 << 20, QMessageBox::No, false},
        {"too little, Yes", 1 << 20, QMessageBox::Yes, true},
        {"enough", int64_t(1) << 40, QMessageBox::NoButton, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        {
            QFile f(file);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(earlier);
        }
        room::freeBytes = c.free;
        panel().imageFile = kvl::fromQString(file);
        panel().saveFormatId = formats.bigTiffId;
        panel().pageFile.clear();
        QString asked;
        // renderToFiles blocks while its question is open, so the answer has to come from a timer,
        // which the message box's own event loop keeps running.
        QTimer answering;
        QObject::connect(&answering, &QTimer::timeout, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            // Acts once per case: after the text is stored, later ticks do nothing.
            if (!box || !asked.isEmpty()) return;
            asked = box->text();
            shot(box, QStringLiteral("render-room.png"));
            // If a question appears where none is expected, it is answered with No, so the test
            // fails on the text instead of hanging.
            QAbstractButton* button = box->button(c.answer == QMessageBox::NoButton ? QMessageBox::No : c.answer);
            // Queued, so the click runs after this handler has returned and not inside it.
            if (button) QMetaObject::invokeMethod(button, &QAbstractButton::click, Qt::QueuedConnection);
        });
        answering.start(10);
        QString notice;
        const bool ran = panel().renderToFiles(window, notice);
        answering.stop();
        // Answering No also returns true; only the file and the empty notice show that nothing
        // ran.
        ASSERT_TRUE(ran);
        if (c.answer == QMessageBox::NoButton) {
            EXPECT_EQ(asked, QString());
        } else {
            // Only the words before %1 are compared, as the details put in its place depend on the
            // folders and the size of the render.
            const QString sentence = words_("Für diese Berechnung ist möglicherweise nicht genug Platz:\n%1\n\nEine "
                                            "vorhandene Datei wird erst ersetzt, wenn die neue vollständig geschrieben "
                                            "ist. Trotzdem berechnen?");
            EXPECT_TRUE(asked.startsWith(sentence.section(QStringLiteral("%1"), 0, 0))) << asked.toStdString();
            // Takes what follows %4, " MB frei." in the source text, and puts a 1 before it: the 1
            // << 20 bytes reported as free must be shown as 1 MB.
            const QString free = words_("%1 in %2: ungefähr %3 MB benötigt, %4 MB frei.").section(QStringLiteral("%4"), 1);
            EXPECT_TRUE(asked.contains(QLatin1Char('1') + free)) << asked.toStdString();
        }
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray now = f.readAll();
        if (c.rendered) {
            EXPECT_TRUE(now.startsWith("II*") || now.startsWith("II+"));
            EXPECT_FALSE(notice.isEmpty());
        } else {
            EXPECT_EQ(now, earlier) << "nothing was started";
            EXPECT_EQ(notice, QString());
        }
        EXPECT_EQ(project().state.stage, kStageStitched);
    }
    MDIChildWin::freeSpaceQuery = savedQuery;
}

} // namespace
