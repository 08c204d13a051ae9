/*
 * Projects one panorama into another view by two routes that share the scale and horizon row
 * derived in the constructor. The closed formulas in transform, getRenderHeight and
 * testConstraints work directly between output pixels and panorama pixels of a rectilinear view.
 * The render methods instead wrap the source as a single entry, build a render path for the
 * destination, call updateProjection to turn the public settings into source and output records,
 * and then call map, which needs those records in place. The camera holds degrees with pitch
 * opposite in sign to the tilt of the closed formulas, so conversions read tilt = -pitch * kDeg.
 */
#include "render/PanoramaTransform.h"

#include "core/ImageProjection.h"
#include "core/PanoImage.h"
#include "core/RenderDestination.h"
#include "core/StreamImage.h"
#include "project/InputImage.h"
#include "render/Mapper.h"
#include "render/RenderImage.h"
#include "render/RenderPath.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace kvl {

using ZTRenderer::kPi;
using ZTRenderer::Mapper;
using ZTRenderer::mappingTransform;

namespace {

constexpr double kDeg = kPi / 180.0;
// A full sphere: at least 179.82 degrees high, twice as wide as high within
// this many pixels.
constexpr double kFullSphereHeight = 3.1384510609362035;
constexpr int kFullSphereTolerance = 4;
// A polar cap reaches beyond 89.55 degrees.
constexpr double kPolarCapTilt = 1.5629423451609221;
// The cap search halves its step each round. Starting at 0.66 of the distance from the tilt to the
// pole, the steps add up to at most 0.66 * (1 + 1/2 + 1/4 + ...), about 1.32 times that distance,
// and the twelfth is 0.66 / 2048 of it.
constexpr int kCapBisections = 12;
constexpr double kCapFirstStep = 0.66;
constexpr int kEdgeFitIterations = 5;
// Where the upright view's shift starts to hand the pitch back to the
// rotation, and where it has handed it back entirely (degrees).
constexpr double kUprightShiftFull = 50.0;
constexpr double kUprightShiftNone = 60.0;

// The angle of the upright view's image-plane shift for a camera pitch p
// (degrees).
double uprightShift(double p)
{
    const double a = std::fabs(p);
    if (a <= kUprightShiftFull)
        return -p * kDeg;
    // The fade is linear and continuous at both ends: 50 degrees still gives the full -50, 55
    // gives -55 * (60 - 55) / 10 = -27.5, and 60 gives 0. The result therefore stays within 50
    // degrees either way.
    if (a <= kUprightShiftNone)
        return -p * kDeg * (kUprightShiftNone - a) / (kUprightShiftNone - kUprightShiftFull);
    return 0.0;
}

tmatrix4x4 cameraTransform(const VirtualCamera& c)
{
    return VirtualCamera::getCameraTransform(nullptr, c.yaw * kDeg, c.pitch * kDeg, c.roll * kDeg);
}

tmatrix4x4 inverseCameraTransform(const VirtualCamera& c)
{
    return VirtualCamera::getInverseCameraTransform(nullptr, c.yaw * kDeg, c.pitch * kDeg, c.roll * kDeg);
}

// The source's own image object wrapped as an input image for one render;
// the wrapper never frees the source.
struct BorrowedInput {
    explicit BorrowedInput(PanoImage* source) { input.image = source; }
    // The destructor body runs before the member input is destroyed, so InputImage's own
    // destructor already finds a null pointer and leaves the caller's image alone.
    ~BorrowedInput() { input.image = nullptr; }
    BorrowedInput(const BorrowedInput&) = delete;
    BorrowedInput& operator=(const BorrowedInput&) = delete;
    InputImage input;
};

// One in-memory render entry over the borrowed source.
RenderImage memoryEntry(InputImage& input, PanoImage* source, tInterpolationMode mode, bool wrap)
{
    // The entry keeps the addresses of input and source, so both must stay alive until the render
    // path that uses the entry is finished.
    RenderImage entry;
    entry.inputImage = &input;
    entry.inputSize = inputFull;
    entry.imageData = source;
    entry.projection = &RenderImage::emptyProjection;
    entry.setInterpolator(mode, false);
    entry.setInterpolator(mode, wrap);
    return entry;
}

} // namespace

