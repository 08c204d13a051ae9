// The settings record of a fresh installation, in the fields a stitch of a
// single row reads: overlap limits, working sizes, the focal-length and film
// defaults, gap filling, resolution and preview size. For tests and fuzz
// targets that run the engine without the program's settings file.
#pragma once

#include "core/Config.h"

namespace testsupport {

inline void freshStitchSettings()
{
    kvl::_CONFIG& g = kvl::globalConfig;
    g.minOverlap = 10;
    g.maxOverlap = 85;
    g.maxVertOffset = 10;
    g.focalWorkingSide = 128;
    g.alignWorkingSide = 64;
    g.adaptive = 1;
    g.adaptiveMr = 100;
    g.defaultFocalLength = 40.0;
    g.defaultFilmWidth = 36.0;
    g.defaultFilmHeight = 24.0;
    g.fillGaps = 2;
    g.defaultDpi = 72;
    g.previewSize = 1000000;
}

} // namespace testsupport
