// kvl::tMath: small geometric helpers on the shared records. Used by the crop
// tool of the document window and by the import of finished panoramas.
// Pure functions on the caller's values; safe on any thread.
#pragma once

#include "core/FOVSection.h"
#include "core/TransformType.h"

namespace kvl::tMath {

// Turns the tilt limits of a cylindrical (2) or spherical (4) panorama of
// width x height pixels into its horizontal field of view: writes panRight and
// horizon (the fraction of the height above the horizon). A cylindrical
// section is clamped to +-89.999 degrees, written back. Any other type gets a
// field of view of 180 degrees and leaves horizon and the tilts untouched.
void hFovAndHorizonFromTilts(_tFOVSection& section, double& horizon, double width, double height,
                             tTransformType type);

} // namespace kvl::tMath
