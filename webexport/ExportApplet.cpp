#include "webexport/ExportApplet.h"

#include "webexport/ExportFiles.h"
#include "webexport/ExportHooks.h"
#include "webexport/ExportStaging.h"
#include "webexport/ExportUtils.h"
#include "webexport/JsonParameters.h"
#include "webexport/PAQTVRRecord.h"
#include "webexport/PresetStore.h"
#include "webexport/ViewerProperties.h"
#include "webexport/ViewerElementsImpl.h"
#include "webexport/ViewerSettings.h"
#include "widgets/PlainMessageBox.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QMessageBox>
#include <QUrl>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace kvl {

namespace {

// The page and parameter file count as at least one KB in the summary.
constexpr int64_t kMinListedBytes = 1024;

QString qtr(const char* text)
{
    return QCoreApplication::translate("QObject", text);
}

// Copies a zero-terminated path into one of the record's buffers.
void copyToRecordBuffer(wchar_t* buffer, const std::wstring& path)
{
    if (!buffer) return;
    size_t n = std::min(path.size(), kRecordPathChars - 1);
    std::wmemcpy(buffer, path.c_str(), n);
    buffer[n] = 0;
}

// The record's initial path, read no further than its buffer.
std::wstring recordPath(const wchar_t* buffer)
{
    if (!buffer) return std::wstring();
    size_t n = 0;
    while (n < kRecordPathChars && buffer[n]) ++n;
    return std::wstring(buffer, n);
}

QString summaryLine(const QString& name, int64_t kilobytes)
{
    QString line = qtr("            (%d KB)\n");
    line.replace(QLatin1String("%d"), QString::number(kilobytes));
    return name + line;
}

} // namespace

ExportHooks& exportHooks()
{
    static ExportHooks hooks;
    return hooks;
}

namespace {

// The parameter, controls and gallery files, and through the record the tiles.
class JsonConfigurationWriter : public ConfigurationWriter {
public:
    int createJSONandImageData(const std::wstring& tilesFolder, const std::wstring& pageFolder,
                               const std::wstring& resourceFolder, const std::wstring& tileRefPrefix,
                               const std::wstring& paramFile, const std::wstring& controlsFile,
                               const std::wstring& unused, const std::wstring& galleryFile, _PAQTVRRecord* record,
                               ViewerProperties& props) override
    {
        return JsonParameters::createJSONandImageData(tilesFolder.c_str(), pageFolder.c_str(),
                                                      resourceFolder.c_str(), tileRefPrefix.c_str(),
                                                      paramFile.c_str(), controlsFile.c_str(), unused.c_str(),
                                                      galleryFile.c_str(), record, props);
    }
};

} // namespace

void wireExportHooks()
{
    exportHooks().dialog = mainDialogRunner();
    // A configuration writer or viewer elements that are already set (a
    // test's stand-ins) are kept.
    static JsonConfigurationWriter configurationWriter;
    if (!exportHooks().configuration) exportHooks().configuration = &configurationWriter;
    static ViewerElementsImpl viewerElements;
    if (!exportHooks().elements) exportHooks().elements = &viewerElements;
}

int showDialog(_PAQTVRRecord* record)
{
    ViewerProperties& props = viewerProps;
    props.accepted = false;
    Settings::init(record);
    props.imageWidth = record->width;
    props.imageHeight = record->height;
    props.viewType = 0;
    props.planetSize = 0;
    std::fill(std::begin(props.rectWidth), std::end(props.rectWidth), 0);
    std::fill(std::begin(props.rectHeight), std::end(props.rectHeight), 0);
    props.reservedFlags = 0;

    std::wstring path;
    if (record->noDialog != 0) {
        path = recordPath(record->initialPath);
    } else {
        ExportDialog* dialog = exportHooks().dialog;
        if (!dialog) qWarning("web export: no export dialog is wired");
        std::wstring chosen;
        if (!dialog || !dialog->run(record->parentWindow, recordPath(record->initialPath), props, chosen)) {
            if (record->initialPath) record->initialPath[0] = 0;
            return 0;
        }
        path = chosen;
    }

    // The export goes where the page was chosen and is reported under that
    // name: a page in the root folder lives in "/" (which the path helpers,
    // made for names below a folder, would lose), and a relative path is
    // taken from the process's current folder once, here.
    if (!path.empty() && path[0] != L'/') path = fromQ(QDir::current().absoluteFilePath(toQ(path)));
    const size_t slash = path.rfind(L'/');
    std::wstring folder = slash == 0 ? std::wstring(L"/") : getPath(path);
    addSeparator(folder);
    std::wstring base = changeFileType(path.substr(slash + 1), std::wstring());
    // Every path the run writes into the record must fit its buffers: the
    // page itself and the written page (folder + base + ".html").
    size_t longest = std::max(path.size(), folder.size() + base.size() + 5);
    if (path.empty() || longest >= kRecordPathChars) {
        if (!path.empty()) qWarning("web export: the page path is too long");
        if (record->initialPath) record->initialPath[0] = 0;
        return 0;
    }
    props.pagePath = path;
    props.tilesFolder = props.resourceFolder = props.pageFolder = folder;
    props.baseName = base;
    props.paramRefPrefix.clear();
    props.tileRefPrefix.clear();
    props.accepted = true;
    copyToRecordBuffer(record->pagePath, path);
    if (record->initialPath) record->initialPath[0] = 0;
    return 0;
}

