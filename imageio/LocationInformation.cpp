/*
 * Turns a stored position, altitude and viewing direction into display text and EXIF GPS tags, and
 * turns typed coordinates and map links into numbers. The parsers hand results out through
 * references and leave the object as it is, so storing them and setting the flags is up to the
 * caller. The display methods look at the has flags alone; the tag writer also needs the edited
 * flags, because a value edited but no longer set means that its tags are removed. Block values
 * come in unchecked, so they are brought into range before a cast to an integer.
 */
#include "imageio/LocationInformation.h"

#include "core/HostInterface.h"
#include "imageio/ExifInfo.h"
#include "core/PathUtils.h"

#include <QCoreApplication>

#include <cmath>
#include <cstring>
#include <iomanip>
#include <sstream>

namespace kvl {

namespace {

// Two UTF-8 bytes for the narrow display strings; kDegree is the same character as a single wide
// one, for the parser.
const char* const kDegreeUtf8 = "\xC2\xB0";
constexpr wchar_t kDegree = L'\u00B0';

// Domain fragments by which the three map services are recognised in a link.
const wchar_t* const kFirstService = L"google.";
const wchar_t* const kSecondService = L"bing.com";
const wchar_t* const kThirdService = L"openstreetmap.org";

// Values from a project file are not trusted to be finite or in range; the
// integer parts of the texts and tags are taken from a clamped value.
constexpr double kMaxWholeDegrees = 1e9;

std::locale environmentLocale()
{
    try {
        return std::locale("");
    } catch (const std::runtime_error&) {
        return std::locale::classic(); // the environment names a locale this system lacks
    }
}

// A NaN would pass through std::min and std::floor and reach an integer cast, where the result is
// undefined.
double finiteOrZero(double v) { return std::isfinite(v) ? v : 0.0; }

uint32_t toU32(double v)
{
    // The negated comparison sends NaN to 0 along with zero and negative values; v <= 0.0 would
    // let it through to the cast.
    if (!(v > 0.0))
        return 0;
    if (v >= 4294967295.0)
        return 0xFFFFFFFFu;
    return uint32_t(v);
}

// The locale supplies the decimal separator: 13.4 with 8 digits gives 13.40000000 in the classic
// locale and 13,40000000 in a German one.
std::string fixedText(const std::locale& loc, double value, int digits, const char* suffix)
{
    std::ostringstream out;
    out.imbue(loc);
    out << std::fixed << std::setprecision(digits) << value << suffix;
    return out.str();
}

// m (or s) of the degrees-minutes-seconds split, kept below 60 so that the
// text never shows 60 minutes.
double sexagesimalPart(double v)
{
    if (v >= 60.0)
        return 59.99999999;
    if (v < 0.0)
        return 0.0;
    return v;
}

// Splits the magnitude and lets the sign pick the letter. For -33.8675, d is 33, m is 52.05, mi is
// 52 and s is about 3, so the text is 33° 52' 3.00" followed by the negative letter.
std::string hintText(const std::locale& loc, double coordinate, const char* positive, const char* negative)
{
    const double a = std::min(std::fabs(finiteOrZero(coordinate)), kMaxWholeDegrees);
    const long long d = (long long)std::floor(a);
    const double m = sexagesimalPart((a - double(d)) * 60.0);
    const long long mi = (long long)std::floor(m);
    const double s = sexagesimalPart((m - double(mi)) * 60.0);
    std::ostringstream out;
    out.imbue(loc);
    out << d << kDegreeUtf8 << ' ' << mi << "' " << std::fixed << std::setprecision(2) << s << "\" "
        << (coordinate < 0.0 ? negative : positive);
    return out.str();
}

// Reads into a local because a failed extraction overwrites its target. Callers rely on value
// keeping its old content: readLLAsSexagesimal leaves absent minutes and seconds at 0 that way.
// The stream stops right behind the number, ready for the next call.
bool readNumber(std::wistringstream& in, double& value)
{
    double v = 0.0;
    in >> v;
    if (in.fail())
        return false;
    value = v;
    return true;
}

// Text after the first occurrence of key, or nothing when key is absent.
bool textAfter(const std::wstring& text, const wchar_t* key, std::wstring& out)
{
    const size_t pos = text.find(key);
    if (pos == std::wstring::npos)
        return false;
    out = text.substr(pos + std::wcslen(key));
    return true;
}

// The search resumes behind the inserted text, so a replacement that contains from is not replaced
// again. An empty from would match endlessly.
void replaceAll(std::wstring& text, const std::wstring& from, const std::wstring& to)
{
    for (size_t pos = text.find(from); pos != std::wstring::npos; pos = text.find(from, pos + to.size()))
        text.replace(pos, from.size(), to);
}

// Links write a dot as decimal separator whatever the user's locale is. Reading ends at the first
// character that cannot belong to a number, such as the & before the next parameter.
bool readClassicNumber(const std::wstring& text, double& value)
{
    std::wistringstream in(text);
    in.imbue(std::locale::classic());
    return readNumber(in, value);
}

} // namespace

LocationInformation::LocationInformation() : locale(environmentLocale()) {}

// The cast to the base confines the copy to the packed block; the std::locale member is not plain
// data and must stay out of it. The array bound in the parameter is not enforced, so the caller
// must provide kBlockSize bytes.
void LocationInformation::writeBlock(uint8_t out[kBlockSize]) const
{
    std::memcpy(out, static_cast<const LocationBlock*>(this), kBlockSize);
}

// Replaces all stored values and flags at once without checking them, so a NaN or a huge angle can
// enter here. The locale is kept.
void LocationInformation::readBlock(const uint8_t in[kBlockSize])
{
    std::memcpy(static_cast<LocationBlock*>(this), in, kBlockSize);
}

std::string LocationInformation::getLongitude() const
{
    return hasPosition ? fixedText(locale, longitude, 8, kDegreeUtf8) : std::string();
}

std::string LocationInformation::getLatitude() const
{
    return hasPosition ? fixedText(locale, latitude, 8, kDegreeUtf8) : std::string();
}

std::string LocationInformation::getDirection() const
{
    return hasDirection ? fixedText(locale, direction, 2, kDegreeUtf8) : std::string();
}

std::string LocationInformation::getAltitude() const
{
    return hasAltitude ? fixedText(locale, altitude, 2, " m") : std::string();
}

std::string LocationInformation::getLongitudeHint() const
{
    return hasPosition ? hintText(locale, longitude, "E ", "W ") : std::string();
}

std::string LocationInformation::getLatitudeHint() const
{
    return hasPosition ? hintText(locale, latitude, "N ", "S ") : std::string();
}

std::wstring LocationInformation::getDirectionHint() const
{
    if (!hasDirection)
        return std::wstring();
    // Each bound is the end of a 45 degree sector and the first one above the direction wins: 100
    // passes 22.5 and 67.5 and stops at 112.5, Osten. The entries must therefore stay in ascending
    // order.
    static const struct {
        double below;
        const char* name;
    } kCompass[] = {
        {22.5, QT_TRANSLATE_NOOP("QObject", "Norden")},    {67.5, QT_TRANSLATE_NOOP("QObject", "Nordost")},
        {112.5, QT_TRANSLATE_NOOP("QObject", "Osten")},    {157.5, QT_TRANSLATE_NOOP("QObject", "Südost")},
        {202.5, QT_TRANSLATE_NOOP("QObject", "Süden")},    {247.5, QT_TRANSLATE_NOOP("QObject", "Südwest")},
        {292.5, QT_TRANSLATE_NOOP("QObject", "Westen")},   {337.5, QT_TRANSLATE_NOOP("QObject", "Nordwest")},
    };
    // North straddles zero. Its upper half, from 337.5 on, matches no entry and keeps this preset,
    // as 350 does.
    const char* name = QT_TRANSLATE_NOOP("QObject", "Norden");
    for (const auto& sector : kCompass) {
        if (direction < sector.below) {
            name = sector.name;
            break;
        }
    }
    // The macro in the table only marks the names for the translation tools. Translating at each
    // call lets a change of language take effect although the table is static.
    return fromQString(QCoreApplication::translate("QObject", name));
}

// Blanks out signs and letter while counting them, then reads the numbers left over. For a
// latitude, 52° 30' 15" N leaves 52, 30 and 15 with marks at 3, giving 52 + 0.5 + 0.00417. The
// output is written only at the end.
bool LocationInformation::readLLAsSexagesimal(double& value, std::wstring text, bool useLocale,
                                              bool isLatitude) const
{
    std::wstring plain;
    plain.reserve(text.size());
    bool degreeSeen = false;
    int marks = 0;
    wchar_t hemisphere = 0;
    const wchar_t positive = isLatitude ? L'N' : L'E';
    const wchar_t negative = isLatitude ? L'S' : L'W';
    for (wchar_t c : text) {
        if (c == kDegree) {
            degreeSeen = true;
            c = L' ';
        } else if (c == L'\'' || c == L'"') {
            if (!degreeSeen)
                return false;
            // A minute mark adds 1 and a second mark 2, so a sum of 1 means minutes only, 3 means
            // both, and 2 means seconds without minutes, which is refused below.
            marks += c == L'\'' ? 1 : 2;
            if (marks > 3)
                return false; // the count only grows
            c = L' ';
        } else if (c == positive || c == negative) {
            // The letter must be gone before the numbers are read: in 13.5E the stream would take
            // the E for the start of an exponent and fail.
            hemisphere = c;
            c = L' ';
        }
        plain.push_back(c);
    }
    if (!hemisphere || marks == 2 || marks > 3)
        return false;

    std::wistringstream in(plain);
    in.imbue(useLocale ? locale : std::locale::classic());
    double degrees = 0.0, minutes = 0.0, seconds = 0.0;
    if (!readNumber(in, degrees))
        return false;
    if (marks == 3) {
        if (!readNumber(in, minutes) || !readNumber(in, seconds))
            return false;
    } else if (marks == 1) {
        if (!readNumber(in, minutes))
            return false;
    } else if (readNumber(in, minutes)) {
        readNumber(in, seconds);
    }
    // A sign written on the degrees belongs to the whole coordinate:
    // -40 30 is forty and a half degrees below zero.
    double result = std::fabs(degrees) + minutes / 60.0 + seconds / 3600.0;
    // The sign bit also catches -0 30, where the degrees are a negative zero and a test for less
    // than zero would lose the sign.
    if (std::signbit(degrees))
        result = -result;
    if (hemisphere == negative)
        result = -result;
    value = result;
    return true;
}

// Text behind the number is ignored. With a German locale 52,5 gives 52.5; in the classic locale
// reading stops at the comma and gives 52.
bool LocationInformation::readLLAsDecimal(double& value, std::wstring text, bool useLocale) const
{
    std::wistringstream in(text);
    in.imbue(useLocale ? locale : std::locale::classic());
    return readNumber(in, value);
}

// The classic locale does not group digits, so a comma ends the first number: 52.5,13.4,15z gives
// 52.5 and 13.4, and the rest is ignored.
bool LocationInformation::extractSeparatedLL(double& latitude, double& longitude, std::wstring text,
                                             wchar_t separator)
{
    std::wistringstream in(text);
    in.imbue(std::locale::classic());
    double lat = 0.0, lon = 0.0;
    wchar_t between = 0;
    if (!readNumber(in, lat))
        return false;
    in >> between;
    if (in.fail() || between != separator)
        return false;
    if (!readNumber(in, lon))
        return false;
    latitude = lat;
    longitude = lon;
    return true;
}

// The two output parameters hide the inherited fields of the same names, so assignments here go to
// the caller's variables and not to this object.
bool LocationInformation::readLLAsUrl(double& latitude, double& longitude, std::wstring text) const
{
    std::wstring rest;
    if (text.find(kFirstService) != std::wstring::npos) {
        if (textAfter(text, L"place/", rest)) {
            std::wstring place = rest.substr(0, rest.find(L'/'));
            replaceAll(place, L"%C2%B0", std::wstring(1, kDegree));
            replaceAll(place, L"%22", L"\"");
            const size_t plus = place.find(L'+');
            if (plus != std::wstring::npos) {
                double lat = 0.0, lon = 0.0;
                const bool haveLat = readLLAsSexagesimal(lat, place.substr(0, plus), false, true);
                const bool haveLon = readLLAsSexagesimal(lon, place.substr(plus + 1), false, false);
                if (haveLat)
                    latitude = lat;
                if (haveLon)
                    longitude = lon;
                return haveLat || haveLon;
            }
            std::wstring at;
            return textAfter(rest, L"/@", at) && extractSeparatedLL(latitude, longitude, at, L',');
        }
        // The first key present decides, in this order; later keys are not tried if its numbers
        // cannot be read.
        for (const wchar_t* key : {L"ll=", L"/@", L"q=", L"saddr="}) {
            if (textAfter(text, key, rest))
                return extractSeparatedLL(latitude, longitude, rest, L',');
        }
    }
    if (text.find(kSecondService) != std::wstring::npos && textAfter(text, L"cp=", rest))
        return extractSeparatedLL(latitude, longitude, rest, L'~');
    // Both searches start from the whole link, so lat= and lon= may come in either order.
    if (text.find(kThirdService) != std::wstring::npos) {
        double lat = 0.0, lon = 0.0;
        if (!textAfter(text, L"lat=", rest) || !readClassicNumber(rest, lat))
            return false;
        // A link without a longitude gives no position at all rather than
        // half of one.
        if (!textAfter(text, L"lon=", rest) || !readClassicNumber(rest, lon))
            return false;
        latitude = lat;
        longitude = lon;
        return true;
    }
    return false;
}

void LocationInformation::insertGPSData(ExifInfo* exif)
{
    if (!exif || (!positionEdited && !altitudeEdited && !directionEdited))
        return;
    // The saver writes the tags only when the store carries no raw block of
    // the source image.
    if (exif->rawExif && panoInterface.pfree)
        panoInterface.pfree(exif->rawExif);
    exif->rawExif = nullptr;

    uint32_t words[6];
    auto reference = [&words](const char* letter) {
        std::memset(words, 0, sizeof words);
        std::memcpy(words, letter, 2);
    };
    // Degrees and minutes are whole numbers over 1, seconds are thousandths cut off, not rounded:
    // 52.5078125 becomes 52/1, 30/1 and 28125/1000. The sign is dropped here and lives in the
    // reference letter.
    auto rationals = [](double coordinate, uint32_t out[6]) {
        const double a = std::min(std::fabs(finiteOrZero(coordinate)), kMaxWholeDegrees);
        const double f = a - std::floor(a);
        const double minutes = f * 60.0;
        out[0] = toU32(std::floor(a));
        out[1] = 1;
        out[2] = toU32(std::floor(minutes));
        out[3] = 1;
        out[4] = toU32((minutes - std::floor(minutes)) * 60.0 * 1000.0);
        out[5] = 1000;
    };

    if (positionEdited) {
        if (hasPosition) {
            std::memcpy(gpsLatitudeRef, latitude < 0.0 ? "S" : "N", 2);
            std::memcpy(gpsLongitudeRef, longitude < 0.0 ? "W" : "E", 2);
            uint32_t lat[6], lon[6];
            rationals(latitude, lat);
            rationals(longitude, lon);
            std::memcpy(gpsLatitude, lat, sizeof lat);
            std::memcpy(gpsLongitude, lon, sizeof lon);
            // The words buffer is shared by the reference tags, so it has to be refilled before
            // each of them.
            reference(gpsLatitudeRef);
            exif->addExifTag(1, "North or South Latitude", gpsLatitudeRef, words);
            exif->addExifTag(2, "Latitude", "", lat);
            reference(gpsLongitudeRef);
            exif->addExifTag(3, "East or West Longitude", gpsLongitudeRef, words);
            exif->addExifTag(4, "Longitude", "", lon);
        } else {
            // Edited but not set means the user's position was taken away, so letters and values
            // leave the store together.
            for (int id : {1, 2, 3, 4})
                exif->removeExifTag(id);
        }
    }
    if (altitudeEdited) {
        if (hasAltitude) {
            const double a = finiteOrZero(altitude);
            // The rational is unsigned, so the sign moves into the reference: -12.5 becomes
            // reference 1 with 1250/100.
            gpsAltitudeRef = a < 0.0 ? 1 : 0;
            const uint32_t rational[6] = {toU32(std::trunc(std::fabs(a) * 100.0 + 0.5)), 100, 0, 0, 0, 0};
            std::memcpy(gpsAltitude, rational, sizeof gpsAltitude);
            std::memset(words, 0, sizeof words);
            words[0] = gpsAltitudeRef;
            exif->addExifTag(5, "Altitude reference", "", words);
            exif->addExifTag(6, "Altitude", "", rational);
        } else {
            exif->removeExifTag(5);
            exif->removeExifTag(6);
        }
    }
    if (directionEdited) {
        if (hasDirection) {
            // Hundredths of a degree, folded into 0 .. 359.99 so that 359.996
            // rounds to north and a negative direction stays a direction.
            const double hundredths = std::floor(std::fmod(finiteOrZero(direction), 360.0) * 100.0 + 0.5);
            // The remainder keeps the sign of its operand, so -90 gives -9000 and needs the added
            // turn to become 27000, or 270 degrees.
            long long v = (long long)hundredths % 36000;
            if (v < 0)
                v += 36000;
            const uint32_t rational[6] = {uint32_t(v), 100, 0, 0, 0, 0};
            // The packed field starts at offset 86, which is not a multiple of four, so the bytes
            // are copied instead of written through a uint32_t pointer.
            std::memcpy(gpsDirection, rational, sizeof gpsDirection);
            reference("T");
            exif->addExifTag(16, "Reference for direction of image", "T", words);
            exif->addExifTag(17, "Direction of image", "", rational);
        } else {
            exif->removeExifTag(16);
            exif->removeExifTag(17);
        }
    }
}

} // namespace kvl
