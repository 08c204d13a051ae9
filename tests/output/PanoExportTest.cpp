// The application's side of the web export: the record it fills, the blobs
// it keeps in the project, the results it reports and the callbacks it
// offers, with the built libquillet.so.1 behind it.
#include "output/PanoExport.h"

#include "core/Config.h"
#include "core/DiskStreamImgManager.h"
#include "core/PanoImage.h"
#include "core/PathUtils.h"
#include "core/StreamImage.h"
#include "dialogs/LocationDialog.h"
#include "imageio/ImageFormats.h"
#include "imageio/LocationInformation.h"
#include "output/OutputDialogServices.h"
#include "output/RectilinearDialog.h"
#include "project/Hotspots.h"
#include "project/PanoramaProject.h"
#include "singlerow/PanoramaSingleRow.h"
#include "support/TempDir.h"
#include "support/TileImages.h"
#include "tests/dialogs/DialogDriver.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QMessageBox>
#include <QProcess>
#include <QTimer>

#include <cmath>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <vector>

using namespace kvl;

namespace {

// Drives the bridge between a project and the web-export library, then reads back the pages,
// parameter files and tiles it wrote. exportAppletShowDialog() fills one shared record and returns
// the page path; exportAppletSaveImage() then writes from that record, so the order of the two
// matters. Settings travel between library and project as byte blocks whose first four bytes give
// the whole length, and a null block reads as empty. The fixture points the global settings at
// temporary folders and restores them. Tests that write tiles first initialise the stream-image
// manager and shut it down afterwards.
std::vector<uint8_t> blobBytes(const uint8_t* blob)
{
    if (!blob) return {};
    int32_t length = 0;
    std::memcpy(&length, blob, 4);
    return std::vector<uint8_t>(blob, blob + length);
}

class Bridge : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The globals are copied before anything below overwrites them, since TearDown() writes
        // these copies back.
        savedConfig = globalConfig;
        savedExeDir = ExeDir;
        savedAppData = AppDataDir;
        QDir().mkpath(QString::fromStdString(program.path() + "ZentrelViewer"));
        // The browser test of a kept export needs the real viewer script, as
        // the build places it beside the program; elsewhere a stand-in does.
        const QString script = QString::fromStdString(program.file("ZentrelViewer/zentrelViewer.js"));
        if (qEnvironmentVariableIsSet("ZENTREL_EXPORT_KEEP"))
            QFile::copy(QString::fromUtf8(ZENTREL_BINARY_PATH("/bin/ZentrelViewer/zentrelViewer.js")), script);
        else
            std::ofstream(script.toStdString()) << "'use strict';";
        ExeDir = program.wpath();
        AppDataDir = appData.wpath();
        globalConfig.appletSaveDir = out.wpath() + L"exports";
        globalConfig.appletWinX = 1024;
        globalConfig.appletWinY = 540;
        globalConfig.appletWinXPct = 80;
        globalConfig.appletWinYPct = 80;
        globalConfig.appletWinAdjust = 1;
        globalConfig.appletJpegQuality = 80;
        doc = new singlerow::PanoramaSingleRow(&project, panoSingleRow, L"/projects/moon.dud");
        project.document = doc;
        // Full turn, 120 degrees high. The record test finds these numbers again as panEnd,
        // tiltMin and tiltMax, and the derived starting view of 90 degrees depends on them.
        doc->section = {0.0, 360.0, -60.0, 60.0};
        project.options.config.repeatFirst = true;
        project.options.config.spherical = true;
    }
    void TearDown() override
    {
        globalConfig = savedConfig;
        ExeDir = savedExeDir;
        AppDataDir = savedAppData;
    }
    // A settings blob of the library's own making with a changed value.
    void storeSettingsBlob(int32_t restart)
    {
        std::vector<uint8_t> blob(281, 0);
        uint8_t* address = nullptr;
        int64_t none = 0;
        export_applet(kExportSetConfig, &PanoExport::record(), &none);
        export_applet(kExportGetConfig, &PanoExport::record(), &address);
        // The block is copied out while the library still holds it; the next call gives it back,
        // after which address must not be read.
        blob = blobBytes(address);
        export_applet(kExportFreeConfig, &PanoExport::record(), &address);
        // Changes one value inside the block, which leaves the length in front intact and makes
        // the block recognisable as the project's own.
        std::memcpy(blob.data() + 32, &restart, 4);
        // The project holds the block as a plain array, so the old one is released with delete[]
        // and the new one made with new[].
        delete[] project.options.viewerSettingsBlob;
        project.options.viewerSettingsBlob = new uint8_t[blob.size()];
        std::memcpy(project.options.viewerSettingsBlob, blob.data(), blob.size());
    }

    _CONFIG savedConfig;
    std::wstring savedExeDir, savedAppData;
    // googletest builds a new fixture for each test, so no test finds files that another one wrote
    // into these folders.
    testsupport::TempDir program, appData, out;
    PanoramaProject project;
    singlerow::PanoramaSingleRow* doc = nullptr;
};

