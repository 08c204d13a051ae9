/*
 * Checks the two jobs of PanoramaMetadata: building an XMP packet from a projection, an image size
 * and a field of view, and filling camera fields from EXIF tags and the camera database. The
 * packet tests compare the text with its template, work through the crop arithmetic and require a
 * length of 1024 bytes or no packet at all. One of them has exiftool read the packet back from
 * real image files. The camera tests depend on the global Digicams pointer, which a scope object
 * sets and clears.
 */
#include "imageio/PanoramaMetadata.h"

#include "imageio/CamDB.h"
#include "imageio/ExifInfo.h"
#include "support/JpegExifWriter.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstring>
#include <regex>

using kvl::PanoramaMetadata;

namespace {

// The section is taken by value so that tests can pass a braced list in the order minimum pan,
// maximum pan, minimum tilt, maximum tilt.
std::string packet(bool gpano, int projection, int w, int h, kvl::_tFOVSection s, double heading = 0.0)
{
    return PanoramaMetadata::createXMPZentrelProperties(gpano, projection, w, h, s, heading);
}

// Returns the text between the quotes behind the first match. The name becomes part of a regular
// expression, so it must not contain characters that are special there. The marker for a missing
// attribute differs from an attribute that is present but empty.
std::string attribute(const std::string& xmp, const std::string& name)
{
    std::smatch m;
    if (std::regex_search(xmp, m, std::regex(name + "=\"([^\"]*)\"")))
        return m[1];
    return "<missing>";
}

// The packet without its blank padding.
std::string unpadded(const std::string& xmp)
{
    // The packet must contain the end marker, so check that it is not empty before calling this.
    const size_t end = xmp.rfind("<?xpacket end");
    size_t pad = end;
    while (pad > 0 && xmp[pad - 1] == ' ')
        --pad;
    return xmp.substr(0, pad) + xmp.substr(end);
}

// Clears the global even when a failed assertion leaves the test early. It resets to null and does
// not restore an earlier value, so these scopes cannot be nested.
struct ScopedDigicams {
    explicit ScopedDigicams(kvl::CamDB* db) { kvl::Digicams = db; }
    ~ScopedDigicams() { kvl::Digicams = nullptr; }
};

// For a rational tag n0 and n1 are numerator and denominator; a plain number uses n0 alone. The
// array has six entries because a tag holds up to three rationals.
void addTag(kvl::ExifInfo& e, int id, const char* value, unsigned n0 = 0, unsigned n1 = 0)
{
    unsigned n[6] = {n0, n1, 0, 0, 0, 0};
    e.addExifTag(id, "tag", value, n);
}

} // namespace

