// Test helpers that put EXIF and XMP into real files, so that what the
// metadata classes produce can be checked by an independent reader: a TIFF
// structure encoder for raw EXIF blocks, a JPEG writer (libjpeg) that embeds
// such a block and an XMP packet, and a thin driver of the exiftool program.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace kvl {
class ExifInfo;
}

namespace testsupport {

// Builds TIFF bytes in either byte order at arbitrary offsets, so that tests
// can lay out well-formed and hostile directories alike.
class TiffBytes {
public:
    explicit TiffBytes(bool bigEndian) : bigEndian_(bigEndian) {}
    // "II*\0" or "MM\0*" and the first-IFD offset.
    void header(uint32_t firstIfd);
    void u16(size_t at, uint16_t v);
    void u32(size_t at, uint32_t v);
    void text(size_t at, const std::string& s); // with its terminating zero
    // A directory entry i of the IFD at `ifd`.
    void entry(size_t ifd, int i, uint16_t tag, uint16_t type, uint32_t count, uint32_t value);
    const std::vector<uint8_t>& bytes() const { return data_; }
    bool bigEndian() const { return bigEndian_; }

private:
    void grow(size_t end);
    bool bigEndian_;
    std::vector<uint8_t> data_;
};

// A raw EXIF block as a loader hands it over: the big-endian length of the
// whole block, "Exif\0\0", then the TIFF bytes.
std::vector<uint8_t> rawExifBlock(const std::vector<uint8_t>& tiff);

// Encodes the tags of a store as a camera would: main tags in IFD0, the
// EXIF-directory tags (date, focal lengths) in an EXIF IFD, GPS tags (ids
// below 32) in a GPS IFD, each with its standard type.
std::vector<uint8_t> tiffFromTags(const kvl::ExifInfo& exif, bool bigEndian);

// Writes a small grey JPEG with an optional raw EXIF block (as above, the
// length field included) and an optional XMP packet. Answers false on
// failure.
bool writeJpegWithMetadata(const std::string& path, const std::vector<uint8_t>& rawExif,
                           const std::string& xmpPacket);

// Writes a small grey TIFF with the main tags of the store in its first
// directory, its GPS tags in a GPS directory and the XMP packet. Only test
// programs that link libtiff may call it.
bool writeTiffWithMetadata(const std::string& path, const kvl::ExifInfo& exif, const std::string& xmpPacket);

// True when the exiftool program can be run.
bool exiftoolAvailable();
// Runs exiftool on a file and answers tag name -> value for the asked tags
// (names as exiftool spells them, e.g. "GPSLatitude" or "XMP-GPano:FullPanoWidthPixels").
// Numbers come as numbers (-n).
std::map<std::string, std::string> exiftoolRead(const std::string& path, const std::vector<std::string>& tags);

// A fresh file path in the build's temporary test folder.
std::string testFilePath(const std::string& name);

} // namespace testsupport
