#include "singlerow/PanoramaRecalc.h"

#include "core/ImageData.h"
#include "core/PanoImage.h"
#include "core/Pixel.h"
#include "singlerow/Overlap.h"
#include "singlerow/SRPlaneProjection.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace kvl::singlerow {

namespace {

constexpr uint32_t kNoData8 = 0xFFFFFFFFu;
constexpr uint64_t kNoData16 = ~uint64_t(0);

// A zeroed field filled with one side of an overlap's displacements.
timageMem* fieldOf(Overlap* o, bool leftSide)
{
    if (!o || o->width <= 0 || o->height <= 0)
        return nullptr;
    return o->displacementField(leftSide).release();
}

// The field value at overlap point (ix, iy) with fractions (fx, fy); false
// when the point is not inside the overlap (its last column and row count
// as outside, so that the lower-right neighbours always exist).
bool fieldAt(const timageMem* f, const Overlap* o, int ix, int iy, float fx, float fy, bool interpolate, float& dx,
             float& dy)
{
    if (!f || !o || ix < 0 || iy < 0 || ix >= o->width - 1 || iy >= o->height - 1)
        return false;
    const float* r0 = reinterpret_cast<const float*>(f->rows[iy]) + 2 * ix;
    if (!interpolate) {
        dx = r0[0];
        dy = r0[1];
        return true;
    }
    const float* r1 = reinterpret_cast<const float*>(f->rows[iy + 1]) + 2 * ix;
    for (int c = 0; c < 2; ++c) {
        const float top = r0[c] + (r0[2 + c] - r0[c]) * fx;
        const float bottom = r1[c] + (r1[2 + c] - r1[c]) * fx;
        (c ? dy : dx) = top + (bottom - top) * fy;
    }
    return true;
}

} // namespace

void getDetailsCoord(const _lrInfo* info, double x, double y, double* outX, double* outY, double scale)
{
    const double X = x * scale, Y = y * scale;
    const int ix = int(X), iy = int(Y);
    const bool interpolate = scale != 1.0;
    const float fx = float(X - ix), fy = float(Y - iy);
    float dx = 0, dy = 0;
    bool found = false;
    if (const Overlap* l = info->leftOverlap) {
        const int v = l->right->srState.overlapY;
        found = fieldAt(info->leftField, l, ix, iy + std::min(v, 0), fx, fy, interpolate, dx, dy);
    }
    if (!found)
        if (const Overlap* r = info->rightOverlap) {
            const int ov = r->right->srState.overlapX, v = r->right->srState.overlapY;
            found = fieldAt(info->rightField, r, ix + ov - r->left->width, iy - std::max(v, 0), fx, fy, interpolate,
                            dx, dy);
        }
    if (!found) {
        *outX = X / scale;
        *outY = Y / scale;
        return;
    }
    *outX += interpolate ? dx / scale : dx;
    *outY += interpolate ? dy / scale : dy;
}

int PanoramaRecalc::fullResolution(int workingColumns) const
{
    return int(workingColumns / scale_ + 0.5);
}

PanoramaRecalc::PanoramaRecalc(RewarpDocument& document) : panorama(&document) {}

PanoramaRecalc::~PanoramaRecalc()
{
    if (record)
        exit_rewarp(record);
    delete leftField;
    delete rightField;
}

_wpd_record* PanoramaRecalc::init_rewarp(int index, tInterpolationMode interpolation)
{
    RewarpPhoto photo;
    if (!panorama->prepareRewarp(index, photo) || !photo.source)
        return nullptr;
    scale_ = panorama->previewScale() > 0 ? panorama->previewScale() : 1.0;
    document_ = panorama->isDocument();
    delete leftField;
    delete rightField;
    leftField = rightField = nullptr;
    leftOverlap = index >= 1 ? panorama->overlapAt(index - 1) : nullptr;
    rightOverlap = panorama->overlapAt(index);
    leftField = fieldOf(leftOverlap, false);
    rightField = fieldOf(rightOverlap, true);

    source = photo.source.release();
    projection = photo.projection.release();
    auto* r = new _wpd_record;
    r->placement = photo.placement;
    r->panorama = panorama;
    r->fullWidth = int(photo.workWidth / scale_ + 0.5);
    r->height = source->height;
    r->projection = projection;
    r->source = source;
    r->interpolation = interpolation;
    r->projectedWidth = projection ? projection->warpedWidth() : source->width;
    r->recalc = this;
    record = r;
    return r;
}

bool PanoramaRecalc::warpedPoint(double x, double y, double& e, double& oy) const
{
    if (!record || x < 0)
        return false;
    // The crops were cut from the working copy; x counts full-resolution columns.
    const int c = record->placement ? fullResolution(record->placement->srState.cropLeft) : 0;
    const int rc = record->placement ? fullResolution(record->placement->srState.cropRight) : 0;
    const double limit = document_ ? source->width : record->projectedWidth;
    if (c + x > limit - rc)
        return false;
    double ox = x;
    oy = y;
    getDetailsCoord(this, x, y, &ox, &oy, scale_);
    e = c + ox;
    return true;
}

template <class PX>
bool PanoramaRecalc::sample(double x, double y, PX& out, double& px, double& py) const
{
    double e, oy;
    if (!warpedPoint(x, y, e, oy))
        return false;
    // The kernel goes with the call: the render's workers sample the same
    // source at once.
    // A document's piece is sampled where it lies unless it was turned onto
    // the page (then its projection places it).
    if (!projection || (document_ && !projection->flat())) {
        px = e;
        py = oy;
    } else {
        if (e < 0 || e >= record->projectedWidth)
            return false;
        projection->getPixel(e, oy, &px, &py);
    }
    source->remapPixelWith<PX>(record->interpolation, px, py, out);
    return true;
}

uint32_t PanoramaRecalc::rewarp_pixel(double x, double y) const
{
    pixel8 p;
    double px, py;
    if (!source || source->bytesPerPixel != 4 || !sample(x, y, p, px, py))
        return kNoData8;
    uint32_t v;
    std::memcpy(&v, p.c, 4);
    return document_ || !projection ? v : projection->applyVignetting(v, px, py);
}

uint64_t PanoramaRecalc::rewarp_pixel_16(double x, double y) const
{
    pixel16 p;
    double px, py;
    if (!source || source->bytesPerPixel != 8 || !sample(x, y, p, px, py))
        return kNoData16;
    uint64_t v;
    std::memcpy(&v, p.c, 8);
    return document_ || !projection ? v : projection->applyVignetting_16(v, px, py);
}

void PanoramaRecalc::exit_rewarp(_wpd_record* r)
{
    delete leftField;
    delete rightField;
    leftField = rightField = nullptr;
    delete projection;
    projection = nullptr;
    delete source;
    source = nullptr;
    if (r == record)
        record = nullptr;
    delete r;
}

} // namespace kvl::singlerow
