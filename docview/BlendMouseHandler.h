// kvl::BlendMouseHandler: the tool of the blend step (edit mode 11): a drag
// moves the left or the right border of the current overlap's blend zone;
// the release blends the overlap again from its blend buffers and writes it
// into the photos, once per drag. A press in another overlap's zone makes
// that one current. Acts on single-row documents only. Created by the
// document window; GUI thread only; nothing fails.
#pragma once

#include "docview/BaseMouseHandler.h"

namespace kvl {

class BlendMouseHandler : public BaseMouseHandler {
public:
    bool grabLeft = false;     // the left border is being dragged
    bool grabRight = false;    // the right border is being dragged
    bool blendChanged = false; // a border moved since the last release

protected:
    void press(int x, int y, _trect& dirty, int flags, int button) override;
    void move(int x, int y, _trect& dirty, int flags) override;
    void release(int x, int y, _trect& dirty, int flags, int button) override;

private:
    singlerow::Overlap* currentOverlap() const;
    // Whether p lies within the grab distance of a border column of
    // overlap i (panorama pixels) and within the overlap's rows.
    bool nearBorder(int i, int border, tpoint p) const;
    // Whether p lies in the blend zone of overlap j.
    bool inZone(int j, tpoint p) const;
    // A column span of overlap i's rows in window pixels, widened by the
    // border's line width.
    _trect windowSpan(int i, int s0, int s1) const;
};

} // namespace kvl