// The import folder wins when useImportAsExportDir is set. Otherwise a saved project uses its own
// folder, and an unsaved one the last export's folder, or the import folder if that is empty. The
// name is the project's without its last extension; an unsaved project with suggestNameFromSrc
// takes the first photo's name plus "_pano" instead.
TEST_F(Bridge, ProposedPath)
{
    struct Case {
        bool importAsExport, suggest;
        std::wstring importDir, saveDir, name, firstImage, want;
    };
    const Case cases[] = {
        // A saved project's page goes beside it, whatever folder the last
        // export used (at first the home folder).
        {false, false, L"/imp", L"/exp", L"/projects/moon.dud", L"", L"/projects/moon"},
        {false, false, L"/imp", L"/exp/", L"/projects/moon", L"", L"/projects/moon"},
        {true, false, L"/imp", L"/exp", L"/projects/moon.dud", L"", L"/imp/moon"},
        {false, false, L"/imp", L"", L"/projects/moon.dud", L"", L"/projects/moon"},
        // A project never saved: the last export's folder, or its photos'
        // import folder; never a bare name that lands in the folder the
        // program was started in.
        {false, false, L"/imp", L"", L"Unbenannt", L"", L"/imp/Unbenannt"},
        {false, true, L"/imp", L"/exp", L"Unbenannt", L"/photos/IMG_0001.jpg", L"/exp/IMG_0001_pano"},
        {false, true, L"/imp", L"/exp", L"/saved/moon.dud", L"/photos/IMG_0001.jpg", L"/saved/moon"},
        {false, false, L"/imp", L"/exp", L"Unbenannt", L"/photos/IMG_0001.jpg", L"/exp/Unbenannt"},
        // Dotted names lose their extension only.
        {false, false, L"/imp", L"/exp", L"/projects/moon.row.dud", L"", L"/projects/moon.row"},
        {false, true, L"/imp", L"/exp", L"Unbenannt", L"/photos/moon.row.jpg", L"/exp/moon.row_pano"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(WStringToUtf8(c.want));
        globalConfig.useImportAsExportDir = c.importAsExport;
        globalConfig.suggestNameFromSrc = c.suggest;
        globalConfig.importDir = c.importDir;
        globalConfig.appletSaveDir = c.saveDir;
        singlerow::PanoramaSingleRow pano(&project, panoSingleRow, c.name);
        // An empty firstImage means a panorama without photos. Otherwise a tiny image is enough,
        // as it is there to carry the file path.
        if (!c.firstImage.empty()) {
            auto* photo = new InputImage();
            photo->useCount = 1;
            photo->image = new PanoImage(4, 4, pxBGRA8);
            photo->image->_fileInfo.path = c.firstImage;
            pano.images.push_back(photo);
        }
        EXPECT_EQ(PanoExport::proposedOutputPath(&pano), c.want);
    }
}

TEST_F(Bridge, RecordIsFilledFromSettingsAndProject)
{
    // The page unit set here comes back below as pageInPercent, and the quality of 70 replaces the
    // fixture's 80 so that a stale value would show.
    globalConfig.appletWinUnit = 1;
    globalConfig.appletJpegQuality = 70;
    PanoExport::exportAppletShowDialog(doc, 3000, 1500, true, out.wpath() + L"pano.html");
    const _PAQTVRRecord& r = PanoExport::record();
    EXPECT_EQ(r.width, 3000);
    EXPECT_EQ(r.height, 1500);
    // No picture exists yet at the dialog step: the record has just the announced size, kind 1 and
    // a null image. The picture is passed later to exportAppletSaveImage().
    EXPECT_EQ(r.imageKind, 1);
    EXPECT_EQ(r.image, nullptr);
    EXPECT_EQ(r.tiltMin, -60.0);
    EXPECT_EQ(r.tiltMax, 60.0);
    EXPECT_EQ(r.panEnd, 360.0);
    EXPECT_EQ(r.closed360, 1);
    EXPECT_EQ(r.spherical, 1);
    // The fixture's panorama is a single row; the flat case further down uses panoDocument.
    EXPECT_EQ(r.isDocument, 0);
    EXPECT_EQ(r.reserved0C0, 100);
    EXPECT_EQ(r.pageInPercent, 1);
    EXPECT_EQ(r.jpegQuality, 70);
    EXPECT_EQ(std::wstring(r.programFolder), program.wpath());
    EXPECT_EQ(std::wstring(r.appDataFolder), appData.wpath());
    // The project's view defaults.
    EXPECT_EQ(r.viewHfov, 0.0);
    EXPECT_EQ(r.viewHfovMin, 5.0);
    EXPECT_EQ(r.viewHfovMax, 165.0);
    EXPECT_EQ(r.noDialog, 1);
    EXPECT_EQ(r.initialPath[0], L'\0'); // emptied by the dialog step
    // The record points at the document's own list and does not copy it, so the hotspots have to
    // stay alive until the write is done.
    EXPECT_EQ(r.hotspots, &doc->hotspots->list);
    EXPECT_NE(r.writeTiledImageDataCb, nullptr);
    // The callbacks are the bridge's static functions, which other tests here also call directly.
    EXPECT_EQ(r.fovPreviewCb, &PanoExport::fovPreview);
    EXPECT_EQ(r.editLocationDataCb, &PanoExport::EditLocationData);
}

TEST_F(Bridge, EveryDialogRefreshesTheProjectBlobsAndPageFields)
{
    storeSettingsBlob(42);
    const std::vector<uint8_t> stored = blobBytes(project.options.viewerSettingsBlob);
    // The export dialog is cancelled.
    bool shown = false;
    // Queued before the call because the dialog blocks inside exportAppletShowDialog(); its own
    // event loop then runs this lambda, which finds the dialog as the active modal window.
    QTimer::singleShot(0, [&shown] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        shown = dialog != nullptr;
        if (dialog) dialog->reject();
    });
    wchar_t* page = PanoExport::exportAppletShowDialog(doc, 3000, 1500, false, L"");
    EXPECT_TRUE(shown);
    // An empty path is how the caller learns that the dialog was cancelled.
    EXPECT_EQ(page[0], L'\0');
    ASSERT_NE(project.options.viewerSettingsBlob, nullptr);
    // Compared by content, as the project may hold a new block after the dialog. The 42 put in by
    // storeSettingsBlob() has to survive the trip through the library.
    EXPECT_EQ(blobBytes(project.options.viewerSettingsBlob), stored);
    ASSERT_NE(project.options.viewerFovBlob, nullptr);
    std::vector<uint8_t> fov = blobBytes(project.options.viewerFovBlob);
    ASSERT_EQ(fov.size(), 48u);
    double hfov = 0.0;
    // The horizontal view is a double at byte 8 of the 48-byte block; memcpy reads it without
    // assuming that the bytes are aligned for a double.
    std::memcpy(&hfov, fov.data() + 8, 8);
    EXPECT_NEAR(hfov, 90.0, 1e-9); // derived from 360 x 120
    EXPECT_EQ(globalConfig.appletWinX, 1024);
    EXPECT_EQ(globalConfig.appletWinAdjust, 1);
}

TEST_F(Bridge, WriteResultsAreReportedAndAFailedWriteKeepsTheBlobs)
{
    storeSettingsBlob(42);
    // Keeps the address, not the bytes: after the failed write below, the project must still hold
    // this very block, neither replaced nor released.
    const uint8_t* before = project.options.viewerSettingsBlob;
    PanoImage image(64, 32, pxBGRA8);

    // Before any dialog step nothing can be written.
    EXPECT_EQ(PanoExport::exportAppletSaveImage(doc, &image, 0, true), kExportWriteFailed);

    // A page whose folder cannot be made: nothing written, the blobs kept.
    std::ofstream(out.file("blocker")) << "x";
    // "blocker" is a plain file, so no folder of that name can be made for the page.
    std::wstring blocked = out.wpath() + L"blocker/pano.html";
    wchar_t* page = PanoExport::exportAppletShowDialog(doc, 64, 32, true, blocked);
    // The dialog step hands back the path without trying the folder; the failure appears with the
    // write.
    EXPECT_EQ(std::wstring(page), blocked);
    EXPECT_NE(PanoExport::exportAppletSaveImage(doc, &image, 0, true), kExportOk);
    EXPECT_EQ(project.options.viewerSettingsBlob, before);

    QFile::remove(QString::fromStdString(program.file("ZentrelViewer/zentrelViewer.js")));
    // The page is now writable, which leaves the removed viewer script as the reason for the
    // failure and tells the two error codes apart.
    PanoExport::exportAppletShowDialog(doc, 64, 32, true, out.wpath() + L"pano.html");
    EXPECT_EQ(PanoExport::exportAppletSaveImage(doc, &image, 0, true), kExportViewerMissing);
    EXPECT_EQ(PanoExport::errorMessage(kExportViewerMissing),
              "Installation möglicherweise fehlerhaft. Viewer-Dateien nicht gefunden!");
    EXPECT_EQ(PanoExport::errorMessage(kExportPageNotWritable),
              "Fehler beim Speichern! Datenträger voll oder schreibgeschützt!");
}

// The tile sources that an "image" description names, first tile of each.
QStringList firstTiles(const QJsonObject& image)
{
    QStringList files;
    auto firstOf = [](QString pattern) {
        // Matches a placeholder such as %0x: the zeros after the percent sign give the extra
        // digits, and the letter says column or row.
        static const QRegularExpression address("%(0*)([xy])");
        QRegularExpressionMatch m;
        // Each placeholder becomes tile 1, padded to its width: %y gives 1, %0y gives 01 and %00y
        // gives 001. The loop ends because the replacement holds no percent sign.
        while ((m = address.match(pattern)).hasMatch())
            pattern.replace(m.capturedStart(), m.capturedLength(),
                            QStringLiteral("1").rightJustified(m.captured(1).size() + 1, QLatin1Char('0')));
        return pattern;
    };
    for (const QJsonValue& level : image["bitmap"].toArray()) {
        QJsonObject entry = level.toObject();
        // A level names its tiles either directly under "src" or once per cube face in an object
        // with a "src" of its own. Plain values such as width and tilesize fit neither test and
        // are passed over.
        for (const QString& key : entry.keys()) {
            QJsonValue v = entry[key];
            if (key == "src") files << firstOf(v.toString());
            else if (v.isObject() && v.toObject().contains("src")) files << firstOf(v.toObject()["src"].toString());
        }
    }
    return files;
}