PanoramaTransform::PanoramaTransform(void* image, int kind, const _tFOVSection& sectionRadians,
                                     tTransformType sourceType, void* colorContext, ProgressFn progressFunc,
                                     const _tprogress_info* progressInfo)
    : ZTRenderer::ProjectionWrap360(false, kTileWidth, kTileHeight, kStep), sourceType(sourceType), image(image),
      imageKind(kind), section(sectionRadians), progressFunc(std::move(progressFunc)), progressInfo(progressInfo),
      colorContext(colorContext)
{
    // Without a source of a known kind the sizes stay at their default of 1, so the divisions
    // below still have a defined numerator.
    if (image && kind == kKindPanoImage) {
        panoWidth = static_cast<PanoImage*>(image)->width;
        panoHeight = static_cast<PanoImage*>(image)->height;
    } else if (image && kind == kKindStreamImage) {
        panoWidth = static_cast<ZTRenderer::StreamImage*>(image)->width;
        panoHeight = static_cast<ZTRenderer::StreamImage*>(image)->height;
    }
    // The section must have a width and a height other than zero, because the scale divides by the
    // one and the horizon row by the other.
    sectionWidth = section.panRight - section.panLeft;
    sectionHeight = section.tiltBottom - section.tiltTop;
    closed = sectionWidth >= kClosedSection;
    // Panorama pixels per radian of pan, which is also the sphere radius in pixels. The formulas
    // in this class measure image-plane offsets in this unit.
    const double f = panoWidth / sectionWidth;
    pixelsPerRadian = f;
    const bool spherical = sourceType == kTransformSpherical;
    const double y0 = spherical ? section.tiltTop : std::tan(section.tiltTop);
    const double y1 = spherical ? section.tiltBottom : std::tan(section.tiltBottom);
    // The row where the tilt is zero, found by linear interpolation in angles for a sphere and in
    // tangents for a cylinder. A spherical section from -30 to 60 degrees with 900 rows gives 900
    // * 30 / 90 = 300. A section entirely below the horizon gives a negative row, so callers must
    // not treat it as an index.
    horizonRow = -(y0 * f) / ((y1 * f - y0 * f) / panoHeight);
}

void PanoramaTransform::transform(_t2DR& p, double pan, double tilt, double fov, int width, int height) const
{
    const double f = pixelsPerRadian;
    const double W = width, H = height;
    // The size of one output pixel on an image plane at distance f. With fov 90 degrees, f = 1000
    // and W = 1000 it is 1 * 1000 / 500 = 2, so a row 250 below the middle has o = 500 and lies
    // atan(0.5), about 26.6 degrees, below the view axis.
    double m = std::tan(fov / 2.0) * f / (W / 2.0);
    double o = (p.y - H / 2.0) * m;
    double a2 = std::atan(o / f);
    double a3 = a2 + tilt;
    if (std::fabs(a3) > kPi / 2.0) {
        // Over the pole: the other half of the turn, rows mirrored.
        pan += kPi;
        if (pan >= 2.0 * kPi)
            pan -= 2.0 * kPi;
        // The mirrored row nearly negates a2, so the new a3 is close to pi minus the old one and
        // its cosine is positive again. Negating m must wait until o is computed, since o needs
        // the old sign while the column offset r needs the new one to swap left and right.
        o = ((H - p.y - 1.0) - H / 2.0) * m;
        a2 = std::atan(o / f);
        m = -m;
        tilt = kPi - tilt;
        a3 = a2 + tilt;
    }
    const double x0 = pan * f;
    // The horizontal offset scaled so that r / f is the tangent of the pan difference to the view
    // centre. Dividing by cos(a3) widens it for rows near a pole, where the same pixel distance
    // spans more pan.
    const double r = std::cos(a2) / std::cos(a3) * m * (p.x - W / 2.0);
    const double u = std::tan(tilt);
    const double v = f - o * u;
    // By the addition theorem this is f * tan(a2 + tilt), the height at which the row's centre ray
    // meets the cylinder of radius f. A zero denominator means a ray straight up or down and
    // yields 0 instead of a division by zero.
    const double w = v != 0.0 ? (o * f + f * f * u) / v : 0.0;
    double xp = x0 + f * std::atan(r / f);
    const double radial = std::sqrt(f * f + r * r);
    const double yp = sourceType == kTransformSpherical ? f * std::atan(w / radial) : f * w / radial;
    // Pan 0 is column 0, and one turn is added or removed at most once. A pan from 0 to 2 pi plus
    // the quarter turn atan can contribute stays within that reach. For an open section the column
    // may fall outside the panorama, and the caller has to check it.
    if (closed) {
        if (xp < 0.0)
            xp += panoWidth;
        else if (xp >= panoWidth)
            xp -= panoWidth;
    }
    p.x = xp;
    p.y = yp + horizonRow;
}

