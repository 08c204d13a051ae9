/*
 * Maps points between the recorded, lens-distorted picture and the ideal one, using a radial model
 * about the image centre. The forward direction evaluates the model directly, while the newer
 * model's inverse looks up a table of recorded radii, built by walking the forward polynomial.
 * oldModel selects separate formulas in both directions. The table depends on the coefficients and
 * the aspect ratio, so updateInverse has to run after either changes and before a point is
 * inverted.
 */
#include "core/ImageDistortion.h"

#include "core/ImageProjection.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace kvl::ZTRegistration {

namespace {
// Beyond this rectilinear radius a point lies too close to 90 degrees off-axis.
constexpr double kMaxRectilinearRadius = 500000.0;
// One table index, and one unit of the radius stored there, is 1/1024 of the half diagonal.
constexpr double kTableUnits = 1024.0;
constexpr double kTableStep = 0.1;
} // namespace

// The assignment reads inverseTable before writing it, so the member must already be null here.
ImageDistortion::ImageDistortion(const ImageDistortion& other)
{
    *this = other;
}

ImageDistortion& ImageDistortion::operator=(const ImageDistortion& other)
{
    if (this == &other)
        return *this;
    double* own = inverseTable;
    a = other.a;
    b = other.b;
    c = other.c;
    d = other.d;
    std::copy(other.shiftPortrait, other.shiftPortrait + 2, shiftPortrait);
    std::copy(other.shiftLandscape, other.shiftLandscape + 2, shiftLandscape);
    reserved1 = other.reserved1;
    reserved2 = other.reserved2;
    lensType = other.lensType;
    oldModel = other.oldModel;
    inv1 = other.inv1;
    inv2 = other.inv2;
    inv3 = other.inv3;
    inv4 = other.inv4;
    invNorm = other.invNorm;
    // Each object deletes its own table, so the contents are copied. A buffer already held is
    // reused, or freed when the source has none.
    if (other.inverseTable) {
        if (!own)
            own = new double[kInverseTableSize];
        std::memcpy(own, other.inverseTable, sizeof(double) * kInverseTableSize);
    } else {
        delete[] own;
        own = nullptr;
    }
    inverseTable = own;
    return *this;
}

ImageDistortion::~ImageDistortion()
{
    delete[] inverseTable;
}

void ImageDistortion::applyDistortionAndLensType(double& x, double& y, double a, double b, double c, double d,
                                                 const double* shiftPortrait, const double* shiftLandscape,
                                                 double hw, double hh, double k, double f, tLens lens,
                                                 bool skipPolynomial)
{
    applyDistortionAndLensType2(x, y, a, b, c, d, shiftPortrait, shiftLandscape, std::min(hw, hh), hw > hh ? 1 : 0,
                                k, f, lens, skipPolynomial);
}

void ImageDistortion::applyDistortionAndLensType(double& x, double& y, double f, double width,
                                                 double height) const
{
    const double hw = width / 2.0;
    const double hh = height / 2.0;
    double dx = x - hw;
    double dy = y - hh;
    if (oldModel) {
        const double q = std::sqrt(hw * hw + hh * hh);
        const double u = std::sqrt(dx * dx + dy * dy) / q;
        // Dividing by the value at the shorter half side keeps a point at that distance in place:
        // for 800 x 600, q is 500 and the reference is 300 / 500 = 0.6.
        const double scale = oldForward(u) / oldForward(std::min(hw, hh) / q);
        dx *= scale;
        dy *= scale;
    } else {
        applyDistortionAndLensType(dx, dy, a, b, c, d, shiftPortrait, shiftLandscape, hw, hh, 1.0, f, lensType,
                                   false);
    }
    x = dx + hw;
    y = dy + hh;
}

// A point passed in centred comes back centred; otherwise m.centre is taken off and put back. The
// last flag has no effect.
void ImageDistortion::applyDistortionAndLensType(double& x, double& y, const ZTRenderer::mappingTransform& m,
                                                 bool alreadyCentred, bool) const
{
    const double cx = m.centre.x;
    const double cy = m.centre.y;
    double dx = alreadyCentred ? x : x - cx;
    double dy = alreadyCentred ? y : y - cy;
    if (oldModel) {
        const double q = std::sqrt(cx * cx + cy * cy);
        const double u = std::sqrt(dx * dx + dy * dy) / q;
        const double scale = oldForward(u) / oldForward(std::min(cx, cy) / q);
        dx *= scale;
        dy *= scale;
    } else {
        applyDistortionAndLensType(dx, dy, a, b, c, d, shiftPortrait, shiftLandscape, cx, cy, 1.0, m.focal,
                                   lensType, false);
    }
    x = alreadyCentred ? dx : dx + cx;
    y = alreadyCentred ? dy : dy + cy;
}