ExportSummary exportSummary(const std::wstring& folder, const std::wstring& pageName, const std::wstring& paramFile,
                            const std::wstring& controlsFile)
{
    const _ViewerSettings& c = Settings::aconfig;
    int64_t script = fileSize(folder + L"zentrelViewer.js");
    int64_t page = std::max(fileSize(folder + pageName), kMinListedBytes);
    int64_t params = std::max(fileSize(folder + paramFile), kMinListedBytes);
    int64_t controls = controlsFile.empty() ? 0 : fileSize(folder + controlsFile);
    int64_t logo = c.LogoFile.empty() ? 0 : fileSize(c.LogoImage);
    int64_t sound = c.SoundFile.empty() ? 0 : fileSize(c.Sound);
    int64_t tiles = int64_t(sizeOfFilesInDirectory(getTileFolderName(folder, paramFile)));

    // Every file the page needs is named as it lies in the folder.
    ExportSummary summary;
    auto add = [&summary](const QString& name, int64_t bytes) {
        summary.rows.push_back({name, bytes / 1024});
        summary.list += summaryLine(name, bytes / 1024);
    };
    add(QStringLiteral("zentrelViewer.js"), script);
    add(toQ(pageName), page);
    add(toQ(paramFile), params);
    if (!controlsFile.empty()) add(toQ(controlsFile), controls);
    if (!c.LogoFile.empty()) add(toQ(c.LogoFile), logo);
    if (!c.SoundFile.empty()) add(toQ(c.SoundFile), sound);
    add(qtr("Bilddaten: "), tiles);
    summary.totalKB = (script + page + params + controls + logo + sound + tiles) / 1024;

    const QString message = qtr("Die Dateien für das interaktive Panorama/Zoom-Bild wurden erfolgreich gespeichert!\n"
                                "Im Ordner %ls wurden folgende Dateien erstellt:\n%lsGesamtgröße der Dateien: %d KB\n\n"
                                "Jetzt im Browser anzeigen?");
    // The list as a table: names in one column, sizes right-aligned in the
    // next, whatever the font. Names are text, never markup.
    QString size = qtr("            (%d KB)\n").trimmed();
    QString table = QStringLiteral("<table cellspacing=\"0\" cellpadding=\"1\">");
    for (const ExportSummary::Row& row : summary.rows) {
        QString shown = size;
        shown.replace(QLatin1String("%d"), QString::number(row.kilobytes));
        table += QStringLiteral("<tr><td>%1</td><td width=\"16\"></td><td align=\"right\">%2</td></tr>")
                     .arg(row.name.toHtmlEscaped(), shown.toHtmlEscaped());
    }
    table += QStringLiteral("</table>");
    // One pass over the placeholders, so that a "%" in a name stays text.
    QString filled, rich;
    const QString values[] = {toQ(folder), summary.list, QString::number(summary.totalKB)};
    const QString richValues[] = {toQ(folder).toHtmlEscaped(), table, QString::number(summary.totalKB)};
    int next = 0;
    for (int i = 0; i < message.size(); ++i) {
        if (next < 2 && message.midRef(i, 3) == QLatin1String("%ls")) {
            filled += values[next];
            rich += richValues[next++];
            i += 2;
        } else if (next == 2 && message.midRef(i, 2) == QLatin1String("%d")) {
            filled += values[next];
            rich += richValues[next++];
            i += 1;
        } else {
            filled += message[i];
            rich += message[i] == QLatin1Char('\n') ? QStringLiteral("<br>") : QString(message[i]).toHtmlEscaped();
        }
    }
    summary.message = filled;
    // The table is a block of its own: the line break before it would
    // leave an empty line.
    rich.replace(QStringLiteral("<br><table"), QStringLiteral("<table"));
    summary.richMessage = QStringLiteral("<p>") + rich + QStringLiteral("</p>");
    return summary;
}