void PanoramaTransform::getRenderHeight(int& first, int& last, int& height)
{
    // Other output types, and views that are not cropped, use all output rows.
    if (outputType != kTransformRectilinear || !cropToPanorama) {
        first = 0;
        last = outHeight - 1;
        height = outHeight;
        return;
    }
    const double pan = camera.yaw * kDeg, tilt = -camera.pitch * kDeg, fov = camera.fov * kDeg;
    _t2DR top{double(outWidth / 2), 0.0, 0.0};
    _t2DR bottom{double(outWidth / 2), double(outHeight - 1), 0.0};
    transform(top, pan, tilt, fov, outWidth, outHeight);
    transform(bottom, pan, tilt, fov, outWidth, outHeight);
    const double f = pixelsPerRadian, u = std::tan(tilt), s = viewScale;
    // Offset (sphere-radius units) of the view row that sees panorama row g
    // on the centre column.
    auto rowOffset = [&](double g) {
        // A spherical row is linear in the angle, so it is first turned into its height on the
        // cylinder of radius f, where a cylindrical row already lies. The return value is then f *
        // tan(atan(g / f) - tilt), the inverse of the centre column in transform.
        if (sourceType == kTransformSpherical)
            g = f * std::tan(g / f);
        const double q = g * u + f;
        return q != 0.0 ? (u * f * f - g * f) / -q : 0.0;
    };
    // Dividing by viewScale turns the offset into rows, which agrees with transform only while
    // viewScale equals tan(fov / 2) * f / (outWidth / 2) for the current camera. Rounding up here
    // and down for the last row keeps partly covered rows out.
    first = int(top.y) >= 0 ? 0 : int(std::ceil(outHeight / 2.0 + rowOffset(0.0 - horizonRow) / s));
    last = panoHeight > int(bottom.y) ? outHeight - 1
                                      : int(std::floor(outHeight / 2.0 + rowOffset(panoHeight - horizonRow - 1.0) / s));
    // If the covered range is empty, first is moved to just before last, so the reported height is
    // 2 and not zero or negative.
    if (first > last)
        first = last - 1;
    height = last - first + 1;
}

mappingTransform PanoramaTransform::rectilinearInverse(int width, int height) const
{
    const double t = std::tan(camera.fov * kDeg / 2.0);
    mappingTransform m;
    m.width = width;
    m.height = height;
    // The focal length in output pixels: width 1000 at fov 90 degrees gives 500. The fields panMin
    // and panMax carry scale factors here, not pans: the inverse tangent for the width, and the
    // same times the aspect ratio for the height.
    m.focal = width / (2.0 * t);
    m.panMin = 1.0 / t;
    m.panMax = (double(width) / height) / t;
    m.matrix = inverseCameraTransform(camera);
    m.type = kTransformRectilinear;
    m.setLimits(ZTRenderer::kSphericalViewRad);
    m.setCommonDerived();
    return m;
}

