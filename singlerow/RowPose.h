// kvl::singlerow::RowPose: where a photo of a single row looks once the
// global alignment has solved every photo's orientation and the row has been
// levelled, and how the photo lands on the row's surface. The surface is a
// vertical cylinder (or, with tangent rows, a sphere unrolled by angle)
// around the camera; a surface column counts the yaw and a surface line the
// height above or below the horizon, both in surface pixels of `scale` per
// radian. A photo warped with its pose fills a rectangle of the surface
// whose top-left pixel is the whole surface point (column, line), so that
// neighbours meet at whole-pixel offsets and the fractions stay inside the
// warp. Pure values and functions: read from any thread.
#pragma once

#include <cstdint>
#include <vector>

namespace kvl {

class InputImage;
class tImageProjection;
struct _panoconfig;

namespace singlerow {

// A photo's solved orientation: degrees, camera to world, with the row's up
// direction vertical (yaw turns right, pitch up, roll clockwise as seen from
// behind the camera), and its horizontal field of view in degrees.
struct PhotoPose {
    double yaw = 0.0, pitch = 0.0, roll = 0.0, hfov = 0.0;
};

// The rotation of a pose, camera to world (x right, y down, z forward), row-major.
struct PoseRotation {
    double m[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    explicit PoseRotation(const PhotoPose& pose);
};

// One photo on the surface, in the pixels of the image being warped: the
// surface scale (pixels per radian), the photo's focal length, the surface
// point of the warped image's top-left pixel, and its warped size.
struct PoseFrame {
    PhotoPose pose;
    double scale = 0.0;
    double focal = 0.0;
    double column = 0.0;
    double line = 0.0;
    int width = 0;
    int height = 0;
    bool angularLines = false; // lines count the angle above the horizon (tangent rows)
};

// The surface frame of a photo of width x height pixels at surface scale
// `scale`: its rectangle spans the photo's yaw range, its height is the
// photo's, centred on the photo's middle; the top-left pixel is a whole
// surface point.
PoseFrame poseFrameFor(const PhotoPose& pose, int width, int height, double scale, bool angularLines);

// The same frame at another resolution: every length times factor (the
// working copy to the full-size photo: 1 / working scale).
PoseFrame scaledFrame(const PoseFrame& frame, double factor, int width, int height);

// The direction (camera coordinates, z forward) that warped pixel (x, y) of
// the frame shows; false when it lies behind the camera.
bool frameRay(const PoseFrame& frame, const PoseRotation& r, double x, double y, double& cx, double& cy, double& cz);

// The warped pixel that photo point (u, v) (relative to the photo centre,
// pixels, after the lens) lands on.
void photoToFrame(const PoseFrame& frame, const PoseRotation& r, double u, double v, double& x, double& y);

// The inner rectangle of the photo's outline in the warped image: columns
// and lines that every edge of the photo lies beyond. Returns
// (left, top, right, bottom).
void frameInnerBox(const PoseFrame& frame, const PoseRotation& r, int photoWidth, int photoHeight, double box[4]);

// Levels the solved poses of the listed photos: their common up direction
// becomes vertical (the axis along which their horizontal axes vary least),
// and the yaws are unwrapped along the row, the first photo at yaw 0.
void levelRow(std::vector<InputImage*>& photos);

// The configuration's mark of a row placed by its solved poses (kept in
// project files; rows stitched before it existed read 0).
constexpr int16_t kRowPlacedByPoses = 1;
bool rowPlacedByPoses(const _panoconfig& config);

// The horizontal field of view of a photo of width x height pixels at the
// row's focal length and sensor size, degrees (0 when they are unusable).
double rowFieldOfView(const _panoconfig& config, int width, int height);

// A photo's levelled pose lives in its projection: the angles in use, and
// a copy in the projection's stored-only values, which project files keep.
void storePose(tImageProjection& projection, const PhotoPose& pose);
PhotoPose storedPose(const tImageProjection& projection);

// The poses that place the row: photos 0 .. distinct - 1 as levelRow left
// them (a user's horizon, as a fraction of the photo height, moves the
// row's mean pitch there), a closing copy after them as the first photo one
// turn further. Each is also stored in its photo's projection, and the
// configuration is marked.
std::vector<PhotoPose> placeRowByPoses(std::vector<InputImage*>& row, int distinct, _panoconfig& config);

// The stored poses of a row the configuration marks, one per photo, with
// the row's field of view; empty when it is not marked.
std::vector<PhotoPose> storedRowPoses(const std::vector<InputImage*>& row, const _panoconfig& config);

} // namespace singlerow
} // namespace kvl
