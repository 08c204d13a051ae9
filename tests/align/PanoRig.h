// A synthetic photo rig for the geometric alignment: photos on a ring with
// known yaw, pitch, roll, one focal length and one lens model, and control
// points between every two photos that overlap, seen through the lens with
// pixel noise. The photos carry small work images (sizes only matter) and
// start from perturbed poses. Used by the alignment tests and the geometric
// fit benchmark.
#pragma once

#include "align/ImageAdjustment.h"
#include "align/MatchingImgPair.h"
#include "align/RotationProblem.h"
#include "core/ImageDistortion.h"
#include "core/PanoImage.h"
#include "project/InputImage.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <memory>
#include <random>
#include <vector>

namespace zentrel_test {

struct RigSetup {
    int32_t photos = 10;
    int32_t width = 600;
    int32_t height = 400;
    double hfov = 50.0;          // degrees
    int32_t pointsPerPair = 40;
    double noise = 0.3;          // pixel standard deviation
    double startError = 2.0;     // degrees of start perturbation
    double focalStartError = 0.05;
    bool neighboursOnly = false; // pairs only between ring neighbours
    int32_t lensType = 1;
    // The lens: coefficients a, b, c, d and the two shift pairs of the model.
    std::array<double, 4> coef{{0.0, -0.01, 0.0, 0.02}};
    std::array<double, 4> shift{{0.0, 0.0, 0.004, -0.003}};
    uint32_t seed = 7;
};

inline void rigRotation(double yaw, double pitch, double roll, double* r)
{
    rotation(yaw, pitch, roll, r);
}

// The angle in degrees between the relative rotations Ra^T Rb of two pose sets.
inline double relativeAngleError(const double* ea, const double* eb, const double* ta, const double* tb)
{
    double e[9], t[9];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            e[i * 3 + j] = ea[i] * eb[j] + ea[3 + i] * eb[3 + j] + ea[6 + i] * eb[6 + j];
            t[i * 3 + j] = ta[i] * tb[j] + ta[3 + i] * tb[3 + j] + ta[6 + i] * tb[6 + j];
        }
    double trace = 0.0; // trace(e^T t)
    for (int k = 0; k < 9; ++k) trace += e[k] * t[k];
    return std::acos(std::min(1.0, std::max(-1.0, (trace - 1.0) / 2.0))) * 180.0 / M_PI;
}

struct Rig {
    RigSetup setup;
    std::vector<std::unique_ptr<kvl::InputImage>> owned;
    kvl::InputImages images;
    std::vector<std::unique_ptr<kvl::ZTMatching::MatchingImgPair>> ownedPairs;
    std::vector<kvl::ZTMatching::MatchingImgPair*> pairs;
    std::vector<kvl::ZTRegistration::_AdjustLens> lenses;
    std::vector<std::array<double, 3>> truth; // yaw, pitch, roll
    std::vector<int32_t> indices;
    double focal = 0.0;

    double focalOf(int32_t i) const
    {
        return setup.width / (2.0 * std::tan(images[size_t(i)]->projection.fov * M_PI / 360.0));
    }
    // Largest error of a photo's rotation relative to its ring neighbour's.
    double worstNeighbourError() const
    {
        double worst = 0.0;
        for (size_t i = 1; i < images.size(); ++i) {
            double ea[9], eb[9], ta[9], tb[9];
            const auto& pa = images[i - 1]->projection;
            const auto& pb = images[i]->projection;
            rigRotation(pa.yaw, pa.pitch, pa.roll, ea);
            rigRotation(pb.yaw, pb.pitch, pb.roll, eb);
            rigRotation(truth[i - 1][0], truth[i - 1][1], truth[i - 1][2], ta);
            rigRotation(truth[i][0], truth[i][1], truth[i][2], tb);
            worst = std::max(worst, relativeAngleError(ea, eb, ta, tb));
        }
        return worst;
    }
    // Largest error of any photo's rotation relative to photo 0, degrees.
    double worstRelativeError() const
    {
        double e0[9], t0[9], worst = 0.0;
        const auto& p0 = images[0]->projection;
        rigRotation(p0.yaw, p0.pitch, p0.roll, e0);
        rigRotation(truth[0][0], truth[0][1], truth[0][2], t0);
        for (size_t i = 1; i < images.size(); ++i) {
            double e[9], t[9];
            const auto& p = images[i]->projection;
            rigRotation(p.yaw, p.pitch, p.roll, e);
            rigRotation(truth[i][0], truth[i][1], truth[i][2], t);
            worst = std::max(worst, relativeAngleError(e0, e, t0, t));
        }
        return worst;
    }
};

