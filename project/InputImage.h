// kvl::InputImage: one photo of a project with everything the program knows
// about it: the photo as loaded, the working copy the stitcher uses, a
// thumbnail, its interest points, the image list's settings, its mask, its
// geometric and photometric model, the history of the edits made to it, its
// EXIF metadata and its load status. kvl::InputImages is the ordered list of
// a document's photos; it does not own them: lists share an image through its
// use count. An image is used by one thread at a time. Load failures are
// reported through loadStatus and a null image; out of memory throws.
#pragma once

#include "core/ImageLoadOptions.h"
#include "core/ImageProjection.h"
#include "core/PointD.h"
#include "project/ImgHistory.h"
#include "imageio/ImgMetadata.h"
#include "project/InputImageFeatures.h"
#include "project/Mask.h"

#include <cstdint>
#include <string>
#include <vector>

namespace kvl {

class PanoImage;
struct _RawLoadOptions;
struct PickableImage;

// Load results of an input image.
enum tLoadStatus : int32_t {
    loadOk = 0,
    loadFileMissing = 1, // the document's own code for a path that does not exist
    loadFailed = 2,      // creating the image object or reading its pixels failed
    loadUnknownFormat = 3,
};

// Which of the three image objects supplies an image's size.
enum tInputSize : int32_t {
    inputThumbnail = 0,
    inputWork = 1,
    inputFull = 2,
};

// Bits of optimizeMask: the orientation and the viewpoint correction values.
constexpr int32_t kOptimizeOrientation = 0x7;
constexpr int32_t kOptimizeViewpoint = 0x1D8;

// What probing a photo's file (its header only) found: the load record, or
// that no loader took the file. A photo that was probed already is read with
// this record instead of being opened a second time for its header.
struct PhotoProbe {
    bool recognised = false;
    ImageLoadOptions options;
};

class InputImage {
public:
    PanoImage* image = nullptr;     // the photo as loaded; owned
    PanoImage* workImage = nullptr; // scaled by the working scale, orientation applied; owned
    PanoImage* thumbnail = nullptr; // at most 128 x 128; owned
    ZTDetection::FeaturesList features;
    int32_t optimizeMask = kOptimizeOrientation;
    int32_t photometricMask = 1;
    int32_t lensGroup = 0;
    int32_t reservedSetting = 0;
    Mask mask;
    // The working image's own pixels without data, taken before its first
    // mask; forgotten whenever the working image is rebuilt.
    OwnNoData workNoData;
    tImageProjection projection;
    ImgHistory history;
    int32_t loadStatus = loadOk;
    ImgMetadata metadata;
    bool selected = false;
    int32_t useCount = 0;

    // An image record without a photo (hotspot pictures, layers, tests).
    InputImage() = default;
    // Opens path through the image-format registry and reads its pixels and
    // EXIF data; see loadStatus and image for the outcome. probe, when
    // given, is what probing the same path with the same RAW options and
    // file version found; the header is then not read again.
    // withPixels false reads the file's description, EXIF data and profile
    // only: the pixels are read later, straight into the working copy
    // (PanoImage::readReduced).
    InputImage(const std::wstring& path, _RawLoadOptions* rawOptions, int fileVersion,
               const PhotoProbe* probe = nullptr, bool withPixels = true);

    // Reads the header of path through the image-format registry (one open
    // of the file); not recognised without a registry.
    static PhotoProbe probeFile(const std::wstring& path, const _RawLoadOptions* rawOptions, int fileVersion);
    // A deep copy of the images, interest points, settings, load status,
    // projection and mask; history and metadata start empty, not selected,
    // use count 0.
    explicit InputImage(const InputImage* other);
    InputImage(const InputImage&) = delete;
    InputImage& operator=(const InputImage&) = delete;
    ~InputImage();

    // Replaces the lens model and computes its inverse for the photo's size
    // (1 x 1 without a photo).
    void setLens(double a, double b, double c, double d, _tpointd shiftPortrait, _tpointd shiftLandscape,
                 int32_t lensType, bool oldModel);

    // Writes the mask, when there is one, into the working image (when it
    // holds pixels), keeping its own pixels without data apart: a pixel
    // unmasked since the last call gets its data back, a rotated corner stays
    // without.
    void applyMaskToWork();
    // Takes every mask out of the working image, its own gaps kept.
    void unmaskWork();
    // Drops the mask: its pixels get their data back, the photo's own gaps
    // stay, and the gap record is taken anew at the next mask (the working
    // copy may be turned or rebuilt meanwhile).
    void dropMask();

    // The image object a size variant names (may be null).
    PanoImage* imageFor(tInputSize size) const;
    // What picking and the overlap tests need of this image.
    PickableImage pickable(tInputSize size);
};

// The document's photos in row order; frees only its own storage.
class InputImages : public std::vector<InputImage*> {
public:
    using std::vector<InputImage*>::vector;
};

} // namespace kvl
