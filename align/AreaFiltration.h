// kvl::ZTMatching::AreaFiltration: thins the inliers of a verified pair to a
// limit of control points that span the overlap: the convex-hull corners that
// enclose the largest area, filled up with inner points drawn at random,
// strong detector responses first. The single-row stitcher runs it on every
// kept pair, on its own thread, one object per pair. Nothing fails: a pair at
// or below the limit, or a limit of 0 or less, is left as it is.
#pragma once

#include "align/ControlPointPair.h"

#include <cstdint>
#include <vector>

namespace kvl::ZTMatching {

class MatchingImgPair;

// One inlier as the filtration sorts it: its position in the first image and
// the record itself.
struct FiltrationItem {
    double x = 0.0;
    double y = 0.0;
    _ControlPointPair point;
};

// Orders two filtration items by x, then by y: -1, 0 or 1.
int polpt_comp(const void* a, const void* b);

class AreaFiltration {
public:
    // Works on the first *count records of points; both stay the caller's.
    AreaFiltration(std::vector<_ControlPointPair>* points, int32_t* count);
    virtual ~AreaFiltration();
    AreaFiltration(const AreaFiltration&) = delete;
    AreaFiltration& operator=(const AreaFiltration&) = delete;

    // Reduces the points to at most limit records; deterministic for the
    // same points in the same order.
    void filter(int32_t limit);

    // Filters the inliers of a pair with the given limit.
    static void filterPair(MatchingImgPair& pair, int32_t limit);

    uint32_t seed = 0;
    std::vector<_ControlPointPair>* points;
    int32_t* count;
    std::vector<FiltrationItem> kept;     // hull vertices, then the chosen points
    std::vector<FiltrationItem> interior; // items on no hull vertex

private:
    struct SortKey {
        double x, y;
        uint32_t index; // into the pair's records
    };
    void buildHull(const std::vector<SortKey>& sorted, std::vector<SortKey>& hull);
    void reduceHull(std::size_t maxVertices);
    void seedFromPoints();
    void fill(std::size_t limit);
};

} // namespace kvl::ZTMatching
