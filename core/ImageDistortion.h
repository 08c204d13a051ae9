// kvl::ZTRegistration::ImageDistortion: the lens model of one input image.
// Converts between positions in the recorded (distorted) image and ideal
// pinhole positions: forward (image to ideal) when image points become
// directions (outlines, picking, alignment), inverse (ideal to image) for every
// rendered pixel. Two polynomial models: the current one, whose factor is 1 on
// the circle of half the smaller side and whose inverse is a 2049-entry radius
// table, and the old one (oldModel), whose inverse polynomial is fitted by the
// alignment's least-squares solver.
// Thread contract: a prepared model is only read by the mapping functions, so
// many render threads may use one model at once; preparing (updateInverse,
// calculateInverseDistortion*) must not overlap with them.
// Failure: nothing is reported; unmappable points come back as invalidCoord.
#pragma once

#include "core/MappedPoint.h"
#include "core/MappingTransform.h"
#include "core/TransformType.h"

#include <algorithm>
#include <cmath>

namespace kvl::ZTRegistration {

// An ideal point without a source pixel.
inline constexpr _t2DR invalidCoord{-2e20, -2e20, -2e20};

class ImageDistortion {
public:
    // Entries of the inverse radius table; 1024 table units = the half diagonal.
    static constexpr int kInverseTableSize = 2049;
    // Marks a table entry that the forward radius never reaches.
    static constexpr double kUnreachable = -100000.0;

    double a = 0.0, b = 0.0, c = 0.0, d = 0.0; // radial coefficients
    double shiftPortrait[2] = {0.0, 0.0};      // centre shift (x, y) in half smaller sides, W <= H
    double shiftLandscape[2] = {0.0, 0.0};     // centre shift used when W > H
    double reserved1 = 0.0, reserved2 = 0.0;   // copied and cleared with the coefficients only
    double* inverseTable = nullptr;            // owned, kInverseTableSize entries
    tLens lensType = 0;
    bool oldModel = false;
    double inv1 = 0.0, inv2 = 0.0, inv3 = 0.0, inv4 = 0.0; // fitted inverse (u^4, u^3, u^2, u)
    double invNorm = 1.0;                                  // fitted inverse at u0

    ImageDistortion() = default;
    ImageDistortion(const ImageDistortion& other);
    ImageDistortion& operator=(const ImageDistortion& other);
    virtual ~ImageDistortion();

    // Forward mapping of the current model, then fisheye to rectilinear, for a
    // point relative to the centre. hw, hh: half width and height; k scales
    // the polynomial and the shift (1 inside this system), f is the focal
    // length in pixels.
    static void applyDistortionAndLensType(double& x, double& y, double a, double b, double c, double d,
                                           const double* shiftPortrait, const double* shiftLandscape,
                                           double hw, double hh, double k, double f, tLens lens,
                                           bool skipPolynomial);
    // The same with the half smaller side s and the shift pair (0 portrait,
    // 1 landscape) chosen by the caller. Defined here: the alignment calls it
    // for both points of every residual, millions of times a stitch.
    static void applyDistortionAndLensType2(double& x, double& y, double a, double b, double c, double d,
                                            const double* shiftPortrait, const double* shiftLandscape,
                                            double s, int shiftIndex, double k, double f, tLens lens,
                                            bool skipPolynomial);

    // Forward mapping of this lens for a pixel position of a width x height
    // image, around the centre (width / 2, height / 2).
    void applyDistortionAndLensType(double& x, double& y, double f, double width, double height) const;
    // Forward mapping around the mapping's centre with its focal length. With
    // alreadyCentred the point is relative to the centre on entry and exit.
    void applyDistortionAndLensType(double& x, double& y, const ZTRenderer::mappingTransform& m,
                                    bool alreadyCentred, bool unused = false) const;

    // Inverse mapping of an ideal point relative to the image centre: writes
    // the recorded point relative to the centre and its radius over the half
    // diagonal, or invalidCoord.
    void applyInverseLensTypeAndDistortion(_t2DR& p, const ZTRenderer::mappingTransform& m) const;

    // Rebuilds the inverse table of the current model for an image size.
    void calculateInverseDistortion(int width, int height);
    // Fits inv1..inv4 and invNorm of the old model (least squares).
    void calculateInverseDistortionOld(double lens, double width, double height);
    // Builds whichever inverse the model in use needs.
    void updateInverse(int width, int height);
    // Clears the coefficients, shifts and reserved values, keeps the lens code
    // and the model choice, and rebuilds the inverse (it depends only on the
    // aspect ratio, so a 1 x 1 image serves).
    void reset();

    // Old model polynomial P(u) = 1 + d u + c u^2 + b u^3 + a u^4.
    double oldForward(double u) const { return 1.0 + u * (d + u * (c + u * (b + u * a))); }
};

// Fisheye angles are held just short of 90 degrees, where tan() explodes.
inline constexpr double kFisheyeAngleCap = 0.999 * 3.141592653589793 / 2.0;

inline void ImageDistortion::applyDistortionAndLensType2(double& x, double& y, double a, double b, double c,
                                                         double d, const double* shiftPortrait,
                                                         const double* shiftLandscape, double s, int shiftIndex,
                                                         double k, double f, tLens lens, bool skipPolynomial)
{
    if (!skipPolynomial) {
        const double* shift = shiftIndex == 1 ? shiftLandscape : shiftPortrait;
        const double xs = x + shift[0] * s * k;
        const double ys = y + shift[1] * s * k;
        const double rho = std::sqrt(xs * xs + ys * ys) / s;
        const double rho2 = rho * rho;
        // Normalised so that the circle of radius s keeps its size.
        const double factor =
            1.0 + k * (rho2 * (d + rho * (c + rho * (b + rho * a))) - (a + b + c + d));
        x = xs * factor;
        y = ys * factor;
    }
    if (isFisheyeLens(lens)) {
        const double r = std::sqrt(x * x + y * y);
        if (r != 0.0) {
            // Equidistant radius f x angle to rectilinear radius f x tan(angle).
            const double h = std::min(r, kFisheyeAngleCap * f);
            const double scale = std::tan(h / f) * f / h;
            x *= scale;
            y *= scale;
        }
    }
}

} // namespace kvl::ZTRegistration
