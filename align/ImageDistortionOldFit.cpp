// The inverse of the old lens model: a fourth-order polynomial in the radius
// fitted by least squares to undo the forward polynomial over the image and a
// little beyond its corners.
#include "core/ImageDistortion.h"

#include "align/MinimizeTask.h"
#include "align/TrustRegionLM.h"

#include <algorithm>
#include <cmath>

namespace kvl::ZTRegistration {

namespace {
constexpr int kSamples = 150;
// Sample k lies at k / 133 half diagonals, so the fit reaches about 1.13.
constexpr double kSampleSpacing = 133.0;
constexpr int kParams = 4;
constexpr int kIterations = 50;

// Q(x) = 1 + p4 x + p3 x^2 + p2 x^3 + p1 x^4 with params (p1, p2, p3, p4).
inline double inversePolynomial(const double* p, double x)
{
    return 1.0 + x * (p[3] + x * (p[2] + x * (p[1] + x * p[0])));
}
} // namespace

// The fit task: residual k compares a sample radius with the fitted inverse of
// its forward image. evaluate() keeps no state, so concurrent probes are safe.
class MinimizeDistortionOldTask : public MinimizeTask {
public:
    MinimizeDistortionOldTask(const ImageDistortion& lens, double lensCode, double width, double height)
        : MinimizeTask(kParams, kSamples), lens(lens)
    {
        const double hw = width / 2.0, hh = height / 2.0;
        q = std::sqrt(hw * hw + hh * hh);
        u0 = std::min(hw, hh) / q;
        forwardNorm = lens.oldForward(u0);
        lensKind = (lensCode == 1.0 || lensCode == 2.0) ? int(lensCode) : 1;
    }

    void getBounds(double* lower, double* upper, double* limit) override
    {
        static const double narrow[kParams] = {0.05, 0.08, 0.1, 0.1};
        for (int i = 0; i < kParams; ++i) {
            const double m = lensKind == 1 ? narrow[i] : 5.0;
            lower[i] = -3.0 * m;
            upper[i] = 3.0 * m;
            limit[i] = -1.0;
        }
    }

    void evaluate(const double* p, double* residuals, int32_t, int32_t, RowRunList) override
    {
        const double norm = inversePolynomial(p, u0);
        for (int k = 1; k <= kSamples; ++k) {
            const double r = k / kSampleSpacing * q;
            const double recorded = r * lens.oldForward(r / q) / forwardNorm;
            residuals[k - 1] = recorded * inversePolynomial(p, recorded / q) / norm - r;
        }
    }

    bool isConstrained() override { return true; }

    double normAt(const double* p) const { return inversePolynomial(p, u0); }

private:
    const ImageDistortion& lens;
    double q = 1.0;
    double u0 = 1.0;
    double forwardNorm = 1.0;
    int lensKind = 1;
};

void ImageDistortion::calculateInverseDistortionOld(double lens, double width, double height)
{
    MinimizeDistortionOldTask task(*this, lens, width, height);
    SolverOptions options;
    options.maxIterations = kIterations;
    options.useHuberLoss = false;
    options.huberK = 1.0;
    solverTerminationType termination = SOLVER_RUNNING;
    TrustRegionLM solver;
    solver.solve(&task, options, &termination, nullptr, kSamples * kParams, nullptr, {});
    inv1 = task.params[0];
    inv2 = task.params[1];
    inv3 = task.params[2];
    inv4 = task.params[3];
    invNorm = task.normAt(task.params);
}

} // namespace kvl::ZTRegistration
