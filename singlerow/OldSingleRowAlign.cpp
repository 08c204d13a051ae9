/*
 * Aligns a row of photos in three stages: an optional focal length search, a warp of every photo,
 * and a search for the overlap of each neighbouring pair. Placements are judged by laying one
 * photo over the other and averaging colour differences, first on reduced embossed copies and then
 * at ever finer scales. The focal search warps one pair at many focal lengths, keeps the best
 * match and writes it to the configuration, which the later warp reads. Rows with camera poses and
 * documents take their own paths, where overlaps follow from computed frames. Results are left in
 * each photo's single-row state, the overlap of a pair in its right photo.
 */
#include "singlerow/OldSingleRowAlign.h"

#include "core/Config.h"
#include "core/HostInterface.h"
#include "core/PanoImage.h"
#include "core/ThreadPool.h"
#include "project/PanoramaOptions.h"
#include "singlerow/SRPlaneProjection.h"

#include <QCoreApplication>
#include <QString>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <type_traits>

namespace kvl::singlerow {

namespace {

// Workers of the parallel overlap search at most.
constexpr int kMaxAlignThreads = 4;
// Rows between two progress reports of a warp.
constexpr int kWarpProgressRows = 20;
// Start of the best value of the coarse and refinement searches, and of
// each focal length's window search.
constexpr double kCoarseStart = 768.0;
// Below the value std_compare returns with spread for a placement without a single common pixel
// (over 3e7), so such a placement cannot win a sweep.
constexpr double kSweepStart = 196608.0;
// Texture above which the comparisons weigh the spread of differences.
constexpr double kRefineSpreadTexture = 300.0;
constexpr double kSweepSpreadTexture = 260.0;
// Focal lengths from this on step by a twentieth of themselves.
constexpr double kCoarseStepFrom = 80.0;

std::wstring tr(const char* text) { return QCoreApplication::translate("QObject", text).toStdWString(); }

// The host may leave its callbacks unset; texts and progress are then dropped without further
// effect.
void status(const std::wstring& text)
{
    if (panoInterface.setStatus)
        panoInterface.setStatus(text.c_str());
}

void progress(int done, int total)
{
    if (panoInterface.setProgress)
        panoInterface.setProgress(done, total);
}

// The factor, a power of two, that keeps the smaller side of both photos at
// `side` pixels or more.
int reductionFactor(const PanoImage* a, const PanoImage* b, int side)
{
    // Halves as long as the result stays at or above side: a smallest side of 3000 with side 400
    // goes to 1500 and 750 and gives factor 4, since 375 would be too small. side must be
    // positive, or the loop would not end.
    int m = std::min({a->width, a->height, b->width, b->height});
    int g = 1;
    while (m / 2 >= side) {
        m /= 2;
        g *= 2;
    }
    return g;
}

// Sum of the standard deviations of red, green and blue.
double texture(PanoImage* image)
{
    // Callers measure this before embossing, because embossing replaces the colours whose spread
    // is wanted.
    image->histogram.image = image;
    _CircularCrop none;
    image->histogram.calculate(none, nullptr);
    const Histogram& h = image->histogram;
    return h.red().sd + h.green().sd + h.blue().sd;
}

template <class C>
const uint8_t* highByte(const uint8_t* row, int x)
{
    // Little-endian: a 16-bit sample's high byte is its second byte.
    return sizeof(C) == 1 ? row + 4 * x : row + 8 * x + 1;
}

// Gathers one comparison. The sum adds all three channels per pixel pair, so a mean reaches 3 *
// 255 = 765 at most. The histograms hold the absolute differences per channel, which lets the
// spread be computed without a second pass over the pixels.
struct CompareSums {
    uint64_t sum = 0;
    unsigned n = 0;
    uint32_t hist[3][256] = {};
};

// Pixel (i, r - y) of b lies on pixel (x + i, r) of a. The strides are bytes per sample, 1 or 2,
// so photos of different depth can be compared by their high bytes.
template <int strideA, int strideB>
void compareRows(const PanoImage* a, const PanoImage* b, int x, int y, int r0, int r1, CompareSums& s)
{
    // Byte steps between the samples of a pixel; the high byte at offset 1
    // for 16-bit pixels.
    const int offA = strideA == 2 ? 1 : 0, offB = strideB == 2 ? 1 : 0;
    // Keeps both columns inside their photos: x = -5 starts at column 5 of b, and x = 80 with two
    // photos 100 wide compares columns 0 to 19 of b.
    const int i0 = std::max(0, -x), i1 = std::min(a->width - x, b->width);
    for (int r = r0; r < r1; ++r) {
        const uint8_t* ra = a->line(r);
        const uint8_t* rb = b->line(r - y);
        for (int i = i0; i < i1; ++i) {
            const uint8_t* pa = ra + size_t(x + i) * 4 * strideA + offA;
            const uint8_t* pb = rb + size_t(i) * 4 * strideB + offB;
            // A fourth sample of 0xFF marks a pixel without data; for 16-bit pixels its high byte
            // decides. One such pixel in either photo drops the pair from the sum, the histograms
            // and the count.
            if (pa[3 * strideA] == 0xFF || pb[3 * strideB] == 0xFF)
                continue;
            for (int c = 0; c < 3; ++c) {
                const int d = std::abs(int(pa[c * strideA]) - int(pb[c * strideB]));
                s.sum += unsigned(d);
                ++s.hist[c][d];
            }
            ++s.n;
        }
    }
}

// Standard deviation of the binned values, taken over n itself rather than n - 1. n must not be 0,
// which std_compare makes sure of by returning earlier.
double histogramSd(const uint32_t* bins, unsigned n)
{
    double sum = 0;
    for (int i = 0; i < 256; ++i)
        sum += double(bins[i]) * i;
    const double mean = sum / n;
    double var = 0;
    for (int i = 0; i < 256; ++i)
        var += double(bins[i]) * (i - mean) * (i - mean);
    return std::sqrt(var / n);
}

} // namespace

OldAlignSettings OldAlignSettings::clamped() const
{
    // The two overlap ranges meet at 40, so after clamping the minimum cannot exceed the maximum.
    OldAlignSettings s = *this;
    s.minOverlap = std::clamp(minOverlap, 5, 40);
    s.maxOverlap = std::clamp(maxOverlap, 40, 95);
    s.maxVertOffset = std::clamp(maxVertOffset, 0, 30);
    // The negated test also catches NaN, which would pass a plain comparison with zero.
    if (!(defaultFocal > 0) || !std::isfinite(defaultFocal))
        s.defaultFocal = 40.0;
    return s;
}

OldAlignSettings OldAlignSettings::fromConfig(const _CONFIG& config)
{
    OldAlignSettings s;
    s.minOverlap = config.minOverlap;
    s.maxOverlap = config.maxOverlap;
    s.maxVertOffset = config.maxVertOffset;
    s.defaultFocal = config.defaultFocalLength;
    return s.clamped();
}

WarpSettings WarpSettings::fromConfig(const _panoconfig& config)
{
    WarpSettings s;
    // Sizes are cut to whole millimetres, so 35.9 becomes 35. Values below 1, from 10000 up or not
    // finite take the fallback, which keeps the int conversion in range.
    auto mm = [](double v, int fallback) { return std::isfinite(v) && v >= 1 && v < 1e4 ? int(v) : fallback; };
    s.sensorWidth = mm(config.filmWidth, 36);
    s.sensorHeight = mm(config.filmHeight, 24);
    s.verticalCentre =
        config.verticalCentreSet && std::isfinite(config.verticalCentre) ? std::clamp(config.verticalCentre, 0.0, 1.0)
                                                                         : 0.5;
    s.tangentRows = config.spherical;
    return s;
}

bool BackupReload::reloadUnwarped(PanoImage* image) { return image->reload(image->backup, nullptr); }

double ImageCompare::std_compare(const PanoImage* a, const PanoImage* b, int x, int y, bool spread, unsigned* count)
{
    CompareSums s;
    const int r0 = std::max(y, 0), r1 = std::min(a->height, b->height + y);
    const bool a16 = a->bytesPerPixel == 8, b16 = b->bytesPerPixel == 8;
    if (r1 > r0 && a->hasMemory() && b->hasMemory()) {
        if (!a16 && !b16)
            compareRows<1, 1>(a, b, x, y, r0, r1, s);
        else if (a16 && b16)
            compareRows<2, 2>(a, b, x, y, r0, r1, s);
        else if (a16)
            compareRows<2, 1>(a, b, x, y, r0, r1, s);
        else
            compareRows<1, 2>(a, b, x, y, r0, r1, s);
    }
    // The reference area is the part of a to the right of x within the common rows. For a 1000
    // pixels wide, x = 800 and 600 common rows it is 120000, so at least 15000 pairs with data are
    // needed for a real mean.
    const int64_t area = int64_t(a->width - x) * std::max(r1 - r0, 0);
    const double mean = s.n >= 2 && 8 * int64_t(s.n) >= area ? double(s.sum) / s.n : kNoComparison;
    if (!spread)
        return mean;
    if (count)
        *count = s.n;
    // Nothing to take a deviation of: the large constant stands for the three missing deviations
    // and avoids a division by zero.
    if (s.n == 0)
        return 0.25 * mean + 3 * 1e7;
    return 0.25 * mean + histogramSd(s.hist[0], s.n) + histogramSd(s.hist[1], s.n) + histogramSd(s.hist[2], s.n);
}

namespace {

// One warped row's contribution to the outline: the first column whose
// source lies right of the photo's left edge, and where its source row lies.
struct RowEdge {
    int x = -1;
    bool belowTop = false;   // source row >= 0
    bool aboveBottom = false; // source row < height
};

// Works backwards from the target: for every pixel of the warped row the projection names a source
// position, which is sampled and then corrected for vignetting. A call writes just its own row and
// its own edge, so rows can run on several threads. V is an integer as wide as the pixel, and the
// values are moved across by memcpy.
template <class PX>
void warpRow(const PanoImage& src, PanoImage& dst, const SRPlaneProjection& p, int y, RowEdge& edge)
{
    using V = std::conditional_t<sizeof(PX) == 4, uint32_t, uint64_t>;
    PX* out = dst.line<PX>(y);
    // A few dozen pixels at a time: their sources, then their samples in one
    // call, then the vignetting.
    constexpr int kChunk = 64;
    double sx[kChunk], sy[kChunk];
    bool take[kChunk];
    std::fill(take, take + kChunk, true);
    for (int first = 0; first < dst.width; first += kChunk) {
        // The last group may be shorter: a width of 150 is done as 64, 64 and 22.
        const int n = std::min(kChunk, dst.width - first);
        for (int k = 0; k < n; ++k)
            p.getPixel(first + k, y, &sx[k], &sy[k]);
        PX samples[kChunk];
        src.remapPointsWith<PX>(src.interpolationMode, sx, sy, take, n, samples);
        V v[kChunk];
        for (int k = 0; k < n; ++k)
            std::memcpy(&v[k], samples[k].c, sizeof(V));
        if constexpr (sizeof(PX) == 4)
            p.applyVignetting(v, sx, sy, take, n);
        else
            p.applyVignetting_16(v, sx, sy, take, n);
        for (int k = 0; k < n; ++k) {
            std::memcpy(out[first + k].c, &v[k], sizeof(V));
            // The first column that qualifies fixes the edge; later ones no longer touch it
            // because edge.x is then 0 or more.
            if (edge.x < 0 && sx[k] >= 0) {
                edge.x = first + k;
                edge.belowTop = sy[k] >= 0;
                edge.aboveBottom = sy[k] < src.height;
            }
        }
    }
}

// The outline as a top-to-bottom pass over the rows' edges produces it.
void recordOutline(PanoImage* image, const std::vector<RowEdge>& edges, int W, int height)
{
    int tlx = W, tly = height, blx = W, bly = 0;
    bool top = false, bottom = false;
    for (int y = 0; y < int(edges.size()); ++y) {
        const RowEdge& e = edges[size_t(y)];
        if (e.x < 0)
            continue;
        // Rows come in rising order, so this holds for the first suitable row and for none after
        // it.
        if (e.belowTop && y < tly) {
            tlx = std::min(e.x, tlx);
            tly = y;
            top = true;
        }
        // Runs again for each further suitable row, since bly trails the current row by 2. If row
        // 599 is the last one, bly ends at 597, while blx keeps the smallest edge column seen on
        // the way.
        if (e.aboveBottom && y > bly) {
            blx = std::min(e.x, blx);
            bly = y - 2;
            bottom = true;
        }
    }
    if (!top)
        tlx = tly = 0;
    if (!bottom) {
        blx = 0;
        bly = height - 1;
    }
    // The right corners mirror the left ones: with W = 1000 and tlx = 30 the top right corner lies
    // at 969. The checks that follow keep the quad at least one pixel wide and high.
    double trx = W - tlx - 1, brx = W - blx - 1;
    if (trx <= tlx)
        trx = tlx + 1;
    if (brx <= blx)
        brx = blx + 1;
    double bry = bly;
    if (bly <= tly)
        bry = tly + 1;
    const double quad[4][2] = {{double(tlx), double(tly)}, {trx, double(tly)}, {brx, bry}, {double(blx), bry}};
    std::memcpy(image->srState.outline[0], quad, sizeof quad);
    std::memcpy(image->srState.outline[1], quad, sizeof quad);
}

void warpWith(PanoImage* image, const SRPlaneProjection& p, bool outline, bool parallel, bool useCallback,
              tImageScale::ProgressProc callback)
{
    // Any earlier placement is void once the pixels change. The warped flag tells
    // RefineFocalLength which photos need no second warp and which must be reloaded.
    image->srState.placeX = 0;
    image->srState.placeY = 0;
    image->srState.warped = true;
    const int W = p.warpedWidth(), H = image->height;
    PanoImage warped(W, H, tPixelType(image->pixelType));
    image->interpolationMode = ipBilinear;
    // One slot per row lets the threads record edges without a lock; recordOutline goes through
    // them in order once all rows are done.
    std::vector<RowEdge> edges(size_t(std::max(H, 0)));
    const bool wide = image->bytesPerPixel == 8;
    auto row = [&](int y) {
        if (wide)
            warpRow<pixel16>(*image, warped, p, y, edges[size_t(y)]);
        else
            warpRow<pixel8>(*image, warped, p, y, edges[size_t(y)]);
    };
    const bool report = useCallback && callback;
    if (parallel) {
        ProgressFn progressFn;
        if (report)
            progressFn = [callback](int done, int total) { callback(done, total); };
        ComputeParallel::forInterleaved(0, H, 0, [&](int y, void*) { row(y); }, nullptr, progressFn,
                                        report ? kWarpProgressRows : 0);
    } else {
        for (int y = 0; y < H; ++y) {
            if (report && y % kWarpProgressRows == 0)
                callback(y, H);
            row(y);
        }
    }
    if (outline)
        recordOutline(image, edges, W, H);
    // The image takes the warped pixels and size by exchange (it keeps its
    // profile and single-row state); the old pixels leave with `warped`.
    static_cast<tbaseImageData&>(*image) = warped;
}

} // namespace

void GlobalAlign::focal_correction(PanoImage* image, const WarpSettings& s,
                                   const ZTRegistration::ImageDistortion* distortion,
                                   const ZTRegistration::ExposureCorrection* exposure, bool recordOutline,
                                   bool useCallback, tImageScale::ProgressProc callback, double f, double c1,
                                   double c2, double c3)
{
    if (!image || !image->hasMemory() || image->width <= 0 || image->height <= 0)
        return;
    // c3 is passed times 100 here, whereas focal_correction_old hands it on as it is; keep this in
    // mind when moving values between the two.
    const SRPlaneProjection p(false, image->width, image->height, s.sensorWidth, s.sensorHeight, f, s.verticalCentre,
                              c1, distortion, s.tangentRows, false, c3 * 100, c2, image->bytesPerPixel == 8 ? 1 : 0,
                              exposure);
    warpWith(image, p, recordOutline, true, useCallback, callback);
}

namespace {

// The row surface's pixels per radian: the first photo's focal length in
// working pixels.
double surfaceScale(const PanoImage* image, const PhotoPose& pose)
{
    // hfov is in degrees, and dividing by 360 gives half the angle in radians. A photo 4000 pixels
    // wide with 90 degrees yields 4000 / (2 * 1) = 2000. The clamp keeps the tangent away from 0
    // and from the pole at 180 degrees.
    return image->width / (2.0 * std::tan(std::clamp(pose.hfov, 1e-3, 179.0) * 3.14159265358979323846 / 360.0));
}

} // namespace

void GlobalAlign::focal_correction_pose(PanoImage* image, const WarpSettings& s,
                                        const ZTRegistration::ImageDistortion* distortion,
                                        const ZTRegistration::ExposureCorrection* exposure, const PoseFrame& frame,
                                        double f, double c1, double c2, double c3)
{
    if (!image || !image->hasMemory() || image->width <= 0 || image->height <= 0)
        return;
    // Saved before the warp, which replaces the image's size; the inner box below needs the size
    // of the unwarped photo.
    const int photoWidth = image->width, photoHeight = image->height;
    SRPlaneProjection p(false, image->width, image->height, s.sensorWidth, s.sensorHeight, f, s.verticalCentre, c1,
                        distortion, s.tangentRows, false, c3 * 100, c2, image->bytesPerPixel == 8 ? 1 : 0, exposure);
    p.usePose(frame);
    warpWith(image, p, false, true, false, nullptr);
    SingleRowState& st = image->srState;
    st.posed = true;
    st.poseScale = frame.scale;
    st.poseColumn = frame.column;
    st.poseLine = frame.line;
    // The outline: the part of the warped copy inside every edge of the photo.
    double box[4];
    frameInnerBox(frame, PoseRotation(frame.pose), photoWidth, photoHeight, box);
    // Left and top round up, right and bottom round down, so that the quad does not reach beyond
    // the box: 12.3 to 987.8 becomes 13 to 987. Stopping left at width - 2 leaves room for right
    // at least one column further on.
    const double left = std::clamp(std::ceil(box[0]), 0.0, double(frame.width - 2));
    const double top = std::clamp(std::ceil(box[1]), 0.0, double(frame.height - 2));
    const double right = std::clamp(std::floor(box[2]), left + 1, double(frame.width - 1));
    const double bottom = std::clamp(std::floor(box[3]), top + 1, double(frame.height - 1));
    const double quad[4][2] = {{left, top}, {right, top}, {right, bottom}, {left, bottom}};
    std::memcpy(st.outline[0], quad, sizeof quad);
    std::memcpy(st.outline[1], quad, sizeof quad);
}

void GlobalAlign::focal_correction_flat(PanoImage* image, const FlatFrame& frame)
{
    if (!image || !image->hasMemory() || image->width <= 0 || image->height <= 0)
        return;
    const int pieceWidth = image->width, pieceHeight = image->height;
    // No distortion, exposure model or vignetting goes in, so the pixels are only moved; useFlat
    // then supplies the placement.
    SRPlaneProjection p(false, image->width, image->height, 36, 24, 40.0, 0.5, 0.0, nullptr, false, false, 0.0, 0.0,
                        image->bytesPerPixel == 8 ? 1 : 0, nullptr);
    p.useFlat(frame);
    warpWith(image, p, false, true, false, nullptr);
    SingleRowState& st = image->srState;
    // Placed on the page, not warped onto the row's surface.
    st.warped = false;
    st.flat = true;
    st.flatAngle = frame.placement.angle;
    st.flatX = frame.placement.x;
    st.flatY = frame.placement.y;
    st.poseColumn = frame.column;
    st.poseLine = frame.line;
    double box[4] = {0, 0, double(frame.width - 1), double(frame.height - 1)};
    // A piece of a pixel or two has no inside to speak of: its rectangle.
    if (frame.width >= 3 && frame.height >= 3)
        flatInnerBox(frame, pieceWidth, pieceHeight, box);
    // The inner max keeps the upper bound of the clamp from dropping below 0 for a piece one pixel
    // wide, which std::clamp does not permit.
    const double left = std::clamp(std::ceil(box[0]), 0.0, std::max(0.0, double(frame.width - 2)));
    const double top = std::clamp(std::ceil(box[1]), 0.0, std::max(0.0, double(frame.height - 2)));
    // One more pixel is taken off than in the posed case, so a box ending at 500.7 gives 499. The
    // outer max still guarantees a width of one, even for the smallest piece.
    const double right = std::max(left + 1, std::min(std::floor(box[2]) - 1, double(frame.width - 1)));
    const double bottom = std::max(top + 1, std::min(std::floor(box[3]) - 1, double(frame.height - 1)));
    const double quad[4][2] = {{left, top}, {right, top}, {right, bottom}, {left, bottom}};
    std::memcpy(st.outline[0], quad, sizeof quad);
    std::memcpy(st.outline[1], quad, sizeof quad);
}

void GlobalAlign::focal_correction_old(PanoImage* image, const WarpSettings& s, bool recordOutline,
                                       bool useCallback, tImageScale::ProgressProc callback, double f, double c1,
                                       double c2, double c3)
{
    if (!image || !image->hasMemory() || image->width <= 0 || image->height <= 0)
        return;
    // The old model gets no distortion or exposure object, and its rows are computed one after
    // another on the calling thread.
    const SRPlaneProjection p(true, image->width, image->height, s.sensorWidth, s.sensorHeight, f, s.verticalCentre,
                              c1, nullptr, s.tangentRows, false, c3, c2, image->bytesPerPixel == 8 ? 1 : 0, nullptr);
    warpWith(image, p, recordOutline, false, useCallback, callback);
}

OldSingleRowAlign::OldSingleRowAlign(const OldAlignSettings& settings, UnwarpedSource& unwarped)
    : settings_(settings.clamped()), unwarped_(unwarped)
{
}

void OldSingleRowAlign::init(bool refineFocal, _panoconfig* config, bool oldModel, bool keepOffsets)
{
    // Set these before align. A null config is accepted for warping, which then uses default
    // settings and the default focal length, but a requested focal search fails without it.
    refineFocal_ = refineFocal;
    config_ = config;
    oldModel_ = oldModel;
    keepOffsets_ = keepOffsets;
}

void OldSingleRowAlign::warp(PanoImage* image, double f, const ZTRegistration::ImageDistortion* distortion,
                             const ZTRegistration::ExposureCorrection* exposure, bool outline, bool withProgress,
                             double c1, double c2, double c3)
{
    const WarpSettings s = config_ ? WarpSettings::fromConfig(*config_) : WarpSettings();
    // With the old model the photo's distortion and exposure objects are ignored; only f and the
    // three coefficients have an effect.
    if (oldModel_)
        GlobalAlign::focal_correction_old(image, s, outline, withProgress, progress, f, c1, c2, c3);
    else
        GlobalAlign::focal_correction(image, s, distortion, exposure, outline, withProgress, progress, f, c1, c2,
                                      c3);
}

bool OldSingleRowAlign::align(std::vector<PanoImage*>& images, bool single, bool b1, bool b2)
{
    const int n = int(images.size());
    // The search has to come first: it returns the photos it warped to their unwarped pixels and
    // stores the focal length that is read just below.
    if (refineFocal_) {
        if (!RefineFocalLength(images, 0, n - 1, b1, b2))
            return false;
        if (hostCancelled())
            return false;
    }
    if (n == 0)
        return true;
    const double f = config_ ? config_->focalLength : settings_.defaultFocal;
    const double c1 = config_ && config_->legacyLensFlag ? config_->legacyDistortion : 0.0;
    // Without a vignetting amount the shape is passed as 0 too.
    const double c2 = vignetteAmount != 0 ? vignetteShape : 0.0;
    const double c3 = vignetteAmount;
    // Poses are used only when there is exactly one per photo; with any other number the row is
    // warped by the common focal length instead.
    if (int(poses.size()) == n && (n > 1 || single) && !documentProject && !oldModel_) {
        warpByPoses(images, c1, c2, c3);
        return !hostCancelled();
    }
    // Kept offsets need a stored placement for every photo to take this path. Without them the
    // document goes on below, where it is not warped and its overlaps stay as stored.
    if (documentProject && n > 1 && !oldModel_ && (!keepOffsets_ || int(flatPlacements.size()) == n)) {
        placeDocument(images);
        return !hostCancelled();
    }
    // Nothing is warped here, so the outline is simply the photo's full rectangle.
    if ((n == 1 && !single) || documentProject) {
        for (PanoImage* img : images) {
            const double quad[4][2] = {{0, 0}, {double(img->width), 0}, {double(img->width), double(img->height)},
                                       {0, double(img->height)}};
            std::memcpy(img->srState.outline[0], quad, sizeof quad);
            std::memcpy(img->srState.outline[1], quad, sizeof quad);
        }
    } else {
        status(tr("Bilder verformen..."));
        for (int i = 0; i < n; ++i) {
            progress(i, n - 1);
            const auto* d = size_t(i) < distortions.size() ? distortions[size_t(i)] : nullptr;
            const auto* e = size_t(i) < exposures.size() ? exposures[size_t(i)] : nullptr;
            warp(images[size_t(i)], f, d, e, true, false, c1, c2, c3);
            if (hostCancelled())
                break;
        }
    }
    status(L"");
    if (hostCancelled())
        return false;
    if (!single)
        status(tr("Bildüberlappungen ermitteln..."));
    // The stored overlaps stand and are just marked as done; otherwise each pair is searched anew.
    if (keepOffsets_) {
        for (int i = 1; i < n; ++i)
            images[size_t(i)]->srState.aligned = true;
    } else if (n > 1) {
        ProgressFn report = [](int done, int total) { progress(done, total); };
        // Pair i writes the overlap of photo i + 1 and of no other, so the pairs can run side by
        // side. Four photos make three pairs and use up to three workers.
        ComputeParallel::forInterleaved(
            0, n - 1, std::min(kMaxAlignThreads, n - 1),
            [&](int i, void*) { alignImage(images[size_t(i)], images[size_t(i) + 1], false); }, nullptr, report, 1);
    }
    return !hostCancelled();
}

void OldSingleRowAlign::placeDocument(std::vector<PanoImage*>& images)
{
    const int n = int(images.size());
    for (PanoImage* img : images)
        img->srState.flat = false;
    // Existing placements are reused if there is one per photo, which skips the whole pair search.
    if (int(flatPlacements.size()) != n) {
        // The whole-pixel overlaps first, then each pair's turn and fraction.
        status(tr("Bildüberlappungen ermitteln..."));
        ProgressFn report = [](int done, int total) { progress(done, total); };
        ComputeParallel::forInterleaved(
            0, n - 1, std::min(kMaxAlignThreads, n - 1),
            [&](int i, void*) { alignImage(images[size_t(i)], images[size_t(i) + 1], false); }, nullptr, report, 1);
        if (hostCancelled())
            return;
        std::vector<FlatPlacement> pairs(size_t(n - 1));
        ComputeParallel::forInterleaved(
            0, n - 1, std::min(kMaxAlignThreads, n - 1),
            [&](int i, void*) {
                const PanoImage* r = images[size_t(i) + 1];
                // Starts from the whole-pixel overlap that alignImage has just stored, so the two
                // parallel loops must stay separate and in this order.
                refinePair(*images[size_t(i)], *r, r->srState.overlapX, r->srState.overlapY, pairs[size_t(i)]);
            },
            nullptr, nullptr, 1);
        std::vector<int> widths, heights;
        for (const PanoImage* img : images) {
            widths.push_back(img->width);
            heights.push_back(img->height);
        }
        // Needs the sizes of the pieces as they are now; the loop below replaces the images and
        // with them their widths and heights.
        flatPlacements = chainPlacements(pairs, widths, heights);
    }
    status(tr("Bilder verformen..."));
    std::vector<FlatFrame> frames(static_cast<size_t>(n));
    for (int i = 0; i < n && !hostCancelled(); ++i) {
        progress(i, n - 1);
        PanoImage* image = images[size_t(i)];
        frames[size_t(i)] = flatFrameFor(flatPlacements[size_t(i)], image->width, image->height);
        GlobalAlign::focal_correction_flat(image, frames[size_t(i)]);
    }
    status(L"");
    // After a cancel some frames may still be empty, and overlaps computed from them would be
    // meaningless.
    if (hostCancelled())
        return;
    // Neighbours meet where their frames do, at whole page points.
    for (int i = 1; i < n; ++i) {
        SingleRowState& right = images[size_t(i)]->srState;
        const FlatFrame& a = frames[size_t(i) - 1];
        const FlatFrame& b = frames[size_t(i)];
        // With a starting at column 0, 1000 wide, and b starting at column 800, the overlap is
        // 200. The vertical offset is positive when b starts further down the page.
        right.overlapX = int(std::lround(a.column + a.width - b.column));
        right.overlapY = int(std::lround(b.line - a.line));
        right.aligned = true;
        right.checkPending = true;
    }
}

void OldSingleRowAlign::warpByPoses(std::vector<PanoImage*>& images, double c1, double c2, double c3)
{
    const int n = int(images.size());
    const WarpSettings s = config_ ? WarpSettings::fromConfig(*config_) : WarpSettings();
    const double f = config_ ? config_->focalLength : settings_.defaultFocal;
    // One scale, taken from the first photo, serves the whole row, so that all frames lie on the
    // same surface. It must be computed before the loop, because warping changes that photo's
    // width. The row must not be empty; align returns earlier in that case.
    const double scale = surfaceScale(images[0], poses[0]);
    status(tr("Bilder verformen..."));
    std::vector<PoseFrame> frames(static_cast<size_t>(n));
    for (int i = 0; i < n && !hostCancelled(); ++i) {
        progress(i, n - 1);
        PanoImage* image = images[size_t(i)];
        frames[size_t(i)] = poseFrameFor(poses[size_t(i)], image->width, image->height, scale, s.tangentRows);
        const auto* d = size_t(i) < distortions.size() ? distortions[size_t(i)] : nullptr;
        const auto* e = size_t(i) < exposures.size() ? exposures[size_t(i)] : nullptr;
        GlobalAlign::focal_correction_pose(image, s, d, e, frames[size_t(i)], f, c1, c2, c3);
    }
    status(L"");
    if (hostCancelled())
        return;
    // Neighbours meet where their frames do: the surface columns and lines
    // of both top-left pixels are whole numbers.
    for (int i = 1; i < n; ++i) {
        SingleRowState& right = images[size_t(i)]->srState;
        // Kept offsets survive the new warp; otherwise the overlap follows from the two frames as
        // in placeDocument.
        if (!keepOffsets_) {
            const PoseFrame& a = frames[size_t(i) - 1];
            const PoseFrame& b = frames[size_t(i)];
            right.overlapX = int(std::lround(a.column + a.width - b.column));
            right.overlapY = int(std::lround(b.line - a.line));
        }
        right.aligned = true;
    }
}

// Finds the overlap of R with L from coarse to fine: a full search on small embossed copies, then
// rounds that halve the scale and test one step in each direction. The overlap width and the
// vertical offset go into R's state.
void OldSingleRowAlign::alignImage(PanoImage* L, PanoImage* R, bool withProgress)
{
    // If the reduced copies cannot be made, the overlap stays 0, which RefineFocalLength takes as
    // a sign to give up on the pair.
    R->srState.overlapX = 0;
    R->srState.overlapY = 0;
    int g = reductionFactor(L, R, alignWorkingSide);
    std::unique_ptr<PanoImage> Ls(L->scale(g, false, false)), Rs(R->scale(g, false, false));
    if (!Ls || !Rs)
        return;
    const double t = texture(Ls.get()) + texture(Rs.get());
    Ls->emboss();
    Rs->emboss();

    // Columns already cropped are added back, so that the percentages refer to the uncropped
    // width.
    const int wmin = std::min(Ls->width + (L->srState.cropLeft + L->srState.cropRight) / g,
                              Rs->width + (R->srState.cropLeft + R->srState.cropRight) / g);
    // For a reduced width of 500 with limits 5 and 80 the search covers overlaps of 26 to 400
    // columns. If the limits coincide, the next line still leaves one overlap to try.
    const int low = wmin * settings_.minOverlap / 100, high = wmin * settings_.maxOverlap / 100;
    const int kLast = high <= low ? low + 1 : high;
    const int v = std::min(Ls->height, Rs->height) * settings_.maxVertOffset / 100;
    // Equal heights of 400 with a limit of 10 percent give offsets from -40 to 39, as the upper
    // end is not included. For photos of different height the range is widened or narrowed by the
    // difference.
    const int dyFrom = std::min(-v, Ls->height - Rs->height + v), dyTo = std::max(-v, Ls->height - Rs->height + v);

    // The start lies just above the 765 of a placement without enough common data, so the first
    // placement tried is taken and any better one replaces it.
    double best = kCoarseStart;
    int bx = Ls->width - 2, bdy = 0;
    for (int dy = dyFrom; dy < dyTo; ++dy) {
        if (withProgress && (dy - dyFrom) % 10 == 0)
            progress(dy - dyFrom, dyTo - dyFrom);
        for (int k = low + 1; k <= kLast; ++k) {
            const double value = ImageCompare::std_compare(Ls.get(), Rs.get(), Ls->width - k, dy, false);
            if (value < best) {
                best = value;
                bx = Ls->width - k;
                bdy = dy;
            }
        }
    }
    Ls.reset();
    Rs.reset();
    // Back to full-size pixels: column 450 at factor 4 is 1800, which for a photo 2000 wide means
    // an overlap of 200.
    int X = bx * g, Y = bdy * g;
    R->srState.overlapX = L->width - X;
    R->srState.overlapY = Y;

    // Skipped if the photos were small enough for factor 1, since the first search was then
    // already exact to the pixel.
    while (g >= 2) {
        const int h = g / 2;
        // Both tiles begin h pixels before the assumed seam, so a shift of d = 0 stands for the
        // current X. The margin gives the test of one step to either side its pixels.
        std::unique_ptr<PanoImage> left(L->scale2tile(_trect{X - h, 0, L->width + h, L->height}, h, 0));
        std::unique_ptr<PanoImage> right(R->scale2tile(_trect{-h, 0, (L->width - X) + h, R->height}, h, 0));
        if (!left || !right)
            break;
        double bestValue = kCoarseStart;
        int bestD = 0, bestJ = Y / h;
        for (int j = Y / h - 1; j <= Y / h + 1; ++j)
            for (int d = -1; d <= 1; ++d) {
                // At d = 1 a left tile of one column would have nothing under the right one.
                if ((d == 0 && left->width < 1) || (d == 1 && left->width < 2))
                    continue;
                // Strongly textured pairs are judged by the spread of the differences as well,
                // which evens out a constant brightness offset between the photos.
                const double value = ImageCompare::std_compare(left.get(), right.get(), d, j, t > kRefineSpreadTexture);
                if (value < bestValue) {
                    bestValue = value;
                    bestD = d;
                    bestJ = j;
                }
            }
        // X is a multiple of the previous factor, so the division is exact: X = 1800, h = 2 and a
        // shift of -1 give 899 * 2 = 1798.
        X = (X / h + bestD) * h;
        Y = bestJ * h;
        // Stored after every round, so that a later tile that cannot be made leaves the result of
        // the last finished scale.
        R->srState.overlapX = L->width - X;
        R->srState.overlapY = Y;
        const int previous = g;
        g = h;
        if (previous <= 3)
            break;
    }
    R->srState.aligned = true;
    // The overlap just recorded is checked against the photos' widths
    // before the overlaps are built, as every later reload checks it again:
    // a row must crop the same way when it is stitched and when it is
    // rebuilt from its checkpoints.
    R->srState.checkPending = true;
}

// Warps copies of the pair at focal length phi and returns the lowest difference found near the
// expected overlap. The window and its shift are carried from one focal length to the next by the
// caller.
double OldSingleRowAlign::sweepFocal(PanoImage* Ls, PanoImage* Rs, double phi, double t, int& windowLow,
                                     int& windowHigh, int& windowShift, int& shift, int& rowShift)
{
    // Copies are warped so that the embossed originals stay usable for the next focal length.
    std::unique_ptr<PanoImage> lc(new PanoImage(Ls)), rc(new PanoImage(Rs));
    warp(lc.get(), phi, nullptr, nullptr, false, false, 0, 0, 0);
    warp(rc.get(), phi, nullptr, nullptr, false, false, 0, 0, 0);
    const int ow = Rs->srState.overlapX, dy = Rs->srState.overlapY;
    rc->srState.overlapX = ow;
    rc->srState.overlapY = dy;
    // Too narrow to compare; evaluate ignores the negative value, and the window stays where it
    // was.
    if (ow < 2)
        return -1;
    const int origin = lc->width - ow;
    double best = kSweepStart;
    shift = 0;
    rowShift = 0;
    for (int y = dy - 1; y <= dy + 1; ++y)
        for (int x = origin + windowLow; x <= origin + windowHigh; ++x) {
            // Leaves at least three common columns.
            if (x >= lc->width - 2)
                continue;
            const double value = ImageCompare::std_compare(lc.get(), rc.get(), x, y, t > kSweepSpreadTexture);
            if (value < best) {
                best = value;
                // Measured from the shift already carried along, not from the origin: with
                // windowShift 2 and the best column at origin + 5 it is 3.
                shift = x - origin - windowShift;
                rowShift = y - dy;
            }
        }
    // The window follows the best match, so -3 to 7 with a shift of 3 becomes 0 to 10. This way a
    // narrow window can track an overlap that drifts as the focal length changes.
    windowLow += shift;
    windowHigh += shift;
    windowShift += shift;
    return best;
}

// False means that there is no configuration or that the user cancelled while a pair was being
// chosen. A cancel during the sweep still returns true, which is why align asks for it again.
bool OldSingleRowAlign::RefineFocalLength(std::vector<PanoImage*>& images, int first, int last, bool, bool)
{
    if (!config_)
        return false;
    _panoconfig& cfg = *config_;
    if (cfg.focalSearch == 2)
        return true; // the stored focal length stands
    const int n = last - first;
    if (n <= 0)
        return true;
    last = std::min(last, int(images.size()) - 1);

    // Pair choice.
    const double f0 = cfg.focalSearch == 0 ? settings_.defaultFocal : cfg.focalLength;
    // About a third of the pairs are tried, from the middle outwards: nine photos from index 0
    // have n = 8, so up to four pairs are tried, in the order 4, 5, 3, 6.
    const int maxCandidates = (n + 1) / 3 + 1;
    int chosen = -1;
    double bestRatio = -1;
    for (int c = 0; c < maxCandidates && !hostCancelled(); ++c) {
        const int step = (c + 1) / 2;
        const int i = first + n / 2 + (c % 2 == 1 ? step : -step);
        if (i < 0 || i + 1 > last)
            break;
        bool stop = false;
        for (int k : {i, i + 1}) {
            PanoImage* img = images[size_t(k)];
            // Neighbouring candidates share a photo, which is warped just once.
            if (img->srState.warped)
                continue;
            status(QCoreApplication::translate("QObject", "Bild %d verformen...")
                       .replace("%d", QString::number(k + 1))
                       .toStdWString());
            warp(img, f0, nullptr, nullptr, true, true, 0, 0, 0);
            if (hostCancelled()) {
                stop = true;
                break;
            }
        }
        if (stop)
            break;
        // The two numbers fill the two %d in order, whatever words stand between them.
        QString search = QCoreApplication::translate("QObject", "Überlappung Bild %d und %d suchen...");
        for (int number : {i + 1, i + 2}) {
            const int at = search.indexOf(QLatin1String("%d"));
            if (at >= 0) search.replace(at, 2, QString::number(number));
        }
        status(search.toStdWString());
        alignImage(images[size_t(i)], images[size_t(i) + 1], true);
        const int minWidth = std::min(images[size_t(i)]->width, images[size_t(i) + 1]->width);
        const int ow = images[size_t(i) + 1]->srState.overlapX;
        const double ratio = minWidth > 0 ? double(ow) / minWidth : 0.0;
        // The first pair with enough overlap is taken at once; otherwise the loop goes on and the
        // widest relative overlap wins.
        if (100 * int64_t(ow) > int64_t(kTakePairOverlapPercent) * minWidth) {
            chosen = i;
            bestRatio = ratio;
            break;
        }
        if (ratio > bestRatio) {
            bestRatio = ratio;
            chosen = i;
        }
    }
    if (hostCancelled())
        return false;
    // The sweep applies its own warp at every focal length and therefore has to start from
    // unwarped pixels.
    for (PanoImage* img : images)
        if (img->srState.warped) {
            unwarped_.reloadUnwarped(img);
            img->srState.warped = false;
        }
    if (bestRatio * 100 < kTakePairOverlapPercent) {
        // A host without a question box counts as a yes. Any other answer ends the search and
        // leaves the focal length and its mode as they were.
        const int answer = panoInterface.messageBoxQuestion
                               ? panoInterface.messageBoxQuestion(
                                     tr("Nur sehr kleine Überlappungen gefunden!\nTrotzdem versuchen Brennweite zu "
                                        "bestimmen?")
                                         .c_str(),
                                     tr("Achtung").c_str())
                               : kAnswerYes;
        if (answer != kAnswerYes)
            return true;
    }
    if (chosen < 0 || int(images.size()) < chosen + 2)
        return true;
    PanoImage* L = images[size_t(chosen)];
    PanoImage* R = images[size_t(chosen) + 1];

    // Limits.
    maxFocal = kMaxSweepFocal;
    const WarpSettings ws = WarpSettings::fromConfig(cfg);
    // The further the vertical centre lies from the middle, the higher the lower limit: a centre
    // of 0.2 adds 30 * 0.3 = 9 mm.
    minFocal = ws.tangentRows ? kMinSweepFocal : kMinSweepFocal + 30 * std::fabs(0.5 - ws.verticalCentre);
    double start = f0;
    if (cfg.focalSearch == 1) {
        double given = cfg.focalLength;
        if (!std::isfinite(given))
            given = settings_.defaultFocal;
        const double clampedGiven = std::clamp(given, minFocal, maxFocal);
        // The comparison is also true if the stored value was NaN, so the usable value is written
        // back in that case too.
        if (clampedGiven != cfg.focalLength)
            cfg.focalLength = clampedGiven;
        given = clampedGiven;
        const double t = std::clamp(double(cfg.focalRange), 0.0, 100.0) * given / 100;
        // A given 50 mm with a range of 20 percent searches 40 to 60 mm. Fractions are cut off on
        // both sides, and the general limits still apply.
        minFocal = std::max(minFocal, double(int(given - t)));
        maxFocal = std::min(kMaxSweepFocal, double(int(given + t)));
        start = given;
    } else if (cfg.focalSearch != 0) {
        return true;
    }
    if (R->srState.overlapX == 0)
        return true;

    // Reduced, embossed copies.
    const int g = reductionFactor(L, R, focalWorkingSide);
    std::unique_ptr<PanoImage> Ls(L->scale(g, false, false)), Rs(R->scale(g, false, false));
    if (!Ls || !Rs)
        return true;
    const double t = texture(Ls.get()) + texture(Rs.get());
    Ls->emboss();
    Rs->emboss();
    // The overlap was measured on full-size photos and must match the reduced copies: 200 pixels
    // at factor 4 are 50.
    Rs->srState.overlapX = R->srState.overlapX / g;
    Rs->srState.overlapY = R->srState.overlapY / g;

    bestShiftX = bestShiftY = 0;
    bestWindowLow = bestWindowHigh = bestWindowShift = 0;
    bestScore = 1e10;
    bestFocal = -1.0;
    status(tr("Brennweite abschätzen..."));
    // Below 80 mm the steps are 1 mm, above that five percent, so 100 goes to 95 or 105.
    auto nextDown = [](double phi) { return phi < kCoarseStepFrom ? phi - 1 : phi - phi / 20; };
    auto nextUp = [](double phi) { return phi < kCoarseStepFrom ? phi + 1 : phi + phi / 20; };
    int total = 0;
    // Estimates the number of steps for the progress display. The factor 1.1 used with it keeps
    // some of the bar in reserve for the fine search, which reports nothing itself.
    for (double phi = int(minFocal); phi <= maxFocal; phi = nextUp(phi))
        ++total;
    int counter = 0;

    // Runs one focal length and records it if it beats all earlier ones. The window references
    // move on even when the value is not better. The window is saved as it stands after the move,
    // so the fine search can resume there.
    auto evaluate = [&](double phi, int& wLow, int& wHigh, int& wShift, bool fine) {
        int shift = 0, rowShift = 0;
        const double value = sweepFocal(Ls.get(), Rs.get(), phi, t, wLow, wHigh, wShift, shift, rowShift);
        if (value >= 0 && value < bestScore) {
            bestScore = value;
            bestFocal = phi;
            bestWindowLow = wLow;
            bestWindowHigh = wHigh;
            bestWindowShift = wShift;
            bestShiftX = shift;
            bestShiftY = rowShift;
            // The fine range reaches half a step to each side: 49.5 to 50.5 around 50, and 97.5 to
            // 102.5 around 100.
            if (phi < kCoarseStepFrom || fine) {
                fineLow = phi - 0.5;
                fineHigh = phi + 0.5;
            } else {
                fineLow = phi - phi / 40;
                fineHigh = phi + phi / 40;
            }
        }
    };
    // The first pass goes down from the start value and the second goes up. Each begins with a
    // fresh window, because the carried shift is valid only along an unbroken series of steps.
    for (int pass = 0; pass < 2 && !hostCancelled(); ++pass) {
        int wLow = -5, wHigh = 5, wShift = 0;
        if (pass == 0) {
            for (double phi = start; phi >= minFocal && !hostCancelled(); phi = nextDown(phi)) {
                evaluate(phi, wLow, wHigh, wShift, false);
                progress(++counter, int(total * 1.1));
            }
        } else {
            for (double phi = start; phi <= maxFocal && !hostCancelled(); phi = nextUp(phi)) {
                evaluate(phi, wLow, wHigh, wShift, false);
                progress(++counter, int(total * 1.1));
            }
        }
    }
    if (bestFocal > 0 && !hostCancelled()) {
        // Copied before the loop, since evaluate changes fineLow and fineHigh whenever it finds a
        // better value.
        const double from = std::max(fineLow, minFocal), to = std::min(fineHigh, maxFocal);
        if (from < to) {
            // A range of 5 mm is searched in steps of 0.5, one of 1 mm in steps of 0.25 rather
            // than 0.1. The small allowance in the loop keeps rounding from losing the last step.
            const double step = std::max((to - from) / 10, 0.25);
            int wLow = bestWindowLow, wHigh = bestWindowHigh, wShift = bestWindowShift;
            for (double phi = from; phi <= to + 1e-9 && !hostCancelled(); phi += step)
                evaluate(phi, wLow, wHigh, wShift, true);
        }
    }
    // No focal length could be evaluated: the start value stays, so later
    // warps never see a negative focal length.
    cfg.focalLength = bestFocal > 0 ? bestFocal : start;
    // The sweep warped with no distortion, so the focal length found belongs to a coefficient of
    // 0.
    cfg.legacyDistortion = 0;
    // The mode is remembered before it is set to fixed; from then on a further call returns at
    // once and keeps the found value.
    previousFocalMode_ = cfg.focalSearch;
    cfg.focalSearch = 2;
    return true;
}

} // namespace kvl::singlerow
