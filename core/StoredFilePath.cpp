/*
 * Resolves stored paths in two stages: the first works on text alone, the second builds on its
 * result and consults the file system for links and containment.
 */
#include "core/StoredFilePath.h"

#include <QDir>
#include <QFileInfo>
#include <QString>

namespace kvl {

std::wstring storedFileLocation(const std::wstring& stored, const std::wstring& projectFolder)
{
    QString path = QString::fromStdWString(stored);
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (path.isEmpty()) return std::wstring();
    if (QDir::isRelativePath(path)) {
        if (projectFolder.empty()) return std::wstring();
        QString folder = QString::fromStdWString(projectFolder);
        folder.replace(QLatin1Char('\\'), QLatin1Char('/'));
        // A relative folder would tie the result to the process's current folder.
        if (QDir::isRelativePath(folder)) return std::wstring();
        path = folder + QLatin1Char('/') + path;
    }
    // Leading ".." steps may still leave the folder here: "/p/a" with "../x.png" gives "/p/x.png".
    return QDir::cleanPath(path).toStdWString();
}

std::wstring storedFileInsideProject(const std::wstring& stored, const std::wstring& projectFolder)
{
    const std::wstring location = storedFileLocation(stored, projectFolder);
    // An absolute stored path gets a location even without a folder, hence the second test.
    if (location.empty() || projectFolder.empty()) return std::wstring();
    const QFileInfo file(QString::fromStdWString(location));
    const QString canonical = file.canonicalFilePath();
    const QString folder = QFileInfo(QString::fromStdWString(projectFolder)).canonicalFilePath();
    if (canonical.isEmpty() || folder.isEmpty() || !QFileInfo(canonical).isFile()) return std::wstring();
    // The closing slash keeps "/p/a" from matching "/p/ab/x.png"; the root folder already ends in
    // one.
    const QString prefix = folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
    if (!canonical.startsWith(prefix)) return std::wstring();
    return canonical.toStdWString();
}

} // namespace kvl
