// Projection codes (kvl::tTransformType) and lens codes (tLens) shared by the
// per-image model, the viewing camera and the render pipeline.
#pragma once

#include <cstdint>

namespace kvl {

using tTransformType = int32_t;

// Projection codes as far as images and cameras use them; the panorama
// mappings of the renderer know further values.
constexpr tTransformType kTransformDirection = 0;   // plain 3D vectors
constexpr tTransformType kTransformRectilinear = 1; // a photo, a perspective view
constexpr tTransformType kTransformCylindrical = 2;
constexpr tTransformType kTransformSpherical = 4;   // equirectangular
constexpr tTransformType kTransformLittlePlanet = 8;
constexpr tTransformType kTransformPlanarView = 256; // treated as rectilinear
constexpr tTransformType kTransformFlat = 512;       // a document placed by an affine matrix

// Lens codes: both fisheye kinds are equidistant (radius = f x angle); the
// circular kind also honours the image circle. Every other value is rectilinear.
using tLens = int32_t;
constexpr tLens kLensFullFrameFisheye = 3;
constexpr tLens kLensCircularFisheye = 4;

inline bool isFisheyeLens(tLens lens) { return lens == kLensFullFrameFisheye || lens == kLensCircularFisheye; }

} // namespace kvl