QJsonObject readConfiguration(const QString& path)
{
    QFile f(path);
    // A file that cannot be opened yields an empty object, so the failure shows in the caller's
    // checks of the values.
    if (!f.open(QIODevice::ReadOnly)) return QJsonObject();
    QByteArray text = f.readAll();
    const QByteArray prefix = "ZentrelViewerParams = ";
    EXPECT_TRUE(text.startsWith(prefix)) << path.toStdString();
    QJsonParseError error;
    // What follows the assignment has to be pure JSON: Qt's parser reports even a trailing
    // semicolon as an error.
    QJsonDocument doc = QJsonDocument::fromJson(text.mid(prefix.size()), &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << path.toStdString() << ": " << error.errorString().toStdString();
    return doc.object()["zentrelViewer"].toObject();
}

TEST_F(Bridge, ARenderedPanoramaIsExportedEndToEnd)
{
    // The tile writer's levels are stream images, as in the running program.
    testsupport::TempDir streams;
    ZTRenderer::DiskStreamImgManager::initialize(streams.wpath());
    const int w = 512, h = 256;
    PanoImage image(w, h, pxBGRA8);
    for (int y = 0; y < h; ++y) {
        uint8_t* line = static_cast<uint8_t*>(image.line(y));
        // The three ramps stay within a byte over the whole picture: 511 / 2 is 255, y ends at
        // 255, and (511 + 255) / 3 is 255.
        for (int x = 0; x < w; ++x) {
            line[4 * x] = uint8_t(x / 2);
            line[4 * x + 1] = uint8_t(y);
            line[4 * x + 2] = uint8_t((x + y) / 3);
            line[4 * x + 3] = 0; // alpha 0: a pixel with data
        }
    }
    // Replaces the fixture's 120-degree section with the full sphere, which fits the picture's
    // two-to-one shape.
    doc->section = {0.0, 360.0, -90.0, 90.0};
    // A picture hotspot from a file.
    QImage picture(16, 16, QImage::Format_ARGB32);
    picture.fill(Qt::blue);
    ASSERT_TRUE(picture.save(QString::fromStdString(out.file("door.png"))));
    auto* door = new hotSpotv3;
    door->type = hsBitmap;
    door->bitmapPath = out.wpath() + L"door.png";
    // Positions are fractions of the panorama. A quarter of 360 degrees is pan 90 and half the
    // height is tilt 0, which the parameter file gives as "90.0000,0.0000".
    door->x = 0.25;
    door->y = 0.5;
    door->href = "https://example.org/";
    ASSERT_NE(doc->hotspots, nullptr);
    doc->hotspots->list = {door};

    // ZENTREL_EXPORT_KEEP names a folder that keeps the export, for the
    // browser test that opens it with the real viewer script.
    const QString keep = qEnvironmentVariable("ZENTREL_EXPORT_KEEP");
    std::wstring site = keep.isEmpty() ? out.wpath() + L"site/" : QDir(keep).absolutePath().toStdWString() + L"/";
    QDir().mkpath(QString::fromStdWString(site)); // a page is saved into an existing folder
    PanoExport::exportAppletShowDialog(doc, w, h, true, site + L"berg.html");
    ASSERT_EQ(PanoExport::exportAppletSaveImage(doc, &image, 0, true), kExportOk);
    ZTRenderer::DiskStreamImgManager::shutdown();
    // The list is emptied before the hotspot is deleted, so the document is not left with a
    // dangling pointer.
    doc->hotspots->list.clear();
    delete door;

    QString folder = QString::fromStdWString(site);
    // Names are built from the page's: berg.html brings berg.js, berg_controls.js and berg_tiles.
    // The hotspot's picture lies beside the page under its own file name, so the page does not
    // depend on where it came from.
    for (const char* name : {"berg.html", "zentrelViewer.js", "berg.js", "berg_controls.js", "door.png",
                             "berg_tiles/berg_thumb.jpg"})
        EXPECT_TRUE(QFile::exists(folder + name)) << name;
    EXPECT_FALSE(QFile::exists(folder + "zentrelViewerGallery.js"));
    QJsonObject params = readConfiguration(folder + "berg.js");
    EXPECT_EQ(params["version"].toString(), "4.1");
    EXPECT_EQ(params["include"].toArray(), (QJsonArray{QJsonObject{{"src", "berg_controls.js"}}}));
    QJsonObject node = params["node"].toObject();
    EXPECT_EQ(node["id"].toString(), "berg");
    EXPECT_EQ(node["camera"].toObject()["maxpan"].toDouble(), 360.0);
    QJsonObject hotspot = node["hotspot"].toArray()[0].toObject();
    EXPECT_EQ(hotspot["bitmap"].toString(), "door.png");
    EXPECT_EQ(hotspot["position"].toString(), "90.0000,0.0000");
    EXPECT_EQ(hotspot["href"].toString(), "https://example.org/");
    QJsonObject tiled = node["image"].toObject();
    EXPECT_EQ(tiled["projection"].toString(), "cubic");
    // Paths in the parameter file are relative to the page's folder, hence the folder put in front
    // before looking for the file.
    EXPECT_TRUE(QFile::exists(folder + tiled["preview"].toObject()["src"].toString()));
    QStringList tileFiles = firstTiles(tiled);
    EXPECT_GE(tileFiles.size(), 6); // six cube faces at least
    for (const QString& file : tileFiles) EXPECT_TRUE(QFile::exists(folder + file)) << file.toStdString();
    QJsonObject controls = readConfiguration(folder + "berg_controls.js");
    EXPECT_EQ(controls["settings"].toObject()["safeareamargin"].toString(), "-8 -8 -8 -8");
    EXPECT_EQ(controls["actions"].toArray().last().toObject()["id"].toString(), "toggleMessage");
    // The page loads the parameter file that was written.
    QFile page(folder + "berg.html");
    ASSERT_TRUE(page.open(QIODevice::ReadOnly));
    EXPECT_TRUE(page.readAll().contains("berg.js"));
    // The shared record still names the page after the write.
    EXPECT_EQ(std::wstring(PanoExport::record().pagePath), site + L"berg.html");
}

// A picture whose pixels say where they are (blue the column, green the
// row) with a ripple and dark lines, so that a misplaced tile shows.
QImage markedPicture(int w, int h)
{
    QImage picture(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y) {
        auto* line = reinterpret_cast<QRgb*>(picture.scanLine(y));
        for (int x = 0; x < w; ++x) {
            // Red runs through three full waves across the width and stays between 28 and 228,
            // while green and blue rise steadily with row and column. A tile from the wrong place
            // therefore differs in at least one channel.
            int r = int(128 + 100 * std::sin(x * 6 * M_PI / w)), g = y * 255 / h, b = x * 255 / w;
            // Two-pixel dark lines at every 24th of the width and every 6th of the height: for
            // 2400 by 1200 they lie 100 and 200 pixels apart. The picture must be at least 24 wide
            // and 6 high, or the remainder would divide by zero.
            if (x % (w / 24) < 2 || y % (h / 6) < 2) r /= 3, g /= 3, b /= 3;
            line[x] = qRgb(r, g, b);
        }
    }
    return picture;
}

// The panorama of a picture as the render leaves it: every pixel has data,
// which this engine marks with alpha 0 (255 marks an empty pixel, which the
// cube faces would show as white).
std::unique_ptr<PanoImage> panoramaOf(const QImage& picture)
{
    // Format_RGB32 lies in memory as blue, green, red and a filler byte on a little-endian
    // machine, the same order as pxBGRA8, so whole rows can be copied.
    const QImage rgb = picture.convertToFormat(QImage::Format_RGB32);
    auto image = std::make_unique<PanoImage>(rgb.width(), rgb.height(), pxBGRA8);
    for (int y = 0; y < rgb.height(); ++y) {
        uint8_t* line = static_cast<uint8_t*>(image->line(y));
        std::memcpy(line, rgb.constScanLine(y), size_t(rgb.width()) * 4);
        // The copied filler byte is 255, which would mark the whole picture as empty, so it is
        // overwritten after the copy.
        for (int x = 0; x < rgb.width(); ++x) line[4 * x + 3] = 0;
    }
    return image;
}

// A spherical sphere, a cylindrical row and a flat image go through the
// same export path; the description names what the viewer needs. With
// ZENTREL_EXPORT_KEEP each export stays in a folder of its own beside the
// picture it shows (source.png), for the browser test that compares them;
// ZENTREL_EXPORT_PICTURE adds a stitched closed row as a cylindrical export.
TEST_F(Bridge, SphereRowAndFlatImageAreExported)
{
    testsupport::TempDir streams;
    ZTRenderer::DiskStreamImgManager::initialize(streams.wpath());
    struct Case {
        std::string name;
        QImage picture;
        bool spherical, flat;
        _tFOVSection section;
        const char* projection;
        // Zero levels means that the counts are not checked, as for the stitched row whose size is
        // not known beforehand.
        int levels, tilesPerSide;
    };
    // A cylindrical row of width w spans tilts of atan(h/2 / (w / 2 pi)).
    auto rowTilt = [](const QImage& p) { return std::atan(p.height() * M_PI / p.width()) * 180.0 / M_PI; };
    // Faces of 1500 pixels: three tiles of 480 and a narrow one of 60.
    const QImage row = markedPicture(4712, 866);
    // A cube face is about the panorama's width divided by pi. 4712 gives 1500 pixels and four
    // tiles a side, 2400 gives 764 and two. The row's tilt is atan(866 * pi / 4712), close to 30
    // degrees, which keeps it clear of the up and down faces.
    std::vector<Case> cases = {
        {"kugel", markedPicture(2400, 1200), true, false, {0, 360, -90, 90}, "cubic", 2, 2},
        {"zylinder", row, false, false, {0, 360, -rowTilt(row), rowTilt(row)}, "cubic", 3, 4},
        {"flach", QImage(QString::fromUtf8(ZENTREL_SOURCE_PATH("/tests/data/moon360/img01.jpg"))), true, true,
         {0, 360, -90, 90}, "planar", 1, 2},
    };
    const QString stitched = qEnvironmentVariable("ZENTREL_EXPORT_PICTURE");
    if (!stitched.isEmpty()) {
        QImage moon(stitched);
        ASSERT_FALSE(moon.isNull()) << stitched.toStdString();
        cases.push_back({"mond", moon, false, false, {0, 360, -rowTilt(moon), rowTilt(moon)}, "cubic", 0, 0});
    }
    const QString keep = qEnvironmentVariable("ZENTREL_EXPORT_KEEP");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_FALSE(c.picture.isNull());
        singlerow::PanoramaSingleRow flatDoc(&project, panoDocument, L"/projects/flach.dud");
        // The flat case needs a panorama of another type, so it gets its own local object; the
        // other cases reuse the fixture's.
        singlerow::PanoramaSingleRow* target = c.flat ? &flatDoc : doc;
        target->section = c.section;
        // The option belongs to the project, not to the panorama, so it is set anew in each round.
        project.options.config.spherical = c.spherical;
        const QString folder = (keep.isEmpty() ? QString::fromStdString(out.path()) : keep) + "/" +
                               QString::fromStdString(c.name) + "/";
        QDir().mkpath(folder);
        std::unique_ptr<PanoImage> image = panoramaOf(c.picture);
        const std::wstring page = (folder + QString::fromStdString(c.name) + ".html").toStdWString();
        PanoExport::exportAppletShowDialog(target, image->width, image->height, true, page);
        ASSERT_EQ(PanoExport::exportAppletSaveImage(target, image.get(), 0, true), kExportOk);
        if (!keep.isEmpty()) ASSERT_TRUE(c.picture.save(folder + "source.png"));

        const QJsonObject node = readConfiguration(folder + QString::fromStdString(c.name) + ".js")["node"].toObject();
        const QJsonObject tiled = node["image"].toObject();
        EXPECT_EQ(tiled["projection"].toString(), c.projection);
        const QJsonArray levels = tiled["bitmap"].toArray();
        ASSERT_FALSE(levels.isEmpty());
        // Levels are listed from the finest down, so the first entry has the full face size.
        const QJsonObject finest = levels[0].toObject();
        const int side = finest["width"].toInt(), tileSize = finest["tilesize"].toInt();
        ASSERT_GT(tileSize, 0);
        if (c.levels > 0) { // the stitched row's size is the stitcher's
            EXPECT_EQ(levels.size(), c.levels);
            // Division rounded up, so that a narrow last tile counts: with a side of 1500 and
            // tiles of 480, 1979 / 480 gives 4.
            EXPECT_EQ((side + tileSize - 1) / tileSize, c.tilesPerSide);
        }
        // A row too low to reach the up and down faces writes none of their tiles.
        const bool caps = c.section.tiltTop < -35.27;
        // The up and down faces come down as far as the cube's corners, at atan(1 / sqrt(2)),
        // about 35.26 degrees. A row that ends at 30 degrees leaves them empty: the description
        // still names their tiles, but no file with u or d after the level number is written.
        static const QRegularExpression capTile("_t_\\d+[ud]_");
        for (const QString& file : firstTiles(tiled))
            EXPECT_EQ(QFile::exists(folder + file), caps || c.flat || !capTile.match(file).hasMatch()) << file.toStdString();
        if (!c.flat) {
            EXPECT_NEAR(node["camera"].toObject()["maxtilt"].toDouble(), c.section.tiltBottom, 0.01);
            EXPECT_NEAR(node["camera"].toObject()["mintilt"].toDouble(), c.section.tiltTop, 0.01);
            // The tile at the front face's centre shows the picture, not the
            // white of empty pixels.
            const int k = side / 2 / tileSize;
            QString middle = finest["front"].toObject()["src"].toString();
            middle.replace(QRegularExpression("%0*y"), QString::number(k + 1))
                .replace(QRegularExpression("%0*x"), QString::number(k + 1));
            const QImage tile(folder + middle);
            ASSERT_FALSE(tile.isNull()) << middle.toStdString();
            // The centre's place inside that tile, 750 - 480 = 270 in the same example, used for
            // both coordinates.
            const int at = side / 2 - k * tileSize;
            EXPECT_LT(qGray(tile.pixel(at, at)), 250);
        }
        // flatDoc ends with this round, so the project is pointed back at the fixture's panorama.
        project.document = doc;
    }
    ZTRenderer::DiskStreamImgManager::shutdown();
}

