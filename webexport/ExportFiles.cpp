#include "webexport/ExportFiles.h"

#include "project/Hotspots.h"
#include "webexport/ExportHooks.h"
#include "webexport/ExportUtils.h"
#include "webexport/PAQTVRRecord.h"
#include "webexport/PresetStore.h"
#include "webexport/ViewerProperties.h"
#include "webexport/ViewerSettings.h"
#include "core/StoredFilePath.h"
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

std::vector<std::wstring>& chosenFiles()
{
    static std::vector<std::wstring> files;
    return files;
}

QString kindName(OutsideFileKind kind)
{
    switch (kind) {
    case OutsideFileKind::Logo: return qtr("Logo");
    case OutsideFileKind::Sound: return qtr("Audiodatei");
    default: return qtr("Hotspot-Bild");
    }
}

// Pictures larger than this are no logo or hotspot graphic; decoding them
// to check them would cost more memory than an export should.
constexpr qint64 kMaxPicturePixels = qint64(16384) * 16384;

// What the audio check reads: the start, and after an ID3v2 tag (which may
// hold pictures of megabytes) the first frames behind it.
constexpr qint64 kAudioProbeBytes = 64 * 1024;
// MPEG audio and ADTS are recognised only by this many frames in a row,
// each where the header before it says it begins.
constexpr int kAudioFramesInRow = 3;
// Bytes after an ID3v2 tag that may be padding before the first frame.
constexpr qint64 kAudioPaddingBytes = 4096;
// Chunks of a RIFF file looked at before its format chunk must appear.
constexpr int kWaveChunks = 64;

uint32_t be32(const unsigned char* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }
uint32_t le32(const unsigned char* p) { return uint32_t(p[3]) << 24 | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0]; }
uint16_t le16(const unsigned char* p) { return uint16_t(p[1] << 8 | p[0]); }

// The length in bytes of the MPEG audio frame whose header starts at p, or 0
// when the four bytes are no valid header (free bit rate counts as invalid:
// its frames cannot be followed).
int mpegFrameLength(const unsigned char* p)
{
    static const int kBitRates[5][16] = {
        {0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448, -1}, // MPEG-1 layer I
        {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384, -1},    // MPEG-1 layer II
        {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, -1},     // MPEG-1 layer III
        {0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256, -1},    // MPEG-2/2.5 layer I
        {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, -1}};        // MPEG-2/2.5 layers II, III
    static const int kSampleRates[4][3] = {{11025, 12000, 8000}, {0, 0, 0}, {22050, 24000, 16000}, {44100, 48000, 32000}};
    if (p[0] != 0xFF || (p[1] & 0xE0) != 0xE0) return 0;
    const int version = (p[1] >> 3) & 3, layer = (p[1] >> 1) & 3; // layer: 3 I, 2 II, 1 III
    const int rateIndex = p[2] >> 4, sampleIndex = (p[2] >> 2) & 3, padding = (p[2] >> 1) & 1;
    if (version == 1 || layer == 0 || sampleIndex == 3) return 0;
    const int table = version == 3 ? 3 - layer : (layer == 3 ? 3 : 4);
    const int kbps = kBitRates[table][rateIndex];
    const int rate = kSampleRates[version][sampleIndex];
    if (kbps <= 0 || rate == 0) return 0;
    if (layer == 3) return (12 * kbps * 1000 / rate + padding) * 4;
    const int factor = layer == 1 && version != 3 ? 72 : 144;
    return factor * kbps * 1000 / rate + padding;
}

// The length of the ADTS (AAC) frame at p, or 0.
int adtsFrameLength(const unsigned char* p, qint64 left)
{
    if (left < 7 || p[0] != 0xFF || (p[1] & 0xF6) != 0xF0 || ((p[2] >> 2) & 0x0F) >= 13) return 0;
    const int length = (p[3] & 3) << 11 | p[4] << 3 | p[5] >> 5;
    return length >= 7 ? length : 0;
}

