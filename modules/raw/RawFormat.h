// The camera-RAW entry of sensorfmt on libraw: develops a RAW file with the
// block's options (8 or 16 bits by the target's pixel type, camera or
// automatic white balance, brightness, output colour space sRGB,
// AdobeRGB-compatible or ProPhoto, the wide two with their ICC profile) and
// reports the camera's EXIF values. Each call uses its own libraw object, so loads may
// run on several threads; libraw's return codes become a false answer.
#pragma once

#include "imageio/FormatRecord.h"

namespace kvl::io {

bool readRaw(_FormatRecord* r);

} // namespace kvl::io
