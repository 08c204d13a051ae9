#include "singlerow/PanoramaRecalc.h"

#include "core/ImageData.h"
#include "core/PanoImage.h"
#include "core/Pixel.h"
#include "core/ThreadPool.h"
#include "singlerow/Overlap.h"
#include "singlerow/SRPlaneProjection.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace kvl::singlerow {

namespace {

constexpr uint32_t kNoData8 = 0xFFFFFFFFu;
constexpr uint64_t kNoData16 = ~uint64_t(0);
// Photo positions beyond this are the projection's marks for "none".
constexpr double kFarOutside = 1e8;

// A zeroed field filled with one side of an overlap's displacements.
timageMem* fieldOf(Overlap* o, bool leftSide)
{
    if (!o || o->width <= 0 || o->height <= 0)
        return nullptr;
    return o->displacementField(leftSide).release();
}

// The field value at point (ix, iy) of a field of width x height with
// fractions (fx, fy); false when the point is not inside it (its last column
// and row count as outside, so that the lower-right neighbours always exist).
inline bool viewAt(const uint8_t* const* rows, int width, int height, int ix, int iy, float fx, float fy,
                   bool interpolate, float& dx, float& dy)
{
    if (!rows || ix < 0 || iy < 0 || ix >= width - 1 || iy >= height - 1)
        return false;
    const float* r0 = reinterpret_cast<const float*>(rows[iy]) + 2 * ix;
    if (!interpolate) {
        dx = r0[0];
        dy = r0[1];
        return true;
    }
    const float* r1 = reinterpret_cast<const float*>(rows[iy + 1]) + 2 * ix;
    for (int c = 0; c < 2; ++c) {
        const float top = r0[c] + (r0[2 + c] - r0[c]) * fx;
        const float bottom = r1[c] + (r1[2 + c] - r1[c]) * fx;
        (c ? dy : dx) = top + (bottom - top) * fy;
    }
    return true;
}

// The same at an overlap's point: its field, as wide and high as the overlap.
bool fieldAt(const timageMem* f, const Overlap* o, int ix, int iy, float fx, float fy, bool interpolate, float& dx,
             float& dy)
{
    return f && o && viewAt(f->rows, o->width, o->height, ix, iy, fx, fy, interpolate, dx, dy);
}

} // namespace

namespace {

inline void detailsCoord(const _lrInfo* info, double x, double y, double* outX, double* outY, double scale)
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

} // namespace

void getDetailsCoord(const _lrInfo* info, double x, double y, double* outX, double* outY, double scale)
{
    detailsCoord(info, x, y, outX, outY, scale);
}

int PanoramaRecalc::fullResolution(int workingColumns) const
{
    return int(workingColumns / scale_ + 0.5);
}

PanoramaRecalc::PanoramaRecalc(RewarpDocument& document) : panorama(&document) {}

PanoramaRecalc::~PanoramaRecalc()
{
    for (Ahead& a : ahead_)
        a.ready.wait();
    if (record)
        exit_rewarp(record);
    delete leftField;
    delete rightField;
}

_wpd_record* PanoramaRecalc::init_rewarp(int index, tInterpolationMode interpolation)
{
    Prepared ready;
    const auto ahead =
        std::find_if(ahead_.begin(), ahead_.end(), [index](const Ahead& a) { return a.index == index; });
    if (ahead != ahead_.end()) {
        ready = ahead->ready.get();
        ahead_.erase(ahead);
    } else {
        ready = prepare(*panorama, index);
    }
    RewarpPhoto& photo = ready.photo;
    if (!ready.ok || !photo.source)
        return nullptr;
    scale_ = panorama->previewScale() > 0 ? panorama->previewScale() : 1.0;
    document_ = panorama->isDocument();
    delete leftField;
    delete rightField;
    leftOverlap = index >= 1 ? panorama->overlapAt(index - 1) : nullptr;
    rightOverlap = panorama->overlapAt(index);
    leftField = ready.left.release();
    rightField = ready.right.release();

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
    // The crops and the usable width hold for every pixel of the photo.
    cropLeft_ = r->placement ? fullResolution(r->placement->srState.cropLeft) : 0;
    cropRight_ = r->placement ? fullResolution(r->placement->srState.cropRight) : 0;
    columnLimit_ = document_ ? source->width : r->projectedWidth;
    viewFields();
    buildLattice();
    return r;
}

void PanoramaRecalc::viewFields()
{
    leftView_ = rightView_ = FieldView();
    if (const Overlap* l = leftOverlap; l && leftField) {
        leftView_.rows = leftField->rows;
        leftView_.dy = std::min(l->right->srState.overlapY, 0);
        leftView_.width = l->width;
        leftView_.height = l->height;
    }
    if (const Overlap* r = rightOverlap; r && rightField) {
        const int ov = r->right->srState.overlapX, v = r->right->srState.overlapY;
        rightView_.rows = rightField->rows;
        rightView_.dx = ov - r->left->width;
        rightView_.dy = -std::max(v, 0);
        rightView_.width = r->width;
        rightView_.height = r->height;
    }
}

