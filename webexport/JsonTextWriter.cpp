// The text of the configuration files: the script-assignment framing and the
// member writer that lays out one JSON object member by member.
#include "webexport/JsonFile.h"
#include "webexport/JsonParameters.h"

#include "webexport/ExportUtils.h"

#include <QJsonDocument>

namespace kvl {

const char* const JsonParameters::kFilePrefix = "ZentrelViewerParams = ";

// Truncate empties an existing file at once. The codec is set after the device because setDevice
// resets it to the default.
JsonFile::JsonFile(const QString& path) : file(path)
{
    opened = file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text);
    if (opened) {
        text.setDevice(&file);
        text.setCodec("UTF-8");
    }
}

// Works once per object: opened is cleared, so a second call returns false. A failed write, flush
// or close removes the file, so that no partial script stays behind.
bool JsonFile::finish()
{
    if (!opened) return false;
    text.flush();
    bool ok = text.status() == QTextStream::Ok;
    ok &= file.flush();
    ok &= file.error() == QFileDevice::NoError;
    file.close();
    ok &= file.error() == QFileDevice::NoError;
    opened = false;
    if (!ok) file.remove();
    return ok;
}

void JsonParameters::jsonToTextStream(QTextStream& stream, const QStringList& keys, const QJsonObject& object,
                                      bool tab)
{
    const int n = keys.size();
    for (int i = 0; i < n; ++i) {
        const QString& key = keys[i];
        const char* end = i == n - 1 ? "\n" : ",\n";
        if (key == QLatin1String("node")) {
            // The node's members get one more level, as a tab in front.
            QJsonObject node = object.value(key).toObject();
            stream << "\"node\": {\n";
            jsonToTextStream(stream, node.keys(), node, true);
            stream << "}" << end;
            continue;
        }
        // QJsonDocument renders whole objects, so each member is wrapped alone and the outer
        // braces are cut off: {"width": 5} leaves "width": 5. This keeps list order, where one
        // QJsonObject would sort the keys.
        QJsonObject one;
        one.insert(key, object.value(key));
        // The tile pyramid is long and read by no one: one line.
        QJsonDocument::JsonFormat format =
            key == QLatin1String("image") ? QJsonDocument::Compact : QJsonDocument::Indented;
        QString rendered = QString::fromUtf8(QJsonDocument(one).toJson(format));
        int first = rendered.indexOf(QLatin1Char('{'));
        int last = rendered.lastIndexOf(QLatin1Char('}'));
        QString member = rendered.mid(first + 1, last - first - 1).trimmed();
        // Continuation lines are shifted too, so a nested value stays aligned under its tabbed
        // key.
        if (tab) {
            member.replace(QLatin1Char('\n'), QLatin1String("\n\t"));
            stream << '\t';
        }
        stream << member << end;
    }
}

void JsonParameters::addControlsTemplate(QTextStream& stream, const wchar_t* path)
{
    // A null or unreadable path adds nothing, and the caller is not told.
    if (!path) return;
    QFile file(QString::fromWCharArray(path));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) return;
    QTextStream in(&file);
    in.setCodec("UTF-8");
    stream << in.readAll();
}

QString hexColour(int32_t rgb)
{
    // The mask drops the top byte, so -1 becomes #ffffff and 255 becomes #0000ff.
    return QString::asprintf("#%06x", unsigned(rgb) & 0xffffffu);
}

QString fixed(double value, int decimals)
{
    return QString::number(value, 'f', decimals);
}

} // namespace kvl
