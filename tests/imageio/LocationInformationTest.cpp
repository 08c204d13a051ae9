/*
 * Exercises LocationInformation as a fixed 135-byte block, as a reader of typed coordinates and
 * map links, as a formatter of display texts and as a writer of GPS tags into an ExifInfo. Most
 * tests walk a table of inputs and expected results. The tag tests set the has and edited flags
 * before insertGPSData, because those flags decide which tags are written, removed or left alone.
 * Numbers are read and written through the locale stored in the location, so helpers install a
 * classic or a home-made comma locale to stay independent of the machine. The last tests pass tags
 * through exiftool and feed mutated text to the readers.
 */
#include "imageio/LocationInformation.h"

#include "core/HostInterface.h"
#include "imageio/ExifInfo.h"
#include "support/JpegExifWriter.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <random>

using kvl::LocationInformation;

namespace {

// A German-style number format (decimal comma, dot grouping) that does not
// depend on which system locales are installed.
template <class Char>
struct CommaPunct : std::numpunct<Char> {
    Char do_decimal_point() const override { return Char(','); }
    Char do_thousands_sep() const override { return Char('.'); }
    // A group size of three, which repeats to the left, so 1234.5 is written as 1.234,50.
    std::string do_grouping() const override { return "\3"; }
};

std::locale commaLocale()
{
    // Narrow and wide streams look up separate facets, so both are installed; with only one,
    // either the display texts or the wide-text readers would keep the classic format. Each facet
    // is created with a zero reference count, so the locale owns it and deletes it.
    return std::locale(std::locale(std::locale::classic(), new CommaPunct<char>), new CommaPunct<wchar_t>);
}

LocationInformation classicLocation()
{
    // A new location takes its locale from the environment. Replacing it keeps the expected texts
    // the same on every machine.
    LocationInformation loc;
    loc.locale = std::locale::classic();
    return loc;
}

const wchar_t kDeg = L'\u00B0';

std::wstring deg(const std::wstring& text)
{
    // Test texts write the degree sign as '*' to keep them readable.
    std::wstring out = text;
    for (wchar_t& c : out)
        if (c == L'*')
            c = kDeg;
    return out;
}

// Callers dereference the result at once, so use it for tags the test expects to be present.
const kvl::_exif_tag_info* tag(const kvl::ExifInfo& e, int id) { return e.findTag(id); }

} // namespace

TEST(LocationBlock, ANewLocationIsUnsetAndStoresItsDefaults)
{
    LocationInformation loc = classicLocation();
    // The joined text is empty only if all four texts are, so one comparison covers them.
    EXPECT_EQ(loc.getLatitude() + loc.getLongitude() + loc.getDirection() + loc.getAltitude(), "");
    EXPECT_EQ(loc.getLatitudeHint() + loc.getLongitudeHint(), "");
    EXPECT_EQ(loc.getDirectionHint(), L"");

    uint8_t block[135];
    loc.writeBlock(block);
    // Offsets 32 and 56 each start three pairs of 32-bit numerator and denominator, while 86 and
    // 96 start one pair. Adding 4, 12 or 20 reaches a denominator, and setting its first byte to 1
    // gives the value 1 in little-endian order. Bytes not set here must be zero, which also
    // catches uninitialised fields.
    uint8_t expected[135] = {};
    for (int off : {32 + 4, 32 + 12, 32 + 20, 56 + 4, 56 + 12, 56 + 20, 86 + 4, 96 + 4})
        expected[off] = 1; // every rational is 0/1
    expected[80] = 'W';
    expected[82] = 'N';
    EXPECT_EQ(0, std::memcmp(block, expected, 135));

    kvl::ExifInfo exif;
    // The test compares the pointer and not the contents, so the 16 bytes need no values.
    uint8_t* raw = kvl::palloc(16);
    exif.rawExif = raw;
    loc.insertGPSData(&exif);
    EXPECT_EQ(exif.rawExif, raw) << "an unedited location leaves the raw block alone";
    EXPECT_EQ(exif.tagCount(), 0);
}

