/*
 * Places one input image in space and owns its lens model and exposure correction. Angles,
 * viewpoint and fov give a focal length and a matrix; getMapping packs these for pixel to
 * direction, getInverseMapping for the way back. Corners, edge middles and centre are pixels sent
 * through the forward mapping. A mapping points at this object and, when it has a lens, at the
 * lens model, so neither may be replaced or destroyed while the mapping is in use. Exposure
 * records are a fixed sequence of fields read according to a version, and each change of exposure
 * parameters ends with updateLUTs.
 */
#include "core/ImageProjection.h"

#include "core/InvEMoR.h"
#include "core/VirtualCamera.h"
#include "render/Mapper.h"

#include <cmath>
#include <cstdint>
#include <istream>
#include <ostream>

namespace kvl {

using ZTRegistration::ExposureCorrection;
using ZTRegistration::ImageDistortion;

namespace {
constexpr double kPi = 3.141592653589793;
constexpr double kDegToRad = kPi / 180.0;
// Clip distances of an inverse image mapping.
constexpr double kInverseFarClip = 1e8;
// Exposure record versions: five EMoR values and alignWB from 39, the two
// further white-balance triples from 40; up to 41 exposure folds into gain.
constexpr int kVersionFiveEmor = 39;
constexpr int kVersionWhiteBalance = 40;
constexpr int kVersionLastFoldedGain = 41;

// Invalidates the InvEMoR caches before the new correction is constructed; copy() keeps the same
// order.
ExposureCorrection* freshExposure()
{
    ZTRegistration::InvEMoR::invalidateCaches();
    return new ExposureCorrection();
}

// Reads raw bytes in the machine's own byte order, so T must be plain data. The temporary keeps
// value as it was on a short read, and the failed stream then refuses later reads too, so no field
// is filled from a wrong offset.
template <class T>
bool readValue(std::istream& in, T& value)
{
    T v;
    if (!in.read(reinterpret_cast<char*>(&v), sizeof v))
        return false;
    value = v;
    return true;
}

template <class T>
void writeValue(std::ostream& out, const T& value)
{
    out.write(reinterpret_cast<const char*>(&value), sizeof value);
}
} // namespace

tImageProjection::tImageProjection()
    : exposure(freshExposure())
{
}

tImageProjection::~tImageProjection()
{
    // Both objects belong to this projection alone, which is why copy() clones them instead of
    // sharing pointers.
    delete distortion;
    delete exposure;
}

// Deep copy: plain values are assigned, the two owned objects are replaced by new ones. A null in
// the source becomes null here, so exposure can be missing afterwards and its users have to test
// for it.
void tImageProjection::copy(const tImageProjection& o)
{
    if (this == &o)
        return;
    circularCrop = o.circularCrop;
    drawFraction = o.drawFraction;
    yaw = o.yaw;
    pitch = o.pitch;
    roll = o.roll;
    fov = o.fov;
    vpYaw = o.vpYaw;
    vpPitch = o.vpPitch;
    vpReserved = o.vpReserved;
    vpX = o.vpX;
    vpY = o.vpY;
    vpZ = o.vpZ;
    extra1 = o.extra1;
    extra2 = o.extra2;
    projectionType = o.projectionType;
    if (distortion != o.distortion) {
        delete distortion;
        distortion = o.distortion ? new ImageDistortion(*o.distortion) : nullptr;
    }
    if (exposure != o.exposure) {
        delete exposure;
        exposure = nullptr;
        if (o.exposure) {
            ZTRegistration::InvEMoR::invalidateCaches();
            exposure = new ExposureCorrection();
            exposure->copyParameters(*o.exposure);
            exposure->updateLUTs();
        }
    }
}

// A group that is switched off keeps its earlier numbers: without vignettingOn vig1 to vig3 stay,
// without whiteBalanceOn alignWB stays. The exposure and the five emor values are replaced in
// either case.
void tImageProjection::setExposureParams(const ZTRegistration::_ImgExposureParams& p)
{
    if (!exposure)
        exposure = freshExposure();
    exposure->vignetting = p.vignettingOn;
    exposure->exposure = p.exposure;
    if (p.vignettingOn) {
        exposure->vig1 = p.vignetting[0];
        exposure->vig2 = p.vignetting[1];
        exposure->vig3 = p.vignetting[2];
    }
    if (p.whiteBalanceOn)
        for (int i = 0; i < 3; ++i)
            exposure->alignWB[i] = p.whiteBalance[i];
    for (int i = 0; i < 5; ++i)
        exposure->emor[i] = p.emor[i];
    exposure->updateLUTs();
}

// The order and width of the fields are the format readExposureParams expects, so change both
// together. The record holds no version of its own and is written in the full layout; only a
// version above 41 makes the reader take all of it without folding exposure into gain.
void tImageProjection::writeExposureParams(std::ostream& out) const
{
    const int32_t present = exposure ? 1 : 0;
    writeValue(out, present);
    if (!exposure)
        return;
    const ExposureCorrection& e = *exposure;
    writeValue(out, uint8_t(e.vignetting ? 1 : 0));
    writeValue(out, e.exposure);
    writeValue(out, e.vig1);
    writeValue(out, e.vig2);
    writeValue(out, e.vig3);
    for (double v : e.emor)
        writeValue(out, v);
    writeValue(out, e.gain);
    writeValue(out, e.strength);
    writeValue(out, e.gain2);
    writeValue(out, int32_t(e.blackLevel));
    writeValue(out, int32_t(e.whiteLevel));
    for (double v : e.alignWB)
        writeValue(out, v);
    for (double v : e.whiteBalance)
        writeValue(out, v);
    for (double v : e.referenceWB)
        writeValue(out, v);
}

void tImageProjection::readExposureParams(std::istream& in, int version)
{
    // The old correction goes first, so none of its values survive when the record is absent or
    // cut short.
    delete exposure;
    exposure = freshExposure();
    ExposureCorrection& e = *exposure;
    int32_t present = 0;
    if (!readValue(in, present) || present != 1)
        return;

    // Each field is taken only when it was read completely, so a truncated
    // record leaves the rest at the defaults.
    uint8_t vignetting = 0;
    if (readValue(in, vignetting))
        e.vignetting = vignetting != 0;
    // The && chain is control flow: the first failed read ends it.
    readValue(in, e.exposure) && readValue(in, e.vig1) && readValue(in, e.vig2) && readValue(in, e.vig3);
    // Older records hold four emor values; asking for a fifth would swallow the bytes of gain and
    // shift everything after it.
    const int emorCount = version >= kVersionFiveEmor ? 5 : 4;
    for (int i = 0; i < emorCount && readValue(in, e.emor[i]); ++i) {
    }
    if (emorCount == 4)
        e.emor[4] = 0.0;
    // Preset with the defaults, so that a failed read assigns those same defaults back below.
    int32_t black = e.blackLevel, white = e.whiteLevel;
    readValue(in, e.gain) && readValue(in, e.strength) && readValue(in, e.gain2) && readValue(in, black) &&
        readValue(in, white);
    e.blackLevel = black;
    e.whiteLevel = white;
    if (version >= kVersionFiveEmor) {
        for (int i = 0; i < 3 && readValue(in, e.alignWB[i]); ++i) {
        }
        // Only the first value is tested, so a stored 0, 1.2, 0.9 also becomes 1, 1, 1.
        if (e.alignWB[0] == 0.0) // a stored 0 stands for the neutral balance
            e.alignWB[0] = e.alignWB[1] = e.alignWB[2] = 1.0;
    }
    if (version >= kVersionWhiteBalance) {
        for (int i = 0; i < 3 && readValue(in, e.whiteBalance[i]); ++i) {
        }
        for (int i = 0; i < 3 && readValue(in, e.referenceWB[i]); ++i) {
        }
    }
    // Exposure 2, strength 0.5 and gain 1 give a new gain of (2 * 0.5 + 1 - 0.5) * 1 = 1.5.
    // Resetting strength and exposure to 1 makes that factor 1, so the exposure is not applied
    // twice. An exposure of 0 or less leaves gain alone but is reset as well.
    if (version <= kVersionLastFoldedGain) {
        if (e.exposure > 0.0)
            e.gain = (e.exposure * e.strength + 1.0 - e.strength) * e.gain;
        e.strength = 1.0;
        e.exposure = 1.0;
    }
    e.updateLUTs();
}

// Focal length in pixels, with fov in degrees across the width and not 0. For 1000 pixels at 90
// degrees the arc form gives 1000 / 1.5708 = 636.6, the tangent form 1000 / (2 * tan 45) = 500.
double tImageProjection::focalLength(double width) const
{
    // A cylindrical image's width runs along the cylinder, so like a
    // spherical one its focal length is the radius that fits fov into the
    // width; the tangent form breaks down (and turns negative) at 180 degrees.
    const bool fisheye = distortion && isFisheyeLens(distortion->lensType);
    if (projectionType == kTransformSpherical || projectionType == kTransformCylindrical || fisheye)
        return width / (fov * kDegToRad);
    return width / (2.0 * std::tan(fov * kDegToRad / 2.0));
}

// The rightmost factor acts first: the image plane is tilted by vpYaw and vpPitch, sheared by the
// viewpoint, then turned into the world. With all viewpoint values at 0, shift and plane are
// identities and only world remains.
tmatrix4x4 tImageProjection::orientationMatrix(double yawRad, double pitchRad, double rollRad,
                                               bool withViewpoint) const
{
    const tmatrix4x4 world = VirtualCamera::getWorldTransform(nullptr, yawRad, pitchRad, rollRad);
    if (!withViewpoint)
        return world;
    // s is 1 at vpZ = 0 and shrinks as vpZ grows. The offsets sit in the z column, so they scale
    // with depth: vpX = 0.1 and s = 1 move (0, 0, 500) to (50, 0, 500).
    const double s = std::exp(-vpZ);
    tmatrix4x4 shift = identity4x4();
    shift.m[0][2] = vpX * s;
    shift.m[1][2] = -vpY * s;
    shift.m[2][2] = s;
    const tmatrix4x4 plane = rotationY(vpYaw * kDegToRad) * rotationX(vpPitch * kDegToRad);
    return world * shift * plane;
}

// For a flat image fov is a plain scale factor, and yaw and pitch are offsets in fractions of the
// width and height: yaw 0.25 on 800 pixels moves it by 200. Rotation by roll comes first, then
// scale and offset.
tmatrix4x4 tImageProjection::flatPlacement(const tImageDimension& dim) const
{
    tmatrix4x4 a = identity4x4();
    a.m[0][0] = fov;
    a.m[1][1] = fov;
    a.m[0][3] = dim.width * yaw;
    a.m[1][3] = dim.height * pitch;
    const double r = roll * kDegToRad;
    tmatrix4x4 b = identity4x4();
    b.m[0][0] = std::cos(r);
    b.m[0][1] = std::sin(r);
    b.m[1][0] = -std::sin(r);
    b.m[1][1] = std::cos(r);
    return a * b;
}

tmatrix4x4 tImageProjection::getImageMatrix(const tImageDimension& dim, double f, bool withViewpoint) const
{
    if (projectionType == kTransformFlat)
        return flatPlacement(dim);
    return orientationMatrix(yaw * kDegToRad, pitch * kDegToRad, roll * kDegToRad, withViewpoint) *
           translation(0.0, 0.0, f);
}

// Undoes the factors of getImageMatrix in reverse order, except the push by f, which stays out.
// Any change to the forward matrices needs its counterpart here. For a flat image fov must not be
// 0.
tmatrix4x4 tImageProjection::getInverseImageMatrix(const tImageDimension& dim, double) const
{
    if (projectionType == kTransformFlat) {
        const double r = -roll * kDegToRad;
        tmatrix4x4 b = identity4x4();
        b.m[0][0] = std::cos(r);
        b.m[0][1] = std::sin(r);
        b.m[1][0] = -std::sin(r);
        b.m[1][1] = std::cos(r);
        tmatrix4x4 a = identity4x4();
        a.m[0][0] = 1.0 / fov;
        a.m[1][1] = 1.0 / fov;
        a.m[0][3] = -dim.width * yaw / fov;
        a.m[1][3] = -dim.height * pitch / fov;
        return b * a;
    }
    const double s = std::exp(-vpZ);
    tmatrix4x4 unshift = identity4x4();
    // No s in the offsets, because z has already been scaled: with vpX = 0.1, s = 0.5 and z = 100,
    // shift gives x + 5 and z = 50, and x + 5 - 0.1 * 50 is x again.
    unshift.m[0][2] = -vpX;
    unshift.m[1][2] = vpY;
    unshift.m[2][2] = 1.0 / s;
    return rotationX(-vpPitch * kDegToRad) * rotationY(-vpYaw * kDegToRad) * unshift *
           VirtualCamera::getInverseWorldTransform(nullptr, yaw * kDegToRad, pitch * kDegToRad, roll * kDegToRad);
}

ZTRenderer::mappingTransform tImageProjection::getMapping(const tImageDimension& dim, bool)
{
    ZTRenderer::mappingTransform m;
    m.width = dim.width;
    m.height = dim.height;
    m.focal = focalLength(dim.width);
    const bool spherical = projectionType == kTransformSpherical;
    const bool panoramic = spherical || projectionType == kTransformCylindrical;
    if (panoramic)
        m.panMin = fov * kDegToRad / dim.width; // radians per pixel along the width
    // Cylindrical and spherical sources build their own ray of length f from
    // the pixel's angles; only a flat image plane is pushed out by f.
    m.matrix = getImageMatrix(dim, panoramic ? 0.0 : m.focal, true);
    m.distortion = distortion;
    m.projection = this;
    m.setCommonDerived();
    m.type = spherical ? kTransformSpherical : projectionType;
    m.setLimits(projectionType == kTransformCylindrical ? ZTRenderer::kCylindricalViewRad
                                                        : ZTRenderer::kSphericalViewRad);
    return m;
}

ZTRenderer::mappingTransform tImageProjection::getInverseMapping(const tImageDimension& dim, double,
                                                                 bool withLens)
{
    ZTRenderer::mappingTransform m;
    m.width = dim.width;
    m.height = dim.height;
    m.focal = focalLength(dim.width);
    const bool spherical = projectionType == kTransformSpherical;
    const bool panoramic = spherical || projectionType == kTransformCylindrical;
    if (panoramic) {
        // The section fields of a panoramic source hold the pan and elevation
        // of its centre (0 here), so clip distances must not land there.
        m.panMin = fov * kDegToRad / dim.width;
    } else {
        m.tiltMin = 0.0;
        m.tiltMax = kInverseFarClip;
    }
    m.matrix = getInverseImageMatrix(dim);
    // Without the lens the result is the ideal position. The focal length above still follows the
    // image's own lens type, so a fisheye keeps its arc-form value either way.
    m.distortion = withLens ? distortion : nullptr;
    m.projection = this;
    m.setCommonDerived();
    m.type = spherical ? kTransformSpherical : projectionType;
    m.setLimits(projectionType == kTransformCylindrical ? ZTRenderer::kCylindricalViewRad
                                                        : ZTRenderer::kSphericalViewRad);
    return m;
}

tP4D tImageProjection::mapToDirection(const ZTRenderer::mappingTransform& image, double x, double y) const
{
    // The target is direction space: type 0, identity, no lens.
    const ZTRenderer::Mapper mapper(false, image, ZTRenderer::mappingTransform());
    _t2DR p{x, y, 0.0};
    mapper.transform(p);
    // The third component comes back in the r field. The vector is not normalised; direction()
    // does that for itself.
    return {p.x, p.y, p.r, 1.0};
}

void tImageProjection::getVertices(const tImageDimension& dim, tP4D& tl, tP4D& tr, tP4D& br, tP4D& bl)
{
    const ZTRenderer::mappingTransform m = getMapping(dim);
    const double cx = m.centre.x, cy = m.centre.y;
    tl = mapToDirection(m, cx - dim.centerX, cy - dim.centerY);
    tr = mapToDirection(m, cx + dim.centerX, cy - dim.centerY);
    br = mapToDirection(m, cx + dim.centerX, cy + dim.centerY);
    bl = mapToDirection(m, cx - dim.centerX, cy + dim.centerY);
}

void tImageProjection::getEdgeMiddles(const tImageDimension& dim, tP4D& top, tP4D& right, tP4D& bottom,
                                      tP4D& left)
{
    const ZTRenderer::mappingTransform m = getMapping(dim);
    const double cx = m.centre.x, cy = m.centre.y;
    top = mapToDirection(m, cx, cy - dim.centerY);
    right = mapToDirection(m, cx + dim.centerX, cy);
    bottom = mapToDirection(m, cx, cy + dim.centerY);
    left = mapToDirection(m, cx - dim.centerX, cy);
}

void tImageProjection::getImgCenter(const tImageDimension& dim, tP4D& centre)
{
    const ZTRenderer::mappingTransform m = getMapping(dim);
    centre = mapToDirection(m, m.centre.x, m.centre.y);
}

// Unit direction of the position (width / 2, height / 2), with w = 0 so that a translation leaves
// it unchanged. A vector of length 1e-7 or less is returned undivided.
tP4D tImageProjection::direction(const tImageDimension& dim, double, double)
{
    const ZTRenderer::mappingTransform m = getMapping(dim);
    tP4D d = mapToDirection(m, dim.width / 2.0, dim.height / 2.0);
    d.w = 0.0;
    const double len = length3(d);
    if (len > 1e-7) {
        d.x /= len;
        d.y /= len;
        d.z /= len;
    }
    return d;
}

// Walks the border clockwise from the top left, n points an edge. Each edge starts on its corner
// and stops short of the next, so no corner appears twice: n = 2 on 100 x 50 gives (0,0), (50,0),
// (100,0), (100,25), (100,50), (50,50), (0,50), (0,25).
void tImageProjection::getOutlineSamples(int n, std::vector<_t2DR>& samples, int width, int height,
                                         const ImageDistortion* distortion, const _CircularCrop* crop)
{
    if (n <= 0) {
        samples.clear();
        return;
    }
    samples.resize(size_t(4) * n);
    const double W = width, H = height;
    for (int i = 0; i < 4 * n; ++i) {
        const int k = i % n;
        // The product is formed in 64 bits because k * width may exceed an int.
        const double kw = double(int64_t(k) * width) / n;
        const double kh = double(int64_t(k) * height) / n;
        switch (i / n) {
        case 0: samples[i] = {kw, 0.0, 0.0}; break;
        case 1: samples[i] = {W, kh, 0.0}; break;
        case 2: samples[i] = {W - kw, H, 0.0}; break;
        default: samples[i] = {0.0, H - kh, 0.0}; break;
        }
    }
    if (!distortion || !isFisheyeLens(distortion->lensType) || !crop || !(crop->radius > 0.0))
        return;
    // The crop radius counts in half smaller sides, its centre in fractions of width and height.
    // Samples outside the circle are pulled straight towards the centre onto it: on 100 x 50 with
    // radius 1 and centre 0.5, 0.5, the corner (0,0) is 55.9 from (50,25) and lands near (27.6,
    // 13.8).
    const double radius = std::min(W, H) / 2.0 * crop->radius;
    const double cx = W * crop->x, cy = H * crop->y;
    for (_t2DR& p : samples) {
        const double dx = p.x - cx, dy = p.y - cy;
        const double d = std::sqrt(dx * dx + dy * dy);
        if (d > radius)
            p = {cx + dx * radius / d, cy + dy * radius / d, 0.0};
    }
}

} // namespace kvl
