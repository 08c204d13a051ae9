// Control points matched again on the photos: a pair seen through a known
// warp and exposure comes back to a few hundredths of a pixel, and points the
// pixels cannot place keep where the detector put them.
#include "align/PointRefinement.h"

#include "core/PanoImage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

using namespace kvl;
using namespace kvl::ZTMatching;

namespace {

// A smooth texture with detail in every direction, as a photo of a scene.
double texture(double x, double y)
{
    return 125.0 + 30.0 * std::sin(0.21 * x + 0.13 * y) + 25.0 * std::sin(0.07 * x - 0.23 * y + 1.0) +
           22.0 * std::sin(0.29 * x + 0.19 * y + 2.0) + 20.0 * std::cos(0.11 * x + 0.31 * y) +
           18.0 * std::sin(-0.27 * x + 0.17 * y + 0.5) + 15.0 * std::cos(0.33 * x - 0.09 * y + 1.3);
}

// The second photo's view: turned by 3 degrees, 2 % larger, shifted, and
// exposed at 0.8 times with a small offset.
constexpr double kTurn = 3.0 * M_PI / 180.0, kScale = 1.02, kShiftX = -180.4, kShiftY = 12.7;
constexpr double kGain = 0.8, kOffset = 6.0;

void toSecond(double x, double y, double& u, double& v)
{
    u = kScale * (std::cos(kTurn) * x - std::sin(kTurn) * y) + kShiftX;
    v = kScale * (std::sin(kTurn) * x + std::cos(kTurn) * y) + kShiftY;
}

void toFirst(double u, double v, double& x, double& y)
{
    const double a = (u - kShiftX) / kScale, b = (v - kShiftY) / kScale;
    x = std::cos(kTurn) * a + std::sin(kTurn) * b;
    y = -std::sin(kTurn) * a + std::cos(kTurn) * b;
}

template <class Value>
std::unique_ptr<PanoImage> photo(int w, int h, tPixelType type, Value value)
{
    auto image = std::make_unique<PanoImage>(w, h, type);
    const bool wide = image->bytesPerPixel == 8;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const double g = std::clamp(value(x, y), 0.0, 255.0);
            if (wide) {
                uint16_t* p = image->line<uint16_t>(y) + 4 * x;
                p[0] = p[1] = p[2] = uint16_t(std::lround(g * 256.0));
                p[3] = 0;
            } else {
                uint8_t* p = image->line(y) + 4 * x;
                p[0] = p[1] = p[2] = uint8_t(std::lround(g));
                p[3] = 0;
            }
        }
    return image;
}

struct Pair {
    std::unique_ptr<PanoImage> first, second;
    std::vector<_ControlPointPair> points, truth;
};

// Points on a grid of the overlap, the second positions off by up to 0.7
// pixels in a fixed pattern, as the detector leaves them.
Pair makePair(tPixelType type)
{
    Pair p;
    p.first = photo(400, 300, type, [](int x, int y) { return texture(x, y); });
    p.second = photo(400, 300, type, [](int u, int v) {
        double x, y;
        toFirst(u, v, x, y);
        return kGain * texture(x, y) + kOffset;
    });
    int k = 0;
    for (int y = 30; y <= 260; y += 23)
        for (int x = 200; x <= 370; x += 17, ++k) {
            _ControlPointPair c;
            c.x1 = x + 0.3;
            c.y1 = y - 0.2;
            toSecond(c.x1, c.y1, c.x2, c.y2);
            p.truth.push_back(c);
            c.x2 += 0.7 * std::sin(1.7 * k);
            c.y2 += 0.7 * std::cos(2.3 * k);
            p.points.push_back(c);
        }
    return p;
}

