/*
 * Builds the mapping records of a panorama section, measures which angles source images cover, and
 * renders lists of sources through the tiled projection. The measuring side takes the bounds of
 * each image, merges them and cuts the caller's section down to the result. Both renders over
 * RenderImage lists first reset the per-source render state, then build a line info and a
 * RenderPath on the stack and pass that path to the geometry overload of projectImages. That
 * overload prepares the projection, reports the destination rectangles, runs the caller's hook and
 * only then maps pixels. Swap failures are collected after mapping, while stream copies still held
 * can be asked.
 */
#include "render/Renderer.h"

#include "core/ImagePicking.h"
#include "core/PanoImage.h"
#include "core/VirtualCamera.h"
#include "render/Mapper.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace kvl {

using ZTRenderer::mappingTransform;
using ZTRenderer::kPi;

namespace {
constexpr double kDeg = kPi / 180.0;
constexpr double kTwoPi = 2.0 * kPi;
// Directions along pan 0 tested for the seam of an image's pan range.
constexpr int kSeamScanSteps = 250;

// The scale comes from the width alone, and the matrix does all the work. For a section from 10 to
// 210 and a width of 100, k is 0.5: forward takes plane position 50 to 50 * 0.5 - 10 * 0.5 = 20,
// and inverse takes pixel 20 back to 20 / 0.5 + 10 = 50.
mappingTransform flatRecord(const _tFOVSection& s, int width, bool inverse)
{
    // Pixels per plane unit; the same scale serves both axes.
    const double k = width / (s.panRight - s.panLeft);
    mappingTransform m;
    m.tiltMin = s.tiltTop;
    m.tiltMax = s.tiltBottom;
    m.panMin = s.panLeft;
    m.panMax = s.panRight;
    m.type = kTransformFlat;
    m.setLimits(ZTRenderer::kSphericalViewRad);
    m.centre = {-0.5, -0.5};
    // Written by hand because this record does not go through setCommonDerived, as the angular one
    // does.
    m.halfDiagonal = 0.0;
    m.invHalfDiagonal = std::numeric_limits<double>::infinity();
    m.minHalfSize = 0.0;
    m.matrix = identity4x4();
    if (inverse) {
        m.matrix.m[0][0] = 1.0 / k;
        m.matrix.m[0][3] = s.panLeft;
        m.matrix.m[1][1] = 1.0 / k;
        m.matrix.m[1][3] = s.tiltTop;
    } else {
        m.matrix.m[0][0] = k;
        m.matrix.m[0][3] = -s.panLeft * k;
        m.matrix.m[1][1] = k;
        m.matrix.m[1][3] = -s.tiltTop * k;
    }
    return m;
}

// Converts the section from degrees to radians. The record has no forward or inverse form, so
// getMapping and getInverseMapping return the same one for angular types.
mappingTransform angularRecord(int width, int height, const _tFOVSection& s, tTransformType type)
{
    const double s0 = s.panLeft * kDeg, s1 = s.panRight * kDeg, s2 = s.tiltTop * kDeg;
    // Only this local value is adjusted; the caller's section keeps its own bottom. Example: 1000
    // x 500 pixels over pans 0 to 360 and tilts -90 to 0 gives a bottom of -90 + 360 * 500 / 1000
    // = 90 degrees.
    double s3 = s.tiltBottom * kDeg;
    // A spherical pixel covers the same angle both ways: the bottom follows
    // from the width's scale.
    if (type == kTransformSpherical && (s1 - s0) / (s3 - s2) != double(width) / height)
        s3 = s2 + (s1 - s0) * height / width;
    mappingTransform m;
    m.width = width;
    m.height = height;
    m.tiltMin = s2;
    m.tiltMax = s3;
    m.panMin = s0;
    m.panMax = s1;
    m.type = type;
    m.setLimits(type == kTransformCylindrical ? ZTRenderer::kCylindricalViewRad : ZTRenderer::kSphericalViewRad);
    m.setCommonDerived();
    return m;
}

// Pan in [0, 2 pi) from +Z towards +X, and the tilt positive upward.
void panTilt(const tP4D& d, double& pan, double& tiltUp)
{
    // theta runs from +X towards +Z, so it is mirrored about a quarter turn to get the pan: +Z
    // gives 0, +X gives 90 and -X gives 90 - 180 = -90, wrapped to 270 degrees.
    double theta = std::atan2(d.z, d.x);
    if (theta < 0.0)
        theta += kTwoPi;
    pan = kPi / 2.0 - theta;
    if (pan < 0.0)
        pan += kTwoPi;
    // On the vertical axis the sign of y alone decides. The y axis points down, so a positive y is
    // a tilt of -90 degrees.
    if (d.x == 0.0 && d.z == 0.0)
        tiltUp = d.y > 0.0 ? -kPi / 2.0 : kPi / 2.0;
    else
        tiltUp = -std::atan2(d.y, std::sqrt(d.x * d.x + d.z * d.z));
}

// Both ends are excluded. A pan equal to the current end therefore counts as outside, and
// assigning it to that end changes nothing.
inline bool within(double p, double lo, double hi) { return lo < p && p < hi; }

void accumulate(InputImage* image, tInputSize size, const _tFOVSection* section, double& panLow, double& panHigh,
                double& tiltLow, double& tiltHigh)
{
    // An image without the object of that size has no bounds to add.
    if (!image || !image->imageFor(size))
        return;
    double pMin, pMax, tMin, tMax;
    if (Renderer::imgBoundingBox(image, size, &pMin, &pMax, &tMin, &tMax, section)) {
        // The image wraps through pan 0 or holds a pole, so its own ends, such as 350 and 10,
        // cannot be merged by minimum and maximum. The pans are never negative, so this opens the
        // range to 0 and 360, and later images cannot narrow it.
        panLow = std::min(pMin, 0.0);
        panHigh = std::max(pMax, 360.0);
    } else {
        panLow = std::min(pMin, panLow);
        panHigh = std::max(pMax, panHigh);
    }
    tiltLow = std::min(tMin, tiltLow);
    tiltHigh = std::max(tMax, tiltHigh);
}

// Moves each edge inwards or leaves it, never outwards. Bounds that are still inverted leave the
// left edge beyond the right one, which is the empty section.
void intersectSection(_tFOVSection* section, double panLow, double panHigh, double tiltLow, double tiltHigh)
{
    section->panLeft = std::max(section->panLeft, panLow);
    section->panRight = std::min(section->panRight, panHigh);
    // The image bounds count tilts upward, the section downward: the
    // image's highest tilt is the section's top.
    section->tiltTop = std::max(section->tiltTop, -tiltHigh);
    // With image tilts from -20 to 40, a section from -90 to 90 becomes -40 to 20.
    section->tiltBottom = std::min(section->tiltBottom, -tiltLow);
}
} // namespace

