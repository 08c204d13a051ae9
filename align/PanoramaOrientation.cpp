/*
 * Levels and turns a whole set of images by rewriting the yaw, pitch and roll of their
 * projections. computeUpVector derives an up direction from the images' horizontal axes, and
 * applyUpVector rotates the set so that this direction becomes vertical. upVectorWithSmallestY
 * joins the two: it tries each eigenvector, measures the tilt that remains and restores the
 * angles, so the caller still has to apply the result. The other methods turn the set about the
 * vertical or the forward axis, or test which main directions are covered. Angles are stored in
 * degrees and converted to radians for the matrices.
 */
#include "align/PanoramaOrientation.h"

#include "core/ImagePicking.h"
#include "core/PanoImage.h"
#include "core/VirtualCamera.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace kvl {

namespace {

constexpr double kPi = 3.141592653589793;
constexpr double kHalfPi = 1.5707963267948966;
constexpr double kDegToRad = kPi / 180.0;
constexpr double kRadToDeg = 180.0 / kPi;
constexpr double kEpsilon = 2.220446049250313e-16;
// Below this length a vector is left unnormalised.
constexpr double kTinyLength = 1e-7;
// A levelling rotation about an axis shorter than this is no rotation: the
// up vector is already (nearly) vertical.
constexpr double kMinAxisLength = 0.1;

// The image object whose size decides landscape or portrait and feeds the
// image matrix.
tImageDimension dimensionOf(const InputImage& image)
{
    if (PanoImage* p = image.imageFor(inputWork)) return makeImageDimension(p->width, p->height);
    return {};
}

// The image's horizontal axis in world coordinates, its roll taken less
// rollOffset.
tP4D horizontalAxis(InputImage& image, double rollOffset)
{
    // The roll is changed in place for the matrix call and then put back, so the projection must
    // not be read elsewhere in the meantime.
    tImageProjection& p = image.projection;
    const double roll = p.roll;
    p.roll = roll - rollOffset;
    const tmatrix4x4 m = p.getImageMatrix(dimensionOf(image), 0.0, true);
    p.roll = roll;
    return m * tP4D{1.0, 0.0, 0.0, 0.0};
}

// Eigen-decomposition of a symmetric 3 x 3 matrix by the cyclic Jacobi method
// with a falling threshold: a ends with the eigenvalues on its diagonal, v
// with the eigenvectors in its columns.
void jacobiEigen(double a[3][3], double v[3][3])
{
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) v[i][j] = i == j ? 1.0 : 0.0;
    const double off = std::sqrt(2.0 * (a[0][1] * a[0][1] + a[0][2] * a[0][2] + a[1][2] * a[1][2]));
    // The stopping tolerance is relative to the size of the off-diagonal part. For a matrix that
    // is already diagonal both values are 0, the loop does not run, and v stays the identity.
    const double tolerance = kEpsilon * off;
    double threshold = off;
    // Starts above any threshold so that the first pass is not skipped.
    double largest = 1.0 + off;

    auto rotate = [&](int p, int q) {
        // The threshold is positive inside the loop, so an entry that passes is not zero and can
        // be divided by below.
        if (!(std::fabs(a[p][q]) >= threshold)) return;
        const double theta = (a[p][p] - a[q][q]) / (2.0 * a[p][q]);
        const double signTheta = theta < 0.0 ? -1.0 : 1.0;
        // Takes the smaller of the two possible tangents, which keeps the turn within 45 degrees.
        // With a[p][p] = a[q][q] = 1 and a[p][q] = 1, theta is 0, t is 1, s and c are both 0.7071,
        // and the diagonal becomes 2 and 0.
        const double t = signTheta / (std::fabs(theta) + std::sqrt(theta * theta + 1.0));
        const double s2 = t * t / (1.0 + t * t);
        const double c2 = 1.0 - s2;
        const double s = (t < 0.0 ? -1.0 : 1.0) * std::sqrt(s2);
        const double c = std::sqrt(c2);
        const double app = a[p][p], aqq = a[q][q], apq = a[p][q];
        a[p][p] = c2 * app + s2 * aqq + 2.0 * s * c * apq;
        a[q][q] = s2 * app + c2 * aqq - 2.0 * s * c * apq;
        a[p][q] = a[q][p] = 0.0;
        // The one index that is neither p nor q: 2 for the pair (0, 1), 1 for (0, 2), 0 for (1,
        // 2).
        const int r = 3 - p - q;
        const double arp = a[r][p], arq = a[r][q];
        a[r][p] = a[p][r] = c * arp + s * arq;
        a[r][q] = a[q][r] = c * arq - s * arp;
        for (int k = 0; k < 3; ++k) {
            const double vkp = v[k][p], vkq = v[k][q];
            v[k][p] = c * vkp + s * vkq;
            v[k][q] = c * vkq - s * vkp;
        }
    };

