// One web export driven through the entry point: the dialog step without a
// dialog, the write step, the files and page it leaves, its result codes and
// its summary. The configuration writer is a stand-in here that writes what
// the real one would name, so that the run can be followed to the end.
#include "RecordFixture.h"
#include "support/TempDir.h"
#include "webexport/ExportApplet.h"
#include "webexport/ExportFiles.h"
#include "webexport/ExportHooks.h"
#include "webexport/ExportUtils.h"
#include "webexport/SettingsBlob.h"
#include "webexport/ViewerProperties.h"
#include "webexport/ViewerSettings.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QBuffer>
#include <QDesktopServices>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QJsonObject>
#include <QMessageBox>
#include <QTimer>
#include <QUrl>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <vector>

using kvl::Settings;

namespace {

std::string readAll(const std::wstring& path)
{
    QFile f(QString::fromStdWString(path));
    f.open(QIODevice::ReadOnly);
    return f.readAll().toStdString();
}

void writeBytes(const std::wstring& path, size_t n)
{
    QDir().mkpath(QString::fromStdWString(ExtractFilePath(path)));
    std::ofstream(wstringToUtf8(path), std::ios::binary) << std::string(n, 'x');
}

// Writes the parameter and controls files and has the tiles written through
// the record's tile writer, as the real configuration writer does.
class StandInWriter : public kvl::ConfigurationWriter {
public:
    int createJSONandImageData(const std::wstring& tilesFolder, const std::wstring& pageFolder,
                               const std::wstring& resourceFolder, const std::wstring& tileRefPrefix,
                               const std::wstring& paramFile, const std::wstring& controlsFile, const std::wstring&,
                               const std::wstring& galleryFile, kvl::_PAQTVRRecord* record,
                               kvl::ViewerProperties&) override
    {
        calls++;
        lastGallery = galleryFile;
        if (fail) return 0;
        writeBytes(resourceFolder + paramFile, 100);
        writeBytes(resourceFolder + controlsFile, 10);
        QJsonObject node;
        std::wstring base = kvl::changeFileType(paramFile, L"");
        if (!record->writeTiledImageDataCb) return 0;
        int tiles = record->writeTiledImageDataCb(record->image, record->imageKind, tilesFolder.c_str(),
                                                  tileRefPrefix.c_str(), base.c_str(), node, 100, 50, 0, 1, 80,
                                                  360, -90, 90, 1, nullptr, 0, nullptr, nullptr);
        return failLate ? 0 : tiles;
    }
    int calls = 0;
    bool fail = false;
    bool failLate = false; // fails after every file was written
    std::wstring lastGallery;
};

int fakeTiles(void*, int, const wchar_t* folder, const wchar_t*, const wchar_t* base, QJsonObject&, int, int, int,
              int, int, double, double, double, int, void*, int, int*, int*)
{
    std::wstring tiles = std::wstring(folder) + base + L"_tiles/";
    writeBytes(tiles + base + L"_thumb.jpg", 2048);
    writeBytes(tiles + L"0_0.jpg", 1024);
    return 1;
}

class ExportRun : public ::testing::Test {
protected:
    void SetUp() override
    {
        writeBytes(program.wpath() + L"ZentrelViewer/zentrelViewer.js", 100);
        fixture.setProgramFolder(program.wpath());
        fixture.record.noDialog = 1;
        fixture.record.writeTiledImageDataCb = fakeTiles;
        kvl::exportHooks().configuration = &writer;
        int64_t none = 0;
        export_applet(kvl::kExportSetConfig, &fixture.record, &none);
        export_applet(kvl::kExportSetFov, &fixture.record, &none);
        // After the library has wired its hooks: these runs show no dialog.
        kvl::exportHooks().dialog = nullptr;
    }
    void TearDown() override { kvl::exportHooks().configuration = nullptr; }

    int64_t run(unsigned command)
    {
        int64_t io = -7;
        export_applet(command, &fixture.record, &io);
        return io;
    }
    // The dialog step starts from the defaults; `settings` then stands for
    // what the user chose in the dialog.
    int64_t exportTo(const std::wstring& page, const std::function<void(kvl::_ViewerSettings&)>& settings = {})
    {
        fixture.setInitialPath(page);
        EXPECT_EQ(run(kvl::kExportShowDialog), 0);
        if (settings) settings(Settings::aconfig);
        return run(kvl::kExportSave);
    }
    bool exists(const std::wstring& name) { return QFile::exists(QString::fromStdWString(out.wpath() + name)); }

