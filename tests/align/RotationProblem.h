// A synthetic panorama alignment for the solver: cameras on a ring turned by
// yaw, pitch and roll (R = Ry(yaw) Rx(pitch) Rz(roll), degrees), each
// neighbouring pair sharing control points seen with pixel noise. The
// residuals are the two pixel offsets of a point of camera A projected into
// camera B. Parameters: optionally a shared focal length (in units of
// kFocalUnit pixels) first, then yaw, pitch, roll of every camera but the
// first, which stays fixed as the anchor. Used by the solver tests and the
// solver benchmark; thread-safe for concurrent probes (no cached state).
#pragma once

#include "align/MinimizeTask.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

namespace zentrel_test {

using kvl::ZTRegistration::MinimizeTask;
using kvl::ZTRegistration::RowRunList;

using Mat3 = std::array<double, 9>;

// Rotation of column vectors R = Ry(yaw) Rx(pitch) Rz(roll), angles in degrees.
template <typename T>
void rotation(const T& yaw, const T& pitch, const T& roll, T* r)
{
    using std::cos;
    using std::sin;
    const double d = M_PI / 180.0;
    const T cy = cos(yaw * d), sy = sin(yaw * d);
    const T cp = cos(pitch * d), sp = sin(pitch * d);
    const T cr = cos(roll * d), sr = sin(roll * d);
    // Ry * Rx
    const T a[9] = {cy, sy * sp, sy * cp, T(0.0), cp, -sp, -sy, cy * sp, cy * cp};
    // (Ry Rx) * Rz
    for (int i = 0; i < 3; ++i) {
        r[i * 3 + 0] = a[i * 3 + 0] * cr + a[i * 3 + 1] * sr;
        r[i * 3 + 1] = -a[i * 3 + 0] * sr + a[i * 3 + 1] * cr;
        r[i * 3 + 2] = a[i * 3 + 2];
    }
}

// Projects the image point (xa, ya) of camera A into camera B (pixels from
// the image centre, focal f), given both rotations.
template <typename T>
void transfer(const T* ra, const T* rb, const T& f, double xa, double ya, T* out)
{
    const T ray[3] = {T(xa), T(ya), f};
    T world[3], local[3];
    for (int i = 0; i < 3; ++i) world[i] = ra[i * 3] * ray[0] + ra[i * 3 + 1] * ray[1] + ra[i * 3 + 2] * ray[2];
    for (int i = 0; i < 3; ++i) local[i] = rb[i] * world[0] + rb[3 + i] * world[1] + rb[6 + i] * world[2];
    out[0] = f * local[0] / local[2];
    out[1] = f * local[1] / local[2];
}

struct Observation {
    int32_t a, b;       // cameras
    double xa, ya;      // pixel in A
    double xb, yb;      // pixel in B
};

class RotationProblem : public MinimizeTask {
public:
    static constexpr double kFocalUnit = 64.0;

    struct Setup {
        int32_t cameras = 20;
        int32_t pointsPerPair = 40;
        double focal = 1000.0;      // pixels
        double noise = 0.3;         // pixel standard deviation
        double startError = 2.0;    // degrees of start perturbation
        double focalStartError = 0; // relative focal perturbation
        bool fitFocal = false;
        uint32_t seed = 1;
    };

    static int32_t countParams(const Setup& s) { return (s.fitFocal ? 1 : 0) + 3 * (s.cameras - 1); }

    explicit RotationProblem(const Setup& s)
        : MinimizeTask(countParams(s), 2 * s.cameras * s.pointsPerPair), setup(s)
    {
        std::mt19937 rng(s.seed);
        std::uniform_real_distribution<double> jitter(-1.0, 1.0);
        std::normal_distribution<double> noise(0.0, s.noise);
        const double step = 360.0 / s.cameras;
        for (int32_t c = 0; c < s.cameras; ++c)
            truth.push_back({c * step, 5.0 * jitter(rng), 3.0 * jitter(rng)});
        truthMatrices.resize(size_t(s.cameras));
        for (int32_t c = 0; c < s.cameras; ++c)
            rotation(truth[c][0], truth[c][1], truth[c][2], truthMatrices[c].data());

        // Points of camera A that camera B also sees: the half of A's frame
        // towards B, transferred with the true poses, noise added on both sides.
        const double half = std::tan(step * M_PI / 180.0) * s.focal;
        for (int32_t p = 0; p < s.cameras; ++p) {
            const int32_t a = p, b = (p + 1) % s.cameras;
            for (int32_t q = 0; q < s.pointsPerPair; ++q) {
                Observation o{a, b, 0, 0, 0, 0};
                for (;;) {
                    const double x = half * (0.5 + 0.45 * jitter(rng)), y = 0.6 * half * jitter(rng);
                    double out[2];
                    transfer(truthMatrices[a].data(), truthMatrices[b].data(), s.focal, x, y, out);
                    if (std::fabs(out[0]) > 2.0 * half || std::fabs(out[1]) > 2.0 * half) continue;
                    o.xa = x + noise(rng);
                    o.ya = y + noise(rng);
                    o.xb = out[0] + noise(rng);
                    o.yb = out[1] + noise(rng);
                    break;
                }
                observations.push_back(o);
            }
        }

        int32_t k = 0;
        if (s.fitFocal) params[k++] = s.focal * (1.0 + s.focalStartError) / kFocalUnit;
        for (int32_t c = 1; c < s.cameras; ++c)
            for (int i = 0; i < 3; ++i) params[k++] = truth[c][i] + s.startError * jitter(rng);
        buildPattern();
    }

