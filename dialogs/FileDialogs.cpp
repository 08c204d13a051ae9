/*
 * Holds the shared dialog pointers, which start out null, and converts between filter texts and
 * plain lists of names.
 */
#include "dialogs/FileDialogs.h"

#include "core/PathUtils.h"

QWidget* PanoMain = nullptr;
IOpenDialog* OpenDialog = nullptr;
IOpenProjectDialog* OpenProjectDialog = nullptr;
ISaveDialog* SaveDialog = nullptr;
ISaveDialog* SaveLayerDialog = nullptr;

namespace kvl {

QStringList filterNames(const std::wstring& text)
{
    const QStringList parts = toQString(text).split(QLatin1Char('|'), Qt::KeepEmptyParts);
    QStringList names;
    // Steps over the patterns: "Photos|*.jpg|All|*.*" yields "Photos" and "All".
    for (int i = 0; i < parts.size(); i += 2) {
        QString name = parts[i];
        if (name.isEmpty())
            continue;
        name.replace(QLatin1Char(';'), QLatin1Char(' '));
        names.append(name);
    }
    return names;
}

std::wstring filterText(const QStringList& names)
{
    QString text;
    for (int i = 0; i < names.size(); ++i) {
        // The first bar ends the name, the second ends its empty pattern: "A" and "B" become
        // "A||B|".
        text += names[i] + QLatin1Char('|');
        if (i + 1 < names.size())
            text += QLatin1Char('|');
    }
    return fromQString(text);
}

} // namespace kvl
