#include "align/Ransac.h"

#include "core/ImageDistortion.h"

#include <jama/jama_svd.h>

#include <algorithm>
#include <cmath>

namespace kvl::ZTMatching {

namespace {

constexpr double kPi = 3.14159265358979323846;
// Samples per hypothesis: two for a similarity, four for a homography.
constexpr int kSimilaritySamples = 2;
constexpr int kProjectiveSamples = 4;
// Redraws allowed per sample slot before the draw is taken as it comes.
constexpr int kRedrawsPerSample = 10;
// Fewer inliers than this never make a hypothesis.
constexpr int kMinInliers = 4;
// Sample offsets shorter than this give the identity hypothesis.
constexpr double kMinSampleOffset = 0.1;
// A similarity that shrinks below this is degenerate.
constexpr double kMinScale = 0.01;
// The normalisation of the four-point fit skips spreads below this.
constexpr double kMinSpread = 1e-7;
constexpr double kStartError = 10000000.0;
// The squared distance of a scored point is compared with the squared
// threshold widened by this factor: far more than the few units in the last
// place by which it and hypot may be rounded, so that no point the exact
// distance lets pass is ruled out before it is taken.
constexpr double kSquaredMargin = 1.0 + 1e-9;

bool sameRaw(const _ControlPointPairExtended& s, const _ControlPointPair& p)
{
    return s.x1Raw == p.x1 && s.y1Raw == p.y1 && s.x2Raw == p.x2 && s.y2Raw == p.y2;
}

void setIdentity(double m[3][3])
{
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            m[r][c] = r == c ? 1.0 : 0.0;
}

} // namespace

double wrapAngle(double a)
{
    if (a > kPi)
        a -= 2.0 * kPi;
    if (a < -kPi)
        a += 2.0 * kPi;
    return a;
}

// The lens mapping of both images, active only when both models are given.
struct Ransac::LensMap {
    const ZTRegistration::ImageDistortion* d1;
    const ZTRegistration::ImageDistortion* d2;
    double f1, f2;
    const tpoint& size1;
    const tpoint& size2;

