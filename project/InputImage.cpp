/*
 * Opens a photo, copies it, and keeps the pixels of its working copy in step with its mask.
 * Loading has two stages: a header probe through the format registry yields the load options, then
 * a reader built from them fills the image, its EXIF data and its profile; a failed stage leaves a
 * null image and a status. The mask functions share workNoData, which has to be taken before a
 * mask is written and dropped only after the mask has been undone.
 */
#include "project/InputImage.h"

#include "core/ImagePicking.h"
#include "core/PanoImage.h"
#include "imageio/ColorProfile.h"
#include "imageio/ExifInfo.h"
#include "imageio/ImageFormats.h"
#include "imageio/ImageLoading.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace kvl {

PhotoProbe InputImage::probeFile(const std::wstring& path, const _RawLoadOptions* rawOptions, int fileVersion)
{
    PhotoProbe probe;
    if (rawOptions) probe.options.rawOptions = *rawOptions;
    // The loader gets this local copy, so the caller's const options stay untouched. Without a
    // registry the && stops at Formats and recognised is false.
    _RawLoadOptions raw = probe.options.rawOptions;
    probe.recognised = Formats && Formats->loadImage(path.c_str(), nullptr, nullptr, nullptr, probe.options, nullptr,
                                                     rawOptions ? &raw : nullptr, true, fileVersion, nullptr, false);
    return probe;
}

InputImage::InputImage(const std::wstring& path, _RawLoadOptions* rawOptions, int fileVersion,
                       const PhotoProbe* probe, bool withPixels)
{
    const PhotoProbe probed = probe ? *probe : probeFile(path, rawOptions, fileVersion);
    if (!probed.recognised) {
        loadStatus = loadUnknownFormat;
        return;
    }
    ImageReader reader;
    reader.path = path;
    reader.loadParameter = fileVersion;
    reader.options = probed.options;
    reader.options.sourcePixelType = reader.options.pixelType;
    // Reloads of this photo develop a RAW file the same way.
    reader.options.useRawOptions = rawOptions != nullptr;
    try {
        image = new PanoImage(reader, withPixels);
    } catch (const std::bad_alloc&) {
        loadStatus = loadFailed;
        return;
    }
    metadata.clear();
    metadata.exif = new ExifInfo;
    ColorProfile profile;
    bool ok;
    if (withPixels) {
        ok = image->readFromFile(metadata.exif, &profile, false);
    } else {
        ok = image->readHeader(metadata.exif, &profile);
    }
    if (!ok) {
        // Read before the image is deleted. A nonzero loadState is passed on as it is; 0 becomes
        // loadFailed (2), so a failed read never ends up as loadOk.
        loadStatus = int32_t(image->_fileInfo.options.loadState != 0 ? image->_fileInfo.options.loadState
                                                                     : uint32_t(loadFailed));
        delete image;
        image = nullptr;
        return;
    }
    image->setProfile(profile.data, profile.size);
    loadStatus = loadOk;
}

InputImage::InputImage(const InputImage* other)
{
    // When a constructor throws, the destructor does not run, so the copies made so far are freed
    // here; those not reached are still null.
    try {
        if (other->image) image = new PanoImage(other->image);
        if (other->workImage) workImage = new PanoImage(other->workImage);
        if (other->thumbnail) thumbnail = new PanoImage(other->thumbnail);
        features.copyFrom(other->features);
        mask.copy(other->mask);
        workNoData.copy(other->workNoData);
    } catch (...) {
        delete image;
        delete workImage;
        delete thumbnail;
        image = workImage = thumbnail = nullptr;
        throw;
    }
    optimizeMask = other->optimizeMask;
    photometricMask = other->photometricMask;
    lensGroup = other->lensGroup;
    reservedSetting = other->reservedSetting;
    loadStatus = other->loadStatus;
    projection.copy(other->projection);
}

InputImage::~InputImage()
{
    delete image;
    delete workImage;
    delete thumbnail;
}

void InputImage::setLens(double a, double b, double c, double d, _tpointd shiftPortrait, _tpointd shiftLandscape,
                         int32_t lensType, bool oldModel)
{
    // Built aside and swapped in last: if computing the inverse throws, the previous lens stays in
    // place.
    auto* lens = new ZTRegistration::ImageDistortion;
    lens->a = a;
    lens->b = b;
    lens->c = c;
    lens->d = d;
    lens->shiftPortrait[0] = shiftPortrait.x;
    lens->shiftPortrait[1] = shiftPortrait.y;
    lens->shiftLandscape[0] = shiftLandscape.x;
    lens->shiftLandscape[1] = shiftLandscape.y;
    lens->lensType = lensType;
    lens->oldModel = oldModel;
    // Uses the loaded photo's size, not the working copy's, and at least 1 x 1: a width of 0
    // becomes 1.
    const int w = image ? std::max(image->width, 1) : 1;
    const int h = image ? std::max(image->height, 1) : 1;
    try {
        if (oldModel)
            lens->calculateInverseDistortionOld(lensType, w, h);
        else
            lens->calculateInverseDistortion(w, h);
    } catch (...) {
        delete lens;
        throw;
    }
    delete projection.distortion;
    projection.distortion = lens;
}

void InputImage::applyMaskToWork()
{
    if (!workImage || !workImage->hasMemory()) return;
    // Has to come before the mask is applied, or masked pixels would count as the photo's own
    // gaps.
    workNoData.takeFrom(workImage);
    mask.apply(workImage, workNoData.bitsFor(workImage));
}

void InputImage::unmaskWork()
{
    if (!workImage || !workImage->hasMemory()) return;
    workNoData.takeFrom(workImage);
    Mask::unmask(workImage, workNoData.bitsFor(workImage));
}

void InputImage::dropMask()
{
    if (!mask.bitmap) return;
    // Needs the gap record, so the record is forgotten last. Without working pixels this does
    // nothing, yet mask and record still go.
    unmaskWork();
    mask.clear();
    workNoData.forget();
}

PanoImage* InputImage::imageFor(tInputSize size) const
{
    switch (size) {
    case inputWork:
        return workImage;
    case inputFull:
        return image;
    // Takes inputThumbnail and any value outside the enum.
    default:
        return thumbnail;
    }
}

PickableImage InputImage::pickable(tInputSize size)
{
    PickableImage p;
    // Points into this object, so the result must not outlive it; size, centre and selection are
    // copied and do not follow later changes.
    p.projection = &projection;
    if (PanoImage* img = imageFor(size)) {
        p.dimension.width = img->width;
        p.dimension.height = img->height;
        p.dimension.centerX = img->centerX;
        p.dimension.centerY = img->centerY;
    }
    p.selected = selected;
    return p;
}

} // namespace kvl
