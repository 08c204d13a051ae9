// The stitch tool's way into photo files: the program's image-format
// registry and modules, so that every format the program opens (16-bit TIFF,
// PNG, camera RAW, JPEG) is a photo here too, and a file the module had to
// repair in part (a truncated or corrupt JPEG) is named instead of stitched.
// The registry is set up once by the tool's main; readers may run on any
// thread, as the program's own loaders do.
#pragma once

#include "core/PanoImage.h"

#include <QString>

#include <memory>

namespace stitchtool {

// Loads the program's format modules from the tool's io folder; false when
// they cannot be loaded.
bool setupImageFormats();
// Releases them again.
void closeImageFormats();

// A photo as opaque 8-bit BGRA pixels, read by the module that takes the
// file; null when none can read it or memory is short. *damage receives
// what the module said of the file's data (kFormatDamage*, 0 whole).
std::unique_ptr<kvl::PanoImage> readPhotoFile(const QString& path, int* damage);

// The reason that names a damaged photo, "" for a whole one.
QString damageReason(const QString& path, int damage);

} // namespace stitchtool
