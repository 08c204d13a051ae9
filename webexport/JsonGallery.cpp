// The folder scan of the tour gallery: candidates by name, then by content.
#include "webexport/JsonGallery.h"

#include "webexport/ExportUtils.h"
#include "webexport/JsonParameters.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonParseError>

namespace kvl {

namespace {

// Parameter files before this version describe their image in a way the
// viewer's gallery cannot show.
constexpr double kMinParameterVersion = 4.0;

// A comma that an older writer left after the last member.
const char* const kTrailingComma = ",\n}\n}";
const char* const kClosing = "\n}\n}";

bool isCandidateName(const QString& name)
{
    const QString suffix = name.mid(name.lastIndexOf(QLatin1Char('.')) + 1).toLower();
    return name.contains(QLatin1Char('.')) &&
           (suffix == QLatin1String("json") || suffix == QLatin1String("jsonp") || suffix == QLatin1String("js"));
}

// A number, or a text that reads as one; anything else counts as 0.
double versionOf(const QJsonValue& value)
{
    if (value.isDouble()) return value.toDouble();
    if (value.isString()) {
        bool ok = false;
        double v = value.toString().toDouble(&ok);
        return ok ? v : 0.0;
    }
    return 0.0;
}

// The text of a candidate as UTF-8 with "\n" line ends, trimmed; empty when
// it cannot be read or is too large to be ours.
QString readCandidate(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return QString();
    if (file.size() > JsonGallery::kMaxParameterFileBytes) return QString();
    const QByteArray bytes = file.read(JsonGallery::kMaxParameterFileBytes + 1);
    if (bytes.size() > JsonGallery::kMaxParameterFileBytes) return QString();
    QString text = QString::fromUtf8(bytes);
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text.trimmed();
}

} // namespace

void JsonGallery::createGalleryJSON(QJsonArray& gallery, const std::wstring& paramFile,
                                    const std::wstring& resourceFolder, const std::wstring& shortDescription,
                                    QJsonObject& location)
{
    const QString current = toQ(paramFile);
    addGalleryEntry(gallery, current, toQ(shortDescription), location);

    const QString folder = toQ(resourceFolder);
    QStringList files;
    findJsonFiles(folder, files);
    // An older parameter file of this very name is this export's: its entry
    // is already first.
    files.removeOne(current);
    for (const QString& file : files) parseJSON(gallery, folder, file);
}

void JsonGallery::addGalleryEntry(QJsonArray& gallery, const QString& file, const QString& text,
                                  const QJsonObject& location)
{
    const QString base = toQ(changeFileType(removePath(fromQ(file)), std::wstring()));
    QJsonObject entry;
    entry.insert(QStringLiteral("thumbnail"), base + QStringLiteral("_tiles/") + base + QStringLiteral("_thumb.jpg"));
    entry.insert(QStringLiteral("href"), file);
    if (!text.isEmpty()) entry.insert(QStringLiteral("text"), text);
    if (!location.isEmpty()) entry.insert(QStringLiteral("location"), location);
    gallery.append(entry);
}

void JsonGallery::findJsonFiles(const QString& folder, QStringList& files)
{
    files.clear();
    if (folder.isEmpty()) return;
    // Plain files only: no folders, no links, nothing hidden, and no devices
    // or pipes, whose reading could block the export.
    const QStringList names =
        QDir(folder).entryList(QDir::Files | QDir::NoSymLinks, QDir::Name | QDir::IgnoreCase);
    for (const QString& name : names)
        if (isCandidateName(name)) files << name;
}

void JsonGallery::parseJSON(QJsonArray& gallery, const QString& folder, const QString& file)
{
    QString text = readCandidate(QDir(folder).filePath(file));
    const QLatin1String trailingComma(kTrailingComma);
    if (text.endsWith(trailingComma)) text.replace(text.size() - trailingComma.size(), trailingComma.size(), kClosing);
    const QString prefix = QString::fromLatin1(JsonParameters::kFilePrefix);
    if (!text.startsWith(prefix)) return;

    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text.mid(prefix.size()).toUtf8(), &error);
    if (error.error != QJsonParseError::NoError) return;
    const QJsonValue viewerValue = document.object().value(QStringLiteral("zentrelViewer"));
    if (!viewerValue.isObject()) return;
    const QJsonObject viewer = viewerValue.toObject();
    if (!(versionOf(viewer.value(QStringLiteral("version"))) >= kMinParameterVersion)) return;

    // The image and what belongs to it sit at the top (older layout) or in
    // the panorama's node.
    QJsonObject holder;
    if (viewer.value(QStringLiteral("image")).isObject()) {
        holder = viewer;
    } else {
        const QJsonObject node = viewer.value(QStringLiteral("node")).toObject();
        if (!node.value(QStringLiteral("image")).isObject()) return;
        holder = node;
    }
    addGalleryEntry(gallery, file, parseShortDescription(holder), getLocationJson(holder));
}

QJsonObject JsonGallery::getLocationJson(const QJsonObject& object)
{
    return object.value(QStringLiteral("location")).toObject();
}

QString JsonGallery::parseShortDescription(const QJsonObject& object)
{
    return object.value(QStringLiteral("view")).toObject().value(QStringLiteral("shortdescription")).toString();
}

} // namespace kvl