// Frames in a row from offset at: each header valid and alike in version,
// layer and sample rate (or, for ADTS, in its fixed header bits).
bool framesInRow(const QByteArray& data, qint64 at, bool adts)
{
    const auto* b = reinterpret_cast<const unsigned char*>(data.constData());
    const qint64 size = data.size();
    unsigned char first[3] = {};
    for (int n = 0; n < kAudioFramesInRow; ++n) {
        if (at + 7 > size) return false;
        const int length = adts ? adtsFrameLength(b + at, size - at) : mpegFrameLength(b + at);
        if (length == 0) return false;
        const unsigned char fixed[3] = {b[at + 1], static_cast<unsigned char>(b[at + 2] & (adts ? 0xFC : 0x0C)),
                                        static_cast<unsigned char>(adts ? b[at + 3] & 0xC0 : 0)};
        if (n == 0) std::memcpy(first, fixed, 3);
        else if (std::memcmp(first, fixed, 3) != 0) return false;
        at += length;
    }
    return true;
}

bool isMpegAudio(QFile& file, const QByteArray& head, bool* adts)
{
    const auto* b = reinterpret_cast<const unsigned char*>(head.constData());
    qint64 start = 0;
    if (head.size() >= 10 && head.startsWith("ID3")) {
        // An ID3v2 tag: version 2 to 4, and a size of four 7-bit bytes.
        if (b[3] < 2 || b[3] > 4 || b[4] == 0xFF || (b[6] | b[7] | b[8] | b[9]) & 0x80) return false;
        start = 10 + (qint64(b[6]) << 21 | qint64(b[7]) << 14 | qint64(b[8]) << 7 | b[9]) + ((b[5] & 0x10) ? 10 : 0);
    }
    QByteArray data = head;
    if (start > 0) {
        if (!file.seek(start)) return false;
        data = file.read(kAudioProbeBytes);
    }
    const qint64 scan = start > 0 ? std::min<qint64>(kAudioPaddingBytes, data.size()) : 1;
    for (qint64 at = 0; at < scan; ++at) {
        if (uchar(data[int(at)]) != 0xFF) {
            if (start > 0 && data[int(at)] == 0) continue; // padding after the tag
            return false;
        }
        for (bool a : {false, true})
            if (framesInRow(data, at, a)) {
                *adts = a;
                return true;
            }
        return false;
    }
    return false;
}

bool isOggAudio(const QByteArray& head)
{
    const auto* b = reinterpret_cast<const unsigned char*>(head.constData());
    if (head.size() < 28 || !head.startsWith("OggS") || b[4] != 0 || !(b[5] & 0x02)) return false;
    const int payload = 27 + b[26];
    auto codec = [&](const char* magic, int length) {
        return head.size() >= payload + length && std::memcmp(b + payload, magic, size_t(length)) == 0;
    };
    return codec("\x01vorbis", 7) || codec("OpusHead", 8) || codec("\x7f" "FLAC", 5) || codec("Speex   ", 8);
}

bool isWaveAudio(const QByteArray& head)
{
    const auto* b = reinterpret_cast<const unsigned char*>(head.constData());
    if (head.size() < 12 || !head.startsWith("RIFF") || head.mid(8, 4) != "WAVE") return false;
    qint64 at = 12;
    for (int n = 0; n < kWaveChunks && at + 8 <= head.size(); ++n) {
        const uint32_t size = le32(b + at + 4);
        if (std::memcmp(b + at, "fmt ", 4) == 0) {
            if (size < 16 || at + 24 > head.size()) return false;
            const unsigned char* f = b + at + 8;
            const uint16_t format = le16(f), channels = le16(f + 2), bits = le16(f + 14);
            const uint32_t rate = le32(f + 4);
            return format != 0 && channels >= 1 && channels <= 32 && rate >= 1000 && rate <= 768000 && bits > 0;
        }
        at += 8 + qint64(size) + (size & 1);
    }
    return false;
}

