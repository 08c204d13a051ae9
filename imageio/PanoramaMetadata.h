// The metadata record of one panorama project: its location, the camera of
// its first photo (as the camera database and as EXIF name it), the focal
// lengths and the output resolution. Also builds the 1,024-byte XMP packet
// written into every saved cylindrical or spherical panorama, whose angular
// extent the program reads back on import. GUI thread only; nothing here
// fails: unknown cameras leave the fields reset, an unsupported projection
// or an unusable section gives an empty packet.
#pragma once

#include "core/FOVSection.h"
#include "core/TransformType.h"
#include "imageio/LocationInformation.h"

#include <string>

namespace kvl {

class ExifInfo;

class PanoramaMetadata {
public:
    // The packet's exact length; the packet is padded with blanks to it.
    static constexpr size_t kXmpPacketSize = 1024;

    PanoramaMetadata() = default;

    // Refills the camera fields from one photo's EXIF store (null: a
    // project without photos, which leaves them reset).
    void checkDigicam(ExifInfo* exif);

    // Focal length and 35-mm equivalent of one photo; focal keeps its value
    // when the photo carries none.
    static void getExifFocalLength(double& focal, double& focal35, ExifInfo* exif);

    // The XMP packet of a width x height panorama: the program's own
    // properties, and for a spherical one with gpano set the photo-sphere
    // properties. Numbers are written with a decimal point whatever the
    // process locale is.
    static std::string createXMPZentrelProperties(bool gpano, tTransformType projection, int width, int height,
                                                  _tFOVSection& section, double heading);

    LocationInformation location;
    std::string cameraMake;
    std::string cameraModel;
    std::string exifMake;
    std::string exifModel;
    double focalLength = 0.0;
    double focalLength35 = 0.0;
    double resolution = 72.0;
};

} // namespace kvl