TEST(LocationBlock, FieldsLieAtTheirFileOffsets)
{
    LocationInformation loc;
    loc.latitude = 51.5;
    loc.altitude = -12.0;
    loc.hasDirection = 1;
    loc.x = 2.0;
    loc.z = 3.0;
    loc.hasZ = 1;
    uint8_t block[135];
    loc.writeBlock(block);
    // The values are copied out with memcpy because offsets such as 107 and 125 are not aligned
    // for a double.
    double v;
    std::memcpy(&v, block + 8, 8);
    EXPECT_EQ(v, 51.5);
    std::memcpy(&v, block + 24, 8);
    EXPECT_EQ(v, -12.0);
    std::memcpy(&v, block + 107, 8);
    EXPECT_EQ(v, 2.0);
    std::memcpy(&v, block + 125, 8);
    EXPECT_EQ(v, 3.0);
    // This flag sits right behind the eight-byte rational at offset 86, just as the one at 133
    // follows the double at 125. There is no padding between them.
    EXPECT_EQ(block[94], 1);
    EXPECT_EQ(block[133], 1);

    // Reading the block into a fresh location and writing it again must reproduce all 135 bytes,
    // so a field that one direction skips or misplaces shows up here even if it has no offset
    // check above.
    LocationInformation copy;
    copy.readBlock(block);
    uint8_t again[135];
    copy.writeBlock(again);
    EXPECT_EQ(0, std::memcmp(block, again, 135));
}

TEST(LocationReaders, DegreesMinutesSeconds)
{
    // Minutes count as 1/60 and seconds as 1/3600 of a degree: 40 + 41/60 + 21.3/3600 = 40.68925.
    // S and W negate the result, so a minus sign together with S gives a positive value. The -0
    // row needs the sign to be taken from the text, because a degree value of zero does not
    // compare as negative and the 30 minutes would come out as +0.5.
    const struct {
        const wchar_t* text;
        bool latitude;
        bool ok;
        double value;
    } cases[] = {
        {L"40* 41' 21.3\" N", true, true, 40.68925},
        {L"74* 2' 40.2\" W", false, true, -74.0445},
        {L"N 40 41 21.3", true, true, 40.68925},
        {L"40* 41.355' N", true, true, 40.68925},
        {L"40.5 S", true, true, -40.5},
        {L"-40 30 N", true, true, -40.5},   // the sign covers the minutes too
        {L"-0 30 N", true, true, -0.5},
        {L"-40 30 S", true, true, 40.5},
        {L"40*41'21.3\"N", true, true, 40.68925},
        {L"N 40 S", true, true, -40.0},     // the last letter wins
        {L"41' 21\" N", true, false, 0},    // a mark before any degree sign
        {L"40* 21\" N", true, false, 0},    // seconds without minutes
        {L"40* 41' 21' N", true, false, 0}, // two minute marks
        {L"40* 41' 21\"\" N", true, false, 0},
        {L"40.5", true, false, 0},          // no letter
        {L"40.5 n", true, false, 0},        // lower case is no letter
        {L"40.5 E", true, false, 0},        // a longitude letter for a latitude
        {L"N", true, false, 0},
        {L"40* 41' N", true, true, 40.0 + 41.0 / 60},
        {L"40* ' N", true, false, 0},
    };
    const LocationInformation loc = classicLocation();
    for (const auto& c : cases) {
        // No row expects 999, so finding it unchanged after a refusal proves that the reader does
        // not touch its output when it returns false.
        double v = 999;
        // The third argument chooses between the location's locale (true) and the classic one
        // (false); the fourth says whether N and S or E and W are the accepted letters.
        EXPECT_EQ(loc.readLLAsSexagesimal(v, deg(c.text), false, c.latitude), c.ok) << c.text;
        if (c.ok)
            EXPECT_NEAR(v, c.value, 1e-9) << c.text;
        else
            EXPECT_EQ(v, 999) << c.text;
    }
}

