// What a saved panorama image carries besides its pixels, the same whether
// the window's save command or the batch line writes it: the first photo's
// EXIF with the project's resolution and location, the panorama's XMP
// properties (projection, size, section, heading) and the working colour
// profile.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace kvl {
class ImgMetadata;
class PanoramaBase;
class PanoramaProject;
} // namespace kvl

struct SavedPanoramaMetadata {
    // A copy, so that what is written into it never reaches the photo's own;
    // null when EXIF is not to be kept.
    std::unique_ptr<kvl::ImgMetadata> metadata;
    std::string xmp;
    uint8_t* profile = nullptr; // the document's, not owned
    int32_t profileLength = 0;
};

// The metadata of the project's rendered panorama (panorama.result must be set).
SavedPanoramaMetadata savedPanoramaMetadata(kvl::PanoramaProject& project, kvl::PanoramaBase& panorama);