void PanoramaTransform::updateProjection(int width, int height, bool approximate, bool centredLongitudes)
{
    cleanUp();
    setApproximate(approximate);
    tileWidth = kTileWidth;
    tileHeight = kTileHeight;
    step = kStep;

    // The source offset depends on the output type: half the section for the two flat views, half
    // a turn for the little planet, and none for panorama outputs. It travels in the record's
    // tiltMin, and the vertical centre in tiltMax.
    const double secW = section.panRight - section.panLeft;
    double hoff = 0.0;
    if (outputType == kTransformRectilinear || outputType == kTransformPlanarView)
        hoff = secW / 2.0;
    else if (outputType == kTransformLittlePlanet)
        hoff = kPi;
    // The tilt of the source's middle row, negated. On a cylinder that row is the mean of the
    // tangents, not of the angles: -45 and 60 degrees give (-1 + 1.732) / 2 = 0.366, about 20.1
    // degrees, where the mean angle would be 7.5.
    double vcen = 0.0;
    if (sourceType == kTransformCylindrical)
        vcen = std::atan(-(std::tan(section.tiltTop) + std::tan(section.tiltBottom)) / 2.0);
    else if (sourceType == kTransformSpherical)
        vcen = -(section.tiltTop + section.tiltBottom) / 2.0;

    mappingTransform source;
    source.width = panoWidth;
    source.height = panoHeight;
    source.focal = panoWidth / secW;
    source.tiltMin = hoff;
    source.tiltMax = vcen;
    source.panMin = secW / panoWidth;
    source.panMax = 0.0;
    source.type = sourceType;
    source.setLimits(sourceType == kTransformCylindrical ? ZTRenderer::kCylindricalViewRad
                                                         : ZTRenderer::kSphericalViewRad);
    source.setCommonDerived();
    // The two source records differ only in their matrix: the clipping one carries the camera
    // together with clipRotation, the rendering one only renderRotation, because the inverse
    // output record brings the camera itself where the output has one.
    mappingTransform clipSource = source;
    clipSource.matrix = cameraTransform(camera) * clipRotation;
    mappingTransform renderSource = source;
    renderSource.matrix = renderRotation;

    std::vector<std::vector<_t2DR>> outlines(1);
    tImageProjection::getOutlineSamples(kOutlineSamplesPerEdge, outlines[0], panoWidth, panoHeight, nullptr,
                                        nullptr);

    const double W = width, H = height;
    const double t = std::tan(camera.fov * kDeg / 2.0);
    // Depth terms of a perspective matrix: after division by the depth, nearClip maps to -1 and
    // farClip to +1. The two distances must differ. Only the upright view uses them.
    const double A = (camera.farClip + camera.nearClip) / (camera.farClip - camera.nearClip);
    const double B = -2.0 * camera.farClip * camera.nearClip / (camera.farClip - camera.nearClip);
    mappingTransform forward, inverse;
    switch (outputType) {
    case kTransformRectilinear:
        forward = camera.getMapping(width, height, true);
        inverse = rectilinearInverse(width, height);
        break;
    case kTransformCylindrical:
    case kTransformSpherical:
        // A panorama output covers the same angular section as the source, only turned by the
        // camera, and one record serves both directions.
        forward.tiltMin = section.tiltTop;
        forward.tiltMax = section.tiltBottom;
        forward.panMin = section.panLeft;
        forward.panMax = section.panRight;
        forward.matrix = inverseCameraTransform(camera);
        forward.type = outputType;
        forward.setLimits(outputType == kTransformCylindrical ? ZTRenderer::kCylindricalViewRad
                                                              : ZTRenderer::kSphericalViewRad);
        inverse = forward;
        break;
    case kTransformLittlePlanet:
        // The little planet has no matrix of its own set here; its yaw, pitch and scale travel in
        // tiltMin, tiltMax and panMin.
        forward.tiltMin = camera.yaw * kDeg;
        forward.tiltMax = camera.pitch * kDeg;
        forward.panMin = planetScale;
        forward.type = kTransformLittlePlanet;
        forward.setLimits(ZTRenderer::kSphericalViewRad);
        inverse = forward;
        break;
    case kTransformPlanarView: {
        // The shift stays within 50 degrees, so c is at least about 0.64 and the divisions by it
        // are defined. At pitch 0 and from 60 degrees on the shift is 0, and the focal length and
        // scales of the inverse record become those of rectilinearInverse.
        const double a = uprightShift(camera.pitch);
        const double c = std::cos(a), s = std::sin(a);
        forward.focal = W / (2.0 * t);
        forward.tiltMin = camera.nearClip;
        forward.tiltMax = camera.farClip;
        tmatrix4x4 p{};
        p.m[0][0] = 1.0 / t;
        p.m[1][1] = (W / H) / (t * c);
        p.m[2][1] = -A * s;
        p.m[2][2] = A * c;
        p.m[2][3] = B;
        // This row makes the divisor -s * y + c * z, the depth along an axis tilted by the shift
        // angle, while x and y keep their own axes. That tilts the image plane without turning the
        // view.
        p.m[3][1] = -s;
        p.m[3][2] = c;
        forward.matrix = p;
        forward.type = kTransformPlanarView;
        forward.setLimits(ZTRenderer::kSphericalViewRad);

        inverse.focal = W * c * c / (2.0 * t);
        inverse.panMin = 1.0 / (t * c * c);
        inverse.panMax = (W / H) / (t * c * c);
        // The inverse record combines the camera rotation with the shift and stores the plane's
        // offset (0, s * c, -s * s), turned by the same rotation, in the fourth column. The loop
        // reads only columns 1 and 2, so writing column 3 does not disturb it.
        tmatrix4x4 r = inverseCameraTransform(camera) * rotationX(a);
        const double ty = s * c, tz = -s * s;
        for (int i = 0; i < 3; ++i)
            r.m[i][3] = r.m[i][1] * ty + r.m[i][2] * tz;
        r.m[3][0] = r.m[3][1] = r.m[3][2] = 0.0;
        r.m[3][3] = 1.0;
        inverse.matrix = r;
        inverse.type = kTransformPlanarView;
        inverse.setLimits(ZTRenderer::kSphericalViewRad);
        break;
    }
    default:
        return; // an output this class does not know renders nothing
    }
    // Size and lens fields are set for both records in one place, before the derived values are
    // computed, so these are based on the final fields. This also overrides what camera.getMapping
    // filled in.
    for (mappingTransform* m : {&forward, &inverse}) {
        m->width = W;
        m->height = H;
        m->directTarget = false;
        m->distortion = nullptr;
        m->projection = nullptr;
        m->setCommonDerived();
    }
    const bool signedPan =
        (outputType == kTransformCylindrical || outputType == kTransformSpherical) && centredLongitudes;
    update(1, outlines, {clipSource}, {renderSource}, width, height, forward, inverse, true, signedPan);
}