PanoramaRecalc::Prepared PanoramaRecalc::prepare(RewarpDocument& document, int index)
{
    Prepared r;
    r.ok = document.prepareRewarp(index, r.photo);
    if (r.ok && r.photo.source) {
        r.left.reset(fieldOf(index >= 1 ? document.overlapAt(index - 1) : nullptr, false));
        r.right.reset(fieldOf(document.overlapAt(index), true));
    }
    return r;
}

void PanoramaRecalc::prefetch(int index)
{
    if (!panorama->preparesAside(index))
        return; // prepared on the render's thread when its turn comes
    for (const Ahead& a : ahead_)
        if (a.index == index)
            return; // on its way already
    if (ahead_.size() >= kPhotosAhead) {
        ahead_.front().ready.wait();
        ahead_.pop_front();
    }
    RewarpDocument* document = panorama;
    ahead_.push_back({index, std::async(std::launch::async, [document, index] { return prepare(*document, index); })});
}

void PanoramaRecalc::buildLattice()
{
    lattice_.clear();
    latticeColumns_ = latticeRows_ = 0;
    if (document_ || !projection || !record || record->projectedWidth <= 0 || record->height <= 0)
        return;
    // The bilinear cell misses the projection by about step^2 / 8 times its
    // second derivative, some 2 / focal length in pixels at the edges of a
    // wide photo: the step is halved until that stays within a 200th of a
    // pixel (8 for photos of 4000 pixels and more, 2 for small ones).
    latticeStep_ = kLatticeStep;
    const double f = std::fabs(projection->focalPixels());
    while (latticeStep_ > 2 && latticeStep_ * latticeStep_ > 0.02 * f)
        latticeStep_ /= 2;
    // A power of two: multiplying by its inverse divides exactly.
    latticeInverse_ = 1.0 / latticeStep_;
    // One point past the last column and row, so that every warped pixel
    // lies inside a cell.
    latticeColumns_ = record->projectedWidth / latticeStep_ + 2;
    latticeRows_ = record->height / latticeStep_ + 2;
    lattice_.resize(size_t(latticeColumns_) * size_t(latticeRows_) * 2);
    const SRPlaneProjection* p = projection;
    double* points = lattice_.data();
    const int columns = latticeColumns_, step = latticeStep_;
    ComputeParallel::forBlocks(latticeRows_, idealThreadCount(), [p, points, columns, step](int j, void*) {
        double* out = points + size_t(j) * size_t(columns) * 2;
        for (int i = 0; i < columns; ++i, out += 2) {
            double px, py;
            p->getPixel(double(i) * step, double(j) * step, &px, &py);
            if (!(std::fabs(px) < kFarOutside && std::fabs(py) < kFarOutside))
                px = py = std::numeric_limits<double>::quiet_NaN();
            out[0] = px;
            out[1] = py;
        }
    });
}

bool PanoramaRecalc::latticePoint(double x, double y, double& px, double& py) const
{
    if (!(x >= 0 && y >= 0))
        return false;
    const double gx = x * latticeInverse_, gy = y * latticeInverse_;
    const int i = int(gx), j = int(gy);
    if (i + 1 >= latticeColumns_ || j + 1 >= latticeRows_)
        return false;
    const double fx = gx - i, fy = gy - j;
    const double* a = lattice_.data() + (size_t(j) * size_t(latticeColumns_) + size_t(i)) * 2;
    const double* b = a + size_t(latticeColumns_) * 2;
    const double topX = a[0] + (a[2] - a[0]) * fx, topY = a[1] + (a[3] - a[1]) * fx;
    const double bottomX = b[0] + (b[2] - b[0]) * fx, bottomY = b[1] + (b[3] - b[1]) * fx;
    px = topX + (bottomX - topX) * fy;
    py = topY + (bottomY - topY) * fy;
    // A cell with a corner outside the projection's reach (not a number)
    // is taken point by point.
    return std::isfinite(px) && std::isfinite(py);
}

bool PanoramaRecalc::sourcePoint(double x, double y, double& px, double& py) const
{
    if (!projection)
        return false;
    if (!latticePoint(x, y, px, py))
        projection->getPixel(x, y, &px, &py);
    return true;
}

bool PanoramaRecalc::warpedPoint(double x, double y, double& e, double& oy) const
{
    if (!record || x < 0)
        return false;
    // The crops were cut from the working copy; x counts full-resolution columns.
    const int c = cropLeft_;
    if (c + x > columnLimit_ - cropRight_)
        return false;
    double ox = x;
    oy = y;
    detailsCoord(this, x, y, &ox, &oy, scale_);
    e = c + ox;
    return true;
}