bool isM4aAudio(const QByteArray& head)
{
    const auto* b = reinterpret_cast<const unsigned char*>(head.constData());
    if (head.size() < 16 || head.mid(4, 4) != "ftyp") return false;
    const uint32_t size = be32(b);
    if (size < 16 || size > uint32_t(head.size())) return false;
    auto audioBrand = [](const QByteArray& brand) {
        return brand == "M4A " || brand == "M4B " || brand == "M4P " || brand == "F4A " || brand == "F4B ";
    };
    if (audioBrand(head.mid(8, 4))) return true;
    for (uint32_t at = 16; at + 4 <= size; at += 4)
        if (audioBrand(head.mid(int(at), 4))) return true;
    return false;
}

bool isFlacAudio(const QByteArray& head)
{
    const auto* b = reinterpret_cast<const unsigned char*>(head.constData());
    // The stream marker and its first metadata block, which is always the
    // 34 bytes of stream information.
    return head.size() >= 8 && head.startsWith("fLaC") && (b[4] & 0x7F) == 0 && b[5] == 0 && b[6] == 0 && b[7] == 34;
}

// The extensions a copy may keep from its source when its content is not
// recognised (a file the user chose): only pictures and audio.
bool mediaExtension(const QString& extension)
{
    static const char* const kKnown[] = {"jpg", "jpeg", "png", "gif", "webp", "bmp", "mp3", "aac", "ogg",
                                         "oga", "opus", "wav", "m4a", "flac"};
    for (const char* known : kKnown)
        if (extension.compare(QLatin1String(known), Qt::CaseInsensitive) == 0) return true;
    return false;
}

std::wstring defaultBase(OutsideFileKind kind)
{
    switch (kind) {
    case OutsideFileKind::Logo: return L"logo";
    case OutsideFileKind::Sound: return L"sound";
    default: return L"hotspot";
    }
}