PanoImage* PanoramaTransform::renderPanoImage(tInterpolationMode mode, bool centredLongitudes)
{
    int first = 0, last = 0, height = 0;
    getRenderHeight(first, last, height);
    if (imageKind != kKindPanoImage || !image)
        return nullptr;
    if (outWidth <= 0 || height <= 0)
        return nullptr;
    PanoImage* source = static_cast<PanoImage*>(image);
    // The unique pointer frees the half-made image if anything below throws; ownership passes to
    // the caller only at the release.
    std::unique_ptr<PanoImage> result(new PanoImage(outWidth, height, tPixelType(source->pixelType)));
    RenderInImgData destination(result.get());

    // Locals are destroyed in reverse order, so the path goes first and the entries, wrapper and
    // destination it was given are still alive until then.
    BorrowedInput borrowed(source);
    std::vector<RenderImage> entries(1, memoryEntry(borrowed.input, source, mode, closed));
    tmapLineInfo info = whiteLineInfo(entries, &destination, blendCopy);
    RenderPath path(entries, &destination, lineBackground, stripeNone, &info);

    updateProjection(outWidth, height, false, centredLongitudes);
    _trect area{0, 0, outWidth, height};
    map(area, &path, -1, false, nullptr, progressFunc, progressInfo);
    return result.release();
}

void PanoramaTransform::renderInto(RenderDestination* destination, int xOffset, int yOffset, int width, int height,
                                   tInterpolationMode mode, uint32_t background)
{
    if (imageKind != kKindPanoImage || !image || !destination || width <= 0 || height <= 0)
        return;
    PanoImage* source = static_cast<PanoImage*>(image);
    BorrowedInput borrowed(source);
    std::vector<RenderImage> entries(1, memoryEntry(borrowed.input, source, mode, closed));
    tmapLineInfo info = whiteLineInfo(entries, destination, blendCopy, true);
    // The colour is 0xRRGGBB, so blue is the low byte, and the channels are stored in the order
    // blue, green, red. The factor 257 spreads 8 bits over the full 16-bit range: 255 becomes
    // 65535 and 0x80 becomes 0x8080.
    const uint8_t b = background & 0xff, g = (background >> 8) & 0xff, r = (background >> 16) & 0xff;
    info.background8.c[0] = b;
    info.background8.c[1] = g;
    info.background8.c[2] = r;
    info.background16.c[0] = uint16_t(b * 257);
    info.background16.c[1] = uint16_t(g * 257);
    info.background16.c[2] = uint16_t(r * 257);
    info.backgroundHalf.c[0] = half(b / 255.f);
    info.backgroundHalf.c[1] = half(g / 255.f);
    info.backgroundHalf.c[2] = half(r / 255.f);
    info.backgroundFloat.c[0] = b / 255.f;
    info.backgroundFloat.c[1] = g / 255.f;
    info.backgroundFloat.c[2] = r / 255.f;
    info.xOffset = xOffset;
    info.yOffset = yOffset;
    RenderPath path(entries, destination, lineOpaqueBackground, stripeNone, &info);

    // A live preview asks for the approximate projection; the renders that return a new image ask
    // for the exact one.
    updateProjection(width, height, true, false);
    _trect area{0, 0, width, height};
    map(area, &path, -1, false, nullptr, progressFunc, progressInfo);
}

ZTRenderer::StreamImage* PanoramaTransform::renderDSImage(tInterpolationMode, bool)
{
    // The whole view is one tile at the origin, so tiles and full renders share one code path.
    // Both arguments are ignored, and sampling is always bilinear.
    return renderDSTile(0, 0, outWidth, outHeight);
}

