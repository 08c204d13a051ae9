/*
 * Checks stored counts on the reading side, pulls a file's bytes into memory, and drives a
 * FileReplacement on the writing side. A save runs open, write, commit; the writer latches the
 * first failed write, so commit then abandons the replacement instead of completing it.
 * saveFileSafely runs that sequence for a whole byte vector.
 */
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
    // Dividing the bytes left avoids the overflow that count times record size could cause: with
    // 100 bytes left and 24-byte records, 4 passes and 5 fails. A minimum of 0 leaves only the
    // sign check.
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
        // The last, partial chunk sets eof and fail on the stream but still delivers bytes, so the
        // count decides, not the stream state.
        const std::streamsize got = in.gcount();
        if (got <= 0)
            break;
        if (bytes.size() + size_t(got) > kMaxProjectFileBytes)
            return false;
        bytes.insert(bytes.end(), buffer, buffer + got);
    }
    // Reaching the end sets failbit too; only badbit means a read error.
    return !in.bad();
}

bool SafeFileWriter::open(const std::string& path)
{
    abandon();
    replacement_ = std::make_unique<FileReplacement>(path);
    failed_ = !replacement_->ready();
    return !failed_;
}

bool SafeFileWriter::write(const void* data, size_t n)
{
    if (!replacement_ || !replacement_->ready() || failed_)
        return false;
    const int fd = replacement_->descriptor();
    const char* p = static_cast<const char*>(data);
    while (n > 0) {
        const ssize_t w = ::write(fd, p, n);
        if (w < 0 && errno == EINTR)
            continue;
        if (w <= 0) {
            // A write that returns 0 sets no errno, so it is reported as a full disk.
            writeError_ = w < 0 ? errno : ENOSPC;
            failed_ = true;
            return false;
        }
        // write may take fewer bytes than asked; the loop continues with the rest.
        p += w;
        n -= size_t(w);
    }
    return true;
}

bool SafeFileWriter::commit()
{
    if (!replacement_ || !replacement_->ready())
        return false;
    if (failed_) {
        abandon();
        return false;
    }
    failed_ = !replacement_->commit();
    return !failed_;
}

void SafeFileWriter::abandon()
{
    if (replacement_)
        replacement_->abandon();
}

int SafeFileWriter::error() const
{
    if (writeError_ != 0) return writeError_;
    return replacement_ ? replacement_->error() : 0;
}

const std::string& SafeFileWriter::temporaryPath() const
{
    static const std::string none;
    return replacement_ ? replacement_->temporaryPath() : none;
}

bool saveFileSafely(const std::string& path, const std::vector<uint8_t>& bytes, int* error)
{
    SafeFileWriter writer;
    bool ok = writer.open(path);
    if (ok && !writer.write(bytes.data(), bytes.size())) {
        writer.abandon();
        ok = false;
    }
    if (ok) ok = writer.commit();
    if (!ok && error) *error = writer.error();
    return ok;
}

} // namespace kvl
