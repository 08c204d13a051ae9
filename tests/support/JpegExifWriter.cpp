/*
 * Turns a tag store into TIFF directories, wraps them as a raw EXIF block, embeds that in a JPEG
 * and reads the result back through exiftool. The usual path is tiffFromTags, rawExifBlock,
 * writeJpegWithMetadata, then exiftoolRead; a test may build its TIFF bytes by hand with TiffBytes
 * instead. Byte order is chosen at the start and passed to each encoding step, since values are
 * stored already swapped. Output files can go into a folder per process that is removed at normal
 * exit.
 */
#include "support/JpegExifWriter.h"

#include "imageio/ExifInfo.h"

#include <jpeglib.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <unistd.h>

namespace testsupport {

namespace {

// Field type codes as the TIFF format defines them; they are written to the file, so the numbers
// must not change.
enum : uint16_t { tByte = 1, tAscii = 2, tShort = 3, tLong = 4, tRational = 5 };
constexpr uint16_t kExifIfdPointer = 34665;
constexpr uint16_t kGpsIfdPointer = 34853;

// One directory entry before layout. The count is in units of the type, not bytes: three rationals
// have count 3 and 24 bytes of data.
struct Entry {
    uint16_t tag;
    uint16_t type;
    uint32_t count;
    std::vector<uint8_t> data; // already in the block's byte order
};

bool isExifDirectoryTag(int id) { return id == 36867 || id == 37386 || id == 41989; }
bool isGpsTag(int id) { return id >= 0 && id < 32; }

void put16(std::vector<uint8_t>& d, uint16_t v, bool be)
{
    if (be) {
        d.push_back(uint8_t(v >> 8));
        d.push_back(uint8_t(v));
    } else {
        d.push_back(uint8_t(v));
        d.push_back(uint8_t(v >> 8));
    }
}

// Both the order of the halves and the bytes within them follow the byte order: 0x01020304 becomes
// 04 03 02 01 in little-endian.
void put32(std::vector<uint8_t>& d, uint32_t v, bool be)
{
    if (be) {
        put16(d, uint16_t(v >> 16), be);
        put16(d, uint16_t(v), be);
    } else {
        put16(d, uint16_t(v), be);
        put16(d, uint16_t(v >> 16), be);
    }
}

// Picks the type from the tag id; ids not listed here are written as text from the tag's value,
// the listed ones from its numbers.
Entry encodeTag(const kvl::_exif_tag_info& t, bool be)
{
    Entry e{uint16_t(t.id), tAscii, 0, {}};
    // Each rational takes two consecutive numbers, numerator then denominator, so n rationals read
    // 2n of them.
    auto rationals = [&](int n) {
        e.type = tRational;
        e.count = uint32_t(n);
        for (int i = 0; i < 2 * n; ++i)
            put32(e.data, t.numbers[i], be);
    };
    const bool gps = isGpsTag(t.id);
    if (gps && (t.id == 2 || t.id == 4)) {
        rationals(3);
    } else if (gps && (t.id == 6 || t.id == 17)) {
        rationals(1);
    } else if (gps && t.id == 5) {
        e.type = tByte;
        e.count = 1;
        e.data.push_back(uint8_t(t.numbers[0]));
    } else if (!gps && (t.id == 282 || t.id == 37386)) {
        rationals(1);
    } else if (!gps && (t.id == 274 || t.id == 41989)) {
        e.type = tShort;
        e.count = 1;
        put16(e.data, uint16_t(t.numbers[0]), be);
    } else {
        e.data.assign(t.value.begin(), t.value.end());
        // The terminating zero belongs to the text and is included in the count, so "N" has count
        // 2.
        e.data.push_back(0);
        e.count = uint32_t(e.data.size());
    }
    return e;
}

// Lays out one IFD at `at` with its out-of-line values in `data`, whose
// position in the TIFF bytes is `dataAt`.
void writeIfd(std::vector<uint8_t>& out, std::vector<Entry> entries, bool be, std::vector<uint8_t>& data,
              size_t dataAt)
{
    // TIFF requires ascending tags. Sorting here lets callers append the pointer entries last.
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.tag < b.tag; });
    put16(out, uint16_t(entries.size()), be);
    for (const Entry& e : entries) {
        put16(out, e.tag, be);
        put16(out, e.type, be);
        put32(out, e.count, be);
        // Values of up to four bytes sit in the entry itself, left-aligned and zero-padded: a
        // big-endian short 6 becomes 00 06 00 00.
        if (e.data.size() <= 4) {
            std::vector<uint8_t> inl = e.data;
            inl.resize(4, 0);
            out.insert(out.end(), inl.begin(), inl.end());
        } else {
            // The offset is taken before the value is appended. The data area is shared by all
            // directories, so a later one continues where the previous stopped.
            put32(out, uint32_t(dataAt + data.size()), be);
            data.insert(data.end(), e.data.begin(), e.data.end());
            // Padding keeps the next value on an even offset, as TIFF asks: after a 5-byte text at
            // offset 68 the next value starts at 74.
            if (data.size() % 2)
                data.push_back(0);
        }
    }
    // A zero next-directory offset ends the chain; the EXIF and GPS directories are reached
    // through pointer tags instead.
    put32(out, 0, be);
}

