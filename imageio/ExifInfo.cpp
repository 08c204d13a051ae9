#include "imageio/ExifInfo.h"

#include "core/HostInterface.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace kvl {

const char* const kSoftwareNameLong = "Zentrel 3.6.7";
const char* const kSoftwareNameShort = "Zentrel 3";

namespace {

// The TIFF data of a raw block starts behind the 2-byte length and the
// 6-byte "Exif\0\0" identifier; every offset inside it counts from here.
constexpr size_t kTiffBase = 8;
constexpr size_t kTiffHeaderSize = 8;
constexpr size_t kIfdEntrySize = 12;
// A camera writes two directories in the main chain (image, thumbnail); a
// longer chain only costs time, so a handful is plenty.
constexpr int kMaxIfdChain = 16;
constexpr uint16_t kTypeAscii = 2;

struct TiffReader {
    const uint8_t* data;
    size_t limit;      // bytes of the block that may be touched
    bool bigEndian;

    bool fits(uint64_t pos, uint64_t n) const { return pos <= limit && n <= limit - pos; }
    uint16_t u16(size_t pos) const {
        return bigEndian ? uint16_t(data[pos] << 8 | data[pos + 1])
                         : uint16_t(data[pos + 1] << 8 | data[pos]);
    }
    uint32_t u32(size_t pos) const {
        return bigEndian ? uint32_t(data[pos]) << 24 | uint32_t(data[pos + 1]) << 16 |
                               uint32_t(data[pos + 2]) << 8 | data[pos + 3]
                         : uint32_t(data[pos + 3]) << 24 | uint32_t(data[pos + 2]) << 16 |
                               uint32_t(data[pos + 1]) << 8 | data[pos];
    }
};

// Finds the first Software entry along the main IFD chain; answers its
// position (from the block's start) or 0.
size_t findSoftwareEntry(const TiffReader& r, uint32_t firstIfd)
{
    uint32_t visited[kMaxIfdChain];
    int count = 0;
    uint64_t ifd = firstIfd;
    while (count < kMaxIfdChain) {
        if (std::find(visited, visited + count, uint32_t(ifd)) != visited + count)
            return 0; // a chain that loops back
        visited[count++] = uint32_t(ifd);
        const uint64_t pos = kTiffBase + ifd;
        if (!r.fits(pos, 2))
            return 0;
        const uint16_t n = r.u16(size_t(pos));
        if (n == 0)
            return 0;
        for (uint32_t i = 0; i < n; ++i) {
            const uint64_t entry = pos + 2 + kIfdEntrySize * i;
            if (!r.fits(entry, kIfdEntrySize))
                return 0;
            if (r.u16(size_t(entry)) == exifTagSoftware)
                return size_t(entry);
        }
        const uint64_t link = pos + 2 + kIfdEntrySize * n;
        if (!r.fits(link, 4))
            return 0;
        ifd = r.u32(size_t(link));
        if (ifd == 0)
            return 0;
    }
    return 0;
}

} // namespace

ExifInfo::ExifInfo() = default;

ExifInfo::~ExifInfo()
{
    if (rawExif && panoInterface.pfree)
        panoInterface.pfree(rawExif);
    rawExif = nullptr;
}

void ExifInfo::addExifTag(int id, const char* name, const char* value, const unsigned int* numbers)
{
    static const unsigned int kZeros[6] = {0, 0, 0, 0, 0, 0};
    if (!numbers)
        numbers = kZeros;
    for (_exif_tag_info& tag : tags) {
        if (tag.id == id) {
            tag.value = value ? value : "";
            std::copy(numbers, numbers + 6, tag.numbers);
            return;
        }
    }
    _exif_tag_info tag;
    tag.id = id;
    tag.name = name ? name : "";
    tag.value = value ? value : "";
    std::copy(numbers, numbers + 6, tag.numbers);
    tags.push_back(std::move(tag));
}

void ExifInfo::removeExifTag(int id)
{
    auto it = std::find_if(tags.begin(), tags.end(), [id](const _exif_tag_info& t) { return t.id == id; });
    if (it != tags.end())
        tags.erase(it);
}

const _exif_tag_info* ExifInfo::findTag(int id) const
{
    for (const _exif_tag_info& tag : tags)
        if (tag.id == id)
            return &tag;
    return nullptr;
}

void ExifInfo::getExifMakeModel(std::string* makeOut, std::string* modelOut)
{
    if (!makeOut || !modelOut)
        return;
    if (makeModelQueried) {
        if (makeModelFound) {
            *makeOut = make;
            *modelOut = model;
        }
        return;
    }
    bool haveMake = false, haveModel = false;
    for (const _exif_tag_info& tag : tags) {
        if (tag.id == exifTagModel) {
            *modelOut = tag.value;
            model = tag.value;
            haveModel = true;
        } else if (tag.id == exifTagMake) {
            *makeOut = tag.value;
            make = tag.value;
            haveMake = true;
        }
        if (haveMake && haveModel)
            break;
    }
    makeModelQueried = true;
    makeModelFound = haveMake && haveModel;
    if (!makeModelFound) {
        make.clear();
        model.clear();
    }
}

