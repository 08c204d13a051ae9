// Where a panorama was taken and which way it looks: position, altitude and
// viewing direction with set and edited flags, plus a planar position only
// the web viewer reads. Parses coordinates typed by the user (degrees,
// minutes, seconds; decimal degrees; links of three map services), shows them
// as text, and writes them as EXIF GPS tags into the tag store of a panorama
// being saved. Owned by its document; one thread at a time. Readers answer
// false and leave their outputs alone on failure.
#pragma once

#include <cstddef>
#include <cstdint>
#include <locale>
#include <string>

namespace kvl {

class ExifInfo;

// The location as the project file stores it: 135 bytes, packed,
// little-endian, byte for byte.
#pragma pack(push, 1)
struct LocationBlock {
    double longitude = 0.0;          // degrees, east positive
    double latitude = 0.0;           // degrees, north positive
    double direction = 0.0;          // degrees clockwise from north
    double altitude = 0.0;           // metres, negative below sea level
    uint32_t gpsLongitude[6] = {0, 1, 0, 1, 0, 1}; // EXIF rationals d, m, s
    uint32_t gpsLatitude[6] = {0, 1, 0, 1, 0, 1};
    char gpsLongitudeRef[2] = {'W', 0};
    char gpsLatitudeRef[2] = {'N', 0};
    uint8_t hasPosition = 0;
    uint8_t positionEdited = 0;
    uint32_t gpsDirection[2] = {0, 1};
    uint8_t hasDirection = 0;
    uint8_t directionEdited = 0;
    uint32_t gpsAltitude[2] = {0, 1};
    uint8_t gpsAltitudeRef = 0;
    uint8_t hasAltitude = 0;
    uint8_t altitudeEdited = 0;
    double x = 0.0;
    double y = 0.0;
    uint8_t hasXY = 0;
    uint8_t reserved1 = 0;
    double z = 0.0;
    uint8_t hasZ = 0;
    uint8_t reserved2 = 0;
};
#pragma pack(pop)

static_assert(sizeof(LocationBlock) == 135, "the stored location block is 135 bytes");
static_assert(offsetof(LocationBlock, gpsLongitude) == 32 && offsetof(LocationBlock, gpsLatitude) == 56,
              "coordinate rationals");
static_assert(offsetof(LocationBlock, gpsLongitudeRef) == 80 && offsetof(LocationBlock, hasPosition) == 84,
              "position flags");
static_assert(offsetof(LocationBlock, gpsDirection) == 86 && offsetof(LocationBlock, hasDirection) == 94,
              "direction");
static_assert(offsetof(LocationBlock, gpsAltitude) == 96 && offsetof(LocationBlock, altitudeEdited) == 106,
              "altitude");
static_assert(offsetof(LocationBlock, x) == 107 && offsetof(LocationBlock, hasXY) == 123 &&
                  offsetof(LocationBlock, z) == 125 && offsetof(LocationBlock, reserved2) == 134,
              "planar position");
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ != __ORDER_LITTLE_ENDIAN__
#error "the stored location block is little-endian; this host would need byte swapping"
#endif

class LocationInformation : public LocationBlock {
public:
    static constexpr size_t kBlockSize = sizeof(LocationBlock);

    // Nothing set, references "W" and "N", every rational 0/1, the
    // environment's locale.
    LocationInformation();

    // The stored bytes, for the project file.
    void writeBlock(uint8_t out[kBlockSize]) const;
    void readBlock(const uint8_t in[kBlockSize]);

    // Display texts (UTF-8), empty when the value is not set; numbers in
    // fixed notation with the separators of `locale`.
    std::string getLongitude() const;
    std::string getLatitude() const;
    std::string getDirection() const;
    std::string getAltitude() const;
    // Degrees, minutes and seconds with the hemisphere, e.g. 33° 52' 3.00" S.
    std::string getLongitudeHint() const;
    std::string getLatitudeHint() const;
    // The translated compass name of the direction.
    std::wstring getDirectionHint() const;

    // Degrees, minutes and seconds with a hemisphere letter (N/S for a
    // latitude, E/W for a longitude, capitals only). A sign on the degrees
    // applies to the whole value.
    bool readLLAsSexagesimal(double& value, std::wstring text, bool useLocale, bool isLatitude) const;
    // One decimal number at the front of the text.
    bool readLLAsDecimal(double& value, std::wstring text, bool useLocale) const;
    // Both coordinates from a link of one of the three map services.
    bool readLLAsUrl(double& latitude, double& longitude, std::wstring text) const;
    // "number separator number" in the classic locale: latitude, longitude.
    static bool extractSeparatedLL(double& latitude, double& longitude, std::wstring text, wchar_t separator);

    // Writes (or removes) the GPS tags of every edited value into the tag
    // store, dropping its raw block so the saver writes the tags. A location
    // that was never edited leaves the store alone.
    void insertGPSData(ExifInfo* exif);

    std::locale locale;
};

} // namespace kvl