mappingTransform Renderer::getMapping(int width, int height, const _tFOVSection* section, tTransformType type)
{
    if (type == kTransformFlat)
        return flatRecord(*section, width, false);
    return angularRecord(width, height, *section, type);
}

mappingTransform Renderer::getInverseMapping(int width, int height, const _tFOVSection* section,
                                             tTransformType type)
{
    if (type == kTransformFlat)
        return flatRecord(*section, width, true);
    return angularRecord(width, height, *section, type);
}

// Combines three tests: a scan along pan 0, the directions of eight outline points, and a hit test
// for each pole. Without an object it returns false with zero bounds, which looks like an ordinary
// result, so accumulate checks for the object first. The section must not be null, and only its
// tilts are read.
bool Renderer::imgBoundingBox(InputImage* image, tInputSize size, double* panMin, double* panMax, double* tiltMin,
                              double* tiltMax, const _tFOVSection* section)
{
    *panMin = *panMax = *tiltMin = *tiltMax = 0.0;
    const PanoImage* object = image ? image->imageFor(size) : nullptr;
    if (!object)
        return false;
    tImageProjection& projection = image->projection;
    const tImageDimension dim = makeImageDimension(object->width, object->height);

    // Does pan 0 meet the image within the section's tilts?
    bool seam = false;
    const ZTRenderer::Mapper toImage(true, projection.getInverseMapping(dim, 0.0, true), mappingTransform());
    for (int i = 0; i < kSeamScanSteps && !seam; ++i) {
        // The steps start at the top and stop one short of the bottom: tilts from -90 to 90 are
        // tested every 0.72 degrees, up to 89.28.
        const double t = (section->tiltTop + (section->tiltBottom - section->tiltTop) * i / kSeamScanSteps) * kDeg;
        // Section tilts count downward, as the mapper's do.
        _t2DR p{0.0, std::sin(t), std::cos(t)};
        // Replaces the direction in p by a position in the image's pixels, which the next test
        // compares with the image size.
        toImage.inverseTransform(p);
        seam = p.x >= 0.0 && p.x < dim.width && p.y >= 0.0 && p.y < dim.height;
    }

    // Corners alone are not enough: in a level rectilinear image the middle of the top edge lies
    // at a higher tilt than the corners beside it.
    tP4D dirs[8];
    projection.getVertices(dim, dirs[0], dirs[1], dirs[2], dirs[3]);
    projection.getEdgeMiddles(dim, dirs[4], dirs[5], dirs[6], dirs[7]);
    double pans[8], tilts[8];
    for (int i = 0; i < 8; ++i)
        panTilt(dirs[i], pans[i], tilts[i]);

    double lo, hi;
    // An image that does not meet pan 0 has no jump from 360 to 0 among its pans, so the plain
    // extremes hold.
    if (!seam) {
        lo = *std::min_element(pans, pans + 8);
        hi = *std::max_element(pans, pans + 8);
    } else {
        // Grow the range around the circle: a pan within half a turn of
        // the current end keeps it.
        lo = hi = pans[0];
        // Pans 350, 10, 340 trace as follows: 10 counts as 370, within half a turn above 350, so
        // lo stays and hi becomes 10; 340 is not above 350, so lo becomes 340, while for hi it
        // counts as -20 and 10 stays. The result, 340 to 10, has lo above hi.
        for (int i = 1; i < 8; ++i) {
            const double p = pans[i];
            if (!within(p, lo, lo + kPi) && !within(p + kTwoPi, lo, lo + kPi))
                lo = p;
            if (!within(p, hi - kPi, hi) && !within(p - kTwoPi, hi - kPi, hi))
                hi = p;
        }
    }

    const PickableImage pick = image->pickable(size);
    double u, v;
    // The third column is where the transform takes the +Z axis, so a quarter turn yields the
    // vertical direction. Only whether it hits matters; u and v are not used afterwards.
    const tP4D nadir = [] {
        const tmatrix4x4 w = VirtualCamera::getWorldTransform(nullptr, 0.0, -kPi / 2.0, 0.0);
        return tP4D{w.m[0][2], w.m[1][2], w.m[2][2], 0.0};
    }();
    const tP4D zenith = [] {
        const tmatrix4x4 w = VirtualCamera::getWorldTransform(nullptr, 0.0, kPi / 2.0, 0.0);
        return tP4D{w.m[0][2], w.m[1][2], w.m[2][2], 0.0};
    }();
    const bool hitsNadir = VirtualCamera::hitsImage(&pick, nadir, u, v);
    const bool hitsZenith = VirtualCamera::hitsImage(&pick, zenith, u, v);

    // A pole inside the image touches every pan, and no outline point reaches its tilt. An image
    // around the zenith with outline tilts from 40 to 60 thus gets pans 0 to 360 and tilts 40 to
    // 90.
    if (hitsNadir || hitsZenith) {
        *panMin = 0.0;
        *panMax = 360.0;
    } else {
        *panMin = lo / kDeg;
        *panMax = hi / kDeg;
    }
    *tiltMin = hitsNadir ? -90.0 : *std::min_element(tilts, tilts + 8) / kDeg;
    *tiltMax = hitsZenith ? 90.0 : *std::max_element(tilts, tilts + 8) / kDeg;
    return seam || hitsNadir || hitsZenith;
}

