// Runs the whole web export of the command line from a project's stored
// blobs: the field-of-view blob and the settings blob are restored (export
// commands 7 and 6), the dialog step takes the page without a dialog and the
// write step writes the viewer script, the logo and sound copies, the
// parameter, controls and gallery files, the tiles (a stand-in tile writer)
// and the page, into a folder in RAM. Whatever the blobs held:
// - the export succeeds, and the folder holds the export's own files and at
//   most a logo that is a picture and a sound that is an audio file (by
//   their bytes), each of which stderr names;
// - the restored view is finite, within the panel's ranges, its width
//   between its limits, and the record gets that view back;
// - the parameter and controls files parse as JSON and the view they write
//   is numbers; the page names the parameter file and its title is bounded.
// Input: one byte of flags (bit 0: keep the field-of-view blob's header as
// given), 48 bytes of field-of-view blob, then the settings blob.
// Seeds: ZENTREL_WEBEXPORT_RUN_SEEDS=<folder> fuzz_WebExportRunFuzz writes
// blobs naming a picture, an audio file, a key, a folder, a device and an
// overlong title, and ends.
#include "PanelRanges.h"
#include "webexport/ExportApplet.h"
#include "webexport/ExportFiles.h"
#include "webexport/ExportUtils.h"
#include "webexport/JsonParameters.h"
#include "webexport/PAQTVRRecord.h"
#include "webexport/SettingsBlob.h"
#include "webexport/ViewerSettings.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QCoreApplication>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using namespace kvl;

constexpr size_t kFovBytes = 48;
constexpr int kPanoramaWidth = 400;
constexpr int kPanoramaHeight = 200;
// The files the seeds name, the same for every process of a fork run.
const char* const kFilesFolder = "/dev/shm/zentrel-fuzz-webexport-files/";

std::wstring workFolder, programFolder, webFolder, noticePath;
wchar_t initialPath[kRecordPathChars];
wchar_t pagePath[kRecordPathChars];

void check(bool ok, const char* what)
{
    if (ok) return;
    std::fprintf(stderr, "WebExportRunFuzz: %s\n", what);
    std::abort();
}

QString q(const std::wstring& s) { return QString::fromStdWString(s); }

void writeFile(const QString& path, const QByteArray& bytes)
{
    QSaveFile file(path);
    if (file.open(QIODevice::WriteOnly)) {
        file.write(bytes);
        file.commit();
    }
}