// Recorded position (from the centre) of an ideal one, by fixed-point
// iteration on the lens model's forward mapping.
inline void recordedFromIdeal(const RigSetup& s, double f, double& x, double& y)
{
    const double ix = x, iy = y;
    const double hw = s.width / 2.0, hh = s.height / 2.0;
    for (int it = 0; it < 60; ++it) {
        double u = x, v = y;
        kvl::ZTRegistration::ImageDistortion::applyDistortionAndLensType(
            u, v, s.coef[0], s.coef[1], s.coef[2], s.coef[3], s.shift.data(), s.shift.data() + 2, hw, hh, 1.0, f,
            s.lensType, false);
        x += ix - u;
        y += iy - v;
    }
}

inline std::unique_ptr<Rig> makeRig(const RigSetup& s)
{
    auto rig = std::make_unique<Rig>();
    rig->setup = s;
    std::mt19937 random(s.seed);
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    std::normal_distribution<double> noise(0.0, s.noise);
    const double f = s.width / (2.0 * std::tan(s.hfov * M_PI / 360.0));
    rig->focal = f;
    const double step = std::min(0.6 * s.hfov, 360.0 / s.photos);

    for (int32_t i = 0; i < s.photos; ++i) {
        auto image = std::make_unique<kvl::InputImage>();
        image->workImage = new kvl::PanoImage(s.width, s.height, kvl::pxBGRA8);
        const std::array<double, 3> t{{i * step, 3.0 * unit(random), 2.0 * unit(random)}};
        rig->truth.push_back(t);
        auto& p = image->projection;
        p.yaw = t[0] + s.startError * unit(random);
        p.pitch = t[1] + s.startError * unit(random);
        p.roll = t[2] + s.startError * unit(random);
        const double startFocal = f * (1.0 + s.focalStartError);
        p.fov = 2.0 * std::atan(s.width / (2.0 * startFocal)) * 180.0 / M_PI;
        rig->images.push_back(image.get());
        rig->owned.push_back(std::move(image));
        rig->indices.push_back(i);
    }
    kvl::ZTRegistration::_AdjustLens lens;
    lens.lensType = s.lensType;
    lens.focal = f;
    lens.fitLens = true;
    rig->lenses.push_back(lens);

    const double hw = s.width / 2.0, hh = s.height / 2.0;
    for (int32_t a = 0; a < s.photos; ++a)
        for (int32_t b = a + 1; b < s.photos; ++b) {
            double ra[9], rb[9];
            rigRotation(rig->truth[a][0], rig->truth[a][1], rig->truth[a][2], ra);
            rigRotation(rig->truth[b][0], rig->truth[b][1], rig->truth[b][2], rb);
            const double axisCos = ra[2] * rb[2] + ra[5] * rb[5] + ra[8] * rb[8];
            const bool neighbours = b == a + 1 || (a == 0 && b == s.photos - 1 && s.photos * step >= 359.0);
            if (s.neighboursOnly ? !neighbours : axisCos < std::cos(0.75 * s.hfov * M_PI / 180.0)) continue;
            auto pair = std::make_unique<kvl::ZTMatching::MatchingImgPair>(
                rig->images, a, b, kvl::tpoint{s.width, s.height}, kvl::tpoint{s.width, s.height}, f, f, 0, nullptr,
                nullptr);
            for (int tries = 0; tries < 200000 && int32_t(pair->inliers.size()) < s.pointsPerPair; ++tries) {
                const double x = 0.95 * hw * unit(random), y = 0.95 * hh * unit(random);
                double w[3], v[3];
                for (int i = 0; i < 3; ++i) w[i] = ra[i * 3] * x + ra[i * 3 + 1] * y + ra[i * 3 + 2] * f;
                for (int i = 0; i < 3; ++i) v[i] = rb[i] * w[0] + rb[3 + i] * w[1] + rb[6 + i] * w[2];
                if (v[2] <= 0) continue;
                double xb = f * v[0] / v[2], yb = f * v[1] / v[2];
                if (std::fabs(xb) > 0.95 * hw || std::fabs(yb) > 0.95 * hh) continue;
                double xa = x, ya = y;
                recordedFromIdeal(s, f, xa, ya);
                recordedFromIdeal(s, f, xb, yb);
                kvl::ZTMatching::_ControlPointPair p;
                p.x1 = xa + (s.width - 1) / 2.0 + noise(random);
                p.y1 = ya + (s.height - 1) / 2.0 + noise(random);
                p.x2 = xb + (s.width - 1) / 2.0 + noise(random);
                p.y2 = yb + (s.height - 1) / 2.0 + noise(random);
                p.weight = 1.0;
                pair->inliers.push_back(p);
            }
            pair->inlierCount = pair->matchCount = int32_t(pair->inliers.size());
            rig->pairs.push_back(pair.get());
            rig->ownedPairs.push_back(std::move(pair));
        }
    return rig;
}

} // namespace zentrel_test
