#include "singlerow/RowPose.h"

#include "core/ImageProjection.h"
#include "core/PanoImage.h"
#include "project/InputImage.h"
#include "project/PanoramaOptions.h"

#include <algorithm>
#include <cmath>

namespace kvl::singlerow {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kRad = kPi / 180.0;
// Points sampled along each photo edge for its yaw range and inner box.
constexpr int kEdgeSamples = 32;

double wrapPi(double a)
{
    a = std::fmod(a + kPi, 2.0 * kPi);
    if (a < 0)
        a += 2.0 * kPi;
    return a - kPi;
}

double wrap180(double a)
{
    a = std::fmod(a + 180.0, 360.0);
    if (a < 0)
        a += 360.0;
    return a - 180.0;
}

// Surface column and line (before the frame's origin) of a world direction;
// the yaw is taken nearest to the pose's own.
void surfacePoint(const PoseFrame& f, double x, double y, double z, double& column, double& line)
{
    const double centre = f.pose.yaw * kRad;
    const double yaw = centre + wrapPi(std::atan2(x, z) - centre);
    const double horizontal = std::max(std::hypot(x, z), 1e-12);
    column = yaw * f.scale;
    line = (f.angularLines ? std::atan2(y, horizontal) : y / horizontal) * f.scale;
}

// The photo edge points, relative to the photo centre: kEdgeSamples + 1 per
// edge, in the order top, right, bottom, left.
template <class Fn>
void forEdges(int width, int height, Fn fn)
{
    const double w = width / 2.0, h = height / 2.0;
    for (int k = 0; k <= kEdgeSamples; ++k) {
        const double t = double(k) / kEdgeSamples;
        fn(0, -w + 2 * w * t, -h);
        fn(1, w, -h + 2 * h * t);
        fn(2, -w + 2 * w * t, h);
        fn(3, -w, -h + 2 * h * t);
    }
}

void rotate(const PoseRotation& r, double x, double y, double z, double& wx, double& wy, double& wz)
{
    wx = r.m[0] * x + r.m[1] * y + r.m[2] * z;
    wy = r.m[3] * x + r.m[4] * y + r.m[5] * z;
    wz = r.m[6] * x + r.m[7] * y + r.m[8] * z;
}

} // namespace

PoseRotation::PoseRotation(const PhotoPose& p)
{
    const double cy = std::cos(p.yaw * kRad), sy = std::sin(p.yaw * kRad);
    const double cp = std::cos(p.pitch * kRad), sp = std::sin(p.pitch * kRad);
    const double cr = std::cos(p.roll * kRad), sr = std::sin(p.roll * kRad);
    // Ry(yaw) * Rx(pitch) * Rz(roll), y pointing down: a positive pitch
    // turns the optical axis towards -y (up).
    const double ry[9] = {cy, 0, sy, 0, 1, 0, -sy, 0, cy};
    const double rx[9] = {1, 0, 0, 0, cp, -sp, 0, sp, cp};
    const double rz[9] = {cr, -sr, 0, sr, cr, 0, 0, 0, 1};
    double t[9];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            t[3 * i + j] = ry[3 * i] * rx[j] + ry[3 * i + 1] * rx[3 + j] + ry[3 * i + 2] * rx[6 + j];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            m[3 * i + j] = t[3 * i] * rz[j] + t[3 * i + 1] * rz[3 + j] + t[3 * i + 2] * rz[6 + j];
}

PoseFrame poseFrameFor(const PhotoPose& pose, int width, int height, double scale, bool angularLines)
{
    PoseFrame f;
    f.pose = pose;
    f.scale = scale;
    f.angularLines = angularLines;
    f.height = std::max(height, 1);
    f.focal = width / (2.0 * std::tan(std::clamp(pose.hfov, 1e-3, 179.0) * kRad / 2.0));
    const PoseRotation r(pose);
    double left = 1e300, right = -1e300;
    forEdges(width, height, [&](int, double u, double v) {
        double x, y, z, column, line;
        rotate(r, u / f.focal, v / f.focal, 1.0, x, y, z);
        surfacePoint(f, x, y, z, column, line);
        left = std::min(left, column);
        right = std::max(right, column);
    });
    double cx, cy, cz, column, centreLine;
    rotate(r, 0, 0, 1, cx, cy, cz);
    surfacePoint(f, cx, cy, cz, column, centreLine);
    // A pose read from a damaged project can throw the photo's edges out of
    // any range a frame can have: such a photo gets an empty frame.
    // A rectilinear photo on the row's surface is never many times wider
    // than itself; a frame that would be is refused like a far edge, before
    // its per-column tables take the memory.
    constexpr double kFarEdge = 1e9;
    constexpr double kMaxWidening = 16.0;
    if (!(std::fabs(left) < kFarEdge && std::fabs(right) < kFarEdge && std::fabs(centreLine) < kFarEdge) ||
        right - left > kMaxWidening * std::max(width, 1)) {
        f.column = 0;
        f.width = 1;
        f.line = 0;
        return f;
    }
    f.column = std::floor(left);
    f.width = std::max(1, int(std::ceil(right) - f.column));
    f.line = std::floor(centreLine) - f.height / 2;
    return f;
}

