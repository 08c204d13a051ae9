// The EXIF data of one image: the tags an image-format module reported, in
// the order it reported them, plus the raw EXIF block the loader found in the
// file (owned here, released through the host allocator). Typed getters cache
// their first answer. One thread at a time uses a store; no lock.
// Nothing here reports errors: missing tags answer false, a malformed raw
// block is left as it is.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace kvl {

// The Software text this program stamps into the files it writes, in a long
// form (name and full version) and a short form (name and major version).
extern const char* const kSoftwareNameLong;
extern const char* const kSoftwareNameShort;

// One tag as a module reports it. numbers holds up to three rationals as
// (numerator, denominator) pairs, or a plain integer in its first element.
struct _exif_tag_info {
    int32_t id = 0;
    std::string name;
    std::string value;
    uint32_t numbers[6] = {0, 0, 0, 0, 0, 0};
};

// Tag numbers the program itself interprets.
enum ExifTag : int32_t {
    exifTagMake = 271,
    exifTagModel = 272,
    exifTagOrientation = 274,
    exifTagXResolution = 282,
    exifTagSoftware = 305,
    exifTagDateTimeOriginal = 36867,
    exifTagFocalLength = 37386,
    exifTagFocalLength35 = 41989,
};

class ExifInfo {
public:
    ExifInfo();
    ~ExifInfo();
    ExifInfo(const ExifInfo&) = delete;            // owns rawExif
    ExifInfo& operator=(const ExifInfo&) = delete;

    // Replaces value and numbers of the first tag with this id (keeping its
    // name) or appends a new tag. numbers points to six values; null reads
    // as six zeros.
    void addExifTag(int id, const char* name, const char* value, const unsigned int* numbers);
    // A copy of the tags and the raw block, for a save that changes what it
    // writes (resolution, GPS, Software) without touching the photo's own.
    // The raw block is left out when the host allocator has none to give.
    ExifInfo* clone() const;
    void removeExifTag(int id);

    void getExifMakeModel(std::string* make, std::string* model);
    bool getFocalLength(double* out);
    bool get35mmFilmFocalLength(double* out);
    bool getXResolution(double& out) const;
    bool getCreationDate(std::string& out) const;
    bool getOrientation(int* out) const;

    // Stamps the program's Software text into rawExif in place; see
    // stampSoftwareName.
    void adjustSoftwareName();

    // What the module callbacks need: the tag count, the first tag with an
    // id (null when none), and the slot a loader stores its block pointer in.
    int tagCount() const { return static_cast<int>(tags.size()); }
    const _exif_tag_info* findTag(int id) const;
    uint8_t** rawExifSlot() { return &rawExif; }

    // Overwrites the value of the first ASCII Software entry (tag 305) found
    // along the IFD chain of a raw EXIF block with the program's own name,
    // leaving the block's length and every offset unchanged. The block starts
    // with its big-endian 16-bit length L (an APP1 segment's length field);
    // every read and write is bounded by min(L, available), the chain is
    // followed for a bounded number of directories and never twice through
    // the same one. Returns true when the block was changed.
    static bool stampSoftwareName(uint8_t* block, size_t available);

    bool makeModelQueried = false;
    bool makeModelFound = false;
    std::string make;
    std::string model;
    bool focalLengthQueried = false;
    bool focalLengthFound = false;
    double focalLength = 0.0;
    bool focalLength35Queried = false;
    bool focalLength35Found = false;
    double focalLength35 = 0.0;
    std::vector<_exif_tag_info> tags;
    uint8_t* rawExif = nullptr;
};

} // namespace kvl
