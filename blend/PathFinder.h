// kvl::ZTRenderer::PathFinder re-routes movable seam pieces along the
// cheapest course through a cost image (one byte per pixel, 255 forbidden)
// between the piece's fixed ends. The search is a bidirectional A*
// (PNBAstar) whose two sides share the visited map, the best path length and
// a finished flag; they take turns, one expansion each, on the calling
// thread, so a course does not depend on thread timing or worker count. A piece with no fixed ends
// gets a cheapest closed cycle through one point. Used by the seam optimiser,
// one group of pieces of one contour at a time, from one thread. Nothing is
// reported: a piece without a course keeps its old one.
#pragma once

#include "blend/NearestFeatureTransform.h"
#include "blend/SeamContour.h"
#include "core/Point.h"
#include "core/Rect.h"
#include "core/StreamImage.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

namespace kvl::ZTRenderer {

// Direction codes: 0 = +x, then counter-clockwise in 45-degree steps with y
// pointing down (2 = up, 4 = -x, 6 = down). The opposite of K is (K + 4) % 8.
constexpr int kDirX[8] = {1, 1, 0, -1, -1, -1, 0, 1};
constexpr int kDirY[8] = {0, -1, -1, -1, 0, 1, 1, 1};

// Cost bytes: 0..254 routable, 255 forbidden.
constexpr uint8_t kForbidden = 255;

struct AStarPath {
    float g = 0.f;      // cost from the source, both end pixels included
    float h = 0.f;      // heuristic to the target (0 in the cycle search)
    float f = 0.f;      // g + h, the open-list key
    tpoint pos;
    int32_t steps = 0;  // pixels from the source, the source counting 1
    int32_t dir = 0;    // direction of the step that reached pos
    bool cycleSearch = false;
    bool notImproved = false;
};

// The state one bidirectional search shares between its two sides. Each
// search owns its own, so searches need not run one at a time.
class PNBAstar {
public:
    // Cost of routing through a pixel: its energy plus a step cost, and with
    // singleRowOverlap a penalty that keeps the seam off both ends of the
    // overlap strip.
    static float pixelCost(uint8_t energy, int x, double width4, bool singleRowOverlap);

    // Cheapest course from start to end inside rect over the cost image,
    // the course written start ... end; false when the two ends do not
    // connect. visited (bytes) and the two cost maps (floats) are scratch of
    // the cost image's size; their contents outside rect are not touched.
    bool bidirectional_A_star_search(StreamImage* energy, StreamImage* visited, StreamImage* forwardCost,
                                     StreamImage* backwardCost, tpoint start, tpoint end, const _trect& rect,
                                     bool singleRowOverlap, std::vector<tpoint>& course);

    // Read by both sides without the lock.
    std::atomic<bool> finished{false};
    std::atomic<float> L{0.f};
    // Guarded by meetLock.
    tpoint finishNode;
    bool met = false;
    std::mutex meetLock;

    StreamImage* energy_img = nullptr;
    StreamImage* visited_nodes = nullptr;
    int32_t width = 0;
    int32_t height = 0;
    double width_4 = 0.0;
    bool singlerowoverlap = false;
    _trect bounds;
    tpoint astar_start;
    tpoint astar_end;
};

// One side searched alone until the search is finished: index 0 the
// forward side, 2 the backward side, 1 none. The search itself alternates
// the sides instead.
void pbnaIterationMT(int index, void* sides);

class PathFinder {
public:
    PathFinder(std::vector<MoveablePath>* group, StreamImage* energy, StreamImage* visited,
               StreamImage* forwardCost, StreamImage* backwardCost, SeamProgress progress,
               bool singleRowOverlap);

    // Sets path->points to the new course, or leaves them empty when the
    // piece is too short or no course exists.
    void optimizeMoveablePath(MoveablePath* path, const _trect& rect);
    // Stores *path as entry index of the group, first splitting it when its
    // course encloses holes; returns the number of entries inserted after it.
    int checkAndInsertPath(MoveablePath* path, const _trect& rect, int index, int depth);
    // True when the area between the piece's old and new course holds a hole.
    bool checkOptimizedPathForHoles(const MoveablePath* path);

    // Cheapest closed course through point that must go around the barrier
    // (the pixels at or right of barrierX in the rows next to barrierY);
    // the course starts and ends at point. Empty when none exists.
    std::vector<tpoint> cycleSearch(tpoint point, int barrierX, int barrierY, const _trect& rect);

    std::vector<MoveablePath>* group;
    tpoint searchStart;
    tpoint searchEnd;
    StreamImage* energy;
    StreamImage* visited;
    StreamImage* forwardCost;
    StreamImage* backwardCost;
    SeamProgress progress;
    bool singleRowOverlap;

private:
    uint8_t energyAt(tpoint p) const;
    void resetVisited(const _trect& rect) const;
};

} // namespace kvl::ZTRenderer
