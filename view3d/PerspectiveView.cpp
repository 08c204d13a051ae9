// The perspective view of a multi-row document (view mode 1): the images
// rendered for the camera at the centre of the image sphere into a buffer
// that survives repaints while the camera, size, paint rectangle, blend flag
// and hovered image stay, then the outlines of the hovered and selected
// images, the image numbers and the sphere grid, drawn anew on every paint.
#include "view3d/Renderer3D.h"

#include "core/EditorColors.h"
#include "core/ImageDimension.h"
#include "core/PanoImage.h"
#include "docview/DisplayProps.h"
#include "imageio/ColorManagement.h"
#include "project/EditBackup.h"
#include "project/LayerImages.h"
#include "render/Mapper.h"
#include "render/RenderImage.h"
#include "render/RenderPath.h"
#include "view3d/Timer.h"

#include <QImage>
#include <QPainter>

#include <algorithm>
#include <climits>
#include <cmath>

namespace kvl {

namespace {

constexpr double kDeg = 3.141592653589793 / 180.0;
// Outline samples per image edge.
constexpr int kBandSamples = 12;
constexpr int kLayerBandSamples = 8;
// Grid points nearer than this to the camera plane are not drawn.
constexpr double kMinGridDepth = 0.01;

// Holds a screen coordinate within the range of a 32-bit int; dividing by a depth close to zero
// can give values far beyond it.
double clampInt(double v) { return std::clamp(v, -2147483647.0, 2147483647.0); }

// The image's focal length in pixels for a picture w pixels wide.
double focalOf(const InputImage* image, double w)
{
    const tImageProjection& p = image->projection;
    const int lens = p.distortion ? p.distortion->lensType : 0;
    const double fov = p.fov * kDeg;
    // Spherical images and lens types 3 and 4 spread the angle evenly over the width, the others
    // follow the tangent. At 1000 pixels and 90 degrees the first gives 1000 / 1.571 = 637, the
    // second 1000 / 2 = 500.
    const double d = p.projectionType == kTransformSpherical || lens == 3 || lens == 4 ? fov : 2.0 * std::tan(fov / 2);
    return d > 0 ? w / d : 0.0;
}

// A point of the image (pixels) in camera space, at the image's focal
// distance from the centre.
bool cameraPoint(const ZTRenderer::Mapper& toDirection, const tmatrix4x4& C, double F, double x, double y, tP4D& out)
{
    _t2DR p{x, y, 0.0};
    if (!toDirection.transform(p)) return false;
    const double len = std::sqrt(p.x * p.x + p.y * p.y + p.r * p.r);
    // Written as a negation so that a NaN length is refused too, not just a zero one.
    if (!(len > 0)) return false;
    // The direction is stretched to length F, so depths come out in image pixels and the camera's
    // near clip of 1 cuts off very little: with F = 500 a point passes up to about 89.9 degrees
    // from the view axis. With w at 0 the fourth column of C adds nothing, so a translation could
    // not shift the point.
    const tP4D world{p.x / len * F, p.y / len * F, p.r / len * F, 0.0};
    out = C * world;
    out.w = 1.0;
    return true;
}

} // namespace

// Works in two stages. The costly one fills buffer3D for the whole canvas and is skipped while its
// key is unchanged; the cheap one copies r out of the buffer and draws the overlays onto the
// canvas. Because overlays never enter the buffer, a selection change needs a repaint but no new
// rendering. r must lie inside the image and lineDrawer must already point at it, as render()
// arranges.
void Renderer3D::render3D(PanoramaMultiRow* document, DisplayProps* view, QImage* image, const _trect& r)
{
    const int W = image->width(), H = image->height();
    camera.viewWidth = W;
    camera.viewHeight = H;
    Timer::start_t = Timer::now();
    const int hover = view->hoverImage;
    // Image poses, pixels, layers and the edit mode are not compared, so a change to one of them
    // shows only after setInvalid() or a change of the key.
    const bool same = valid3D && cachedWidth == W && cachedHeight == H && cachedRect.left == r.left &&
                      cachedRect.top == r.top && cachedRect.right == r.right && cachedRect.bottom == r.bottom &&
                      cachedCamera[0] == camera.pitch && cachedCamera[1] == camera.yaw &&
                      cachedCamera[2] == camera.roll && cachedCamera[3] == camera.fov && cachedBlend == blend &&
                      cachedHover == hover;
    if (!same && W > 0 && H > 0) {
        buffer3D.assign(size_t(W) * size_t(H),
                        0xff000000u | (uint32_t(EditorColors::editor_background) & 0xffffffu));
        std::vector<RenderImage> sources;
        RenderImage::getRenderImages(document->panoramaList, sources, inputWork, false, false, ipNearest, nullptr);
        RenderInByteArray destination(W, H, 4 * W, reinterpret_cast<uint8_t*>(buffer3D.data()));
        tmapLineInfo info = whiteLineInfo(sources, &destination, blend ? blendAverage : blendFill);
        RenderPath path(sources, &destination, tmapLineType(0), stripeNone, &info);
        projection3D.update(ZTRenderer::sourceGeometries(sources), W, H, camera.getMapping(W, H, true),
                            camera.getViewMapping(W, H),
                            VirtualCamera::getCameraTransform(nullptr, camera.yaw * kDeg, camera.pitch * kDeg,
                                                              camera.roll * kDeg),
                            false, false);
        _trect all{0, 0, W, H};
        projection3D.map(all, &path, hover, !blend, nullptr, {}, nullptr);
        // Layers go into the same buffer after the images, so they lie on top and are cached with
        // them. They also reuse projection3D, which is why the images' map() has to be finished.
        if (editModeOf(view) == kEditGraphics && document->layers) render3DLayers(document, destination, W, H);
        valid3D = true;
        cachedWidth = W;
        cachedHeight = H;
        cachedHover = hover;
        cachedBlend = blend;
        cachedRect = r;
        cachedCamera[0] = camera.pitch;
        cachedCamera[1] = camera.yaw;
        cachedCamera[2] = camera.roll;
        cachedCamera[3] = camera.fov;
        ++renders3D;
    }
    if (buffer3D.size() == size_t(W) * size_t(H))
        for (int y = r.top; y < r.bottom; ++y) {
            const uint32_t* from = buffer3D.data() + size_t(y) * W;
            auto* to = reinterpret_cast<uint32_t*>(image->scanLine(y));
            for (int x = r.left; x < r.right; ++x) to[x] = from[x] | 0xff000000u;
        }
    // The display transform works on the copied pixels in the canvas, never on buffer3D, so a
    // repaint from the cache does not apply it twice. The overlays come later and keep their plain
    // colours.
    if (document->colorManagement && document->colorManagement->displayTransform)
        ColorManagement::applyDisplayTransform(document->colorManagement->displayTransform, image, r.left, r.top,
                                               r.right, r.bottom, true);

    const std::vector<InputImage*>& L = document->panoramaList;
    // hoverImage counts positions in the panorama list, not in document->images.
    if (hover >= 0 && size_t(hover) < L.size() && L[size_t(hover)])
        drawBand(L[size_t(hover)], inputWork, EditorColors::img_hover, false, W, H);
    for (InputImage* i : L)
        if (i && i->selected) drawBand(i, inputWork, selectionColour(), true, W, H);
    if (editModeOf(view) == kEditGraphics && document->layers) {
        std::vector<_LayerImage> layers;
        document->layers->getImageListCopy(&layers);
        const int hovered = document->layers->selected;
        if (hovered >= 0 && size_t(hovered) < layers.size())
            drawLayerImageBand(document, &layers[size_t(hovered)], EditorColors::img_hover, false, W, H);
        for (_LayerImage& layer : layers)
            if (layer.image && layer.image->selected) drawLayerImageBand(document, &layer, selectionColour(), true, W, H);
    }
    if (showImgNumber && !L.empty()) draw3DNumbers(document, image, W, H);
    if (view->showGrid) drawSphereGrid(W, H);
    Timer::stop_t = Timer::now();
}

// Gives each layer its own pass over what the buffer already holds, in list order, so a later
// layer covers an earlier one where they overlap.
void Renderer3D::render3DLayers(PanoramaMultiRow* document, RenderDestination& destination, int W, int H)
{
    std::vector<_LayerImage> layers;
    document->layers->getImageListCopy(&layers);
    for (_LayerImage& layer : layers) {
        if (!layer.image) continue;
        if (!layer.is3D) {
            render2DLayer(document, layer, destination, W, H);
            continue;
        }
        std::vector<RenderImage> sources;
        RenderImage::getRenderImages({layer.image}, sources, inputFull, false, false, ipNearest, nullptr);
        tmapLineInfo info = whiteLineInfo(sources, &destination, blendOver);
        RenderPath path(sources, &destination, tmapLineType(0), stripeNone, &info);
        // This replaces the input images' geometry in projection3D. Nothing has to be put back,
        // because render3D calls update() again before its next map().
        projection3D.update(ZTRenderer::sourceGeometries(sources), W, H, camera.getMapping(W, H, true),
                            camera.getViewMapping(W, H),
                            VirtualCamera::getCameraTransform(nullptr, camera.yaw * kDeg, camera.pitch * kDeg,
                                                              camera.roll * kDeg),
                            false, false);
        _trect all{0, 0, W, H};
        projection3D.map(all, &path, -1, true, nullptr, {}, nullptr);
    }
}

void Renderer3D::render2DLayer(PanoramaMultiRow* document, _LayerImage& layer, RenderDestination& destination,
                               int W, int H)
{
    const PanoImage* picture = layer.image->imageFor(inputFull);
    // viewWidth divides in the focal length below, so zero, negative and NaN widths stop here.
    if (buffer3D.empty() || !picture || picture->width < 1 || picture->height < 1 || !(layer.viewWidth > 0)) return;
    const double w = picture->width, h = picture->height;
    // The picture lies on the sphere as the flat view places it: viewWidth
    // of a turn wide, its centre at the longitude viewX of a turn and at the
    // latitude of viewY, turned by viewAngle; down the picture a spherical
    // view runs in latitude, a cylindrical one in its tangent, so the
    // picture and its outline (drawLayerImageBand) match.
    ZTRenderer::mappingTransform source;
    source.type = document->spherical ? kTransformSpherical : kTransformCylindrical;
    source.width = w;
    source.height = h;
    // A picture 1000 pixels wide with viewWidth 0.25 fills a quarter turn, 1.571 radians, which
    // gives 1000 / 1.571 = 637 pixels per radian.
    source.focal = w / (2 * 3.141592653589793 * layer.viewWidth); // pixels per radian
    source.tiltMin = layer.viewX * 2 * 3.141592653589793;            // centre pan
    source.tiltMax = LayerImages::latitudeOf(layer.viewY, document->spherical); // centre tilt
    source.panMin = 1.0 / source.focal;                              // radians per pixel
    source.imageRotation = layer.viewAngle;
    source.setLimits(document->spherical ? ZTRenderer::kSphericalViewRad : ZTRenderer::kCylindricalViewRad);
    source.setCommonDerived();
    // Forward (clipping): picture pixels into the camera's frame; inverse:
    // view directions, already turned into the world, into the picture.
    std::vector<ZTRenderer::mappingTransform> forward{source}, inverse{source};
    forward[0].matrix =
        VirtualCamera::getCameraTransform(nullptr, camera.yaw * kDeg, camera.pitch * kDeg, camera.roll * kDeg);
    std::vector<std::vector<_t2DR>> outlines(1);
    tImageProjection::getOutlineSamples(ZTRenderer::Projection::kOutlineSamplesPerEdge, outlines[0], picture->width,
                                        picture->height, layer.image->projection.distortion,
                                        &layer.image->projection.circularCrop);
    std::vector<RenderImage> sources;
    RenderImage::getRenderImages({layer.image}, sources, inputFull, false, false, ipNearest, nullptr);
    tmapLineInfo info = whiteLineInfo(sources, &destination, blendOver);
    RenderPath path(sources, &destination, linePlain, stripeNone, &info);
    ZTRenderer::Projection projection(false, 129, 65, 8);
    projection.update(1, outlines, forward, inverse, W, H, camera.getMapping(W, H, true), camera.getViewMapping(W, H),
                      false, false);
    _trect all{0, 0, W, H};
    projection.map(all, &path, -1, false, nullptr, {}, nullptr);
}

// Clips twice: in space before the division, since a point behind the camera would otherwise be
// mirrored into the picture, then on the canvas. The view size comes from the camera, which
// render3D sets before it draws an outline.
void Renderer3D::drawSegment(tP4D a, tP4D b, double fx, double fy, int colour, bool bold)
{
    if (!camera.clipLine3D(a, b)) return;
    const double Wc = camera.viewWidth, Hc = camera.viewHeight;
    auto project = [&](const tP4D& p) {
        if (p.z == 0) return _tpointd{-1, -1};
        // x * fx / z runs from -1 to 1 across the view and is stretched to 0..Wc. With Wc = 800, a
        // fov of 90 (fx = 1) and x = z / 2, the result is 0.5 * 400 + 400 = 600.
        return _tpointd{clampInt(p.x * fx / p.z * Wc / 2 + Wc / 2), clampInt(p.y * fy / p.z * Hc / 2 + Hc / 2)};
    };
    _tpointd pa = project(a), pb = project(b);
    if (!VirtualCamera::clipLine(pa, pb, camera.viewWidth, camera.viewHeight)) return;
    if (bold)
        lineDrawer->drawLine2(pa, pb, colour);
    else
        lineDrawer->drawLine(pa, pb, colour);
}

// Sends sample points of the image's border through its own projection and the camera, then joins
// neighbours with straight segments. The picture of the given size supplies both the pixel
// coordinates and the focal length, so they stay in one scale.
void Renderer3D::drawBand(InputImage* image, int size, int colour, bool bold, int W, int H)
{
    if (!image || W <= 0 || H <= 0) return;
    const PanoImage* picture = image->imageFor(tInputSize(size));
    if (!picture || picture->width < 1 || picture->height < 1) return;
    const int w = picture->width, h = picture->height;
    const double F = focalOf(image, w);
    if (!(F > 0)) return;
    const double t = std::tan(camera.fov * kDeg / 2);
    // fov is horizontal; the vertical factor follows from the aspect ratio so that pixels stay
    // square. At 800 x 600 and 90 degrees fx = 1 and fy = 1.333, and both axes give 400 pixels per
    // unit of x / z or y / z.
    const double fx = 1 / t, fy = 1 / (double(H) / W * t);
    const tmatrix4x4 C =
        VirtualCamera::getCameraTransform(nullptr, camera.yaw * kDeg, camera.pitch * kDeg, camera.roll * kDeg);
    const tImageDimension dim = makeImageDimension(w, h);
    const ZTRenderer::Mapper toDirection(false, image->projection.getMapping(dim), ZTRenderer::mappingTransform());
    std::vector<_t2DR> samples;
    tImageProjection::getOutlineSamples(kBandSamples, samples, w, h, image->projection.distortion,
                                        &image->projection.circularCrop);
    std::vector<tP4D> points;
    points.reserve(samples.size());
    for (const _t2DR& s : samples) {
        tP4D p;
        // A sample that has no direction is dropped, and its neighbours are then joined directly.
        if (cameraPoint(toDirection, C, F, s.x, s.y, p)) points.push_back(p);
    }
    // The modulo joins the last point to the first and so closes the outline.
    for (size_t i = 0; i < points.size(); ++i)
        drawSegment(points[i], points[(i + 1) % points.size()], fx, fy, colour, bold);
}

void Renderer3D::drawLayerImageBand(PanoramaMultiRow* document, _LayerImage* layer, int colour, bool bold, int W,
                                    int H)
{
    if (!layer || !layer->image || W <= 0 || H <= 0) return;
    if (layer->is3D) {
        drawBand(layer->image, inputFull, colour, bold, W, H);
        return;
    }
    // A layer placed by panorama coordinates: its picture's outline through
    // the placement the graphics tools use, at its own pixels per radian.
    const PanoImage* picture = layer->image->image;
    if (!picture || picture->width < 1 || picture->height < 1 || !(layer->viewWidth > 0)) return;
    // The same formula as the focal length in render2DLayer. It lengthens the directions to pixel
    // scale, so that the near clip treats them like the points of drawBand.
    const double radius = picture->width / (2 * 3.141592653589793 * layer->viewWidth);
    const double t = std::tan(camera.fov * kDeg / 2);
    const double fx = 1 / t, fy = 1 / (double(H) / W * t);
    std::vector<_t2DR> samples;
    tImageProjection::getOutlineSamples(kLayerBandSamples, samples, picture->width, picture->height,
                                        layer->image->projection.distortion, &layer->image->projection.circularCrop);
    std::vector<tP4D> points;
    for (const _t2DR& s : samples) {
        // The camera is handed in and no matrix is applied afterwards: the result is used as
        // camera space. The spherical flag must be the one render2DLayer used, or outline and
        // picture part.
        const tP4D d = LayerImages::get2DLayer3DCoord(camera, *layer, s.x, s.y, document->spherical);
        points.push_back({d.x * radius, d.y * radius, d.z * radius, 0.0});
    }
    for (size_t i = 0; i < points.size(); ++i)
        drawSegment(points[i], points[(i + 1) % points.size()], fx, fy, colour, bold);
}

// Projects each listed image's centre and puts a label there. Images without a work picture,
// without a focal length, outside the clip depths or with their centre off the canvas get none.
void Renderer3D::draw3DNumbers(PanoramaMultiRow* document, QImage* image, int W, int H)
{
    QPainter painter(image);
    const double t = std::tan(camera.fov * kDeg / 2);
    const tmatrix4x4 C =
        VirtualCamera::getCameraTransform(nullptr, camera.yaw * kDeg, camera.pitch * kDeg, camera.roll * kDeg);
    for (InputImage* i : document->panoramaList) {
        if (!i || !i->workImage) continue;
        const int w = i->workImage->width, h = i->workImage->height;
        const double F = focalOf(i, w);
        const tImageDimension dim = makeImageDimension(w, h);
        const ZTRenderer::Mapper toDirection(false, i->projection.getMapping(dim), ZTRenderer::mappingTransform());
        tP4D p;
        if (!(F > 0) || !cameraPoint(toDirection, C, F, w * 0.5, h * 0.5, p)) continue;
        if (!(p.z > camera.nearClip && p.z < camera.farClip)) continue;
        const double px = p.x / (p.z * t) * W / 2 + W / 2.0;
        const double py = p.y / (p.z * (double(H) / W) * t) * H / 2 + H / 2.0;
        if (!(px >= 0 && px < W && py >= 0 && py < H)) continue;
        // The label takes the position in document->images, not in the panorama list: with images
        // A, B, C and a list of C, A, the image C gets index 2. One missing from images gets -1.
        const auto it = std::find(document->images.begin(), document->images.end(), i);
        const int index = it == document->images.end() ? -1 : int(it - document->images.begin());
        const int x = int(px), y = int(py);
        thumbnails.drawImgNumLabel(&painter, lineDrawer.get(), {x - 10, y - 10, x + 10, y + 10}, index);
    }
}

// Turns the unit sphere's points into the camera frame once, then joins them into rings and
// meridians. drawSegment does not fit here: these depths are at most 1, the camera's near clip,
// whereas outline points are scaled to image pixels.
void Renderer3D::drawSphereGrid(int W, int H)
{
    const double t = std::tan(camera.fov * kDeg / 2);
    const tmatrix4x4 C =
        VirtualCamera::getCameraTransform(nullptr, camera.yaw * kDeg, camera.pitch * kDeg, camera.roll * kDeg);
    std::vector<tP4D> q(gridPoints.size());
    for (size_t k = 0; k < gridPoints.size(); ++k) q[k] = C * gridPoints[k];
    auto segment = [&](const tP4D& a, const tP4D& b, bool bold) {
        // A segment with one end behind or next to the camera plane is left out whole instead of
        // being shortened; segments span at most 6 degrees, so little is lost.
        if (a.z < kMinGridDepth || b.z < kMinGridDepth) return;
        auto project = [&](const tP4D& p) {
            if (p.z == 0) return _tpointd{-1, -1};
            return _tpointd{p.x / t / p.z * W / 2 + W / 2.0, p.y / ((double(H) / W) * t) / p.z * H / 2 + H / 2.0};
        };
        _tpointd pa = project(a), pb = project(b);
        if (!VirtualCamera::clipLine(pa, pb, W, H)) return;
        pa = {clampInt(pa.x), clampInt(pa.y)};
        pb = {clampInt(pb.x), clampInt(pb.y)};
        if ((pa.x < 0 && pb.x < 0) || (pa.y < 0 && pb.y < 0) || (pa.x >= W && pb.x >= W) || (pa.y >= H && pb.y >= H))
            return;
        if (bold)
            lineDrawer->drawLine2(pa, pb, EditorColors::grid);
        else
            lineDrawer->drawLine(pa, pb, EditorColors::grid);
    };
    const int points = gridSegments + 1;
    // With 30 rings the bold one is ring 15, at 15 * 6 = 90 degrees from the top: the horizon. The
    // last step joins point 60 to point 0, which coincide.
    for (int i = 0; i < gridRings; ++i)
        for (int j = 0; j <= gridSegments; ++j)
            segment(q[size_t(i * points + j)], q[size_t(i * points + (j + 1) % points)], i == gridRings / 2);
    // Meridians start at ring 1 and end at ring 29, that is from 6 to 174 degrees, so they do not
    // crowd together at the poles.
    for (int i = 1; i + 1 < gridRings; ++i)
        for (int j = 0; j <= gridSegments; ++j)
            segment(q[size_t(i * points + j)], q[size_t((i + 1) * points + j)], false);
}

} // namespace kvl