// The same scene at low contrast, softer on the left of the overlap than on
// its right, as a pair of soft photos with no crisp detail anywhere.
Pair makeSoftPair(double leftContrast, double rightContrast)
{
    Pair p = makePair(pxBGRA8);
    auto soft = [=](double x, double y) {
        const double c = leftContrast + (rightContrast - leftContrast) * std::clamp((x - 190.0) / 190.0, 0.0, 1.0);
        return 125.0 + c * (texture(x, y) - 125.0);
    };
    p.first = photo(400, 300, pxBGRA8, [&](int x, int y) { return soft(x, y); });
    p.second = photo(400, 300, pxBGRA8, [&](int u, int v) {
        double x, y;
        toFirst(u, v, x, y);
        return kGain * soft(x, y) + kOffset;
    });
    return p;
}

GreyPlane whole(const PanoImage& image) { return greyPlaneOf(image, 0, 0, image.width, image.height); }

double largestError(const Pair& p)
{
    double e = 0.0;
    for (size_t i = 0; i < p.points.size(); ++i)
        e = std::max(e, std::hypot(p.points[i].x2 - p.truth[i].x2, p.points[i].y2 - p.truth[i].y2));
    return e;
}

} // namespace

TEST(PointRefinement, PointsComeBackToTheWarpOnEightAndSixteenBitPhotos)
{
    for (tPixelType type : {pxBGRA8, pxBGRA16}) {
        SCOPED_TRACE(type == pxBGRA8 ? "8 bit" : "16 bit");
        Pair p = makePair(type);
        ASSERT_GT(largestError(p), 0.6);
        const auto n = int32_t(p.points.size());
        const int32_t moved = refinePairPoints(p.points, n, whole(*p.first), whole(*p.second));
        // Points whose patch leaves the second photo or holds too little
        // detail in one direction stay; the others move.
        EXPECT_GE(moved, n / 2);
        double worst = 0.0, squares = 0.0;
        int32_t counted = 0;
        for (size_t i = 0; i < p.points.size(); ++i) {
            const double e = std::hypot(p.points[i].x2 - p.truth[i].x2, p.points[i].y2 - p.truth[i].y2);
            if (e > 0.3)
                continue; // stayed where the detector put it
            ++counted;
            worst = std::max(worst, e);
            squares += e * e;
            // The first positions are the reference and never move.
            EXPECT_EQ(p.points[i].x1, p.truth[i].x1);
            EXPECT_EQ(p.points[i].y1, p.truth[i].y1);
        }
        EXPECT_EQ(counted, moved);
        EXPECT_LT(std::sqrt(squares / std::max(counted, 1)), 0.03);
        EXPECT_LT(worst, 0.08);
    }
}

