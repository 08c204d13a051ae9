// kvl::HorizonMouseHandler: the tool of the lens step (edit mode 2): a click
// or a drag marks the row of the horizon, which the view draws as a line
// with its label; while the panorama-import dialog stands in for the tool
// box, the field of view follows the new horizon. Acts on single-row
// documents only. Created by the document window; GUI thread only; nothing
// fails (a panorama of height 0 is left alone).
#pragma once

#include "docview/BaseMouseHandler.h"

namespace kvl {

class HorizonMouseHandler : public BaseMouseHandler {
protected:
    void press(int x, int y, _trect& dirty, int flags, int button) override;
    void move(int x, int y, _trect& dirty, int flags) override;
    void release(int x, int y, _trect& dirty, int flags, int button) override;

private:
    // Puts the horizon at window row y and reports the band between the
    // old and the new line, with the label, as dirty.
    void markAt(int y, _trect& dirty, bool dragging);
};

} // namespace kvl