TEST(LocationReaders, DecimalNumbersFollowTheChosenLocale)
{
    LocationInformation loc;
    loc.locale = commaLocale();
    double v = 0;
    ASSERT_TRUE(loc.readLLAsDecimal(v, L"40,5", true));
    EXPECT_DOUBLE_EQ(v, 40.5);
    // The same text gives another value without an error, so a wrong locale flag silently loses
    // the fraction.
    ASSERT_TRUE(loc.readLLAsDecimal(v, L"40,5", false));
    EXPECT_DOUBLE_EQ(v, 40.0) << "the classic reader stops at the comma";
    // Leading blanks are skipped and text behind the number is ignored, while a letter in front of
    // the number makes the read fail, as the N case below shows.
    ASSERT_TRUE(loc.readLLAsDecimal(v, L"  -12.25 trailing", false));
    EXPECT_DOUBLE_EQ(v, -12.25);
    v = 7;
    EXPECT_FALSE(loc.readLLAsDecimal(v, L"N 12", false));
    EXPECT_FALSE(loc.readLLAsDecimal(v, L"", true));
    EXPECT_EQ(v, 7);
    // The locale flag reaches the minutes as well: 30,5 minutes add 30.5/60 of a degree.
    ASSERT_TRUE(loc.readLLAsSexagesimal(v, deg(L"40* 30,5' N"), true, true));
    EXPECT_DOUBLE_EQ(v, 40.0 + 30.5 / 60);
}

TEST(LocationReaders, ANewLocationTakesTheEnvironmentsLocale)
{
    const char* previous = std::getenv("LC_ALL");
    // The text is copied because setenv may invalidate the pointer from getenv. Afterwards the
    // pointer serves only to tell a variable that was unset from one that was empty.
    const std::string saved = previous ? previous : "";
    ::setenv("LC_ALL", "de_DE.UTF-8", 1);
    bool german = true;
    // An empty name asks for the environment's locale, and the constructor throws runtime_error if
    // that locale is not installed.
    try {
        std::locale probe("");
    } catch (const std::runtime_error&) {
        german = false;
    }
    // The location has to be built while LC_ALL still names the German locale, since it picks up
    // its locale on construction. It stands outside the try block, so an exception on a machine
    // without that locale would fail the test.
    LocationInformation loc;
    // The environment is restored before the skip and the assertions, as these can leave the
    // function early and later tests would inherit the German setting.
    if (previous)
        ::setenv("LC_ALL", saved.c_str(), 1);
    else
        ::unsetenv("LC_ALL");
    if (!german)
        GTEST_SKIP() << "de_DE.UTF-8 is not installed";
    double v = 0;
    // LC_ALL is already restored here, so a correct result shows that the location keeps the
    // locale it was built with.
    ASSERT_TRUE(loc.readLLAsDecimal(v, L"40,5", true));
    EXPECT_DOUBLE_EQ(v, 40.5);
    loc.hasAltitude = 1;
    loc.altitude = 8848.86;
    EXPECT_EQ(loc.getAltitude(), "8.848,86 m");
}

TEST(LocationReaders, MapLinks)
{
    // In a place link the coordinates in the path win over the map centre behind the @, which is
    // why 40.68925 is expected and not 40.68. The centre is used when the place is a plain name.
    // Percent-encoded degree and quote signs read like plain ones. The separator depends on the
    // service: the cp value needs a tilde and is refused with a comma. A q parameter that holds no
    // position also stops the saddr behind it from being used, although saddr alone is accepted.
    const struct {
        const wchar_t* text;
        bool ok;
        double lat, lon;
    } cases[] = {
        {L"https://www.google.com/maps/place/40*41'21.3\"N+74*02'40.2\"W/@40.68,-74.04,17z", true, 40.68925,
         -74.0445},
        {L"https://www.google.de/maps/place/40%C2%B041'21.3%22N+74%C2%B002'40.2%22W/@40.68,-74.04,17z", true,
         40.68925, -74.0445},
        {L"https://www.google.com/maps/place/Somewhere/@40.6892,-74.0445,17z/data", true, 40.6892, -74.0445},
        {L"https://www.google.com/maps/place/Somewhere/data", false, 0, 0},
        {L"https://maps.google.com/?ll=40.6892,-74.0445&z=15", true, 40.6892, -74.0445},
        {L"https://maps.google.com/?q=Liberty+Island&saddr=40.1,-74.1", false, 0, 0},
        {L"https://maps.google.com/?saddr=40.1,-74.1", true, 40.1, -74.1},
        {L"https://www.bing.com/maps?cp=40.6892~-74.0445&lvl=16", true, 40.6892, -74.0445},
        {L"https://www.bing.com/maps?cp=40.6892,-74.0445", false, 0, 0},
        {L"https://www.openstreetmap.org/?mlat=40.6892&mlon=-74.0445#map=16", true, 40.6892, -74.0445},
        {L"https://www.openstreetmap.org/?mlat=40.6892", false, 0, 0}, // half a position is none
        {L"https://www.openstreetmap.org/?mlat=north&mlon=-74", false, 0, 0},
        {L"https://example.com/?ll=40,-74", false, 0, 0},
        {L"40.6892, -74.0445", false, 0, 0},
    };
    const LocationInformation loc = classicLocation();
    for (const auto& c : cases) {
        double lat = 999, lon = 999;
        EXPECT_EQ(loc.readLLAsUrl(lat, lon, deg(c.text)), c.ok) << c.text;
        if (c.ok) {
            EXPECT_NEAR(lat, c.lat, 1e-9) << c.text;
            EXPECT_NEAR(lon, c.lon, 1e-9) << c.text;
        } else {
            // Both outputs still hold 999, so a refused link leaves neither half changed.
            EXPECT_EQ(lat + lon, 1998) << c.text;
        }
    }
    // The "+" form writes each half it could read.
    double lat = 1, lon = 2;
    // The first half gives 40 + 30/60 = 40.5 and the second has no coordinate, so lon keeps its
    // starting value although the call returns true. This differs from the mlat and mlon form,
    // where half a position is refused.
    EXPECT_TRUE(loc.readLLAsUrl(lat, lon, deg(L"google.com/maps/place/40*30'N+Nowhere")));
    EXPECT_DOUBLE_EQ(lat, 40.5);
    EXPECT_EQ(lon, 2);

    double a = 0, b = 0;
    // Blanks around the separator and text behind the second number are ignored, but both sides
    // must begin with a number.
    EXPECT_TRUE(LocationInformation::extractSeparatedLL(a, b, L" 1.5 ; 2.5 rest", L';'));
    EXPECT_EQ(a + b, 4.0);
    EXPECT_FALSE(LocationInformation::extractSeparatedLL(a, b, L"1.5 , x", L','));
}