// Two bytes of entry count, twelve per entry and four for the next offset: 3 entries take 42
// bytes.
size_t ifdSize(size_t n) { return 2 + 12 * n + 4; }

// The manager must stay the first member, because the error handler casts libjpeg's pointer to it
// back to this struct.
struct JpegError {
    jpeg_error_mgr mgr;
    jmp_buf jump;
};

// libjpeg's default handler ends the process; this one jumps back to the writer, which then
// answers false.
void onJpegError(j_common_ptr cinfo)
{
    longjmp(reinterpret_cast<JpegError*>(cinfo->err)->jump, 1);
}

// A single quote cannot be escaped inside single quotes, so the quoting is closed, an escaped
// quote added and the quoting reopened: it's becomes 'it'\''s'.
std::string shellQuote(const std::string& s)
{
    std::string out = "'";
    for (char c : s)
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

} // namespace

// Only ever enlarges, filling gaps with zeros, so fields may be written in any order and
// overwritten later.
void TiffBytes::grow(size_t end)
{
    if (data_.size() < end)
        data_.resize(end, 0);
}

void TiffBytes::header(uint32_t firstIfd)
{
    grow(8);
    data_[0] = data_[1] = bigEndian_ ? 'M' : 'I';
    u16(2, 42);
    u32(4, firstIfd);
}

void TiffBytes::u16(size_t at, uint16_t v)
{
    grow(at + 2);
    std::vector<uint8_t> b;
    put16(b, v, bigEndian_);
    std::copy(b.begin(), b.end(), data_.begin() + long(at));
}

void TiffBytes::u32(size_t at, uint32_t v)
{
    grow(at + 4);
    std::vector<uint8_t> b;
    put32(b, v, bigEndian_);
    std::copy(b.begin(), b.end(), data_.begin() + long(at));
}

void TiffBytes::text(size_t at, const std::string& s)
{
    grow(at + s.size() + 1);
    std::copy(s.begin(), s.end(), data_.begin() + long(at));
    data_[at + s.size()] = 0;
}

// Entries count from zero, and the entry count at the start of the directory is left to the
// caller. The value is written as a full 32-bit number, so in big-endian an inline short must be
// passed in the upper half: 6 as 6 << 16.
void TiffBytes::entry(size_t ifd, int i, uint16_t tag, uint16_t type, uint32_t count, uint32_t value)
{
    const size_t at = ifd + 2 + 12 * size_t(i);
    u16(at, tag);
    u16(at + 2, type);
    u32(at + 4, count);
    u32(at + 8, value);
}

std::vector<uint8_t> rawExifBlock(const std::vector<uint8_t>& tiff)
{
    std::vector<uint8_t> block;
    // The length covers its own two bytes and the six of the identifier, so 100 TIFF bytes give
    // 108. Only 16 bits are stored, which limits the TIFF bytes to 65527.
    const size_t length = tiff.size() + 8;
    block.push_back(uint8_t(length >> 8));
    block.push_back(uint8_t(length));
    const char id[6] = {'E', 'x', 'i', 'f', 0, 0};
    block.insert(block.end(), id, id + 6);
    block.insert(block.end(), tiff.begin(), tiff.end());
    return block;
}

std::vector<uint8_t> tiffFromTags(const kvl::ExifInfo& exif, bool be)
{
    std::vector<Entry> main, exifDir, gps;
    for (const kvl::_exif_tag_info& t : exif.tags) {
        if (isGpsTag(t.id))
            gps.push_back(encodeTag(t, be));
        else if (isExifDirectoryTag(t.id))
            exifDir.push_back(encodeTag(t, be));
        else
            main.push_back(encodeTag(t, be));
    }
    // Offsets are fixed before anything is written, so the pointer entries still to be added must
    // be counted here. Two main tags and one GPS tag give a count of 3, exifAt and gpsAt of 8 + 42
    // = 50, and dataAt of 50 + 18 = 68.
    const size_t mainCount = main.size() + (exifDir.empty() ? 0 : 1) + (gps.empty() ? 0 : 1);
    const size_t exifAt = 8 + ifdSize(mainCount);
    const size_t gpsAt = exifAt + (exifDir.empty() ? 0 : ifdSize(exifDir.size()));
    const size_t dataAt = gpsAt + (gps.empty() ? 0 : ifdSize(gps.size()));
    if (!exifDir.empty()) {
        Entry e{kExifIfdPointer, tLong, 1, {}};
        put32(e.data, uint32_t(exifAt), be);
        main.push_back(e);
    }
    if (!gps.empty()) {
        Entry e{kGpsIfdPointer, tLong, 1, {}};
        put32(e.data, uint32_t(gpsAt), be);
        main.push_back(e);
    }
    std::vector<uint8_t> out, data;
    TiffBytes head(be);
    head.header(8);
    out = head.bytes();
    // The directories must be written in the order used for the offsets: main, EXIF, GPS. The
    // output then ends exactly at dataAt, where the shared data is appended.
    writeIfd(out, main, be, data, dataAt);
    if (!exifDir.empty())
        writeIfd(out, exifDir, be, data, dataAt);
    if (!gps.empty())
        writeIfd(out, gps, be, data, dataAt);
    out.insert(out.end(), data.begin(), data.end());
    return out;
}

