// The photometric fit on real photos: four photos of a row with known poses
// are darkened and vignetted by known amounts, pixel pairs are sampled in
// their overlaps through the true geometry, and the fit must return every
// photo's exposure relative to the first within 0.02 EV.
// The fit holds the camera response at the stitcher's default curve, so the
// photos (recorded with the sRGB curve) are first re-encoded as a camera with
// that response would have recorded them; darkening and vignetting are applied
// in linear light on the way. Fitted on the sRGB photos as they are, the held
// curve misjudges exposure differences by up to 0.4 EV on this row.
#include "align/MinimizeExposureTask.h"
#include "align/TrustRegionLM.h"
#include "core/ExposureCorrection.h"
#include "core/InvEMoR.h"
#include "core/ThreadPool.h"
#include "support/MoonRowTruth.h"

#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

using namespace kvl::ZTRegistration;

namespace {

const QString kRowDir = QString::fromUtf8(ZENTREL_SOURCE_PATH("/tests/data/moon360/"));

// Accuracy the fit must reach on every photo, in exposure values.
constexpr double kToleranceEv = 0.02;

using Photo = zentrel_test::TruePhoto;
using zentrel_test::srgbToLinear;

double linearToSrgb(double v)
{
    return v <= 0.0031308 ? 12.92 * v : 1.055 * std::pow(v, 1 / 2.4) - 0.055;
}

std::vector<Photo> loadRow()
{
    return zentrel_test::loadTrueRow(kRowDir);
}

double halfDiagonal(const Photo& p)
{
    return 0.5 * std::hypot(p.width, p.height);
}

// Re-records a photo through the response table fwd (irradiance 0..1 in
// 1024 steps to value), darkened by ev and with its vignetting multiplied by
// 1 + k2 r^2 + k4 r^4, both applied in linear light.
void rerecord(Photo& p, const double* fwd, double ev, double k2, double k4)
{
    const double cx = p.width / 2.0, cy = p.height / 2.0, half = halfDiagonal(p);
    double curve[256];
    for (int v = 0; v < 256; ++v) curve[v] = srgbToLinear(v / 255.0);
    auto response = [fwd](double y) {
        if (y >= 1) return fwd[1023];
        const double t = y * 1023;
        const int i = int(t);
        return fwd[i] + (fwd[i + 1] - fwd[i]) * (t - i);
    };
    for (int y = 0; y < p.height; ++y) {
        QRgb* line = reinterpret_cast<QRgb*>(p.image.scanLine(y));
        for (int x = 0; x < p.width; ++x) {
            const double r2 = (std::pow(x + 0.5 - cx, 2) + std::pow(y + 0.5 - cy, 2)) / (half * half);
            const double gain = std::exp2(ev) * (1 + k2 * r2 + k4 * r2 * r2);
            auto channel = [&](int v) { return int(std::lround(255.0 * response(curve[v] * gain))); };
            const QRgb c = line[x];
            line[x] = qRgb(channel(qRed(c)), channel(qGreen(c)), channel(qBlue(c)));
        }
    }
}

// Where a camera-frame ray lands in the photo (continuous pixel coordinates,
// pixel i covering [i, i + 1)); false behind the camera.
bool project(const Photo& p, const double* ray, double& u, double& v)
{
    if (ray[2] <= 0) return false;
    const double x = p.focal * ray[0] / ray[2], y = p.focal * ray[1] / ray[2];
    const double r = std::hypot(x, y) / p.lensRadius;
    const double scale = ((p.lens[0] * r + p.lens[1]) * r + p.lens[2]) * r + p.lens[3];
    u = p.width / 2.0 + x * scale;
    v = p.height / 2.0 + y * scale;
    return true;
}

// The pixel nearest to (u, v) and whether its 5 x 5 neighbourhood is flat
// enough that a small misregistration cannot change its value much.
bool flatPixel(const Photo& p, double u, double v, QRgb& colour)
{
    constexpr int kReach = 2;
    constexpr int kMaxSpread = 12; // levels of luminance over the neighbourhood
    const int x = int(std::floor(u)), y = int(std::floor(v));
    if (x < kReach || y < kReach || x >= p.width - kReach || y >= p.height - kReach) return false;
    int lo = 255, hi = 0;
    for (int dy = -kReach; dy <= kReach; ++dy)
        for (int dx = -kReach; dx <= kReach; ++dx) {
            const int l = qGray(p.image.pixel(x + dx, y + dy));
            lo = std::min(lo, l);
            hi = std::max(hi, l);
        }
    colour = p.image.pixel(x, y);
    return hi - lo <= kMaxSpread && lo >= 10 && hi <= 245;
}

// Pairs of pixels that show the same scene point in photos a and b, on a
// grid over a's ideal image plane.
void samplePair(const std::vector<Photo>& row, int a, int b, std::vector<_ExposureSample>& out)
{
    constexpr int kStep = 3;
    const Photo& pa = row[size_t(a)];
    const Photo& pb = row[size_t(b)];
    for (int y = 0; y < pa.height; y += kStep)
        for (int x = 0; x < pa.width; x += kStep) {
            const double cam[3] = {x + 0.5 - pa.width / 2.0, y + 0.5 - pa.height / 2.0, pa.focal};
            double world[3], inB[3];
            for (int i = 0; i < 3; ++i)
                world[i] = pa.rotation[3 * i] * cam[0] + pa.rotation[3 * i + 1] * cam[1] + pa.rotation[3 * i + 2] * cam[2];
            for (int i = 0; i < 3; ++i)
                inB[i] = pb.rotation[i] * world[0] + pb.rotation[3 + i] * world[1] + pb.rotation[6 + i] * world[2];
            double ua, va, ub, vb;
            QRgb ca, cb;
            if (!project(pa, cam, ua, va) || !project(pb, inB, ub, vb)) continue;
            if (!flatPixel(pa, ua, va, ca) || !flatPixel(pb, ub, vb, cb)) continue;
            _ExposureSample s;
            s.imageA = a;
            s.imageB = b;
            s.colourA = ca; // QRgb is 0xAARRGGBB: blue in the low byte, as the samples pack it
            s.colourB = cb;
            s.radiusA = std::hypot(ua - pa.width / 2.0, va - pa.height / 2.0) / halfDiagonal(pa);
            s.radiusB = std::hypot(ub - pb.width / 2.0, vb - pb.height / 2.0) / halfDiagonal(pb);
            out.push_back(s);
        }
}

// Fits the row as the stitcher does: first photo held, vignetting fitted.
std::vector<_ImgExposureParams> fitRow(const std::vector<Photo>& row)
{
    std::vector<_ExposureSample> samples;
    for (int a = 0; a + 1 < int(row.size()); ++a) samplePair(row, a, a + 1, samples);
    std::vector<_ImgExposureParams> records(row.size());
    for (auto& r : records) std::copy(ExposureCorrection::default_emor, ExposureCorrection::default_emor + 5, r.emor);
    records[0].fixedExposure = true;
    MinimizeExposureTask task(int(records.size()), records.data(), samples.data(), int(samples.size()), true, false);
    SolverOptions options;
    options.useHuberLoss = true;
    solverTerminationType code;
    TrustRegionLM solver;
    solver.solve(&task, options, &code, task.pattern(), task.dependencyCount);
    task.readSolution(records.data());
    return records;
}

} // namespace