TEST(LocationTexts, DisplayTextsAndHintsUseTheLocationsLocale)
{
    LocationInformation loc = classicLocation();
    // The getters return an empty text while the matching flag is unset, so the flags must be set
    // along with the values.
    loc.hasPosition = loc.hasAltitude = loc.hasDirection = 1;
    loc.latitude = -33.8675;
    loc.longitude = 151.25;
    loc.altitude = 1234.5;
    loc.direction = 22.5;
    EXPECT_EQ(loc.getLatitude(), "-33.86750000\xC2\xB0");
    EXPECT_EQ(loc.getAltitude(), "1234.50 m");
    // The sign moves into the letter: 0.8675 of a degree is 52.05 minutes, and the remaining 0.05
    // minutes are 3 seconds. The degree sign is the two UTF-8 bytes C2 B0.
    EXPECT_EQ(loc.getLatitudeHint(), "33\xC2\xB0 52' 3.00\" S ");
    EXPECT_EQ(loc.getLongitudeHint(), "151\xC2\xB0 15' 0.00\" E ");

    // Changing the locale of a live location affects the next text at once, so no formatted text
    // may be cached.
    loc.locale = commaLocale();
    EXPECT_EQ(loc.getAltitude(), "1.234,50 m");
    EXPECT_EQ(loc.getDirection(), "22,50\xC2\xB0");
    EXPECT_EQ(loc.getLatitudeHint(), "33\xC2\xB0 52' 3,00\" S ");

    // A damaged project may carry values that are no numbers at all.
    loc.locale = std::locale::classic();
    loc.longitude = -10.5;
    EXPECT_EQ(loc.getLongitudeHint(), "10\xC2\xB0 30' 0.00\" W ");
    loc.latitude = std::nan("");
    EXPECT_EQ(loc.getLatitudeHint(), "0\xC2\xB0 0' 0.00\" N ");

    // Each of the eight names covers 45 degrees centred on its direction, and the lower edge
    // belongs to the sector it opens: 22.4 is still north while 22.5 is north-east. From 337.5 the
    // names wrap round to north again.
    const struct {
        double direction;
        const wchar_t* name;
    } compass[] = {{0, L"Norden"},        {22.4, L"Norden"},   {22.5, L"Nordost"},  {90, L"Osten"},
                   {157.4, L"Südost"},   {180, L"Süden"},     {225, L"Südwest"},   {270, L"Westen"},
                   {337.4, L"Nordwest"}, {337.5, L"Norden"},  {360, L"Norden"}};
    for (const auto& c : compass) {
        loc.direction = c.direction;
        EXPECT_EQ(loc.getDirectionHint(), c.name) << c.direction;
    }
}

