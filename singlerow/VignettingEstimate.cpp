/*
 * Fits one exposure per photo, and from three photos on a shared vignetting, from the colours that
 * overlapping photos show at the same scene points. estimateVignetting finds the overlapping
 * pairs, shrinks the photos to thumbnails of one common scale, and picks as reference the one of
 * middling brightness. It then gathers candidate colour pairs on worker threads, draws and thins
 * them, and hands them to a trust region solver. An early return leaves the default exposure
 * record in shared; fitted is set only after the solver has run. applyVignettingEstimate is the
 * separate last step that writes the shared record to the row.
 */
#include "singlerow/VignettingEstimate.h"

#include "align/TrustRegionLM.h"
#include "core/ExposureCorrection.h"
#include "core/Histogram.h"
#include "core/HostInterface.h"
#include "core/PanoImage.h"
#include "core/Pixel.h"
#include "core/ThreadPool.h"

#include <QCoreApplication>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>

namespace kvl {
namespace singlerow {

using ZTRegistration::_ExposureSample;
using ZTRegistration::_ImgExposureParams;

namespace {

// A sample needs some colour: its brightest channel at least this, and its
// darkest at most kMaxDarkestChannel (clipped white carries no exposure).
constexpr int kMinBrightestChannel = 4;
constexpr int kMaxDarkestChannel = 252;
// Pairs need at least this many samples before any are kept.
constexpr int32_t kMinPairSamples = 4;
// Start of the shared vignetting when it is fitted.
constexpr double kStartVignetting = 0.01;
// Solver progress range (of 100).
constexpr double kProgressFrom = 85.0;
constexpr double kProgressTo = 98.0;
// Thumbnail circles are drawn a little inside the lens circle.
constexpr double kCircleMargin = 0.96;

// Three coordinate systems meet here: thumbnail pixels, working image positions and radii relative
// to the half diagonal. The circle is kept in thumbnail pixels, while radiusAt takes working
// positions, so convert with workingX and workingY before calling it.
struct Thumbnail {
    std::unique_ptr<PanoImage> image;
    double scaleX = 1, scaleY = 1; // thumbnail pixels per working pixel
    bool hasCircle = false;
    double cx = 0, cy = 0, radius = 0;
    double halfDiagonal = 1;