TEST(PanoramaXmp, PhotoSpherePacketIsExactlyTheTemplate)
{
    const std::string xmp = packet(true, 4, 8000, 4000, {0, 360, -90, 90}, 12.5);
    // The namespaces are taken from the packet itself and put into the expected text below. Two of
    // them are then checked against literals, so the comparison cannot hide a wrong value there.
    const std::string rdf = attribute(xmp, "xmlns:rdf");
    const std::string own = attribute(xmp, "xmlns:ZentrelXMP");
    const std::string gpano = attribute(xmp, "xmlns:GPano");
    EXPECT_EQ(rdf, "http://www.w3.org/1999/02/22-rdf-syntax-ns#");
    EXPECT_EQ(gpano, "http://ns.google.com/photos/1.0/panorama/");
    const std::string expected =
        "<?xpacket begin=\"\xEF\xBB\xBF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>\n"
        "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\" x:xmptk=\"Adobe XMP Core 5.1.0-jc003\">\n"
        "  <rdf:RDF xmlns:rdf=\"" + rdf + "\">\n"
        "    <rdf:Description rdf:about=\"\"\n"
        "      xmlns:ZentrelXMP=\"" + own + "\"\n"
        "      xmlns:GPano=\"" + gpano + "\"\n"
        "    ZentrelXMP:properties=\"-minpan 0.0000 -maxpan 360.0000 -mintilt -90.0000 -maxtilt 90.0000 "
        "-projection spherical\"\n"
        "    GPano:ProjectionType=\"equirectangular\"\n"
        "    GPano:UsePanoramaViewer=\"True\"\n"
        "    GPano:StitchingSoftware=\"Zentrel 3\"\n"
        "    GPano:CroppedAreaImageWidthPixels=\"8000\"\n"
        "    GPano:CroppedAreaImageHeightPixels=\"4000\"\n"
        "    GPano:FullPanoWidthPixels=\"8000\"\n"
        "    GPano:FullPanoHeightPixels=\"4000\"\n"
        "    GPano:CroppedAreaLeftPixels=\"0\"\n"
        "    GPano:CroppedAreaTopPixels=\"0\"\n"
        "    GPano:PoseHeadingDegrees=\"12.5\"/>\n"
        "  </rdf:RDF>\n"
        "</x:xmpmeta>"
        "<?xpacket end=\"w\"?>";
    EXPECT_EQ(unpadded(xmp), expected);
    // The blanks that unpadded removes are covered here: they fill the packet up to its fixed
    // length.
    EXPECT_EQ(xmp.size(), 1024u);
    // The fixed text of this template is 669 bytes; everything else (the
    // namespaces, the properties, the numbers and the product name) is filled in.
    const size_t filled = rdf.size() + own.size() + gpano.size() +
                          attribute(xmp, "ZentrelXMP:properties").size() + 4 + 4 + 4 + 4 + 1 + 1 + 4 +
                          std::strlen(kvl::kSoftwareNameShort);
    // The literal lengths summed above stand for the two image sizes, the two full sizes, the two
    // zero offsets and the heading 12.5.
    EXPECT_EQ(expected.size() - filled, 669u);
}

TEST(PanoramaXmp, CylindricalAndPlainPacketsUseTheShortTemplate)
{
    // The long template needs both the GPano flag and projection 4; lacking either one gives the
    // short template.
    for (const auto& [gpano, projection] : {std::pair{true, 2}, std::pair{false, 2}, std::pair{false, 4}}) {
        const std::string xmp = packet(gpano, projection, 6000, 1000, {10, 250, -20, 20});
        const std::string rdf = attribute(xmp, "xmlns:rdf");
        const std::string own = attribute(xmp, "xmlns:ZentrelXMP");
        // Pan is shifted to start at zero, so 10 to 250 becomes 0 to 240, while the tilts keep
        // their values.
        const std::string p = std::string("-minpan 0.0000 -maxpan 240.0000 -mintilt -20.0000 -maxtilt 20.0000 ") +
                              "-projection " + (projection == 2 ? "cylindrical" : "spherical");
        const std::string expected =
            "<?xpacket begin=\"\xEF\xBB\xBF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?><x:xmpmeta xmlns:x=\"adobe:ns:meta/\">"
            "<rdf:RDF xmlns:rdf=\"" + rdf + "\"><rdf:Description rdf:about=\"\" xmlns:ZentrelXMP=\"" + own +
            "\" ZentrelXMP:properties=\"" + p + "\" /></rdf:RDF></x:xmpmeta><?xpacket end=\"w\"?>";
        EXPECT_EQ(unpadded(xmp), expected) << gpano << " " << projection;
        EXPECT_EQ(xmp.size(), 1024u);
        EXPECT_EQ(expected.size() - rdf.size() - own.size() - p.size(), 229u) << "fixed text of the short template";
    }
}

