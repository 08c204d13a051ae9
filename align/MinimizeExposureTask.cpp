#include "align/MinimizeExposureTask.h"

#include "align/Jacobi.h"
#include "core/InvEMoR.h"
#include "core/ThreadPool.h"

#include <algorithm>
#include <cmath>

namespace kvl {
namespace ZTRegistration {

namespace {

constexpr int32_t kLast = MinimizeExposureTask::kLutEntries - 1;
constexpr int32_t kSlotDoubles = 2 * MinimizeExposureTask::kLutEntries;

// Bounds of the five response coefficients: the region in which the basis
// still gives a plausible camera curve.
constexpr double kResponseLower[MinimizeExposureTask::kResponseParams] = {2.5, -1.0, 0.0, -0.175, -0.175};
constexpr double kResponseUpper[MinimizeExposureTask::kResponseParams] = {4.0, 0.2, 0.5, 0.175, 0.175};

// Value 0..1 to irradiance; a value of 1 or more takes the last entry as is.
double inverseLookup(const double* table, double v)
{
    if (v >= 1.0) return table[kLast];
    if (!(v > 0.0)) return table[0];
    const double t = v * kLast;
    const int32_t i = int32_t(t);
    return table[i] + (table[i + 1] - table[i]) * (t - i);
}

// Irradiance to value 0..1, saturating at both ends (NaN reads as dark).
double forwardLookup(const double* table, double y)
{
    if (y >= 1.0) return table[kLast];
    if (!(y >= 0.0)) return table[0];
    const double t = y * kLast;
    const int32_t i = int32_t(t);
    return table[i] + (table[i + 1] - table[i]) * (t - i);
}

struct Channels {
    double red, green, blue;
};

Channels channels(uint32_t bgra)
{
    return {double((bgra >> 16) & 0xff), double((bgra >> 8) & 0xff), double(bgra & 0xff)};
}

double luminance(const Channels& c)
{
    return 0.3 * c.red + 0.59 * c.green + 0.11 * c.blue;
}

// The vignetting factor of a polynomial (k6, k4, k2) at radius r.
double vignetting(const double* k, double r)
{
    const double r2 = r * r;
    const double v = 1.0 + r2 * (k[2] + r2 * (k[1] + r2 * k[0]));
    return std::max(kMinVignettingFactor, v);
}

// The response tables of a thread whose slot lies beyond the ones sized at
// construction (the pool grew during the task's life).
thread_local std::vector<double> overflowLuts;

} // namespace

MinimizeExposureTask::MinimizeExposureTask(int imageCount_, const _ImgExposureParams* records_,
                                           const _ExposureSample* samples_, int sampleCount,
                                           bool optimiseVignetting_, bool vignettingGiven_,
                                           bool responseFixed_, bool fitWhiteBalance_)
    : MinimizeTask(0, 0)
{
    imageCount = records_ ? std::max(imageCount_, 0) : 0;
    records = records_;
    if (!samples_ || sampleCount < 0) sampleCount = 0;
    responseFixed = responseFixed_;
    fitWhiteBalance = fitWhiteBalance_;

    // 1. Vignetting: fitted, or the first record's coefficients held.
    vignettingGiven = vignettingGiven_;
    optimiseVignetting = optimiseVignetting_ && !vignettingGiven;
    if (imageCount > 0 && vignettingGiven && records[0].vignettingOn) {
        std::copy(records[0].vignetting, records[0].vignetting + kVignettingParams, givenVignetting);
        useGivenVignetting = true;
    }
    // Fitting needs a record to start from.
    if (imageCount == 0) optimiseVignetting = false;

    // 2. Response and the split into free and fixed photos.
    if (imageCount > 0) std::copy(records[0].emor, records[0].emor + kResponseParams, heldResponse);
    for (int32_t j = 0; j < imageCount; ++j)
        if (records[j].fixedExposure) ++fixedImageCount;
    freeImageCount = imageCount - fixedImageCount;

    // 3., 4. The parameter vector and its maps.
    globalParamCount = (optimiseVignetting ? kVignettingParams : 0) + (responseFixed ? 0 : kResponseParams);
    paramsPerImage = fitWhiteBalance ? 3 : 1;
    paramCount = globalParamCount + freeImageCount * paramsPerImage;
    residualCount = sampleCount;
    delete[] params;
    params = paramCount > 0 ? new double[paramCount]() : nullptr;
    paramImage.assign(size_t(paramCount), -1);
    imageParam.assign(size_t(imageCount), -1);

    // 5. Starting values of the shared parameters.
    if (optimiseVignetting) std::copy(records[0].vignetting, records[0].vignetting + kVignettingParams, params);
    if (!responseFixed) {
        const int32_t first = optimiseVignetting ? kVignettingParams : 0;
        std::copy(heldResponse, heldResponse + kResponseParams, params + first);
    }

    // 6. One block per free photo, in photo order.
    int32_t k = 0;
    for (int32_t j = 0; j < imageCount; ++j) {
        if (records[j].fixedExposure) continue;
        const int32_t p = globalParamCount + k * paramsPerImage;
        imageParam[size_t(j)] = p;
        for (int32_t q = 0; q < paramsPerImage; ++q) paramImage[size_t(p + q)] = j;
        params[p] = records[j].exposure;
        if (fitWhiteBalance) {
            params[p + 1] = records[j].whiteBalance[0];
            params[p + 2] = records[j].whiteBalance[2];
        }
        ++k;
    }

    // 7. Response tables, one slot per pool slot.
    // slotCount() reads the worker list under the pool's thread-list lock.
    lutSlots = std::max(int32_t(ThreadPool::pool.slotCount()), 1);
    responseLuts.assign(size_t(lutSlots) * kSlotDoubles, 0.0);

    // 8. The samples, then 9. which residuals each parameter moves.
    samples.resize(size_t(sampleCount));
    for (int i = 0; i < sampleCount; ++i) samples[size_t(i)] = samples_ + i;
    buildRuns(sampleCount);
}

MinimizeExposureTask::~MinimizeExposureTask() = default;

bool MinimizeExposureTask::validSample(const _ExposureSample& s) const
{
    return s.imageA >= 0 && s.imageA < imageCount && s.imageB >= 0 && s.imageB < imageCount;
}

void MinimizeExposureTask::buildRuns(int sampleCount)
{
    // Runs per photo, gathered in one pass over the samples.
    std::vector<std::vector<int32_t>> photoRuns(static_cast<size_t>(imageCount));
    std::vector<int32_t> lastSample(size_t(imageCount), -2);
    std::vector<int32_t> samplesOf(size_t(imageCount), 0);
    auto touch = [&](int32_t image, int32_t i) {
        std::vector<int32_t>& runs = photoRuns[size_t(image)];
        if (lastSample[size_t(image)] == i) return; // a pair of a photo with itself
        if (lastSample[size_t(image)] == i - 1)
            ++runs.back();
        else {
            runs.push_back(i);
            runs.push_back(1);
        }
        lastSample[size_t(image)] = i;
        ++samplesOf[size_t(image)];
    };
    for (int32_t i = 0; i < sampleCount; ++i) {
        const _ExposureSample& s = *samples[size_t(i)];
        if (!validSample(s)) continue;
        touch(s.imageA, i);
        touch(s.imageB, i);
    }

    dependencyRuns.assign(size_t(paramCount), {});
    dependencyCount = 0;
    for (int32_t p = 0; p < paramCount; ++p) {
        std::vector<int32_t>& list = dependencyRuns[size_t(p)];
        const int32_t image = paramImage[size_t(p)];
        if (image < 0) {
            // A shared parameter moves every residual.
            if (sampleCount > 0) {
                list = {1, 0, sampleCount, -1};
                dependencyCount += sampleCount;
            } else {
                list = {0, -1};
            }
            continue;
        }
        const std::vector<int32_t>& runs = photoRuns[size_t(image)];
        list.reserve(runs.size() + 2);
        list.push_back(int32_t(runs.size() / 2));
        list.insert(list.end(), runs.begin(), runs.end());
        list.push_back(-1);
        dependencyCount += samplesOf[size_t(image)];
    }
    runPointers.resize(size_t(paramCount));
    for (int32_t p = 0; p < paramCount; ++p) runPointers[size_t(p)] = dependencyRuns[size_t(p)].data();
}

void MinimizeExposureTask::getBounds(double* lower, double* upper, double* limit)
{
    int32_t p = 0;
    if (optimiseVignetting)
        for (int32_t i = 0; i < kVignettingParams; ++i, ++p) {
            lower[p] = -kVignettingBound;
            upper[p] = kVignettingBound;
        }
    if (!responseFixed)
        for (int32_t i = 0; i < kResponseParams; ++i, ++p) {
            lower[p] = kResponseLower[i];
            upper[p] = kResponseUpper[i];
        }
    for (; p < paramCount; ++p) {
        lower[p] = kMinExposureFactor;
        upper[p] = kMaxExposureFactor;
    }
    if (limit)
        for (int32_t i = 0; i < paramCount; ++i) limit[i] = -1.0;
}

int32_t MinimizeExposureTask::lutSlot() const
{
    return perThreadLuts.load(std::memory_order_relaxed) ? threadPoolSlot : 0;
}

double* MinimizeExposureTask::slotTables(int32_t slot) const
{
    if (slot >= 0 && slot < lutSlots) return const_cast<double*>(responseLuts.data()) + size_t(slot) * kSlotDoubles;
    overflowLuts.resize(size_t(kSlotDoubles));
    return overflowLuts.data();
}

const double* MinimizeExposureTask::forwardTable() const
{
    return slotTables(lutSlot());
}

void MinimizeExposureTask::evaluate(const double* x, double* residuals, int32_t, int32_t, RowRunList rows)
{
    const bool perThread = rows != nullptr;
    perThreadLuts.store(perThread, std::memory_order_relaxed);

    double response[kResponseParams];
    const double* c = heldResponse;
    if (!responseFixed) {
        std::copy(x + (optimiseVignetting ? kVignettingParams : 0),
                  x + (optimiseVignetting ? kVignettingParams : 0) + kResponseParams, response);
        c = response;
    }
    double* table = slotTables(perThread ? threadPoolSlot : 0);
    InvEMoR::createInvEMoRLut(table + kLutEntries, c);
    InvEMoR::createInvEMoRLut(table + kLutEntries, table, c, 0);

    const bool whiteBalance = fitWhiteBalance;
    auto fit = [this, x, whiteBalance](int i) {
        return whiteBalance ? exposureWhiteBalanceFitFunction(i, x) : exposureFitFunction(i, x);
    };

    if (!perThread) {
        runResiduals(residualCount, 0, [&](int32_t first, int32_t end) {
            for (int32_t i = first; i < end; ++i) residuals[i] = fit(i);
        });
        return;
    }
    const int32_t runs = rows[0];
    for (int32_t r = 0; r < runs; ++r) {
        const int32_t first = rows[1 + 2 * r];
        const int32_t length = rows[2 + 2 * r];
        for (int32_t i = first; i < first + length; ++i) residuals[i] = fit(i);
    }
}

MinimizeExposureTask::Photo MinimizeExposureTask::photo(int32_t image, const double* x) const
{
    const int32_t p = imageParam[size_t(image)];
    if (p >= 0) {
        if (fitWhiteBalance) return {x[p], x[p + 1], x[p + 2]};
        return {x[p], 1.0, 1.0};
    }
    const _ImgExposureParams& r = records[image];
    return {r.exposure, r.whiteBalance[0], r.whiteBalance[2]};
}

void MinimizeExposureTask::vignettingFactors(const _ExposureSample& s, const double* x, double& va,
                                             double& vb) const
{
    const double* k = optimiseVignetting ? x : (useGivenVignetting ? givenVignetting : nullptr);
    if (!k) {
        va = vb = 1.0;
        return;
    }
    va = vignetting(k, s.radiusA);
    vb = vignetting(k, s.radiusB);
}

double MinimizeExposureTask::exposureFitFunction(int i, const double* x) const
{
    const _ExposureSample& s = *samples[size_t(i)];
    if (!validSample(s)) return 0.0;
    const double* fwd = forwardTable();
    const double* inv = fwd + kLutEntries;
    const double ea = photo(s.imageA, x).exposure;
    const double eb = photo(s.imageB, x).exposure;
    double va, vb;
    vignettingFactors(s, x, va, vb);
    const double la = luminance(channels(s.colourA));
    const double lb = luminance(channels(s.colourB));
    const double ab = (eb * vb) / (ea * va);
    const double d1 = std::fabs(lb - 255.0 * forwardLookup(fwd, inverseLookup(inv, la / 255.0) * ab));
    const double d2 = std::fabs(la - 255.0 * forwardLookup(fwd, inverseLookup(inv, lb / 255.0) / ab));
    return 2.0 * (d1 + d2);
}

double MinimizeExposureTask::exposureWhiteBalanceFitFunction(int i, const double* x) const
{
    const _ExposureSample& s = *samples[size_t(i)];
    if (!validSample(s)) return 0.0;
    const double* fwd = forwardTable();
    const double* inv = fwd + kLutEntries;
    const Photo a = photo(s.imageA, x);
    const Photo b = photo(s.imageB, x);
    double va, vb;
    vignettingFactors(s, x, va, vb);
    const Channels ca = channels(s.colourA);
    const Channels cb = channels(s.colourB);
    // The inverse response of a channel value, without interpolation: entry
    // 4 v of the table (v = 255 reads entry 1020).
    auto g4 = [inv](double v) { return inv[int32_t(v) * 4]; };
    // Carries the channels of `from` into the other photo and compares.
    auto carry = [&](const Channels& from, const Channels& to, double ratio, double redRatio, double blueRatio) {
        const double r = 255.0 * forwardLookup(fwd, g4(from.red) * ratio * redRatio);
        const double g = 255.0 * forwardLookup(fwd, g4(from.green) * ratio);
        const double bl = 255.0 * forwardLookup(fwd, g4(from.blue) * ratio * blueRatio);
        return 0.3 * std::fabs(to.red - r) + 0.59 * std::fabs(to.green - g) + 0.11 * std::fabs(to.blue - bl);
    };
    const double ab = (b.exposure * vb) / (a.exposure * va);
    const double d1 = carry(ca, cb, ab, b.red / a.red, b.blue / a.blue);
    const double d2 = carry(cb, ca, 1.0 / ab, a.red / b.red, a.blue / b.blue);
    return 2.0 * (d1 + d2);
}

void MinimizeExposureTask::readSolution(_ImgExposureParams* out) const
{
    const int32_t responseFirst = optimiseVignetting ? kVignettingParams : 0;
    for (int32_t i = 0; i < imageCount; ++i) {
        _ImgExposureParams& r = out[i];
        const int32_t p = imageParam[size_t(i)];
        if (p >= 0) r.exposure = params[p];
        if (optimiseVignetting)
            std::copy(params, params + kVignettingParams, r.vignetting);
        else
            std::copy(givenVignetting, givenVignetting + kVignettingParams, r.vignetting);
        r.vignettingOn = optimiseVignetting || vignettingGiven;
        if (!responseFixed) std::copy(params + responseFirst, params + responseFirst + kResponseParams, r.emor);
        r.whiteBalanceOn = fitWhiteBalance;
        if (fitWhiteBalance && p >= 0) {
            r.whiteBalance[0] = params[p + 1];
            r.whiteBalance[1] = 1.0;
            r.whiteBalance[2] = params[p + 2];
        }
    }
}

} // namespace ZTRegistration
} // namespace kvl
