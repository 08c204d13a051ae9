// kvl::AlignMouseHandler: the tool of manual alignment (edit mode 3): a
// press picks an overlap of two neighbouring photos (another one becomes
// current through the tool box), and a drag that starts on the current
// overlap moves its right photo, changing the overlap width and the vertical
// offset within the limits of the settings. Acts on single-row documents
// only. Created by the document window; GUI thread only; nothing fails.
#pragma once

#include "docview/BaseMouseHandler.h"

namespace kvl {

class AlignMouseHandler : public BaseMouseHandler {
public:
    // A press landed on the current overlap: moves with the left button
    // held drag it.
    bool alignDragging = false;

protected:
    void press(int x, int y, _trect& dirty, int flags, int button) override;
    void move(int x, int y, _trect& dirty, int flags) override;
    void release(int x, int y, _trect& dirty, int flags, int button) override;

private:
    // Moves the right photo of overlap i by the pointer's movement since
    // the last step, within the limits, and lays the row out again.
    void dragBy(int i, tpoint p);
};

} // namespace kvl
