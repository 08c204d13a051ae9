// The view flags that settings keys set and the main window shows, kept
// here until the renderers that own them exist: the thumbnail size of the
// thumbnail view, the image numbers of the 3D view, the permanent hotspots
// of the 2D view and the working-area colour profile. Read on every paint,
// written on the GUI thread only.
#pragma once

#include <cstdint>

namespace kvl {

struct ViewFlags {
    static int thumbSize;                // 32..512, 196 at start
    static bool showImgNumber;
    static bool showHotspotsPermanently;
    static int workSpaceProfile;         // 0 white, 1 dark grey, 2 black
};

// The working area's background colour of a profile (0xRRGGBB).
int32_t workSpaceBackground(int profile);

} // namespace kvl