TEST(PanoramaXmp, FullPanoramaSizeAndCropPosition)
{
    // The full width is the width times 360 over the pan span, and the full height is the height
    // times 180 over the tilt span. For the second row that is 4000 * 360 / 180 = 8000 and 2000 *
    // 180 / 90 = 4000. The crop is centred horizontally, (8000 - 4000) / 2 = 2000, and its top is
    // counted from the minimum tilt: (90 - 30) / 180 * 4000 = 1333. Empty or reversed spans, and
    // spans beyond the sphere, fall back to the image's own size.
    const struct {
        const char* what;
        int w, h;
        kvl::_tFOVSection section;
        const char *fw, *fh, *left, *top;
    } cases[] = {
        {"full sphere", 8000, 4000, {0, 360, -90, 90}, "8000", "4000", "0", "0"},
        {"half, lower", 4000, 2000, {0, 180, -30, 60}, "8000", "4000", "2000", "1333"},
        {"wider than a sphere", 5000, 3000, {0, 720, -180, 180}, "5000", "3000", "0", "-1500"},
        {"empty pan span", 4000, 2000, {50, 50, -45, 45}, "4000", "4000", "0", "1000"},
        {"reversed tilts", 4000, 2000, {0, 90, 45, -45}, "16000", "2000", "6000", "1500"},
        {"rounding", 1001, 333, {0, 100, -10, 50}, "3604", "999", "1301", "444"},
    };
    for (const auto& c : cases) {
        kvl::_tFOVSection s = c.section;
        const std::string xmp = packet(true, 4, c.w, c.h, s);
        // A refused packet would show up as a row of missing attributes, so the length is checked
        // first.
        ASSERT_EQ(xmp.size(), 1024u) << c.what;
        EXPECT_EQ(attribute(xmp, "GPano:FullPanoWidthPixels"), c.fw) << c.what;
        EXPECT_EQ(attribute(xmp, "GPano:FullPanoHeightPixels"), c.fh) << c.what;
        EXPECT_EQ(attribute(xmp, "GPano:CroppedAreaLeftPixels"), c.left) << c.what;
        EXPECT_EQ(attribute(xmp, "GPano:CroppedAreaTopPixels"), c.top) << c.what;
    }
}

TEST(PanoramaXmp, UnsupportedProjectionsAndAbsurdAnglesGiveNoPacket)
{
    for (int projection : {0, 1, 3, 512})
        EXPECT_EQ(packet(true, projection, 100, 100, {0, 360, -90, 90}), "") << projection;
    // Numbers this long cannot fit into 1,024 bytes; a packet of another
    // length would break the files it is written into.
    EXPECT_EQ(packet(true, 4, 100, 100, {-1e300, 1e300, -1e300, 1e300}), "");
    // The short template has the same limit. Three angles of this size print with more than 300
    // characters each, which together with 229 bytes of fixed text exceeds 1024.
    EXPECT_EQ(packet(false, 2, 100, 100, {0, 1e300, -1e300, 1e300}), "");
    // NaN prints as a short word, so the packet still fits. The full width cannot be computed from
    // it and falls back to the image width.
    const std::string nan = packet(true, 4, 100, 100, {0, std::nan(""), 0, std::nan("")});
    ASSERT_EQ(nan.size(), 1024u);
    EXPECT_EQ(attribute(nan, "GPano:FullPanoWidthPixels"), "100");
}

TEST(PanoramaXmp, NumbersUseADecimalPointUnderAGermanLocale)
{
    // setlocale returns a pointer to storage that a later call may overwrite, so the name is
    // copied for the restore below.
    const std::string previous = std::setlocale(LC_ALL, nullptr);
    // A failed call leaves the locale unchanged, so skipping here needs no restore.
    if (!std::setlocale(LC_ALL, "de_DE.UTF-8"))
        GTEST_SKIP() << "de_DE.UTF-8 is not installed";
    char probe[16];
    // Records what printf does at this moment. If the locale did not write commas, the checks
    // below would pass without proving anything.
    std::snprintf(probe, sizeof probe, "%.1f", 1.5);
    const std::string xmp = packet(true, 4, 8000, 4000, {0.25, 360.5, -90.125, 89.75}, 271.25);
    // Restored before the first assertion, because a failed ASSERT returns at once and would leave
    // later tests under the German locale.
    std::setlocale(LC_ALL, previous.c_str());
    ASSERT_STREQ(probe, "1,5") << "the process locale writes decimal commas";
    EXPECT_EQ(attribute(xmp, "ZentrelXMP:properties"),
              "-minpan 0.0000 -maxpan 360.2500 -mintilt -90.1250 -maxtilt 89.7500 -projection spherical");
    // One decimal is written. 271.25 is exact in binary and so lies halfway, and the tie goes to
    // the even digit 2.
    EXPECT_EQ(attribute(xmp, "GPano:PoseHeadingDegrees"), "271.2");
}