    testsupport::TempDir program, out;
    RecordFixture fixture;
    StandInWriter writer;
};

const char* const kFullWindowPage =
    "<!DOCTYPE HTML>\n  \t   <html><head>\n"
    "\t    <meta http-equiv=\"content-type\" content=\"text/html; charset=UTF-8\">\n"
    "\t\t<meta property=\"og:image\" content=\"B_tiles/B_thumb.jpg\">\n"
    "\t\t<title>Berg & Tal</title>\n\t\t</head>\n\t\t<body>\n"
    "\t\t\t \t<div align=\"center\" style=\"height: 100%; overflow:hidden;\">\n"
    "\t\t\t\t<noscript><div style=\"color: red; width: 30%; border: 1px solid red; padding: 4px; font-family: "
    "sans-serif;\">ERROR: Your web browser must have JavaScript enabled to show this panorama.</div></noscript>\n"
    "\t\t\t\t<div id=\"zentrelViewerID\" style=\"position: absolute; left: 0px; top: 0px; width: 100% ; height: "
    "100% ;\"></div>\n"
    "\t\t\t\t<script type=\"text/javascript\" src=\"zentrelViewer.js\"></script>\n"
    "\t\t\t\t<script type=\"text/javascript\">zentrelViewer.insert(\"zentrelViewerID\",\"B.js\","
    "{html5:\"viewport_fit_cover|disable_webgl_warning\"});</script>\n"
    "\t\t\t</div>\n\t\t</body></html>\n";

TEST_F(ExportRun, WritesTheFolderAndThePage)
{
    writeBytes(program.wpath() + L"src/logo.png", 100);
    writeBytes(program.wpath() + L"src/wind.mp3", 100);
    EXPECT_EQ(exportTo(out.wpath() + L"B.html",
                       [&](auto& c) {
                           c.Title = L"<b>Berg</b> & Tal";
                           // Chosen in the dialog's pickers: copied whatever they hold.
                           c.LogoImage = program.wpath() + L"src/logo.png";
                           c.Sound = program.wpath() + L"src/wind.mp3";
                           kvl::rememberChosenFile(c.LogoImage);
                           kvl::rememberChosenFile(c.Sound);
                       }),
              kvl::kExportOk);
    EXPECT_EQ(Settings::aconfig.LogoFile, L"logo.png");
    for (const wchar_t* name : {L"B.html", L"zentrelViewer.js", L"B.js", L"B_controls.js", L"B_tiles/B_thumb.jpg",
                                L"logo.png", L"wind.mp3"})
        EXPECT_TRUE(exists(name)) << wstringToUtf8(name);
    EXPECT_EQ(writer.lastGallery, L"zentrelViewerGallery.js");
    EXPECT_EQ(readAll(out.wpath() + L"B.html"), kFullWindowPage);
    EXPECT_EQ(std::wstring(fixture.pagePath), out.wpath() + L"B.html");
    EXPECT_EQ(std::wstring(fixture.initialPath), out.wpath() + L"B.html");
    // The exported view goes back into the record: derived from 360 x 180.
    EXPECT_EQ(fixture.record.viewHfov, 90.0);
    EXPECT_EQ(fixture.record.viewPan, 180.0);
    EXPECT_EQ(fixture.record.viewHfovMax, 140.0);
    // The run is over.
    EXPECT_EQ(run(kvl::kExportSave), kvl::kExportOk);
    EXPECT_EQ(writer.calls, 1);
}

TEST_F(ExportRun, PageOptionsAndBlockSizes)
{
    struct Case {
        bool warning;
        int fullWindow;
        uint8_t percent;
        const char* want;
    };
    const Case cases[] = {
        {true, 1, 0, "{viewport_fit_cover}"},
        {false, 0, 0, "width: 1024px; height: 540px;"},
        {false, 0, 1, "width: 80%; height: 80vh;"},
        {false, 0, 1, "<body style=\"margin: 0px;\">"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.want);
        fixture.record.pageFullWindow = c.fullWindow;
        fixture.record.pageInPercent = c.percent;
        ASSERT_EQ(exportTo(out.wpath() + L"B.html", [&](auto& s) { s.ShowWebGLWarning = c.warning; }),
                  kvl::kExportOk);
        std::string page = readAll(out.wpath() + L"B.html");
        EXPECT_NE(page.find(c.want), std::string::npos) << page;
        EXPECT_EQ(page.find("disable_webgl_warning") == std::string::npos, c.warning);
    }
}

TEST_F(ExportRun, NamesKeepADottedBaseWhole)
{
    ASSERT_EQ(exportTo(out.wpath() + L"my.pano.html", [](auto& c) { c.ExtensionJSON = true; }), kvl::kExportOk);
    for (const wchar_t* name : {L"my.pano.html", L"my.pano.json", L"my.pano_controls.json"})
        EXPECT_TRUE(exists(name)) << wstringToUtf8(name);
    EXPECT_EQ(writer.lastGallery, L"zentrelViewerGallery.json");
    // A page path without ".html" still gives base + ".html".
    ASSERT_EQ(exportTo(out.wpath() + L"plain"), kvl::kExportOk);
    EXPECT_TRUE(exists(L"plain.html"));

    kvl::ExportFileNames names = kvl::createFileNames(L"tour.a", L".js");
    EXPECT_EQ(names.page, L"tour.a.html");
    EXPECT_EQ(names.parameters, L"tour.a.js");
    EXPECT_EQ(names.controls, L"tour.a_controls.js");
    EXPECT_EQ(kvl::getTileFolderName(L"/x/", L"pano.json"), L"/x/pano_tiles");
}

TEST_F(ExportRun, BaseNameIsEscapedInThePage)
{
    ASSERT_EQ(exportTo(out.wpath() + L"q\"&<\\.html"), kvl::kExportOk);
    std::string page = readAll(out.wpath() + L"q\"&<\\.html");
    EXPECT_NE(page.find("content=\"q&quot;&amp;<\\_tiles/q&quot;&amp;<\\_thumb.jpg\""), std::string::npos) << page;
    EXPECT_NE(page.find("\"zentrelViewerID\",\"q\\\"&<\\\\.js\""), std::string::npos) << page;
    EXPECT_EQ(kvl::escapeScriptString("a</script>"), "a<\\/script>");
}

TEST_F(ExportRun, ResultCodes)
{
    EXPECT_EQ(run(kvl::kExportSave), kvl::kExportOk); // no accepted dialog step

    // Page folder missing: the page cannot be written.
    EXPECT_EQ(exportTo(out.wpath() + L"missing/B.html"), kvl::kExportPageNotWritable);

    writer.fail = true;
    EXPECT_EQ(exportTo(out.wpath() + L"B.html"), kvl::kExportWriteFailed);
    EXPECT_FALSE(exists(L"B.html")) << "a failed first export leaves no page";
    writer.fail = false;

    // A logo the user chose that is gone by the time of the export.
    EXPECT_EQ(exportTo(out.wpath() + L"B.html",
                       [](auto& c) {
                           c.LogoImage = L"/nonexistent/logo.png";
                           kvl::rememberChosenFile(c.LogoImage);
                       }),
              kvl::kExportWriteFailed);

    kvl::exportHooks().configuration = nullptr;
    EXPECT_EQ(exportTo(out.wpath() + L"B.html"), kvl::kExportWriteFailed);
    kvl::exportHooks().configuration = &writer;

    fixture.setProgramFolder(out.wpath() + L"no-viewer/");
    int calls = writer.calls;
    EXPECT_EQ(exportTo(out.wpath() + L"C.html"), kvl::kExportViewerMissing);
    EXPECT_FALSE(exists(L"C.html"));
    EXPECT_EQ(writer.calls, calls);
}

// Every file under the folder, hidden ones included, with its bytes.
std::map<QString, QByteArray> folderContents(const QString& folder)
{
    std::map<QString, QByteArray> files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile f(it.next());
        f.open(QIODevice::ReadOnly);
        files[QDir(folder).relativeFilePath(f.fileName())] = f.readAll();
    }
    return files;
}