TEST(ExposureFitPhotos, DarkenedAndVignettedRowComesBackWithinTolerance)
{
    kvl::ThreadPool::pool.start(4);
    std::vector<Photo> row = loadRow();
    ASSERT_EQ(row.size(), 4u);
    for (const Photo& p : row) ASSERT_FALSE(p.image.isNull());

    // Known darkening of each photo and an extra lens falloff on all of them.
    const std::array<double, 4> darker = {-0.3, -0.8, 0.0, -0.55};
    const double k2 = -0.15, k4 = 0.02;
    double inverse[1024], forward[1024];
    InvEMoR::createInvEMoRLut(inverse, ExposureCorrection::default_emor);
    InvEMoR::createInvEMoRLut(inverse, forward, ExposureCorrection::default_emor, 0);
    std::vector<Photo> plainRow = row;
    for (size_t i = 0; i < row.size(); ++i) {
        rerecord(plainRow[i], forward, 0.0, 0.0, 0.0);
        rerecord(row[i], forward, darker[i], k2, k4);
    }
    const std::vector<_ImgExposureParams> plain = fitRow(plainRow);
    const std::vector<_ImgExposureParams> fitted = fitRow(row);

    for (size_t i = 1; i < row.size(); ++i) {
        const double truth = row[i].exposureEv + darker[i] - (row[0].exposureEv + darker[0]);
        const double got = std::log2(fitted[i].exposure / fitted[0].exposure);
        const double shift = std::log2(fitted[i].exposure / plain[i].exposure);
        EXPECT_NEAR(got, truth, kToleranceEv) << "photo " << i;
        // The darkening alone, seen as the change between the two fits.
        EXPECT_NEAR(shift, darker[i] - darker[0], kToleranceEv) << "photo " << i;
        RecordProperty(("ev_error_" + std::to_string(i)).c_str(), std::to_string(got - truth));
        std::printf("photo %zu: truth %+.4f EV, fitted %+.4f EV (error %+.4f), shift %+.4f for %+.4f\n", i, truth,
                    got, got - truth, shift, darker[i] - darker[0]);
    }
    // The shared falloff: the photos' own times the added one.
    const double* v = row[0].vignetting;
    for (double r : {0.3, 0.6, 0.9}) {
        const double r2 = r * r;
        const double own = 1 + v[0] * r2 + v[1] * r2 * r2 + v[2] * r2 * r2 * r2;
        const double added = 1 + k2 * r2 + k4 * r2 * r2;
        const double* k = fitted[1].vignetting;
        const double got = 1 + k[2] * r2 + k[1] * r2 * r2 + k[0] * r2 * r2 * r2;
        EXPECT_NEAR(got, own * added, 0.01) << "radius " << r;
        EXPECT_TRUE(fitted[1].vignettingOn);
        std::printf("vignetting at r = %.1f: truth %.4f, fitted %.4f\n", r, own * added, got);
    }
    kvl::ThreadPool::pool.stop();
}