// The render panel's direct output hands the page the render's stream image
// as it lies with the shift its file was written with: a closed row whose
// start was moved gets the page of the turned panorama, tile for tile, as
// the page made from the panorama in memory.
TEST_F(Bridge, DirectOutputsPageStartsWhereTheTurnedPanoramaStarts)
{
    testsupport::TempDir streams;
    ZTRenderer::DiskStreamImgManager::initialize(streams.wpath());
    const QImage picture = markedPicture(1600, 300);
    // Half the height of a cylindrical row as an angle: atan(300 * pi / 1600) is about 30.5
    // degrees.
    const double tilt = std::atan(picture.height() * M_PI / picture.width()) * 180.0 / M_PI;
    doc->section = {0, 360, -tilt, tilt};
    project.options.config.spherical = false;
    project.options.config.repeatFirst = true;
    // The shift is neither a round part of the width nor near zero or the full turn, so a page
    // that ignores it differs clearly.
    const int w = picture.width(), h = picture.height(), shift = 517;
    std::unique_ptr<PanoImage> asRendered = panoramaOf(picture);
    std::unique_ptr<ZTRenderer::StreamImage> stream(ZTRenderer::StreamImage::create(w, h, pxBGRA8, 0));
    PanoImage turned(w, h, pxBGRA8);
    for (int y = 0; y < h; ++y) {
        // The row obtained with getLine() is given back with unlockLine() once it is filled. The
        // stream image keeps the columns as rendered; the turn is passed separately as
        // columnShift.
        std::memcpy(stream->getLine(y, false), asRendered->line(y), size_t(w) * 4);
        stream->unlockLine(y);
        // Builds the expected turn by hand: column 0 takes source column 1600 - 517 = 1083, and
        // column 517 takes source column 0. Adding the width before the remainder keeps the index
        // from going negative.
        for (int x = 0; x < w; ++x)
            std::memcpy(turned.line(y) + 4 * x, asRendered->line(y) + 4 * ((w - shift + x) % w), 4);
    }
    // Each variant gets a folder of its own but the same page name, so the tiles have equal file
    // names and can be matched by name.
    auto pageOf = [&](void* image, int kind, int columnShift, const QString& name) {
        const QString folder = QString::fromStdString(out.path()) + "/" + name + "/";
        QDir().mkpath(folder);
        PanoExport::exportAppletShowDialog(doc, w, h, true, (folder + "rund.html").toStdWString());
        EXPECT_EQ(PanoExport::exportAppletSaveImage(doc, image, kind, true, columnShift), kExportOk);
        return testsupport::tilesIn(folder + "rund_tiles/");
    };
    // Kind 0 goes with a PanoImage in memory and kind 1 with a stream image; the pointer itself is
    // untyped, so the two have to agree.
    const auto fromMemory = pageOf(&turned, 0, 0, "speicher");
    const auto direct = pageOf(stream.get(), 1, shift, "direkt");
    // The same stream without its shift is the counter-check: it proves that the comparison can
    // see a page that starts at the wrong column.
    const auto unturned = pageOf(stream.get(), 1, 0, "ungedreht");
    ASSERT_GE(fromMemory.size(), 4u);
    ASSERT_EQ(direct.size(), fromMemory.size());
    auto apart = [](const QImage& a, const QImage& b) { return testsupport::pixelsApart(a, b, 12); };
    int directApart = 0, unturnedApart = 0, pixels = 0;
    for (const auto& [file, tile] : fromMemory) {
        SCOPED_TRACE(file.toStdString());
        ASSERT_EQ(direct.count(file), 1u);
        ASSERT_EQ(direct.at(file).size(), tile.size());
        directApart += apart(direct.at(file), tile);
        unturnedApart += apart(unturned.at(file), tile);
        pixels += tile.width() * tile.height();
    }
    // The limits lie far apart on purpose of the comparison: under half a percent of the pixels
    // may differ with the shift, while over a quarter must differ without it.
    EXPECT_LT(directApart, pixels / 200);
    EXPECT_GT(unturnedApart, pixels / 4);
    project.options.config.repeatFirst = false;
    ZTRenderer::DiskStreamImgManager::shutdown();
}

