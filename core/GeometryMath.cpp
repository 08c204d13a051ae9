#include "core/GeometryMath.h"

#include <cmath>

namespace kvl::tMath {

namespace {
constexpr double kPi = 3.141592653589793;
constexpr double kDegToRad = kPi / 180.0;
// A cylinder cannot reach the poles; sections are held just short of them.
constexpr double kCylinderTiltLimit = 89.999;
} // namespace

void hFovAndHorizonFromTilts(_tFOVSection& section, double& horizon, double width, double height,
                             tTransformType type)
{
    double upper = section.tiltTop;
    double lower = section.tiltBottom;
    double radius; // pixels per radian along the panorama's width
    if (type == kTransformCylindrical) {
        if (lower >= 90.0) {
            lower = kCylinderTiltLimit;
            section.tiltBottom = lower;
        }
        if (upper <= -90.0) {
            upper = -kCylinderTiltLimit;
            section.tiltTop = upper;
        }
        // On a cylinder of radius R the rows above the horizon cover
        // R tan(-upper) pixels and those below R tan(lower). Solving with the
        // clamped tilts directly keeps the result exact near a span of 180
        // degrees, where an expression in tan(span) only sees rounding noise.
        const double tu = std::tan(upper * kDegToRad);
        const double tl = std::tan(lower * kDegToRad);
        const double extent = tl - tu;
        horizon = -tu / extent;
        radius = height / extent;
    } else if (type == kTransformSpherical) {
        const double span = lower - upper;
        horizon = -upper / span;
        radius = height / span * 180.0 / kPi;
    } else {
        section.panRight = 180.0;
        return;
    }
    section.panRight = width / radius * 180.0 / kPi;
}

} // namespace kvl::tMath
