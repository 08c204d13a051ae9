/*
 * Reads photos into memory through the program's image-format modules and words the reason when
 * one is damaged. setupImageFormats must succeed before readPhotoFile can return pixels, and
 * closeImageFormats ends that. Each read first probes the size, then decodes into an image of that
 * size; the damage code it reports is what damageReason turns into text.
 */
#include "bench/stitch/PhotoFiles.h"

#include "core/ImageData.h"
#include "core/ImageLoadOptions.h"
#include "core/PathUtils.h"
#include "imageio/FormatRecord.h"
#include "imageio/ImageFormats.h"

#include <QCoreApplication>

#include <memory>
#include <new>

namespace stitchtool {
namespace {

// The registry and its two filter lists live as long as the tool runs.
std::unique_ptr<FormatFilterList> openFilters, saveFilters;
// Declared after the lists, so static destruction also ends it before the lists whose raw pointers
// it was given.
std::unique_ptr<ImageFormats> registry;

} // namespace

bool setupImageFormats()
{
    openFilters = std::make_unique<FormatFilterList>();
    saveFilters = std::make_unique<FormatFilterList>();
    registry = std::make_unique<ImageFormats>(openFilters.get(), saveFilters.get());
    const std::string modules = QCoreApplication::applicationDirPath().toStdString() + "/io/";
    // Modules that load without a JPEG format still count as failure.
    return registry->setup(kvl::Utf8ToWString(modules)).ok() && registry->jpegId >= 0;
}

void closeImageFormats()
{
    // readPhotoFile tests this pointer, so later reads return null.
    Formats = nullptr;
    registry.reset();
    openFilters.reset();
    saveFilters.reset();
}

// A null return leaves *damage at none, so callers must test the image before trusting the code.
std::unique_ptr<kvl::PanoImage> readPhotoFile(const QString& path, int* damage)
{
    *damage = kvl::kFormatDamageNone;
    if (!Formats) return nullptr;
    const std::wstring file = kvl::Utf8ToWString(path.toStdString());
    kvl::ImageLoadOptions probe;
    if (!Formats->loadImage(file.c_str(), nullptr, nullptr, nullptr, probe, nullptr, nullptr, true, 0, nullptr,
                            false) ||
        probe.width <= 0 || probe.height <= 0)
        return nullptr;
    std::unique_ptr<kvl::PanoImage> image;
    try {
        image = std::make_unique<kvl::PanoImage>(probe.width, probe.height, kvl::pxBGRA8);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    // Fresh options, so nothing the probe filled in reaches the decode.
    kvl::ImageLoadOptions options;
    if (!Formats->loadImage(file.c_str(), kvl::panoImgGetLine, kvl::panoImgUnlockLine,
                            static_cast<kvl::tbaseImageData*>(image.get()), options, nullptr, nullptr, false, 0,
                            nullptr, false))
        return nullptr;
    *damage = options.damage;
    // Photos are opaque; a file's own transparency is not a hole in the row.
    for (int y = 0; y < int(image->height); ++y) {
        uint8_t* line = image->line(y);
        // Alpha 0 means opaque here; for pixel 2 the byte cleared is 11.
        for (int x = 0; x < int(image->width); ++x)
            line[4 * x + 3] = 0;
    }
    return image;
}

QString damageReason(const QString& path, int damage)
{
    // Codes other than these two also give an empty reason.
    switch (damage) {
    case kvl::kFormatDamageTruncated:
        return QStringLiteral("photo ") + path + QStringLiteral(" is damaged: its data end early");
    case kvl::kFormatDamageCorrupt:
        return QStringLiteral("photo ") + path + QStringLiteral(" is damaged: its data are corrupt");
    default:
        return {};
    }
}

} // namespace stitchtool
