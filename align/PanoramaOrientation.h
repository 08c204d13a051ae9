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

#include "core/Point4D.h"
#include "project/InputImage.h"

namespace kvl {

class PanoramaOrientation {
public:
    // The document's image list; centerHorizontal and transformArbitrary3D act on it.
    explicit PanoramaOrientation(InputImages* images = nullptr) : images(images) {}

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

    InputImages* images = nullptr;
};

} // namespace kvl
