#include "webexport/ExportFiles.h"

#include "project/Hotspots.h"
#include "webexport/ExportHooks.h"
#include "webexport/ExportUtils.h"
#include "webexport/PAQTVRRecord.h"
#include "webexport/PresetStore.h"
#include "webexport/ViewerProperties.h"
#include "webexport/ViewerSettings.h"
#include "widgets/PlainMessageBox.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QMessageBox>
#include <QStringList>
#include <QtGlobal>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace kvl {

namespace {

const char* const kFullWindowPage =
    "<!DOCTYPE HTML>\n"
    "  \t   <html><head>\n"
    "\t    <meta http-equiv=\"content-type\" content=\"text/html; charset=UTF-8\">\n"
    "\t\t<meta property=\"og:image\" content=\"%s\">\n"
    "\t\t<title>%s</title>\n"
    "\t\t</head>\n"
    "\t\t<body>\n"
    "\t\t\t \t<div align=\"center\" style=\"height: 100%%; overflow:hidden;\">\n"
    "\t\t\t\t<noscript><div style=\"color: red; width: 30%%; border: 1px solid red; padding: 4px; font-family: "
    "sans-serif;\">ERROR: Your web browser must have JavaScript enabled to show this panorama.</div></noscript>\n"
    "\t\t\t\t<div id=\"zentrelViewerID\" style=\"position: absolute; left: 0px; top: 0px; width: 100%% ; height: "
    "100%% ;\"></div>\n"
    "\t\t\t\t<script type=\"text/javascript\" src=\"zentrelViewer.js\"></script>\n"
    "\t\t\t\t<script type=\"text/javascript\">zentrelViewer.insert(\"zentrelViewerID\",\"%s\",{%s});</script>\n"
    "\t\t\t</div>\n"
    "\t\t</body></html>\n";

const char* const kBlockPage =
    "<!DOCTYPE HTML>\n"
    "  \t\t   <html><head>\n"
    "\t\t    <meta http-equiv=\"content-type\" content=\"text/html; charset=UTF-8\">\n"
    "\t\t\t<meta property=\"og:image\" content=\"%s\">\n"
    "\t\t\t<title>%s</title>\n"
    "\t\t\t</head>\n"
    "\t\t\t<body style=\"margin: 0px;\">\n"
    "\t\t\t\t<div align=\"center\" style=\"margin: 0 auto; width: %d%s; height: %d%s;\">\n"
    "\t\t\t\t<noscript><div style=\"color: red; width: 30%%; border: 1px solid red; padding: 4px; font-family: "
    "sans-serif;\">ERROR: Your web browser must have JavaScript enabled to show this panorama.</div></noscript>\n"
    "\t\t\t\t<div id=\"zentrelViewerID\" style=\"position: relative; margin: auto; padding: 0px; left: 0px; top: "
    "0px; width: 100%%; height: 100%%;\"></div>\n"
    "\t\t\t\t<script type=\"text/javascript\" src=\"zentrelViewer.js\"></script>\n"
    "\t\t\t\t<script type=\"text/javascript\">zentrelViewer.insert(\"zentrelViewerID\",\"%s\",{%s});</script>\n"
    "\t\t\t\t</div>\n"
    "\t\t\t</body></html>\n";

QString qtr(const char* text)
{
    return QCoreApplication::translate("QObject", text);
}

// Replaces every "from" by "to" in one pass.
std::string replaced(const std::string& text, const std::string& from, const std::string& to)
{
    std::string out;
    size_t start = 0;
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, start)) {
        out.append(text, start, at - start);
        out += to;
        start = at + from.size();
    }
    out.append(text, start, std::string::npos);
    return out;
}

// Copies a file that the export needs; a missing source or a failed copy
// breaks the export.
bool copyInto(const std::wstring& source, const std::wstring& target)
{
    return FileExists(toQ(source)) && tCopyFileW(source, target);
}

