// kvl::BrightMouseHandler: the tool of the exposure step (edit mode 4): a
// press on a photo makes it the current one, whose brightness the tool box
// edits. Created by the document window; GUI thread only; nothing fails.
#pragma once

#include "docview/BaseMouseHandler.h"

namespace kvl {

class BrightMouseHandler : public BaseMouseHandler {
protected:
    void press(int x, int y, _trect& dirty, int flags, int button) override;
    void move(int x, int y, _trect& dirty, int flags) override;
    void release(int, int, _trect&, int, int) override {}

private:
    // The first photo other than the current one that holds p; -1.
    int otherImageAt(tpoint p) const;
};

} // namespace kvl
