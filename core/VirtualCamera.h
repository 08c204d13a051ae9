// kvl::VirtualCamera: the perspective viewing camera (flat re-projections, the
// 3D view, the placement of overlay layers) and the system's shared rotation
// builders. Conventions: +x right, +y down, +z forward; column vectors; an
// image or world orientation is Ry(yaw) x Rx(pitch) x Rz(roll), a positive yaw
// turning right and a positive pitch up. Builders take radians, the record
// keeps degrees. A plain record without constructor: users fill every field.
// The picking and overlap tests that relate directions to input images are in
// core/ImagePicking.h. Everything here is a pure function of its arguments.
#pragma once

#include "core/MappingTransform.h"
#include "core/Matrix4x4.h"
#include "core/Point4D.h"
#include "core/PointD.h"

#include <vector>

namespace kvl {

struct PickableImage;
struct tImageDimension;
namespace ZTRenderer {
class Mapper;
}

// Rotations about one axis by a radians, as 4 x 4 matrices.
tmatrix4x4 rotationX(double a);
tmatrix4x4 rotationY(double a);
tmatrix4x4 rotationZ(double a);
tmatrix4x4 translation(double x, double y, double z);

struct VirtualCamera {
    double pitch;   // degrees, about the horizontal axis
    double yaw;     // degrees, about the vertical axis
    double roll;    // degrees, about the viewing axis
    double fov;     // horizontal field of view, degrees
    double fovMin;  // range the re-projection keeps fov in
    double fovMax;
    double nearClip;
    double farClip;
    int viewWidth;
    int viewHeight;

    // Ry(yaw) x Rx(pitch) x Rz(roll) x T(position).
    static tmatrix4x4 getWorldTransform(const tP4D* position, double yaw, double pitch, double roll);
    // T(-position) x Rz(-roll) x Rx(-pitch) x Ry(-yaw).
    static tmatrix4x4 getInverseWorldTransform(const tP4D* position, double yaw, double pitch, double roll);
    // Rx(-pitch) x Ry(-yaw) x Rz(-roll) x T(-position): world into the camera frame.
    static tmatrix4x4 getCameraTransform(const tP4D* position, double yaw, double pitch, double roll);
    // T(position) x Rz(roll) x Ry(yaw) x Rx(pitch).
    static tmatrix4x4 getInverseCameraTransform(const tP4D* position, double yaw, double pitch, double roll);

    // Yaw, pitch, roll (radians) of a rotation built as Ry x Rx x Rz; yaw and
    // roll in [0, 2 pi), pitch in [-pi/2, pi/2].
    static void getWorldAngles(const tmatrix4x4* m, double* yaw, double* pitch, double* roll);
    // Same orientation, canonical angles: pitch in [-90, 90], yaw and roll in [0, 360).
    static void normalizeYPR_deg(double* yaw, double* pitch, double* roll);

    // Clips a segment to 0 <= x < width, 0 <= y < height; false when nothing
    // of at least 0.01 pixels is left.
    static bool clipLine(_tpointd& p1, _tpointd& p2, int width, int height);
    // Clips a camera-space segment to the near and far planes.
    bool clipLine3D(tP4D& p1, tP4D& p2) const;

    // The camera's mapping for a viewport (perspective projection x camera
    // rotation; identity rotation when withoutRotation).
    ZTRenderer::mappingTransform getMapping(int width, int height, bool withoutRotation) const;
    // The camera view of a width x height viewport as the start of an inverse
    // point mapping (view pixels to directions).
    ZTRenderer::mappingTransform getViewMapping(int width, int height) const;
    // Unit viewing direction (w = 0) of a viewport pixel; pixel positions are
    // measured from (viewWidth / 2, viewHeight / 2).
    tP4D pixelToDirection(const _tpointd& point) const;

    // Picking, overlap tests and drag angles (core/ImagePicking.cpp).

    // Index of the image under viewport pixel (x, y) of a width x height view,
    // or -1. A selected image wins at once; otherwise the hit nearest to its
    // own centre. u, v receive the image position with the lens (-1, -1 when
    // nothing is hit), uNoLens, vNoLens the one without (0, 0 then).
    int getImageAt(const std::vector<PickableImage>& images, int x, int y, double* u, double* v,
                   double* uNoLens, double* vNoLens, int width, int height, bool = false, bool = false) const;
    // Does a direction fall inside the image (lens included)? u, v are always written.
    static bool hitsImage(const PickableImage* image, const tP4D& direction, double& u, double& v);
    // Does the direction, or one turned by the margin (degrees) about the
    // world axes, fall inside the image? mapper: direction space to the image.
    static bool hitsImageNearly(const tImageDimension& dim, const ZTRenderer::Mapper& mapper,
                                const tP4D& direction, double marginDeg);
    // Do image a and any image of the list overlap (within the margin)?
    static bool hasOverlaps(const PickableImage* a, const std::vector<PickableImage>& list, double marginDeg);
    // Yaw and pitch (degrees) that put direction a of the image's own frame
    // under the target direction b; roll, field of view and viewpoint stay.
    static void imageAngles(const PickableImage* image, tP4D a, tP4D b, double* yaw, double* pitch);
};

// Pairs candidate sines and cosines into the best and the second-best angle
// (radians, by |sin^2 + cos^2 - 1|); returns the second.
double findAngles(double s1, double s2, double c1, double c2, double* best, double* second);

} // namespace kvl
