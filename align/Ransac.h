// kvl::ZTMatching::Ransac: verification of one photo pair's matches by random
// sample consensus, either with similarity hypotheses from two samples or with
// four-point homographies. It scores every control point against each
// hypothesis and writes the inliers of the best one with two counts: the
// inliers, and the inliers plus the outliers that land inside image 1.
// One object serves one call on one thread; its scratch is its own. Nothing
// fails: degenerate samples only discard their hypothesis.
#pragma once

#include "align/ControlPointPair.h"
#include "core/Point.h"

#ifndef TNT_SPARSE_MATRIX_CSR_H
#define TNT_SPARSE_MATRIX_CSR_H // see JamaLU.h: the sparse type does not compile and is unused
#endif
#include <tnt/tnt_array2d.h>

#include <cstdint>
#include <vector>

namespace kvl::ZTRegistration {
class ImageDistortion;
}

namespace kvl::ZTMatching {

// The 31-bit sample generator shared by RANSAC and the area filtration: three
// linear congruential steps per draw, 11 + 10 + 10 bits of their high halves.
inline uint32_t ransacDraw(uint32_t& state)
{
    const uint32_t s1 = state * 1103515245u + 12345u;
    const uint32_t s2 = s1 * 1103515245u + 12345u;
    const uint32_t s3 = s2 * 1103515245u + 12345u;
    state = s3;
    return (((s1 >> 16) & 2047u) << 20) | (((s2 >> 16) & 1023u) << 10) | ((s3 >> 16) & 1023u);
}

// Subtracts 2 pi above pi, then adds 2 pi below -pi, each at most once.
double wrapAngle(double a);

class Ransac {
public:
    // Marks a rejected hypothesis in model[0][0].
    static constexpr double kRejected = -100.0;

    Ransac(const _ControlPointPair* points, int32_t pointCount, const _ControlPointPair* samplePoints,
           int32_t sampleCount, _ControlPointPair* output, int32_t* inliersOut, int32_t* inOverlapOut,
           int32_t width, int32_t height, bool projective);
    virtual ~Ransac();
    Ransac(const Ransac&) = delete;
    Ransac& operator=(const Ransac&) = delete;

    // Runs `iterations` hypotheses and writes the best one's inliers (at most
    // pointCount records) to output and its counts to the two out values.
    void execute(int32_t iterations, double distThreshold, double angleTolerance, double maxScale,
                 double maxDenominator, const ZTRegistration::ImageDistortion* distortion1,
                 const ZTRegistration::ImageDistortion* distortion2, double focal1, double focal2,
                 const tpoint& size1, const tpoint& size2);

    // Fits the homography of image 1 to image 2 through the first four
    // samples into model; model[0][0] = kRejected when its denominators or
    // the samples' orientation spread are out of range.
    void instantiateProjectiveModel(const _ControlPointPairExtended* samples, double maxDenominator,
                                    double* meanAngleOut);

    bool projective;
    TNT::Array2D<double> matrixA;
    TNT::Array2D<double> matrixV;
    uint32_t seed = 0;
    double model[3][3];
    double meanAngle = 0.0;
    double distThreshold = 0.0;
    double angleTolerance = 0.0;
    int32_t bestInliers = 0;
    double bestError = 0.0;
    double bestModel[3][3];
    int32_t pointCount;
    const _ControlPointPair* points;
    const _ControlPointPair* samplePoints;
    int32_t sampleCount;
    int32_t drawnCount = 0;
    std::vector<_ControlPointPairExtended> samples;    // pointCount records
    std::vector<_ControlPointPairExtended> candidates; // pointCount records
    int32_t* inliersOut;
    int32_t* inOverlapOut;
    _ControlPointPair* output;
    int32_t width;
    int32_t height;

private:
    struct LensMap;
    bool drawSamples(int k, const LensMap& lens);
    bool instantiateSimilarityModel(double maxScale);
    void score(int k, const LensMap& lens, double maxDenominator);
};

} // namespace kvl::ZTMatching
