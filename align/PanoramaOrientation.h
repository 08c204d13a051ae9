// kvl::PanoramaOrientation: levelling and orientation of a set of aligned
// images. In a level panorama every photo's horizontal axis lies in the
// horizontal plane, so the set's up direction is the one in which those axes
// vary least: the eigenvector of their second-moment matrix with the smallest
// eigenvalue. Also re-centres the headings, turns the set about the roll axis
// and reports whether the view at yaw 180 and the two poles are covered.
// Works on the yaw, pitch and roll of each image's projection only (degrees);
// the multi-row document owns one, its horizon panel drives it on the GUI
// thread. Nothing fails: an empty selection gives zeros and the up vector
// (0, 0, 1, 0).
#pragma once

#include "align/PanoramaReprojection.h"
#include "core/FOVSection.h"
#include "core/Point4D.h"
#include "core/TransformType.h"
#include "project/InputImage.h"

namespace kvl {

// The bounds of the automatic crop's coverage map: 256 pixels per 360
// degrees, and at least this many on its shorter side.
constexpr double kCropPixelsPerTurn = 256.0;
constexpr double kCropMinMapSide = 100.0;
// Vertical limit of a cylindrical panorama's crop, degrees.
constexpr double kCylindricalTiltLimit = 70.0;

// The coverage map's size in pixels for a box spanning span x extent
// degrees: 256 pixels per turn, at least 100 on the shorter side, truncated.
// False when a side is below 4 pixels (no crop is computed then).
bool coverageMapSize(double span, double extent, int& width, int& height);

// Forwards the straightening's progress to the host.
void apply_horz_procfunc(int done, int total);

class PanoramaOrientation {
public:
    // The document's image list; centerHorizontal, transformArbitrary3D and
    // calcCrop act on it. reprojection renders the straightened panorama;
    // without it straightening fails.
    explicit PanoramaOrientation(InputImages* images = nullptr, IPanoramaReprojection* reprojection = nullptr)
        : images(images), reprojection(reprojection)
    {
    }

    // The up direction of the images (landscape ones when they are the strict
    // majority, else the portrait and square ones). which = 0..2 takes that
    // eigenvector, a negative value the one of the smallest eigenvalue (the
    // later on ties). tiltResidual: mean squared vertical component of the
    // horizontal axes (0 when level); coherence: near 1 when all face one way.
    // eigenvalues (3) and eigenvectors (3 x 3 row-major, column k for value k)
    // are written; meanRoll (degrees) only when given. rollOffset (degrees) is
    // taken off every roll first. The bool is not used.
    tP4D computeUpVector(const InputImages& list, double& tiltResidual, double& coherence, int which,
                         double* eigenvalues, double* eigenvectors, double* meanRoll, double rollOffset,
                         bool = false) const;

    // Turns every image so that up becomes (0, 1, 0); an up vector pointing
    // downwards is negated in place first.
    void applyUpVector(const InputImages& list, tP4D& up) const;

    // Tries the three eigenvectors and returns the one whose levelling leaves
    // the smallest tilt residual (the later on ties); candidates whose
    // levelled mean roll turns the images on their side are rejected when
    // checkRoll is set. The images' angles are the same on return.
    tP4D upVectorWithSmallestY(const InputImages& list, bool checkRoll, int& chosen, double& residual,
                               int& levelCount, double rollOffset, bool = false) const;

    // Whether some image covers the view at yaw 180, pitch -90 (top) and
    // pitch +90 (bottom).
    void checkCenterTopBottom(const InputImages& list, bool& centre, bool& top, bool& bottom) const;

    // Shifts all yaws of the member list so that their circular mean becomes targetYaw.
    void centerHorizontal(double targetYaw);

    // Turns every image of the member list by angle degrees about the roll
    // axis of the panorama (yaw 0, pitch 0); the other two are not used.
    void transformArbitrary3D(double angle, double = 0.0, double = 0.0);

    // Resamples an imported panorama (one image showing section, degrees, in
    // projection type 2 or 4) through its own yaw, pitch and roll into the
    // same projection and size, replacing its main image object's pixels.
    // False, with the image unchanged, when no re-projection is wired or the
    // render failed. The input size is not used: the main object is.
    bool applyPanoramaStraightenHorizon(InputImage* image, const _tFOVSection& section, tTransformType type,
                                        tInputSize = inputWork);

    // The crop of the member images: with coverage, the section their
    // rendered images cover without holes (a coverage map is cut edge by
    // edge); without, their bounding box. limit: a cylindrical panorama,
    // whose tilts stay within 70 degrees. Tilts count downward.
    void calcCrop(_tFOVSection& section, int limit, bool coverage);

    InputImages* images = nullptr;
    IPanoramaReprojection* reprojection = nullptr;
};

} // namespace kvl
