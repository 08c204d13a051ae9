// kvl::tImageProjection: the complete geometric and photometric model of one
// input image: orientation (yaw, pitch, roll), field of view, viewpoint
// correction of the image plane, image kind (rectilinear photo, cylindrical,
// spherical, flat document), the image circle of a circular fisheye, and two
// owned objects: the lens model and the exposure model. Alignment writes it;
// rendering, previews and the camera read it through mappingTransform records
// and image matrices; the project file stores it.
// Thread contract: building mappings only reads the record; changing it (and
// rebuilding its tables) happens on one thread outside parallel loops.
// Failure: nothing is reported; a truncated exposure record leaves defaults.
#pragma once

#include "core/CircularCrop.h"
#include "core/ExposureCorrection.h"
#include "core/ImageDimension.h"
#include "core/ImageDistortion.h"
#include "core/MappedPoint.h"
#include "core/MappingTransform.h"
#include "core/Matrix4x4.h"
#include "core/Point4D.h"
#include "core/TransformType.h"

#include <iosfwd>
#include <vector>

namespace kvl {

namespace ZTRegistration {
// The photometric parameters of one image as the exposure fit reads and
// writes them.
struct _ImgExposureParams {
    double exposure = 1.0;              // factor, 1 = unchanged
    double emor[5] = {0, 0, 0, 0, 0};   // response coefficients
    double vignetting[3] = {0, 0, 0};   // k6, k4, k2 of 1 + k2 r^2 + k4 r^4 + k6 r^6
    bool vignettingOn = false;
    double whiteBalance[3] = {1, 1, 1}; // red, green, blue
    bool whiteBalanceOn = false;
    bool fixedExposure = false;         // the fit's reference: held, no parameters
};
} // namespace ZTRegistration

class tImageProjection {
public:
    _CircularCrop circularCrop;   // first member: the record's address serves as the crop pointer
    float drawFraction = 0.0f;    // set by the preview's hotspot drawing; not read here
    double yaw = 0.0;             // degrees; flat type: x position as a fraction of the width
    double pitch = 0.0;           // degrees; flat type: y position as a fraction of the height
    double roll = 0.0;            // degrees; flat type: rotation in the plane
    double fov = 45.0;            // horizontal field of view, degrees; flat type: scale
    double vpYaw = 0.0;           // viewpoint: rotation of the image plane about the vertical axis
    double vpPitch = 0.0;         // viewpoint: rotation about the horizontal axis
    double vpReserved = 0.0;      // stored, never computed with
    double vpX = 0.0;             // viewpoint: plane shift along x in focal lengths
    double vpY = 0.0;             // viewpoint: shift along y, positive moves up
    double vpZ = 0.0;             // viewpoint: plane at e^(-vpZ) focal lengths
    double extra1 = 0.0, extra2 = 0.0; // stored, never computed with
    tTransformType projectionType = kTransformRectilinear;
    ZTRegistration::ImageDistortion* distortion = nullptr;  // owned; null = ideal rectilinear lens
    ZTRegistration::ExposureCorrection* exposure = nullptr; // owned

    tImageProjection();
    ~tImageProjection();
    tImageProjection(const tImageProjection&) = delete;
    tImageProjection& operator=(const tImageProjection&) = delete;

    // Duplicates another projection with its own lens and exposure objects.
    void copy(const tImageProjection& other);

    void setExposureParams(const ZTRegistration::_ImgExposureParams& params);
    void writeExposureParams(std::ostream& out) const;
    void readExposureParams(std::istream& in, int version);

    // Focal length in pixels for an image of the given width.
    double focalLength(double width) const;

    // Pixels of this image to directions.
    ZTRenderer::mappingTransform getMapping(const tImageDimension& dim, bool unused = false);
    // Directions back to pixels of this image; the lens only when withLens.
    ZTRenderer::mappingTransform getInverseMapping(const tImageDimension& dim, double unused = 0.0,
                                                   bool withLens = true);
    // Turns a pixel offset (u, v, 0, 1) from the centre into a direction.
    tmatrix4x4 getImageMatrix(const tImageDimension& dim, double f, bool withViewpoint) const;
    tmatrix4x4 getInverseImageMatrix(const tImageDimension& dim, double unused = 0.0) const;

    // Directions of the corners (top left, top right, bottom right, bottom
    // left), the edge midpoints (top, right, bottom, left) and the centre.
    void getVertices(const tImageDimension& dim, tP4D& tl, tP4D& tr, tP4D& br, tP4D& bl);
    void getEdgeMiddles(const tImageDimension& dim, tP4D& top, tP4D& right, tP4D& bottom, tP4D& left);
    void getImgCenter(const tImageDimension& dim, tP4D& centre);
    // Unit direction of the image centre (w = 0).
    tP4D direction(const tImageDimension& dim, double = 0.0, double = 0.0);

    // 4 n points around the outline of a width x height image; with a
    // fisheye lens and an active crop, points outside the circle are pulled
    // onto it.
    static void getOutlineSamples(int n, std::vector<_t2DR>& samples, int width, int height,
                                  const ZTRegistration::ImageDistortion* distortion, const _CircularCrop* crop);

    // The rotation and viewpoint part Wr x S x Rv for explicit angles
    // (radians), without the focal translation.
    tmatrix4x4 orientationMatrix(double yawRad, double pitchRad, double rollRad, bool withViewpoint) const;

private:
    tmatrix4x4 flatPlacement(const tImageDimension& dim) const;
    tP4D mapToDirection(const ZTRenderer::mappingTransform& image, double x, double y) const;
};

} // namespace kvl
