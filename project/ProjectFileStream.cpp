#include "project/ProjectFileStream.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kvl {

bool ProjectInStream::readCount(int32_t& count, size_t minRecordBytes)
{
    int32_t c;
    if (!readInt32(c))
        return false;
    if (c < 0 || (minRecordBytes && size_t(c) > remaining() / minRecordBytes)) {
        fail();
        return false;
    }
    count = c;
    return true;
}

bool readRemainingBytes(std::istream& in, std::vector<uint8_t>& bytes)
{
    bytes.clear();
    // Read in chunks rather than trusting a size from seeking: the stream may
    // not be seekable, and the cap stays exact either way.
    constexpr size_t kChunk = 1 << 16;
    uint8_t buffer[kChunk];
    while (in) {
        in.read(reinterpret_cast<char*>(buffer), kChunk);
        const std::streamsize got = in.gcount();
        if (got <= 0)
            break;
        if (bytes.size() + size_t(got) > kMaxProjectFileBytes)
            return false;
        bytes.insert(bytes.end(), buffer, buffer + got);
    }
    return !in.bad();
}

bool SafeFileWriter::open(const std::string& path)
{
    abandon();
    failed_ = false;
    target_ = path;
    // Same folder as the target, so the final rename never crosses file
    // systems and is atomic.
    std::string pattern = path + ".saveXXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    fd_ = mkstemp(name.data());
    if (fd_ < 0) {
        failed_ = true;
        return false;
    }
    temp_ = name.data();
    // mkstemp makes the file private; the saved project keeps the mode of the
    // file it replaces, or gets the one a plain create would give it.
    struct stat old {};
    if (stat(path.c_str(), &old) == 0) {
        fchmod(fd_, old.st_mode & 07777);
    } else {
        const mode_t mask = umask(0);
        umask(mask);
        fchmod(fd_, 0666 & ~mask);
    }
    return true;
}

bool SafeFileWriter::write(const void* data, size_t n)
{
    if (fd_ < 0 || failed_)
        return false;
    const char* p = static_cast<const char*>(data);
    while (n > 0) {
        const ssize_t w = ::write(fd_, p, n);
        if (w < 0 && errno == EINTR)
            continue;
        if (w <= 0) {
            failed_ = true;
            return false;
        }
        p += w;
        n -= size_t(w);
    }
    return true;
}

bool SafeFileWriter::commit()
{
    if (fd_ < 0)
        return false;
    bool ok = !failed_ && fsync(fd_) == 0;
    ok = (::close(fd_) == 0) && ok;
    fd_ = -1;
    if (ok)
        ok = std::rename(temp_.c_str(), target_.c_str()) == 0;
    if (!ok) {
        ::unlink(temp_.c_str());
        temp_.clear();
        failed_ = true;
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

void SafeFileWriter::abandon()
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

bool saveFileSafely(const std::string& path, const std::vector<uint8_t>& bytes)
{
    SafeFileWriter writer;
    if (!writer.open(path))
        return false;
    if (!writer.write(bytes.data(), bytes.size())) {
        writer.abandon();
        return false;
    }
    return writer.commit();
}

} // namespace kvl
