// The automatic crop and the horizon straightening of PanoramaOrientation:
// both act on finished geometry through the render pipeline.
#include "align/PanoramaOrientation.h"

#include "core/HostInterface.h"
#include "core/PanoImage.h"
#include "core/Pixel.h"
#include "render/Projection.h"
#include "render/Renderer.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace kvl {

namespace {

constexpr double kPi = 3.141592653589793;
constexpr double kDegToRad = kPi / 180.0;
// Narrower image sets get no crop of their own.
constexpr double kMinCropSpan = 0.1;
// A map with a side below this gives no useful crop.
constexpr int kMinMapSide = 4;
// A section this close to a full turn is closed: its columns wrap.
constexpr double kClosedTolerance = 0.0001;
// The cut stops once the strips cut last, together at least this share of
// the map, held less than kCleanShare of it uncovered...
constexpr double kRecentCutShare = 0.1;
constexpr double kCleanShare = 0.01;
// ...or once the window is down to this share of the map, or has lost a
// quarter of the covered pixels.
constexpr double kMinAreaShare = 0.3;
constexpr double kMinCoveredShare = 0.75;
// The straightened view's field of view before the re-projection's limits.
constexpr double kStraightenFov = 90.0;

// Marks every map pixel covered that a source maps onto, unless the nearest
// source pixel is one without data. A position outside the source's frame
// is taken as the projection gives it: covered (panoramic sources can come
// back a full turn off).
class CoverageWriter : public ZTRenderer::ILineWriters {
public:
    CoverageWriter(std::vector<uint8_t>& map, int width, const std::vector<ZTRenderer::SourceGeometry>& sources)
        : map(map), width(width)
    {
        for (const auto& s : sources) images.push_back(s.image ? s.image->imageFor(s.size) : nullptr);
    }
    void writeLine(int image, int y, int x0, int x1, _t2DR* coords) override
    {
        const PanoImage* source = image >= 0 && size_t(image) < images.size() ? images[size_t(image)] : nullptr;
        if (!source) return;
        uint8_t* row = map.data() + size_t(y) * size_t(width);
        for (int x = x0; x < x1; ++x)
            if (coords[x].x > -1.0 && hasData(*source, coords[x].x, coords[x].y)) row[x] = 1;
    }
    void stripeFinished(int) override {}

private:
    // Pixel centres sit at integer positions.
    static bool hasData(const PanoImage& source, double fx, double fy)
    {
        const long x = std::lround(fx), y = std::lround(fy);
        if (x < 0 || y < 0 || x >= source.width || y >= source.height) return true;
        if (!source.rows || !source.hasMemory()) return true; // pixels not at hand: the frame counts
        switch (source.pixelType) {
        case pxBGRA8: return isValid(source.line<pixel8>(int(y))[x]);
        case pxBGRA16: return isValid(source.line<pixel16>(int(y))[x]);
        case pxBGRA16S: return isValid(source.line<pixel16s>(int(y))[x]);
        case pxBGRAHalf: return isValid(source.line<pixelHalf>(int(y))[x]);
        case pxBGRAFloat: return isValid(source.line<pixelFloat>(int(y))[x]);
        default: return true; // no alpha: every pixel holds data
        }
    }

    std::vector<uint8_t>& map;
    int width;
    std::vector<const PanoImage*> images;
};

// One edge of the crop window.
enum Edge { edgeLeft = 0, edgeRight = 1, edgeTop = 2, edgeBottom = 3 };

struct CutStrip {
    double size, covered, uncovered; // shares of the whole map
};

} // namespace

bool coverageMapSize(double span, double extent, int& width, int& height)
{
    width = height = 0;
    if (!(span > 0.0) || !(extent >= 0.0)) return false;
    double px = std::max(kCropPixelsPerTurn * span / 360.0, 1.0);
    double py = std::max(extent * px / span, 1.0);
    if (px < kCropMinMapSide) {
        py = py * kCropMinMapSide / px;
        px = kCropMinMapSide;
    }
    if (py < kCropMinMapSide) {
        px = px * kCropMinMapSide / py;
        py = kCropMinMapSide;
    }
    width = int(px);
    height = int(py);
    return width >= kMinMapSide && height >= kMinMapSide;
}