TEST(LocationGps, TagsOfEditedValues)
{
    const struct {
        const char* what;
        double lat, lon;
        const char *latRef, *lonRef;
        // The words alternate numerator and denominator for degrees, minutes and seconds, with
        // seconds in thousandths. For 0.125 degrees this gives 0/1, 7/1 and 30000/1000, that is 7
        // minutes and 30 seconds.
        uint32_t latWords[6], lonWords[6];
    } cases[] = {
        {"London", 51.5, -0.125, "N", "W", {51, 1, 30, 1, 0, 1000}, {0, 1, 7, 1, 30000, 1000}},
        {"seconds truncate", 40.68925, -74.0445, "N", "W", {40, 1, 41, 1, 21300, 1000}, {74, 1, 2, 1, 40199, 1000}},
        {"south east", -33.8675, 151.25, "S", "E", {33, 1, 52, 1, 3000, 1000}, {151, 1, 15, 1, 0, 1000}},
    };
    for (const auto& c : cases) {
        LocationInformation loc;
        loc.hasPosition = loc.positionEdited = 1;
        loc.latitude = c.lat;
        loc.longitude = c.lon;
        kvl::ExifInfo exif;
        // An edited location must drop the raw block, unlike the unedited one tested further up,
        // because the raw bytes would no longer match the tags.
        exif.rawExif = kvl::palloc(32);
        loc.insertGPSData(&exif);
        EXPECT_EQ(exif.rawExif, nullptr) << c.what;
        ASSERT_EQ(exif.tagCount(), 4) << c.what;
        // The tags arrive in the order 1 to 4, so indexes 0 and 2 are the two reference letters
        // and ids 2 and 4 are the coordinates.
        EXPECT_EQ(exif.tags[0].id, 1);
        EXPECT_EQ(exif.tags[0].value, c.latRef) << c.what;
        EXPECT_EQ(exif.tags[0].name, "North or South Latitude");
        EXPECT_EQ(exif.tags[2].value, c.lonRef) << c.what;
        for (int i = 0; i < 6; ++i) {
            // Rounding may land one thousandth of a second either way.
            EXPECT_NEAR(double(tag(exif, 2)->numbers[i]), double(c.latWords[i]), i == 4 ? 1.0 : 0.0) << c.what;
            EXPECT_NEAR(double(tag(exif, 4)->numbers[i]), double(c.lonWords[i]), i == 4 ? 1.0 : 0.0) << c.what;
        }
    }
    // The worked cases are exact.
    LocationInformation loc;
    loc.hasPosition = loc.positionEdited = 1;
    loc.latitude = 51.5;
    loc.longitude = -74.0445;
    kvl::ExifInfo exif;
    loc.insertGPSData(&exif);
    // 74.0445 degrees leave 40.2 seconds, but in binary the value falls just below that, and
    // truncation gives 40199 thousandths instead of 40200.
    EXPECT_EQ(tag(exif, 4)->numbers[4], 40199u);
    // The reference letter also lies as text in the number array. The literal supplies W, two
    // zeros and its own terminator, so all four bytes of the first word are compared whatever the
    // byte order.
    EXPECT_EQ(std::memcmp(tag(exif, 3)->numbers, "W\0\0", 4), 0);

    // Directions are brought into one turn and rounded to hundredths, unlike the seconds, which
    // are truncated. Rounding can reach a full turn: 359.996 becomes 36000 hundredths, which must
    // wrap to 0. Likewise -10 turns into 350 degrees and 720.5 into 0.5.
    const struct {
        double direction;
        uint32_t hundredths;
    } directions[] = {{359.996, 0}, {0, 0}, {90.004, 9000}, {90.006, 9001}, {-10, 35000}, {720.5, 50}};
    for (const auto& d : directions) {
        LocationInformation l;
        l.hasDirection = l.directionEdited = 1;
        l.direction = d.direction;
        kvl::ExifInfo e;
        l.insertGPSData(&e);
        ASSERT_EQ(e.tagCount(), 2);
        EXPECT_EQ(e.tags[0].value, "T");
        EXPECT_EQ(tag(e, 17)->numbers[0], d.hundredths) << d.direction;
        EXPECT_EQ(tag(e, 17)->numbers[1], 100u);
    }
}

