#include "singlerow/SingleRowAlign.h"

#include "align/AreaFiltration.h"
#include "align/FeatureMatch.h"
#include "align/ImageAdjustment.h"
#include "align/MatchingImgPair.h"
#include "align/PointRefinement.h"
#include "align/RegistrationConfig.h"
#include "core/HostInterface.h"
#include "core/PanoImage.h"
#include "core/ThreadPool.h"
#include "project/PanoramaOptions.h"
#include "render/Mapper.h"
#include "singlerow/FeatureExtraction.h"
#include "singlerow/FocalRefinementRules.h"
#include "singlerow/StitchLevels.h"

#include <QCoreApplication>

#include <algorithm>
#include <cmath>
#include <memory>

namespace kvl::singlerow {

namespace {

using ZTMatching::ImageMatch;
using ZTMatching::MatchingImgPair;
using ZTMatching::PairSet;
using ZTRegistration::_AdjustLens;
using ZTRegistration::ImageAdjustment;
using ZTRegistration::ImageDistortion;

constexpr double kPi = 3.14159265358979323846;
constexpr double kDegToRad = kPi / 180.0;
constexpr double kRadToDeg = 180.0 / kPi;
// Progress ranges (percent of the refinement's bar) of matching, verification
// and the adjustment's growth.
constexpr _tprogress_info kMatchingRange{25.0, 50.0, 100.0};
constexpr _tprogress_info kVerifyRange{50.0, 70.0, 100.0};
constexpr double kGrowthFrom = 70.0, kGrowthSpan = 15.0;
// The widest focal tolerance, percent.
constexpr int32_t kMaxFocalTolerance = 100;
// Lens groups the window's photos may name: the adjustment gets one record
// per group up to the largest in use, and a project cannot sensibly hold more.
constexpr int32_t kMaxLensGroups = 1024;
// The longest photo side the pose estimate detects interest points on.
constexpr int kPoseDetectionSide = 800;
// The control points each verified pair keeps for the pose estimate. The
// poses place the whole row, and the relative turn of two neighbours is
// only as good as the points it rests on: a closed level row that keeps
// 30 points a pair finds its neighbours' turns five times less precisely
// than with every inlier, and on a short row the focal length, which sets
// every turn, rests on a few dozen points. The area filtration still picks
// the points that span the overlap when a pair has more.
constexpr int32_t kPosePointsPerPair = 1000;
// The points of a pair the growth adjusts the photos on. The growth only
// brings the photos near their place (its focal length, without the lens,
// is off by several per cent on a partial row); the final pass, on all the
// points, finds the minimum from there whichever start it has. On every
// public row the final focal length moved by less than 0.01 percentage
// points between growing on 100 and on 1000 points, and the growth of a row
// of 12 photos took a quarter of the time.
constexpr int32_t kGrowthPointsPerPair = 100;
// The start angle of each freed orientation angle of the anchor photo, degrees.
constexpr double kAnchorAngle = 1.0;
// Bits of a photo's optimisation word: the three angles, then the viewpoint
// values reset on the anchor (bit 5 names a value that is only stored).
constexpr int32_t kAngleBits[3] = {1, 2, 4};
constexpr int32_t kVpYawBit = 8, kVpPitchBit = 16, kVpXBit = 64, kVpYBit = 128, kVpZBit = 256;
// A fitted centre-shift component is kept only when it reaches this many
// standard errors. Rows shot without a shift fit components of up to about
// two (the vertical one of a row turned about the vertical, a pixel or more,
// is the render's whole vertical offset); a shift the photos carry stands
// far above. Three rather than two also leaves room for the feature
// positions' own small biases, which no standard error includes.
constexpr double kShiftSignificance = 3.0;
// The same test for the terms of the distortion polynomial: a short row or
// one of portrait photos does not tell its four terms apart, and terms fitted
// to the noise of the feature positions change sign from one encoding of the
// same photos to the next. At six standard errors a row of open sea holds the
// square term its barrel needs (5.9) and is left with no lens; at three the
// closed rows keep all four terms. Over the public rows and three draws of
// each short one, four puts the focal length as close to the truth as three
// (0.095 % RMS over 35 rows, 0.099 % at six).
constexpr double kLensTermSignificance = 4.0;
// The final pass leaves out points whose error is above this many times the
// Huber threshold (6 px) after its first solve: the pairs' verification keeps
// points up to 1.5 % of a photo's diagonal off, and on a narrow row whose
// texture ends at a horizon a few dozen points slid along it by 10 to 40 px
// put the focal length 1.3 % off; a good point, refined, is right to a few
// tenths of a pixel.
constexpr double kFalseMatchFactor = 3.0;
// A focal length whose standard error is above this fraction of it is one
// the points do not pin down: a row whose texture lies along one band (waves
// under a clear sky) fits the same points as well a few per cent either
// way, and its fit has landed 7 % off. The preset (the photos' own data or
// the user's) is known better than that, so such a row keeps it. Rows whose
// points show it stay below 0.002 (three photos), most below 0.0005.
constexpr double kFocalUndetermined = 0.003;

std::wstring tr(const char* text) { return QCoreApplication::translate("QObject", text).toStdWString(); }

void status(const std::wstring& text)
{
    if (panoInterface.setStatus)
        panoInterface.setStatus(text.c_str());
}

bool fisheye(const tImageProjection& p)
{
    return p.projectionType == kTransformSpherical || (p.distortion && isFisheyeLens(p.distortion->lensType));
}

bool circleActive(const _CircularCrop& c) { return c.x >= 0.0 && c.radius > 0.0; }

// Focal length in working pixels from the photo's field of view.
double focalPixels(const InputImage& image)
{
    const double w = image.workImage ? image.workImage->width : 1.0;
    const double f = image.projection.fov * kDegToRad;
    return fisheye(image.projection) ? w / f : w / (2.0 * std::tan(f / 2.0));
}

// A circular fisheye's focal length from its image circle, and the lens it
// is verified with.
double circleFocal(const InputImage& image, std::unique_ptr<ImageDistortion>& lens)
{
    const PanoImage* w = image.workImage;
    const double width = w->width, height = w->height;
    double degrees = 180.0 / image.projection.circularCrop.radius;
    if (width > height)
        degrees *= width / height;
    lens = std::make_unique<ImageDistortion>();
    lens->lensType = kLensCircularFisheye;
    lens->calculateInverseDistortion(w->width, w->height);
    return width / (degrees * kDegToRad);
}

bool pairSpreads(const MatchingImgPair& p, bool second)
{
    const tpoint size = second ? p.size2 : p.size1;
    int minX = size.x, minY = size.y, maxX = 0, maxY = 0;
    const int32_t n = std::min(p.inlierCount, int32_t(p.inliers.size()));
    for (int32_t i = 0; i < n; ++i) {
        const auto& c = p.inliers[size_t(i)];
        const int x = int(second ? c.x2 : c.x1), y = int(second ? c.y2 : c.y1);
        minX = std::min(minX, x), maxX = std::max(maxX, x);
        minY = std::min(minY, y), maxY = std::max(maxY, y);
    }
    return pairPointsSpread(minX, maxX, minY, maxY, size.x, size.y);
}

// Maps points between the connected photos through their aligned models.
class ProjectionGeometry : public PairGeometry {
public:
    explicit ProjectionGeometry(const std::vector<InputImage*>& photos)
    {
        for (InputImage* p : photos) {
            const tImageDimension dim = makeImageDimension(p->workImage->width, p->workImage->height);
            toDirection.emplace_back(false, p->projection.getMapping(dim), ZTRenderer::mappingTransform());
            toPhoto.emplace_back(true, p->projection.getInverseMapping(dim, 0.0, true),
                                 ZTRenderer::mappingTransform());
        }
    }
    bool map(int a, int b, double x, double y, double& u, double& v) const override
    {
        _t2DR p{x, y, 0.0};
        if (!toDirection[size_t(a)].transform(p) || !toPhoto[size_t(b)].inverseTransform(p))
            return false;
        u = p.x;
        v = p.y;
        return true;
    }

private:
    std::vector<ZTRenderer::Mapper> toDirection, toPhoto;
};

// The working image of every listed photo has the same size.
bool sameWorkingSizes(const InputImages& row)
{
    for (const InputImage* image : row)
        if (!image->workImage || image->workImage->width != row[0]->workImage->width ||
            image->workImage->height != row[0]->workImage->height)
            return false;
    return true;
}

// The window's photos, each counted as used while listed.
class WindowList {
public:
    WindowList(const InputImages& row, int first, int last)
    {
        for (int i = first; i <= last; ++i) {
            InputImage* image = row[size_t(i)];
            ++image->useCount;
            list.push_back(image);
        }
    }
    ~WindowList()
    {
        // The last list that held an image deletes it.
        for (InputImage* image : list)
            if (--image->useCount <= 0)
                delete image;
    }
    WindowList(const WindowList&) = delete;
    WindowList& operator=(const WindowList&) = delete;
    InputImages list;
};

} // namespace

int32_t lensKindFor(int32_t lensModel)
{
    if (lensModel == 1 || lensModel == kLensStrongDistortion)
        return 1;
    return lensModel == 2 ? 2 : 0;
}

void sensorSizeFor(int32_t format, double& width, double& height)
{
    // The user's own film size; a size that is not a number becomes the smallest.
    if (format == 5) {
        if (!std::isfinite(width))
            width = 0.0;
        if (!std::isfinite(height))
            height = 0.0;
    }
    applySensorFormat(format, width, height);
}

void offerPartner(PartnerSlot (&table)[kPartnerSlots], int32_t partner, int32_t matches)
{
    int weakest = -1;
    for (int s = 0; s < kPartnerSlots; ++s) {
        if (table[s].matches >= kPartnerSlotLocked)
            continue;
        if (weakest < 0 || table[s].matches < table[weakest].matches)
            weakest = s;
    }
    if (weakest >= 0 && table[weakest].matches < matches)
        table[weakest] = {partner, matches};
}

void normaliseAngles(tImageProjection& p)
{
    double yaw = p.yaw * kDegToRad, pitch = p.pitch * kDegToRad, roll = p.roll * kDegToRad;
    if (!std::isfinite(yaw) || !std::isfinite(pitch) || !std::isfinite(roll))
        return;
    pitch -= 2.0 * kPi * std::floor((pitch + kPi) / (2.0 * kPi));
    if (pitch < -kPi / 2.0) {
        pitch = -kPi - pitch;
        yaw -= kPi;
        roll += kPi;
    } else if (pitch > kPi / 2.0) {
        pitch = kPi - pitch;
        yaw -= kPi;
        roll += kPi;
    }
    yaw -= 2.0 * kPi * std::floor(yaw / (2.0 * kPi));
    roll -= 2.0 * kPi * std::floor(roll / (2.0 * kPi));
    p.yaw = yaw * kRadToDeg;
    p.pitch = pitch * kRadToDeg;
    p.roll = roll * kRadToDeg;
}

void sr_focal_procfunc(int done, int total)
{
    if (panoInterface.setProgress)
        panoInterface.setProgress(done, total);
}

void sr_expprocfunc(int done, int total)
{
    if (panoInterface.setProgress)
        panoInterface.setProgress(done, total);
}

SingleRowAlign::SingleRowAlign(const OldAlignSettings& settings, UnwarpedSource& unwarped, InputImages& row,
                               const FocalRefineSettings& refine)
    : OldSingleRowAlign(settings, unwarped), row_(row), refine_(refine)
{
}

void SingleRowAlign::updateConnectedImages(InputImages& window, std::vector<InputImage*>& connected,
                                           ImageMatch* match, bool reset)
{
    if (reset) {
        for (InputImage* image : window) {
            tImageProjection& p = image->projection;
            p.circularCrop = _CircularCrop();
            p.drawFraction = 0.0f;
            p.yaw = p.pitch = p.roll = 0.0;
            p.fov = 45.0;
            p.vpYaw = p.vpPitch = p.vpReserved = p.vpX = p.vpY = p.vpZ = p.extra1 = p.extra2 = 0.0;
            p.projectionType = kTransformRectilinear;
            if (p.distortion)
                p.distortion->reset();
            if (p.exposure)
                p.setExposureParams(defaultExposureRecord());
        }
    }
    connected.clear();
    const PairSet* set = match ? match->getLargestImgSet() : nullptr;
    if (!set) {
        if (!window.empty())
            connected.push_back(window[0]);
        return;
    }
    const int32_t count = std::min(set->count, int32_t(set->pairs.size()));
    for (int32_t k = 0; k < count; ++k)
        for (int32_t index : {set->pairs[size_t(k)]->image1, set->pairs[size_t(k)]->image2}) {
            if (index < 0 || size_t(index) >= window.size())
                continue;
            InputImage* image = window[size_t(index)];
            if (std::find(connected.begin(), connected.end(), image) == connected.end())
                connected.push_back(image);
        }
}

bool SingleRowAlign::RefineFocalLength(std::vector<PanoImage*>& images, int first, int last,
                                       bool estimateDistortion, bool fixedVignetting)
{
    accepted_ = false;
    setError_ = kNoSetError;
    if (keepsOffsets())
        return true;
    _panoconfig* cfg = config();
    if (!cfg)
        return OldSingleRowAlign::RefineFocalLength(images, first, last, estimateDistortion, fixedVignetting);
    // A fixed focal length still goes through the estimate, whose range is
    // then the one value: it places the photos by their features and gives
    // them their field of view. Every stitch fixes the focal length it found,
    // so every stitch after the first takes this way.

    // The project's photos behind the working images the aligner was handed.
    InputImages row;
    for (PanoImage* work : images) {
        const auto it = std::find_if(row_.begin(), row_.end(),
                                     [work](const InputImage* in) { return in && in->workImage == work; });
        if (!work || it == row_.end())
            return OldSingleRowAlign::RefineFocalLength(images, first, last, estimateDistortion, fixedVignetting);
        row.push_back(*it);
    }
    first = std::max(first, 0);
    last = std::min(last, int(row.size()) - 1);
    if (last < first)
        return OldSingleRowAlign::RefineFocalLength(images, first, last, estimateDistortion, fixedVignetting);
    // Every photo of the row takes part: their solved poses place the row.
    // A closed row's last image is the closing copy of the first, placed
    // from it.
    const bool closing = cfg->repeatFirst && last - first >= 2 && last == int(row.size()) - 1;
    const int fallbackFirst = first, fallbackLast = last;
    if (closing)
        --last;
    WindowList window(row, first, last);

    if (!sameWorkingSizes(row) || !estimate(window.list, row, estimateDistortion, fixedVignetting)) {
        // A cancelled estimate ends the step; the older method would start
        // the work over.
        if (hostCancelled())
            return false;
        return fallback(images, row, fallbackFirst, fallbackLast, estimateDistortion, fixedVignetting);
    }
    useRowModels(row);
    if (first == 0) {
        // The estimate holds the row in whatever frame its growth ended in,
        // where a yaw says nothing of left and right: the order is read
        // from the levelled poses.
        std::vector<InputImage*> distinct(row.begin(), row.begin() + std::min(last + 1, int(row.size())));
        levelRow(distinct);
        rowOrder = rowOrderFromPoses(row, last + 1);
        if (stopOutOfOrder && (rowOrder.kind == RowOrder::rightToLeft || rowOrder.kind == RowOrder::mixed)) {
            stoppedForOrder = true;
            return false;
        }
    }
    // The row's overlaps pair each photo with the next one to its right: a
    // row given in another order keeps the older placement, which finds its
    // neighbours by search, rather than poses that would pair photos that
    // do not meet.
    if (first == 0 && row.size() >= 2 && runsLeftToRight(row, last + 1))
        poses = placeRowByPoses(row, last + 1, *cfg);
    return true;
}

bool SingleRowAlign::runsLeftToRight(const InputImages& row, int count)
{
    for (int i = 0; i + 1 < count && i + 1 < int(row.size()); ++i) {
        const double step = std::remainder(row[size_t(i) + 1]->projection.yaw - row[size_t(i)]->projection.yaw, 360.0);
        if (!(step > 0.0))
            return false;
    }
    return true;
}

bool SingleRowAlign::fallback(std::vector<PanoImage*>& images, InputImages& row, int first, int last,
                              bool estimateDistortion, bool fixedVignetting)
{
    for (InputImage* image : row) {
        delete image->projection.distortion;
        image->projection.distortion = nullptr;
    }
    useRowModels(row);
    return OldSingleRowAlign::RefineFocalLength(images, first, last, estimateDistortion, fixedVignetting);
}

void SingleRowAlign::useRowModels(const InputImages& row)
{
    distortions.assign(row.size(), nullptr);
    exposures.assign(row.size(), nullptr);
    for (size_t i = 0; i < row.size(); ++i) {
        distortions[i] = row[i]->projection.distortion;
        exposures[i] = row[i]->projection.exposure;
    }
}

namespace {

// Each pair's points matched again on the working images, one pair a task.
// A task holds the two windows its points lie in, not the whole photos.
void refinePairs(const InputImages& window, const std::vector<MatchingImgPair*>& pairs)
{
    ComputeParallel::forBlocks(int(pairs.size()), ThreadPool::pool.threadCount(), [&](int index, void*) {
        MatchingImgPair& pair = *pairs[size_t(index)];
        const int32_t n = std::min(pair.inlierCount, int32_t(pair.inliers.size()));
        const auto photos = int32_t(window.size());
        if (pair.image1 < 0 || pair.image2 < 0 || pair.image1 >= photos || pair.image2 >= photos)
            return;
        const InputImage* a = window[size_t(pair.image1)];
        const InputImage* b = window[size_t(pair.image2)];
        if (n <= 0 || !a || !b || !a->workImage || !b->workImage)
            return;
        double box[2][4] = {{1e300, 1e300, -1e300, -1e300}, {1e300, 1e300, -1e300, -1e300}};
        for (int32_t i = 0; i < n; ++i) {
            const auto& c = pair.inliers[size_t(i)];
            const double xy[2][2] = {{c.x1, c.y1}, {c.x2, c.y2}};
            for (int k = 0; k < 2; ++k) {
                box[k][0] = std::min(box[k][0], xy[k][0]);
                box[k][1] = std::min(box[k][1], xy[k][1]);
                box[k][2] = std::max(box[k][2], xy[k][0]);
                box[k][3] = std::max(box[k][3], xy[k][1]);
            }
        }
        // Room for the patch, its warp and the points' moves.
        constexpr double kMargin = 32.0;
        auto plane = [&](const PanoImage& image, const double (&r)[4]) {
            if (!std::isfinite(r[0]) || !std::isfinite(r[1]) || !std::isfinite(r[2]) || !std::isfinite(r[3]))
                return ZTMatching::GreyPlane();
            auto clampToImage = [](double v, int limit) { return int(std::clamp(v, 0.0, double(limit))); };
            return ZTMatching::greyPlaneOf(image, clampToImage(r[0] - kMargin, image.width),
                                           clampToImage(r[1] - kMargin, image.height),
                                           clampToImage(r[2] + kMargin + 1.0, image.width),
                                           clampToImage(r[3] + kMargin + 1.0, image.height));
        };
        const ZTMatching::GreyPlane first = plane(*a->workImage, box[0]);
        const ZTMatching::GreyPlane second = plane(*b->workImage, box[1]);
        ZTMatching::refinePairPoints(pair.inliers, n, first, second);
    });
}

} // namespace

bool SingleRowAlign::estimate(InputImages& window, InputImages& row, bool estimateDistortion, bool fixedVignetting)
{
    _panoconfig& cfg = *config();
    const int32_t n = int32_t(window.size());

    // Detection and matching work with the default registration settings;
    // the user's are back when the estimate is done.
    status(tr("Brennweite abschätzen..."));
    struct RestoreSettings {
        _REGISTRATION_CONFIG saved = GlobalRegConfig;
        ~RestoreSettings() { GlobalRegConfig = saved; }
    } restoreSettings;
    InitRegistrationConfig();
    // The poses place the whole row, so the photos are seen finer than the
    // registration's default side gives.
    GlobalRegConfig.maxDetectionSide = std::max(GlobalRegConfig.maxDetectionSide, kPoseDetectionSide);

    // Interest points on working images reduced to the detection side.
    DetectionWindow detection;
    detection.images.assign(window.begin(), window.end());
    detection.workingPixels = true;
    const int side = GlobalRegConfig.maxDetectionSide;
    for (const InputImage* image : window) {
        const int longer = std::max(image->workImage->width, image->workImage->height);
        if (longer > side)
            detection.featureDetectionScale = std::min(detection.featureDetectionScale, double(side) / longer);
    }
    detectionScale_ = detection.featureDetectionScale;
    // A Cancel is looked at between the stages and on every round of the
    // growth: on a row of large photos each stage takes seconds.
    detectWindowFeatures(detection, ThreadPool::pool.threadCount());
    if (hostCancelled())
        return false;
    ZTMatching::FeatureMatch(&GlobalRegConfig)
        .matchImageListFeatures(window, nullptr, &kMatchingRange, sr_focal_procfunc);
    if (hostCancelled())
        return false;

    // Each photo's strongest partners, and one candidate pair per partnership.
    struct PartnerTable {
        PartnerSlot entries[kPartnerSlots];
    };
    std::vector<PartnerTable> partners(static_cast<size_t>(n));
    for (int32_t i = 0; i < n; ++i)
        for (int32_t k = i + 1; k < n; ++k) {
            const int32_t count = MatchingImgPair::countMatches(window, i, k);
            offerPartner(partners[size_t(i)].entries, k, count);
            offerPartner(partners[size_t(k)].entries, i, count);
        }
    std::vector<std::unique_ptr<MatchingImgPair>> candidates;
    for (int32_t j = 0; j < n; ++j)
        for (const PartnerSlot& slot : partners[size_t(j)].entries) {
            const int32_t o = slot.partner;
            if (o < 0)
                continue;
            const int32_t a = std::min(j, o), b = std::max(j, o);
            const InputImage& A = *window[size_t(a)];
            const InputImage& B = *window[size_t(b)];
            double fa = focalPixels(A), fb = focalPixels(B);
            std::unique_ptr<ImageDistortion> la, lb;
            if (circleActive(A.projection.circularCrop) && circleActive(B.projection.circularCrop)) {
                fa = circleFocal(A, la);
                fb = circleFocal(B, lb);
            }
            candidates.push_back(std::make_unique<MatchingImgPair>(
                window, a, b, tpoint{A.workImage->width, A.workImage->height},
                tpoint{B.workImage->width, B.workImage->height}, fa, fb, slot.matches, la.get(), lb.get()));
            for (PartnerSlot& back : partners[size_t(o)].entries)
                if (back.partner == j)
                    back.partner = -1;
        }
    std::vector<MatchingImgPair*> verify;
    for (auto& c : candidates)
        verify.push_back(c.get());
    ZTMatching::verifyPairs(verify, GlobalRegConfig, &kVerifyRange, sr_focal_procfunc);
    if (hostCancelled())
        return false;

    // Strong, well-spread pairs stay, thinned; their weight is their inliers.
    ImageMatch match(&window);
    std::vector<std::pair<const MatchingImgPair*, int32_t>> weights;
    for (auto& c : candidates) {
        if (!pairInliersEnough(c->inlierCount, c->matchCapacity) || !pairSpreads(*c, false) || !pairSpreads(*c, true))
            continue;
        weights.emplace_back(c.get(), c->inlierCount);
        match.pairs.push_back(c.release());
    }
    candidates.clear();
    auto weightOf = [&](const MatchingImgPair* p) {
        for (const auto& [pair, w] : weights)
            if (pair == p)
                return w;
        return 0;
    };
    for (MatchingImgPair* p : match.pairs)
        ZTMatching::AreaFiltration::filterPair(*p, kPosePointsPerPair);
    refinePairs(window, match.pairs);
    if (hostCancelled())
        return false;
    // Every pair's points for the final pass, while the growth works on fewer.
    struct PairPoints {
        MatchingImgPair* pair;
        std::vector<ZTMatching::_ControlPointPair> inliers;
        int32_t inlierCount;
    };
    std::vector<PairPoints> allPoints;
    for (MatchingImgPair* p : match.pairs) {
        allPoints.push_back({p, p->inliers, p->inlierCount});
        ZTMatching::AreaFiltration::filterPair(*p, kGrowthPointsPerPair);
    }
    auto restorePoints = [&allPoints] {
        for (PairPoints& k : allPoints) {
            k.pair->inliers = std::move(k.inliers);
            k.pair->inlierCount = k.inlierCount;
        }
        allPoints.clear();
    };
    match.createSets();
    std::vector<InputImage*> connected;
    updateConnectedImages(window, connected, &match, true);

    // The lens: its kind, the sensor, the focal search in working pixels.
    sensorSizeFor(cfg.cameraType, cfg.filmWidth, cfg.filmHeight);
    // The preset and its tolerance come from project files: a preset that is
    // not a number starts from the default, a tolerance outside 0..100 %
    // would turn the search range inside out.
    const double preset = std::isfinite(cfg.focalLength) ? cfg.focalLength : settings().defaultFocal;
    const int32_t tolerance = std::clamp(cfg.focalRange, 0, kMaxFocalTolerance);
    const FocalRange mm = focalRangeMm(cfg.focalSearch, preset, tolerance, settings().defaultFocal);
    const double sensorDiagonal = std::hypot(cfg.filmWidth, cfg.filmHeight);
    if (!(sensorDiagonal > 0.0) || !std::isfinite(sensorDiagonal))
        return false; // no sensor size to convert with: the older method decides
    const double pixelsPerMm = std::hypot(window[0]->workImage->width, window[0]->workImage->height) / sensorDiagonal;
    auto inPixels = [pixelsPerMm](double v) { return v > 0.0 ? v * pixelsPerMm : v; };
    _AdjustLens lens;
    lens.lensType = estimateDistortion ? lensKindFor(refine_.lensModel) : 0;
    lens.focal = inPixels(mm.start);
    lens.minFocal = inPixels(mm.min);
    lens.maxFocal = inPixels(mm.max);
    lens.fitLens = true;
    int32_t groups = 1;
    for (const InputImage* image : window) {
        if (image->lensGroup < 0 || image->lensGroup >= kMaxLensGroups)
            return false;
        groups = std::max(groups, image->lensGroup + 1);
    }
    // Every lens group of the window gets the same record: one camera shot the row.
    std::vector<_AdjustLens> lenses(size_t(groups), lens);

    match.createSets();
    PairSet* set = match.getLargestImgSet();
    ImageAdjustment adjust(&window, &lenses, nullptr, sr_focal_procfunc);
    const int32_t setPairs = set ? std::min(set->count, int32_t(set->pairs.size())) : 0;
    if (setPairs > 0) {
        // Seed: the heaviest pair.
        std::vector<MatchingImgPair*> remaining(set->pairs.begin(), set->pairs.begin() + setPairs);
        size_t seedAt = 0;
        for (size_t k = 1; k < remaining.size(); ++k)
            if (weightOf(remaining[k]) > weightOf(remaining[seedAt]))
                seedAt = k;
        MatchingImgPair* seed = remaining[seedAt];
        remaining.erase(remaining.begin() + long(seedAt));
        std::vector<int32_t> aligned{seed->image1, seed->image2};
        std::vector<MatchingImgPair*> used{seed};
        tImageProjection& anchor = window[size_t(seed->image1)]->projection;
        const int32_t word = window[size_t(seed->image1)]->optimizeMask;
        double* angles[3] = {&anchor.yaw, &anchor.pitch, &anchor.roll};
        for (int a = 0; a < 3; ++a)
            if (word & kAngleBits[a])
                *angles[a] = kAnchorAngle;
        if (word & kVpYawBit)
            anchor.vpYaw = 0.0;
        if (word & kVpPitchBit)
            anchor.vpPitch = 0.0;
        if (word & kVpXBit)
            anchor.vpX = 0.0;
        if (word & kVpYBit)
            anchor.vpY = 0.0;
        if (word & kVpZBit)
            anchor.vpZ = 0.0;
        if (lens.focal > 0.0)
            anchor.fov = 2.0 * std::atan(window[size_t(seed->image1)]->workImage->width / (2.0 * lens.focal)) *
                         kRadToDeg;
        double meanError = 0.0;
        adjust.setOntoBestMatchingPartner(2, aligned.data(), used);
        adjust.adjust(2, aligned.data(), used, false, false, &meanError, false);

        // Growth: the photos best tied to the aligned ones join in batches.
        auto isAligned = [&](int32_t i) { return std::find(aligned.begin(), aligned.end(), i) != aligned.end(); };
        int32_t moved = 0;
        for (;;) {
            if (hostCancelled())
                return false;
            sr_focal_procfunc(int((kGrowthFrom + kGrowthSpan * moved / setPairs) * 100.0), 10000);
            const int batch = focalBatchSize(int(aligned.size()));
            std::vector<int32_t> picked;
            while (int(picked.size()) < batch) {
                int32_t best = -1;
                int64_t bestScore = 0;
                for (const MatchingImgPair* p : remaining) {
                    const bool a1 = isAligned(p->image1), a2 = isAligned(p->image2);
                    if (a1 == a2)
                        continue;
                    const int32_t candidate = a1 ? p->image2 : p->image1;
                    if (std::find(picked.begin(), picked.end(), candidate) != picked.end())
                        continue;
                    int64_t score = 0;
                    for (const MatchingImgPair* q : remaining)
                        if ((q->image1 == candidate && isAligned(q->image2)) ||
                            (q->image2 == candidate && isAligned(q->image1)))
                            score += weightOf(q);
                    if (score > bestScore) {
                        bestScore = score;
                        best = candidate;
                    }
                }
                if (best < 0)
                    break;
                picked.push_back(best);
            }
            if (picked.empty())
                break;
            for (int32_t image : picked) {
                aligned.push_back(image);
                for (auto it = remaining.begin(); it != remaining.end();) {
                    if (isAligned((*it)->image1) && isAligned((*it)->image2)) {
                        used.push_back(*it);
                        it = remaining.erase(it);
                        ++moved;
                    } else {
                        ++it;
                    }
                }
                adjust.setOntoBestMatchingPartner(int32_t(aligned.size()), aligned.data(), used);
            }
            adjust.adjust(int32_t(aligned.size()), aligned.data(), used, false, false, &meanError, false);
        }

        // The final robust pass with the lens, on all the points; the set's
        // error over all its points. (The growth ends right after its own
        // look at a Cancel.)
        restorePoints();
        adjust.shiftSignificance = kShiftSignificance;
        adjust.lensTermSignificance = kLensTermSignificance;
        adjust.falseMatchFactor = kFalseMatchFactor;
        adjust.adjust(int32_t(aligned.size()), aligned.data(), used, true, true, &meanError, true);
        const double spread = adjust.lastFocalSpread.empty() ? 0.0 : adjust.lastFocalSpread[0];
        if (cfg.focalSearch == 1 && mm.start > 0.0 && spread > kFocalUndetermined) {
            const double focal = inPixels(mm.start);
            for (_AdjustLens& l : lenses)
                l.focal = l.minFocal = l.maxFocal = focal;
            for (InputImage* image : window)
                image->projection.fov = 2.0 * std::atan(image->workImage->width / (2.0 * focal)) * kRadToDeg;
            adjust.adjust(int32_t(aligned.size()), aligned.data(), used, true, true, &meanError, true);
        }
        double squares = 0.0;
        int64_t points = 0;
        for (int32_t k = 0; k < setPairs; ++k) {
            const MatchingImgPair& p = *set->pairs[size_t(k)];
            const int32_t count = std::min(p.inlierCount, int32_t(p.inliers.size()));
            for (int32_t i = 0; i < count; ++i)
                squares += p.inliers[size_t(i)].error * p.inliers[size_t(i)].error;
            points += count;
        }
        set->rmsError = points > 0 ? std::sqrt(squares / double(points)) : 0.0;
        updateConnectedImages(window, connected, &match, false);
    }
    restorePoints();

    // The focal length of the first connected photo, also where the older
    // method starts when the estimate is not taken.
    const InputImage& lead = *connected[0];
    const double leadFov = lead.projection.fov * kDegToRad;
    cfg.focalLength = lead.workImage->width / (2.0 * std::tan(leadFov / 2.0)) / pixelsPerMm;
    for (InputImage* image : window)
        normaliseAngles(image->projection);

    const PairSet* largest = match.getLargestImgSet();
    setError_ = largest ? largest->rmsError : kNoSetError;
    accepted_ = focalEstimateAccepted(int(connected.size()), int(window.size()), setError_);

    // Vignetting from the connected photos, or every exposure model back to
    // its defaults.
    std::vector<tImageProjection*> models;
    for (InputImage* image : row)
        models.push_back(&image->projection);
    VignettingEstimate vignetting;
    vignetting.shared = defaultExposureRecord();
    if (accepted_ && refine_.estimateVignetting) {
        std::vector<VignettingPhoto> photos;
        for (InputImage* image : connected) {
            VignettingPhoto photo;
            photo.image = image->workImage;
            photo.circle = image->projection.circularCrop;
            if (const ZTRegistration::ExposureCorrection* e = image->projection.exposure) {
                photo.hasExposureRecord = true;
                photo.startVignetting[0] = e->vig1;
                photo.startVignetting[1] = e->vig2;
                photo.startVignetting[2] = e->vig3;
            }
            photos.push_back(photo);
        }
        vignetting = estimateVignetting(photos, ProjectionGeometry(connected), refine_.sampling, fixedVignetting);
    }
    applyVignettingEstimate(vignetting, models);
    if (!accepted_)
        return false;

    // One camera: the first window photo's lens for the whole row.
    const ImageDistortion* source = window[0]->projection.distortion;
    for (InputImage* image : row) {
        if (image == window[0])
            continue;
        if (source) {
            image->setLens(source->a, source->b, source->c, source->d,
                           {source->shiftPortrait[0], source->shiftPortrait[1]},
                           {source->shiftLandscape[0], source->shiftLandscape[1]}, source->lensType,
                           source->oldModel);
        } else {
            delete image->projection.distortion;
            image->projection.distortion = nullptr;
        }
    }
    return true;
}

} // namespace kvl::singlerow
