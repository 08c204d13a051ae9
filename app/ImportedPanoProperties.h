// The geometry a saved panorama carries in its XMP packet (pan and tilt
// limits and projection), read when a finished panorama is imported. The
// packet comes from the image file and is untrusted: the text is bounded and
// every value is clamped to its range.
#pragma once

#include <string>

namespace kvl::singlerow {
class PanoramaSingleRow;
}

struct ImportedPanoProperties {
    // All five were given, the four limits as numbers and the projection with
    // a known value, and the pan range runs forwards.
    bool complete = false;
    double minPan = 0.0, maxPan = 0.0;
    double minTilt = 0.0, maxTilt = 0.0;
    bool spherical = false;
};

ImportedPanoProperties readImportedPanoProperties(const std::string& xmpPacket);

// Applies complete properties to the imported panorama and recomputes its
// field of view; true when the vertical range it then computes agrees with
// the stored tilts (within 2 degrees), so that no dialog is needed.
bool applyImportedPanoProperties(kvl::singlerow::PanoramaSingleRow& panorama, const ImportedPanoProperties& properties);
