// The geometric alignment on real photos: the moon row is detected, matched
// and verified as the stitcher does it, the photos are placed one by one
// beside their best partner and adjusted after each, and a final robust
// pass fits the lens. Poses and focal length are compared with the row's
// truth. The four photos in the test data always run; the whole closed ring
// of ten runs when the sample folder is present.
#include "align/FeatureMatch.h"
#include "align/ImageAdjustment.h"
#include "align/MatchingImgPair.h"
#include "align/PanoRig.h"
#include "align/RegistrationConfig.h"
#include "align/RowPlacement.h"
#include "align/PhotoFixtures.h"
#include "core/PanoImage.h"
#include "core/ThreadPool.h"
#include "project/InputImage.h"
#include "singlerow/FeatureExtraction.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>

using namespace kvl;
using namespace kvl::ZTRegistration;

namespace {

const QString kTestRow = QString::fromUtf8(ZENTREL_SOURCE_PATH("/tests/data/moon360/"));
// The truth of the whole closed row of ten (its photos are moon360's, named
// relative to this folder).
const QString kRingRow = QString::fromUtf8(ZENTREL_SOURCE_PATH("/tests/data/moon360_ring/"));
// Pairs with fewer verified points are not used, as the stitcher drops them.
constexpr int32_t kMinInliers = 20;
// The field of view the photos start from (the truth is 55 degrees).
constexpr double kStartFov = 50.0;

using zentrel_test::toPano;

struct Truth {
    double yaw, pitch, roll, focal;
};

struct Row {
    std::vector<std::unique_ptr<InputImage>> owned;
    InputImages images;
    std::vector<Truth> truth;
    std::vector<std::unique_ptr<ZTMatching::MatchingImgPair>> ownedPairs;
    std::vector<ZTMatching::MatchingImgPair*> pairs;
    std::vector<_AdjustLens> lenses;
    bool closed = false;
};

// Loads the first `count` photos of a row (all when count is 0), detects,
// matches and verifies every pair.
std::unique_ptr<Row> loadAndMatch(const QString& dir, int count)
{
    QFile file(dir + "truth.json");
    if (!file.open(QIODevice::ReadOnly)) return nullptr;
    const QJsonObject truth = QJsonDocument::fromJson(file.readAll()).object();
    const QJsonArray photos = truth.value("photos").toArray();
    auto row = std::make_unique<Row>();
    InitRegistrationConfig();
    for (const QJsonValue& v : photos) {
        if (count > 0 && int(row->owned.size()) == count) break;
        const QJsonObject p = v.toObject();
        const QImage q(dir + p.value("file").toString());
        if (q.isNull()) return nullptr;
        auto image = std::make_unique<InputImage>();
        auto pano = toPano(q);
        _trect rect{0, 0, q.width(), q.height()};
        std::vector<ZTDetection::Feature*> found;
        singlerow::extractImageFeatures(found, pano.get(), 1.0, rect);
        for (auto* f : found) image->features.push_back(f);
        image->workImage = pano.release();
        image->projection.fov = kStartFov;
        row->truth.push_back({p.value("yaw_deg").toDouble(), p.value("pitch_deg").toDouble(),
                              p.value("roll_deg").toDouble(), p.value("focal_px").toDouble()});
        row->images.push_back(image.get());
        row->owned.push_back(std::move(image));
    }
    row->closed = count == 0 && truth.value("closed_360").toBool();
    ZTMatching::FeatureMatch(&GlobalRegConfig).matchImageListFeatures(row->images, nullptr, nullptr, {});
    const int32_t n = int32_t(row->images.size());
    for (int32_t i = 0; i < n; ++i)
        for (int32_t j = i + 1; j < n; ++j) {
            const int32_t matches = ZTMatching::MatchingImgPair::countMatches(row->images, i, j);
            if (matches <= 0) continue;
            const PanoImage* a = row->images[size_t(i)]->workImage;
            const PanoImage* b = row->images[size_t(j)]->workImage;
            row->ownedPairs.push_back(std::make_unique<ZTMatching::MatchingImgPair>(
                row->images, i, j, tpoint{a->width, a->height}, tpoint{b->width, b->height}, 0.0, 0.0, matches,
                nullptr, nullptr));
        }
    std::vector<ZTMatching::MatchingImgPair*> all;
    for (auto& p : row->ownedPairs) all.push_back(p.get());
    ZTMatching::verifyPairs(all, GlobalRegConfig, nullptr, {});
    for (auto* p : all)
        if (p->inlierCount >= kMinInliers) row->pairs.push_back(p);
    _AdjustLens lens;
    lens.lensType = 1;
    lens.fitLens = true;
    row->lenses.push_back(lens);
    return row;
}

// Places the photos one by one as the stitcher does: the best pair first,
// then always the unplaced photo best matched to the placed ones, each
// followed by an adjustment of all placed photos; a final robust pass with
// the lens. Returns the final mean residual.
double alignRow(Row& row)
{
    ImageAdjustment adjust(&row.images, &row.lenses, nullptr);
    double mean = 0.0;
    placeRowPhotos(adjust, int32_t(row.images.size()), row.pairs, &mean);
    return mean;
}

// Angular errors of relative rotations (the global orientation of a fit is
// free, so single angles are not comparable).
struct Errors {
    double neighbour = 0.0;     // largest relative-rotation error of neighbours
    double toFirst = 0.0;       // largest relative-rotation error to photo 0
    double focal = 0.0;         // percent
};

Errors compare(const Row& row)
{
    Errors e;
    const size_t n = row.images.size();
    auto rotations = [&](size_t i, double* est, double* tru) {
        const auto& p = row.images[i]->projection;
        zentrel_test::rigRotation(p.yaw, p.pitch, p.roll, est);
        zentrel_test::rigRotation(row.truth[i].yaw, row.truth[i].pitch, row.truth[i].roll, tru);
    };
    double e0[9], t0[9];
    rotations(0, e0, t0);
    for (size_t i = 0; i < n; ++i) {
        double ea[9], ta[9], eb[9], tb[9];
        rotations(i, ea, ta);
        e.toFirst = std::max(e.toFirst, zentrel_test::relativeAngleError(e0, ea, t0, ta));
        const size_t j = i + 1;
        if (j == n && !row.closed) break;
        rotations(j % n, eb, tb);
        e.neighbour = std::max(e.neighbour, zentrel_test::relativeAngleError(ea, eb, ta, tb));
    }
    const double w = row.images[0]->workImage->width;
    for (size_t i = 0; i < n; ++i) {
        const double f = w / (2.0 * std::tan(row.images[i]->projection.fov * M_PI / 360.0));
        e.focal = std::max(e.focal, 100.0 * std::fabs(f / row.truth[i].focal - 1.0));
    }
    return e;
}

void alignAndCheck(const QString& dir, int count, double neighbourDegrees, double focalPercent)
{
    auto row = loadAndMatch(dir, count);
    ASSERT_TRUE(row) << "row not found or unreadable in " << dir.toStdString();
    ASSERT_GE(row->pairs.size(), row->images.size() - 1);
    const double mean = alignRow(*row);
    const Errors e = compare(*row);
    std::printf("%zu photos, %zu pairs: mean residual %.3f px, neighbour "
                "rotation error %.4f deg, rotation error to photo 1 %.4f deg, focal error %.3f %%\n",
                row->images.size(), row->pairs.size(), mean, e.neighbour, e.toFirst, e.focal);
    const ImageDistortion* lens = row->images[0]->projection.distortion;
    ASSERT_NE(lens, nullptr);
    std::printf("  lens a %.5f b %.5f c %.5f d %.5f\n", lens->a, lens->b, lens->c, lens->d);
    EXPECT_LT(mean, 1.0);
    EXPECT_LT(e.neighbour, neighbourDegrees);
    EXPECT_LT(e.focal, focalPercent);
}

} // namespace

TEST(AdjustPhotos, FourPhotosOfTheMoonRow)
{
    ThreadPool::pool.start(4);
    alignAndCheck(kTestRow, 4, 0.1, 1.0);
    ThreadPool::pool.stop();
}

TEST(AdjustPhotos, ClosedRingOfTenMoonPhotos)
{
    ThreadPool::pool.start(4);
    alignAndCheck(kRingRow, 0, 0.1, 0.5);
    ThreadPool::pool.stop();
}