void Renderer::getValidSection(const std::vector<InputImage*>& images, tInputSize, _tFOVSection* section)
{
    // The range starts inverted so that the first image sets both ends. If no image contributes, a
    // section of 0 to 360 ends as 360 to 0.
    double panLow = 360.0, panHigh = 0.0, tiltLow = 90.0, tiltHigh = -90.0;
    for (auto it = images.rbegin(); it != images.rend(); ++it)
        accumulate(*it, inputWork, section, panLow, panHigh, tiltLow, tiltHigh);
    // The section is changed only after the loop, because each image's seam scan reads its tilts.
    intersectSection(section, panLow, panHigh, tiltLow, tiltHigh);
}

void Renderer::getValidSection(const std::vector<ZTRenderer::SourceGeometry>& images, _tFOVSection* section)
{
    double panLow = 360.0, panHigh = 0.0, tiltLow = 90.0, tiltHigh = -90.0;
    // Entries with a null image, or without an object of their size, are skipped by accumulate.
    for (auto it = images.rbegin(); it != images.rend(); ++it)
        accumulate(it->image, it->size, section, panLow, panHigh, tiltLow, tiltHigh);
    intersectSection(section, panLow, panHigh, tiltLow, tiltHigh);
}

// A source without rectangles still gets an entry, since projectImages takes the position in this
// list as the image index. Rectangles (0, 0, 256, 256) and (300, 100, 400, 300) give (0, 0, 400,
// 300).
std::vector<_trect> Renderer::sourceRects(const ZTRenderer::Projection& projection)
{
    std::vector<_trect> out;
    out.reserve(projection.imageRects.size());
    for (const auto& rects : projection.imageRects) {
        if (rects.empty()) {
            out.push_back({-1, -1, -1, -1});
            continue;
        }
        _trect u = rects.front();
        for (const _trect& r : rects) {
            u.left = std::min(u.left, r.left);
            u.top = std::min(u.top, r.top);
            u.right = std::max(u.right, r.right);
            u.bottom = std::max(u.bottom, r.bottom);
        }
        out.push_back(u);
    }
    return out;
}