// Takes and returns a point relative to the centre; the third value becomes the resulting radius
// in half diagonals, before the shift. The newer model applies fisheye, table, shift and crop in
// that order; the old one returns before all of these.
void ImageDistortion::applyInverseLensTypeAndDistortion(_t2DR& p, const ZTRenderer::mappingTransform& m) const
{
    const double cx = m.centre.x;
    const double cy = m.centre.y;
    if (oldModel) {
        if (std::fabs(p.x) > cx || std::fabs(p.y) > cy) {
            p = invalidCoord;
            return;
        }
        const double u = std::sqrt(p.x * p.x + p.y * p.y) / m.halfDiagonal;
        const double q = 1.0 + u * (inv4 + u * (inv3 + u * (inv2 + u * inv1)));
        const double g = q / invNorm;
        p = {g * p.x, g * p.y, g * u};
        return;
    }
    double x = p.x;
    double y = p.y;
    // Set first so that each early return below leaves the point marked invalid.
    p = invalidCoord;
    if (!inverseTable)
        return;
    if (isFisheyeLens(lensType)) {
        const double r = std::sqrt(x * x + y * y);
        if (r > kMaxRectilinearRadius)
            return;
        if (r != 0.0) {
            // Turns the rectilinear radius into an equidistant fisheye one: with focal 1000,
            // radius 1000 becomes atan(1) * 1000, about 785.
            const double scale = std::atan(r / m.focal) * m.focal / r;
            x *= scale;
            y *= scale;
        }
    }
    const double len = std::sqrt(x * x + y * y);
    const double v = len * m.invHalfDiagonal;
    if (!(v <= 2.0)) // also rejects NaN
        return;
    // With a half diagonal of 500, length 100 gives v = 0.2 and position 204.8: entry 204 blended
    // 0.8 of the way to entry 205.
    const int n = int(v * kTableUnits);
    if (n > kInverseTableSize - 1)
        return;
    const double e0 = inverseTable[n];
    const double e1 = inverseTable[std::min(n + 1, kInverseTableSize - 1)];
    // A negative entry has no recorded radius. A lone valid neighbour is used unblended.
    const double base = e0 >= 0.0 ? e0 : e1;
    if (base < 0.0)
        return;
    const double other = (e0 >= 0.0 && e1 < 0.0) ? e0 : e1;
    const double recorded = (base + (other - base) * (v * kTableUnits - n)) * m.halfDiagonal / kTableUnits;
    // Points within one pixel of the centre keep their position.
    const double h = len >= 1.0 ? recorded / len : 1.0;
    // Shifts are fractions of m.minHalfSize; a square image takes the portrait pair.
    const double* shift = cx > cy ? shiftLandscape : shiftPortrait;
    const double ox = h * x - shift[0] * m.minHalfSize;
    const double oy = h * y - shift[1] * m.minHalfSize;
    if (lensType == kLensCircularFisheye && m.projection) {
        const _CircularCrop& crop = m.projection->circularCrop;
        if (crop.radius > 0.0) {
            // The crop centre is a fraction of width and height measured from the corner, so the
            // image centre is added back before comparing.
            const double dx = cx + ox - m.width * crop.x;
            const double dy = cy + oy - m.height * crop.y;
            if (std::sqrt(dx * dx + dy * dy) > m.minHalfSize * crop.radius)
                return;
        }
    }
    p = {ox, oy, m.invHalfDiagonal * recorded};
}

void ImageDistortion::calculateInverseDistortion(int width, int height)
{
    delete[] inverseTable;
    inverseTable = new double[kInverseTableSize];
    std::fill(inverseTable, inverseTable + kInverseTableSize, kUnreachable);
    inverseTable[0] = 0.0;

    const double hw = width / 2.0;
    const double hh = height / 2.0;
    const double q = std::sqrt(hw * hw + hh * hh);
    // Shorter half side in table units: 300 / 500 * 1024 = 614.4 for 800 x 600. Only the
    // proportions matter.
    const double s = std::min(hw / q * kTableUnits, hh / q * kTableUnits);
    // Makes the polynomial's factor 1 at rho = 1, so the radius of the shorter half side is
    // unchanged.
    const double constant = 1.0 - (a + b + c + d);
    const double limit = 2.0 * kTableUnits;
    // Walk the recorded radius up to two half diagonals and note, for every whole ideal radius, the
    // first recorded radius whose forward image reaches it (running maximum,
    // so a polynomial that turns back never makes the table decrease).
    double reached = 0.0;
    int i = 0;
    for (long step = 0; i < kInverseTableSize; ++step) {
        // The last step lands on the table's end, so an ideal radius of two
        // half diagonals still has its entry.
        const double r = step * kTableStep;
        if (r > limit)
            break;
        const double rho = r / s;
        const double rho2 = rho * rho;
        const double g = r * (constant + rho2 * (d + rho * (c + rho * (b + rho * a))));
        reached = std::max(reached, g);
        // Each step fills at most one entry, in index order. With zero coefficients g equals r, so
        // entry 5 gets 5.0. Entries the curve never reaches stay kUnreachable.
        if (reached >= i) {
            inverseTable[i] = r;
            ++i;
        }
    }
}

void ImageDistortion::updateInverse(int width, int height)
{
    if (oldModel)
        calculateInverseDistortionOld(lensType, width, height);
    else
        calculateInverseDistortion(width, height);
}

void ImageDistortion::reset()
{
    a = b = c = d = 0.0;
    shiftPortrait[0] = shiftPortrait[1] = 0.0;
    shiftLandscape[0] = shiftLandscape[1] = 0.0;
    reserved1 = reserved2 = 0.0;
    // With zero coefficients the newer model's factor is 1 at each radius, so its table does not
    // depend on the size passed.
    updateInverse(1, 1);
}

} // namespace kvl::ZTRegistration
