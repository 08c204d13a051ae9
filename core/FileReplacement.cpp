#include "core/FileReplacement.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace kvl {

namespace {

std::string extensionOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    const size_t dot = path.rfind('.');
    const bool withExtension = dot != std::string::npos && (slash == std::string::npos || dot > slash + 1);
    return withExtension ? path.substr(dot) : std::string();
}

// A link keeps pointing where it pointed: the file it names is the one
// replaced, in that file's own folder. Renaming over the link itself would
// leave the linked file stale while the save reported success. A link that
// leads nowhere is replaced as a plain file would be.
std::string linkedTarget(const std::string& target)
{
    struct stat st {};
    if (lstat(target.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return target;
    char* real = realpath(target.c_str(), nullptr);
    if (!real) return target;
    std::string resolved(real);
    std::free(real);
    return resolved;
}

constexpr char kUniquePart[] = ".saveXXXXXX";

// The temporary's name is the target's with the unique part and the ending
// added; a name already near the folder's limit gives up the end of its stem
// for them (cut between characters, not inside one), since a name the user
// may choose must not fail to save for want of room for our suffix.
std::string temporaryStem(const std::string& target, size_t suffixLength)
{
    const size_t slash = target.rfind('/');
    const size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    const std::string folder = nameStart == 0 ? std::string(".") : target.substr(0, nameStart);
    long limit = pathconf(folder.c_str(), _PC_NAME_MAX);
    if (limit <= 0) limit = NAME_MAX;
    const size_t added = std::strlen(kUniquePart) + suffixLength;
    const size_t room = size_t(limit) > added ? size_t(limit) - added : 0;
    if (target.size() - nameStart <= room) return target;
    size_t keep = room;
    while (keep > 0 && (static_cast<unsigned char>(target[nameStart + keep]) & 0xC0) == 0x80)
        --keep;
    return target.substr(0, nameStart + keep);
}

} // namespace

unsigned replacementMode(const std::string& target)
{
    struct stat old {};
    if (stat(target.c_str(), &old) == 0)
        return old.st_mode & 07777;
    const mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

FileReplacement::FileReplacement(const std::string& target, Ending ending) : target_(linkedTarget(target))
{
    const std::string suffix = ending == Ending::extension ? extensionOf(target) : std::string();
    const std::string pattern = temporaryStem(target_, suffix.size()) + kUniquePart + suffix;
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    fd_ = mkstemps(name.data(), int(suffix.size()));
    if (fd_ >= 0) temp_ = name.data();
    else error_ = errno;
}

bool FileReplacement::commit()
{
    if (fd_ < 0) return false;
    // A file system without modes (a memory card's) refuses; that is no
    // reason to fail the save.
    fchmod(fd_, replacementMode(target_));
    // The data first: once the name points at the new file, every byte of
    // it must be there, also after a crash.
    bool ok = fsync(fd_) == 0;
    if (!ok) error_ = errno;
    if (::close(fd_) != 0 && ok) {
        error_ = errno;
        ok = false;
    }
    fd_ = -1;
    if (ok && std::rename(temp_.c_str(), target_.c_str()) != 0) {
        error_ = errno;
        ok = false;
    }
    if (!ok) {
        ::unlink(temp_.c_str());
        temp_.clear();
        return false;
    }
    temp_.clear();
    // Make the rename itself durable; the data already is, so a failure here
    // no longer endangers either file.
    const size_t slash = target_.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string(".") : target_.substr(0, slash + 1);
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
    if (dir >= 0) {
        fsync(dir);
        ::close(dir);
    }
    return true;
}

void FileReplacement::abandon()
{
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    if (!temp_.empty()) {
        ::unlink(temp_.c_str());
        temp_.clear();
    }
}

} // namespace kvl