// Copies the logo or the sound when it may leave its folder and names the
// copy; a refused file is left out (empty name) and the export goes on.
bool copyOutsideFile(OutsideFileKind kind, const std::wstring& source, const std::wstring& resourceFolder,
                     std::wstring& copyName)
{
    copyName.clear();
    if (source.empty() || !mayCopyOutsideFile(kind, source)) return true;
    copyName = ExtractFileName(source);
    return copyInto(source, resourceFolder + copyName);
}

std::vector<std::wstring>& chosenFiles()
{
    static std::vector<std::wstring> files;
    return files;
}

// The bytes an audio header check looks at.
constexpr qint64 kAudioHeaderBytes = 12;

bool plainFile(const QString& path)
{
    const QFileInfo info(path);
    return info.isFile() && info.isReadable();
}

QString kindName(OutsideFileKind kind)
{
    switch (kind) {
    case OutsideFileKind::Logo: return qtr("Logo");
    case OutsideFileKind::Sound: return qtr("Audiodatei");
    default: return qtr("Hotspot-Bild");
    }
}

} // namespace

void rememberChosenFile(const std::wstring& path)
{
    if (path.empty() || isChosenFile(path)) return;
    chosenFiles().push_back(path);
}

bool isChosenFile(const std::wstring& path)
{
    const std::vector<std::wstring>& files = chosenFiles();
    return std::find(files.begin(), files.end(), path) != files.end();
}

bool isReadablePicture(const std::wstring& path)
{
    const QString file = toQ(path);
    if (!plainFile(file)) return false;
    QImageReader reader(file);
    reader.setDecideFormatFromContent(true);
    return reader.canRead();
}

bool hasAudioHeader(const std::wstring& path)
{
    QFile file(toQ(path));
    if (!plainFile(file.fileName()) || !file.open(QIODevice::ReadOnly)) return false;
    const QByteArray head = file.read(kAudioHeaderBytes);
    if (head.size() < 4) return false;
    const auto* b = reinterpret_cast<const unsigned char*>(head.constData());
    auto starts = [&head](const char* magic, int at = 0) {
        return head.size() >= at + int(std::strlen(magic)) && head.mid(at, int(std::strlen(magic))) == magic;
    };
    if (starts("ID3") || starts("OggS") || starts("fLaC") || starts("ADIF")) return true;
    if (starts("RIFF") && starts("WAVE", 8)) return true;
    if (starts("ftyp", 4)) return true; // MP4 and M4A audio
    // An MPEG audio frame (MP3 without tag, AAC in ADTS): eleven sync bits,
    // a layer, a bit rate and a sample rate that exist.
    if (b[0] == 0xFF && (b[1] & 0xE0) == 0xE0) {
        const bool adts = (b[1] & 0x06) == 0;
        if (adts) return (b[1] & 0xF0) == 0xF0 && ((b[2] >> 2) & 0x0F) < 13;
        return (b[1] & 0x18) != 0x08 && (b[2] >> 4) != 0x0F && (b[2] >> 4) != 0 && ((b[2] >> 2) & 3) != 3;
    }
    return false;
}

bool mayCopyOutsideFile(OutsideFileKind kind, const std::wstring& path)
{
    if (path.empty()) return false;
    if (kind != OutsideFileKind::HotspotPicture && isChosenFile(path)) return true;
    return kind == OutsideFileKind::Sound ? hasAudioHeader(path) : isReadablePicture(path);
}

std::vector<OutsideFile> outsideFiles(const std::wstring& logo, const std::wstring& sound, const void* hotspots)
{
    std::vector<OutsideFile> files;
    auto add = [&files](OutsideFileKind kind, const std::wstring& path) {
        for (const OutsideFile& f : files)
            if (f.kind == kind && f.path == path) return;
        files.push_back({kind, path, mayCopyOutsideFile(kind, path)});
    };
    if (!logo.empty()) add(OutsideFileKind::Logo, logo);
    if (!sound.empty()) add(OutsideFileKind::Sound, sound);
    if (const auto* list = static_cast<const std::vector<hotSpotv3*>*>(hotspots)) {
        // The pictures the hotspot entries copy; built-in ones (":") are the
        // program's own.
        for (const hotSpotv3* h : *list) {
            if (!h || h->outline || h->bitmapPath.empty() || h->bitmapPath[0] == L':') continue;
            if (h->type >= hsLensFlareFirst && h->type != hsSprite) continue;
            add(OutsideFileKind::HotspotPicture, h->bitmapPath);
        }
    }
    std::stable_partition(files.begin(), files.end(), [](const OutsideFile& f) { return f.copied; });
    return files;
}