TEST(PanoramaXmp, ExiftoolReadsTheGPanoValuesFromAJpegAndATiff)
{
    if (!testsupport::exiftoolAvailable())
        GTEST_SKIP() << "exiftool is not installed";
    // The same section and size as the half sphere in the crop table, so the expected sizes and
    // offsets are the ones worked out there.
    kvl::_tFOVSection s{0, 180, -30, 60};
    const std::string xmp = PanoramaMetadata::createXMPZentrelProperties(true, 4, 4000, 2000, s, 90.0);
    const std::string jpeg = testsupport::testFilePath("pano.jpg");
    const std::string tiff = testsupport::testFilePath("pano.tif");
    ASSERT_TRUE(testsupport::writeJpegWithMetadata(jpeg, {}, xmp));
    kvl::ExifInfo none;
    ASSERT_TRUE(testsupport::writeTiffWithMetadata(tiff, none, xmp));
    for (const std::string& path : {jpeg, tiff}) {
        // The tags are requested by group but looked up by bare name, and exiftool reports the
        // properties attribute with a capital P.
        auto tags = testsupport::exiftoolRead(
            path, {"XMP-GPano:all", "XMP-ZentrelXMP:all"});
        EXPECT_EQ(tags["ProjectionType"], "equirectangular") << path;
        EXPECT_EQ(tags["UsePanoramaViewer"], "True") << path;
        EXPECT_EQ(tags["StitchingSoftware"], "Zentrel 3") << path;
        EXPECT_EQ(tags["CroppedAreaImageWidthPixels"], "4000") << path;
        EXPECT_EQ(tags["CroppedAreaImageHeightPixels"], "2000") << path;
        EXPECT_EQ(tags["FullPanoWidthPixels"], "8000") << path;
        EXPECT_EQ(tags["FullPanoHeightPixels"], "4000") << path;
        EXPECT_EQ(tags["CroppedAreaLeftPixels"], "2000") << path;
        EXPECT_EQ(tags["CroppedAreaTopPixels"], "1333") << path;
        EXPECT_EQ(tags["PoseHeadingDegrees"], "90.0") << path;
        EXPECT_EQ(tags["Properties"],
                  "-minpan 0.0000 -maxpan 180.0000 -mintilt -30.0000 -maxtilt 60.0000 -projection spherical")
            << path;
    }
}

