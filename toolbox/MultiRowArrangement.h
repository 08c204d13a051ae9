// MultiRowArrangement: what the tool box reads of the arrangement of a
// multi-row project: where an input image stands in the arrangement order and
// which images are connected before and after it, and keeping and restoring
// the arrangement around the lens step. The image's own angles and
// viewpoint values stay in its projection record, where the panel edits them;
// the multi-row document implements the order and tells its views when a
// value changed. GUI thread only; indices outside the project answer -1.
#pragma once

class MultiRowArrangement {
public:
    virtual ~MultiRowArrangement() = default;

    // Position of input image `image` in the arrangement order; -1 when none.
    virtual int orderPosition(int image) const = 0;
    // The connected image before or after `image` in that order; -1 when none.
    virtual int previousConnected(int image) const = 0;
    virtual int getNextConnected(int image) const = 0;
    // The panel wrote a new orientation or viewpoint value into the image.
    virtual void imageChanged(int image) = 0;
    // The lens step's Cancel undoes what the step did to the arrangement:
    // the tool box keeps the arrangement (its grid and every image's
    // position) when the step opens and puts it back on Cancel.
    virtual void keepArrangement() = 0;
    virtual void restoreArrangement() = 0;
};