QString outsideFilesNotice(const std::vector<OutsideFile>& files)
{
    QStringList copied, refused;
    for (const OutsideFile& f : files)
        (f.copied ? copied : refused) << QStringLiteral("%1 (%2)").arg(toQ(f.path), kindName(f.kind));
    QStringList lines;
    if (!copied.isEmpty())
        lines << qtr("Die Ausgabe kopiert diese Dateien in den Webordner: %1").arg(copied.join(QStringLiteral(", ")));
    if (!refused.isEmpty())
        lines << qtr("Nicht kopiert, da weder Bild noch Audiodatei: %1").arg(refused.join(QStringLiteral(", ")));
    return lines.join(QLatin1Char('\n'));
}

std::string escapeScriptString(const std::string& text)
{
    std::string s = replaced(text, "\\", "\\\\");
    s = replaced(s, "\"", "\\\"");
    return replaced(s, "</", "<\\/");
}

std::string escapeAttribute(const std::string& text)
{
    return replaced(replaced(text, "&", "&amp;"), "\"", "&quot;");
}

int createAppletFiles(const std::wstring& tilesFolder, const std::wstring& pageFolder,
                      const std::wstring& resourceFolder, const std::wstring& pageName,
                      const std::wstring& paramFile, const std::wstring& controlsFile,
                      const std::wstring& tileRefPrefix, const std::wstring& paramRef)
{
    _PAQTVRRecord* record = parcd;
    _ViewerSettings& c = Settings::aconfig;
    if (record->showProgressCb) record->showProgressCb(0);

    bool copied = tCopyFileW(getZentrelViewerJSPath(), pageFolder + L"zentrelViewer.js");
    copied &= copyOutsideFile(OutsideFileKind::Logo, c.LogoImage, resourceFolder, c.LogoFile);
    copied &= copyOutsideFile(OutsideFileKind::Sound, c.Sound, resourceFolder, c.SoundFile);
    if (!copied) qWarning("web export: the viewer script, logo or sound could not be copied");

    std::wstring galleryFile = c.ExtensionJSON ? L"zentrelViewerGallery.json" : L"zentrelViewerGallery.js";
    int result = kExportWriteFailed;
    ConfigurationWriter* writer = exportHooks().configuration;
    if (!writer) {
        qWarning("web export: no configuration writer is wired; nothing can be exported");
    } else if (copied && writer->createJSONandImageData(tilesFolder, pageFolder, resourceFolder, tileRefPrefix,
                                                         paramFile, controlsFile, std::wstring(), galleryFile,
                                                         record, viewerProps) != 0) {
        result = createHtml(pageFolder + pageName, paramFile, paramRef, *record) == 1 ? kExportOk
                                                                                       : kExportWriteFailed;
    }
    if (record->closeProgressCb) record->closeProgressCb();
    return result;
}

