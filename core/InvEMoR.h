// kvl::ZTRegistration::InvEMoR: the camera response model. The inverse
// response is the published mean inverse curve plus five weighted inverse
// basis functions (generated table, InvEMoRTable.cpp); the forward response is
// obtained by inverting that curve. Both builders keep a one-entry cache of
// their last result, process-wide.
// Thread contract: the caches are guarded, so concurrent callers never see a
// partly written curve; a builder call always returns a complete curve for
// exactly its coefficients.
#pragma once

#include <cstdint>

namespace kvl::ZTRegistration {

class InvEMoR {
public:
    static constexpr int samples = 1024;
    static constexpr int basisCount = 5;

    static const double g0[samples];                // mean inverse response at i / 1023
    static const double hinv[basisCount][samples];  // inverse basis functions at i / 1023

    // Inverse response (value to irradiance) for five coefficients: strictly
    // increasing in [0, 1] with steps between 0.1 / 1024 and 10 / 1024.
    static void createInvEMoRLut(double* curve, const double* coefficients, int unused = 0);
    // Forward response (irradiance to value) by inverting an inverse curve
    // built for the same coefficients, which also key the cache.
    static void createInvEMoRLut(const double* inverse, double* curve, const double* coefficients,
                                 int unused);

    // Forces the next call of each builder to compute afresh.
    static void invalidateCaches();
    // How many curves each builder has computed (not taken from its cache).
    static uint64_t inverseBuilds();
    static uint64_t forwardBuilds();
};

} // namespace kvl::ZTRegistration