int executeSave(_PAQTVRRecord* record)
{
    ViewerProperties& props = viewerProps;
    if (!props.accepted) return kExportOk;
    props.accepted = false;

    if (!FileExists(toQ(getZentrelViewerJSPath()))) return kExportViewerMissing;

    std::wstring folder = ExtractFilePath(props.pagePath);
    addSeparator(folder);
    std::wstring extension = Settings::aconfig.ExtensionJSON ? L".json" : L".js";
    ExportFileNames names = createFileNames(props.baseName, extension);
    if (!isWritable(props.pageFolder + names.page, record->parentWindow)) return kExportPageNotWritable;

    if (Settings::fovconfig.hfov == 0.0) Settings::initFov();
    // Everything is written beside the target and put in place only when
    // every file was written: a failed export leaves the earlier one whole.
    // The three folders are the page's folder (showDialog), so one staging
    // folder stands for all of them.
    if (record->noDialog != 0) {
        // Without a dialog that shows them, the command line says on stderr
        // which files from elsewhere go into the web folder and which not,
        // and which custom menu actions the page will run.
        const QString notice =
            outsideFilesNotice(outsideFiles(Settings::aconfig.LogoImage, Settings::aconfig.Sound, record->hotspots),
                               customActions(Settings::aconfig.contextMenu));
        if (!notice.isEmpty()) {
            const QByteArray bytes = notice.toUtf8() + '\n';
            std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stderr);
            std::fflush(stderr);
        }
    }
    ExportStaging staging(props.pageFolder, props.baseName);
    if (!staging.create()) return kExportWriteFailed;
    const std::wstring& staged = staging.folder();
    if (createAppletFiles(staged, staged, staged, names.page, names.parameters, names.controls,
                          props.tileRefPrefix, props.paramRefPrefix + names.parameters) != kExportOk ||
        !staging.publish())
        return kExportWriteFailed;

    copyToRecordBuffer(record->pagePath, folder + names.page);
    copyToRecordBuffer(record->initialPath, folder + names.page);
    const _FovSettings& f = Settings::fovconfig;
    record->viewPan = f.pan;
    record->viewTilt = f.tilt;
    record->viewHfov = f.hfov;
    record->viewHfovMin = f.hfovMin;
    record->viewHfovMax = f.hfovMax;

    ExportSummary summary = exportSummary(folder, names.page, names.parameters, names.controls);
    if (record->noDialog == 0) {
        QMessageBox box(QMessageBox::Question, qtr("Hinweis"), summary.richMessage, QMessageBox::Yes | QMessageBox::No,
                        record->parentWindow);
        box.setTextFormat(Qt::RichText);
        box.setDefaultButton(QMessageBox::Yes);
        const int answer = box.exec();
        if (answer == QMessageBox::Yes) QDesktopServices::openUrl(QUrl::fromLocalFile(toQ(folder + names.page)));
    }
    return kExportOk;
}

} // namespace kvl

extern "C" __attribute__((visibility("default"))) int export_applet(unsigned command, kvl::_PAQTVRRecord* record,
                                                                    void* io)
{
    using namespace kvl;
    static bool wired = false;
    if (!wired) {
        wireExportHooks();
        wired = true;
    }
    parcd = record;
    auto slot = static_cast<int64_t*>(io);
    auto blobSlot = static_cast<uint8_t**>(io);
    switch (command) {
    case kExportShowDialog:
        showDialog(record);
        *slot = 0;
        break;
    case kExportSave:
        *slot = int64_t(executeSave(record));
        break;
    case kExportGetConfig:
        *blobSlot = Settings::getConfigAsBinary();
        break;
    case kExportFreeConfig:
        Settings::freeBinaryConfig();
        break;
    case kExportGetFov:
        *blobSlot = Settings::getFovAsBinary();
        break;
    case kExportFreeFov:
        Settings::freeBinaryFov();
        break;
    case kExportSetConfig:
        if (io) Settings::setConfigFromBinary(*blobSlot);
        break;
    case kExportSetFov:
        if (io) Settings::setFovFromBinary(*blobSlot);
        break;
    default:
        *slot = 0;
        break;
    }
    return 0;
}