int createHtml(const std::wstring& pagePath, const std::wstring& paramFile, const std::wstring& paramRef,
               const _PAQTVRRecord& record)
{
    QFile page(toQ(pagePath));
    if (!page.open(QIODevice::WriteOnly | QIODevice::Truncate)) return 0;

    std::string base = wstringToUtf8(changeFileType(removePath(paramFile), std::wstring()));
    std::string preview = escapeAttribute(base + "_tiles/" + base + "_thumb.jpg");
    std::string title = removeTags(wstringToUtf8(Settings::aconfig.Title));
    std::string reference = escapeScriptString(wstringToUtf8(paramRef));
    const char* options = Settings::aconfig.ShowWebGLWarning
                              ? "viewport_fit_cover"
                              : "html5:\"viewport_fit_cover|disable_webgl_warning\"";
    // The templates are printf formats; the texts go in afterwards in one
    // pass, so that a "%" in a title or name stays text.
    QString text;
    if (record.pageFullWindow != 0) {
        text = QString::asprintf(kFullWindowPage, "%1", "%2", "%3", "%4");
    } else {
        bool percent = record.pageInPercent != 0;
        text = QString::asprintf(kBlockPage, "%1", "%2", percent ? record.pageWidthPct : record.pageWidthPx,
                                 percent ? "%" : "px", percent ? record.pageHeightPct : record.pageHeightPx,
                                 percent ? "vh" : "px", "%3", "%4");
    }
    QString filled = text.arg(QString::fromStdString(preview), QString::fromStdString(title),
                                                 QString::fromStdString(reference), QString::fromLatin1(options));
    QByteArray bytes = filled.toUtf8();
    bool ok = page.write(bytes) == bytes.size();
    ok &= page.flush();
    page.close();
    return ok && page.error() == QFileDevice::NoError ? 1 : 0;
}

ExportFileNames createFileNames(const std::wstring& baseName, const std::wstring& extension)
{
    std::wstring name = ExtractFileName(baseName);
    return {name + L".html", name + extension, name + L"_controls" + extension};
}

std::wstring getTileFolderName(const std::wstring& folder, const std::wstring& fileName)
{
    std::wstring result = getPath(folder);
    addSeparator(result);
    return result + changeFileType(removePath(fileName), std::wstring()) + L"_tiles";
}

uint64_t sizeOfFilesInDirectory(const std::wstring& folder)
{
    QDir dir(toQ(folder));
    if (!dir.exists()) return 0;
    uint64_t sum = 0;
    const QFileInfoList files = dir.entryInfoList(QDir::Files | QDir::NoSymLinks, QDir::Unsorted);
    for (const QFileInfo& file : files) sum += uint64_t(file.size());
    return sum;
}

int64_t fileSize(const std::wstring& path)
{
    QFileInfo info(toQ(path));
    return info.exists() ? int64_t(info.size()) : 0;
}

bool isWritable(const std::wstring& path, QWidget* parent)
{
    QFile file(toQ(path));
    // The test must not leave an empty page behind when the export then
    // fails: a file that was not there before goes again.
    const bool existed = QFileInfo::exists(file.fileName());
    if (file.open(QIODevice::ReadWrite)) {
        file.close();
        if (!existed) file.remove();
        return true;
    }
    if (parent) {
        QString message = qtr("Die Datei %ls kann nicht geschrieben werden!");
        message.replace(QLatin1String("%ls"), toQ(path));
        PlainMessageBox::critical(parent, qtr("Fehler"), message, QMessageBox::Ok);
    }
    return false;
}

std::wstring getZentrelViewerJSPath()
{
    std::wstring folder = parcd && parcd->programFolder ? std::wstring(parcd->programFolder) : std::wstring();
    return folder + L"ZentrelViewer" + L"/" + L"zentrelViewer.js";
}

std::wstring getControlsTemplatePath()
{
    return std::wstring();
}

std::string removeTags(const std::string& text)
{
    // A tag is "<", at least one character other than ">", and ">": what
    // follows a "<" up to the next ">" goes. Once no ">" is left, the rest
    // stays as it is, so a title of a million "<" is one pass too.
    std::string out;
    out.reserve(text.size());
    size_t at = 0;
    while (at < text.size()) {
        const size_t open = text.find('<', at);
        if (open == std::string::npos) break;
        const size_t close = text.find('>', open + 1);
        if (close == std::string::npos) break;
        if (close == open + 1) { // "<>" is no tag
            out.append(text, at, close + 1 - at);
        } else {
            out.append(text, at, open - at);
        }
        at = close + 1;
    }
    if (at < text.size()) out.append(text, at, std::string::npos);
    return out;
}

} // namespace kvl
