/*
 * Gathers the photo's metadata, the XMP text and the colour profile for a rendered panorama. The
 * three parts are independent: a missing photo or profile leaves its own fields empty, while the
 * XMP text is built in each case from the result image's size.
 */
#include "app/SavedPanoramaMetadata.h"

#include "core/Config.h"
#include "core/PanoImage.h"
#include "imageio/ColorManagement.h"
#include "imageio/ExifInfo.h"
#include "imageio/ImgMetadata.h"
#include "imageio/LocationInformation.h"
#include "imageio/PanoramaMetadata.h"
#include "project/InputImage.h"
#include "project/PanoramaBase.h"
#include "project/PanoramaOptions.h"
#include "project/PanoramaProject.h"
#include "singlerow/PanoramaSingleRow.h"

using kvl::globalConfig;

namespace {

std::unique_ptr<kvl::ImgMetadata> photoMetadata(kvl::PanoramaProject& project, kvl::PanoramaBase& panorama)
{
    if (!globalConfig.keepExif || panorama.images.empty() || !panorama.images.front()) return nullptr;
    const kvl::ImgMetadata& photo = panorama.images.front()->metadata;
    auto copy = std::make_unique<kvl::ImgMetadata>();
    copy->text = photo.text;
    // Text and resolution are carried over even when the photo has no EXIF; the location is
    // written only into an EXIF clone.
    copy->dpi = project.metadata.resolution;
    if (photo.exif) {
        copy->exif = photo.exif->clone();
        if (kvl::LocationInformation* location = panorama.location()) location->insertGPSData(copy->exif);
    }
    return copy;
}

std::string panoramaXmp(kvl::PanoramaBase& panorama)
{
    const kvl::PanoImage& image = *panorama.result;
    kvl::tTransformType transform = kvl::kTransformCylindrical;
    // The document type goes first: a panoDocument counts as flat even if its options say
    // spherical. Without options the projection stays cylindrical.
    if (panorama.type == kvl::panoDocument) transform = kvl::kTransformFlat;
    else if (panorama.options && panorama.options->config.spherical) transform = kvl::kTransformSpherical;
    double heading = 0.0;
    if (kvl::LocationInformation* location = panorama.location())
        if (location->hasDirection) heading = location->direction;
    // Stays all zeros for panoramas that are not single-row, which have no section to report here.
    kvl::_tFOVSection section{};
    if (auto* row = dynamic_cast<kvl::singlerow::PanoramaSingleRow*>(&panorama)) section = row->section;
    return kvl::PanoramaMetadata::createXMPZentrelProperties(globalConfig.photoSphereXmp, transform, int(image.width),
                                                             int(image.height), section, heading);
}

} // namespace

SavedPanoramaMetadata savedPanoramaMetadata(kvl::PanoramaProject& project, kvl::PanoramaBase& panorama)
{
    SavedPanoramaMetadata saved;
    saved.metadata = photoMetadata(project, panorama);
    saved.xmp = panoramaXmp(panorama);
    if (panorama.colorManagement) {
        // Only the pointer is taken, so the result must not be used after the panorama's profile
        // data is gone. Without colour management it stays null with length 0.
        saved.profile = panorama.colorManagement->workingProfileData;
        saved.profileLength = panorama.colorManagement->workingProfileSize;
    }
    return saved;
}
