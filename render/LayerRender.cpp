/*
 * Draws layer images into a render destination and finds the layer under a pixel of a camera view.
 * A 2D layer is a rotated rectangle placed in fractions of the view; each destination pixel it may
 * touch is mapped back into the picture, sampled and blended. A 3D layer instead runs through the
 * projection and render path as a source list of one image. Layers are drawn in list order, so
 * later ones blend over earlier ones. The hit test asks the camera about 3D layers first, then
 * undoes the 2D placement, with selected layers taking precedence.
 */
#include "render/LayerRender.h"

#include "core/PanoImage.h"
#include "core/Pixel.h"
#include "core/PixelOps.h"
#include "project/InputImage.h"
#include "core/ImagePicking.h"
#include "render/Mapper.h"
#include "render/Projection.h"
#include "render/RenderImage.h"
#include "render/RenderPath.h"
#include "render/Renderer.h"

#include <algorithm>
#include <cmath>

namespace kvl {

namespace {

// The placement of a 2D layer in destination pixels.
struct Placement {
    double cx, cy;   // centre
    double sw, sh;   // drawn size
    double cosA, sinA;
};

// Samples of type S from the bound entry, laid over destination pixels of
// type D on rows [y0, y1] and columns [x0, x1].
template <class S, class D>
void draw2D(RenderImage& entry, RenderDestination* destination, const Placement& p, double iw, double ih, int x0,
            int x1, int y0, int y1)
{
    // The slot is filled by setInterpolator, so render2D has to call that before any drawing
    // starts.
    const RenderSampler<S> sample = entry.interpolators.slot<S>();
    for (int y = y0; y <= y1; ++y) {
        D* row = reinterpret_cast<D*>(destination->getLine(y, false));
        // A line that is not available is skipped, yet unlockLine still runs for it, keeping the
        // calls paired.
        if (row) {
            for (int x = x0; x <= x1; ++x) {
                const double dx = x - p.cx, dy = y - p.cy;
                // Undoes the rotation about the centre, then scales to picture pixels. With no
                // rotation, centre 100, drawn width 200 and picture width 400, column 150 gives 50
                // * 400 / 200 + 200 = 300.
                const double u = (p.cosA * dx + p.sinA * dy) * iw / p.sw + iw / 2.0;
                const double v = (p.cosA * dy - p.sinA * dx) * ih / p.sh + ih / 2.0;
                S s;
                // Marked as no data first, so a position for which the sampler writes nothing does
                // not blend leftover content.
                setInvalid(s);
                (entry.*sample)(u, v, s);
                alphaBlend(s, row[x]);
            }
        }
        destination->unlockLine(y);
    }
}

// Second half of the type dispatch: render2D fixes the source type S, this picks the destination
// type, and draw2D is compiled for each pair so the pixel loop needs no type switch.
template <class S>
void draw2DInto(RenderImage& entry, RenderDestination* destination, const Placement& p, double iw, double ih,
                int x0, int x1, int y0, int y1)
{
    switch (destination->pixelType()) {
    case pxBGRA8: draw2D<S, pixel8>(entry, destination, p, iw, ih, x0, x1, y0, y1); break;
    case pxBGRA16:
    case pxBGRA16S: draw2D<S, pixel16>(entry, destination, p, iw, ih, x0, x1, y0, y1); break;
    case pxBGRAHalf: draw2D<S, pixelHalf>(entry, destination, p, iw, ih, x0, x1, y0, y1); break;
    case pxBGRAFloat: draw2D<S, pixelFloat>(entry, destination, p, iw, ih, x0, x1, y0, y1); break;
    default: break; // no other destination takes layers
    }
}

void render2D(RenderDestination* destination, tInterpolationMode mode, int W, int H, const _LayerImage& layer,
              bool useRenderSet, const _trect& clip)
{
    PanoImage* picture = layer.image->image;
    if (!picture || picture->width < 1 || picture->height < 1)
        return;
    // X is a fraction of the destination width and Y of its height, while S is a fraction of the
    // width alone; the drawn height follows from the picture's proportions. With W = 1000, S = 0.2
    // and a 400 x 300 picture, the layer covers 200 x 150 pixels.
    const double X = useRenderSet ? layer.renderX : layer.viewX;
    const double Y = useRenderSet ? layer.renderY : layer.viewY;
    const double S = useRenderSet ? layer.renderWidth : layer.viewWidth;
    const double A = useRenderSet ? layer.renderAngle : layer.viewAngle;
    const double iw = picture->width, ih = picture->height;
    Placement p{X * W, Y * H, S * W, S * W * ih / iw, std::cos(A), std::sin(A)};
    // draw2D divides by both sizes. Written as negated comparisons, the tests also reject NaN.
    if (!(p.sw > 0.0) || !(p.sh > 0.0))
        return;

    // The rotated rectangle's corners bound the pixels to touch.
    double minX = p.cx, maxX = p.cx, minY = p.cy, maxY = p.cy;
    for (double a : {-p.sw / 2.0, p.sw / 2.0})
        for (double b : {-p.sh / 2.0, p.sh / 2.0}) {
            // Forward rotation, the exact inverse of the one in draw2D; the two must change
            // together or the bounds no longer enclose the drawn pixels.
            const double x = p.cx + p.cosA * a - p.sinA * b;
            const double y = p.cy + p.sinA * a + p.cosA * b;
            minX = std::min(minX, x);
            maxX = std::max(maxX, x);
            minY = std::min(minY, y);
            maxY = std::max(maxY, y);
        }
    // Within the clip rectangle and the destination alike.
    const double left = std::max({double(clip.left), 0.0, std::min(double(W), minX)});
    const double right = std::min({double(clip.right) - 1.0, W - 1.0, std::max(-1.0, maxX)});
    const double top = std::max({double(clip.top), 0.0, std::min(double(H), minY)});
    const double bottom = std::min({double(clip.bottom) - 1.0, H - 1.0, std::max(-1.0, maxY)});
    // A layer wholly to the right gives left = W against a right of at most W - 1, and one wholly
    // to the left gives a negative right against a left of at least 0, so both stop here. The same
    // holds for rows.
    if (!(left <= right) || !(top <= bottom))
        return;
    // Nothing is negative at this point, so the conversion rounds down: 10.4 to 20.7 becomes
    // columns 10 to 20, both included.
    const int x0 = int(left), x1 = int(right), y0 = int(top), y1 = int(bottom);

    RenderImage entry;
    entry.inputImage = layer.image;
    entry.inputSize = inputFull;
    entry.imageData = picture;
    // The mode is written to the picture itself, not just to the temporary entry, so it stays set
    // after the call.
    picture->interpolationMode = mode;
    entry.setInterpolator(mode, false);
    switch (RenderPath::sourcePixelType(entry)) {
    case pxBGRA8: draw2DInto<pixel8>(entry, destination, p, iw, ih, x0, x1, y0, y1); break;
    case pxBGRA16: draw2DInto<pixel16>(entry, destination, p, iw, ih, x0, x1, y0, y1); break;
    case pxBGRAHalf: draw2DInto<pixelHalf>(entry, destination, p, iw, ih, x0, x1, y0, y1); break;
    case pxBGRAFloat: draw2DInto<pixelFloat>(entry, destination, p, iw, ih, x0, x1, y0, y1); break;
    default: break;
    }
}

// Covers the whole W x H area with bicubic alpha sampling, whatever clip rectangle and
// interpolation mode the caller gave renderLayer.
void render3D(RenderDestination* destination, int W, int H, const _LayerImage& layer, const _tFOVSection* section,
              tTransformType type, bool approximate)
{
    PanoImage* picture = layer.image->image;
    if (!picture)
        return;
    std::vector<RenderImage> sources(1);
    RenderImage& e = sources[0];
    e.inputImage = layer.image;
    e.inputSize = inputFull;
    e.imageData = picture;
    e.projection = &RenderImage::emptyProjection;
    picture->interpolationMode = ipBicubicAlpha;
    e.setInterpolator(ipBicubicAlpha, false);

    // The path receives references or pointers to sources and info, so both are declared before it
    // and outlive it.
    tmapLineInfo info = whiteLineInfo(sources, destination, blendOver);
    RenderPath path(sources, destination, lineCorrected, stripeNone, &info);

    const ZTRenderer::mappingTransform mapping = Renderer::getMapping(W, H, section, type);
    ZTRenderer::Projection projection(approximate, ZTRenderer::Projection::kTileWidth,
                                      ZTRenderer::Projection::kTileHeight, ZTRenderer::Projection::kStep);
    // The geometry has to be set by update before map can walk the area and feed the path.
    projection.update(ZTRenderer::sourceGeometries(sources), W, H, mapping, mapping, identity4x4(), false, false);
    _trect area{0, 0, W, H};
    projection.map(area, &path, -1, false, nullptr, {}, nullptr);
}

} // namespace

// The mode, the render set choice and the clip reach 2D layers only; section, type and approximate
// reach 3D layers only.
void LayerRender::renderLayer(RenderDestination* destination, tInterpolationMode mode, int width, int height,
                              const _LayerImage& layer, bool useRenderSet, const _tFOVSection* section,
                              tTransformType type, double, const _trect& clip, bool approximate)
{
    if (!destination || !layer.image || width < 1 || height < 1)
        return;
    if (layer.is3D)
        render3D(destination, width, height, layer, section, type, approximate);
    else
        render2D(destination, mode, width, height, layer, useRenderSet, clip);
}

void LayerRender::renderLayers(const std::vector<_LayerImage>& layers, RenderDestination* destination,
                               tInterpolationMode mode, int width, int height, bool useRenderSet,
                               const _tFOVSection* section, tTransformType type, double unused, const _trect& clip,
                               bool wrap, bool approximate, bool)
{
    for (const _LayerImage& layer : layers) {
        if (!layer.image)
            continue;
        renderLayer(destination, mode, width, height, layer, useRenderSet, section, type, unused, clip, approximate);
        // A 2D layer that crosses the left or right edge continues on the opposite one, so it is
        // drawn again a full width away. With width 1000, a layer 200 wide centred at 0.95 spans
        // 850 to 1050; the copy at -0.05 spans -150 to 50 and fills the first columns.
        if (wrap && !layer.is3D) {
            // One turn towards the other side.
            auto turned = [](double x) { return x < 0.5 ? x + 1.0 : x > 0.5 ? x - 1.0 : x; };
            _LayerImage other = layer;
            other.viewX = turned(layer.viewX);
            other.renderX = turned(layer.renderX);
            renderLayer(destination, mode, width, height, other, useRenderSet, section, type, unused, clip,
                        approximate);
        }
    }
}

namespace {

// Score of a miss: worse than any hit.
constexpr double kNoHitScore = 1000.0;

// Distance from the picture centre as a fraction of the diagonal, so pictures of different sizes
// compare fairly: 0 at the centre, 0.5 at a corner (250 / 500 for 400 x 300).
double centreScore(double u, double v, double iw, double ih)
{
    return std::hypot(u - iw / 2.0, v - ih / 2.0) / std::hypot(iw, ih);
}

void store(double* p, double value)
{
    if (p)
        *p = value;
}

} // namespace

// Returns an index into list.layers, or -1 with all outputs at -1.
int LayerRender::getImageAt3D(const LayerImages& list, const VirtualCamera& camera, int x, int y, double* u,
                              double* v, double* u2, double* v2, int width, int height, bool spherical, bool, bool,
                              double aspect)
{
    store(u, -1.0);
    store(v, -1.0);
    store(u2, -1.0);
    store(v2, -1.0);
    if (width < 1 || height < 1)
        return -1;
    int best = -1;
    double bestScore = kNoHitScore;

    // 1. The 3D layers, as the camera sees their pictures.
    std::vector<PickableImage> picks;
    // Translates a pick index back to a layer index, since skipped layers leave gaps: with 3D
    // layers at 1 and 3, pick 1 is layer 3. Both vectors must grow together.
    std::vector<int> pickLayer;
    for (size_t i = 0; i < list.layers.size(); ++i) {
        const _LayerImage& l = list.layers[i];
        if (!l.is3D || !l.image || !l.image->image)
            continue;
        picks.push_back(l.image->pickable(inputFull));
        pickLayer.push_back(int(i));
    }
    if (!picks.empty()) {
        double hu = -1, hv = -1, hu2 = -1, hv2 = -1;
        const int hit = camera.getImageAt(picks, x, y, &hu, &hv, &hu2, &hv2, width, height);
        if (hit >= 0) {
            const _LayerImage& l = list.layers[size_t(pickLayer[size_t(hit)])];
            store(u, hu);
            store(v, hv);
            store(u2, hu2);
            store(v2, hv2);
            // A selected 3D layer wins before any 2D layer is looked at. An unselected one only
            // sets the score that a 2D layer has to beat.
            if (l.image->selected)
                return pickLayer[size_t(hit)];
            best = pickLayer[size_t(hit)];
            bestScore = centreScore(hu, hv, l.image->image->width, l.image->image->height);
        }
    }

    // 2. The 2D layers, through their placement in the 2D view.
    const ZTRenderer::Mapper toDirection(true, ZTRenderer::mappingTransform(), camera.getViewMapping(width, height));
    _t2DR d{double(x), double(y), 0.0};
    // Turns the view pixel in d into a direction in place, with X, Y, Z in x, y, r.
    toDirection.inverseTransform(d);
    const double dx = d.x, dy = d.y, dz = d.r;
    double theta = std::atan2(dz, dx);
    double pan = ZTRenderer::kPi / 2.0 - theta;
    // Wraps pan into one turn from 0. For dx = -1, dz = 0, theta is pi and pan -pi/2, which
    // becomes 3 pi/2, so viewX is 0.75.
    pan -= 2.0 * ZTRenderer::kPi * std::floor(pan / (2.0 * ZTRenderer::kPi));
    const double down = std::atan2(dy, std::sqrt(dx * dx + dz * dz)); // latitude, positive downward
    const double viewX = pan / (2.0 * ZTRenderer::kPi);
    const double viewY = LayerImages::viewYOf(-down, spherical);
    for (size_t i = 0; i < list.layers.size(); ++i) {
        const _LayerImage& l = list.layers[i];
        if (l.is3D || !l.image || !l.image->image || !(l.viewWidth > 0.0))
            continue;
        const double iw = l.image->image->width, ih = l.image->image->height;
        double fx = viewX - l.viewX;
        // Takes the shorter way round the turn: a point at 0.98 and a layer at 0.02 differ by
        // 0.96, which becomes -0.04. This finds the wrapped part of a layer without testing a
        // second copy.
        fx -= std::round(fx);
        // Brings the vertical fraction into the unit of fx, fractions of the view width; the
        // rotation below would skew the picture if the units differed.
        const double fy = (viewY - l.viewY) * aspect;
        const double c = std::cos(l.viewAngle), s = std::sin(l.viewAngle);
        const double pu = (c * fx + s * fy) * iw / l.viewWidth + iw / 2.0;
        // Uses the width ratio for the vertical too, because the placement keeps the picture's
        // proportions.
        const double pv = (c * fy - s * fx) * iw / l.viewWidth + ih / 2.0;
        if (!(pu >= 0.0 && pu < iw && pv >= 0.0 && pv < ih))
            continue;
        const double score = centreScore(pu, pv, iw, ih);
        // The first selected 2D layer under the point ends the search, whatever the score so far.
        // Among unselected ones the lowest score wins, and a tie keeps the earlier hit.
        if (l.image->selected || score < bestScore) {
            best = int(i);
            bestScore = score;
            store(u, pu);
            store(v, pv);
            // No lens is applied to a 2D layer, so both positions are the same.
            store(u2, pu);
            store(v2, pv);
            if (l.image->selected)
                break;
        }
    }
    return best;
}

} // namespace kvl
