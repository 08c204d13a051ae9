// kvl::DetailsMouseHandler: the tool of manual details alignment (edit mode
// 10): in the current overlap a click selects one tile pair (Ctrl adds
// more) and a drag shifts the offsets of every selected tile, whose
// previews are drawn again at once; a press in another overlap makes that
// one current. Acts on single-row documents only. Created by the document
// window; GUI thread only; nothing fails.
#pragma once

#include "docview/BaseMouseHandler.h"

namespace kvl {

class DetailsMouseHandler : public BaseMouseHandler {
public:
    bool tileDragArmed = false; // a left press landed in the current overlap
    bool tilesMoved = false;    // the current drag shifted the tiles
    int pressedTile = -1;       // the tile under the last press; -1 none

protected:
    void press(int x, int y, _trect& dirty, int flags, int button) override;
    void move(int x, int y, _trect& dirty, int flags) override;
    void release(int x, int y, _trect& dirty, int flags, int button) override;

private:
    // The current overlap when it is a valid one, else null.
    singlerow::Overlap* currentOverlap() const;
    // The first tile of overlap i holding p; -1 when none.
    int tileAt(int i, tpoint p) const;
    bool inTile(int i, int tile, tpoint p) const;
};

} // namespace kvl