// The export is written beside its target and put in place only when every
// file was written: a write that fails, early or after the last file, leaves
// the earlier export byte for byte, and a first export that fails leaves no
// page and nothing else behind.
TEST_F(ExportRun, AFailedExportLeavesTheEarlierOneWhole)
{
    const QString folder = QString::fromStdString(out.path());
    writer.fail = true;
    EXPECT_EQ(exportTo(out.wpath() + L"B.html"), kvl::kExportWriteFailed);
    EXPECT_TRUE(folderContents(folder).empty()) << "not even an empty page";
    EXPECT_TRUE(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty());
    writer.fail = false;

    ASSERT_EQ(exportTo(out.wpath() + L"B.html", [](auto& c) { c.Title = L"Erster"; }), kvl::kExportOk);
    const auto first = folderContents(folder);
    for (const char* name : {"B.html", "B.js", "B_controls.js", "B_tiles/B_thumb.jpg", "zentrelViewer.js"})
        EXPECT_EQ(first.count(name), 1u) << name;

    for (bool late : {false, true}) {
        SCOPED_TRACE(late ? "after the last file" : "at once");
        writer.fail = !late;
        writer.failLate = late;
        EXPECT_EQ(exportTo(out.wpath() + L"B.html", [](auto& c) { c.Title = L"Zweiter"; }),
                  kvl::kExportWriteFailed);
        EXPECT_EQ(folderContents(folder), first);
    }
    writer.fail = writer.failLate = false;

    // A second export that works replaces the first: its page, and its
    // tiles folder as a whole (a stale tile of the first does not stay).
    writeBytes(out.wpath() + L"B_tiles/stale.jpg", 10);
    ASSERT_EQ(exportTo(out.wpath() + L"B.html", [](auto& c) { c.Title = L"Zweiter"; }), kvl::kExportOk);
    const auto second = folderContents(folder);
    EXPECT_NE(second.at("B.html").indexOf("Zweiter"), -1);
    EXPECT_EQ(second.count("B_tiles/stale.jpg"), 0u);
    EXPECT_EQ(second.size(), first.size()) << "no staging folder is left";
}