void apply_horz_procfunc(int done, int total)
{
    if (panoInterface.setProgress) panoInterface.setProgress(done, total);
}

bool PanoramaOrientation::applyPanoramaStraightenHorizon(InputImage* image, const _tFOVSection& section,
                                                         tTransformType type, tInputSize)
{
    PanoImage* source = image ? image->imageFor(inputWork) : nullptr;
    if (!reprojection || !source || source->width <= 0 || source->height <= 0) return false;

    // 1. The section in radians.
    const _tFOVSection radians{section.panLeft * kDegToRad, section.panRight * kDegToRad,
                               section.tiltTop * kDegToRad, section.tiltBottom * kDegToRad};
    const double span = radians.panRight - radians.panLeft;
    if (!(span > 0.0)) return false;

    // 3.-6. A view of the whole panorama in its own projection and size,
    // turned by the image's angles.
    PanoramaView view;
    view.width = source->width;
    view.height = source->height;
    double minFov = 1.0, maxFov = 160.0;
    reprojection->fieldOfViewLimits(minFov, maxFov);
    if (minFov <= kStraightenFov)
        view.fov = std::max(std::min(maxFov, kStraightenFov), minFov);
    else
        view.fov = std::min(minFov, maxFov);
    const double pixelsPerRadian = source->width / span;
    const int halfWidth = view.width / 2;
    view.scale = std::tan(view.fov * kDegToRad / 2.0) * pixelsPerRadian / (halfWidth > 0 ? halfWidth : 1);
    view.type = type;
    const tImageDimension dim = makeImageDimension(source->width, source->height);
    view.rotation = image->projection.getImageMatrix(dim, 0.0, true);
    view.inverseRotation = image->projection.getInverseImageMatrix(dim, 0.0);
    view.interpolation = ipBicubic;

    // 7., 8. Render and take the pixels.
    PanoImage* rendered = reprojection->renderView(*source, radians, type, view, apply_horz_procfunc);
    if (!rendered) return false;
    source->transferPixelData(rendered);
    delete rendered;
    return true;
}