    // The threshold falls tenfold per pass from off to below 2.2e-16 times off, so the loop ends
    // after about sixteen passes. A pass is skipped while the threshold exceeds the largest entry
    // noted in the last sweep.
    while (threshold > tolerance) {
        threshold /= 10.0;
        if (threshold > largest) continue;
        largest = 0.0;
        rotate(0, 1);
        rotate(0, 2);
        largest = std::max({largest, std::fabs(a[0][1]), std::fabs(a[0][2])});
        rotate(1, 2);
        largest = std::max({largest, std::fabs(a[1][0]), std::fabs(a[1][2])});
    }
}

// The roll band of images turned on their side.
bool onItsSide(double roll)
{
    while (roll < 0.0) roll += 360.0;
    // The limits themselves are outside the bands. A mean roll of -90 has become 270 here and
    // counts as on its side.
    return (roll > 50.0 && roll < 130.0) || (roll > 230.0 && roll < 310.0);
}

// Angles of one image as upVectorWithSmallestY found them, kept for the way back after each trial.
struct SavedAngles {
    double yaw, pitch, roll, fov;
};

} // namespace

// Averages the outer products of the selected images' horizontal axes. In a level set these axes
// are all perpendicular to up, so the eigenvector with the smallest eigenvalue is the best
// estimate of it. A which of 0 to 2 asks for that column instead, in the unsorted order of
// jacobiEigen. eigenvalues takes 3 numbers and eigenvectors 9, row by row with one vector per
// column; meanRoll may be null.
tP4D PanoramaOrientation::computeUpVector(const InputImages& list, double& tiltResidual, double& coherence,
                                          int which, double* eigenvalues, double* eigenvectors,
                                          double* meanRoll, double rollOffset, bool) const
{
    // 1. The selection: landscape images when they are the strict majority.
    int landscape = 0, other = 0;
    for (InputImage* image : list) {
        if (!image) continue;
        const tImageDimension d = dimensionOf(*image);
        (d.width > d.height ? landscape : other) += 1;
    }
    // Square images count as other, and a tie goes to them too: with three landscape and three
    // portrait images, the portrait ones are used.
    const bool useLandscape = landscape > other;

    // 2.-6. Sums over the selection.
    double a[3][3] = {};
    double sumY2 = 0.0, sumX = 0.0, sumZ = 0.0, sumLength = 0.0, sumSin = 0.0, sumCos = 0.0;
    int n = 0;
    for (InputImage* image : list) {
        if (!image) continue;
        const tImageDimension d = dimensionOf(*image);
        if ((d.width > d.height) != useLandscape) continue;
        const tP4D v = horizontalAxis(*image, rollOffset);
        const double c[3] = {v.x, v.y, v.z};
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) a[i][j] += c[i] * c[j];
        sumY2 += v.y * v.y;
        sumX += v.x;
        sumZ += v.z;
        sumLength += std::sqrt(v.x * v.x + v.z * v.z);
        // Summed as sine and cosine so that rolls of 350 and 10 average to 0 instead of 180.
        const double roll = (image->projection.roll - rollOffset) * kDegToRad;
        sumSin += std::sin(roll);
        sumCos += std::cos(roll);
        ++n;
    }
    // Mean squared vertical part of the axes: 0 when each of them is level.
    tiltResidual = n > 0 ? sumY2 / n : 0.0;
    const double meanX = sumLength != 0.0 ? sumX / sumLength : sumX;
    const double meanZ = sumLength != 0.0 ? sumZ / sumLength : sumZ;
    // Close to 1 when the axes share one heading, and 0 when they cancel out, as (1, 0, 0) and
    // (-1, 0, 0) do.
    coherence = std::sqrt(meanX * meanX + meanZ * meanZ);
    if (meanRoll) *meanRoll = n > 0 ? std::atan2(sumSin / n, sumCos / n) * kRadToDeg : 0.0;
    if (n > 0)
        for (auto& row : a)
            for (double& e : row) e /= n;

    // 7. Eigen-decomposition.
    double v[3][3];
    // With no image selected the matrix is zero, so the eigenvalues are 0 and the eigenvectors are
    // the identity.
    jacobiEigen(a, v);
    for (int k = 0; k < 3; ++k) eigenvalues[k] = a[k][k];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) eigenvectors[3 * i + j] = v[i][j];

    // 8. The chosen column.
    int k = which;
    // Any other which picks the smallest eigenvalue; on a tie the later column wins.
    if (k < 0 || k > 2) {
        k = 0;
        for (int i = 1; i < 3; ++i)
            if (eigenvalues[i] <= eigenvalues[k]) k = i;
    }
    // 9. As a unit direction.
    tP4D up{v[0][k], v[1][k], v[2][k], 0.0};
    const double length = length3(up);
    if (length > kTinyLength) {
        up.x /= length;
        up.y /= length;
        up.z /= length;
    }
    return up;
}