ZTRenderer::StreamImage* PanoramaTransform::renderDSTile(int x, int y, int w, int h)
{
    std::unique_ptr<ZTRenderer::StreamImage> result(
        ZTRenderer::StreamImage::create(w, h, pxBGRA8, ZTRenderer::fillBlack));
    RenderInStreamImage destination(result.get());

    // Declared outside the branch because the entry points into the wrapper, which must live until
    // map has returned.
    std::unique_ptr<BorrowedInput> borrowed;
    std::vector<RenderImage> entries;
    if (imageKind == kKindStreamImage && image) {
        entries.resize(1);
        RenderImage& e = entries[0];
        e.streamed = true;
        e.streamImage = static_cast<ZTRenderer::StreamImage*>(image);
        e.setInterpolator(ipBilinear, false);
        e.setInterpolator(ipBilinear, closed);
    } else if (imageKind == kKindPanoImage && image) {
        PanoImage* source = static_cast<PanoImage*>(image);
        borrowed = std::make_unique<BorrowedInput>(source);
        entries.push_back(memoryEntry(borrowed->input, source, ipBilinear, closed));
    }
    tmapLineInfo info = whiteLineInfo(entries, &destination, blendCopy, true);
    // The tile's own pixels start at the rectangle's corner.
    info.xOffset = -x;
    // With y = 512 the offset is -512, so view row 512 lands in row 0 of the tile.
    info.yOffset = -y;
    RenderPath path(entries, &destination, lineBackground, stripeNone, &info);

    // The projection is built for the full output size, not for the tile, so that neighbouring
    // tiles show parts of the same view and join at their edges.
    updateProjection(outWidth, outHeight, false, false);
    // Without a usable source nothing is mapped, and the image is returned as create filled it.
    if (!entries.empty()) {
        _trect area{x, y, x + w, y + h};
        map(area, &path, -1, false, nullptr, progressFunc, progressInfo);
    }
    // A block that could not be swapped reads back as fill: the view is not
    // the panorama's, and the caller hears of it as a failed render.
    const bool sourceFailed =
        imageKind == kKindStreamImage && image && static_cast<ZTRenderer::StreamImage*>(image)->ioError;
    if (result->ioError || sourceFailed)
        return nullptr;
    return result.release();
}

void PanoramaTransform::vectorAngles(const _tpointd& pixel, double& pan, double& tilt, const PanoramaTransform* view)
{
    // A source record of type direction makes the inverse mapping stop at the 3D direction, so d
    // comes back as a vector in x, y and r and not as a pixel.
    mappingTransform empty;
    empty.type = kTransformDirection;
    const Mapper mapper(true, empty, view->rectilinearInverse(view->outWidth, view->outHeight));
    _t2DR d{pixel.x, pixel.y, 0.0};
    mapper.inverseTransform(d);
    const double len = std::sqrt(d.x * d.x + d.y * d.y + d.r * d.r);
    double x = d.x, y = d.y, z = d.r;
    if (len > 0.0) {
        x /= len;
        y /= len;
        z /= len;
    }
    // Straight up or down has no defined pan, so a fixed one is returned. A zero vector, left
    // undivided above, also ends here.
    if (x == 0.0 && z == 0.0) {
        pan = kPi / 2.0;
        tilt = y > 0.0 ? -kPi / 2.0 : kPi / 2.0;
        return;
    }
    double alpha = x != 0.0 ? std::atan2(z, x) : (z > 0.0 ? kPi / 2.0 : 3.0 * kPi / 2.0);
    if (alpha < 0.0)
        alpha += 2.0 * kPi;
    // Forward (z = 1) gives alpha = pi / 2 and pan 0, right (x = 1) gives pan pi / 2, and left
    // gives -pi / 2. The tilt has the opposite sign of y, which is why testConstraints negates it
    // before comparing it with the section's tilts.
    pan = kPi / 2.0 - alpha;
    tilt = -std::atan2(y, std::sqrt(x * x + z * z));
}