TEST(PanoramaCamera, CheckDigicamFillsTheCameraFields)
{
    kvl::CamDB db;
    kvl::_digicam canon;
    canon.makeName = "Canon";
    canon.modelName = "EOS 300D";
    canon.exifMake = "Canon";
    canon.exifModel = "Canon EOS 300D DIGITAL";
    canon.focalMin = 18;
    canon.focal35Min = 29;
    canon.focalMax = 55;
    canon.focal35Max = 88;
    // The copy keeps the make, so the two entries differ by model and by lens range.
    kvl::_digicam fixed = canon;
    fixed.modelName = "Fixed";
    fixed.exifModel = "Fixed";
    fixed.focalMin = fixed.focalMax = 6.0;
    fixed.focal35Min = fixed.focal35Max = 35.0;
    db.cameras = {canon, fixed};
    // Declared after the database so that it is destroyed first, and the global never points to a
    // dead object.
    ScopedDigicams scope(&db);

    // For a known camera the 35 mm value comes from the database and the EXIF value is ignored: 36
    // * 29 / 18 = 58, using the ratio at the short end of the zoom. The ratio at the long end, 88
    // / 55, would give 57.6. An unknown camera falls back to the EXIF value or to 0. A lens whose
    // two ends are equal supplies the focal length itself when the tag is missing.
    const struct {
        const char* what;
        const char *make, *model;
        unsigned focalNum, exif35;
        const char *cameraMake, *cameraModel;
        double focal, focal35;
    } cases[] = {
        {"known camera", "Canon", "Canon EOS 300D DIGITAL", 18, 0, "Canon", "EOS 300D", 18, 29},
        {"known camera, EXIF 35 ignored", "Canon", "Canon EOS 300D DIGITAL", 36, 50, "Canon", "EOS 300D", 36, 58},
        {"unknown camera with EXIF 35", "Pentax", "K10D", 20, 30, "", "", 20, 30},
        {"unknown camera without EXIF 35", "Pentax", "K10D", 20, 0, "", "", 20, 0},
        {"fixed lens without a focal length", "Canon", "Fixed", 0, 0, "Canon", "Fixed", 6, 35},
        {"no focal length, EXIF 35 only", "Pentax", "K10D", 0, 28, "", "", 0, 28},
    };
    for (const auto& c : cases) {
        kvl::ExifInfo exif;
        addTag(exif, kvl::exifTagMake, c.make);
        addTag(exif, kvl::exifTagModel, c.model);
        // A zero in the table means that the tag is absent, not that it is present with the value
        // zero.
        if (c.focalNum)
            addTag(exif, kvl::exifTagFocalLength, "", c.focalNum, 1);
        if (c.exif35)
            addTag(exif, kvl::exifTagFocalLength35, "", c.exif35);
        PanoramaMetadata meta;
        // The stale make must be gone even when no camera matches, or an earlier image's camera
        // would remain.
        meta.cameraMake = "stale";
        meta.checkDigicam(&exif);
        EXPECT_EQ(meta.cameraMake, c.cameraMake) << c.what;
        EXPECT_EQ(meta.cameraModel, c.cameraModel) << c.what;
        // The EXIF names are kept for unknown cameras too, where the database names stay empty.
        EXPECT_EQ(meta.exifMake, c.make) << c.what;
        EXPECT_EQ(meta.exifModel, c.model) << c.what;
        EXPECT_DOUBLE_EQ(meta.focalLength, c.focal) << c.what;
        EXPECT_DOUBLE_EQ(meta.focalLength35, c.focal35) << c.what;
    }

    PanoramaMetadata empty;
    empty.cameraMake = empty.exifModel = "stale";
    empty.focalLength = 50;
    // A null pointer is allowed and clears the fields as if there were no tags.
    empty.checkDigicam(nullptr);
    EXPECT_EQ(empty.cameraMake + empty.exifModel, "");
    EXPECT_EQ(empty.focalLength, 0.0);
    EXPECT_EQ(empty.resolution, 72.0);

    kvl::ExifInfo exif;
    addTag(exif, kvl::exifTagMake, "Canon");
    addTag(exif, kvl::exifTagModel, "Canon EOS 300D DIGITAL");
    addTag(exif, kvl::exifTagFocalLength35, "", 99);
    // focal is both input and output. As there is no focal tag, the caller's 36 is used for the
    // database lookup and gives 58, and the EXIF value 99 is ignored.
    double focal = 36, focal35 = 0;
    PanoramaMetadata::getExifFocalLength(focal, focal35, &exif); // no focal tag: focal kept
    EXPECT_DOUBLE_EQ(focal, 36.0);
    EXPECT_DOUBLE_EQ(focal35, 58.0);
    focal = 0;
    kvl::ExifInfo exif2;
    addTag(exif2, kvl::exifTagFocalLength35, "", 99);
    // Without make and model no camera can match, so the EXIF value is taken as it is.
    PanoramaMetadata::getExifFocalLength(focal, focal35, &exif2);
    EXPECT_DOUBLE_EQ(focal35, 99.0);
}