bool ExifInfo::getFocalLength(double* out)
{
    if (!out)
        return false;
    if (!focalLengthQueried) {
        focalLengthQueried = true;
        for (const _exif_tag_info& tag : tags) {
            if (tag.id == exifTagFocalLength && tag.numbers[0] != 0 && tag.numbers[1] != 0) {
                focalLength = double(tag.numbers[0]) / double(tag.numbers[1]);
                focalLengthFound = true;
                break;
            }
        }
    }
    if (focalLengthFound)
        *out = focalLength;
    return focalLengthFound;
}

bool ExifInfo::get35mmFilmFocalLength(double* out)
{
    if (!out)
        return false;
    if (!focalLength35Queried) {
        focalLength35Queried = true;
        for (const _exif_tag_info& tag : tags) {
            if (tag.id == exifTagFocalLength35 && tag.numbers[0] != 0) {
                focalLength35 = double(tag.numbers[0]);
                focalLength35Found = true;
                break;
            }
        }
    }
    if (focalLength35Found)
        *out = focalLength35;
    return focalLength35Found;
}

bool ExifInfo::getXResolution(double& out) const
{
    for (const _exif_tag_info& tag : tags) {
        if (tag.id == exifTagXResolution && tag.numbers[0] != 0 && tag.numbers[1] != 0) {
            // Modules hand the rational over either as two integers or as two
            // single-precision values; reading both words as floats gives the
            // right quotient in either case (integers below 2^23 are
            // subnormal floats whose quotient is the integer quotient).
            float num, den;
            std::memcpy(&num, &tag.numbers[0], sizeof num);
            std::memcpy(&den, &tag.numbers[1], sizeof den);
            out = double(num / den);
            return true;
        }
    }
    return false;
}

bool ExifInfo::getCreationDate(std::string& out) const
{
    const _exif_tag_info* tag = findTag(exifTagDateTimeOriginal);
    if (!tag)
        return false;
    out = tag->value;
    return true;
}

bool ExifInfo::getOrientation(int* out) const
{
    if (!out)
        return false;
    const _exif_tag_info* tag = findTag(exifTagOrientation);
    if (!tag)
        return false;
    const std::string& text = tag->value;
    if (text.size() >= 2) {
        // The modules put a marker character before the number.
        size_t i = 1;
        while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i])))
            ++i;
        long value = 0;
        for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i)
            value = std::min<long>(value * 10 + (text[i] - '0'), 1000000);
        *out = int(value);
    }
    return true;
}

void ExifInfo::adjustSoftwareName()
{
    if (!rawExif)
        return;
    // The loader allocates exactly the segment it found, whose length field
    // leads the block.
    const size_t length = size_t(rawExif[0]) << 8 | rawExif[1];
    stampSoftwareName(rawExif, length);
}

bool ExifInfo::stampSoftwareName(uint8_t* block, size_t available)
{
    if (!block || available < 2)
        return false;
    const size_t length = size_t(block[0]) << 8 | block[1];
    if (length <= 11)
        return false;
    TiffReader r{block, std::min(length, available), false};
    if (r.limit < kTiffBase + kTiffHeaderSize)
        return false;
    const uint8_t* h = block + kTiffBase;
    if (h[0] == 'M' && h[1] == 'M') {
        if (h[2] != 0 || h[3] != '*' || h[4] != 0 || h[5] != 0)
            return false;
        r.bigEndian = true;
    } else if (h[0] == 'I' && h[1] == 'I') {
        if (h[2] != '*' || h[3] != 0 || h[6] != 0 || h[7] != 0)
            return false;
    } else {
        return false;
    }
    const uint32_t firstIfd = r.u32(kTiffBase + 4);

    const size_t entry = findSoftwareEntry(r, firstIfd);
    if (entry == 0 || r.u16(entry + 2) != kTypeAscii)
        return false;
    const uint64_t count = r.u32(entry + 4);
    const uint64_t valuePos = kTiffBase + uint64_t(r.u32(entry + 8));

    const size_t longLen = std::strlen(kSoftwareNameLong);
    const size_t shortLen = std::strlen(kSoftwareNameShort);
    const char* text;
    size_t textLen;
    if (count >= longLen + 2) {
        text = kSoftwareNameLong;
        textLen = longLen;
    } else if (count >= shortLen + 2) {
        text = kSoftwareNameShort;
        textLen = shortLen;
    } else {
        return false;
    }
    // The value must lie inside the block, behind the TIFF header, and must
    // not cover the entry that describes it.
    if (!r.fits(valuePos, count) || valuePos < kTiffBase + kTiffHeaderSize)
        return false;
    if (valuePos < entry + kIfdEntrySize && entry < valuePos + count)
        return false;
    std::memset(block + valuePos, 0, size_t(count));
    std::memcpy(block + valuePos, text, textLen);
    return true;
}

} // namespace kvl
