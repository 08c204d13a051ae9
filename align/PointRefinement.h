// kvl::ZTMatching point refinement: moves a verified pair's control points to
// where the two photos' pixels agree best. The detector places a point to a
// few tenths of a pixel of its reduced copy, and it places the same feature
// differently in two photos that see it at different scales; the focal length
// of a short row rests on those positions. Here each point's patch in the
// first photo is matched in the second, warped by the pair's homography near
// the point and with a gain and offset for the photos' exposure, to a few
// hundredths of a pixel. One call works on one pair on its caller's thread.
// Nothing fails: a point whose patch is flat, leaves a photo, holds pixels
// without data or does not settle keeps its position.
#pragma once

#include "align/ControlPointPair.h"

#include <cstdint>
#include <vector>

namespace kvl {
class PanoImage;
}

namespace kvl::ZTMatching {

// A photo's brightness, the mean of its three colour components on the 8-bit
// scale, NaN where the photo has no data.
// The plane may hold a window of the photo: its first pixel is the photo's
// (left, top), and positions are the photo's.
struct GreyPlane {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    std::vector<float> values;

    // Whether the square of half side margin around (x, y) lies inside.
    bool holds(double x, double y, double margin) const;
    // Bilinear value at (x, y) (pixel centres on whole numbers) of a
    // position the plane holds.
    float at(double x, double y) const;
};

// The grey plane of the window [left, right) x [top, bottom) of an image of 4
// or 8 bytes per pixel, clipped to the image; empty for other images or an
// empty window.
GreyPlane greyPlaneOf(const PanoImage& image, int left, int top, int right, int bottom);

// Refines the second position of the first count points (first positions in
// first's pixels, second in second's). Returns how many points moved.
int32_t refinePairPoints(std::vector<_ControlPointPair>& points, int32_t count, const GreyPlane& first,
                         const GreyPlane& second);

} // namespace kvl::ZTMatching
