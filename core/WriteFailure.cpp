/*
 * Turns a failed write into a message for the user: writeFailureCause settles on one error number,
 * writeFailureDetails puts it into words, and writeFailureText groups several files by that
 * number. The folder is examined only when the recorded error says too little, and then as it is
 * at the time of the call, so the text should be built soon after the failure.
 */
#include "core/WriteFailure.h"

#include <QCoreApplication>
#include <QStringList>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <sys/statvfs.h>
#include <unistd.h>
#include <utility>

namespace kvl {

namespace {

// Below this the folder counts as full: no picture or project fits in less,
// and a write that failed there has run out of room.
constexpr unsigned long long kNearlyFull = 1ull << 20;

// Errors that tell enough on their own; for 0 or another number the folder is looked at.
bool explains(int error)
{
    switch (error) {
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
    case EROFS:
    case EACCES:
    case EPERM:
    case EIO:
    case ENOENT:
    case ENOTDIR:
    case ENAMETOOLONG:
        return true;
    default:
        return false;
    }
}

std::string folderOf(const std::string& path)
{
    // "a.jpg" gives ".", "/a.jpg" gives "/", and "/x/a.jpg" gives "/x".
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

} // namespace

int writeFailureCause(const std::string& path, int known)
{
    if (explains(known)) return known;
    const std::string folder = folderOf(path);
    // errno is read at once, before another call can overwrite it; it also tells a missing folder
    // (ENOENT) from a forbidden one (EACCES).
    if (::access(folder.c_str(), W_OK) != 0) return errno;
    struct statvfs fs {};
    if (statvfs(folder.c_str(), &fs) == 0) {
        // The room open to ordinary users, counted in units of f_frsize. The cast widens the
        // product first, as a 32-bit one could overflow.
        const unsigned long long room = static_cast<unsigned long long>(fs.f_bavail) * fs.f_frsize;
        if (room < kNearlyFull || fs.f_favail == 0) return ENOSPC;
    }
    return known;
}

QString writeFailureDetails(int cause, const QString& path)
{
    QString reason;
    switch (cause) {
    case 0:
        break;
    case ENOSPC:
    case EDQUOT:
        reason = QCoreApplication::translate("QObject", "Der Datenträger ist voll.");
        break;
    case EROFS:
        reason = QCoreApplication::translate("QObject", "Der Datenträger ist schreibgeschützt.");
        break;
    case EACCES:
    case EPERM:
        reason = QCoreApplication::translate("QObject", "Sie haben keine Schreibrechte in diesem Ordner.");
        break;
    case ENOENT:
    case ENOTDIR:
        reason = QCoreApplication::translate("QObject", "Der Ordner existiert nicht.");
        break;
    // EIO, EFBIG, ENAMETOOLONG and unlisted errors have no sentence of their own and show the
    // system's text.
    default:
        reason = QCoreApplication::translate("QObject", "Systemmeldung: %1").arg(QString::fromLocal8Bit(std::strerror(cause)));
        break;
    }
    const QString file = QCoreApplication::translate("QObject", "Datei: %1").arg(path);
    return reason.isEmpty() ? file : reason + QLatin1Char('\n') + file;
}

QString writeFailureText(const QString& notSaved, const std::vector<FailedWrite>& files)
{
    // The causes in the order they first struck, each with its files.
    std::vector<std::pair<int, QStringList>> groups;
    for (const FailedWrite& f : files) {
        const int cause = writeFailureCause(f.path, f.known);
        auto group = std::find_if(groups.begin(), groups.end(), [cause](const auto& g) { return g.first == cause; });
        // insert may reallocate the vector, so the iterator is taken anew. The file is appended
        // right after, so no group is empty when front() is called below.
        if (group == groups.end()) group = groups.insert(groups.end(), {cause, QStringList()});
        group->second << QString::fromStdString(f.path);
    }
    QString text = notSaved;
    for (const auto& group : groups) {
        // The first file carries the reason; the others only their line.
        QString part = writeFailureDetails(group.first, group.second.front());
        for (int k = 1; k < group.second.size(); ++k)
            part += QLatin1Char('\n') + QCoreApplication::translate("QObject", "Datei: %1").arg(group.second[k]);
        text += QStringLiteral("\n\n") + part;
    }
    return text;
}

} // namespace kvl