void PanoramaOrientation::calcCrop(_tFOVSection& out, int limit, bool coverage)
{
    // 1. The start section.
    const double tiltLimit = limit ? kCylindricalTiltLimit : 90.0;
    const _tFOVSection start{0.0, 360.0, -tiltLimit, tiltLimit};
    out = start;
    std::vector<InputImage*> members;
    if (images)
        for (InputImage* image : *images)
            if (image) members.push_back(image);

    // 2. Without coverage: the images' bounding box.
    if (!coverage) {
        _tFOVSection w = start;
        Renderer::getValidSection(members, inputWork, &w);
        out = w;
        return;
    }

    // 3. The box the sources cover.
    std::vector<ZTRenderer::SourceGeometry> sources;
    for (InputImage* image : members) sources.push_back({image, inputWork});
    _tFOVSection box{0.0, 360.0, -90.0, 90.0};
    Renderer::getValidSection(sources, &box);
    const double wd = box.panRight - box.panLeft;
    const double hd = box.tiltBottom - box.tiltTop;
    if (!(wd >= kMinCropSpan) || !(hd > 0.0)) return;

    // 4. The map's size.
    int w = 0, h = 0;
    if (!coverageMapSize(wd, hd, w, h)) return;

    // 5., 6. Render the coverage over the box.
    const _tFOVSection render = box;
    std::vector<uint8_t> map(size_t(w) * size_t(h), 0);
    CoverageWriter writer(map, w, sources);
    Renderer::projectImages(sources, &writer, makeImageDimension(w, h), nullptr, &render, kTransformSpherical, {},
                            nullptr);

    // 7. Erode by one pixel.
    const bool closed = std::fabs(wd - 360.0) < kClosedTolerance;
    const std::vector<uint8_t> copy = map;
    auto at = [&](int x, int y) { return copy[size_t(y) * size_t(w) + size_t(x)]; };
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t& pixel = map[size_t(y) * size_t(w) + size_t(x)];
            if (!closed && (x == 0 || x == w - 1)) {
                pixel = 0;
                continue;
            }
            bool all = true;
            for (int dy = -1; dy <= 1 && all; ++dy) {
                const int yy = y + dy;
                if (yy < 0 || yy >= h) continue;
                for (int dx = -1; dx <= 1 && all; ++dx) {
                    const int xx = (x + dx + w) % w; // inner columns never wrap unless closed
                    all = at(xx, yy) != 0;
                }
            }
            pixel = all ? 1 : 0;
        }

    // 8. Counts.
    const double total = double(w) * double(h);
    double covered0 = 0.0;
    for (uint8_t c : map) covered0 += c;
    if (covered0 == 0.0) {
        out = render;
        return;
    }

    // 9. Cut the window edge by edge.
    int left = 0, right = w - 1, top = 0, bottom = h - 1;
    double area = total, coveredLeft = covered0;
    std::vector<CutStrip> history;
    auto column = [&](int x, double& n, double& cov) {
        n = bottom - top + 1;
        cov = 0.0;
        for (int y = top; y <= bottom; ++y) cov += map[size_t(y) * size_t(w) + size_t(x)];
    };
    auto row = [&](int y, double& n, double& cov) {
        n = right - left + 1;
        cov = 0.0;
        const uint8_t* line = map.data() + size_t(y) * size_t(w);
        for (int x = left; x <= right; ++x) cov += line[x];
    };
    for (;;) {
        double n[4], cov[4], share[4];
        column(left, n[edgeLeft], cov[edgeLeft]);
        column(right, n[edgeRight], cov[edgeRight]);
        row(top, n[edgeTop], cov[edgeTop]);
        row(bottom, n[edgeBottom], cov[edgeBottom]);
        for (int e = 0; e < 4; ++e) share[e] = (n[e] - cov[e]) / n[e];
        if (closed) share[edgeLeft] = share[edgeRight] = 0.0;
        int pick = edgeLeft;
        for (int e = 1; e < 4; ++e)
            if (share[e] > share[pick]) pick = e;
        if (share[pick] == 0.0) break;

        history.push_back({n[pick] / total, cov[pick] / total, (n[pick] - cov[pick]) / total});
        double size = 0.0, uncovered = 0.0;
        for (auto it = history.rbegin(); it != history.rend() && size < kRecentCutShare; ++it) {
            size += it->size;
            uncovered += it->uncovered;
        }
        if (size >= kRecentCutShare && uncovered > 0.0 && uncovered < kCleanShare) break;

        if (pick == edgeLeft || pick == edgeRight) {
            if (right - left <= 2) break;
            (pick == edgeLeft ? left : right) += pick == edgeLeft ? 1 : -1;
        } else {
            if (bottom - top <= 2) break;
            (pick == edgeTop ? top : bottom) += pick == edgeTop ? 1 : -1;
        }
        area -= n[pick];
        if (area <= kMinAreaShare * total) break;
        coveredLeft -= cov[pick];
        if (!(coveredLeft > kMinCoveredShare * covered0)) break;
    }

    // 10., 11. Back to degrees.
    const double dx = wd / w, dy = hd / h;
    out.panLeft = box.panLeft + left * dx;
    out.panRight = box.panRight - (w - 1 - right) * dx;
    out.tiltTop = render.tiltTop + top * dy;
    out.tiltBottom = render.tiltBottom - (h - 1 - bottom) * dy;
    if (limit) {
        out.tiltTop = std::max(out.tiltTop, -kCylindricalTiltLimit);
        out.tiltBottom = std::min(out.tiltBottom, kCylindricalTiltLimit);
    }
}

} // namespace kvl
