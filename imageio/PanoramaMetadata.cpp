/*
 * Collects the camera names and focal lengths of an image from its EXIF data and the camera
 * database, and builds the XMP packet that describes a finished panorama to viewers. The two focal
 * length methods prefer a database result to the EXIF 35 mm value; one fills the object's fields,
 * the other only the caller's variables. The packet builder works from its arguments alone and
 * answers with an empty string when there is no packet to write, so callers have to check for
 * that.
 */
#include "imageio/PanoramaMetadata.h"

#include "core/CLocale.h"
#include "imageio/CamDB.h"
#include "imageio/ExifInfo.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace kvl {

namespace {

const char* const kRdfNamespace = "http://www.w3.org/1999/02/22-rdf-syntax-ns#";
const char* const kGPanoNamespace = "http://ns.google.com/photos/1.0/panorama/";
const char* const kOwnNamespace = "http://ns.korvell.de/zentrel/1.0/";
const char* const kPacketBegin = "<?xpacket begin=\"\xEF\xBB\xBF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>";
const char* const kPacketEnd = "<?xpacket end=\"w\"?>";

// The full panorama size that a size covering `span` degrees of `coverage`
// implies; never below the size itself, and the size itself when the span
// is empty or not a number.
int fullSize(int size, double coverage, double span)
{
    if (!(span > 0.0) || !std::isfinite(span))
        return size;
    const double full = std::trunc(double(size) * coverage / span + 0.5);
    if (!std::isfinite(full) || full >= double(INT_MAX))
        return INT_MAX;
    return std::max(size, int(full));
}

// Cuts toward zero and clamps first, as casting a double outside the range of int is undefined.
int truncToInt(double v)
{
    if (!std::isfinite(v))
        return 0;
    return int(std::clamp(std::trunc(v), double(INT_MIN), double(INT_MAX)));
}

} // namespace

// Clears the fields before anything can return, so values of a previous image do not survive a
// null store or a missing focal length.
void PanoramaMetadata::checkDigicam(ExifInfo* exif)
{
    cameraMake.clear();
    cameraModel.clear();
    exifMake.clear();
    exifModel.clear();
    focalLength = 0.0;
    focalLength35 = 0.0;
    if (!exif)
        return;

    exif->getExifMakeModel(&exifMake, &exifModel);
    exif->getFocalLength(&focalLength);
    double exifFocal35 = 0.0;
    const bool haveExif35 = exif->get35mmFilmFocalLength(&exifFocal35);

    double value = 0.0;
    // The lookup receives the address of focalLength, so the zero test further down sees the value
    // as it stands after this call.
    const bool fromDatabase =
        Digicams && Digicams->get35mmFL(exifMake, exifModel, &focalLength, &value, exifFocal35);
    double focal35;
    if (fromDatabase)
        focal35 = value;
    else if (haveExif35)
        focal35 = exifFocal35;
    else
        return;
    if (focal35 == 0.0)
        return;
    // Set before the next check, so the 35 mm value is kept even if the real focal length is
    // unknown; only the database names are then left empty.
    focalLength35 = focal35;
    if (focalLength == 0.0)
        return;
    if (Digicams && !exifMake.empty() && !exifModel.empty()) {
        const int row = Digicams->getDigicam(exifMake, exifModel);
        if (row >= 0) {
            cameraMake = Digicams->cameras[size_t(row)].makeName;
            cameraModel = Digicams->cameras[size_t(row)].modelName;
        }
    }
}

// Neither output is preset and a null store leaves both as they were, so the caller should
// initialise them. Unlike checkDigicam, this asks the database only when the focal length is
// positive.
void PanoramaMetadata::getExifFocalLength(double& focal, double& focal35, ExifInfo* exif)
{
    if (!exif)
        return;
    std::string make, model;
    exif->getExifMakeModel(&make, &model);
    exif->getFocalLength(&focal);
    double exifFocal35 = 0.0;
    exif->get35mmFilmFocalLength(&exifFocal35);
    double value = 0.0;
    if (focal > 0.0 && Digicams && Digicams->get35mmFL(make, model, &focal, &value, exifFocal35))
        focal35 = value;
    else
        focal35 = exifFocal35;
}