// A page chosen in the root folder is written there and named so; a relative
// path is taken from the current folder.
TEST_F(ExportRun, PagesInTheRootFolderOrRelativeAreWrittenWhereChosen)
{
    fixture.setInitialPath(L"/berg.html");
    run(kvl::kExportShowDialog);
    EXPECT_EQ(kvl::viewerProps.pageFolder, L"/");
    EXPECT_EQ(kvl::viewerProps.baseName, L"berg");
    EXPECT_EQ(std::wstring(fixture.pagePath), L"/berg.html");

    const QString previous = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(QString::fromStdString(out.path())));
    const std::wstring here = QDir::currentPath().toStdWString() + L"/";
    ASSERT_EQ(exportTo(L"tal.html"), kvl::kExportOk);
    QDir::setCurrent(previous);
    EXPECT_EQ(kvl::viewerProps.pageFolder, here);
    EXPECT_EQ(std::wstring(fixture.pagePath), here + L"tal.html");
    EXPECT_TRUE(exists(L"tal.html"));
}

TEST_F(ExportRun, DialogStepWithoutDialogOrWithAnOverlongPathAcceptsNothing)
{
    fixture.record.noDialog = 0; // and no dialog hook
    fixture.setInitialPath(out.wpath() + L"B");
    std::wcscpy(fixture.pagePath, L"kept");
    EXPECT_EQ(run(kvl::kExportShowDialog), 0);
    EXPECT_EQ(fixture.initialPath[0], L'\0');
    EXPECT_EQ(std::wstring(fixture.pagePath), L"kept");
    EXPECT_EQ(run(kvl::kExportSave), kvl::kExportOk);
    EXPECT_EQ(writer.calls, 0);

    fixture.record.noDialog = 1;
    std::wstring longName(1020, L'n');
    EXPECT_EQ(exportTo(out.wpath() + longName), kvl::kExportOk);
    EXPECT_EQ(writer.calls, 0);
    EXPECT_EQ(std::wstring(fixture.pagePath), L"kept");
}

