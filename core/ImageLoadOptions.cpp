/*
 * Clears what an earlier load reported, RAW options included, so a reused record carries nothing
 * stale over.
 */
#include "core/ImageLoadOptions.h"

namespace kvl {

void ImageLoadOptions::resetReported()
{
    width = height = 0;
    xResolution = yResolution = 0;
    pixelType = 0;
    loaderValueA = loaderValueB = 0;
    formatId = -1;
    useRawOptions = false;
    rawOptions = _RawLoadOptions();
    damage = 0;
}

} // namespace kvl