PoseFrame scaledFrame(const PoseFrame& frame, double factor, int width, int height)
{
    PoseFrame f = frame;
    f.scale *= factor;
    f.column *= factor;
    f.line *= factor;
    f.width = std::max(1, int(frame.width * factor + 0.5));
    f.height = std::max(1, height);
    f.focal = width / (2.0 * std::tan(std::clamp(frame.pose.hfov, 1e-3, 179.0) * kRad / 2.0));
    return f;
}

bool frameRay(const PoseFrame& f, const PoseRotation& r, double x, double y, double& cx, double& cy, double& cz)
{
    const double yaw = (f.column + x) / f.scale;
    const double v = (f.line + y) / f.scale;
    double wx, wy, wz;
    if (f.angularLines) {
        wx = std::cos(v) * std::sin(yaw);
        wy = std::sin(v);
        wz = std::cos(v) * std::cos(yaw);
    } else {
        wx = std::sin(yaw);
        wy = v;
        wz = std::cos(yaw);
    }
    // Camera coordinates: the transpose of camera-to-world.
    cx = r.m[0] * wx + r.m[3] * wy + r.m[6] * wz;
    cy = r.m[1] * wx + r.m[4] * wy + r.m[7] * wz;
    cz = r.m[2] * wx + r.m[5] * wy + r.m[8] * wz;
    return cz > 1e-9;
}

void photoToFrame(const PoseFrame& f, const PoseRotation& r, double u, double v, double& x, double& y)
{
    double wx, wy, wz, column, line;
    rotate(r, u / f.focal, v / f.focal, 1.0, wx, wy, wz);
    surfacePoint(f, wx, wy, wz, column, line);
    x = column - f.column;
    y = line - f.line;
}

void frameInnerBox(const PoseFrame& f, const PoseRotation& r, int photoWidth, int photoHeight, double box[4])
{
    box[0] = -1e300;
    box[1] = -1e300;
    box[2] = 1e300;
    box[3] = 1e300;
    forEdges(photoWidth, photoHeight, [&](int edge, double u, double v) {
        double x, y;
        photoToFrame(f, r, u, v, x, y);
        if (edge == 0)
            box[1] = std::max(box[1], y);
        else if (edge == 1)
            box[2] = std::min(box[2], x);
        else if (edge == 2)
            box[3] = std::min(box[3], y);
        else
            box[0] = std::max(box[0], x);
    });
}

