/*
 * Keeps an image's EXIF tags as a list searched front to back, and edits the raw EXIF block in
 * place. The make/model and focal length getters scan the list once and then answer from cached
 * members, misses included, so tags must be in place before the first query. Resolution, date and
 * orientation are read from the list at each call. The raw block is independent of the list:
 * changing a tag leaves it untouched, and stamping the software name changes only the block.
 */
#include "imageio/ExifInfo.h"

#include "imageio/RawExifView.h"

#include "core/HostInterface.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace kvl {

const char* const kSoftwareNameLong = "Zentrel 3.6.7";
const char* const kSoftwareNameShort = "Zentrel 3";

namespace {

constexpr uint16_t kTypeAscii = 2;

} // namespace

ExifInfo::ExifInfo() = default;

// The block belongs to the host allocator, so it goes back through pfree, not delete.
ExifInfo::~ExifInfo()
{
    if (rawExif && panoInterface.pfree)
        panoInterface.pfree(rawExif);
    rawExif = nullptr;
}

// The query caches are not carried over, so the copy scans its own tags on first use and may be
// edited before that. The caller owns the returned object.
ExifInfo* ExifInfo::clone() const
{
    auto* copy = new ExifInfo;
    copy->tags = tags;
    if (rawExif && panoInterface.palloc) {
        // The block's first two bytes are its length, themselves included.
        const size_t length = size_t(rawExif[0]) << 8 | rawExif[1];
        // A length below 2 could not even cover the length field itself, so no block is copied.
        // Bytes 0x01 0x2C give 300 bytes.
        if (length >= 2) {
            copy->rawExif = panoInterface.palloc(int32_t(length));
            if (copy->rawExif) std::memcpy(copy->rawExif, rawExif, length);
        }
    }
    return copy;
}

void ExifInfo::addExifTag(int id, const char* name, const char* value, const unsigned int* numbers)
{
    static const unsigned int kZeros[6] = {0, 0, 0, 0, 0, 0};
    if (!numbers)
        numbers = kZeros;
    // Only the first match is updated, in its old position; a null value becomes empty text.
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

// The pointer refers into the tag vector, so adding or removing tags can invalidate it.
const _exif_tag_info* ExifInfo::findTag(int id) const
{
    for (const _exif_tag_info& tag : tags)
        if (tag.id == id)
            return &tag;
    return nullptr;
}

void ExifInfo::getExifMakeModel(std::string* makeOut, std::string* modelOut)
{
    // Leaves before the queried flag is set, so a call with a null argument does not use up the
    // single scan.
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
    // Make and model count only as a pair; a lone half is dropped from the cache.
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
            // A rational with a zero half is passed over and the search goes on to a later tag
            // with the same id. 350/10 gives 35.0.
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
            // This tag is a plain integer, so only the first number counts; zero is treated as
            // absent.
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
        // A positive zero float has all bits clear, so this integer test keeps a zero denominator
        // out in both encodings.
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

// A value shorter than two characters still answers true but leaves out untouched, so out needs a
// default beforehand.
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
        // The cap keeps long digit runs from overflowing: at most 1000000 * 10 + 9 is formed
        // before it is cut back. No digits give 0.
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
    RawExifView v;
    if (!v.open(block, available))
        return false;
    size_t entry = 0;
    const bool found = v.forEachMainEntry([&](size_t e) {
        if (v.u16(e) != exifTagSoftware)
            return false;
        entry = e;
        return true;
    });
    // Only the first Software entry is considered; if its type is not ASCII, no later one is
    // tried.
    if (!found || v.u16(entry + 2) != kTypeAscii)
        return false;
    const uint64_t count = v.u32(entry + 4);
    const uint64_t valuePos = v.u32(entry + 8);

    const size_t longLen = std::strlen(kSoftwareNameLong);
    const size_t shortLen = std::strlen(kSoftwareNameShort);
    const char* text;
    size_t textLen;
    // The two spare bytes leave the text followed by at least two zeros. The long name has 13
    // characters and needs a count of 15, the short one 9 and 11; a count of 12 therefore takes
    // the short name. Both minimums exceed 4, the most TIFF stores inside an entry, so the entry's
    // last field is an offset.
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
    if (!v.fits(valuePos, count) || valuePos < RawExifView::kHeaderSize)
        return false;
    // Half-open ranges overlap when each starts before the other ends; 64-bit sums of 32-bit
    // fields cannot wrap.
    if (valuePos < entry + RawExifView::kEntrySize && entry < valuePos + count)
        return false;
    // Clearing the full count first removes the rest of a longer old name, and count and offset
    // stay as they were.
    std::memset(v.at(size_t(valuePos)), 0, size_t(count));
    std::memcpy(v.at(size_t(valuePos)), text, textLen);
    return true;
}

} // namespace kvl