// Applies one common rotation to the images, so their positions relative to each other are kept.
// up is expected to have unit length and may come back negated.
void PanoramaOrientation::applyUpVector(const InputImages& list, tP4D& up) const
{
    // The clamp keeps a rounding error just above 1 from making acos return NaN.
    double angle = std::acos(std::clamp(up.y, -1.0, 1.0));
    // up and -up describe the same line, so the one in the upper half is taken and the turn stays
    // within 90 degrees: (0, -1, 0) becomes (0, 1, 0) and needs no turn.
    if (angle > kHalfPi) {
        up.x = -up.x;
        up.y = -up.y;
        up.z = -up.z;
        up.w = -up.w;
        angle = std::acos(std::clamp(up.y, -1.0, 1.0));
    }
    // Axis up x (0, 1, 0), normalised twice so that w is 1 unless it was tiny.
    double axis[3] = {-up.z, 0.0, up.x};
    double w = 0.0;
    for (int pass = 0; pass < 2; ++pass) {
        w = std::sqrt(axis[0] * axis[0] + axis[1] * axis[1] + axis[2] * axis[2]);
        if (w > kTinyLength)
            for (double& e : axis) e /= w;
    }
    w = std::sqrt(axis[0] * axis[0] + axis[1] * axis[1] + axis[2] * axis[2]);

    tmatrix4x4 r = identity4x4();
    if (w >= kMinAxisLength) {
        const double c = std::cos(angle), s = std::sin(angle);
        const double cross[3][3] = {{0.0, -axis[2], axis[1]}, {axis[2], 0.0, -axis[0]}, {-axis[1], axis[0], 0.0}};
        // Rotation matrix from axis and angle. For up = (1, 0, 0) the axis is (0, 0, 1) and the
        // angle 90 degrees, and r maps up to (0, 1, 0).
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                r.m[i][j] = (i == j ? c : 0.0) + (1.0 - c) * axis[i] * axis[j] + s * cross[i][j];
    }
    for (InputImage* image : list) {
        if (!image) continue;
        tImageProjection& p = image->projection;
        // r stands on the left because the turn happens in world coordinates, after the image's
        // own orientation.
        const tmatrix4x4 m = r * p.getImageMatrix(dimensionOf(*image), 0.0, false);
        double yaw, pitch, roll;
        VirtualCamera::getWorldAngles(&m, &yaw, &pitch, &roll);
        p.yaw = yaw * kRadToDeg;
        p.pitch = pitch * kRadToDeg;
        p.roll = roll * kRadToDeg;
    }
}

// The images have their old angles again on return. The vector returned is the candidate as
// computed, since applyUpVector may flip only the local copy.
tP4D PanoramaOrientation::upVectorWithSmallestY(const InputImages& list, bool checkRoll, int& chosen,
                                                double& residual, int& levelCount, double rollOffset,
                                                bool) const
{
    std::vector<SavedAngles> saved;
    saved.reserve(list.size());
    for (InputImage* image : list) {
        const tImageProjection* p = image ? &image->projection : nullptr;
        // A null image still gets an entry, so saved and list share their indices.
        saved.push_back(p ? SavedAngles{p->yaw, p->pitch, p->roll, p->fov} : SavedAngles{});
    }
    auto restore = [&] {
        for (size_t i = 0; i < list.size(); ++i) {
            if (!list[i]) continue;
            tImageProjection& p = list[i]->projection;
            p.yaw = saved[i].yaw;
            p.pitch = saved[i].pitch;
            p.roll = saved[i].roll;
            p.fov = saved[i].fov;
        }
    };

    chosen = 0;
    levelCount = 0;
    tP4D candidates[3];
    double r[3];
    bool counted[3] = {false, false, false};
    double values[3], vectors[9];
    for (int k = 0; k < 3; ++k) {
        double tilt, coherence, roll = 0.0;
        candidates[k] = computeUpVector(list, tilt, coherence, k, values, vectors, nullptr, rollOffset);
        tP4D up = candidates[k];
        applyUpVector(list, up);
        // Measures the set once it is levelled; the up vector of this second call is not used,
        // only its tilt and mean roll.
        computeUpVector(list, r[k], coherence, -1, values, vectors, &roll, rollOffset);
        // Candidate 2 meets the roll test only when candidate 1 was level.
        const bool testRoll = checkRoll && (k < 2 || counted[1]);
        // A candidate that levels the axes but leaves the images on their sides is given 1.0, the
        // worst mean square unit axes can have, and is not counted as level.
        if (testRoll && r[k] < 1.0 && onItsSide(roll))
            r[k] = 1.0;
        else if (r[k] < 1.0) {
            counted[k] = true;
            ++levelCount;
        }
        restore();
    }
    for (int k = 1; k < 3; ++k)
        if (r[k] <= r[chosen]) chosen = k;
    // On equal residuals the later candidate wins. If all three were set to 1.0, chosen is 2 and
    // levelCount is 0.
    residual = r[chosen];
    return candidates[chosen];
}