TEST_F(ExportRun, SummaryListsSizesInKilobytes)
{
    std::wstring f = out.wpath();
    writeBytes(f + L"zentrelViewer.js", 100);
    writeBytes(f + L"B.html", 300);
    writeBytes(f + L"B.js", 100);
    writeBytes(f + L"B_controls.js", 5000);
    writeBytes(f + L"B_tiles/t1.jpg", 2048);
    writeBytes(f + L"B_tiles/t2.jpg", 1024);
    writeBytes(f + L"B_tiles/.hidden", 4096);
    writeBytes(f + L"src/logo.png", 100);
    writeBytes(f + L"src/wind.mp3", 100);
    Settings::aconfig.LogoImage = f + L"src/logo.png";
    Settings::aconfig.LogoFile = L"logo.png";
    Settings::aconfig.Sound = f + L"src/wind.mp3";
    Settings::aconfig.SoundFile = L"wind.mp3";
    kvl::ExportSummary s = kvl::exportSummary(f, L"B.html", L"B.js", L"B_controls.js");
    // Every file the page loads is named as it lies in the folder, the
    // viewer script with its extension and the controls file among them.
    const QString line = QStringLiteral("            (%1 KB)\n");
    EXPECT_EQ(s.list, "zentrelViewer.js" + line.arg(0) + "B.html" + line.arg(1) + "B.js" + line.arg(1) +
                          "B_controls.js" + line.arg(4) + "logo.png" + line.arg(0) + "wind.mp3" + line.arg(0) +
                          "Bilddaten: " + line.arg(3));
    EXPECT_EQ(s.totalKB, (100 + 1024 + 1024 + 5000 + 100 + 100 + 3072) / 1024);
    EXPECT_TRUE(s.message.startsWith("Die Dateien für das interaktive Panorama/Zoom-Bild wurden erfolgreich "
                                     "gespeichert!\nIm Ordner " + QString::fromStdWString(f) +
                                     " wurden folgende Dateien erstellt:\nzentrelViewer.js"));
    EXPECT_TRUE(s.message.endsWith("Gesamtgröße der Dateien: 10 KB\n\nJetzt im Browser anzeigen?"));
    // The box shows the list as a table, every size in a right-aligned
    // column of its own, so that the sizes stand one under the other.
    ASSERT_EQ(s.rows.size(), 7u);
    for (const kvl::ExportSummary::Row& row : s.rows)
        EXPECT_TRUE(s.richMessage.contains(QStringLiteral("<td>%1</td><td width=\"16\"></td><td align=\"right\">(%2 KB)</td>")
                                               .arg(row.name.toHtmlEscaped())
                                               .arg(row.kilobytes)))
            << row.name.toStdString();
    EXPECT_TRUE(s.richMessage.contains(QStringLiteral("Gesamtgröße der Dateien: 10 KB<br><br>Jetzt im Browser anzeigen?")));

    // A name is text in the box, never markup.
    Settings::aconfig.LogoFile = L"<b>logo</b>.png";
    const kvl::ExportSummary marked = kvl::exportSummary(f, L"B.html", L"B.js", L"B_controls.js");
    EXPECT_FALSE(marked.richMessage.contains(QStringLiteral("<b>logo")));
    EXPECT_TRUE(marked.richMessage.contains(QStringLiteral("&lt;b&gt;logo&lt;/b&gt;.png")));
}

// The settings blob of a project whose logo and sound name these paths, as
// the project file holds it.
std::vector<uint8_t> projectBlob(const std::wstring& logo, const std::wstring& sound, const std::wstring& title = {})
{
    Settings::initConfig();
    Settings::aconfig.LogoImage = logo;
    Settings::aconfig.Sound = sound;
    Settings::aconfig.Title = title;
    const uint8_t* blob = Settings::getConfigAsBinary();
    int32_t length = 0;
    std::memcpy(&length, blob, 4);
    std::vector<uint8_t> bytes(blob, blob + length);
    Settings::freeBinaryConfig();
    return bytes;
}