    void map(_ControlPointPairExtended& e) const
    {
        e.x1Raw = e.x1;
        e.y1Raw = e.y1;
        e.x2Raw = e.x2;
        e.y2Raw = e.y2;
        if (!d1 || !d2)
            return;
        d1->applyDistortionAndLensType(e.x1, e.y1, f1, size1.x, size1.y);
        d2->applyDistortionAndLensType(e.x2, e.y2, f2, size2.x, size2.y);
    }
};

Ransac::Ransac(const _ControlPointPair* points, int32_t pointCount, const _ControlPointPair* samplePoints,
               int32_t sampleCount, _ControlPointPair* output, int32_t* inliersOut, int32_t* inOverlapOut,
               int32_t width, int32_t height, bool projective)
    : projective(projective), matrixA(9, 9, 0.0), matrixV(9, 9, 0.0), pointCount(std::max(pointCount, 0)),
      points(points), samplePoints(samplePoints), sampleCount(sampleCount),
      // Room for the samples on top of the scored points: a sample that is
      // not among the points must not overrun the store before the
      // hypothesis is turned down for having too many inliers to hand out.
      samples(kProjectiveSamples), candidates(std::size_t(this->pointCount) + kProjectiveSamples),
      inliersOut(inliersOut), inOverlapOut(inOverlapOut), output(output), width(width), height(height)
{
    setIdentity(model);
    setIdentity(bestModel);
}

Ransac::~Ransac() = default;

bool Ransac::drawSamples(int k, const LensMap& lens)
{
    drawnCount = k;
    bool distinct = true;
    for (int s = 0; s < k; ++s) {
        const _ControlPointPair* drawn = nullptr;
        bool repeated = true;
        for (int attempt = 0; attempt <= kRedrawsPerSample * k && repeated; ++attempt) {
            drawn = &samplePoints[ransacDraw(seed) % uint32_t(sampleCount)];
            repeated = false;
            for (int t = 0; t < s && !repeated; ++t)
                repeated = sameRaw(samples[t], *drawn);
        }
        // After the redraw limit the last draw stays in the slot so that the
        // generator advances as always, but a hypothesis through the same
        // point twice is no hypothesis: each copy would count as an inlier
        // and the count could pass the room for them.
        if (repeated)
            distinct = false;
        _ControlPointPairExtended& e = samples[s];
        static_cast<_ControlPointPair&>(e) = *drawn;
        lens.map(e);
    }
    return distinct;
}

bool Ransac::instantiateSimilarityModel(double maxScale)
{
    const _ControlPointPairExtended& a = samples[0];
    const _ControlPointPairExtended& b = samples[1];
    const double d1x = b.x1 - a.x1, d1y = b.y1 - a.y1;
    const double d2x = b.x2 - a.x2, d2y = b.y2 - a.y2;
    const double len1 = std::hypot(d1x, d1y);
    const double len2 = std::hypot(d2x, d2y);
    double s = 1.0;
    if (len1 < kMinSampleOffset || len2 < kMinSampleOffset) {
        setIdentity(model);
    } else {
        s = len1 / len2;
        const double t = std::atan2(d1y, d1x) - std::atan2(d2y, d2x);
        const double c = s * std::cos(t), sn = s * std::sin(t);
        model[0][0] = c;
        model[0][1] = -sn;
        model[1][0] = sn;
        model[1][1] = c;
        model[0][2] = a.x1 - (c * a.x2 - sn * a.y2);
        model[1][2] = a.y1 - (sn * a.x2 + c * a.y2);
        model[2][0] = 0.0;
        model[2][1] = 0.0;
        model[2][2] = 1.0;
        meanAngle = (wrapAngle(a.angle1 - a.angle2) + wrapAngle(b.angle1 - b.angle2)) / 2.0;
    }
    return !(model[0][0] < -99.0 || s < kMinScale || s > maxScale || 1.0 / s > maxScale);
}

void Ransac::instantiateProjectiveModel(const _ControlPointPairExtended* smp, double maxDenominator,
                                        double* meanAngleOut)
{
    // Each image's four points moved to their centroid and scaled to a mean
    // distance of sqrt(2), which keeps the linear system well conditioned.
    double c1x = 0, c1y = 0, c2x = 0, c2y = 0;
    for (int k = 0; k < kProjectiveSamples; ++k) {
        c1x += smp[k].x1;
        c1y += smp[k].y1;
        c2x += smp[k].x2;
        c2y += smp[k].y2;
    }
    c1x /= 4.0, c1y /= 4.0, c2x /= 4.0, c2y /= 4.0;
    double d1 = 0, d2 = 0;
    for (int k = 0; k < kProjectiveSamples; ++k) {
        d1 += std::hypot(smp[k].x1 - c1x, smp[k].y1 - c1y);
        d2 += std::hypot(smp[k].x2 - c2x, smp[k].y2 - c2y);
    }
    d1 /= 4.0, d2 /= 4.0;
    const double f1 = std::fabs(d1) > kMinSpread ? std::sqrt(2.0) / d1 : 1.0;
    const double f2 = std::fabs(d2) > kMinSpread ? std::sqrt(2.0) / d2 : 1.0;

    for (int k = 0; k < kProjectiveSamples; ++k) {
        const double x = f1 * (smp[k].x1 - c1x), y = f1 * (smp[k].y1 - c1y);
        const double u = f2 * (smp[k].x2 - c2x), v = f2 * (smp[k].y2 - c2y);
        const double r0[9] = {0, 0, 0, -x, -y, -1, v * x, v * y, v};
        const double r1[9] = {x, y, 1, 0, 0, 0, -u * x, -u * y, -u};
        for (int c = 0; c < 9; ++c) {
            matrixA[2 * k][c] = r0[c];
            matrixA[2 * k + 1][c] = r1[c];
        }
    }
    for (int c = 0; c < 9; ++c)
        matrixA[8][c] = 0.0;

    JAMA::SVD<double> svd(matrixA);
    svd.getV(matrixV);
    double hn[3][3];
    for (int i = 0; i < 9; ++i)
        hn[i / 3][i % 3] = matrixV[i][8];

    // model = 2 * T2inv * Hn * T1
    const double t1[3][3] = {{f1, 0, -f1 * c1x}, {0, f1, -f1 * c1y}, {0, 0, 1}};
    const double t2inv[3][3] = {{1.0 / f2, 0, c2x}, {0, 1.0 / f2, c2y}, {0, 0, 1}};
    double hnT1[3][3];
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            hnT1[r][c] = hn[r][0] * t1[0][c] + hn[r][1] * t1[1][c] + hn[r][2] * t1[2][c];
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            model[r][c] = 2.0 * (t2inv[r][0] * hnT1[0][c] + t2inv[r][1] * hnT1[1][c] + t2inv[r][2] * hnT1[2][c]);

    // The decomposition returns the null vector with either sign. A good fit
    // must not be turned down for that, so the sign is fixed by making the
    // denominator at the first sample positive before the range test.
    const double w0 = model[2][0] * smp[0].x1 + model[2][1] * smp[0].y1 + model[2][2];
    if (w0 < 0.0)
        for (auto& row : model)
            for (double& m : row)
                m = -m;

    for (int k = 0; k < kProjectiveSamples; ++k) {
        const double w = model[2][0] * smp[k].x1 + model[2][1] * smp[k].y1 + model[2][2];
        if (!(w >= 1.0 / maxDenominator && w <= maxDenominator)) {
            model[0][0] = kRejected;
            return;
        }
    }
    double d[kProjectiveSamples];
    double lo = 0, hi = 0, sum = 0;
    for (int k = 0; k < kProjectiveSamples; ++k) {
        d[k] = wrapAngle(smp[k].angle1 - smp[k].angle2);
        sum += d[k];
        lo = k == 0 ? d[k] : std::min(lo, d[k]);
        hi = k == 0 ? d[k] : std::max(hi, d[k]);
    }
    *meanAngleOut = sum / 4.0;
    if (std::fabs(wrapAngle(hi - lo)) > 1.5 * angleTolerance)
        model[0][0] = kRejected;
}

void Ransac::score(int k, const LensMap& lens, double maxDenominator)
{
    for (int s = 0; s < k; ++s) {
        candidates[s] = samples[s];
        candidates[s].error = 0.0;
    }
    int c = k;
    double errorSum = 0.0;
    int overlap = 0;
    const double squaredLimit = distThreshold * distThreshold * kSquaredMargin;
    for (int i = 0; i < pointCount; ++i) {
        const _ControlPointPair& p = points[i];
        bool isSample = false;
        for (int s = 0; s < k && !isSample; ++s)
            isSample = sameRaw(samples[s], p);
        if (isSample)
            continue;
        _ControlPointPairExtended e;
        static_cast<_ControlPointPair&>(e) = p;
        lens.map(e);
        double px, py, tx, ty;
        bool possible = true;
        if (projective) {
            const double w = model[2][0] * e.x1 + model[2][1] * e.y1 + model[2][2];
            px = (model[0][0] * e.x1 + model[0][1] * e.y1 + model[0][2]) / w;
            py = (model[1][0] * e.x1 + model[1][1] * e.y1 + model[1][2]) / w;
            tx = e.x2, ty = e.y2;
            possible = !(w < 1.0 / maxDenominator || w > maxDenominator);
        } else {
            px = model[0][0] * e.x2 + model[0][1] * e.y2 + model[0][2];
            py = model[1][0] * e.x2 + model[1][1] * e.y2 + model[1][2];
            tx = e.x1, ty = e.y1;
        }
        // Most points lie far off the model. Their squared distance, within
        // a few rounding steps of exact, already rules them out; the exact
        // distance (hypot is slow) is taken only for the others, so the
        // same points pass as if it were taken for all.
        const double dx = px - tx, dy = py - ty;
        const bool near = !(dx * dx + dy * dy > squaredLimit);
        const double err = near ? std::hypot(dx, dy) : distThreshold;
        if (possible && near && err < distThreshold &&
            std::fabs(wrapAngle(wrapAngle(e.angle1 - e.angle2) - meanAngle)) < angleTolerance) {
            e.error = err;
            candidates[c++] = e;
            errorSum += err;
        } else if (px >= 0.0 && py >= 0.0 && px < width && py < height) {
            ++overlap;
        }
    }
    if (c < kMinInliers || c < bestInliers || c > pointCount)
        return;
    const double meanError = errorSum / c;
    if (c > bestInliers || meanError < bestError) {
        bestInliers = c;
        bestError = meanError;
        std::copy(&model[0][0], &model[0][0] + 9, &bestModel[0][0]);
        for (int i = 0; i < c; ++i) {
            _ControlPointPair out = candidates[i];
            out.x1 = candidates[i].x1Raw;
            out.y1 = candidates[i].y1Raw;
            out.x2 = candidates[i].x2Raw;
            out.y2 = candidates[i].y2Raw;
            output[i] = out;
        }
        *inliersOut = c;
        *inOverlapOut = c + overlap;
    }
}

void Ransac::execute(int32_t iterations, double distThreshold_, double angleTolerance_, double maxScale,
                     double maxDenominator, const ZTRegistration::ImageDistortion* distortion1,
                     const ZTRegistration::ImageDistortion* distortion2, double focal1, double focal2,
                     const tpoint& size1, const tpoint& size2)
{
    *inliersOut = 0;
    *inOverlapOut = 0;
    distThreshold = distThreshold_;
    angleTolerance = angleTolerance_;
    if (sampleCount < kMinInliers || !samplePoints || !points)
        return;
    bestInliers = 0;
    bestError = kStartError;
    seed = uint32_t(pointCount);
    const LensMap lens{distortion1, distortion2, focal1, focal2, size1, size2};
    const int k = projective ? kProjectiveSamples : kSimilaritySamples;

    for (int32_t it = 0; it < iterations; ++it) {
        if (!drawSamples(k, lens))
            continue;
        if (projective) {
            if (maxDenominator < 1.0)
                continue;
            instantiateProjectiveModel(samples.data(), maxDenominator, &meanAngle);
            if (model[0][0] < -99.0)
                continue;
        } else if (!instantiateSimilarityModel(maxScale)) {
            continue;
        }
        score(k, lens, maxDenominator);
    }
}

} // namespace kvl::ZTMatching