std::string PanoramaMetadata::createXMPZentrelProperties(bool gpano, tTransformType projection, int width,
                                                         int height, _tFOVSection& section, double heading)
{
    if (projection != kTransformCylindrical && projection != kTransformSpherical)
        return std::string();

    // The pan range is shifted to start at 0, so a section from -60 to 60 is written as 0 to 120;
    // the tilt limits go in unshifted.
    const std::string properties =
        formatC("-minpan %.4f -maxpan %.4f -mintilt %.4f -maxtilt %.4f -projection %s", 0.0,
                section.panRight - section.panLeft, section.tiltTop, section.tiltBottom,
                projection == kTransformCylindrical ? "cylindrical" : "spherical");

    std::string head, tail;
    if (projection == kTransformSpherical && gpano) {
        const int fullWidth = fullSize(width, 360.0, section.panRight - section.panLeft);
        const int fullHeight = fullSize(height, 180.0, section.tiltBottom - section.tiltTop);
        // The crop sits in the middle of the full width: 3000 of 9000 pixels gives 3000.
        const int left = int((int64_t(fullWidth) - width) / 2);
        // Tilt -90 is row 0, so the smaller tilt is the upper edge. With tilts from -45 to 45 and
        // a height of 1000, the full height is 2000 and top is 500.
        const int top = truncToInt((section.tiltTop + 90.0) * fullHeight / 180.0);
        head = std::string(kPacketBegin) + "\n" +
               "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\" x:xmptk=\"Adobe XMP Core 5.1.0-jc003\">\n" +
               "  <rdf:RDF xmlns:rdf=\"" + kRdfNamespace + "\">\n" +
               "    <rdf:Description rdf:about=\"\"\n" +
               "      xmlns:ZentrelXMP=\"" + kOwnNamespace + "\"\n" +
               "      xmlns:GPano=\"" + kGPanoNamespace + "\"\n" +
               "    ZentrelXMP:properties=\"" + properties + "\"\n" +
               "    GPano:ProjectionType=\"equirectangular\"\n" +
               "    GPano:UsePanoramaViewer=\"True\"\n" +
               "    GPano:StitchingSoftware=\"" + kSoftwareNameShort + "\"\n" +
               formatC("    GPano:CroppedAreaImageWidthPixels=\"%d\"\n", width) +
               formatC("    GPano:CroppedAreaImageHeightPixels=\"%d\"\n", height) +
               formatC("    GPano:FullPanoWidthPixels=\"%d\"\n", fullWidth) +
               formatC("    GPano:FullPanoHeightPixels=\"%d\"\n", fullHeight) +
               formatC("    GPano:CroppedAreaLeftPixels=\"%d\"\n", left) +
               formatC("    GPano:CroppedAreaTopPixels=\"%d\"\n", top) +
               formatC("    GPano:PoseHeadingDegrees=\"%.1f\"/>\n", heading) +
               "  </rdf:RDF>\n" +
               "</x:xmpmeta>";
    } else {
        // The short form carries the properties alone; image size and heading do not enter it.
        head = std::string(kPacketBegin) + "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF xmlns:rdf=\"" +
               kRdfNamespace + "\"><rdf:Description rdf:about=\"\" xmlns:ZentrelXMP=\"" + kOwnNamespace +
               "\" ZentrelXMP:properties=\"" + properties + "\" /></rdf:RDF></x:xmpmeta>";
    }
    tail = kPacketEnd;
    // Absurd angles can make the numbers too long for the packet; a packet
    // that is not exactly its size would be written wrong, so give none.
    if (head.size() + tail.size() > kXmpPacketSize)
        return std::string();
    // The spaces between the two parts bring the packet to exactly kXmpPacketSize bytes. The
    // subtraction is unsigned and would wrap to a huge count without the size check before it.
    return head + std::string(kXmpPacketSize - head.size() - tail.size(), ' ') + tail;
}

} // namespace kvl
