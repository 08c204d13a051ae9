// kvl::ZTRegistration::MinimizeExposureTask: the least-squares problem that
// makes overlapping photos agree in brightness. Its input is a list of pixel
// pairs, one scene point seen in two photos; its parameters are a factor per
// photo and optionally a vignetting polynomial shared by all photos. Each
// sample is carried from one photo into the other through the inverse camera
// response, the exposure and vignetting ratio and the forward response, in
// both directions. The single-row stitcher builds one task per solve on its
// own records and samples, solves it with TrustRegionLM and writes the result
// back through tImageProjection::setExposureParams.
// Thread contract: the solver's concurrent probes each use the response
// tables of their own pool slot. Nothing is reported: samples naming an image
// outside the record array are ignored (their residual is 0).
#pragma once

#include "align/MinimizeTask.h"
#include "core/ImageProjection.h"

#include <atomic>
#include <cstdint>
#include <vector>

namespace kvl {
namespace ZTRegistration {

// One scene point seen in two photos.
struct _ExposureSample {
    double radiusA = 0.0;  // distance from the centre of photo A over its half diagonal
    double radiusB = 0.0;  // the same in photo B
    uint32_t colourA = 0;  // 8-bit BGRA pixel as a little-endian word: blue in bits 0-7
    uint32_t colourB = 0;
    int32_t imageA = 0;    // index into the record array
    int32_t imageB = 0;
};

// Bounds of the fit: a factor of 4 either way, polynomial coefficients that
// keep a plausible falloff, and the response basis' plausible region.
constexpr double kMinExposureFactor = 0.25;
constexpr double kMaxExposureFactor = 4.0;
constexpr double kVignettingBound = 2.0;
// Smallest vignetting factor: a polynomial that would darken a pixel to zero
// or below would divide by zero when carried into the other photo.
constexpr double kMinVignettingFactor = 0.001;

class MinimizeExposureTask : public MinimizeTask {
public:
    static constexpr int32_t kVignettingParams = 3;
    static constexpr int32_t kResponseParams = 5;
    static constexpr int32_t kLutEntries = 1024;

    // records: imageCount records (read; the first supplies given vignetting
    // and the response); samples: sampleCount pairs. Both stay the caller's
    // and must outlive the task. Vignetting is fitted when asked for and not
    // given; the response is held unless responseFixed is cleared; each free
    // photo also gets red and blue factors with fitWhiteBalance.
    MinimizeExposureTask(int imageCount, const _ImgExposureParams* records, const _ExposureSample* samples,
                         int sampleCount, bool optimiseVignetting, bool vignettingGiven,
                         bool responseFixed = true, bool fitWhiteBalance = false);
    ~MinimizeExposureTask() override;

    void getBounds(double* lower, double* upper, double* limit) override;
    void evaluate(const double* params, double* residuals, int32_t previous, int32_t index,
                  RowRunList rows) override;
    bool isConstrained() override { return true; }

    // The residual of sample i for parameter vector x.
    double exposureFitFunction(int i, const double* x) const;
    double exposureWhiteBalanceFitFunction(int i, const double* x) const;

    // Writes the task's current parameters into the records the way the
    // stitcher reads a solution back: exposure of every free photo, the
    // vignetting and its on flag, a fitted response, white balance.
    void readSolution(_ImgExposureParams* out) const;

    // The row-run lists (one per parameter) and their total row count, as
    // the solver takes a sparsity pattern.
    const RowRunList* pattern() const { return runPointers.data(); }

    bool optimiseVignetting = false;
    bool vignettingGiven = false;
    bool responseFixed = true;
    bool fitWhiteBalance = false;
    int32_t globalParamCount = 0;
    int32_t paramsPerImage = 1;
    bool useGivenVignetting = false;
    double givenVignetting[kVignettingParams] = {0, 0, 0};
    double heldResponse[kResponseParams] = {0, 0, 0, 0, 0};
    int32_t imageCount = 0;
    int32_t freeImageCount = 0;
    int32_t fixedImageCount = 0;
    const _ImgExposureParams* records = nullptr;
    std::vector<int32_t> paramImage;   // owning photo per parameter, -1 shared
    std::vector<int32_t> imageParam;   // first parameter per photo, -1 fixed
    std::vector<const _ExposureSample*> samples;
    // One slot of 2 x kLutEntries per pool slot: forward table, then inverse.
    std::vector<double> responseLuts;
    // Whether the last evaluation used its thread's slot (written by
    // concurrent probes, hence atomic).
    std::atomic<bool> perThreadLuts{false};
    int32_t dependencyCount = 0;
    std::vector<std::vector<int32_t>> dependencyRuns;

private:
    struct Photo {
        double exposure;
        double red;
        double blue;
    };
    Photo photo(int32_t image, const double* x) const;
    void vignettingFactors(const _ExposureSample& s, const double* x, double& va, double& vb) const;
    bool validSample(const _ExposureSample& s) const;
    // The forward table of a slot, followed by its inverse table.
    double* slotTables(int32_t slot) const;
    const double* forwardTable() const;
    // The slot the current evaluation reads its tables from.
    int32_t lutSlot() const;
    void buildRuns(int sampleCount);

    int32_t lutSlots = 1;
    std::vector<RowRunList> runPointers;
};

} // namespace ZTRegistration
} // namespace kvl
