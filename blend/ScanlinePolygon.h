// Even-odd scan conversion of a closed pixel polygon, the one scheme the seam
// optimiser uses to redraw seam contours and the path search uses to look
// for holes and cycle points. Edges join consecutive points (the last to the
// first); horizontal edges are dropped. A pixel is covered when an edge
// crosses it or when it lies inside by parity. Plain computation, no shared
// state, any thread.
#pragma once

#include "core/Point.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace kvl::ZTRenderer {

struct PolygonEdge {
    int32_t ymin;
    int32_t ymax;
    float x;        // x at ymin
    float invSlope; // change of x per row
};

// Ascending by ymin, respectively by x; equal keys (and unordered floats)
// compare equal.
bool edge_cmp_ymin(const PolygonEdge& a, const PolygonEdge& b);
bool edge_cmp_xval(const PolygonEdge& a, const PolygonEdge& b);

// One scanned row: covered[x] for x in [0, width), 1 when an edge crosses x,
// 2 when x lies inside without a crossing, 0 outside; rightmostEdgeX is the
// truncated x of the row's last active edge in x order. Return false to stop.
using PolygonRowFn = std::function<bool(int y, const uint8_t* covered, int rightmostEdgeX)>;

// Scans rows from the smallest ymin while the row lies inside [0, height)
// and edges are active. Returns false when the row function stopped it.
bool scanPolygon(const std::vector<tpoint>& points, int width, int height, const PolygonRowFn& row);

} // namespace kvl::ZTRenderer
