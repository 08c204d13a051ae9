// kvl::singlerow::VignettingEstimate: estimates the shared lens vignetting of
// a row's photos from the brightness of the same scene points seen by
// overlapping photos. Pixel pairs are sampled on small copies of the photos,
// the photometric problem (an exposure per photo, a shared vignetting
// polynomial, the response held at its start curve) is solved by the
// alignment engine, and every photo of the row receives one record with
// exposure 1.0: exposure differences between neighbours are matched later by
// the stitch driver. Where the photos lie comes in through PairGeometry.
// GUI thread; the solver uses the worker pool. Nothing is thrown but
// allocation failures; too little overlap leaves the default record.
#pragma once

#include "align/MinimizeExposureTask.h"
#include "core/CircularCrop.h"
#include "core/ImageProjection.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace kvl {

class PanoImage;

namespace singlerow {

// Where a point of one photo lies in another, in working-image pixels
// (continuous coordinates, pixel i covering [i, i + 1)).
class PairGeometry {
public:
    virtual ~PairGeometry() = default;
    // The position in photo b of point (x, y) of photo a; false when the
    // point does not reach photo b's image plane.
    virtual bool map(int a, int b, double x, double y, double& u, double& v) const = 0;
};

// The sampling settings of the configuration.
struct VignettingSampling {
    int32_t sampleImageSize = 200; // smallest thumbnail side, pixels
    int32_t samplesPerPair = 1000; // most samples kept from one pair
    double sampleFraction = 0.5;   // share of a pair's candidates taken (at most 1)
    int32_t maxSamples = 20000;    // most samples in total before thinning
};

// One photo of the connected set.
struct VignettingPhoto {
    PanoImage* image = nullptr;       // working image (4 or 8 bytes per pixel)
    _CircularCrop circle;             // active when x >= 0 and radius > 0
    bool hasExposureRecord = false;   // whether startVignetting is the photo's own
    double startVignetting[3] = {0, 0, 0};
};

struct VignettingEstimate {
    bool fitted = false;          // false: too few samples, the default record
    int32_t referencePhoto = -1;  // the photo whose exposure was held
    int32_t sampleCount = 0;      // samples in the solve
    // Per photo of the connected set: the solved records (fitted exposures).
    std::vector<ZTRegistration::_ImgExposureParams> solved;
    // What every photo of the row receives: exposure 1.0, the shared
    // response and vignetting.
    ZTRegistration::_ImgExposureParams shared;
};

// Bounds of the sampling, which comes from project data.
// The thumbnails' smallest side: large enough to sample, small enough to stay cheap.
constexpr int32_t kMinSampleImageSize = 16;
constexpr int32_t kMaxSampleImageSize = 2048;
// Most samples of one pair held in memory at once.
constexpr int32_t kMaxSamplesPerPair = 1 << 20;

// The record an image gets when no vignetting is estimated.
ZTRegistration::_ImgExposureParams defaultExposureRecord();

// How many of c candidates a pair keeps: a share of them, at least 4 when
// there are 4, at most perPair, and never more than there are.
int32_t pairSampleCount(int32_t candidates, double fraction, int32_t perPair);

// Thinning of the total: every sample, every second or every fourth, so that
// the total stays at most maxSamples where the stride of 4 allows. Returns
// the stride and the total through total.
int32_t thinningStride(const std::vector<int32_t>& counts, int32_t maxSamples, int32_t& total);

// The thumbnail size of a width x height image at scale s.
void thumbnailSize(int width, int height, double scale, int& tw, int& th);

// The estimate of the connected photos. fixedVignetting holds the first
// photo's start vignetting instead of fitting it.
VignettingEstimate estimateVignetting(const std::vector<VignettingPhoto>& photos, const PairGeometry& geometry,
                                      VignettingSampling sampling, bool fixedVignetting);

// Every image of the row gets the estimate's shared record (or the default
// record when nothing was fitted).
void applyVignettingEstimate(const VignettingEstimate& estimate, const std::vector<tImageProjection*>& row);

} // namespace singlerow
} // namespace kvl