std::wstring projectFolderOfRun()
{
    return parcd && parcd->projectFolder ? std::wstring(parcd->projectFolder) : std::wstring();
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

std::wstring pictureExtension(const std::wstring& path)
{
    const QString file = toQ(path);
    const QFileInfo info(file);
    if (!info.isFile() || !info.isReadable()) return std::wstring();
    QImageReader reader(file);
    reader.setDecideFormatFromContent(true);
    const QSize size = reader.size();
    if (!reader.canRead() || !size.isValid() || qint64(size.width()) * size.height() > kMaxPicturePixels)
        return std::wstring();
    const QByteArray format = reader.format().toLower();
    // A header is easily written in front of anything: only a picture that
    // decodes whole counts.
    if (reader.read().isNull()) return std::wstring();
    if (format == "jpeg" || format == "jpg") return L"jpg";
    if (format == "png" || format == "gif" || format == "webp" || format == "bmp")
        return QString::fromLatin1(format).toStdWString();
    return std::wstring();
}

bool isReadablePicture(const std::wstring& path)
{
    return !pictureExtension(path).empty();
}

std::wstring audioExtension(const std::wstring& path)
{
    QFile file(toQ(path));
    const QFileInfo info(file.fileName());
    if (!info.isFile() || !info.isReadable() || !file.open(QIODevice::ReadOnly)) return std::wstring();
    const QByteArray head = file.read(kAudioProbeBytes);
    if (isOggAudio(head)) return L"ogg";
    if (isWaveAudio(head)) return L"wav";
    if (isM4aAudio(head)) return L"m4a";
    if (isFlacAudio(head)) return L"flac";
    bool adts = false;
    if (isMpegAudio(file, head, &adts)) return adts ? L"aac" : L"mp3";
    return std::wstring();
}

bool isAudioFile(const std::wstring& path)
{
    return !audioExtension(path).empty();
}

OutsideSource checkOutsideFile(OutsideFileKind kind, const std::wstring& path, bool storedInProject)
{
    OutsideSource result;
    if (path.empty()) return result;
    std::wstring file;
    if (storedInProject) {
        file = storedFileInsideProject(path, projectFolderOfRun());
    } else {
        const QFileInfo chosen(toQ(storedFileLocation(path, projectFolderOfRun()).empty()
                                       ? path
                                       : storedFileLocation(path, projectFolderOfRun())));
        if (chosen.isFile()) file = fromQ(chosen.canonicalFilePath());
    }
    if (file.empty()) return result;
    std::wstring extension = kind == OutsideFileKind::Sound ? audioExtension(file) : pictureExtension(file);
    if (extension.empty() && !storedInProject && kind != OutsideFileKind::HotspotPicture) {
        // The user's own choice is copied whatever it holds, but only under
        // a picture's or an audio file's name.
        const QString own = QFileInfo(toQ(file)).suffix().toLower();
        if (mediaExtension(own)) extension = fromQ(own);
    }
    if (extension.empty()) return result;
    result.file = file;
    result.extension = extension;
    return result;
}

bool mayCopyOutsideFile(OutsideFileKind kind, const std::wstring& path)
{
    const bool stored = kind == OutsideFileKind::HotspotPicture || !isChosenFile(path);
    return !checkOutsideFile(kind, path, stored).file.empty();
}

void CopyNames::reserve(const std::wstring& name)
{
    if (!name.empty()) names.push_back(toQ(name).toLower().toStdWString());
}

bool CopyNames::taken(const std::wstring& name) const
{
    const std::wstring key = toQ(name).toLower().toStdWString();
    return std::find(names.begin(), names.end(), key) != names.end();
}

std::wstring CopyNames::claim(const std::wstring& source, const std::wstring& extension, OutsideFileKind kind)
{
    // The base of the source's name, in letters, digits, "-" and "_" only:
    // the copy's name is the export's, whatever the project called it.
    QString base;
    for (const QChar ch : QFileInfo(toQ(source)).completeBaseName())
        base += ch.isLetterOrNumber() || ch == QLatin1Char('-') || ch == QLatin1Char('_') ? ch : QLatin1Char('_');
    std::wstring stem = base.isEmpty() ? defaultBase(kind) : fromQ(base);
    std::wstring name = stem + L"." + extension;
    for (int n = 2; taken(name); ++n) name = stem + L"_" + std::to_wstring(n) + L"." + extension;
    reserve(name);
    return name;
}

void CopyNames::clear()
{
    names.clear();
}

CopyNames& exportCopyNames()
{
    static CopyNames names;
    return names;
}

std::vector<OutsideFile> outsideFiles(const std::wstring& logo, const std::wstring& sound, const void* hotspots)
{
    std::vector<OutsideFile> files;
    auto add = [&files](OutsideFileKind kind, const std::wstring& path, bool stored) {
        for (const OutsideFile& f : files)
            if (f.kind == kind && f.path == path) return;
        files.push_back({kind, path, !checkOutsideFile(kind, path, stored).file.empty()});
    };
    if (!logo.empty()) add(OutsideFileKind::Logo, logo, !isChosenFile(logo));
    if (!sound.empty()) add(OutsideFileKind::Sound, sound, !isChosenFile(sound));
    if (const auto* list = static_cast<const std::vector<hotSpotv3*>*>(hotspots)) {
        // The pictures the hotspot entries copy; built-in ones (":") are the
        // program's own.
        for (const hotSpotv3* h : *list) {
            if (!h || h->outline || h->bitmapPath.empty() || h->bitmapPath[0] == L':') continue;
            if (h->type >= hsLensFlareFirst && h->type != hsSprite) continue;
            add(OutsideFileKind::HotspotPicture, h->bitmapPath, h->storedInProject);
        }
    }
    std::stable_partition(files.begin(), files.end(), [](const OutsideFile& f) { return f.copied; });
    return files;
}

std::vector<CustomAction> customActions(const _AppletContextMenu& menu)
{
    std::vector<CustomAction> actions;
    if (!menu.AddContextMenu) return actions;
    for (const _contextMenuEntry& entry : menu.entries)
        if (entry.type == cmCustom) actions.push_back({entry.caption, entry.action});
    return actions;
}

QString outsideFilesNotice(const std::vector<OutsideFile>& files, const std::vector<CustomAction>& actions)
{
    QStringList copied, refused, scripts;
    for (const OutsideFile& f : files)
        (f.copied ? copied : refused) << QStringLiteral("%1 (%2)").arg(toQ(f.path), kindName(f.kind));
    for (const CustomAction& a : actions)
        scripts << QStringLiteral("\u201E%1\u201C: %2").arg(toQ(a.caption).simplified(), toQ(a.action).simplified());
    QStringList lines;
    if (!copied.isEmpty())
        lines << qtr("Die Ausgabe kopiert diese Dateien in den Webordner: %1").arg(copied.join(QStringLiteral(", ")));
    if (!refused.isEmpty())
        lines << qtr("Nicht kopiert, da kein Bild oder keine Audiodatei aus dem Projektordner: %1")
                     .arg(refused.join(QStringLiteral(", ")));
    if (!scripts.isEmpty())
        lines << qtr("Die Seite führt beim Klick diese eigenen Menüaktionen aus: %1")
                     .arg(scripts.join(QStringLiteral("; ")));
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

namespace {

// Copies the logo or the sound when it may leave its folder, under a name
// the export chooses; a refused file is left out (empty name) and the
// export goes on.
bool copyOutsideFile(OutsideFileKind kind, const std::wstring& source, const std::wstring& resourceFolder,
                     CopyNames& names, std::wstring& copyName)
{
    copyName.clear();
    if (source.empty()) return true;
    const bool chosen = isChosenFile(source);
    const OutsideSource checked = checkOutsideFile(kind, source, !chosen);
    // A file the user chose that is gone breaks the export; one the project
    // named and that is refused is only left out.
    if (checked.file.empty()) return !chosen || QFileInfo::exists(toQ(source));
    copyName = names.claim(checked.file, checked.extension, kind);
    return copyInto(checked.file, resourceFolder + copyName);
}

} // namespace

int createAppletFiles(const std::wstring& tilesFolder, const std::wstring& pageFolder,
                      const std::wstring& resourceFolder, const std::wstring& pageName,
                      const std::wstring& paramFile, const std::wstring& controlsFile,
                      const std::wstring& tileRefPrefix, const std::wstring& paramRef)
{
    _PAQTVRRecord* record = parcd;
    _ViewerSettings& c = Settings::aconfig;
    if (record->showProgressCb) record->showProgressCb(0);

    std::wstring galleryFile = c.ExtensionJSON ? L"zentrelViewerGallery.json" : L"zentrelViewerGallery.js";
    // The export's own files keep their names: no copy may take one.
    CopyNames& names = exportCopyNames();
    names.clear();
    for (const std::wstring& own : {pageName, std::wstring(L"zentrelViewer.js"), paramFile, controlsFile,
                                    std::wstring(L"zentrelViewerGallery.json"), std::wstring(L"zentrelViewerGallery.js"),
                                    removePath(getTileFolderName(pageFolder, paramFile))})
        names.reserve(removePath(own));
    bool copied = tCopyFileW(getZentrelViewerJSPath(), pageFolder + L"zentrelViewer.js");
    copied &= copyOutsideFile(OutsideFileKind::Logo, c.LogoImage, resourceFolder, names, c.LogoFile);
    copied &= copyOutsideFile(OutsideFileKind::Sound, c.Sound, resourceFolder, names, c.SoundFile);
    if (!copied) qWarning("web export: the viewer script, logo or sound could not be copied");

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
    names.clear();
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