void Renderer::projectImages(const std::vector<ZTRenderer::SourceGeometry>& images, ZTRenderer::ILineWriters* lines,
                             const tImageDimension& size, _trect* covered, const _tFOVSection* section,
                             tTransformType type, const ProgressFn& progress, const _tprogress_info* progressInfo,
                             std::vector<ImageBoundingBox>* boxes,
                             const std::function<void(std::vector<ImageBoundingBox>*)>& beforeMapping)
{
    const mappingTransform forward = getMapping(size.width, size.height, section, type);
    const mappingTransform inverse = getInverseMapping(size.width, size.height, section, type);
    ZTRenderer::Projection projection(false, ZTRenderer::Projection::kTileWidth, ZTRenderer::Projection::kTileHeight,
                                      ZTRenderer::Projection::kStep);
    // Must come first: it fills the rectangles that sourceRects reads and the state that map works
    // from.
    projection.update(images, size.width, size.height, forward, inverse, identity4x4(), false, false);
    if (boxes) {
        const std::vector<_trect> rects = sourceRects(projection);
        for (size_t i = 0; i < rects.size(); ++i)
            boxes->push_back({0, int(i), rects[i]});
        // Sorts the whole vector, including entries the caller had in it. Afterwards the image
        // field, not the position, tells which source a box belongs to.
        std::sort(boxes->begin(), boxes->end(),
                  [](const ImageBoundingBox& a, const ImageBoundingBox& b) { return a.rect.top < b.rect.top; });
    }
    // Runs even without boxes and then receives null.
    if (beforeMapping)
        beforeMapping(boxes);
    _trect area{0, 0, size.width, size.height};
    projection.map(area, lines, -1, false, covered, progress, progressInfo);
}