TEST(LocationGps, ClearedValuesRemoveOnlyTheirTags)
{
    kvl::ExifInfo exif;
    // Ids 1 to 4 belong to the position, 5 and 6 to the altitude, and 16 and 17 to the direction.
    // 271 is no GPS tag and has to survive each call.
    for (int id : {1, 2, 3, 4, 5, 6, 16, 17, 271})
        exif.addExifTag(id, "t", "v", nullptr);
    LocationInformation loc;
    loc.altitudeEdited = 1; // edited, then emptied
    loc.insertGPSData(&exif);
    std::vector<int> ids;
    for (const auto& t : exif.tags)
        ids.push_back(t.id);
    // Only the altitude pair is gone, and the remaining tags keep their order. Position and
    // direction are unset too, but they are not marked as edited, so their tags stay.
    EXPECT_EQ(ids, (std::vector<int>{1, 2, 3, 4, 16, 17, 271}));

    loc.altitudeEdited = 0;
    loc.positionEdited = loc.directionEdited = 1;
    loc.insertGPSData(&exif);
    ASSERT_EQ(exif.tagCount(), 1);
    EXPECT_EQ(exif.tags[0].id, 271);

    LocationInformation below;
    below.hasAltitude = below.altitudeEdited = 1;
    below.altitude = -12.346;
    kvl::ExifInfo e;
    below.insertGPSData(&e);
    // The sign goes into the reference, where 1 stands for below sea level, and the value holds
    // the rounded magnitude: 12.346 becomes 1235/100.
    EXPECT_EQ(tag(e, 5)->numbers[0], 1u);
    EXPECT_EQ(tag(e, 6)->numbers[0], 1235u);
    EXPECT_EQ(tag(e, 6)->numbers[1], 100u);
    // insertGPSData updates the location's own copy of the reference as well, not just the tag.
    EXPECT_EQ(below.gpsAltitudeRef, 1);
}

TEST(LocationGps, ValuesFromADamagedProjectNeverOverflowTheTags)
{
    // Converting a NaN or an out-of-range double to an unsigned integer is undefined in C++, so
    // such values must be caught before the cast. NaN and infinity become 0, and the huge altitude
    // is held at the largest 32-bit value.
    LocationInformation loc;
    loc.hasPosition = loc.positionEdited = loc.hasAltitude = loc.altitudeEdited = 1;
    loc.hasDirection = loc.directionEdited = 1;
    loc.latitude = std::nan("");
    loc.longitude = 1e300;
    loc.altitude = -1e300;
    loc.direction = std::numeric_limits<double>::infinity();
    kvl::ExifInfo exif;
    loc.insertGPSData(&exif);
    // Four position, two altitude and two direction tags: bad values are replaced, not left out.
    EXPECT_EQ(exif.tagCount(), 8);
    EXPECT_EQ(tag(exif, 2)->numbers[0], 0u);
    EXPECT_EQ(tag(exif, 17)->numbers[0], 0u);
    EXPECT_EQ(tag(exif, 6)->numbers[0], 0xFFFFFFFFu);
}

TEST(LocationGps, ExiftoolReadsTheGpsTagsBackFromAJpegAndATiff)
{
    if (!testsupport::exiftoolAvailable())
        GTEST_SKIP() << "exiftool is not installed";
    LocationInformation loc;
    loc.hasPosition = loc.positionEdited = loc.hasAltitude = loc.altitudeEdited = 1;
    loc.hasDirection = loc.directionEdited = 1;
    loc.latitude = 51.5;
    loc.longitude = -0.125;
    loc.altitude = -12.5;
    loc.direction = 271.25;
    kvl::ExifInfo exif;
    unsigned none[6] = {};
    // A tag from outside the GPS group goes in first, to show that it is still readable in both
    // files after the GPS tags are added.
    exif.addExifTag(kvl::exifTagMake, "Make", "Canon", none);
    loc.insertGPSData(&exif);

    const std::string jpeg = testsupport::testFilePath("gps.jpg");
    const std::string tiff = testsupport::testFilePath("gps.tif");
    // The JPEG gets a ready-made Exif block while the TIFF is written from the tag list, so the
    // same tags are checked along two paths.
    ASSERT_TRUE(testsupport::writeJpegWithMetadata(
        jpeg, testsupport::rawExifBlock(testsupport::tiffFromTags(exif, false)), ""));
    ASSERT_TRUE(testsupport::writeTiffWithMetadata(tiff, exif, ""));
    for (const std::string& path : {jpeg, tiff}) {
        auto t = testsupport::exiftoolRead(path, {"GPSLatitudeRef", "GPSLatitude", "GPSLongitudeRef", "GPSLongitude",
                                                  "GPSAltitudeRef", "GPSAltitude", "GPSImgDirectionRef",
                                                  "GPSImgDirection", "Make"});
        EXPECT_EQ(t["GPSLatitudeRef"], "N") << path;
        EXPECT_EQ(t["GPSLatitude"], "51.5") << path;
        EXPECT_EQ(t["GPSLongitudeRef"], "W") << path;
        EXPECT_EQ(t["GPSLongitude"], "-0.125") << path; // signed by its reference
        EXPECT_EQ(t["GPSAltitudeRef"], "1") << path;
        EXPECT_EQ(t["GPSAltitude"], "-12.5") << path; // below sea level
        EXPECT_EQ(t["GPSImgDirectionRef"], "T") << path;
        EXPECT_EQ(t["GPSImgDirection"], "271.25") << path;
        EXPECT_EQ(t["Make"], "Canon") << path;
    }
}