void PanoramaTransform::testConstraints(double* pan, double* tilt, double* fov, PanoramaTransform* view)
{
    PanoramaTransform& v = *view;
    if (!v.cropToPanorama || v.outputType != kTransformRectilinear)
        return;
    const double f = v.pixelsPerRadian;
    const int P = v.panoHeight;
    const double C = v.horizonRow;
    const int W = v.outWidth, H = v.outHeight, Wh = W / 2;
    const bool spherical = v.sourceType == kTransformSpherical;
    const _tFOVSection& sec = v.section;

    *tilt = std::clamp(*tilt, -kPi / 2.0, kPi / 2.0);
    *fov = std::min(*fov, v.sectionWidth);
    // The camera's limits are applied after the section width, so in a very narrow section fovMin
    // wins.
    if (*fov < v.camera.fovMin * kDeg)
        *fov = v.camera.fovMin * kDeg;
    else if (*fov > v.camera.fovMax * kDeg)
        *fov = v.camera.fovMax * kDeg;
    // The image-plane size of one output pixel. Wh is an integer half, so the output must be at
    // least 2 pixels wide.
    const double s = std::tan(*fov / 2.0) * f / Wh;

    // The rows of the probes that must stay inside the panorama.
    auto probeRows = [&](double& yT, double& yB) {
        // Along one output row the centre column sees the tilt farthest from the horizon and the
        // corners the nearest. A top edge below the horizon is therefore crossed first by a
        // corner, one above it by the centre; for the bottom edge it is the other way round.
        _t2DR top{sec.tiltTop > 0.0 ? 0.0 : double(Wh), 0.0, 0.0};
        _t2DR bottom{sec.tiltBottom < 0.0 ? 0.0 : double(Wh), double(H - 1), 0.0};
        v.transform(top, *pan, *tilt, *fov, W, H);
        v.transform(bottom, *pan, *tilt, *fov, W, H);
        yT = top.y;
        yB = bottom.y;
    };
    double yT = 0.0, yB = 0.0;
    probeRows(yT, yB);

    const bool fullSphere = v.sectionHeight >= kFullSphereHeight && v.closed && spherical &&
                            std::abs(v.panoWidth / 2 - P) < kFullSphereTolerance;
    const bool bottomCap = sec.tiltTop > 0.0 && sec.tiltBottom > kPolarCapTilt;
    const bool topCap = sec.tiltTop < -kPolarCapTilt && sec.tiltBottom < 0.0;
    if (fullSphere) {
        // Nothing vertical to keep inside.
    } else if (v.closed && spherical && (topCap || bottomCap)) {
        const double D = std::sqrt(double(W) * W + double(H) * H);
        const double diagonalFov = 2.0 * std::atan(std::tan(*fov / 2.0) * D / W);
        if (bottomCap)
            *tilt = std::max(*tilt, kPi / 2.0 - v.sectionHeight);
        else
            *tilt = std::min(*tilt, v.sectionHeight - kPi / 2.0);
        // The view's diagonal must fit across the cap. For a square view at fov 90 degrees it is
        // about 109.5 degrees; a cap 40 degrees high allows 80, so fov shrinks to 2 * atan(tan(40)
        // / 1.414), about 61.4 degrees, and the view is centred on the pole.
        if (diagonalFov > 2.0 * v.sectionHeight) {
            *fov = 2.0 * std::atan(std::tan(v.sectionHeight) * W / D);
            *tilt = bottomCap ? kPi / 2.0 : -kPi / 2.0;
        } else {
            // vectorAngles reads the view's camera, so the proposed values are written into it for
            // the search and the saved ones are put back afterwards.
            const double savedPitch = v.camera.pitch, savedYaw = v.camera.yaw, savedFov = v.camera.fov;
            v.camera.pitch = -*tilt / kDeg;
            v.camera.yaw = *pan / kDeg;
            v.camera.fov = *fov / kDeg;
            const _tpointd probe{0.0, bottomCap ? 0.0 : double(H - 1)};
            // The step is signed towards the pole. For a bottom cap at tilt 60 degrees it is 0.66
            // * 30 = 19.8: if the corner lies outside, the tilt becomes 79.8, and if it is then
            // inside, the next step goes back 9.9 to 69.9. A corner inside at the first probe
            // leaves the tilt unchanged.
            double stepSize = kCapFirstStep * (bottomCap ? kPi / 2.0 - *tilt : -kPi / 2.0 - *tilt);
            for (int i = 0; i < kCapBisections; ++i) {
                double probePan = 0.0, probeTilt = 0.0;
                vectorAngles(probe, probePan, probeTilt, &v);
                const double latitude = -probeTilt;
                const bool outside = bottomCap ? latitude < sec.tiltTop : latitude > sec.tiltBottom;
                if (outside) {
                    v.camera.pitch -= stepSize / kDeg;
                } else {
                    if (i == 0)
                        break;
                    v.camera.pitch += stepSize / kDeg;
                }
                *tilt = -v.camera.pitch * kDeg;
                stepSize /= 2.0;
            }
            v.camera.pitch = savedPitch;
            v.camera.yaw = savedYaw;
            v.camera.fov = savedFov;
        }
    } else {
        int iT = int(yT + 0.5), iB = int(yB + 0.5);
        if (iB - iT > P)
            *tilt = sec.tiltTop + (sec.tiltBottom - sec.tiltTop) / 2.0;
        // The probes are repeated because the tilt may just have been centred. If the view is
        // still taller than the panorama, neither edge is fitted and the centred tilt stays.
        probeRows(yT, yB);
        iT = int(yT + 0.5);
        iB = int(yB + 0.5);
        const bool fitTop = iB - iT <= P && iT <= 0;
        const bool fitBottom = iB - iT <= P && !fitTop && iB >= P - 1;
        if (fitTop || fitBottom) {
            // The tilt at which the probe lies exactly on the edge.
            const double edge = fitTop ? -C / f : (P - C) / f;
            // A spherical edge is an angle and needs its tangent, while a cylindrical row divided
            // by f already is one. With C = 300 and f = 573 the top edge is -0.524, giving T =
            // -0.577 for a sphere and -0.524 for a cylinder.
            const double T = spherical ? std::tan(edge) : edge;
            const double d = (fitTop ? 1.0 : -1.0) * (H * 0.5) * s;
            const double a = std::atan((fitTop ? -1.0 : 1.0) * (H * 0.5) / f);
            const bool corner = fitTop ? sec.tiltTop > 0.0 : sec.tiltBottom < 0.0;
            for (int i = 0; i < kEdgeFitIterations; ++i) {
                // For a corner, r depends on the tilt being solved, so each pass starts from the
                // previous result. At the centre column r is 0 and the first pass is exact.
                const double r = corner ? std::cos(a) / std::cos(a + *tilt) * s * (-W * 0.5) : 0.0;
                const double q = std::sqrt(r * r + f * f) * T;
                // Solves f * tan(tilt - atan(d / f)) = q for the tilt with the addition theorem,
                // where q is the height that the edge needs on the probe's column.
                const double den = d * q - f * f;
                *tilt = den != 0.0 ? std::atan(-(q + d) * f / den) : 0.0;
                if (r == 0.0)
                    break;
            }
        }
    }
    // A closed panorama has no left or right edge, so any pan is allowed.
    if (v.closed)
        return;

    // Horizontally: the pans at which the view's left and right edges touch
    // the panorama's, on the rows of its top and bottom edge.
    const double u = std::tan(*tilt);
    auto rowOffset = [&](double g) {
        if (spherical)
            g = f * std::tan(g / f);
        const double q = g * u + f;
        return (q != 0.0 ? (f * f * u - g * f) / -q : 0.0) / s;
    };
    const double rowTop = std::max(0.0, rowOffset(0.0 - C) + H / 2.0);
    const double bottomRow = rowOffset(P - C - 1.0) + H / 2.0;
    const double rowBottom = bottomRow < H ? bottomRow : H - 1.0;
    double minPan[2], maxPan[2];
    const double rows[2] = {rowTop, rowBottom};
    for (int i = 0; i < 2; ++i) {
        const double alpha = std::atan((rows[i] - H / 2.0) * s / f);
        // The left limit is taken one pixel outside the view. For s = 1, f = 1000, W = 1000 and a
        // level row, atan(0.501) gives a smallest pan of about 0.464; with 2000 columns the
        // largest is 1.999 - atan(0.499), about 1.536.
        const double xL = -(Wh + 1) * s, xR = (W - Wh - 1) * s;
        const double k = std::cos(alpha) / (std::cos(alpha + *tilt) * f);
        minPan[i] = 0.0 - std::atan(xL * k);
        maxPan[i] = (v.panoWidth - 1) / f - std::atan(xR * k);
        // When the view is wider than the panorama on this row, fov is reduced by the missing
        // angle. The limits themselves are not recomputed for the smaller fov.
        if (minPan[i] > maxPan[i])
            *fov += maxPan[i] - minPan[i];
    }
    const double lowest = std::max(minPan[0], minPan[1]);
    const double highest = std::min(maxPan[0], maxPan[1]);
    if (*pan < lowest)
        *pan = lowest;
    // Checked last, so the right-hand limit wins when the two limits cross.
    if (*pan > highest)
        *pan = highest;
}

} // namespace kvl