    bool inside(double x, double y) const
    {
        // Compares squared distances, so no root is needed per pixel; without a circle the whole
        // thumbnail counts as inside.
        return !hasCircle || (x - cx) * (x - cx) + (y - cy) * (y - cy) <= radius * radius;
    }
    // Thumbnail pixel x samples the working image at pixel position
    // (x + 1/4) / scale (the down-scaler's sampling point), which lies at
    // continuous working position (x + 1/4) / scale + 1/2.
    double workingX(double x) const { return (x + 0.25) / scaleX + 0.5; }
    double workingY(double y) const { return (y + 0.25) / scaleY + 0.5; }
    // Exact inverse of workingX. With scaleX 0.25, thumbnail x 10 gives 10.25 / 0.25 + 0.5 = 41.5,
    // and 41.5 comes back as 41 * 0.25 - 0.25 = 10. Changing one direction alone would shift photo
    // b's colours against photo a's.
    double thumbX(double X) const { return (X - 0.5) * scaleX - 0.25; }
    double thumbY(double Y) const { return (Y - 0.5) * scaleY - 0.25; }
    // From a working position.
    double radiusAt(double X, double Y) const
    {
        // 0 at the image centre and 1 at the corners, whatever the thumbnail size: for 400 x 300
        // the half diagonal is 250, and a corner gives hypot(200, 150) / 250 = 1.
        return std::hypot(X * scaleX - image->width / 2.0, Y * scaleY - image->height / 2.0) / halfDiagonal;
    }
};

// The upper limit is on the darkest channel, so a colour is dropped as white only when all three
// exceed it: (255, 255, 200) passes, (253, 254, 255) does not. Pixels with alpha 255 are refused
// as well.
bool usable(uint32_t pixel)
{
    const int b = pixel & 0xFF, g = (pixel >> 8) & 0xFF, r = (pixel >> 16) & 0xFF, a = pixel >> 24;
    return a < 0xFF && std::max({b, g, r}) >= kMinBrightestChannel && std::min({b, g, r}) <= kMaxDarkestChannel;
}

// Puts c[0] in the lowest byte, the layout usable() reads, so an interpolated colour can be tested
// and stored like one copied straight from a thumbnail line.
uint32_t packed(const pixel8& p)
{
    return uint32_t(p.c[0]) | uint32_t(p.c[1]) << 8 | uint32_t(p.c[2]) << 16 | uint32_t(p.c[3]) << 24;
}

// The result may hold a null image when scaling fails, which the caller has to check before using
// the thumbnail.
Thumbnail makeThumbnail(const VignettingPhoto& photo, double scale)
{
    Thumbnail t;
    int tw = 0, th = 0;
    thumbnailSize(photo.image->width, photo.image->height, scale, tw, th);
    tw = std::max(tw, 1);
    th = std::max(th, 1);
    t.image.reset(photo.image->fastDownScale8bit(tw, th));
    // candidates() reads four bytes per pixel, so deeper formats are converted here. The new image
    // is made from the old one before reset() releases the old one.
    if (t.image && t.image->bytesPerPixel > 4)
        t.image.reset(t.image->scale(tw, th, pxBGRA8));
    // Taken from the rounded size, not from the requested scale, so that positions map exactly
    // onto the thumbnail. A width of 1003 at scale 0.125 becomes 125, which makes scaleX about
    // 0.1246; scaleX and scaleY can therefore differ slightly.
    t.scaleX = double(tw) / photo.image->width;
    t.scaleY = double(th) / photo.image->height;
    t.halfDiagonal = 0.5 * std::hypot(tw, th);
    const _CircularCrop& c = photo.circle;
    if (c.x >= 0 && c.radius > 0) {
        t.hasCircle = true;
        t.cx = tw * c.x;
        t.cy = th * c.y;
        // The stored radius is relative to half the shorter side, the centre to width and height.
        // A radius of 1 on a 400 x 300 thumbnail gives 0.5 * 0.96 * 300 = 144 pixels.
        t.radius = 0.5 * kCircleMargin * c.radius * std::min(tw, th);
    }
    return t;
}

// Whether any of the nine points (corners, edge middles, centre) of photo a
// lands inside photo b.
bool reaches(const std::vector<VignettingPhoto>& photos, const PairGeometry& geometry, int a, int b)
{
    const double w = photos[size_t(a)].image->width, h = photos[size_t(a)].image->height;
    const double bw = photos[size_t(b)].image->width, bh = photos[size_t(b)].image->height;
    const double points[9][2] = {{0, 0}, {w, 0}, {w, h}, {0, h}, {w / 2, 0}, {w, h / 2}, {w / 2, h}, {0, h / 2}, {w / 2, h / 2}};
    for (const auto& p : points) {
        double u, v;
        if (geometry.map(a, b, p[0], p[1], u, v) && u >= 0 && v >= 0 && u < bw && v < bh)
            return true;
    }
    return false;
}

// Candidates of the pair (a, b): every usable pixel of a's thumbnail whose
// scene point b sees with usable colour.
std::vector<_ExposureSample> candidates(const PairGeometry& geometry, int a, int b, const Thumbnail& ta,
                                        const Thumbnail& tb)
{
    std::vector<_ExposureSample> out;
    const PanoImage& ia = *ta.image;
    const PanoImage& ib = *tb.image;
    for (int y = 0; y < ia.height; ++y)
        for (int x = 0; x < ia.width; ++x) {
            if (!ta.inside(x, y))
                continue;
            // The geometry works on full working positions, so each thumbnail pixel is converted
            // to one, mapped into b, and converted back to b's thumbnail.
            const double X = ta.workingX(x), Y = ta.workingY(y);
            double U, V;
            if (!geometry.map(a, b, X, Y, U, V))
                continue;
            const double u = tb.thumbX(U), v = tb.thumbY(V);
            // A successful map does not mean that the point lies within b, so the bounds are
            // tested before b's pixels are read.
            if (u < 0 || v < 0 || u >= ib.width || v >= ib.height || !tb.inside(u, v))
                continue;
            uint32_t pa;
            std::memcpy(&pa, ia.line(y) + 4 * size_t(x), 4);
            pixel8 q;
            // The mapped position rarely falls on a whole pixel, so b's colour is interpolated,
            // while a's is read as it stands.
            ib.remapPixelWith<pixel8>(ipBilinear, u, v, q);
            const uint32_t pb = packed(q);
            if (!usable(pa) || !usable(pb))
                continue;
            _ExposureSample s;
            s.radiusA = ta.radiusAt(X, Y);
            s.radiusB = tb.radiusAt(U, V);
            s.colourA = pa;
            s.colourB = pb;
            s.imageA = a;
            s.imageB = b;
            out.push_back(s);
        }
    return out;
}

void showStatus()
{
    if (!panoInterface.setStatus)
        return;
    const std::wstring text =
        QCoreApplication::translate("SingleRowAlign", "Vignettierung abschätzen...").toStdWString();
    panoInterface.setStatus(text.c_str());
}

} // namespace

_ImgExposureParams defaultExposureRecord()
{
    _ImgExposureParams r;
    std::copy(ZTRegistration::ExposureCorrection::default_emor, ZTRegistration::ExposureCorrection::default_emor + 5,
              r.emor);
    return r;
}

// The result never exceeds c, which the drawing loop relies on to end. Fewer than 4 candidates
// give 0; from 4 on, a small share is raised to 4, and perPair caps the result last. So c = 10
// with fraction 0.1 gives 1, raised to 4, and c = 1000 with fraction 0.5 and perPair 50 gives 50.
int32_t pairSampleCount(int32_t c, double fraction, int32_t perPair)
{
    if (c <= 0)
        return 0;
    // The share comes from project data: outside 0 .. 1 (or not a number)
    // it would ask for more distinct candidates than exist.
    const double f = std::isfinite(fraction) ? std::clamp(fraction, 0.0, 1.0) : 0.0;
    int32_t k = int32_t(c * f);
    if (c >= kMinPairSamples && k < kMinPairSamples)
        k = kMinPairSamples;
    if (k < kMinPairSamples)
        return 0;
    return std::min({k, std::max(perPair, 0), c});
}

// Each list contributes its count divided by the stride, rounded up, just as many as stepping
// through it from index 0 yields. Counts 10 and 7 with a limit of 10 give 17 at stride 1 and 5 + 4
// = 9 at stride 2, so 2 is returned. Stride 4 is accepted even when its total is still above the
// limit.
int32_t thinningStride(const std::vector<int32_t>& counts, int32_t maxSamples, int32_t& total)
{
    for (int32_t stride : {1, 2, 4}) {
        int64_t t = 0;
        for (int32_t c : counts)
            t += (int64_t(c) + stride - 1) / stride;
        total = int32_t(std::min<int64_t>(t, std::numeric_limits<int32_t>::max()));
        if (t <= maxSamples || stride == 4)
            return stride;
    }
    return 4;
}

// Rounds to the nearest pixel: 1004 at scale 0.125 is 125.5 and becomes 126. A tiny scale can give
// 0, which makeThumbnail raises to 1.
void thumbnailSize(int width, int height, double scale, int& tw, int& th)
{
    tw = int(width * scale + 0.5);
    th = int(height * scale + 0.5);
}

VignettingEstimate estimateVignetting(const std::vector<VignettingPhoto>& photos, const PairGeometry& geometry,
                                      VignettingSampling sampling, bool fixedVignetting)
{
    VignettingEstimate result;
    result.shared = defaultExposureRecord();
    const int n = int(photos.size());
    for (const VignettingPhoto& p : photos)
        if (!p.image || p.image->width <= 0 || p.image->height <= 0)
            return result;
    showStatus();

    // Overlapping pairs, i < j.
    std::vector<std::pair<int, int>> pairs;
    for (int i = 0; i < n; ++i)
        for (int j = i + 1; j < n; ++j)
            if (reaches(photos, geometry, i, j) || reaches(photos, geometry, j, i))
                pairs.emplace_back(i, j);
    // This also catches an empty photo list, before the smallest side is used as a divisor.
    if (pairs.empty())
        return result;

    // Thumbnails at one scale; the reference photo is the one whose mean
    // brightness is nearest the middle.
    int smallest = std::numeric_limits<int>::max();
    for (const VignettingPhoto& p : photos)
        smallest = std::min({smallest, p.image->width, p.image->height});
    const int size = std::clamp(sampling.sampleImageSize, kMinSampleImageSize, kMaxSampleImageSize);
    // The shortest side found in any photo becomes size pixels long, and the other photos shrink
    // by the same factor.
    const double scale = double(size) / smallest;
    std::vector<Thumbnail> thumbs;
    double bestDistance = 255;
    int reference = 0;
    for (int i = 0; i < n; ++i) {
        thumbs.push_back(makeThumbnail(photos[size_t(i)], scale));
        if (!thumbs.back().image)
            return result;
        Histogram h;
        h.image = thumbs.back().image.get();
        _CircularCrop crop = photos[size_t(i)].circle;
        h.calculate(crop, _trect{0, 0, thumbs.back().image->width, thumbs.back().image->height});
        const double distance = std::abs(h.mean().mean - 128.0);
        // A mean lies at most 128 from the middle, below the starting 255, so the first photo is
        // taken at once; on a tie the earlier photo stays.
        if (distance < bestDistance) {
            bestDistance = distance;
            reference = i;
        }
    }

    // Samples of every pair, drawn without repetition.
    const int32_t perPair = std::clamp(sampling.samplesPerPair, 0, kMaxSamplesPerPair);
    // The seed depends only on the number of pairs, so the same row and settings draw the same
    // samples on each run. This also needs the draws to stay on this thread and in pair order.
    std::minstd_rand random(uint32_t(pairs.size()));
    std::vector<std::vector<_ExposureSample>> lists;
    std::vector<int32_t> counts;
    // The pairs' candidates are gathered on the workers, as many pairs at a
    // time as there are workers (the workers only read the thumbnails and
    // the models), and drawn from in pair order.
    const size_t batch = size_t(std::max(idealThreadCount(), 1));
    std::vector<std::vector<_ExposureSample>> pairCandidates;
    for (size_t pair = 0; pair < pairs.size(); ++pair) {
        // Refilled once per batch, which bounds the candidate lists held at a time: with 4
        // workers, 10 pairs are gathered as 4, 4 and 2. Each worker writes only its own slot, so
        // no lock is needed.
        if (pair % batch == 0) {
            const size_t count = std::min(batch, pairs.size() - pair);
            pairCandidates.assign(count, {});
            ComputeParallel::forInterleaved(0, int(count), 0, [&](int k, void*) {
                const auto [a, b] = pairs[pair + size_t(k)];
                pairCandidates[size_t(k)] = candidates(geometry, a, b, thumbs[size_t(a)], thumbs[size_t(b)]);
            });
        }
        const std::vector<_ExposureSample> all = std::move(pairCandidates[pair % batch]);
        const int32_t c = int32_t(all.size());
        const int32_t k = pairSampleCount(c, sampling.sampleFraction, perPair);
        std::vector<_ExposureSample> drawn;
        drawn.reserve(size_t(k));
        std::vector<bool> taken(size_t(c), false);
        // Repeated picks are thrown away and drawn again. With no candidates k is 0, so the loop
        // is skipped and the remainder by c is never taken.
        while (int32_t(drawn.size()) < k) {
            const size_t pick = size_t(random() % uint32_t(c));
            if (taken[pick])
                continue;
            taken[pick] = true;
            drawn.push_back(all[pick]);
        }
        counts.push_back(k);
        lists.push_back(std::move(drawn));
    }
    int32_t total = 0;
    const int32_t stride = thinningStride(counts, std::max(sampling.maxSamples, 0), total);
    // The fit needs clearly more samples than unknowns, which are at most n - 1 exposures plus the
    // shared vignetting. Three photos need at least 11 samples.
    if (total <= n + 7)
        return result;
    std::vector<_ExposureSample> samples;
    samples.reserve(size_t(total));
    for (const auto& list : lists)
        for (size_t i = 0; i < list.size(); i += size_t(stride))
            samples.push_back(list[i]);

    // The problem: every photo's exposure but the reference's, and the
    // shared vignetting from three photos on.
    const bool fitVignetting = n >= 3;
    std::vector<_ImgExposureParams> records(size_t(n), defaultExposureRecord());
    for (int i = 0; i < n; ++i) {
        _ImgExposureParams& r = records[size_t(i)];
        // Stored coefficients survive as the start only when the vignetting is held fixed or there
        // are just two photos; otherwise the block below overwrites them.
        if (photos[size_t(i)].hasExposureRecord) {
            std::copy(photos[size_t(i)].startVignetting, photos[size_t(i)].startVignetting + 3, r.vignetting);
            r.vignettingOn = true;
        }
        if (fitVignetting && !fixedVignetting) {
            std::fill(r.vignetting, r.vignetting + 3, kStartVignetting);
            r.vignettingOn = true;
        }
        // Only brightness ratios between photos are measured, so one exposure must be held, or all
        // of them could drift together.
        r.fixedExposure = i == reference;
    }
    // The task receives raw pointers into records and samples, so neither vector may be resized
    // before readSolution has written the result back into records.
    ZTRegistration::MinimizeExposureTask task(n, records.data(), samples.data(), int(samples.size()), fitVignetting,
                                              fixedVignetting);
    ZTRegistration::SolverOptions options;
    options.maxIterations = 50;
    options.useHuberLoss = true;
    options.huberK = 1.0;
    // The solver's share of the overall progress bar, from 85 to 98 of 100.
    _tprogress_info progress{kProgressFrom, kProgressTo, 100.0};
    ZTRegistration::solverTerminationType code;
    ZTRegistration::TrustRegionLM().solve(&task, options, &code, task.pattern(), task.dependencyCount, &progress,
                                          [](int32_t done, int32_t all) {
                                              if (panoInterface.setProgress && all > 0)
                                                  panoInterface.setProgress(done, all);
                                          });
    task.readSolution(records.data());

    result.fitted = true;
    result.referencePhoto = reference;
    result.sampleCount = int32_t(samples.size());
    result.solved = records;
    // Record 0 stands for the whole row, so what belongs to that photo alone is reset: its
    // exposure, and the fixed flag it carries if it is the reference. The individual exposures
    // remain in solved.
    result.shared = records[0];
    result.shared.exposure = 1.0;
    result.shared.fixedExposure = false;
    return result;
}

// Does not look at fitted: an estimate that ended early puts the default record on the row. Null
// entries are skipped.
void applyVignettingEstimate(const VignettingEstimate& estimate, const std::vector<tImageProjection*>& row)
{
    for (tImageProjection* image : row)
        if (image)
            image->setExposureParams(estimate.shared);
}

} // namespace singlerow
} // namespace kvl