TEST_F(Bridge, AFailedWriteIsShownUnlessQuiet)
{
    storeSettingsBlob(42);
    PanoImage image(64, 32, pxBGRA8);
    QFile::remove(QString::fromStdString(program.file("ZentrelViewer/zentrelViewer.js")));
    PanoExport::exportAppletShowDialog(doc, 64, 32, true, out.wpath() + L"pano.html");
    QString caption, text;
    // The message box blocks inside the save call, so its answer is queued first and runs in the
    // box's own event loop. An assertion that fails in the lambda leaves the lambda alone, not the
    // test.
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        caption = box->windowTitle();
        text = box->text();
        box->accept();
    });
    // The box does not replace the result: the caller gets the same code as from a quiet export.
    EXPECT_EQ(PanoExport::exportAppletSaveImage(doc, &image, 0, false), kExportViewerMissing);
    EXPECT_EQ(caption, "Fehler");
    EXPECT_EQ(text, "Installation möglicherweise fehlerhaft. Viewer-Dateien nicht gefunden!");
}

// A page that cannot be written: the library names it in a box of its own
// over the main window, then the bridge reports the failed write; a quiet
// export (the command line's) shows neither.
TEST_F(Bridge, UnwritablePageIsNamedOverTheMainWindowUnlessQuiet)
{
    QWidget main;
    // main is a local widget and the bridge keeps a pointer to it, so the pointer is cleared at
    // the end of the test before the widget goes.
    PanoExport::setMainWindow(&main);
    PanoImage image(64, 32, pxBGRA8);
    // A folder where the page belongs cannot be opened for writing.
    const std::wstring page = out.wpath() + L"taken.html";
    ASSERT_TRUE(QDir().mkpath(QString::fromStdWString(page)));
    for (bool quiet : {false, true}) {
        SCOPED_TRACE(quiet ? "quiet" : "shown");
        QStringList boxes;
        QTimer answer;
        // A repeating timer, not a single shot, because two boxes come one after the other and
        // each has to be answered before the save call can return.
        QObject::connect(&answer, &QTimer::timeout, [&] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                boxes << box->text();
                EXPECT_EQ(box->parentWidget(), &main);
                box->accept();
            }
        });
        answer.start(10);
        PanoExport::exportAppletShowDialog(doc, 64, 32, true, page);
        // The dialog step is quiet in both rounds; the quiet argument here is what decides whether
        // boxes appear. The result is the same either way.
        EXPECT_EQ(PanoExport::exportAppletSaveImage(doc, &image, 0, quiet), kExportPageNotWritable);
        answer.stop();
        if (quiet) {
            EXPECT_TRUE(boxes.isEmpty()) << boxes.join(" | ").toStdString();
        } else {
            // The order is part of the check: first the library's box with the file name, then the
            // bridge's general message.
            EXPECT_EQ(boxes, (QStringList{"Die Datei " + QString::fromStdWString(page) + " kann nicht geschrieben werden!",
                                          "Fehler beim Speichern! Datenträger voll oder schreibgeschützt!"}));
        }
    }
    PanoExport::setMainWindow(nullptr);
}

TEST_F(Bridge, OverlongPathIsRefused)
{
    // A path too long for the record is refused as a whole and not cut, since a shortened path
    // would name another file. The caller sees the same empty path as after a cancelled dialog.
    wchar_t* page = PanoExport::exportAppletShowDialog(doc, 64, 32, true, out.wpath() + std::wstring(1100, L'x'));
    EXPECT_EQ(page[0], L'\0');
}

TEST_F(Bridge, JpegSidesAreLimited)
{
    struct Case {
        int w, h, wantW, wantH;
    };
    // The longer side is brought down to 65500 and the other follows in proportion, rounded to the
    // nearest pixel: 30000 * 65500 / 70000 is 28071.4 and gives 28071, while 1000 * 65500 / 70000
    // is 935.7 and gives 936. Sides of exactly 65500 stay as they are.
    for (const Case& c : {Case{70000, 30000, 65500, 28071}, Case{1000, 70000, 936, 65500}, Case{640, 480, 640, 480},
                          Case{65500, 65500, 65500, 65500}}) {
        int w = c.w, h = c.h;
        PanoExport::limitJpegSize(w, h);
        EXPECT_EQ(w, c.wantW);
        EXPECT_EQ(h, c.wantH);
    }
}

