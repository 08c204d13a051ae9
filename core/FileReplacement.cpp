#include "core/FileReplacement.h"

#include <cstdio>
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

FileReplacement::FileReplacement(const std::string& target, Ending ending) : target_(target)
{
    const std::string suffix = ending == Ending::extension ? extensionOf(target) : std::string();
    const std::string pattern = target + ".saveXXXXXX" + suffix;
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    fd_ = mkstemps(name.data(), int(suffix.size()));
    if (fd_ >= 0) temp_ = name.data();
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
    ok = ::close(fd_) == 0 && ok;
    fd_ = -1;
    if (ok) ok = std::rename(temp_.c_str(), target_.c_str()) == 0;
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
