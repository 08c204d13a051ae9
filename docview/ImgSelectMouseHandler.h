// kvl::ImgSelectMouseHandler: the tool of the image-selection mode (edit
// mode 1) and the first tool of a new window. Over the row of thumbnails a
// click selects a photo (Ctrl toggles it, Shift selects a range from the
// current photo) and a drag moves the selected photos to the gap nearest the
// mouse, which the view marks while dragging. Keeps the image-list dock in
// step. Created by the document window; GUI thread only; nothing fails.
#pragma once

#include "docview/BaseMouseHandler.h"

#include <vector>

namespace kvl {

class ImgSelectMouseHandler : public BaseMouseHandler {
protected:
    void press(int x, int y, _trect& dirty, int flags, int button) override;
    void move(int x, int y, _trect& dirty, int flags) override;
    void release(int x, int y, _trect& dirty, int flags, int button) override;

private:
    // The area of the insertion marker in front of photo k (k = count: after
    // the last) over the full height of the thumbnail row.
    _trect markerArea(int k, const std::vector<_trect>& rects, int rowHeight) const;
    // The image list's current row: onto photo i, or none for -1.
    void focusList(int i) const;
};

} // namespace kvl
