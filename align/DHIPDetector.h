// The interest-point detector: blob-like points found as scale-space extrema
// of the determinant of the Hessian over three pyramid levels and three kernel
// sizes (9, 11, 15), refined to sub-pixel positions and thinned on grids. One
// detector serves one image's detection on one thread and is dropped at its
// end; nothing in it is shared. Out of memory throws std::bad_alloc; nothing
// else fails: points that do not pass a test are deleted silently.
#pragma once

#include "align/RegistrationConfig.h"
#include "core/Rect.h"
#include "project/InputImageFeatures.h"

#include <cstdint>
#include <vector>

namespace kvl::ZTDetection {

// An 8-bit grey plane, rows back to back.
struct byteImage {
    std::vector<uint8_t> data;
    int32_t width = 0;
    int32_t height = 0;

    byteImage() = default;
    byteImage(int32_t w, int32_t h) : data(size_t(w) * size_t(h)), width(w), height(h) {}

    uint8_t at(int x, int y) const { return data[size_t(y) * size_t(width) + size_t(x)]; }

    // Smooths in place with the 5 x 5 binomial kernel, zero outside the image
    // (so the two outer rows and columns darken). An empty image throws
    // std::bad_alloc.
    static void gauss5x5(byteImage* image);
    // The next pyramid level: half the sides (at least 1), each pixel the
    // rounded mean of a 2 x 2 block, then smoothed.
    static byteImage halve(const byteImage& source);
};

// A float plane of the same shape: one response map.
struct floatImage {
    std::vector<float> data;
    int32_t width = 0;
    int32_t height = 0;

    float at(int x, int y) const { return data[size_t(y) * size_t(width) + size_t(x)]; }
};

constexpr int kPyramidLevels = 3;
constexpr int kKernelSizes = 3;
constexpr int kResponseMaps = kPyramidLevels * kKernelSizes;
// Side of each kernel and its Gaussian's sigma.
constexpr int kKernelSide[kKernelSizes] = {9, 11, 15};
constexpr float kKernelSigma[kKernelSizes] = {1.2f, 1.6f, 2.0f};

// The pyramid: grey levels, their response maps and the filter kernels.
struct DHIPPyramid {
    struct Level {
        byteImage image;
        floatImage responses[kKernelSizes];
    };
    Level levels[kPyramidLevels];
    floatImage* maps[kResponseMaps] = {}; // scale order: level 0 kernels 9, 11, 15, level 1 ...
    int32_t step = 1;
    // Per kernel size the x, y and mixed second-derivative taps, row by row.
    std::vector<float> kernels[kKernelSizes * 3];

    // Fills the three maps of one level with Dxx Dyy - Dxy^2 at every step-th
    // pixel whose kernel window lies inside the level; the rest stays 0.
    void createResponses(int level);
    // The same in two steps, so that a level's rows can be shared out:
    // allocateResponses sizes the level's maps and zeroes them, then
    // createResponseRows fills rows first..end-1 of all three (bands of
    // one level may be filled at the same time; the maps come out the same
    // bit for bit however the rows are cut).
    void allocateResponses(int level);
    void createResponseRows(int level, int first, int end);

    // The taps of the x, y and mixed kernel of one size (0..2).
    const std::vector<float>& kernelXX(int size) const { return kernels[3 * size]; }
    const std::vector<float>& kernelYY(int size) const { return kernels[3 * size + 1]; }
    const std::vector<float>& kernelXY(int size) const { return kernels[3 * size + 2]; }

protected:
    void buildKernels();
};

class DHIPDetector : public DHIPPyramid {
public:
    // Takes the grey image as level 0, builds the kernels and levels 1 and 2.
    // The response maps are filled by createResponses.
    DHIPDetector(byteImage grey, int32_t step);

    int32_t width() const { return levels[0].image.width; }
    int32_t height() const { return levels[0].image.height; }

    // Peaks of the response maps inside rect (level-0 pixels) that reach the
    // settings' response threshold, as new points appended to out.
    void findCandidates(const _trect& rect, const _REGISTRATION_CONFIG& settings, std::vector<Feature*>& out) const;
    // Moves a candidate to its sub-pixel position; false when it must be
    // dropped (low contrast, edge-like, offset too large, near the border or
    // outside rect).
    bool refine(Feature& point, const _trect& rect, const _REGISTRATION_CONFIG& settings) const;

    // Thins a list on a grid of cw x ch cells shifted by (ox, oy) cells,
    // keeping perCell points per cell (the strongest first); deletes the
    // others. True when points were removed.
    static bool filterKeypoints(std::vector<Feature*>& features, float cw, float ch, int32_t perCell, float ox,
                                float oy);

private:
    float sampleMap(int map, float x, float y) const;
};

// Sort orders of the grid thinning: by cell key, and by cell key then
// strongest response first.
bool ft_idx_cmp(const Feature* a, const Feature* b);
bool ft_idx_strength_cmp(const Feature* a, const Feature* b);

// The scale that a point found in map s carries: (level + 1) x sigma.
float detectionScale(int scaleIndex);

} // namespace kvl::ZTDetection
