// The single-image crop: cuts a rotated rectangle out of an image and
// straightens it, replacing the image's pixels by an axis-aligned image of
// the rectangle's size; an optional second image (a smaller or larger copy
// of the same picture) is cut with the rectangle scaled to its size. Used by
// the crop command and by edit histories replaying their crop records (as
// the documents' RotatedCrop). Goes through one fixed cache file in the
// temporary folder, so one crop at a time, on the GUI thread.
#pragma once

#include "project/ImgHistory.h"

namespace kvl {

class tbaseImageData;
struct _tmapping;

// A crop quadrilateral: P0 top left, P1 top right, P2 bottom right (opposite
// P0), P3 bottom left, in pixels of the image it is cut from.
struct _tRotatedRect {
    struct {
        double x;
        double y;
    } p[4];
};

namespace singlerow {

// The crop's cache file: temporary folder + "pan_crop".
std::wstring cropCachePath();

// Longest side of a crop result: larger rectangles, which only a damaged
// history can carry, are refused instead of allocated.
constexpr int kMaxCropSide = 1 << 16;

// The mapping record of the rectangle: sizes rounded from the edge lengths,
// corners truncated in the order top left, top right, bottom left, bottom
// right. False when a corner is not finite or a side is outside
// 1 .. kMaxCropSide.
bool cropMapping(const _tRotatedRect& rect, _tmapping& mapping);

// Crops first (and second, scaled by their size ratio) to rect; true when the
// first image was mapped. An empty rectangle (P1.x and P2.x both 0), a
// missing first image or an unusable rectangle returns false without
// touching anything.
bool SingleCrop(tbaseImageData* first, tbaseImageData* second, const _tRotatedRect& rect, bool unused = false);

// The crop as the documents' edit histories replay it: corners are the
// rectangle's x, y pairs in the order P0, P1, P2, P3.
class SingleRowCrop : public RotatedCrop {
public:
    bool cropRotated(tbaseImageData* image, tbaseImageData* second, const double corners[8]) override;
    // The one stateless instance every document is given.
    static SingleRowCrop& instance();
};

} // namespace singlerow
} // namespace kvl