namespace {

// The eigenvector of the smallest eigenvalue of a symmetric 3 x 3 matrix
// (cyclic Jacobi rotations).
void smallestEigenvector(double a[3][3], double out[3])
{
    double v[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    for (int sweep = 0; sweep < 50; ++sweep) {
        const double off = a[0][1] * a[0][1] + a[0][2] * a[0][2] + a[1][2] * a[1][2];
        if (off < 1e-30)
            break;
        for (int p = 0; p < 2; ++p)
            for (int q = p + 1; q < 3; ++q) {
                if (std::fabs(a[p][q]) < 1e-300)
                    continue;
                const double theta = (a[q][q] - a[p][p]) / (2 * a[p][q]);
                const double t = (theta >= 0 ? 1.0 : -1.0) / (std::fabs(theta) + std::sqrt(theta * theta + 1));
                const double c = 1 / std::sqrt(t * t + 1), s = t * c;
                for (int k = 0; k < 3; ++k) {
                    const double akp = a[k][p], akq = a[k][q];
                    a[k][p] = c * akp - s * akq;
                    a[k][q] = s * akp + c * akq;
                }
                for (int k = 0; k < 3; ++k) {
                    const double apk = a[p][k], aqk = a[q][k];
                    a[p][k] = c * apk - s * aqk;
                    a[q][k] = s * apk + c * aqk;
                }
                for (int k = 0; k < 3; ++k) {
                    const double vkp = v[k][p], vkq = v[k][q];
                    v[k][p] = c * vkp - s * vkq;
                    v[k][q] = s * vkp + c * vkq;
                }
            }
    }
    int m = 0;
    for (int k = 1; k < 3; ++k)
        if (a[k][k] < a[m][m])
            m = k;
    for (int k = 0; k < 3; ++k)
        out[k] = v[k][m];
}

} // namespace

void levelRow(std::vector<InputImage*>& photos)
{
    if (photos.empty())
        return;
    // A row is shot turning about the vertical: every photo's horizontal
    // axis lies across it and every optical axis makes the same angle with
    // it. The up direction is the one that fits both best, so that the
    // photos' roll and pitch jitter both average out. A hand-held row keeps
    // its horizon steadier than its aim, the roll jitter about two thirds of
    // the pitch jitter, so each kind of jitter counts by its inverse square:
    // the horizontal axes twice as much as the optical axes' spread.
    const size_t n = photos.size();
    std::vector<PoseRotation> rotations;
    double mean[3] = {0, 0, 0};
    for (InputImage* p : photos) {
        rotations.emplace_back(PhotoPose{p->projection.yaw, p->projection.pitch, p->projection.roll, 0.0});
        for (int k = 0; k < 3; ++k)
            mean[k] += rotations.back().m[3 * k + 2] / double(n);
    }
    constexpr double kAcrossWeight = 2.0;
    double a[3][3] = {};
    for (const PoseRotation& r : rotations) {
        const double across[3] = {r.m[0], r.m[3], r.m[6]};
        const double along[3] = {r.m[2] - mean[0], r.m[5] - mean[1], r.m[8] - mean[2]};
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                a[i][j] += kAcrossWeight * across[i] * across[j] + (n >= 3 ? along[i] * along[j] : 0.0);
    }
    double up[3];
    smallestEigenvector(a, up);
    // The solved poses may hold the row in any frame (the estimate fixes
    // only the poses against each other), so up is the side the photos'
    // own tops face, not the frame's y: a row solved lying on its side
    // would otherwise come out upside down or mirrored.
    double tops = 0.0;
    for (const PoseRotation& r : rotations)
        tops -= r.m[1] * up[0] + r.m[4] * up[1] + r.m[7] * up[2];
    if (tops < 0)
        for (double& e : up)
            e = -e;
    // The rotation that takes up onto (0, -1, 0): about up x (0, -1, 0).
    const double target[3] = {0, -1, 0};
    double axis[3] = {up[1] * target[2] - up[2] * target[1], up[2] * target[0] - up[0] * target[2],
                      up[0] * target[1] - up[1] * target[0]};
    const double sine = std::sqrt(axis[0] * axis[0] + axis[1] * axis[1] + axis[2] * axis[2]);
    const double cosine = up[0] * target[0] + up[1] * target[1] + up[2] * target[2];
    double q[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    if (sine > 1e-15) {
        for (double& e : axis)
            e /= sine;
        const double angle = std::atan2(sine, cosine), c = std::cos(angle), s = std::sin(angle);
        const double cross[9] = {0, -axis[2], axis[1], axis[2], 0, -axis[0], -axis[1], axis[0], 0};
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                q[3 * i + j] = (i == j ? c : 0.0) + (1 - c) * axis[i] * axis[j] + s * cross[3 * i + j];
    }
    for (size_t k = 0; k < n; ++k) {
        double m[9];
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                m[3 * i + j] = q[3 * i] * rotations[k].m[j] + q[3 * i + 1] * rotations[k].m[3 + j] +
                               q[3 * i + 2] * rotations[k].m[6 + j];
        // Back to angles of Ry(yaw) Rx(pitch) Rz(roll).
        tImageProjection& p = photos[k]->projection;
        p.pitch = std::asin(std::clamp(-m[5], -1.0, 1.0)) / kRad;
        p.yaw = std::atan2(m[2], m[8]) / kRad;
        p.roll = std::atan2(m[3], m[4]) / kRad;
    }
    // Unwrapped along the row from the first photo, which looks at yaw 0.
    const double first = photos[0]->projection.yaw;
    double previous = 0.0;
    for (size_t i = 0; i < n; ++i) {
        double yaw = wrap180(photos[i]->projection.yaw - first);
        if (i > 0)
            yaw = previous + wrap180(yaw - previous);
        photos[i]->projection.yaw = yaw;
        previous = yaw;
    }
}

bool rowPlacedByPoses(const _panoconfig& config) { return config.reservedB == kRowPlacedByPoses; }

double rowFieldOfView(const _panoconfig& c, int width, int height)
{
    const double sensor = std::hypot(c.filmWidth, c.filmHeight);
    const double focal = std::hypot(double(width), double(height)) / sensor * c.focalLength;
    if (!(focal > 0) || !std::isfinite(focal))
        return 0.0;
    return 2.0 * std::atan(width / (2.0 * focal)) / kRad;
}

void storePose(tImageProjection& p, const PhotoPose& pose)
{
    p.yaw = pose.yaw;
    p.pitch = pose.pitch;
    p.roll = pose.roll;
    p.vpReserved = pose.yaw;
    p.extra1 = pose.pitch;
    p.extra2 = pose.roll;
}

PhotoPose storedPose(const tImageProjection& p)
{
    PhotoPose pose;
    pose.yaw = p.vpReserved;
    pose.pitch = p.extra1;
    pose.roll = p.extra2;
    return pose;
}

namespace {

// The presets' horizon of a new project: the middle of the photos.
constexpr double kDefaultHorizon = 0.5;

bool userHorizon(const _panoconfig& c)
{
    return c.verticalCentreSet && std::isfinite(c.verticalCentre) && c.verticalCentre > 0.0 &&
           c.verticalCentre < 1.0 && c.verticalCentre != kDefaultHorizon;
}

double photoFieldOfView(const InputImage& photo, const _panoconfig& config)
{
    const PanoImage* w = photo.workImage;
    return w ? rowFieldOfView(config, w->width, w->height) : 0.0;
}

} // namespace

std::vector<PhotoPose> placeRowByPoses(std::vector<InputImage*>& row, int distinct, _panoconfig& config)
{
    std::vector<PhotoPose> poses;
    distinct = std::clamp(distinct, 0, int(row.size()));
    if (distinct == 0)
        return poses;
    std::vector<InputImage*> photos(row.begin(), row.begin() + distinct);
    // A horizon the user moved from the middle of the photos (where every
    // new project has it) says where it crosses them: the row's mean pitch
    // goes there, the photos keep their pitch against each other.
    if (userHorizon(config) && photos[0]->workImage) {
        const double hfov = photoFieldOfView(*photos[0], config);
        const PanoImage* w = photos[0]->workImage;
        const double focal = w->width / (2.0 * std::tan(hfov * kRad / 2.0));
        const double wanted = std::atan((config.verticalCentre - 0.5) * w->height / focal) / kRad;
        double mean = 0.0;
        for (const InputImage* p : photos)
            mean += p->projection.pitch / distinct;
        for (InputImage* p : photos)
            p->projection.pitch += wanted - mean;
    }
    for (InputImage* photo : row) {
        PhotoPose pose;
        const size_t i = poses.size();
        const tImageProjection& source = i < size_t(distinct) ? photo->projection : row[0]->projection;
        pose.yaw = source.yaw + (i < size_t(distinct) ? 0.0 : 360.0);
        pose.pitch = source.pitch;
        pose.roll = source.roll;
        pose.hfov = photoFieldOfView(*photo, config);
        storePose(photo->projection, pose);
        poses.push_back(pose);
    }
    config.reservedB = kRowPlacedByPoses;
    return poses;
}

std::vector<PhotoPose> storedRowPoses(const std::vector<InputImage*>& row, const _panoconfig& config)
{
    std::vector<PhotoPose> poses;
    if (!rowPlacedByPoses(config))
        return poses;
    for (const InputImage* photo : row) {
        PhotoPose pose = storedPose(photo->projection);
        pose.hfov = photoFieldOfView(*photo, config);
        poses.push_back(pose);
    }
    return poses;
}

} // namespace kvl::singlerow
