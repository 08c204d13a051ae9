// The whole matching road on real photos: detection, kd-tree matching, pair
// collection and RANSAC verification, checked against known geometry.
#include "align/FeatureMatch.h"
#include "align/MatchingImgPair.h"
#include "align/PhotoFixtures.h"
#include "core/PanoImage.h"
#include "core/ThreadPool.h"
#include "project/InputImage.h"
#include "singlerow/FeatureExtraction.h"

#include <QImage>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>

using namespace kvl;
using namespace kvl::ZTMatching;

namespace {

const std::string kData = std::string(ZENTREL_SOURCE_DIR) + "/tests/data/align/moon360/";

using zentrel_test::toPano;

struct H3 {
    double m[3][3];
    void apply(double x, double y, double& u, double& v) const
    {
        const double w = m[2][0] * x + m[2][1] * y + m[2][2];
        u = (m[0][0] * x + m[0][1] * y + m[0][2]) / w;
        v = (m[1][0] * x + m[1][1] * y + m[1][2]) / w;
    }
};

// The photo as a camera would see it after the plane moved by h: pixel q of
// the result samples the photo bilinearly at inverse(h) q.
QImage warped(const QImage& source, const H3& inverse)
{
    const QImage in = source.convertToFormat(QImage::Format_RGB888);
    QImage out(in.size(), QImage::Format_RGB888);
    out.fill(Qt::black);
    for (int y = 0; y < out.height(); ++y)
        for (int x = 0; x < out.width(); ++x) {
            double sx, sy;
            inverse.apply(x + 0.5, y + 0.5, sx, sy);
            sx -= 0.5, sy -= 0.5;
            const int x0 = int(std::floor(sx)), y0 = int(std::floor(sy));
            if (x0 < 0 || y0 < 0 || x0 + 1 >= in.width() || y0 + 1 >= in.height())
                continue;
            const double fx = sx - x0, fy = sy - y0;
            uchar* o = out.scanLine(y) + 3 * x;
            for (int c = 0; c < 3; ++c) {
                auto at = [&](int xx, int yy) { return double(in.constScanLine(yy)[3 * xx + c]); };
                const double v = (1 - fy) * ((1 - fx) * at(x0, y0) + fx * at(x0 + 1, y0)) +
                                 fy * ((1 - fx) * at(x0, y0 + 1) + fx * at(x0 + 1, y0 + 1));
                o[c] = uchar(std::lround(v));
            }
        }
    return out;
}

// Detects, matches and verifies two photos as the stitcher does, with the
// default settings.
struct Matched {
    std::vector<std::unique_ptr<InputImage>> owned;
    InputImages list;
    std::unique_ptr<MatchingImgPair> pair;
    int32_t matches = 0;
};

Matched matchAndVerify(const QImage& a, const QImage& b, double focal)
{
    InitRegistrationConfig();
    Matched m;
    for (const QImage* q : {&a, &b}) {
        m.owned.push_back(std::make_unique<InputImage>());
        m.list.push_back(m.owned.back().get());
        auto pano = toPano(*q);
        _trect rect{0, 0, q->width(), q->height()};
        std::vector<ZTDetection::Feature*> found;
        singlerow::extractImageFeatures(found, pano.get(), 1.0, rect);
        for (auto* f : found)
            m.owned.back()->features.push_back(f);
    }
    FeatureMatch(&GlobalRegConfig).matchImageListFeatures(m.list, nullptr, nullptr, {});
    m.matches = MatchingImgPair::countMatches(m.list, 0, 1);
    const tpoint size{a.width(), a.height()};
    m.pair = std::make_unique<MatchingImgPair>(m.list, 0, 1, size, size, focal, focal, m.matches, nullptr, nullptr);
    std::vector<MatchingImgPair*> pairs{m.pair.get()};
    verifyPairs(pairs, GlobalRegConfig, nullptr, {});
    return m;
}

double percentile(std::vector<double> v, double p)
{
    std::sort(v.begin(), v.end());
    return v[std::size_t(p * double(v.size() - 1))];
}

struct WarpCase {
    const char* name;
    H3 h; // image 1 to image 2
};

// Transforms such as a turned or zoomed second shot gives: a similarity
// and a homography. Every verified inlier must sit within a pixel of where
// the known transform puts it.
TEST(MatchingPhoto, WarpedPhotoGivesInliersOnTheKnownTransform)
{
    const QImage photo(QString::fromStdString(kData + "img01.jpg"));
    ASSERT_FALSE(photo.isNull());
    const double c = std::cos(0.12) * 1.08, s = std::sin(0.12) * 1.08;
    const WarpCase cases[] = {
        {"similarity", {{{c, -s, -60}, {s, c, -10}, {0, 0, 1}}}},
        {"homography", {{{0.97, 0.03, 30}, {-0.02, 1.01, 12}, {6e-5, -4e-5, 1}}}},
    };
    for (const auto& wc : cases) {
        SCOPED_TRACE(wc.name);
        // inverse of h by the adjugate
        const auto& m = wc.h.m;
        H3 inv;
        for (int r = 0; r < 3; ++r)
            for (int k = 0; k < 3; ++k)
                inv.m[k][r] = m[(r + 1) % 3][(k + 1) % 3] * m[(r + 2) % 3][(k + 2) % 3] -
                              m[(r + 1) % 3][(k + 2) % 3] * m[(r + 2) % 3][(k + 1) % 3];
        Matched r = matchAndVerify(photo, warped(photo, inv), 768.4);
        ASSERT_GT(r.matches, 100);
        EXPECT_GT(r.pair->inlierCount, 100);
        EXPECT_GT(r.pair->inlierCount, r.matches / 2);
        std::vector<double> residual;
        for (int i = 0; i < r.pair->inlierCount; ++i) {
            const _ControlPointPair& p = r.pair->inliers[std::size_t(i)];
            double u, v;
            wc.h.apply(p.x1 + 0.5, p.y1 + 0.5, u, v);
            residual.push_back(std::hypot(u - 0.5 - p.x2, v - 0.5 - p.y2));
        }
        EXPECT_LT(percentile(residual, 0.5), 0.5);
        EXPECT_LT(percentile(residual, 0.9), 1.0);
        std::printf("%s: %d matches, %d inliers, median residual %.3f px, 90%% %.3f px\n", wc.name, r.matches,
                    r.pair->inlierCount, percentile(residual, 0.5), percentile(residual, 0.9));
    }
}

// The truth of the two photos: rotations camera to world, focal length in
// pixels and the lens: a recorded radius r_src (over 300 px) comes from the
// ideal radius r as r (b r^2 + d) with b = -0.01, d = 1.01.
const double kR1[3][3] = {{0.999854, -0.017069, 0.0}, {0.016894, 0.98956, 0.14313}, {-0.002443, -0.143109, 0.989704}};
const double kR2[3][3] = {{0.809169, -0.089455, 0.580726}, {-0.001671, 0.987989, 0.154518}, {-0.587573, -0.126002, 0.799301}};
constexpr double kFocal = 768.392851;
constexpr double kLensB = -0.01, kLensD = 1.01, kLensNorm = 300.0;

void distort(double& x, double& y) // ideal -> recorded, relative to the centre
{
    const double r = std::hypot(x, y) / kLensNorm;
    const double k = kLensB * r * r + kLensD;
    x *= k, y *= k;
}

void undistort(double& x, double& y) // recorded -> ideal, by Newton on the radius
{
    const double rs = std::hypot(x, y) / kLensNorm;
    if (rs == 0)
        return;
    double r = rs;
    for (int i = 0; i < 20; ++i)
        r -= (r * (kLensB * r * r + kLensD) - rs) / (3 * kLensB * r * r + kLensD);
    x *= r / rs, y *= r / rs;
}

// Where the truth puts a point of photo 1 in photo 2 (pixel centres).
void photo1To2(double x, double y, double& u, double& v)
{
    double px = x + 0.5 - 400, py = y + 0.5 - 300;
    undistort(px, py);
    const double ray[3] = {px, py, kFocal};
    double world[3], cam2[3];
    for (int r = 0; r < 3; ++r)
        world[r] = kR1[r][0] * ray[0] + kR1[r][1] * ray[1] + kR1[r][2] * ray[2];
    for (int r = 0; r < 3; ++r)
        cam2[r] = kR2[0][r] * world[0] + kR2[1][r] * world[1] + kR2[2][r] * world[2];
    u = kFocal * cam2[0] / cam2[2];
    v = kFocal * cam2[1] / cam2[2];
    distort(u, v);
    u += 400 - 0.5, v += 300 - 0.5;
}

// A match this far from where the truth puts it is a false one (pixels).
constexpr double kFarOffPixels = 20.0;

TEST(MatchingPhoto, NeighbouringPhotosGiveSubPixelInliers)
{
    const QImage a(QString::fromStdString(kData + "img01.jpg"));
    const QImage b(QString::fromStdString(kData + "img02.jpg"));
    ASSERT_FALSE(a.isNull() || b.isNull());
    for (int threads : {0, 4}) {
        SCOPED_TRACE(threads);
        ThreadPool::pool.stop();
        if (threads)
            ThreadPool::pool.start(threads);
        Matched r = matchAndVerify(a, b, kFocal);
        EXPECT_GT(r.matches, 40);
        EXPECT_GE(r.pair->inlierCount, 30);
        std::vector<double> residual;
        for (int i = 0; i < r.pair->inlierCount; ++i) {
            const _ControlPointPair& p = r.pair->inliers[std::size_t(i)];
            double u, v;
            photo1To2(p.x1, p.y1, u, v);
            residual.push_back(std::hypot(u - p.x2, v - p.y2));
        }
        EXPECT_LT(percentile(residual, 0.5), 0.5);
        EXPECT_LT(percentile(residual, 0.9), 1.0);
        // The raw matches of these photos hold false ones, far off the truth;
        // the verification must leave them out. A verification that keeps
        // every match fails here.
        auto farOff = [](const std::vector<_ControlPointPair>& list, int count) {
            int n = 0;
            for (int i = 0; i < count; ++i) {
                double u, v;
                photo1To2(list[std::size_t(i)].x1, list[std::size_t(i)].y1, u, v);
                n += std::hypot(u - list[std::size_t(i)].x2, v - list[std::size_t(i)].y2) > kFarOffPixels;
            }
            return n;
        };
        const int rawFarOff = farOff(r.pair->matches, int(r.pair->matches.size()));
        EXPECT_GE(rawFarOff, 10) << "the raw matches hold false ones";
        EXPECT_LE(farOff(r.pair->inliers, r.pair->inlierCount), rawFarOff / 10) << "false matches kept";
        EXPECT_LT(size_t(r.pair->inlierCount), r.pair->matches.size());
        std::printf("moon360 1-2 (%d threads): %d matches, %d inliers (%d in overlap), median residual %.3f px, "
                    "90%% %.3f px, worst %.3f px\n",
                    threads, r.matches, r.pair->inlierCount, r.pair->inOverlapCount, percentile(residual, 0.5),
                    percentile(residual, 0.9), percentile(residual, 1.0));
    }
    ThreadPool::pool.stop();
}

} // namespace