QByteArray pngBytes()
{
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(Qt::blue);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// MPEG-1 layer III frames of 128 kbit/s at 44.1 kHz (417 bytes each).
QByteArray mp3Frames(int count)
{
    QByteArray frame(417, '\0');
    frame[0] = char(0xFF);
    frame[1] = char(0xFB);
    frame[2] = char(0x90);
    QByteArray frames;
    for (int i = 0; i < count; ++i) frames += frame;
    return frames;
}

QByteArray waveBytes()
{
    QByteArray w("RIFF\x2c\x00\x00\x00WAVEfmt \x10\x00\x00\x00\x01\x00\x01\x00\x44\xac\x00\x00\x88\x58\x01\x00"
                 "\x02\x00\x10\x00" "data\x08\x00\x00\x00",
                 44);
    return w + QByteArray(8, '\0');
}

// A project file may come from anyone: the logo and sound paths its blob
// names are read against the project file's folder and copied beside the
// page only from inside it (links followed), and only when the file is a
// picture that decodes or an audio file by its container; anything else (a
// key, the program's settings, a script behind a header) stays where it
// is. A copy is named by the export, so it never replaces the viewer. stderr
// names what was copied and what was not.
TEST_F(ExportRun, AProjectCannotMakeTheExportCopyTheUsersFiles)
{
    const std::wstring home = out.wpath() + L"home/";
    const std::wstring project = home + L"Projekte/Berg/";
    auto file = [&](const std::wstring& path, const QByteArray& bytes) {
        QDir().mkpath(QString::fromStdWString(ExtractFilePath(path)));
        QFile f(QString::fromStdWString(path));
        f.open(QIODevice::WriteOnly);
        f.write(bytes);
        return path;
    };
    const std::wstring key = file(home + L".ssh/id_ed25519", "-----BEGIN OPENSSH PRIVATE KEY-----\nAAAA\n");
    const std::wstring ini = file(home + L".config/Zentrel.INIq", "[Maps]\nGAPIKey=0123456789abcdef\n");
    const std::wstring privatePng = file(home + L"Bilder/private.png", pngBytes());
    const std::wstring privateWav = file(home + L"Musik/wind.wav", waveBytes());
    file(project + L"logo.png", pngBytes());
    file(project + L"audio/wind.wav", waveBytes());
    file(project + L"key.png", "-----BEGIN OPENSSH PRIVATE KEY-----\n");
    file(project + L"wind.mp3", QByteArray("ID3\x04\x00\x00\x00\x00\x00\x10", 10) + QByteArray(16, '\0') +
                                    mp3Frames(4));
    file(project + L"bare.mp3", mp3Frames(4));
    file(project + L"notes.mp3", "just some notes");
    file(project + L"tagged-script.mp3", "ID3=0;document.title='x';");
    file(project + L"zentrelViewer.js", "GIF89a=0;document.title='x';");
    file(project + L"zentrelViewer.mp3", "ID3=0;document.title='x';");
    file(project + L"picture-as-viewer/zentrelViewer.js", pngBytes());
    file(project + L"notes-utf16.mp3", QByteArray("\xFF\xFE" "j\0u\0s\0t\0", 10));
    file(project + L"photo.heic", QByteArray("\0\0\0\x18" "ftypheic\0\0\0\0mif1heic", 24));
    file(project + L"clip.mp4", QByteArray("\0\0\0\x18" "ftypisom\0\0\x02\0isomiso2", 24));
    file(project + L"song.m4a", QByteArray("\0\0\0\x18" "ftypM4A \0\0\x02\0M4A isom", 24));
    QFile::link(QString::fromStdWString(privatePng), QString::fromStdWString(project + L"linked.png"));
    fixture.setProjectFolder(project);

    struct Case {
        const char* name;
        std::wstring logo, sound;
        const wchar_t* logoCopy; // the copy beside the page, or nothing
        const wchar_t* soundCopy;
    };
    const Case cases[] = {
        {"a key and the settings file", key, ini, L"", L""},
        {"a picture and a wave file outside the project", privatePng, privateWav, L"", L""},
        {"the same reached upwards and through a link", L"../../Bilder/private.png", L"linked.png", L"", L""},
        {"a key named like a picture, text named like audio", L"key.png", L"notes.mp3", L"", L""},
        {"a folder and a device", project, L"/dev/zero", L"", L""},
        {"a picture and a wave file of the project", L"logo.png", L"audio/wind.wav", L"logo.png", L"wind.wav"},
        {"the same by full path", project + L"logo.png", project + L"audio/wind.wav", L"logo.png", L"wind.wav"},
        {"an mp3 with a tag", L"", L"wind.mp3", L"", L"wind.mp3"},
        {"an mp3 without a tag", L"", L"bare.mp3", L"", L"bare.mp3"},
        {"headers in front of scripts", L"zentrelViewer.js", L"tagged-script.mp3", L"", L""},
        {"a script named like the viewer behind an audio header", L"", L"zentrelViewer.mp3", L"", L""},
        {"a real picture named like the viewer", L"picture-as-viewer/zentrelViewer.js", L"", L"zentrelViewer.png",
         L""},
        {"UTF-16 text", L"", L"notes-utf16.mp3", L"", L""},
        {"a HEIC photo and an MP4 video", L"photo.heic", L"clip.mp4", L"", L""},
        {"an M4A song", L"", L"song.m4a", L"", L"song.m4a"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::wstring folder = out.wpath() + L"web" + std::to_wstring(n++) + L"/";
        QDir().mkpath(QString::fromStdWString(folder));
        std::vector<uint8_t> blob = projectBlob(c.logo, c.sound);
        uint8_t* address = blob.data();
        export_applet(kvl::kExportSetConfig, &fixture.record, &address);
        ASSERT_TRUE(Settings::configFromProject);
        fixture.setInitialPath(folder + L"pano.html");
        ASSERT_EQ(run(kvl::kExportShowDialog), 0);
        testing::internal::CaptureStderr();
        EXPECT_EQ(run(kvl::kExportSave), kvl::kExportOk);
        const QString said = QString::fromStdString(testing::internal::GetCapturedStderr());

        EXPECT_EQ(Settings::aconfig.LogoFile, c.logoCopy);
        EXPECT_EQ(Settings::aconfig.SoundFile, c.soundCopy);
        QStringList expected = {"pano.html", "pano.js", "pano_controls.js", "pano_tiles", "zentrelViewer.js"};
        if (*c.logoCopy) expected << QString::fromWCharArray(c.logoCopy);
        if (*c.soundCopy) expected << QString::fromWCharArray(c.soundCopy);
        expected.sort();
        EXPECT_EQ(QDir(QString::fromStdWString(folder)).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden,
                                                                  QDir::Name),
                  expected);
        // The viewer beside the page is the program's.
        EXPECT_EQ(readAll(folder + L"zentrelViewer.js"), readAll(program.wpath() + L"ZentrelViewer/zentrelViewer.js"));
        for (const auto& [path, copy] : {std::make_pair(&c.logo, c.logoCopy), std::make_pair(&c.sound, c.soundCopy)}) {
            if (path->empty()) continue;
            const QString line = *copy ? "Die Ausgabe kopiert diese Dateien in den Webordner: "
                                       : "Nicht kopiert, da kein Bild oder keine Audiodatei aus dem Projektordner: ";
            const QString stated = said.section(line, 1, 1).section('\n', 0, 0);
            EXPECT_TRUE(stated.contains(QString::fromStdWString(*path))) << said.toStdString();
        }
    }
    EXPECT_FALSE(QFile::exists(QString::fromStdWString(out.wpath() + L"web0/id_ed25519")));

    // A project never saved has no folder: nothing it names is copied.
    fixture.setProjectFolder(L"");
    std::vector<uint8_t> unsaved = projectBlob(project + L"logo.png", L"");
    uint8_t* unsavedAddress = unsaved.data();
    export_applet(kvl::kExportSetConfig, &fixture.record, &unsavedAddress);
    EXPECT_EQ(exportTo(out.wpath() + L"unsaved.html"), kvl::kExportOk);
    EXPECT_EQ(Settings::aconfig.LogoFile, L"");

    // What the user picks in this program is copied from wherever it is,
    // under a picture's or an audio file's name.
    std::vector<uint8_t> blob = projectBlob(privatePng, project + L"notes.mp3");
    uint8_t* address = blob.data();
    export_applet(kvl::kExportSetConfig, &fixture.record, &address);
    kvl::rememberChosenFile(privatePng);
    kvl::rememberChosenFile(project + L"notes.mp3");
    EXPECT_EQ(exportTo(out.wpath() + L"chosen.html"), kvl::kExportOk);
    EXPECT_EQ(Settings::aconfig.LogoFile, L"private.png");
    EXPECT_EQ(Settings::aconfig.SoundFile, L"notes.mp3");
    EXPECT_TRUE(exists(L"private.png"));
    EXPECT_TRUE(exists(L"notes.mp3"));
}

// A custom menu action of a project or preset runs in the published page
// when its item is clicked: the command line names every one it writes.
TEST_F(ExportRun, TheCommandLineNamesTheCustomMenuActions)
{
    Settings::initConfig();
    Settings::aconfig.contextMenu.AddContextMenu = true;
    Settings::aconfig.contextMenu.entries = {{kvl::cmFullscreen, {}, {}},
                                             {kvl::cmCustom, L"Karte", L"window.open('https://example.org/');"}};
    const uint8_t* blob = Settings::getConfigAsBinary();
    int32_t length = 0;
    std::memcpy(&length, blob, 4);
    std::vector<uint8_t> bytes(blob, blob + length);
    Settings::freeBinaryConfig();
    uint8_t* address = bytes.data();
    export_applet(kvl::kExportSetConfig, &fixture.record, &address);
    fixture.setInitialPath(out.wpath() + L"menu.html");
    ASSERT_EQ(run(kvl::kExportShowDialog), 0);
    testing::internal::CaptureStderr();
    EXPECT_EQ(run(kvl::kExportSave), kvl::kExportOk);
    const QString said = QString::fromStdString(testing::internal::GetCapturedStderr());
    EXPECT_TRUE(said.contains(QString::fromUtf8("Die Seite führt beim Klick diese eigenen Menüaktionen aus: "
                                                "\u201EKarte\u201C: window.open('https://example.org/');")))
        << said.toStdString();

    // Without the menu the action is not written, and not named.
    Settings::aconfig.contextMenu.AddContextMenu = false;
    EXPECT_TRUE(kvl::customActions(Settings::aconfig.contextMenu).empty());
}

// A title of a "<" and a million further characters is cut when the blob is
// read and its tags are removed in one pass: the export neither overflows
// the stack nor takes long. The page's title is whole up to the bound.
TEST_F(ExportRun, ALongTitleDoesNotCrashTheExport)
{
    const std::wstring title = L"<" + std::wstring(1 << 20, L'a');
    std::vector<uint8_t> blob = projectBlob(L"", L"", title);
    uint8_t* address = blob.data();
    export_applet(kvl::kExportSetConfig, &fixture.record, &address);
    ASSERT_TRUE(Settings::configFromProject);
    EXPECT_EQ(Settings::aconfig.Title.size(), kvl::kSettingsBlobMaxTitleChars);
    EXPECT_EQ(exportTo(out.wpath() + L"B.html"), kvl::kExportOk);
    const std::string page = readAll(out.wpath() + L"B.html");
    EXPECT_NE(page.find("<title><" + std::string(kvl::kSettingsBlobMaxTitleChars - 1, 'a') + "</title>"),
              std::string::npos);
}

class UrlCatcher : public QObject {
    Q_OBJECT
public:
    QList<QUrl> urls;
public slots:
    void open(const QUrl& url) { urls << url; }
};

TEST_F(ExportRun, YesOpensThePageInTheBrowser)
{
    UrlCatcher catcher;
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &catcher, "open");
    fixture.record.noDialog = 0;
    fixture.record.parentWindow = nullptr;
    // The dialog step runs without a dialog; the question box comes from the
    // write step, which is the one that asks.
    fixture.record.noDialog = 1;
    fixture.setInitialPath(out.wpath() + L"B.html");
    run(kvl::kExportShowDialog);
    fixture.record.noDialog = 0;
    QString question;
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        question = box->windowTitle();
        box->button(QMessageBox::Yes)->click();
    });
    EXPECT_EQ(run(kvl::kExportSave), kvl::kExportOk);
    EXPECT_EQ(question, "Hinweis");
    ASSERT_EQ(catcher.urls.size(), 1);
    EXPECT_EQ(catcher.urls[0], QUrl::fromLocalFile(QString::fromStdWString(out.wpath() + L"B.html")));
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
}

// Under Xvfb: ZENTREL_SCREENSHOT_DIR=<folder> grabs the write step's own
// question box with the summary of a real export into <folder>.
TEST_F(ExportRun, SummaryBoxScreenshot)
{
    const char* folder = std::getenv("ZENTREL_SCREENSHOT_DIR");
    if (!folder) GTEST_SKIP() << "no screenshot folder";
    writeBytes(program.wpath() + L"src/logo.png", 3000);
    fixture.setInitialPath(out.wpath() + L"Bergpanorama.html");
    run(kvl::kExportShowDialog);
    Settings::aconfig.LogoImage = program.wpath() + L"src/logo.png";
    kvl::rememberChosenFile(Settings::aconfig.LogoImage);
    fixture.record.noDialog = 0;
    bool grabbed = false;
    QTimer::singleShot(200, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        grabbed = box->grab().save(QString::fromLocal8Bit(folder) + "/export-summary.png");
        box->button(QMessageBox::No)->click();
    });
    EXPECT_EQ(run(kvl::kExportSave), kvl::kExportOk);
    EXPECT_TRUE(grabbed);
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

#include "ExportRunTest.moc"