bool writeJpegWithMetadata(const std::string& path, const std::vector<uint8_t>& rawExif,
                           const std::string& xmpPacket)
{
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    jpeg_compress_struct cinfo;
    JpegError err;
    cinfo.err = jpeg_std_error(&err.mgr);
    err.mgr.error_exit = onJpegError;
    // Zero on the first pass; a libjpeg error returns here with 1. A partly written file may
    // remain at the path.
    if (setjmp(err.jump)) {
        jpeg_destroy_compress(&cinfo);
        std::fclose(f);
        return false;
    }
    jpeg_create_compress(&cinfo);
    jpeg_stdio_dest(&cinfo, f);
    cinfo.image_width = 16;
    cinfo.image_height = 8;
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    jpeg_set_defaults(&cinfo);
    cinfo.write_JFIF_header = FALSE; // EXIF belongs first
    jpeg_start_compress(&cinfo, TRUE);
    // libjpeg writes the marker's length itself, so the block's own length field is skipped. A
    // block with nothing after that field is left out.
    if (rawExif.size() > 2)
        jpeg_write_marker(&cinfo, JPEG_APP0 + 1, rawExif.data() + 2, unsigned(rawExif.size() - 2));
    if (!xmpPacket.empty()) {
        // The zero that ends the XMP identifier is added as a single character, since a zero
        // inside a literal would end the string early.
        std::string app1 = std::string("http://ns.adobe.com/xap/1.0/") + '\0' + xmpPacket;
        jpeg_write_marker(&cinfo, JPEG_APP0 + 1, reinterpret_cast<const JOCTET*>(app1.data()),
                          unsigned(app1.size()));
    }
    std::vector<uint8_t> row(16 * 3, 128);
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW r = row.data();
        jpeg_write_scanlines(&cinfo, &r, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    // Closing flushes buffered bytes, so a late write failure, such as a full disk, can still be
    // reported.
    return std::fclose(f) == 0;
}

bool exiftoolAvailable()
{
    return std::system("exiftool -ver >/dev/null 2>&1") == 0;
}

// Results are keyed by the name exiftool prints, which need not be the asked spelling with its
// group prefix. Tags without output are missing from the map, and it is empty when the command
// cannot be started.
std::map<std::string, std::string> exiftoolRead(const std::string& path, const std::vector<std::string>& tags)
{
    std::string cmd = "exiftool -S -n";
    for (const std::string& t : tags)
        cmd += " " + shellQuote("-" + t);
    cmd += " " + shellQuote(path) + " 2>/dev/null";
    std::map<std::string, std::string> result;
    std::FILE* p = popen(cmd.c_str(), "r");
    if (!p)
        return result;
    char line[4096];
    while (std::fgets(line, sizeof line, p)) {
        std::string s(line);
        while (!s.empty() && (s.back() == '\n' || s.back() == '\r'))
            s.pop_back();
        // Splits at the first colon followed by a space, so the colons inside a date stay in the
        // value.
        const size_t colon = s.find(": ");
        if (colon != std::string::npos)
            result[s.substr(0, colon)] = s.substr(colon + 2);
    }
    pclose(p);
    return result;
}

namespace {

std::filesystem::path& testFolder()
{
    static std::filesystem::path dir;
    return dir;
}

void removeTestFolder()
{
    std::error_code ignored;
    // The error code overload keeps a failed removal from throwing during exit.
    std::filesystem::remove_all(testFolder(), ignored);
}

} // namespace

// Makes the folder on first use, with the process id in its name so that test programs running at
// once do not collide. The file itself is not created, and the same name gives the same path
// again.
std::string testFilePath(const std::string& name)
{
    if (testFolder().empty()) {
        testFolder() = std::filesystem::temp_directory_path() / ("zentrel-tests-" + std::to_string(::getpid()));
        std::filesystem::create_directories(testFolder());
        // Registered after the static path was constructed, so at exit the removal runs before
        // that path is destroyed.
        std::atexit(removeTestFolder);
    }
    return (testFolder() / name).string();
}

} // namespace testsupport
