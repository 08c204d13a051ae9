// The vignetting and exposure estimate: the sampling's worked values, the
// default record when there is too little overlap, and the estimate on the
// sample row moon360 whose photos are darkened and vignetted by known
// amounts: the fit must return the vignetting and the exposures, and the
// photos corrected by it must agree in brightness in their overlaps.
// As in the engine's photometric tests, the photos (recorded with the sRGB
// curve) are first re-encoded as a camera with the held default response
// would have recorded them; darkening and vignetting act in linear light.
#include "singlerow/VignettingEstimate.h"

#include "core/ExposureCorrection.h"
#include "core/InvEMoR.h"
#include "core/PanoImage.h"
#include "core/ThreadPool.h"
#include "support/MoonRowTruth.h"
#include "support/PoolEnvironment.h"

#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

using namespace kvl;
using namespace kvl::singlerow;
using kvl::ZTRegistration::ExposureCorrection;
using kvl::ZTRegistration::_ImgExposureParams;

namespace {

const auto* const poolEnvironment = ::testing::AddGlobalTestEnvironment(new testsupport::PoolEnvironment(4));

// How closely the corrected photos must agree in their overlaps, and how
// close the fitted falloff and exposures must come to the truth.
constexpr double kOverlapAgreement = 0.025;
constexpr double kFalloffTolerance = 0.03;
constexpr double kExposureToleranceEv = 0.06;

const QString kRowDir = QString::fromUtf8(ZENTREL_SOURCE_PATH("/tests/data/moon360/"));

TEST(VignettingEstimate, PairSampleCounts)
{
    struct Case {
        int32_t candidates;
        double fraction;
        int32_t perPair, want;
    };
    const Case cases[] = {
        {3, 0.5, 200, 0},      // fewer than 4 candidates: none
        {10, 0.1, 200, 4},     // at least 4 when there are 4
        {1000, 0.5, 200, 200}, // capped per pair
        {1000, 0.1, 200, 100},
        {0, 0.5, 200, 0},
        {10, 2.5, 200, 10},    // a share above 1 takes every candidate once
        {10, -1.0, 200, 4},
        {10, std::nan(""), 200, 4},
        {50, 1.0, 0, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(pairSampleCount(c.candidates, c.fraction, c.perPair), c.want)
            << c.candidates << " " << c.fraction << " " << c.perPair;
}

TEST(VignettingEstimate, ThinningAndThumbnailSizes)
{
    int32_t total = 0;
    EXPECT_EQ(thinningStride({100, 50}, 200, total), 1);
    EXPECT_EQ(total, 150);
    EXPECT_EQ(thinningStride({101, 51}, 100, total), 2);
    EXPECT_EQ(total, 51 + 26);
    EXPECT_EQ(thinningStride({101, 51}, 50, total), 4);
    EXPECT_EQ(total, 26 + 13); // still above: every fourth is as thin as it gets
    int tw = 0, th = 0;
    thumbnailSize(4000, 3000, 200.0 / 3000, tw, th);
    EXPECT_EQ(tw, 267);
    EXPECT_EQ(th, 200);
}

// A geometry that shifts photo b by a fixed number of columns against a.
class Shifted : public PairGeometry {
public:
    explicit Shifted(double step) : step(step) {}
    bool map(int a, int b, double x, double y, double& u, double& v) const override
    {
        u = x + (a - b) * step;
        v = y;
        return true;
    }
    double step;
};

std::unique_ptr<PanoImage> grey(int w, int h, uint8_t value)
{
    std::unique_ptr<PanoImage> p(new PanoImage(w, h, pxBGRA8));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t* q = p->line(y) + 4 * x;
            q[0] = q[1] = q[2] = value;
            q[3] = 0;
        }
    return p;
}

TEST(VignettingEstimate, TooLittleOverlapGivesTheDefaultRecord)
{
    const _ImgExposureParams defaults = defaultExposureRecord();
    EXPECT_EQ(defaults.exposure, 1.0);
    EXPECT_FALSE(defaults.vignettingOn);
    EXPECT_EQ(defaults.emor[0], 3.55);
    // Disjoint photos; then photos that touch by one column (too few samples);
    // then clipped white photos that overlap widely.
    struct Case {
        double step;
        uint8_t value;
    } cases[] = {{1000, 128}, {199, 128}, {100, 255}};
    for (const Case& c : cases) {
        auto a = grey(200, 150, c.value), b = grey(200, 150, c.value), d = grey(200, 150, c.value);
        std::vector<VignettingPhoto> photos(3);
        photos[0].image = a.get();
        photos[1].image = b.get();
        photos[2].image = d.get();
        VignettingSampling sampling;
        sampling.sampleImageSize = 100;
        const VignettingEstimate e = estimateVignetting(photos, Shifted(c.step), sampling, false);
        EXPECT_FALSE(e.fitted) << c.step;
        EXPECT_EQ(e.shared.exposure, 1.0);
        EXPECT_FALSE(e.shared.vignettingOn);
        EXPECT_EQ(std::memcmp(e.shared.emor, defaults.emor, sizeof defaults.emor), 0);
    }
}

// The sample row with its true poses, lenses and exposures.
using Photo = zentrel_test::TruePhoto;
using zentrel_test::lensScale;
using zentrel_test::srgbToLinear;

std::vector<Photo> loadRow()
{
    return zentrel_test::loadTrueRow(kRowDir);
}

// The row's geometry from the true poses: pixel -> ray -> pixel.
class TrueGeometry : public PairGeometry {
public:
    explicit TrueGeometry(const std::vector<Photo>& row) : row(row) {}
    bool map(int a, int b, double x, double y, double& u, double& v) const override
    {
        const Photo& pa = row[size_t(a)];
        const Photo& pb = row[size_t(b)];
        // Undo a's lens: find the ideal radius whose distorted radius is rd.
        const double dx = x - pa.width / 2.0, dy = y - pa.height / 2.0;
        const double rd = std::hypot(dx, dy) / pa.lensRadius;
        double ru = rd;
        for (int i = 0; i < 20; ++i)
            ru = rd / lensScale(pa, ru);
        const double s = rd > 0 ? ru / rd : 1 / lensScale(pa, 0);
        const double cam[3] = {dx * s, dy * s, pa.focal};
        double world[3], inB[3];
        for (int i = 0; i < 3; ++i)
            world[i] = pa.rotation[3 * i] * cam[0] + pa.rotation[3 * i + 1] * cam[1] + pa.rotation[3 * i + 2] * cam[2];
        for (int i = 0; i < 3; ++i)
            inB[i] = pb.rotation[i] * world[0] + pb.rotation[3 + i] * world[1] + pb.rotation[6 + i] * world[2];
        if (inB[2] <= 0)
            return false;
        const double px = pb.focal * inB[0] / inB[2], py = pb.focal * inB[1] / inB[2];
        const double k = lensScale(pb, std::hypot(px, py) / pb.lensRadius);
        u = pb.width / 2.0 + px * k;
        v = pb.height / 2.0 + py * k;
        return true;
    }
    const std::vector<Photo>& row;
};

// Working image of a photo re-recorded through the response table fwd,
// darkened by ev and with an extra falloff 1 + k2 r^2 + k4 r^4.
std::unique_ptr<PanoImage> rerecord(const Photo& p, const double* fwd, double ev, double k2, double k4)
{
    std::unique_ptr<PanoImage> out(new PanoImage(p.width, p.height, pxBGRA8));
    const double cx = p.width / 2.0, cy = p.height / 2.0, half = 0.5 * std::hypot(p.width, p.height);
    auto response = [fwd](double y) {
        if (y >= 1)
            return fwd[1023];
        const double t = y * 1023;
        const int i = int(t);
        return fwd[i] + (fwd[i + 1] - fwd[i]) * (t - i);
    };
    for (int y = 0; y < p.height; ++y) {
        const QRgb* in = reinterpret_cast<const QRgb*>(p.image.constScanLine(y));
        uint8_t* line = out->line(y);
        for (int x = 0; x < p.width; ++x) {
            const double r2 = (std::pow(x + 0.5 - cx, 2) + std::pow(y + 0.5 - cy, 2)) / (half * half);
            const double gain = std::exp2(ev) * (1 + k2 * r2 + k4 * r2 * r2);
            const int channel[3] = {qBlue(in[x]), qGreen(in[x]), qRed(in[x])};
            for (int c = 0; c < 3; ++c)
                line[4 * x + c] = uint8_t(std::lround(255.0 * response(srgbToLinear(channel[c] / 255.0) * gain)));
            line[4 * x + 3] = 0;
        }
    }
    return out;
}

double falloff(const double* k, double r) // record order: k6, k4, k2
{
    const double r2 = r * r;
    return 1 + k[2] * r2 + k[1] * r2 * r2 + k[0] * r2 * r2 * r2;
}

TEST(VignettingEstimate, SampleRowComesBackAndAgreesInTheOverlaps)
{
    const std::vector<Photo> row = loadRow();
    ASSERT_EQ(row.size(), 4u);
    for (const Photo& p : row)
        ASSERT_FALSE(p.image.isNull());
    const std::array<double, 4> darker = {-0.3, -0.8, 0.0, -0.55};
    const double k2 = -0.15, k4 = 0.02;
    double inverse[1024], forward[1024];
    ZTRegistration::InvEMoR::createInvEMoRLut(inverse, ExposureCorrection::default_emor);
    ZTRegistration::InvEMoR::createInvEMoRLut(inverse, forward, ExposureCorrection::default_emor, 0);
    std::vector<std::unique_ptr<PanoImage>> images;
    std::vector<VignettingPhoto> photos(row.size());
    for (size_t i = 0; i < row.size(); ++i) {
        images.push_back(rerecord(row[i], forward, darker[i], k2, k4));
        photos[i].image = images.back().get();
    }
    VignettingSampling sampling;
    sampling.sampleImageSize = 200;
    sampling.samplesPerPair = 5000;
    sampling.sampleFraction = 1.0;
    sampling.maxSamples = 20000;
    const TrueGeometry geometry(row);
    const VignettingEstimate e = estimateVignetting(photos, geometry, sampling, false);
    ASSERT_TRUE(e.fitted);
    std::printf("%d samples, reference photo %d\n", e.sampleCount, e.referencePhoto);

    // Every photo of the row gets exposure 1 and the shared vignetting.
    EXPECT_EQ(e.shared.exposure, 1.0);
    EXPECT_TRUE(e.shared.vignettingOn);
    const double* v = row[0].vignetting;
    double worstFalloff = 0;
    for (double r : {0.3, 0.6, 0.9}) {
        const double r2 = r * r;
        const double truth = (1 + v[0] * r2 + v[1] * r2 * r2 + v[2] * r2 * r2 * r2) * (1 + k2 * r2 + k4 * r2 * r2);
        const double got = falloff(e.shared.vignetting, r);
        worstFalloff = std::max(worstFalloff, std::abs(got / truth - 1));
        std::printf("falloff at r = %.1f: truth %.4f, estimated %.4f\n", r, truth, got);
        EXPECT_NEAR(got / truth, 1.0, kFalloffTolerance) << "radius " << r;
    }
    double worstEv = 0;
    const int ref = e.referencePhoto;
    for (size_t i = 0; i < row.size(); ++i) {
        const double truth =
            row[i].exposureEv + darker[i] - (row[size_t(ref)].exposureEv + darker[size_t(ref)]);
        const double got = std::log2(e.solved[i].exposure / e.solved[size_t(ref)].exposure);
        worstEv = std::max(worstEv, std::abs(got - truth));
        std::printf("photo %zu: exposure truth %+.4f EV, estimated %+.4f EV\n", i, truth, got);
        EXPECT_NEAR(got, truth, kExposureToleranceEv) << "photo " << i;
    }
    std::printf("worst falloff error %.2f %%, worst exposure error %.4f EV\n", 100 * worstFalloff, worstEv);

    // Brightness in each neighbouring overlap after the correction: the mean
    // irradiance both photos give the same scene points.
    // Brightness as the photometric model reads it: the luma of the 8-bit
    // values, carried into linear light through the response.
    auto luma = [](const uint8_t* p) { return 0.3 * p[2] + 0.59 * p[1] + 0.11 * p[0]; };
    auto linear = [&](double value) {
        const double target = value / 255.0;
        int lo = 0;
        while (lo < 1022 && forward[lo + 1] <= target)
            ++lo;
        const double step = forward[lo + 1] - forward[lo];
        return (lo + (step > 0 ? std::clamp((target - forward[lo]) / step, 0.0, 1.0) : 0.0)) / 1023.0;
    };
    // Points whose value is well inside the range in both photos: near black
    // the 8-bit steps, near white the clipping say little about brightness.
    constexpr int kLow = 10, kHigh = 245;
    for (int a = 0; a + 1 < int(row.size()); ++a) {
        const int b = a + 1;
        double sumA = 0, sumB = 0, rawA = 0, rawB = 0;
        int n = 0;
        for (int y = 20; y < row[a].height - 20; y += 7)
            for (int x = 20; x < row[a].width - 20; x += 7) {
                double u, w;
                if (!geometry.map(a, b, x + 0.5, y + 0.5, u, w) || u < 20 || w < 20 || u >= row[b].width - 20 ||
                    w >= row[b].height - 20)
                    continue;
                const uint8_t* pa = images[size_t(a)]->line(y) + 4 * x;
                const uint8_t* pb = images[size_t(b)]->line(int(w)) + 4 * int(u);
                const double la = luma(pa), lb = luma(pb);
                if (la < kLow || lb < kLow || la > kHigh || lb > kHigh)
                    continue;
                const double ra = std::hypot(x + 0.5 - 400, y + 0.5 - 300) / 500;
                const double rb = std::hypot(u - 400, w - 300) / 500;
                const double ga = e.solved[size_t(a)].exposure * falloff(e.shared.vignetting, ra);
                const double gb = e.solved[size_t(b)].exposure * falloff(e.shared.vignetting, rb);
                sumA += linear(la) / ga;
                sumB += linear(lb) / gb;
                rawA += linear(la);
                rawB += linear(lb);
                ++n;
            }
        ASSERT_GT(n, 100);
        const double ratio = sumA / sumB, raw = rawA / rawB;
        std::printf("overlap %d-%d: brightness ratio %.4f corrected, %.4f before, over %d points\n", a, b, ratio,
                    raw, n);
        // Measured within 2 %; even the true exposures and falloff leave up
        // to 2 % here (registration and colour of the scene), hence the margin.
        EXPECT_NEAR(ratio, 1.0, kOverlapAgreement) << a;
        EXPECT_LT(std::abs(ratio - 1), std::abs(raw - 1)) << a;
    }
}

} // namespace

namespace {

TEST(VignettingEstimate, TwoPhotosFixedVignettingAndWholeRow)
{
    const std::vector<Photo> row = loadRow();
    ASSERT_EQ(row.size(), 4u);
    double inverse[1024], forward[1024];
    ZTRegistration::InvEMoR::createInvEMoRLut(inverse, ExposureCorrection::default_emor);
    ZTRegistration::InvEMoR::createInvEMoRLut(inverse, forward, ExposureCorrection::default_emor, 0);
    std::vector<std::unique_ptr<PanoImage>> images;
    std::vector<VignettingPhoto> photos(2);
    for (size_t i = 0; i < 2; ++i) {
        images.push_back(rerecord(row[i], forward, 0.0, 0.0, 0.0));
        photos[i].image = images.back().get();
        photos[i].hasExposureRecord = true;
        std::fill(photos[i].startVignetting, photos[i].startVignetting + 3, 0.1);
    }
    const TrueGeometry geometry(row);
    VignettingSampling sampling;
    // A share above 1 (possible from project data) takes every candidate
    // once instead of drawing for ever.
    sampling.sampleFraction = 5.0;
    sampling.samplesPerPair = 1 << 30;

    const VignettingEstimate free = estimateVignetting(photos, geometry, sampling, false);
    ASSERT_TRUE(free.fitted);
    EXPECT_FALSE(free.shared.vignettingOn); // two photos: no vignetting fitted
    EXPECT_EQ(free.shared.exposure, 1.0);

    const VignettingEstimate fixed = estimateVignetting(photos, geometry, sampling, true);
    ASSERT_TRUE(fixed.fitted);
    EXPECT_TRUE(fixed.shared.vignettingOn);
    for (double k : fixed.shared.vignetting)
        EXPECT_EQ(k, 0.1);

    // Every image of the row, in the window or not, ends with the same record.
    std::vector<std::unique_ptr<tImageProjection>> projections;
    std::vector<tImageProjection*> rowImages;
    for (int i = 0; i < 4; ++i) {
        projections.emplace_back(new tImageProjection);
        rowImages.push_back(projections.back().get());
    }
    applyVignettingEstimate(fixed, rowImages);
    for (tImageProjection* p : rowImages) {
        ASSERT_TRUE(p->exposure);
        EXPECT_EQ(p->exposure->exposure, 1.0);
        EXPECT_TRUE(p->exposure->vignetting);
    }
}

} // namespace
