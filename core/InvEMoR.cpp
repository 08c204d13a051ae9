#include "core/InvEMoR.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>

namespace kvl::ZTRegistration {

namespace {

// Bounds of the step between neighbouring curve entries: the curve stays
// strictly increasing and never jumps.
constexpr double kMinStep = 0.1 / 1024.0;
constexpr double kMaxStep = 10.0 / 1024.0;
constexpr double kInvalidKey = -100.0;

// A one-entry cache. The lock covers the key and the curve together, so a
// reader copies either the old or the new entry, never a mix.
struct CurveCache {
    std::mutex lock;
    double key[InvEMoR::basisCount] = {kInvalidKey, 0, 0, 0, 0};
    double curve[InvEMoR::samples] = {};
    std::atomic<uint64_t> builds{0};

    bool fetch(const double* coefficients, double* out)
    {
        std::lock_guard<std::mutex> guard(lock);
        if (std::memcmp(key, coefficients, sizeof key) != 0)
            return false;
        std::memcpy(out, curve, sizeof curve);
        return true;
    }

    void store(const double* coefficients, const double* in)
    {
        std::lock_guard<std::mutex> guard(lock);
        std::memcpy(key, coefficients, sizeof key);
        std::memcpy(curve, in, sizeof curve);
    }

    void invalidate()
    {
        std::lock_guard<std::mutex> guard(lock);
        key[0] = kInvalidKey;
    }
};

// puffer_params1 / pufferlut_1 and puffer_params2 / pufferlut_2.
CurveCache inverseCache;
CurveCache forwardCache;

// Makes a curve strictly increasing inside [0, 1] with bounded steps.
void regularise(double* curve)
{
    const int n = InvEMoR::samples;
    for (int i = 1; i < n; ++i) {
        const double p = curve[i - 1];
        if (!(curve[i] >= p + kMinStep)) // also replaces NaN
            curve[i] = std::min(p + kMinStep, 1.0);
        if (curve[i] > p + kMaxStep)
            curve[i] = p + kMaxStep;
    }
    for (int i = n - 2; i >= 0; --i) {
        const double next = curve[i + 1];
        if (curve[i] > next - kMinStep)
            curve[i] = std::max(next - kMinStep, 0.0);
        if (curve[i] < next - kMaxStep)
            curve[i] = next - kMaxStep;
    }
}

// Exact equality is the cache contract; memcmp would split 0.0 and -0.0 and
// treat equal NaN patterns as equal, so keys are compared as values.
void canonicalKey(const double* coefficients, double* key)
{
    for (int j = 0; j < InvEMoR::basisCount; ++j)
        key[j] = coefficients[j] == 0.0 ? 0.0 : coefficients[j];
}

} // namespace

void InvEMoR::createInvEMoRLut(double* curve, const double* coefficients, int)
{
    double key[basisCount];
    canonicalKey(coefficients, key);
    if (inverseCache.fetch(key, curve))
        return;
    for (int i = 0; i < samples; ++i) {
        double v = g0[i];
        for (int j = 0; j < basisCount; ++j)
            v += key[j] * hinv[j][i];
        curve[i] = v;
    }
    regularise(curve);
    inverseCache.builds.fetch_add(1, std::memory_order_relaxed);
    inverseCache.store(key, curve);
}

void InvEMoR::createInvEMoRLut(const double* inverse, double* curve, const double* coefficients, int)
{
    double key[basisCount];
    canonicalKey(coefficients, key);
    if (forwardCache.fetch(key, curve))
        return;
    // Points (inverse[k], k / 1023): walk the segments once, forward only.
    const double scale = 1.0 / (samples - 1);
    int k = 0;
    bool beyond = false;
    for (int j = 0; j < samples; ++j) {
        const double g = j * scale;
        if (!beyond) {
            while (k <= samples - 3 && !(inverse[k] <= g && g < inverse[k + 1]))
                ++k;
            beyond = k > samples - 3;
        }
        if (beyond) {
            curve[j] = 1.0;
            continue;
        }
        const double t = (g - inverse[k]) / (inverse[k + 1] - inverse[k]);
        curve[j] = t * (k + 1) * scale + (1.0 - t) * k * scale;
    }
    regularise(curve);
    forwardCache.builds.fetch_add(1, std::memory_order_relaxed);
    forwardCache.store(key, curve);
}

void InvEMoR::invalidateCaches()
{
    inverseCache.invalidate();
    forwardCache.invalidate();
}

uint64_t InvEMoR::inverseBuilds() { return inverseCache.builds.load(); }
uint64_t InvEMoR::forwardBuilds() { return forwardCache.builds.load(); }

} // namespace kvl::ZTRegistration