TEST_F(Bridge, WriteJpegSavesTheImageAtTheAskedSize)
{
    FormatFilterList openList, saveList;
    ImageFormats formats{&openList, &saveList};
    // The image formats have to be set up from the build's io folder before a JPEG can be written.
    ASSERT_TRUE(formats.setup(Utf8ToWString(std::string(ZENTREL_BINARY_DIR) + "/bin/io/")).ok());
    PanoImage image(40, 20, pxBGRA8);
    for (int y = 0; y < 20; ++y) std::memset(image.line(y), 0x80, 40 * 4);
    std::wstring file = out.wpath() + L"half.jpg";
    EXPECT_EQ(PanoExport::WriteJPEG(&image, file.c_str(), 20, 10, nullptr), 1);
    EXPECT_EQ(QImage(QString::fromStdWString(file)).size(), QSize(20, 10));
    std::wstring whole = out.wpath() + L"whole.jpg";
    // Here the asked size is the image's own, so the picture is written without a change of size.
    EXPECT_EQ(PanoExport::WriteJPEG(&image, whole.c_str(), 40, 20, nullptr), 1);
    EXPECT_EQ(QImage(QString::fromStdWString(whole)).size(), QSize(40, 20));
    EXPECT_EQ(PanoExport::WriteJPEG(nullptr, file.c_str(), 20, 10, nullptr), 0);
    // The global is cleared before the local formats object goes out of scope, so later tests do
    // not find a pointer to it.
    Formats = nullptr;
}

TEST_F(Bridge, TileCallbackRunsTheTileWriter)
{
    // The tile writer's levels are stream images, as in the running program.
    testsupport::TempDir streams;
    ZTRenderer::DiskStreamImgManager::initialize(streams.wpath());
    PanoImage image(200, 100, pxBGRA8);
    for (int y = 0; y < 100; ++y) std::memset(image.line(y), 0x40, 200 * 4);
    QJsonObject node;
    std::wstring folder = out.wpath();
    // A null image is answered with 0. The same arguments with a picture succeed next, so the
    // missing image is what made the difference.
    EXPECT_EQ(PanoExport::WriteTiledImageData(nullptr, 0, folder.c_str(), L"", L"pano", node, 200, 100, 0, 2, 80, 360,
                                              -90, 90, 1, nullptr, 0, nullptr, nullptr),
              0);
    ASSERT_EQ(PanoExport::WriteTiledImageData(&image, 0, folder.c_str(), L"", L"pano", node, 200, 100, 0, 2, 80, 360,
                                              -90, 90, 1, nullptr, 0, nullptr, nullptr),
              1);
    // The callback does two things: it writes the tiles into a folder named after the page, and it
    // adds the "image" member to the caller's node.
    EXPECT_TRUE(QFile::exists(QString::fromStdWString(folder) + "pano_tiles/pano_t_1_1_1.jpg"));
    EXPECT_EQ(node["image"].toObject()["projection"].toString(), "planar");
    ZTRenderer::DiskStreamImgManager::shutdown();
}

// The library's dialogs are scaled as the program's own: the whole widget
// tree, so a label of fixed width grows with the text it holds.
TEST_F(Bridge, DialogsAreScaledWithTheirChildren)
{
    QWidget top;
    top.resize(400, 300);
    auto* label = new QLabel(QStringLiteral("Hintergrundfarbe:"), &top);
    // A fixed width sets minimum and maximum alike. Both have to be scaled with the geometry, or
    // the old maximum of 100 would hold the label back.
    label->setFixedWidth(100);
    label->setGeometry(50, 40, 100, 20);
    PanoExport::ApplyDpiScale(&top, false);
    // The factor is 1.2 for positions and sizes alike: 400 becomes 480, 50 becomes 60 and 20
    // becomes 24.
    EXPECT_EQ(top.size(), QSize(480, 360));
    EXPECT_EQ(label->minimumWidth(), 120);
    EXPECT_EQ(label->maximumWidth(), 120);
    EXPECT_EQ(label->geometry(), QRect(60, 48, 120, 24));
}

TEST_F(Bridge, LocationMembersOnlyWhereKnown)
{
    LocationInformation* location = doc->location();
    ASSERT_NE(location, nullptr);
    location->hasDirection = 1;
    location->direction = 270.0;
    QJsonObject json;
    // The two flags ask for position and direction separately. A direction alone adds nothing to a
    // request for the position, and its member is called "heading".
    PanoExport::GetJsonLocationData(doc, &json, true, false);
    EXPECT_TRUE(json.isEmpty());
    PanoExport::GetJsonLocationData(doc, &json, false, true);
    EXPECT_EQ(json.keys(), QStringList{"heading"});
    location->hasPosition = 1;
    location->latitude = 47.5;
    location->longitude = 11.25;
    location->hasAltitude = 1;
    location->altitude = 900;
    location->hasXY = 1;
    location->hasZ = 1;
    QJsonObject all;
    PanoExport::GetJsonLocationData(doc, &all, true, true);
    // QJsonObject keeps its keys sorted, so the expected list is alphabetical and not in the order
    // in which members were added.
    EXPECT_EQ(all.keys(), (QStringList{"alt", "heading", "lat", "lon", "x", "y", "z"}));
    EXPECT_EQ(all["lat"].toDouble(), 47.5);
    // Without a panorama the call simply has to return; the object is not looked at again.
    PanoExport::GetJsonLocationData(nullptr, &all, true, true);
    bool position = false, heading = false;
    PanoExport::HasLocationData(doc, position, heading);
    EXPECT_TRUE(position && heading);
}

TEST_F(Bridge, ResourcePicturesAreConverted)
{
    QImage picture(8, 8, QImage::Format_ARGB32);
    picture.fill(Qt::red);
    std::wstring source = out.wpath() + L"marker.png", target = out.wpath() + L"marker.jpg";
    ASSERT_TRUE(picture.save(QString::fromStdWString(source)));
    // The target is passed as a writable buffer, which is why data() is used and the string is not
    // const. The new extension makes it a conversion and not a plain copy.
    EXPECT_EQ(PanoExport::ExportResourceHotspot(source.c_str(), target.data()), 1);
    EXPECT_EQ(QImage(QString::fromStdWString(target)).size(), QSize(8, 8));
    std::wstring missing = out.wpath() + L"missing.png", nowhere = out.wpath() + L"nowhere.png";
    // A source that cannot be read gives 0 and leaves no empty target file behind.
    EXPECT_EQ(PanoExport::ExportResourceHotspot(missing.c_str(), nowhere.data()), 0);
    EXPECT_FALSE(QFile::exists(QString::fromStdWString(nowhere)));
}

} // namespace

// The widgets need a QApplication, so the program has its own main() and creates it before the
// tests run. The tests defined further down are included, since they register themselves before
// main() starts.
int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

// Under Xvfb, ZENTREL_SCREENSHOT_DIR=<folder> keeps pictures of the windows
// the export opens.
void screenshot(QWidget* window, const char* name)
{
    const QByteArray folder = qgetenv("ZENTREL_SCREENSHOT_DIR");
    if (folder.isEmpty()) return;
    // Lets pending layout and paint events run first, so that the picture shows the window's
    // latest state.
    QApplication::processEvents();
    QDir().mkpath(QString::fromLocal8Bit(folder));
    EXPECT_TRUE(window->grab().save(QString::fromLocal8Bit(folder) + "/" + name + ".png"));
}

