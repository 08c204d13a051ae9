// kvl::CropMouseHandler: the tool of the finishing and cropping steps (edit
// modes 5 and 9): it edits the crop band of a single-row document, a turned
// rectangle in panorama pixels. Dragging an edge moves it (past the opposite
// edge the drag goes on as that edge), dragging a corner turns the band
// about its centre up to 67.5 degrees either way, and in a row closed
// through 360 degrees the left and right edges stand for the cut line where
// the panorama is opened. Created by the document window; GUI thread only;
// nothing fails.
#pragma once

#include "docview/BaseMouseHandler.h"

namespace kvl {

struct _tRotatedRect;

class CropMouseHandler : public BaseMouseHandler {
public:
    // The part of the band being dragged: 0 none, 1 top, 2 right, 3 bottom,
    // 4 left (2 and 4: the cut line in a closed row), 5 to 8 a turn grabbed
    // at the top-left, bottom-left, top-right or bottom-right corner.
    int cropMode = 0;

    // The largest turn of the band's top edge either side of horizontal.
    static constexpr double kTurnLimit = 3.0 * 3.14159265358979323846 / 8.0;

protected:
    void press(int x, int y, _trect& dirty, int flags, int button) override;
    void move(int x, int y, _trect& dirty, int flags) override;
    void release(int x, int y, _trect& dirty, int flags, int button) override;

private:
    // What a panorama point is near.
    struct Near {
        bool top = false, bottom = false, left = false, right = false, cut = false;
    };
    Near nearAt(tpoint p) const;
    // The row is closed through 360 degrees: no turning, the side edges
    // move the cut line.
    bool wrapMode() const;
    // Turns the band about its centre so that the grabbed corner follows p.
    void turnTo(tpoint p, _tRotatedRect& band) const;
    void wholeView(_trect& dirty) const;
};

} // namespace kvl