QByteArray pngBytes()
{
    QImage image(4, 4, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// The application's tile writer, reduced to what the page names: the
// preview image in the tiles folder.
int writeTiles(void*, int, const wchar_t* folder, const wchar_t*, const wchar_t* base, QJsonObject& node, int width,
               int height, int, int, int, double, double, double, int, void*, int, int*, int*)
{
    check(width >= 0 && width <= kPanoramaWidth && height >= 0 && height <= kPanoramaHeight, "tile size");
    const QString tiles = q(std::wstring(folder) + base + L"_tiles/");
    QDir().mkpath(tiles);
    writeFile(tiles + q(base) + "_thumb.jpg", "thumb");
    node.insert(QStringLiteral("image"), QJsonObject{{QStringLiteral("preview"), QStringLiteral("x")}});
    return 1;
}

QJsonObject parseConfiguration(const QString& path)
{
    QFile file(path);
    check(file.open(QIODevice::ReadOnly), "a configuration file is missing");
    const QByteArray text = file.readAll();
    const QByteArray prefix(JsonParameters::kFilePrefix);
    check(text.startsWith(prefix), "a configuration file lacks its prefix");
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(text.mid(prefix.size()), &error);
    check(error.error == QJsonParseError::NoError, "a configuration file is no JSON");
    return doc.object();
}

bool viewInRange(double hfov, double hfovMin, double hfovMax, double pan, double tilt)
{
    for (double v : {hfov, hfovMin, hfovMax, pan, tilt})
        if (!std::isfinite(v)) return false;
    return hfovMin >= kPanelHfovMin && hfovMax <= kPanelHfovMax && hfovMin <= hfov && hfov <= hfovMax &&
           pan >= 0.0 && pan < kPanelPanTurn && tilt >= -kPanelTiltLimit && tilt <= kPanelTiltLimit;
}

std::vector<uint8_t> settingsBlob(const std::wstring& logo, const std::wstring& sound, const std::wstring& title)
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

void writeSeeds(const QString& folder)
{
    QDir().mkpath(folder);
    const std::wstring files = QString::fromLatin1(kFilesFolder).toStdWString();
    struct Seed {
        const char* name;
        std::wstring logo, sound, title;
        double view[5]; // hfov, hfovMax, hfovMin, pan, tilt
    };
    const double nan = std::nan("");
    const Seed seeds[] = {
        {"picture-and-wave", files + L"logo.png", files + L"sound.wav", L"Berg", {70, 120, 10, 33, -5}},
        {"key-and-settings", files + L"key.txt", files + L"Zentrel.INIq", L"<b>x</b>", {nan, nan, nan, nan, nan}},
        {"etc", L"/etc/passwd", L"/etc/hostname", L"", {1e300, -1e300, 1e300, -1e300, 1e300}},
        {"folder-and-device", files, L"/dev/zero", L"", {0, 0, 0, 0, 0}},
        {"long-title", L"", L"", L"<" + std::wstring(40000, L'a'), {50, 10, 120, -30, 0}},
    };
    for (const Seed& s : seeds) {
        QByteArray bytes(1, '\0');
        QByteArray fov(int(kFovBytes), '\0');
        const int32_t length = int32_t(kFovBytes);
        std::memcpy(fov.data(), &length, 4);
        std::memcpy(fov.data() + 8, s.view, 40);
        bytes += fov;
        const std::vector<uint8_t> blob = settingsBlob(s.logo, s.sound, s.title);
        bytes += QByteArray(reinterpret_cast<const char*>(blob.data()), int(blob.size()));
        writeFile(folder + "/" + s.name, bytes);
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    static QCoreApplication app(*argc, *argv);
    // The outside files the seeds name.
    QDir().mkpath(kFilesFolder);
    writeFile(QString::fromLatin1(kFilesFolder) + "logo.png", pngBytes());
    writeFile(QString::fromLatin1(kFilesFolder) + "sound.wav", QByteArray("RIFF\x24\0\0\0WAVEfmt ", 16));
    writeFile(QString::fromLatin1(kFilesFolder) + "key.txt", "-----BEGIN OPENSSH PRIVATE KEY-----\n");
    writeFile(QString::fromLatin1(kFilesFolder) + "Zentrel.INIq", "[Maps]\nGAPIKey=0123456789\n");
    if (const char* seeds = std::getenv("ZENTREL_WEBEXPORT_RUN_SEEDS")) {
        writeSeeds(QString::fromLocal8Bit(seeds));
        std::exit(0);
    }

    std::string path = "/dev/shm/zentrel-fuzz-webexport-XXXXXX";
    check(mkdtemp(path.data()) != nullptr, "no folder in /dev/shm");
    workFolder = QString::fromStdString(path + "/").toStdWString();
    programFolder = workFolder + L"program/";
    webFolder = workFolder + L"web/";
    noticePath = workFolder + L"stderr.txt";
    QDir().mkpath(q(programFolder + L"ZentrelViewer"));
    writeFile(q(programFolder + L"ZentrelViewer/zentrelViewer.js"), "// viewer\n");
    std::atexit([] { QDir(q(workFolder)).removeRecursively(); });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 + kFovBytes + 8) return 0;
    const bool rawFovHeader = (data[0] & 1) != 0;
    std::vector<uint8_t> fov(data + 1, data + 1 + kFovBytes);
    if (!rawFovHeader) {
        const int32_t length = int32_t(kFovBytes), version = kFovBlobVersion;
        std::memcpy(fov.data(), &length, 4);
        std::memcpy(fov.data() + 4, &version, 4);
    }
    // The project reader hands over a settings blob exactly as long as its
    // length field says.
    std::vector<uint8_t> settings(data + 1 + kFovBytes, data + size);
    int32_t length = 0;
    std::memcpy(&length, settings.data(), 4);
    if (length < 8 || size_t(length) > settings.size()) {
        length = int32_t(settings.size());
        std::memcpy(settings.data(), &length, 4);
    }
    settings.resize(size_t(length));

    QDir(q(webFolder)).removeRecursively();
    QDir().mkpath(q(webFolder));

    _PAQTVRRecord record{};
    std::memset(&record, 0, sizeof(record));
    record.width = kPanoramaWidth;
    record.height = kPanoramaHeight;
    record.panEnd = 360.0;
    record.tiltMin = -90.0;
    record.tiltMax = 90.0;
    record.spherical = 1;
    record.closed360 = 1;
    record.viewHfovMin = 5.0;
    record.viewHfovMax = 165.0;
    record.jpegQuality = 80;
    record.pageFullWindow = 1;
    record.noDialog = 1;
    record.image = &record; // any picture: the tile writer only names it
    record.writeTiledImageDataCb = writeTiles;
    record.programFolder = programFolder.c_str();
    record.initialPath = initialPath;
    record.pagePath = pagePath;
    const std::wstring page = webFolder + L"pano.html";
    std::wcsncpy(initialPath, page.c_str(), kRecordPathChars - 1);
    pagePath[0] = 0;

    uint8_t* blob = fov.data();
    export_applet(kExportSetFov, &record, &blob);
    blob = settings.data();
    export_applet(kExportSetConfig, &record, &blob);
    if (Settings::configFromProject) check(fuzzpanel::inPanelRanges(Settings::aconfig), "settings outside the panel");
    check(Settings::aconfig.Title.size() <= kSettingsBlobMaxTitleChars, "title not bounded");
    if (Settings::fovFromProject) {
        const _FovSettings& f = Settings::fovconfig;
        check(viewInRange(f.hfov, f.hfovMin, f.hfovMax, f.pan, f.tilt), "restored view outside the panel");
    }

    int64_t io = -1;
    export_applet(kExportShowDialog, &record, &io);
    // The write step's stderr, kept to be read.
    std::fflush(stderr);
    const int savedStderr = dup(2);
    const int notice = open(QFile::encodeName(q(noticePath)).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(notice, 2);
    io = -1;
    export_applet(kExportSave, &record, &io);
    std::fflush(stderr);
    dup2(savedStderr, 2);
    close(savedStderr);
    close(notice);
    check(io == kExportOk, "the export failed");
    check(std::wstring(pagePath) == page, "the written page is not reported");
    check(viewInRange(record.viewHfov, record.viewHfovMin, record.viewHfovMax, record.viewPan, record.viewTilt),
          "the record gets a view outside the panel");

    QFile noticeFile(q(noticePath));
    noticeFile.open(QIODevice::ReadOnly);
    const QString said = QString::fromUtf8(noticeFile.readAll());

    const _ViewerSettings& c = Settings::aconfig;
    const bool json = c.ExtensionJSON;
    const QString extension = json ? ".json" : ".js";
    QStringList expected = {"pano.html", "pano" + extension, "pano_controls" + extension, "pano_tiles",
                            "zentrelViewer.js"};
    // The gallery file is written only with a gallery.
    const QString gallery = json ? "zentrelViewerGallery.json" : "zentrelViewerGallery.js";
    if (QFile::exists(q(webFolder) + gallery)) expected << gallery;
    // The copies: only of a picture and an audio file, and named on stderr.
    struct Copy {
        const std::wstring& name;
        const std::wstring& source;
    };
    for (const Copy& copy : {Copy{c.LogoFile, c.LogoImage}, Copy{c.SoundFile, c.Sound}}) {
        if (copy.name.empty()) continue;
        const std::wstring copied = webFolder + copy.name;
        check(isReadablePicture(copied) || isAudioFile(copied), "a copy is neither picture nor audio");
        check(isReadablePicture(copy.source) || isAudioFile(copy.source), "a copied source is neither");
        check(said.contains(q(copy.source)), "stderr does not name a copied file");
        expected << q(copy.name);
    }
    QStringList found = QDir(q(webFolder)).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    found.sort();
    expected.removeDuplicates();
    expected.sort();
    if (found != expected)
        std::fprintf(stderr, "found: %s\nexpected: %s\n", qPrintable(found.join(' ')), qPrintable(expected.join(' ')));
    check(found == expected, "the web folder holds other files");

    const QJsonObject params = parseConfiguration(q(webFolder) + "pano" + extension);
    parseConfiguration(q(webFolder) + "pano_controls" + extension);
    const QJsonObject viewer = params.value(QStringLiteral("zentrelViewer")).toObject();
    const QJsonObject view = viewer.value(QStringLiteral("node")).toObject().value(QStringLiteral("view")).toObject();
    for (const char* key : {"pan", "tilt", "hfov"})
        if (view.contains(QLatin1String(key))) check(view.value(QLatin1String(key)).isDouble(), "a view value is no number");

    QFile html(q(page));
    check(html.open(QIODevice::ReadOnly), "no page");
    const QByteArray text = html.readAll();
    check(text.contains("\"pano" + extension.toLatin1() + "\""), "the page does not name its parameter file");
    const int open = text.indexOf("<title>"), close = text.indexOf("</title>");
    check(open >= 0 && close > open, "the page has no title");
    check(close - open - 7 <= int(kSettingsBlobMaxTitleChars) * 4, "the page's title is not bounded");
    return 0;
}
