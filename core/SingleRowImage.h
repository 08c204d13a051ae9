// The per-image part of single-row stitching that every panorama image
// carries: a pointer back to the image and the stitching state the image and
// project model touch. This is deliberately narrow: it holds only the fields
// the image object and the project model use today (the working copy's
// overlap offsets, the aligned flag and the edge crops that image replacement
// re-applies); the single-row stitcher adds the rest of its state here when
// it is built. The record sits beside the image object because every image
// carries it; operations that need files or the stitcher are defined in
// singlerow/ sources. Copying an image copies the state whole.
// Plain data, used by one thread at a time.
#pragma once

#include <cstdint>

namespace kvl {

class PanoImage;

namespace singlerow {

// The stitching state of one image.
struct SingleRowState {
    int32_t overlapX = 0;  // offsets of a working copy that the align panel edits
    int32_t overlapY = 0;
    bool aligned = false;  // set when restored to the globally aligned stage
    int32_t placeX = 0;    // where the document's row layout put the working copy
    int32_t placeY = 0;    // (panorama pixels), refreshed by SizeUpdate
    bool warped = false;   // warped into the single-row projection
    // The valid region of the warped photo: two quadrilaterals of (x, y)
    // points, top left, top right, bottom right, bottom left.
    double outline[2][4][2] = {};
    int32_t cropLeft = 0;  // columns removed from the warped photo on each side
    int32_t cropRight = 0;
    bool blended = false;  // the overlap with the left neighbour is warped and blended
    // The photo's 8-bit tone table of the single-row exposure model, valid
    // when lutValid; expMatched when the neighbour exposure matching gave
    // the photo a factor of its own.
    bool lutValid = false;
    bool expMatched = false;
    uint8_t lut[256] = {};
    // The overlap with the left neighbour may still be too wide: set when the
    // alignment records it or a roll-back reloads the photo, cleared by the
    // maximum-overlap check, which acts only on pairs whose right image has it.
    bool checkPending = false;
    // A photo warped by its solved pose: the row surface's pixels per radian
    // and the surface point of the warped copy's top-left pixel (before any
    // crop), in working pixels. The final render warps the full-size photo
    // onto the same surface from these.
    bool posed = false;
    double poseScale = 0.0;
    double poseColumn = 0.0;
    double poseLine = 0.0;
    // A document piece placed on the page by a turn and a fractional shift
    // (working pixels; page point = R(flatAngle) * piece point + (flatX,
    // flatY)), warped into a frame of its own size whose top-left pixel is
    // the page point (poseColumn, poseLine). The final render warps the
    // full-size piece into the same frame.
    bool flat = false;
    double flatAngle = 0.0;
    double flatX = 0.0;
    double flatY = 0.0;
};

class SingleRowImage {
public:
    explicit SingleRowImage(PanoImage* self) : owner(self) {}
    SingleRowImage(const SingleRowImage&) = delete;
    SingleRowImage& operator=(const SingleRowImage&) = delete;

    PanoImage* owner; // the image this part belongs to
    SingleRowState srState;

    // Everything after the back pointer is copied.
    void copySingleRowState(const SingleRowImage& other) { srState = other.srState; }

    // Cut n columns from the left or the right edge of the image's pixels;
    // the image becomes n columns narrower (a new line store receives the
    // remaining columns). n outside 1 .. width - 1 leaves the image alone.
    void crop_left(int n);
    void crop_right(int n);

protected:
    ~SingleRowImage() = default;
};

} // namespace singlerow
} // namespace kvl