namespace {

// a / s and b / s: both quotients in one instruction where it can, each
// rounded as its own division.
inline void divideBoth(double a, double b, double s, double& qa, double& qb)
{
#if defined(__SSE2__)
    const __m128d q = _mm_div_pd(_mm_set_pd(b, a), _mm_set1_pd(s));
    qa = _mm_cvtsd_f64(q);
    qb = _mm_cvtsd_f64(_mm_unpackhi_pd(q, q));
#else
    qa = a / s;
    qb = b / s;
#endif
}

} // namespace

bool PanoramaRecalc::runWarpedPoint(double x, double y, double& e, double& oy) const
{
    if (x < 0)
        return false;
    const int c = cropLeft_;
    if (c + x > columnLimit_ - cropRight_)
        return false;
    const double scale = scale_;
    const double X = x * scale, Y = y * scale;
    const int ix = int(X), iy = int(Y);
    const bool interpolate = scale != 1.0;
    const float fx = float(X - ix), fy = float(Y - iy);
    float dx = 0, dy = 0;
    const FieldView &l = leftView_, &r = rightView_;
    const bool found = viewAt(l.rows, l.width, l.height, ix + l.dx, iy + l.dy, fx, fy, interpolate, dx, dy) ||
                       viewAt(r.rows, r.width, r.height, ix + r.dx, iy + r.dy, fx, fy, interpolate, dx, dy);
    double ox;
    if (!found) {
        divideBoth(X, Y, scale, ox, oy);
    } else if (interpolate) {
        double qx, qy;
        divideBoth(dx, dy, scale, qx, qy);
        ox = x + qx;
        oy = y + qy;
    } else {
        ox = x + double(dx);
        oy = y + double(dy);
    }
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
        sourcePoint(e, oy, px, py);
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

template <class PX, class V>
void PanoramaRecalc::run(double& x, double& y, double dx, double dy, int count, V* out) const
{
    constexpr V noData = V(~V(0));
    const int bytes = int(sizeof(V));
    if (!source || !record || source->bytesPerPixel != bytes) {
        for (int i = 0; i < count; ++i, x += dx, y += dy)
            out[i] = noData;
        return;
    }
    // The stages of rewarp_pixel one after the other over a few dozen
    // points: each loop stays small enough to keep its state in registers.
    constexpr int kChunk = 64;
    const bool projected = projection && !(document_ && !projection->flat());
    const bool vignetting = !document_ && projection;
    const int projectedWidth = record->projectedWidth;
    double e[kChunk], oy[kChunk], px[kChunk], py[kChunk];
    bool inside[kChunk];
    // The walk's position in locals: the stores into the chunk cannot move them.
    double wx = x, wy = y;
    for (int first = 0; first < count; first += kChunk) {
        const int n = std::min(kChunk, count - first);
        for (int i = 0; i < n; ++i, wx += dx, wy += dy)
            inside[i] = runWarpedPoint(wx, wy, e[i], oy[i]);
        if (projected) {
            for (int i = 0; i < n; ++i) {
                if (!inside[i])
                    continue;
                if (e[i] < 0 || e[i] >= projectedWidth) {
                    inside[i] = false;
                    continue;
                }
                if (!latticePoint(e[i], oy[i], px[i], py[i]))
                    projection->getPixel(e[i], oy[i], &px[i], &py[i]);
            }
        } else {
            for (int i = 0; i < n; ++i)
                if (inside[i]) {
                    px[i] = e[i];
                    py[i] = oy[i];
                }
        }
        V* o = out + first;
        PX samples[kChunk];
        source->remapPointsWith<PX>(record->interpolation, px, py, inside, n, samples);
        for (int i = 0; i < n; ++i) {
            if (inside[i])
                std::memcpy(&o[i], samples[i].c, sizeof(V));
            else
                o[i] = noData;
        }
        if (vignetting) {
            if constexpr (sizeof(V) == 4)
                projection->applyVignetting(o, px, py, inside, n);
            else
                projection->applyVignetting_16(o, px, py, inside, n);
        }
    }
    x = wx;
    y = wy;
}

void PanoramaRecalc::rewarpRun(double& x, double& y, double dx, double dy, int count, uint32_t* out) const
{
    run<pixel8>(x, y, dx, dy, count, out);
}

void PanoramaRecalc::rewarpRun16(double& x, double& y, double dx, double dy, int count, uint64_t* out) const
{
    run<pixel16>(x, y, dx, dy, count, out);
}

void PanoramaRecalc::exit_rewarp(_wpd_record* r)
{
    delete leftField;
    delete rightField;
    leftField = rightField = nullptr;
    delete projection;
    projection = nullptr;
    lattice_.clear();
    latticeColumns_ = latticeRows_ = 0;
    delete source;
    source = nullptr;
    if (r == record)
        record = nullptr;
    delete r;
}

} // namespace kvl::singlerow
