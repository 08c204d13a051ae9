#include "webexport/ExportStaging.h"

#include "webexport/ExportUtils.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

namespace kvl {

const wchar_t* const ExportStaging::kPrefix = L".zentrel-export-";

namespace {

// The folder inside the staging folder that keeps the replaced entries
// until the new ones are all in place.
const char* const kReplacedFolder = ".replaced";

bool renamePath(const QString& from, const QString& to)
{
    return std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}

bool existsOrLink(const QString& path)
{
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

// Every byte written into the staging folder reaches the disk before a name
// in the target folder points at it.
void syncFileSystemOf(const QString& folder)
{
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY);
    if (fd < 0) return;
#ifdef __linux__
    ::syncfs(fd);
#else
    ::sync();
#endif
    ::close(fd);
}

} // namespace

ExportStaging::ExportStaging(const std::wstring& targetFolder, const std::wstring& baseName)
    : target(targetFolder), base(baseName)
{
    addSeparator(target);
}

ExportStaging::~ExportStaging()
{
    if (!staging.empty()) QDir(toQ(staging)).removeRecursively();
}

bool ExportStaging::create()
{
    if (!staging.empty()) return true;
    const QDir folder(toQ(target));
    if (target.empty() || !folder.exists()) return false;
    // The base name in the staging folder's name only tells a person what it
    // is; a name too long for the file system is cut.
    const QString pattern = toQ(kPrefix) + toQ(base).left(64) + QStringLiteral("-XXXXXX");
    QByteArray name = QFile::encodeName(folder.filePath(pattern));
    if (!::mkdtemp(name.data())) return false;
    staging = fromQ(QFile::decodeName(name));
    addSeparator(staging);
    return true;
}

bool ExportStaging::publish()
{
    if (staging.empty()) return false;
    const QString from = toQ(staging);
    const QString to = toQ(target);
    const QStringList names =
        QDir(from).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Name);
    const QString replaced = from + QLatin1String(kReplacedFolder) + QLatin1Char('/');
    if (!QDir().mkdir(replaced)) return false;
    syncFileSystemOf(from);

    // Each step is a rename; on the first one that fails every earlier step
    // is undone in reverse order.
    struct Step {
        QString from, to;
    };
    std::vector<Step> done;
    bool ok = true;
    for (const QString& name : names) {
        const QString existing = to + name;
        if (existsOrLink(existing)) {
            if (!renamePath(existing, replaced + name)) {
                ok = false;
                break;
            }
            done.push_back({existing, replaced + name});
        }
        if (!renamePath(from + name, existing)) {
            ok = false;
            break;
        }
        done.push_back({from + name, existing});
    }
    if (!ok) {
        for (auto step = done.rbegin(); step != done.rend(); ++step) renamePath(step->to, step->from);
        return false;
    }
    // The destructor removes the replaced entries with the staging folder.
    return true;
}

} // namespace kvl
