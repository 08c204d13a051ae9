/*
 * Converts a closed polygon to rows of coverage with an active-edge scan. Edges are sorted by
 * ymin, join the active list on their first row, step in x from row to row and leave after their
 * ymax row. Each row inside the image is painted from the active edges in x order and passed to
 * the callback, which can end the scan.
 */
#include "blend/ScanlinePolygon.h"

#include <algorithm>

namespace kvl::ZTRenderer {

bool edge_cmp_ymin(const PolygonEdge& a, const PolygonEdge& b) { return a.ymin < b.ymin; }
bool edge_cmp_xval(const PolygonEdge& a, const PolygonEdge& b) { return a.x < b.x; }

bool scanPolygon(const std::vector<tpoint>& points, int width, int height, const PolygonRowFn& rowFn)
{
    const size_t n = points.size();
    std::vector<PolygonEdge> edges;
    edges.reserve(n);
    for (size_t j = 0; j < n; ++j) {
        tpoint a = points[j];
        tpoint b = points[(j + 1) % n];
        // Also keeps the slope division below from dividing by zero.
        if (a.y == b.y)
            continue;
        if (a.y > b.y)
            std::swap(a, b);
        // Contour steps are single pixels, so the integer quotient is exact.
        const int32_t slope = (b.x - a.x) / (b.y - a.y);
        edges.push_back({a.y, b.y, float(a.x), float(slope)});
    }
    if (edges.empty() || width <= 0)
        return true;
    std::stable_sort(edges.begin(), edges.end(), edge_cmp_ymin);

    std::vector<PolygonEdge> active;
    size_t next = 0;
    int y = edges[0].ymin;
    while (next < edges.size() && edges[next].ymin == y)
        active.push_back(edges[next++]);
    std::stable_sort(active.begin(), active.end(), edge_cmp_xval);

    std::vector<uint8_t> covered(size_t(width), 0);
    // In a closed polygon neighbouring edges share a row, so active runs empty only below the last
    // edge.
    while (y < height && !active.empty()) {
        // Rows above the image skip the painting but still advance the edges.
        if (y >= 0) {
            // A counts edges that came from rows above, B the edges that
            // start here; a pixel between them is inside when either parity
            // is odd. Active edges are in x order, so one cursor suffices.
            bool a = true, b = true;
            size_t e = 0;
            // Edges left of column 0 still flip the parity, so a row can start inside.
            while (e < active.size() && int(active[e].x) < 0) {
                (active[e].ymin < y ? a : b) ^= true;
                ++e;
            }
            for (int x = 0; x < width; ++x) {
                bool crossed = false;
                while (e < active.size() && int(active[e].x) == x) {
                    (active[e].ymin < y ? a : b) ^= true;
                    crossed = true;
                    ++e;
                }
                // Both flags true means outside. Edges at x = 1 and x = 3 give 0 1 2 1 0 for width
                // 5.
                covered[size_t(x)] = crossed ? 1 : (a && b) ? 0 : 2;
            }
            if (!rowFn(y, covered.data(), int(active.back().x)))
                return false;
        }
        std::vector<PolygonEdge> stay;
        stay.reserve(active.size());
        for (PolygonEdge& edge : active) {
            // An edge still counts on its ymax row, which gives the polygon's bottom row its
            // crossings.
            if (edge.ymax == y)
                continue;
            edge.x += edge.invSlope;
            stay.push_back(edge);
        }
        active.swap(stay);
        ++y;
        while (next < edges.size() && edges[next].ymin == y)
            active.push_back(edges[next++]);
        // Stepping can swap edges and new ones were appended, while the painting cursor needs x
        // order.
        std::stable_sort(active.begin(), active.end(), edge_cmp_xval);
    }
    return true;
}

} // namespace kvl::ZTRenderer