// Random texts built from the characters the readers react to, and damaged
// copies of real links: no reader may crash, and whatever one accepts is a
// finite number.
TEST(LocationReaders, MutatedTextsNeverCrashTheReaders)
{
    const std::wstring alphabet = std::wstring(L"0123456789.,+-  '\"NSEW/@=%~ lqcpatonsd&") + kDeg;
    const std::wstring seeds[] = {
        deg(L"https://www.google.com/maps/place/40*41'21.3\"N+74*02'40.2\"W/@40.68,-74.04,17z"),
        L"https://maps.google.com/?ll=40.6892,-74.0445&z=15",
        L"https://www.bing.com/maps?cp=40.6892~-74.0445&lvl=16",
        L"https://www.openstreetmap.org/?mlat=40.6892&mlon=-74.0445#map=16",
        deg(L"40* 41' 21.3\" N"),
    };
    LocationInformation loc;
    // With a comma locale the two settings of the locale flag really parse differently, so both
    // paths are exercised.
    loc.locale = commaLocale();
    // The fixed seed makes the sequence the same in each run, so the run number printed on failure
    // is enough to find the text again.
    std::mt19937 rng(7411);
    const auto start = std::chrono::steady_clock::now();
    int runs = 0;
    for (; runs < 100000; ++runs) {
        std::wstring text;
        if (rng() % 2) {
            // The 5 must match the number of seeds above.
            text = seeds[rng() % 5];
            // Counting down to and including zero applies one to four edits.
            for (int k = int(rng() % 4); k >= 0; --k) {
                // The added 1 allows a position just behind the last character and avoids a
                // division by zero once the text has become empty. Inserting there is valid, while
                // erasing and overwriting need the bounds check.
                const size_t at = rng() % (text.size() + 1);
                switch (rng() % 3) {
                case 0: text.insert(at, 1, alphabet[rng() % alphabet.size()]); break;
                case 1: if (at < text.size()) text.erase(at, 1 + rng() % 6); break;
                default: if (at < text.size()) text[at] = alphabet[rng() % alphabet.size()]; break;
                }
            }
        } else {
            const size_t n = rng() % 40;
            for (size_t i = 0; i < n; ++i)
                text.push_back(alphabet[rng() % alphabet.size()]);
        }
        double a = 0, b = 0;
        for (bool useLocale : {true, false}) {
            for (bool lat : {true, false})
                if (loc.readLLAsSexagesimal(a, text, useLocale, lat))
                    ASSERT_TRUE(std::isfinite(a)) << runs;
            if (loc.readLLAsDecimal(a, text, useLocale))
                ASSERT_TRUE(std::isfinite(a)) << runs;
        }
        if (loc.readLLAsUrl(a, b, text))
            ASSERT_TRUE(std::isfinite(a) && std::isfinite(b)) << runs;
        // The time limit bounds the test on slow machines or in instrumented builds, which then
        // cover fewer texts without failing.
        if (std::chrono::steady_clock::now() - start > std::chrono::seconds(3))
            break;
    }
    // Puts the run count into the test report, since the time limit can end the loop early.
    RecordProperty("mutations", runs);
}
