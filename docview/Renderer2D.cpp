/*
 * Turns the window's scroll bars into a section of degrees and maps through it in both directions.
 * getCurrentViewSection does the arithmetic and viewSection feeds it the host's scroll values.
 * From there getMapping leads forward to outlines and cursors, while getAngleAt and getImageAt go
 * backward from a window point to angles and picture pixels. Drawing and hit tests agree only when
 * both get the same section and viewport size, and when no scrolling happens between them, since
 * the scroll values are read anew on each call. Layers that are not on the sphere bypass these
 * mappings and use FlatLayerPlacement.
 */
#include "docview/Renderer2D.h"

#include "core/HostInterface.h"
#include "core/ImageDimension.h"
#include "core/ImageProjection.h"
#include "core/PanoImage.h"
#include "docview/DisplayProps.h"
#include "docview/MDIChildWin.h"
#include "docview/PreviewRenderer.h"
#include "project/LayerImages.h"
#include "project/PanoramaBase.h"
#include "singlerow/PanoramaSingleRow.h"
#include "project/InputImage.h"
#include "render/Mapper.h"
#include "render/Renderer.h"

#include <algorithm>
#include <cmath>

namespace kvl {

namespace {

constexpr double kDeg = 3.141592653589793 / 180.0;
constexpr double kTwoPi = 2.0 * 3.141592653589793;
// Points per side of an image outline.
constexpr int kOutlineSamplesPerSide = 16;
// The host's resize cursors.
constexpr int kCursorSizeHorizontal = 4;
constexpr int kCursorSizeVertical = 5;
constexpr int kCursorSizeBackslash = 6;
constexpr int kCursorSizeSlash = 7;
// Start of the nearest-centre score: larger than any hit's.
constexpr double kNoScore = 1000.0;

// Fetches one scroll bar number. As used here, command 3 gives the content size and command 1 the
// scroll position, with horizontal 1 for columns and 0 for rows. Without a callback or a view the
// answer is 0, so callers must not divide by it unchecked.
int host(const DisplayProps* view, int horizontal, int command)
{
    if (!panoInterface.scrollBars || !view) return 0;
    return panoInterface.scrollBars(view->window ? view->window->hostHandle() : nullptr, horizontal, command, 0);
}

// Every type but the spherical one gets the cylindrical section, flat included. That section stops
// short of 90 degrees, where the tangent that places its rows grows without bound. The sections
// are static, so callers may keep the reference.
const _tFOVSection& defaultSection(tTransformType type)
{
    static const _tFOVSection spherical{0.0, 360.0, -90.0, 90.0};
    static const _tFOVSection cylindrical{0.0, 360.0, -70.0, 70.0};
    return type == kTransformSpherical ? spherical : cylindrical;
}

// Lets callers pass null for an output they do not want.
void store(double* p, double value)
{
    if (p) *p = value;
}

// A flat layer as the view draws it: centred on its screen position, its
// width a share of the view width, its height after the picture's aspect,
// turned by its angle about the centre.
class FlatLayerPlacement {
public:
    FlatLayerPlacement(PanoramaBase* panorama, const DisplayProps* view, const _LayerImage& layer, double w, double h,
                       int vw, int vh)
        : w_(w), h_(h)
    {
        // transform2DLayerToScreen writes into the layer it gets, so it works on a copy. The
        // results are shares of the viewport: viewWidth 0.5 in an 800-pixel view gives 400 pixels,
        // and a 4000 x 3000 picture then becomes 300 high. w must not be 0; the callers skip
        // pictures smaller than one pixel.
        _LayerImage screen = layer;
        PreviewRenderer::transform2DLayerToScreen(panorama, view, &screen, vw, vh);
        cx_ = screen.viewX * vw;
        cy_ = screen.viewY * vh;
        width_ = screen.viewWidth * vw;
        height_ = width_ * h / w;
        cos_ = std::cos(screen.viewAngle);
        sin_ = std::sin(screen.viewAngle);
    }
    // Picture pixel to window pixel.
    _t2DR toWindow(double px, double py) const
    {
        // Scales about the picture's centre first and turns afterwards, so pixel (w/2, h/2) lands
        // on (cx_, cy_) at any angle.
        const double dx = px * width_ / w_ - width_ / 2, dy = py * height_ / h_ - height_ / 2;
        return {cx_ + dx * cos_ - dy * sin_, cy_ + dx * sin_ + dy * cos_, 0.0};
    }
    // Window pixel to picture pixel; false for a layer of no size.
    bool toPicture(double x, double y, double& px, double& py) const
    {
        // Written as a negation so that NaN is rejected as well as zero; the divisions below need
        // both sizes positive.
        if (!(width_ > 0.0) || !(height_ > 0.0)) return false;
        const double dx = x - cx_, dy = y - cy_;
        // Undoes toWindow in reverse order: turns back by the opposite angle, then scales to
        // picture pixels. A change to one method needs the matching change in the other.
        px = (dx * cos_ + dy * sin_) * w_ / width_ + w_ / 2;
        py = (dy * cos_ - dx * sin_) * h_ / height_ + h_ / 2;
        return true;
    }

private:
    double w_, h_, cx_ = 0.0, cy_ = 0.0, width_ = 0.0, height_ = 0.0, cos_ = 1.0, sin_ = 0.0;
};

} // namespace

void Renderer2D::getCurrentViewSection(tTransformType type, int W, int H, int sx, int sy, int vw, int vh,
                                       _tFOVSection* out, const _tFOVSection* P)
{
    if (!out || !P) return;
    // An empty content counts as one pixel, which keeps the divisions below defined.
    const double w = W == 0 ? 1.0 : W, h = H == 0 ? 1.0 : H;
    const double width = P->panRight - P->panLeft;
    // Pan is linear in the columns: a content 1440 wide, scrolled to 360, in a 720-pixel viewport
    // shows 90 to 270 degrees of a full turn. A viewport wider than the content runs past
    // panRight.
    out->panLeft = sx / w * width + P->panLeft;
    out->panRight = (sx + vw) / w * width + P->panLeft;
    if (type == kTransformCylindrical) {
        // Rows follow the tangent of the tilt, at the width's pixels per radian.
        const double r = w / (width * kDeg);
        // The section's top as a row relative to the horizon, negative above it. With 3600 columns
        // for a full turn, r is about 573, so a top of -70 degrees lies at about -1574, and
        // scrolling down 1574 rows brings the horizon to the window's top. The content height
        // plays no part in this case.
        const double top = std::tan(P->tiltTop * kDeg) * r;
        out->tiltTop = std::atan((top + sy) / r) / kDeg;
        out->tiltBottom = std::atan((top + sy + vh) / r) / kDeg;
    } else {
        const double height = P->tiltBottom - P->tiltTop;
        out->tiltTop = sy / h * height + P->tiltTop;
        out->tiltBottom = (sy + vh) / h * height + P->tiltTop;
    }
}

_tFOVSection Renderer2D::placementSection(const PanoramaBase* panorama)
{
    // A null panorama fails the cast as well and gets the whole sphere.
    if (const auto* row = dynamic_cast<const singlerow::PanoramaSingleRow*>(panorama)) return row->shownSection();
    return {0.0, 360.0, -90.0, 90.0};
}

_tFOVSection Renderer2D::viewSection(tTransformType type, const DisplayProps* view, int vw, int vh,
                                     const _tFOVSection* section)
{
    const _tFOVSection& P = section ? *section : defaultSection(type);
    _tFOVSection s;
    getCurrentViewSection(type, host(view, 1, 3), host(view, 0, 3), host(view, 1, 1), host(view, 0, 1), vw, vh, &s,
                          &P);
    if (type == kTransformSpherical && vw > 0 && vh > 0) {
        // A spherical pixel must cover as many degrees down as across. With 90 degrees across a
        // 900 x 600 window, the bottom becomes the top plus 60, whatever the content height gave.
        // It may then lie beyond the panorama section, which is why getAngleAt tests tilts against
        // the section and not against this result.
        const double across = s.panRight - s.panLeft, down = s.tiltBottom - s.tiltTop;
        if (down == 0.0 || across / down != double(vw) / vh) s.tiltBottom = s.tiltTop + across * vh / vw;
    }
    return s;
}

ZTRenderer::mappingTransform Renderer2D::getMapping(tTransformType type, const DisplayProps* view, int vw, int vh)
{
    const _tFOVSection s = viewSection(type, view, vw, vh, &defaultSection(type));
    // A flat type borrows the cylindrical mapping here; the overload that takes a section passes
    // the type on unchanged.
    return Renderer::getMapping(vw, vh, &s, type == kTransformFlat ? kTransformCylindrical : type);
}

ZTRenderer::mappingTransform Renderer2D::getMapping(tTransformType type, const DisplayProps* view, int vw, int vh,
                                                    const _tFOVSection* section)
{
    const _tFOVSection s = viewSection(type, view, vw, vh, section);
    return Renderer::getMapping(vw, vh, &s, type);
}

void Renderer2D::drawGrid(tTransformType type, const DisplayProps* view, int colour, FlatViewLines* lines, int vw,
                          int vh, const _tFOVSection* section)
{
    if (!lines || vw < 1 || vh < 1) return;
    const bool spherical = type == kTransformSpherical;
    const _tFOVSection& P = section ? *section : defaultSection(type);
    _tFOVSection s;
    getCurrentViewSection(type, host(view, 1, 3), host(view, 0, 3), host(view, 1, 1), host(view, 0, 1), vw, vh, &s,
                          &P);
    const double t0 = s.tiltTop * kDeg, l = s.panLeft * kDeg, r = s.panRight * kDeg;
    double t1 = s.tiltBottom * kDeg;
    // Besides skipping an empty view, this keeps the ratio below from dividing by zero.
    if (t0 >= t1) return;
    const double dp = r - l;
    // The square-pixel rule of viewSection, repeated in radians. If the two differ, the spherical
    // grid no longer lies on the pictures.
    if (spherical && dp / (t1 - t0) != double(vw) / vh) t1 = t0 + dp / (double(vw) / vh);
    // Radians per window pixel, across and down. Dy serves the spherical rows only, since
    // cylindrical rows go through the tangent.
    const double D = dp / vw, Dy = (t1 - t0) / vh;
    const double tiltLimit = section ? section->tiltBottom * kDeg : (spherical ? 90.0 : 70.0) * kDeg;
    // Ends the tilt lines at the content's edge when the window is wider. With the default
    // section, a 400-pixel content in an 800-pixel window puts r at 720 degrees; the limit of 360
    // then gives an xEnd of 399.5.
    const double panLimit = section ? (section->panRight - section->panLeft) * kDeg : kTwoPi;
    // The window row of a tilt. Integers are pixel centres, so the window's top edge is at -0.5,
    // and that is what T equal to t0 gives.
    const auto row = [&](double T) {
        return spherical ? (T - t0) / Dy - 0.5 : std::tan(T) * vw / dp - 0.5 - std::tan(t0) * vw / dp;
    };

    // A tilt line every 6 degrees, the horizon thick.
    const double xEnd = (std::min(panLimit, r) - l) / D - 0.5;
    for (int k = 0; k <= 30; ++k) {
        const double T = (k * 6.0 - 90.0) * kDeg;
        if (T > std::min(tiltLimit, t1) || T < t0) continue;
        const double y = row(T);
        // A line exactly on the window's top edge falls at -0.5 and is left out.
        if (y < 0 || y >= vh) continue;
        const _tpointd a{-0.5, y}, b{xEnd, y};
        if (k == 15)
            lines->drawLine2(a, b, colour);
        else
            lines->drawLine(a, b, colour);
    }
    // A pan line every 6 degrees, the 180-degree line thick.
    const double yEnd = row(std::min(tiltLimit, t1));
    for (int k = 0; k <= 60; ++k) {
        // k counts absolute pans, while a is measured from the window's left edge: with the left
        // edge at 90 degrees, k 30 gives 90.
        const double a = k * 6.0 * kDeg - l;
        if (a > panLimit) continue;
        const double x = a / D - 0.5;
        if (x < 0 || x > vw) continue;
        const _tpointd p{x, -0.5}, q{x, yEnd};
        if (k == 30)
            lines->drawLine2(p, q, colour);
        else
            lines->drawLine(p, q, colour);
    }
}

void Renderer2D::getOutlinePath(tTransformType type, const _tFOVSection* section, const DisplayProps* view,
                                InputImage* image, int size, int vw, int vh, std::vector<_t2DR>& out)
{
    // Cleared before the checks, so an image without a picture leaves an empty path, which
    // drawBand takes as nothing to draw.
    out.clear();
    const PanoImage* object = image ? image->imageFor(tInputSize(size)) : nullptr;
    if (!object || object->width < 1 || object->height < 1) return;
    // The samples below are pixels of the picture in the chosen size, so the mapping must be built
    // from that same picture's dimensions.
    const tImageDimension dim = makeImageDimension(object->width, object->height);
    const ZTRenderer::mappingTransform from = image->projection.getMapping(dim);
    const ZTRenderer::mappingTransform to = getMapping(type, view, vw, vh, section);
    const ZTRenderer::Mapper mapper(false, from, to);
    tImageProjection::getOutlineSamples(kOutlineSamplesPerSide, out, object->width, object->height,
                                        image->projection.distortion, &image->projection.circularCrop);
    for (_t2DR& p : out) mapper.transform(p);
}

void Renderer2D::drawBand(tTransformType type, const _tFOVSection* section, const DisplayProps* view,
                          InputImage* image, int size, int colour, bool thick, FlatViewLines* lines, int vw, int vh,
                          std::vector<_t2DR>& scratch)
{
    if (!image || !lines) return;
    const int contentW = std::max(1, host(view, 1, 3));
    // A full turn spans only the content's width, so a narrow content lowers the seam limit: 600
    // columns in a 1000-pixel window give 300, where half the window would let shorter jumps
    // through.
    const int wmax = std::min(vw, contentW);
    const bool cylindrical = type == kTransformCylindrical;
    // The window row where the content ends: 1200 rows scrolled to 900 end at row 300.
    const double bottom = cylindrical ? host(view, 0, 3) - host(view, 0, 1) : 0.0;
    getOutlinePath(type, section, view, image, size, vw, vh, scratch);
    const size_t n = scratch.size();
    if (n < 2) return;
    for (size_t i = 0; i < n; ++i) {
        const _t2DR& p = scratch[i];
        // The modulo joins the last point to the first and closes the outline.
        const _t2DR& q = scratch[(i + 1) % n];
        // A segment wider than half the window runs across the seam.
        if (std::fabs(q.x - p.x) > wmax / 2) continue;
        if (cylindrical && (p.y > bottom || q.y > bottom)) continue;
        const _tpointd a{p.x, p.y}, b{q.x, q.y};
        if (thick)
            lines->drawLine2(a, b, colour);
        else
            lines->drawLine(a, b, colour);
    }
}

int Renderer2D::getSizeCursorType2D(const DisplayProps* view, double x, double y, InputImage* image, bool spherical,
                                    int vw, int vh)
{
    // The panorama serves only to place flat layers, so null is fine where there is no layer.
    return getSizeCursorType2D(nullptr, view, x, y, image, nullptr, spherical, vw, vh);
}

int Renderer2D::getSizeCursorType2D(PanoramaBase* panorama, const DisplayProps* view, double x, double y,
                                    InputImage* image, _LayerImage* layer, bool spherical, int vw, int vh)
{
    // Always the full-size picture, so x and y must be pixels of that size.
    const PanoImage* object = image ? image->imageFor(inputFull) : nullptr;
    if (!object || object->width < 1 || object->height < 1) return kCursorSizeHorizontal;
    const double w = object->width, h = object->height;
    // Distances to the nearest side edge (ex) and to the nearest of top and bottom (ey), as shares
    // of half the picture: 0 on the edge, 1 at the centre. In a 400 x 200 picture, point (200, 10)
    // gives ex 1 and ey 0.1, so the top edge is taken.
    const double ex = std::fabs((std::fabs(x - w / 2) - w / 2) / (w / 2));
    const double ey = std::fabs((std::fabs(y - h / 2) - h / 2) / (h / 2));
    const int ix = int(std::trunc(x + 0.5)), iy = int(std::trunc(y + 0.5));
    // The neighbour along the nearest edge, clockwise.
    int nx = ix, ny = iy;
    if (ey <= ex) {
        nx = y <= h / 2 ? ix + 1 : ix - 1; // top, bottom
    } else {
        ny = x <= w / 2 ? iy - 1 : iy + 1; // left, right
    }
    // Mapping two neighbouring pixels shows which way the edge runs in the window, with the
    // layer's turn or the projection included.
    _t2DR a{double(ix), double(iy), 0.0}, b{double(nx), double(ny), 0.0};
    if (layer && !layer->is3D) {
        const FlatLayerPlacement place(panorama, view, *layer, w, h, vw, vh);
        a = place.toWindow(a.x, a.y);
        b = place.toWindow(b.x, b.y);
    } else {
        const tTransformType type = spherical ? kTransformSpherical : kTransformCylindrical;
        const tImageDimension dim = makeImageDimension(object->width, object->height);
        const ZTRenderer::Mapper mapper(false, image->projection.getMapping(dim), getMapping(type, view, vw, vh));
        mapper.transform(a);
        mapper.transform(b);
    }
    double dx = b.x - a.x, dy = b.y - a.y;
    const double length = std::hypot(dx, dy);
    // Two pixels on the same window point give no direction to measure.
    if (length == 0.0) return kCursorSizeVertical;
    if (length > 1e-7) {
        dx /= length;
        dy /= length;
    }
    double angle = std::atan2(dy, dx) / kDeg;
    if (angle < 0) angle += 360.0;
    // The cursor stands across the edge: a level edge, at 0 or 180 degrees, is dragged up and
    // down. Rows grow downward, so 45 degrees runs to the lower right and takes the slash.
    if (angle < 22.5 || angle > 342.5) return kCursorSizeVertical;
    if (angle < 67.5) return kCursorSizeSlash;
    if (angle < 112.5) return kCursorSizeHorizontal;
    if (angle < 157.5) return kCursorSizeBackslash;
    if (angle < 202.5) return kCursorSizeVertical;
    if (angle < 247.5) return kCursorSizeSlash;
    if (angle < 292.5) return kCursorSizeHorizontal;
    if (angle < 337.5) return kCursorSizeBackslash;
    return ex < ey ? kCursorSizeHorizontal : kCursorSizeVertical;
}

int Renderer2D::getLayerImageAt2D(PanoramaBase* panorama, const DisplayProps* view, int x, int y, double* u,
                                  double* v, double* u2, double* v2, int vw, int vh)
{
    if (!panorama || !panorama->layers) return -1;
    std::vector<_LayerImage>& layers = panorama->layers->layers;
    int best = -1;
    double bestScore = kNoScore, bu = -1.0, bv = -1.0;

    // getImageAt works on input images, so the layers on the sphere are gathered here. Its result
    // is an index into this list, not into the layers, and has to be translated back.
    std::vector<InputImage*> sphere;
    for (const _LayerImage& layer : layers)
        if (layer.is3D && layer.image) sphere.push_back(layer.image);
    if (!sphere.empty()) {
        const bool spherical = panorama->options && panorama->options->config.spherical;
        const tTransformType type = spherical ? kTransformSpherical : kTransformCylindrical;
        _tFOVSection section = defaultSection(type);
        // placementSection would give other documents the whole sphere; they keep the type's
        // default, which ends at 70 degrees when cylindrical.
        if (dynamic_cast<singlerow::PanoramaSingleRow*>(panorama)) section = placementSection(panorama);
        double pu = -1.0, pv = -1.0, pu2 = -1.0, pv2 = -1.0;
        const int hit = getImageAt(sphere, inputFull, type, view, x, y, &pu, &pv, &pu2, &pv2, vw, vh, true, &section);
        if (hit >= 0) {
            InputImage* image = sphere[size_t(hit)];
            // When several sphere layers share one image, the first of them is reported.
            for (size_t k = 0; k < layers.size(); ++k)
                if (layers[k].is3D && layers[k].image == image) {
                    best = int(k);
                    break;
                }
            bu = pu;
            bv = pv;
            const PanoImage* p = image->imageFor(inputFull);
            if (image->selected || !p) {
                bestScore = -1.0; // nothing flat may win over it
            } else {
                // Measured against the full diagonal, exactly as in the flat loop below, so that
                // the two kinds compete fairly: 0 at the centre, 0.5 at a corner.
                bestScore = std::hypot(pu - p->width / 2.0, pv - p->height / 2.0) / std::hypot(p->width, p->height);
            }
        }
    }

    // A negative score stands for a selected layer and stops the loop, so the first selected flat
    // layer hit wins over those after it.
    for (size_t k = 0; k < layers.size() && bestScore >= 0.0; ++k) {
        const _LayerImage& layer = layers[k];
        const PanoImage* p = layer.image && !layer.is3D ? layer.image->imageFor(inputFull) : nullptr;
        if (!p || p->width < 1 || p->height < 1) continue;
        const double w = p->width, h = p->height;
        const FlatLayerPlacement place(panorama, view, layer, w, h, vw, vh);
        double px = 0.0, py = 0.0;
        if (!place.toPicture(x, y, px, py) || px < 0.0 || px >= w || py < 0.0 || py >= h) continue;
        const double score = layer.image->selected ? -1.0 : std::hypot(px - w / 2, py - h / 2) / std::hypot(w, h);
        // Strictly smaller, so on a tie the sphere hit or the earlier flat layer stays.
        if (score < bestScore) {
            best = int(k);
            bestScore = score;
            bu = px;
            bv = py;
        }
    }
    // Without a hit the outputs keep whatever the caller put in them.
    if (best >= 0) {
        store(u, bu);
        store(v, bv);
        store(u2, bu);
        store(v2, bv);
    }
    return best;
}

bool Renderer2D::getAngleAt(bool spherical, const DisplayProps* view, int x, int y, int vw, int vh, double* tilt,
                            double* pan, const _tFOVSection* section)
{
    store(tilt, 0.0);
    store(pan, 0.0);
    if (vw < 1 || vh < 1) return false;
    const tTransformType type = spherical ? kTransformSpherical : kTransformCylindrical;
    const _tFOVSection& P = section ? *section : defaultSection(type);
    const _tFOVSection s = viewSection(type, view, vw, vh, &P);
    // Takes the place that a picture's mapping has in getImageAt, so the inverse transform yields
    // a direction vector in x, y and r instead of a picture pixel.
    ZTRenderer::mappingTransform direction;
    direction.type = kTransformDirection;
    const ZTRenderer::mappingTransform target = Renderer::getInverseMapping(vw, vh, &s, type);
    _t2DR p{double(x), double(y), 0.0};
    if (!ZTRenderer::Mapper(true, direction, target).inverseTransform(p)) return false;
    const double dx = p.x, dy = p.y, dz = p.r;
    double yaw = 0.0, t = 0.0;
    // Straight up or down has no pan: yaw stays 0, which comes out as 90 degrees below. y grows
    // downward, so a positive dy means the lower pole.
    if (dz == 0.0 && dx == 0.0) {
        t = dy > 0 ? -90.0 * kDeg : 90.0 * kDeg;
    } else {
        if (dx != 0.0) {
            yaw = std::atan2(dz, dx);
            if (yaw < 0) yaw += kTwoPi;
        } else {
            yaw = dz > 0 ? 90.0 * kDeg : 270.0 * kDeg;
        }
        t = -std::atan2(dy, std::sqrt(dx * dx + dz * dz));
    }
    // yaw counts from the x axis, pan from the z axis towards x. Direction x 1, z 0 has yaw 0 and
    // pan 90; x -1, z 0 has yaw 180, which gives -90 and wraps to 270.
    double a = 90.0 * kDeg - yaw;
    if (a < 0) a += kTwoPi;
    // Stored before the range test, so a point outside the section still reports its angles along
    // with false.
    store(pan, a);
    store(tilt, t);
    if (a > kTwoPi) return false;
    // The section's tilts are degrees and grow downward.
    const double down = -t / kDeg;
    // A tilt of 80 degrees up becomes -80 here, above the cylindrical default's top of -70, and
    // fails.
    return down >= P.tiltTop && down <= P.tiltBottom;
}

int Renderer2D::getImageAt(std::vector<InputImage*>& list, int size, tTransformType type, const DisplayProps* view,
                           int x, int y, double* u, double* v, double* u2, double* v2, int vw, int vh,
                           bool preferSelected, const _tFOVSection* section)
{
    const auto none = [&]() {
        store(u, -1.0);
        store(v, -1.0);
        store(u2, -1.0);
        store(v2, -1.0);
        return -1;
    };
    if (list.empty() || vw < 1 || vh < 1) return none();
    const _tFOVSection& P = section ? *section : defaultSection(type);
    // getAngleAt knows only the spherical and cylindrical types, so flat skips the test. A point
    // outside the section returns without writing the outputs, so a caller that reads them sets
    // them beforehand, as getLayerImageAt2D does.
    if (type != kTransformFlat) {
        double tilt = 0.0, pan = 0.0;
        if (!getAngleAt(type == kTransformSpherical, view, x, y, vw, vh, &tilt, &pan, &P)) return -1;
    }
    const _tFOVSection s = viewSection(type, view, vw, vh, &P);
    const ZTRenderer::mappingTransform target = Renderer::getInverseMapping(vw, vh, &s, type);

    int best = -1;
    double bestScore = kNoScore;
    _t2DR bestLens{-1, -1, 0}, bestPlain{-1, -1, 0};
    // Runs from the end of the list, so equal scores go to the later image, and of several
    // selected images hit the last one is returned.
    for (int i = int(list.size()) - 1; i >= 0; --i) {
        InputImage* input = list[size_t(i)];
        const PanoImage* object = input ? input->imageFor(tInputSize(size)) : nullptr;
        if (!object || object->width < 1 || object->height < 1) continue;
        const tImageDimension dim = makeImageDimension(object->width, object->height);
        ZTRenderer::mappingTransform picture = input->projection.getInverseMapping(dim, 0.0, true);
        _t2DR lens{double(x), double(y), 0.0};
        if (!ZTRenderer::Mapper(true, picture, target).inverseTransform(lens)) continue;
        // The cast cuts towards zero, so a position of -0.4 still counts as column 0.
        const int px = int(lens.x), py = int(lens.y);
        if (px < 0 || px >= object->width || py < 0 || py >= object->height) continue;
        // Cleared in the local mapping, and only after the lens point is computed: the second
        // transform then finds the same window point without the lens. The lens point alone
        // decides whether the image is hit.
        picture.distortion = nullptr;
        _t2DR plain{double(x), double(y), 0.0};
        if (type == kTransformFlat)
            plain = lens;
        else
            ZTRenderer::Mapper(true, picture, target).inverseTransform(plain);
        // Returns at once, even if an image already visited had its centre nearer.
        if (preferSelected && input->selected) {
            store(u, lens.x);
            store(v, lens.y);
            store(u2, plain.x);
            store(v2, plain.y);
            return i;
        }
        // Relative to half the diagonal, so small and large pictures compare: 0 at the centre, 1
        // at a corner. In a 400 x 300 picture, point (300, 150) scores 100 / 250 = 0.4.
        const double hw = object->width / 2.0, hh = object->height / 2.0;
        const double score = std::hypot(lens.x - hw, lens.y - hh) / std::hypot(hw, hh);
        if (score < bestScore) {
            bestScore = score;
            best = i;
            bestLens = lens;
            bestPlain = plain;
        }
    }
    if (best < 0) return none();
    store(u, bestLens.x);
    store(v, bestLens.y);
    store(u2, bestPlain.x);
    store(v2, bestPlain.y);
    return best;
}

} // namespace kvl
