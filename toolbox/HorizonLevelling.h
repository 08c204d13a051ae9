// levelHorizonAutomatically: the automatic horizon of a multi-row
// arrangement. The photos are first rebased on the first one (which ends at
// yaw, pitch and roll 0), then turned so that the arrangement's up direction
// (from the spread of the photos' horizontal axes) points up, possibly
// flipped or turned a quarter when the photos were shot on their side, and
// centred; an arrangement that then spans more than it must, or covers a
// pole but not its own middle, is tried with the other candidate up
// directions. Works on the photos' yaw, pitch and roll in place; GUI thread
// only; nothing fails (an empty list is left alone, a single photo is only
// rebased and centred).
#pragma once

namespace kvl {
class GridAlign;
class InputImages;
}

struct LevellingSettings {
    // The grid settings: on or off, its rotate angle and horizontal centre.
    kvl::GridAlign* grid = nullptr;
    // The grid's second metadata switch (restored only from project files).
    bool gridMetadata = false;
    // The panorama is spherical (else cylindrical, whose tilts stay within
    // 70 degrees).
    bool spherical = true;
    // Whether EXIF rotation applies to the photos and the first photo's
    // EXIF orientation value.
    bool exifRotation = false;
    int firstOrientation = 0;
};

void levelHorizonAutomatically(kvl::InputImages& images, const LevellingSettings& settings);