namespace {

// The line info of a panorama render: white without data as every
// background.
tmapLineInfo panoramaLineInfo(std::vector<RenderImage>& images, RenderDestination* destination, tBlendMethod blend,
                              int offsetX, int offsetY)
{
    tmapLineInfo info = whiteLineInfo(images, destination, blend);
    info.xOffset = offsetX;
    info.yOffset = offsetY;
    return info;
}

tmapLineType panoramaLineType(RenderDestination* destination)
{
    // The two types differ only in halving colours for 16-bit destinations, and neither writes the
    // background. A null destination gets the halved type.
    return destination && destination->bpp() == 4 ? lineTransparent : lineTransparentHalved;
}

// Every source starts its render unreleased and in the given form; one
// whose form changes samples through the members of that form.
void prepareSources(std::vector<RenderImage>& images, bool streamed)
{
    for (RenderImage& r : images) {
        // mapLine only ever raises this value, so a line left from an earlier render would hide
        // the progress of this one.
        r.lastMappedLine = -100;
        r.streamFailed = false;
        if (r.streamed != streamed) {
            r.streamed = streamed;
            r.setInterpolator(r.interpolationMode, r.wrap);
        }
    }
}

// False when the destination or a streamed copy of a source lost pixels to
// a failed swap file during the render.
bool swapsHeld(std::vector<RenderImage>& images, RenderDestination* destination)
{
    // Two places are asked per source: the flag on the source itself, readable even when it owns
    // no copy any more, and the error state of a copy it still owns.
    bool held = !(destination && destination->swapFailed());
    for (const RenderImage& r : images) {
        const ZTRenderer::StreamImage* copy = r.ownsStreamImage ? r.streamImage.load() : nullptr;
        if (r.streamFailed || (copy && copy->ioError))
            held = false;
    }
    return held;
}

} // namespace

bool Renderer::projectImages(std::vector<RenderImage>& images, RenderDestination* destination,
                             const tImageDimension& size, _trect* covered, std::vector<ImageBoundingBox>*,
                             const _tFOVSection* section, tTransformType type, const ProgressFn& progress,
                             const _tprogress_info* progressInfo, ColorManagement*, tBlendMethod blend, int offsetX,
                             int offsetY)
{
    // Comes before the path is built, because the RenderPath constructor picks one routine per
    // source at that point.
    prepareSources(images, false);
    tmapLineInfo info = panoramaLineInfo(images, destination, blend, offsetX, offsetY);
    // The path keeps references to the sources and a pointer to info, so both must live until
    // projectImages returns.
    RenderPath path(images, destination, panoramaLineType(destination), stripeReleaseDB, &info);
    projectImages(ZTRenderer::sourceGeometries(images), &path, size, covered, section, type, progress,
                  progressInfo);
    return swapsHeld(images, destination);
}

bool Renderer::projectImages(std::vector<RenderImage>& images, RenderDestination* destination,
                             const tImageDimension& size, _trect* covered, std::vector<ImageBoundingBox>* boxes,
                             const _tFOVSection* section, tTransformType type, const ProgressFn& progress,
                             const _tprogress_info* progressInfo, ColorManagement* cm, tBlendMethod,
                             const PreloadHook& hook)
{
    prepareSources(images, true);
    // Copying means that where sources overlap, the sample written last stays.
    tmapLineInfo info = panoramaLineInfo(images, destination, blendCopy, 0, 0);
    RenderPath path(images, destination, panoramaLineType(destination), stripeReleaseDB, &info);
    projectImages(ZTRenderer::sourceGeometries(images), &path, size, covered, section, type, progress, progressInfo,
                  boxes, [&](std::vector<ImageBoundingBox>* b) {
                      // Boxes are sorted by now, so the source is found by its index. Every entry
                      // is used, so boxes passed in already filled must have indices valid for
                      // this source list. Without boxes the sources keep the boundingRect they
                      // came with.
                      if (b)
                          for (const ImageBoundingBox& box : *b)
                              images[size_t(box.image)].boundingRect = box.rect;
                      // Called after the rectangles are set, so the hook can already rely on each
                      // boundingRect.
                      if (hook)
                          hook(b, images, false, cm);
                  });
    // Asked before the release below, since the error state is read from the copies themselves.
    const bool held = swapsHeld(images, destination);
    // Picks up copies the stripe callbacks did not release; stream images the source does not own
    // are left alone.
    for (RenderImage& r : images)
        if (r.ownsStreamImage)
            r.releaseStreamImage();
    return held;
}

} // namespace kvl
