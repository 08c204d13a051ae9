// kvl::CropDetection: finds the image circle of circular-fisheye photos. The
// brightness of a group of photos of one working-image size is turned into a
// small coverage map, cleaned by 5 x 5 grey-level morphology, measured line
// by line, and the circle is fitted by intersecting bisectors of random chord
// pairs and voting among the intersections. Every random sequence is seeded
// from the data, so the same photos always give the same circle with the
// same C library generator. Used by the circular crop dialog on the GUI
// thread; it re-seeds the C library generator and uses process-wide tables,
// so it must not run concurrently. Failure is the result false, with no crop
// record touched; out of memory throws std::bad_alloc.
#pragma once

#include <cstdint>
#include <vector>

namespace kvl {

class InputImage;
class PanoImage;

// Per-column extremes of the current row window of applyMinimum and
// applyMaximum, indexed by the column modulo 128.
extern uint8_t rtab2[128];
extern uint8_t gtab2[128];
extern uint8_t btab2[128];

// qsort comparator of doubles: -1, 1 or 0.
int mdouble_sort(const void* a, const void* b);

class CropDetection {
public:
    // Finds the circle shared by group (working images of one size; the
    // first one's size is used for all) with a brightness threshold on the
    // 0..255 scale, and writes it to every image of the group whose crop
    // radius is below 0. False when no consistent circle was found.
    static bool detectFisheyeCropGroup(std::vector<InputImage*>& group, int threshold);

    // In-place 5 x 5 grey-level erosion and dilation of the blue, green and
    // red bytes of a 4-byte-pixel image; the window is clipped to the image.
    // The fourth byte of the result carries no meaning.
    static void applyMinimum(PanoImage* image);
    static void applyMaximum(PanoImage* image);
};

} // namespace kvl