void PanoramaOrientation::checkCenterTopBottom(const InputImages& list, bool& centre, bool& top,
                                               bool& bottom) const
{
    centre = top = bottom = false;
    const tP4D forward{0.0, 0.0, 1.0, 0.0};
    // Half a turn away from forward, then a quarter turn of pitch to either side, in the order of
    // flags below.
    const tP4D directions[3] = {
        VirtualCamera::getWorldTransform(nullptr, kPi, 0.0, 0.0) * forward,
        VirtualCamera::getWorldTransform(nullptr, 0.0, -kHalfPi, 0.0) * forward,
        VirtualCamera::getWorldTransform(nullptr, 0.0, kHalfPi, 0.0) * forward,
    };
    bool* flags[3] = {&centre, &top, &bottom};
    for (InputImage* image : list) {
        if (!image) continue;
        const PickableImage pickable = image->pickable(inputWork);
        for (int i = 0; i < 3; ++i) {
            double u, v;
            // A flag that is already set is not tested again, so one hit by any image is enough.
            if (!*flags[i] && VirtualCamera::hitsImage(&pickable, directions[i], u, v)) *flags[i] = true;
        }
    }
}

// Shifts the yaws by one common amount so that their circular mean lands on targetYaw. Yaws of 350
// and 20 have the mean 5, so a target of 180 adds 175 to both.
void PanoramaOrientation::centerHorizontal(double targetYaw)
{
    if (!images || images->empty()) return;
    double sumSin = 0.0, sumCos = 0.0;
    int n = 0;
    for (InputImage* image : *images) {
        if (!image) continue;
        tImageProjection& p = image->projection;
        VirtualCamera::normalizeYPR_deg(&p.yaw, &p.pitch, &p.roll);
        double yaw = p.yaw;
        if (yaw > 180.0)
            yaw -= 360.0;
        else if (yaw < -180.0)
            yaw += 360.0;
        sumSin += std::sin(yaw * kDegToRad);
        sumCos += std::cos(yaw * kDegToRad);
        ++n;
    }
    if (n == 0) return;
    double mean = std::atan2(sumSin / n, sumCos / n) * kRadToDeg;
    while (mean < 0.0) mean += 360.0;
    while (mean > 360.0) mean -= 360.0;
    for (InputImage* image : *images) {
        if (!image) continue;
        tImageProjection& p = image->projection;
        p.yaw += targetYaw - mean;
        VirtualCamera::normalizeYPR_deg(&p.yaw, &p.pitch, &p.roll);
    }
}

// Rolls the whole panorama by angle degrees about the world's forward axis. The other two
// arguments are ignored.
void PanoramaOrientation::transformArbitrary3D(double angle, double, double)
{
    if (!images) return;
    const tmatrix4x4 r = VirtualCamera::getWorldTransform(nullptr, 0.0, 0.0, angle * kDegToRad);
    for (InputImage* image : *images) {
        if (!image) continue;
        tImageProjection& p = image->projection;
        // Multiplying from the left turns the image in the world frame, so its yaw and pitch can
        // change along with its roll; adding angle to roll would not do the same.
        const tmatrix4x4 m =
            r * VirtualCamera::getWorldTransform(nullptr, p.yaw * kDegToRad, p.pitch * kDegToRad, p.roll * kDegToRad);
        double yaw, pitch, roll;
        VirtualCamera::getWorldAngles(&m, &yaw, &pitch, &roll);
        p.yaw = yaw * kRadToDeg;
        p.pitch = pitch * kRadToDeg;
        p.roll = roll * kRadToDeg;
        VirtualCamera::normalizeYPR_deg(&p.yaw, &p.pitch, &p.roll);
    }
}

} // namespace kvl