TEST(PointRefinement, PointsThePixelsCannotPlaceKeepTheirPositions)
{
    struct Case {
        const char* what;
        // Changes the pair before the refinement.
        void (*spoil)(Pair&);
    };
    const Case cases[] = {
        {"a flat second photo (a clear sky)",
         [](Pair& p) { p.second = photo(400, 300, pxBGRA8, [](int, int) { return 140.0; }); }},
        {"a second photo without data",
         [](Pair& p) {
             for (int y = 0; y < p.second->height; ++y)
                 for (int x = 0; x < p.second->width; ++x)
                     p.second->line(y)[4 * x + 3] = 255;
         }},
        {"another scene in the second photo",
         [](Pair& p) {
             p.second = photo(400, 300, pxBGRA8, [](int x, int y) { return texture(y * 1.7 + 40.0, x * 0.6); });
         }},
        {"fewer points than a homography needs", [](Pair& p) { p.points.resize(7); }},
        {"photos too soft to place anything", [](Pair& p) { p = makeSoftPair(0.12, 0.12); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Pair p = makePair(pxBGRA8);
        c.spoil(p);
        const std::vector<_ControlPointPair> before = p.points;
        EXPECT_EQ(refinePairPoints(p.points, int32_t(p.points.size()), whole(*p.first), whole(*p.second)), 0);
        for (size_t i = 0; i < before.size(); ++i) {
            EXPECT_EQ(p.points[i].x2, before[i].x2);
            EXPECT_EQ(p.points[i].y2, before[i].y2);
        }
    }
}

// Where almost no point of a pair has crisp detail, the points with the most
// texture are still placed by the pixels; the rest stay.
TEST(PointRefinement, ASoftPairPlacesItsBestTexturedPoints)
{
    Pair p = makeSoftPair(0.15, 0.45);
    const auto n = int32_t(p.points.size());
    const std::vector<_ControlPointPair> before = p.points;
    const int32_t moved = refinePairPoints(p.points, n, whole(*p.first), whole(*p.second));
    EXPECT_GE(moved, n / 8);
    EXPECT_LE(moved, n / 3);
    double movedX = 0.0, stayedX = 0.0, squares = 0.0;
    for (size_t i = 0; i < p.points.size(); ++i) {
        if (p.points[i].x2 == before[i].x2 && p.points[i].y2 == before[i].y2) {
            stayedX += p.points[i].x1;
            continue;
        }
        movedX += p.points[i].x1;
        squares += std::pow(p.points[i].x2 - p.truth[i].x2, 2) + std::pow(p.points[i].y2 - p.truth[i].y2, 2);
    }
    EXPECT_LT(std::sqrt(squares / std::max(moved, 1)), 0.05);
    // They lie mostly on the crisper right of the overlap.
    EXPECT_GT(movedX / std::max(moved, 1), stayedX / std::max(n - moved, 1) + 30.0);
}

// The planes the stitcher builds hold only the window a pair's points lie in;
// a count beyond the records, or planes that are empty, touch nothing.
TEST(PointRefinement, WindowsAndCountsAreHonoured)
{
    Pair p = makePair(pxBGRA8);
    const GreyPlane full = whole(*p.first);
    const GreyPlane window = greyPlaneOf(*p.first, 150, 20, 390, 290);
    EXPECT_EQ(window.left, 150);
    EXPECT_EQ(window.width, 240);
    EXPECT_TRUE(window.holds(200.5, 100.25, 6.0));
    EXPECT_FALSE(window.holds(151.0, 100.0, 6.0));
    EXPECT_FALSE(window.holds(200.0, 287.0, 6.0));
    EXPECT_FLOAT_EQ(window.at(200.5, 100.25), full.at(200.5, 100.25));

    // A window past the photo is clipped to it; one outside it, and a photo
    // of another pixel size, give nothing.
    const GreyPlane clipped = greyPlaneOf(*p.first, -40, 250, 900, 900);
    EXPECT_EQ(clipped.left, 0);
    EXPECT_EQ(clipped.height, 50);
    EXPECT_EQ(greyPlaneOf(*p.first, 500, 0, 600, 10).width, 0);
    PanoImage grey(20, 20, pxGrey8);
    EXPECT_EQ(greyPlaneOf(grey, 0, 0, 20, 20).width, 0);

    // Refined on the windows as on the whole photos.
    Pair q = makePair(pxBGRA8);
    const auto n = int32_t(p.points.size());
    refinePairPoints(p.points, n, whole(*p.first), whole(*p.second));
    refinePairPoints(q.points, n, window, greyPlaneOf(*q.second, 0, 0, 300, 300));
    size_t same = 0;
    for (size_t i = 0; i < p.points.size(); ++i)
        same += p.points[i].x2 == q.points[i].x2 && p.points[i].y2 == q.points[i].y2;
    EXPECT_GT(same, p.points.size() * 7 / 10);

    Pair r = makePair(pxBGRA8);
    const std::vector<_ControlPointPair> before = r.points;
    EXPECT_EQ(refinePairPoints(r.points, int32_t(r.points.size()), GreyPlane(), whole(*r.second)), 0);
    r.points.resize(20);
    refinePairPoints(r.points, 1000, whole(*r.first), whole(*r.second));
    EXPECT_EQ(r.points.size(), 20u);
}
