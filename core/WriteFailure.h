// Why a file could not be written, in words for the user: a full disk, a
// folder that is read-only or not ours to write, or the system's own reason,
// always with the path, so that the user knows where to make room or which
// folder to choose instead.
#pragma once

#include <QString>

#include <string>
#include <vector>

namespace kvl {

// The error number that explains a failed write of path (a UTF-8 path).
// `known` is what the failing step left in errno, when the writer kept it;
// a writer that only says "failed" leaves it 0, and then the folder is
// looked at: not writable, or (almost) no room left. 0 when nothing points
// at a cause.
int writeFailureCause(const std::string& path, int known);

// The sentence for cause (from writeFailureCause) and the path, as a second
// part below the message of what was not saved: the reason on one line,
// "Datei: <path>" on the next. Without a cause only the path.
QString writeFailureDetails(int cause, const QString& path);

// A file that was not written: its UTF-8 path and what the failing step
// left in errno (0 when the writer only said "failed").
struct FailedWrite {
    std::string path;
    int known = 0;
};

// The whole text of the box for files that were not written: notSaved, then
// below it each cause's sentence once with the files it struck under it, so
// that a series refused by one full disk says so once and lists the files.
QString writeFailureText(const QString& notSaved, const std::vector<FailedWrite>& files);

} // namespace kvl
