// Where the overlap editors open when the user did not pick a photo: the
// photo at the view's left edge, and the overlap a photo stands for. Used
// by the main window's alignment, detail, blending and exposure commands.
// Pure functions; nothing fails.
#pragma once

#include <cstddef>
#include <vector>

namespace edittargets {

// The photo whose overlap with its right neighbour lies at the view's left
// edge: the first i (0 .. n - 2) whose right neighbour starts right of the
// edge; 0 when there is none. leftEdges are the photos' left edges in
// panorama pixels, scroll the view's horizontal position in window pixels
// at zoom step zoom (above 0 reduced by zoom + 1, below 0 enlarged 1 - zoom).
inline int imageAtViewEdge(const std::vector<int>& leftEdges, int scroll, int zoom)
{
    long long position = scroll;
    if (zoom > 0) position *= zoom + 1;
    else if (zoom < 0) position /= 1 - zoom;
    for (std::size_t i = 0; i + 1 < leftEdges.size(); ++i)
        if (leftEdges[i + 1] > position) return int(i);
    return 0;
}

// The overlap an editor opens at for a photo: the photo's own, or for the
// last photo of an open row (which has none) the one on its left.
inline int overlapOfImage(int image, int overlaps)
{
    int overlap = image >= overlaps ? image - 1 : image;
    return overlap < 0 ? 0 : overlap;
}

} // namespace edittargets