    // Parameter index of angle i of camera c, or -1 for the anchor.
    int32_t angleParam(int32_t c, int i) const
    {
        return c == 0 ? -1 : (setup.fitFocal ? 1 : 0) + 3 * (c - 1) + i;
    }
    double angle(const double* p, int32_t c, int i) const
    {
        const int32_t k = angleParam(c, i);
        return k < 0 ? truth[0][i] : p[k];
    }
    double focal(const double* p) const { return setup.fitFocal ? p[0] * kFocalUnit : setup.focal; }

    void getBounds(double* lower, double* upper, double* limit) override
    {
        if (setup.fitFocal) {
            lower[0] = 0.25 * setup.focal / kFocalUnit;
            upper[0] = 4.0 * setup.focal / kFocalUnit;
            limit[0] = 0.85;
        }
    }

    void evaluate(const double* p, double* residuals, int32_t, int32_t index, RowRunList rows) override
    {
        if (!rows) {
            evaluateRows(p, residuals, 0, residualCount);
            return;
        }
        for (const int32_t* run = rows + 1; run[0] != -1; run += 2) evaluateRows(p, residuals, run[0], run[1]);
    }

    bool isConstrained() override { return true; }

    // Largest angle error of the solution against the truth, in degrees.
    double maxAngleError(const double* p) const
    {
        double worst = 0.0;
        for (int32_t c = 1; c < setup.cameras; ++c)
            for (int i = 0; i < 3; ++i) {
                double d = std::remainder(angle(p, c, i) - truth[c][i], 360.0);
                worst = std::max(worst, std::fabs(d));
            }
        return worst;
    }

    Setup setup;
    std::vector<std::array<double, 3>> truth;
    std::vector<Mat3> truthMatrices;
    std::vector<Observation> observations;
    std::vector<std::vector<int32_t>> runs;
    std::vector<RowRunList> pattern;
    int32_t nonZeros = 0;

private:
    void evaluateRows(const double* p, double* residuals, int32_t first, int32_t count) const
    {
        const double f = focal(p);
        int32_t pairOf = -1;
        Mat3 ra{}, rb{};
        for (int32_t r = first; r < first + count; ++r) {
            const Observation& o = observations[size_t(r / 2)];
            if (o.a != pairOf) {
                pairOf = o.a;
                rotation(angle(p, o.a, 0), angle(p, o.a, 1), angle(p, o.a, 2), ra.data());
                rotation(angle(p, o.b, 0), angle(p, o.b, 1), angle(p, o.b, 2), rb.data());
            }
            double out[2];
            transfer(ra.data(), rb.data(), f, o.xa, o.ya, out);
            residuals[r] = (r % 2 == 0) ? out[0] - o.xb : out[1] - o.yb;
        }
    }

    void buildPattern()
    {
        const int32_t perPair = 2 * setup.pointsPerPair;
        const int32_t n = paramCount;
        runs.assign(size_t(n), {});
        auto addRun = [&](int32_t k, int32_t first, int32_t count) {
            runs[k].push_back(first);
            runs[k].push_back(count);
        };
        if (setup.fitFocal) addRun(0, 0, residualCount);
        for (int32_t c = 1; c < setup.cameras; ++c) {
            // Camera c is B of pair c - 1 and A of pair c (the last pair
            // closes the ring with the anchor): two adjacent row blocks.
            for (int i = 0; i < 3; ++i) {
                const int32_t k = angleParam(c, i);
                addRun(k, (c - 1) * perPair, perPair);
                addRun(k, c * perPair, perPair);
            }
        }
        nonZeros = 0;
        pattern.clear();
        for (auto& list : runs) {
            std::vector<int32_t> full;
            full.push_back(int32_t(list.size() / 2));
            full.insert(full.end(), list.begin(), list.end());
            full.push_back(-1);
            for (size_t i = 1; i + 1 < full.size(); i += 2) nonZeros += full[i + 1];
            list = full;
        }
        for (auto& list : runs) pattern.push_back(list.data());
    }
};

} // namespace zentrel_test
