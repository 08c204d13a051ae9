#include "webexport/ExportFiles.h"

#include "webexport/ExportHooks.h"
#include "webexport/ExportUtils.h"
#include "webexport/PAQTVRRecord.h"
#include "webexport/PresetStore.h"
#include "webexport/ViewerProperties.h"
#include "webexport/ViewerSettings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QtGlobal>

#include <cstdio>
#include <regex>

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

QString tr(const char* text)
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

} // namespace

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
    c.LogoFile = c.LogoImage.empty() ? std::wstring() : ExtractFileName(c.LogoImage);
    if (!c.LogoImage.empty()) copied &= copyInto(c.LogoImage, resourceFolder + c.LogoFile);
    c.SoundFile = c.Sound.empty() ? std::wstring() : ExtractFileName(c.Sound);
    if (!c.Sound.empty()) copied &= copyInto(c.Sound, resourceFolder + c.SoundFile);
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
        QString message = tr("Die Datei %ls kann nicht geschrieben werden!");
        message.replace(QLatin1String("%ls"), toQ(path));
        QMessageBox::critical(parent, tr("Fehler"), message, QMessageBox::Ok);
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
    if (text.empty()) return text;
    static const std::regex tag("<[^>]+>", std::regex::ECMAScript);
    return std::regex_replace(text, tag, "");
}

} // namespace kvl