// The export as the main window's web-export command runs it, with the
// rendered panorama in memory: in the library's dialog the user chooses the
// starting view on the flat-view dialog's preview ("In Vorschau
// einstellen") and edits the location ("Standort und Orientierung
// bearbeiten..."); both land in the exported parameter file.
TEST_F(Bridge, ViewChosenOnThePreviewAndEditedLocationAreExported)
{
    testsupport::TempDir streams;
    ZTRenderer::DiskStreamImgManager::initialize(streams.wpath());
    doc->section = {0.0, 360.0, -90.0, 90.0};
    std::unique_ptr<PanoImage> image = panoramaOf(markedPicture(720, 360));
    // The program's location dialog for the active project, as the start-up
    // wiring installs it; here the project is the test's.
    static LocationInformation* edited = nullptr;
    // The service below captures nothing and reaches the location through this static pointer. It
    // is set on each run and is valid as long as the fixture's document lives.
    edited = doc->location();
    ASSERT_NE(edited, nullptr);
    const OutputDialogServices savedServices = outputDialogServices();
    OutputDialogServices services = savedServices;
    services.editLocation = [](QWidget* parent) { editLocation(parent, *edited); };
    installOutputDialogServices(services);

    const std::wstring site = out.wpath() + L"site/";
    QDir().mkpath(QString::fromStdWString(site));
    // A record of the test's own, handed straight to the library, so the dialog and the write can
    // be run as two separate commands on it.
    _PAQTVRRecord record;
    wchar_t initialPath[kRecordPathChars] = {};
    ASSERT_TRUE(PanoExport::fillRecord(record, doc, image->width, image->height, false, site + L"berg", initialPath));
    // The image is set before the dialog opens, because the preview button needs a picture in
    // memory to show.
    record.image = image.get();
    record.imageKind = 0;

    bool previewShown = false, locationShown = false;
    double shownPan = 0, shownTilt = 0, shownHfov = 0;
    // The driver is set up before the call that opens the dialog, as that call returns only when
    // the dialog is closed. Its function then plays the user.
    dialogtest::ModalDriver exportDialog([&](QWidget* dialog) {
        auto* preview = dialogtest::child<QPushButton>(dialog, "previewButton");
        auto* location = dialogtest::child<QPushButton>(dialog, "editLocationButton");
        auto* location2 = dialogtest::child<QPushButton>(dialog, "editLocationButton_2");
        ASSERT_TRUE(preview && location && location2);
        EXPECT_FALSE(preview->isHidden());
        EXPECT_EQ(preview->text(), "In Vorschau einstellen");
        EXPECT_FALSE(location->isHidden());
        EXPECT_FALSE(location2->isHidden());
        EXPECT_EQ(location->text(), "Standort und Orientierung bearbeiten...");
        auto* pages = dialogtest::child<QListWidget>(dialog, "catList");
        // Pages 2 and 10 are opened for their pictures; the list goes back to the first page
        // before the buttons are used.
        pages->setCurrentRow(2);
        screenshot(dialog, "export-view-page");
        pages->setCurrentRow(10);
        screenshot(dialog, "export-compass-page");
        pages->setCurrentRow(0);
        {
            // The inner driver has to exist before the click: click() opens the chooser and does
            // not return until its OK button has been pressed.
            dialogtest::ModalDriver chooser(
                [&](QWidget* w) {
                    auto* flat = qobject_cast<RectilinearDialog*>(w);
                    ASSERT_NE(flat, nullptr);
                    previewShown = true;
                    EXPECT_EQ(flat->windowTitle(), "Sichtfeld einstellen...");
                    EXPECT_EQ(flat->projectionWidget->count(), 1) << "no little planet";
                    EXPECT_TRUE(flat->okCancelBox->isVisible());
                    EXPECT_FALSE(flat->renderButton->isVisible());
                    flat->panEdit->setValue(100.0);
                    flat->tiltEdit->setValue(10.0);
                    flat->hfovEdit->setValue(70.0);
                    flat->editTimerTimer(); // the typed values are taken
                    screenshot(flat, "export-view-chooser");
                    flat->okCancelBox->button(QDialogButtonBox::Ok)->click();
                },
                dialog);
            preview->click();
        }
        // Read after the chooser has closed, so these are the values it wrote back into the export
        // dialog's own fields.
        shownPan = dialogtest::child<QDoubleSpinBox>(dialog, "pan")->value();
        shownTilt = dialogtest::child<QDoubleSpinBox>(dialog, "tilt")->value();
        shownHfov = dialogtest::child<QDoubleSpinBox>(dialog, "hfov")->value();
        {
            dialogtest::ModalDriver geotag(
                [&](QWidget* w) {
                    auto* form = qobject_cast<LocationDialog*>(w);
                    ASSERT_NE(form, nullptr);
                    locationShown = true;
                    for (auto [edit, text] : {std::pair<QLineEdit*, const char*>{form->ui.latitudeEdit, "47.5"},
                                              {form->ui.longitudeEdit, "11.25"},
                                              {form->ui.directionEdit, "90"}}) {
                        edit->setFocus();
                        edit->setText(QString::fromLatin1(text));
                        // setText() clears the modified mark and does not emit editingFinished, so
                        // both are supplied by hand, and in this order, to look like typed input.
                        edit->setModified(true);
                        QMetaObject::invokeMethod(edit, "editingFinished");
                    }
                    screenshot(form, "export-location");
                    form->ui.buttonBox->button(QDialogButtonBox::Ok)->click();
                },
                dialog);
            location2->click();
        }
        // With the location known, the map and the compass can be chosen.
        auto* map = dialogtest::child<QGroupBox>(dialog, "addMapBox");
        auto* compass = dialogtest::child<QGroupBox>(dialog, "addOrientationBox");
        // Both boxes depend on the location just entered: the map on the position, the compass on
        // the direction.
        EXPECT_TRUE(map->isEnabled());
        EXPECT_TRUE(compass->isEnabled());
        map->setChecked(true);
        compass->setChecked(true);
        dialogtest::child<QDialogButtonBox>(dialog, "buttonBox")->button(QDialogButtonBox::Save)->click();
    });
    // Starts at -1, so that a call which writes no result is not taken for the 0 of an accepted
    // dialog.
    int64_t result = -1;
    export_applet(kExportShowDialog, &record, &result);
    EXPECT_TRUE(exportDialog.fired());
    EXPECT_TRUE(previewShown);
    EXPECT_TRUE(locationShown);
    EXPECT_DOUBLE_EQ(shownPan, 100.0);
    EXPECT_DOUBLE_EQ(shownTilt, 10.0);
    EXPECT_DOUBLE_EQ(shownHfov, 70.0);
    ASSERT_EQ(result, 0);
    record.noDialog = 1; // no question box after the write
    export_applet(kExportSave, &record, &result);
    ZTRenderer::DiskStreamImgManager::shutdown();
    // The services are put back before the result is asserted, so a failed write does not leave
    // this test's location service installed.
    installOutputDialogServices(savedServices);
    ASSERT_EQ(result, kExportOk);

    const QJsonObject node = readConfiguration(QString::fromStdWString(site) + "berg.js")["node"].toObject();
    const QJsonObject view = node["view"].toObject();
    EXPECT_DOUBLE_EQ(view["pan"].toDouble(), 100.0);
    EXPECT_DOUBLE_EQ(view["tilt"].toDouble(), 10.0);
    EXPECT_DOUBLE_EQ(view["hfov"].toDouble(), 70.0);
    const QJsonObject where = node["location"].toObject();
    // The texts typed into the form come back as numbers, and the direction under the name
    // "heading".
    EXPECT_DOUBLE_EQ(where["lat"].toDouble(), 47.5);
    EXPECT_DOUBLE_EQ(where["lon"].toDouble(), 11.25);
    EXPECT_DOUBLE_EQ(where["heading"].toDouble(), 90.0);
}

