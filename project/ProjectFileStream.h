// The byte level of project files: a bounded little-endian reader over the
// bytes of a file, a writer that collects a file in memory, and the safe save
// that puts the collected bytes on disk without ever destroying the previous
// file. The section codecs and the document's save and load sit on these.
// One thread per object. Reads answer false when the bytes are not there and
// leave their destination unchanged; the reader remembers that it ran short.
#pragma once

#include "core/FileReplacement.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <istream>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ != __ORDER_LITTLE_ENDIAN__
#error "project files are little-endian; this host would need byte swapping"
#endif

namespace kvl {

// A project holds no pixels; its largest parts are 1-bit masks, packed. One
// gigabyte covers the masks of several gigapixels of photos.
constexpr uint64_t kMaxProjectFileBytes = uint64_t(1) << 30;

class ProjectInStream {
public:
    ProjectInStream(const uint8_t* data, size_t size) : data_(data), size_(size) {}

    size_t remaining() const { return size_ - pos_; }
    size_t position() const { return pos_; }
    bool atEnd() const { return pos_ == size_; }
    // Set by the first read that found too few bytes; never cleared.
    bool ranShort() const { return short_; }
    // Marks the stream as failed for a section that found a value it cannot
    // accept (a negative count, a length below its minimum).
    void fail() { short_ = true; }

    bool readBytes(void* out, size_t n)
    {
        if (n > remaining()) {
            short_ = true;
            return false;
        }
        if (n)
            std::memcpy(out, data_ + pos_, n);
        pos_ += n;
        return true;
    }
    bool skip(size_t n)
    {
        if (n > remaining()) {
            short_ = true;
            return false;
        }
        pos_ += n;
        return true;
    }
    // A view of the next n bytes, or null when they are not all there.
    const uint8_t* take(size_t n)
    {
        if (n > remaining()) {
            short_ = true;
            return nullptr;
        }
        const uint8_t* p = data_ + pos_;
        pos_ += n;
        return p;
    }
    template <typename T> bool read(T& value)
    {
        static_assert(std::is_trivially_copyable<T>::value, "plain values only");
        T v;
        if (!readBytes(&v, sizeof v))
            return false;
        value = v;
        return true;
    }
    bool readInt32(int32_t& v) { return read(v); }
    bool readDouble(double& v) { return read(v); }
    bool readBool(bool& v)
    {
        uint8_t b;
        if (!read(b))
            return false;
        v = b != 0;
        return true;
    }
    // A count of records of at least minRecordBytes each: false (and the
    // stream failed) when it is negative or more records than the bytes left
    // could hold, so no caller ever allocates from an unchecked count.
    bool readCount(int32_t& count, size_t minRecordBytes);

private:
    const uint8_t* data_;
    size_t size_;
    size_t pos_ = 0;
    bool short_ = false;
};

class ProjectOutStream {
public:
    void writeBytes(const void* p, size_t n)
    {
        const uint8_t* b = static_cast<const uint8_t*>(p);
        bytes_.insert(bytes_.end(), b, b + n);
    }
    template <typename T> void write(const T& value)
    {
        static_assert(std::is_trivially_copyable<T>::value, "plain values only");
        writeBytes(&value, sizeof value);
    }
    void writeInt32(int32_t v) { write(v); }
    void writeDouble(double v) { write(v); }
    void writeByte(uint8_t v) { write(v); }
    void writeZeros(size_t n) { bytes_.insert(bytes_.end(), n, uint8_t(0)); }

    const std::vector<uint8_t>& bytes() const { return bytes_; }
    size_t size() const { return bytes_.size(); }

private:
    std::vector<uint8_t> bytes_;
};

// The text of a zero-terminated field of a fixed size; a field without its
// zero byte ends at the field's end.
inline std::string zeroTerminatedText(const uint8_t* field, size_t size)
{
    const void* end = std::memchr(field, 0, size);
    const size_t n = end ? size_t(static_cast<const uint8_t*>(end) - field) : size;
    return std::string(reinterpret_cast<const char*>(field), n);
}

// Reads what is left of an opened file (at most kMaxProjectFileBytes) into
// bytes; false on a read error or a larger file.
bool readRemainingBytes(std::istream& in, std::vector<uint8_t>& bytes);

// Writes a file next to its final name and moves it there only after every
// byte was written and flushed to the disk, so a save that fails at any point
// leaves the previous file as it was. Abandoning (or destroying) an
// uncommitted writer removes the temporary file.
class SafeFileWriter {
public:
    SafeFileWriter() = default;
    SafeFileWriter(const SafeFileWriter&) = delete;
    SafeFileWriter& operator=(const SafeFileWriter&) = delete;
    ~SafeFileWriter() { abandon(); }

    // Creates the temporary file in the folder of path (UTF-8).
    bool open(const std::string& path);
    // False once any write failed; later writes do nothing.
    bool write(const void* data, size_t n);
    // Flushes, syncs, closes and renames over path. False (with the old file
    // untouched and the temporary removed) when anything failed.
    bool commit();
    void abandon();

    const std::string& temporaryPath() const;
    // The system's error number of the step that failed; 0 when none did
    // or the step did not say.
    int error() const;

private:
    std::unique_ptr<FileReplacement> replacement_;
    bool failed_ = false;
    int writeError_ = 0;
};

// The whole save in one call: bytes to path through a SafeFileWriter; a
// failure leaves the system's error number in *error when given.
bool saveFileSafely(const std::string& path, const std::vector<uint8_t>& bytes, int* error = nullptr);

// Fields of raw fixed-size records, copied at their stored offsets so that no
// record depends on the compiler's layout of a struct.
template <typename T> void putField(uint8_t* block, size_t offset, T value)
{
    std::memcpy(block + offset, &value, sizeof value);
}
template <typename T> T getField(const uint8_t* block, size_t offset)
{
    T value;
    std::memcpy(&value, block + offset, sizeof value);
    return value;
}

} // namespace kvl