// The chooser alone: the view handed in is where the dialog starts, Cancel
// changes nothing, and without an in-memory panorama there is nothing to
// show.
TEST_F(Bridge, FovPreviewStartsAtTheGivenViewAndCancelKeepsIt)
{
    doc->section = {0.0, 360.0, -90.0, 90.0};
    std::unique_ptr<PanoImage> image = panoramaOf(markedPicture(720, 360));
    _PAQTVRRecord record;
    wchar_t initialPath[kRecordPathChars] = {};
    ASSERT_TRUE(PanoExport::fillRecord(record, doc, image->width, image->height, false, L"", initialPath));
    double pan = 40.0, tilt = -20.0, hfov = 80.0;
    // fillRecord() leaves the image null, so the chooser has nothing to show and returns 0 without
    // touching the three values.
    EXPECT_EQ(PanoExport::fovPreview(&record, &pan, &tilt, &hfov, 1600, 900, 5, 165, nullptr), 0)
        << "no panorama in the record";
    record.image = image.get();
    record.imageKind = 0;
    double startPan = 0, startTilt = 0, startHfov = 0;
    dialogtest::ModalDriver cancel([&](QWidget* w) {
        auto* flat = qobject_cast<RectilinearDialog*>(w);
        ASSERT_NE(flat, nullptr);
        startPan = flat->panEdit->value();
        startTilt = flat->tiltEdit->value();
        startHfov = flat->hfovEdit->value();
        // Moves the view before cancelling; otherwise unchanged values at the end would prove
        // nothing.
        flat->panEdit->setValue(200.0);
        flat->editTimerTimer();
        flat->okCancelBox->button(QDialogButtonBox::Cancel)->click();
    });
    // The starting width of 80 lies within the limits 30 to 120 given here, so the dialog can take
    // it over unchanged.
    EXPECT_EQ(PanoExport::fovPreview(&record, &pan, &tilt, &hfov, 1600, 900, 30, 120, nullptr), 0);
    EXPECT_TRUE(cancel.fired());
    EXPECT_DOUBLE_EQ(startPan, 40.0);
    EXPECT_DOUBLE_EQ(startTilt, -20.0);
    EXPECT_DOUBLE_EQ(startHfov, 80.0);
    EXPECT_EQ(pan, 40.0);
    EXPECT_EQ(tilt, -20.0);
    EXPECT_EQ(hfov, 80.0);
}

// Every file under the folder, hidden ones included, with its bytes.
std::map<QString, QByteArray> folderContents(const QString& folder)
{
    std::map<QString, QByteArray> files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile f(it.next());
        f.open(QIODevice::ReadOnly);
        // Relative names as keys let two snapshots be compared with a plain ==, covering names and
        // contents in one step.
        files[QDir(folder).relativeFilePath(f.fileName())] = f.readAll();
    }
    return files;
}

// A panorama of noise, which JPEG cannot make small: its tiles fill a disk.
std::unique_ptr<PanoImage> noisePanorama(int w, int h)
{
    auto image = std::make_unique<PanoImage>(w, h, pxBGRA8);
    // A fixed start value makes the noise the same on each run, and with it the size of the tiles.
    uint32_t state = 12345;
    for (int y = 0; y < h; ++y) {
        uint8_t* line = static_cast<uint8_t*>(image->line(y));
        for (int x = 0; x < 4 * w; ++x) {
            state = state * 1664525u + 1013904223u;
            // Takes the top byte, since the low bits of such a generator repeat after short
            // periods. Every fourth byte is alpha and stays 0, for a pixel with data.
            line[x] = x % 4 == 3 ? 0 : uint8_t(state >> 24);
        }
    }
    return image;
}

// The disk fills during a second export into the same folder: the earlier
// export stays byte for byte, nothing of the failed one is left, and a first
// export that fails leaves no page. The file system is a small tmpfs of the
// test's own: the test runs itself again in a mount namespace of its own
// (unshare) and skips where that cannot be had.
TEST_F(Bridge, AnExportThatFillsTheDiskLeavesTheEarlierOneWhole)
{
    // The variable tells the two runs apart: the outer one finds it empty and starts the inner
    // one, which finds the mounted folder in it.
    const QString disk = qEnvironmentVariable("ZENTREL_SMALL_DISK");
    if (disk.isEmpty()) {
        const QString mountPoint = QString::fromStdString(out.path()) + "disk";
        QDir().mkpath(mountPoint);
        QProcess child;
        child.setProcessChannelMode(QProcess::MergedChannels);
        const QString script = QStringLiteral(
            "mount -t tmpfs -o size=1m tmpfs \"$1\" 2>/dev/null || exit 77; "
            "ZENTREL_SMALL_DISK=\"$1\" exec \"$0\" --gtest_filter=Bridge.AnExportThatFillsTheDiskLeavesTheEarlierOneWhole");
        // With sh -c, the first argument after the script is $0 and the next $1: here the test
        // program itself and the mount point. The mount exists in the child's namespace alone, so
        // nothing has to be unmounted here.
        child.start(QStringLiteral("unshare"), {"--user", "--map-root-user", "--mount", "sh", "-c", script,
                                                QCoreApplication::applicationFilePath(), mountPoint});
        if (!child.waitForStarted()) GTEST_SKIP() << "unshare is not there";
        ASSERT_TRUE(child.waitForFinished(300000));
        const QString output = QString::fromLocal8Bit(child.readAll());
        // Exit code 77 means that the mount failed. Output without googletest's banner means that
        // the test program was not reached, for example because the namespace was denied. Both
        // skip the test and do not fail it.
        if (child.exitCode() == 77 || !output.contains("[==========]"))
            GTEST_SKIP() << "no file system of the test's own can be mounted here: " << output.toStdString();
        EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
        // Exit code 0 alone would also come from a run in which the filter matched no test, so the
        // count of passed tests is checked too.
        EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.toStdString();
        return;
    }

    // The stream images of the tile writer swap outside the small disk.
    testsupport::TempDir streams;
    ZTRenderer::DiskStreamImgManager::initialize(streams.wpath());
    doc->section = {0.0, 360.0, -90.0, 90.0};
    const QString folder = disk + "/site/";
    ASSERT_TRUE(QDir().mkpath(folder));
    const std::wstring page = (folder + "berg.html").toStdWString();

    std::unique_ptr<PanoImage> small = noisePanorama(512, 256);
    PanoExport::exportAppletShowDialog(doc, small->width, small->height, true, page);
    ASSERT_EQ(PanoExport::exportAppletSaveImage(doc, small.get(), 0, true), kExportOk);
    // Taken after a complete export, as the state that the failed one has to leave untouched.
    const auto first = folderContents(folder);
    // Guards the comparison below, which two empty folders would pass as well.
    ASSERT_GT(first.size(), 10u);
    ASSERT_EQ(first.count("berg.html"), 1u);

    // Four times the side: the tiles no longer fit.
    std::unique_ptr<PanoImage> large = noisePanorama(2048, 1024);
    // Sixteen times the pixels, about two million of noise, meet a disk of one megabyte. The page
    // name is the same, so this write would replace the earlier export if it went through.
    PanoExport::exportAppletShowDialog(doc, large->width, large->height, true, page);
    EXPECT_EQ(PanoExport::exportAppletSaveImage(doc, large.get(), 0, true), kExportWriteFailed);
    EXPECT_EQ(folderContents(folder), first) << "the earlier export is kept byte for byte";
    // Listing the folder with and without hidden entries gives the same names only if there is no
    // hidden one.
    EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot))
        << "no staging folder is left";

    const QString other = disk + "/zwei/";
    ASSERT_TRUE(QDir().mkpath(other));
    PanoExport::exportAppletShowDialog(doc, large->width, large->height, true, (other + "tal.html").toStdWString());
    // The folder is new, so there is no earlier export to fall back on, and the failed write has
    // to leave it as empty as it was made.
    EXPECT_EQ(PanoExport::exportAppletSaveImage(doc, large.get(), 0, true), kExportWriteFailed);
    EXPECT_TRUE(QDir(other).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty())
        << "a first export that fails leaves no page and nothing else";
    ZTRenderer::DiskStreamImgManager::shutdown();
}
