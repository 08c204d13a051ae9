/*
 * Turns left-button drags on the current overlap into changes of the right photo's overlapX and
 * overlapY. A press stores the anchor and either starts the drag or asks for another overlap to
 * become current. Each move hands its step to dragBy and then renews the anchor, so the steps add
 * up. The release clears the anchor and ends the drag.
 */
#include "docview/AlignMouseHandler.h"

#include "core/Config.h"
#include "core/HostInterface.h"
#include "core/PanoImage.h"
#include "docview/DisplayProps.h"
#include "docview/MDIChildWin.h"
#include "docview/PanoScrollCanvas.h"
#include "project/PanoramaBase.h"
#include "singlerow/OverlapPasses.h"

#include <QObject>

#include <algorithm>

namespace kvl {

void AlignMouseHandler::press(int x, int y, _trect&, int, int button)
{
    if (button != 1 || !singleRow()) return;
    const tpoint p = toPanorama(x, y);
    view->dragAnchorX = p.x;
    view->dragAnchorY = p.y;
    const int i = current();
    if (i + 1 >= imageCount()) return;
    if (inOverlap(i, p)) {
        alignDragging = true;
        return;
    }
    // Making another overlap current starts no drag; its photo moves only after a further press on
    // it.
    const int j = findOverlap(p, [this](int k, tpoint q) { return inOverlap(k, q); });
    if (j >= 0) makeCurrent(j);
}

void AlignMouseHandler::move(int x, int y, _trect&, int flags)
{
    if (!singleRow()) return;
    showStatus(QObject::tr("Mit der Maus können Sie eine Überlappung markieren und die Lage korrigieren."));
    const int i = current();
    if (i + 1 >= imageCount() || i < 0) {
        setCursor(kCursorArrow);
        return;
    }
    const tpoint p = toPanorama(x, y);
    if (inOverlap(i, p) || alignDragging)
        setCursor(kCursorSizeAll);
    else
        setCursor(findOverlap(p, [this](int k, tpoint q) { return inOverlap(k, q); }) >= 0 ? kCursorHand
                                                                                           : kCursorArrow);
    if ((flags & 4) && alignDragging)
        dragBy(i, p);
    else
        alignDragging = false;
    view->dragAnchorX = p.x;
    view->dragAnchorY = p.y;
}

// The movement is measured from the anchor, so this must run before move() renews it: an anchor at
// x 300 and a pointer at 290 widen the overlap by 10.
void AlignMouseHandler::dragBy(int i, tpoint p)
{
    PanoImage* a = panorama->images[size_t(i)]->workImage;
    PanoImage* b = panorama->images[size_t(i + 1)]->workImage;
    if (!a || !b) return;
    singlerow::SingleRowState& s = b->srState;
    s.overlapX = view->dragAnchorX - p.x + s.overlapX;
    s.overlapY = p.y - view->dragAnchorY + s.overlapY;

    const auto fullWidth = [](const PanoImage* w) { return w->width + w->srState.cropLeft + w->srState.cropRight; };
    const int D = std::min(fullWidth(a), fullWidth(b));
    const singlerow::OverlapRange range = singlerow::editableOverlaps(D);
    s.overlapX = std::clamp(s.overlapX, range.lowest, range.highest);

    const int K = std::min(a->height, b->height) * globalConfig.maxVertOffset / 100;
    // With heights 1000 and 800 and a limit of 10 percent, K is 80 and e is 280, so overlapY stays
    // within -80 to 280. The min and max put the bounds in order, which std::clamp requires.
    const int e = a->height - b->height + K;
    s.overlapY = std::clamp(s.overlapY, std::min(e, -K), std::max(e, -K));

    panorama->SizeUpdate();
    if (panoInterface.toolboxUpdate) panoInterface.toolboxUpdate();
    if (window && window->canvas) window->canvas->viewport()->repaint();
}

void AlignMouseHandler::release(int, int, _trect&, int, int)
{
    if (view) view->UpdateScrollBars();
    if (panoInterface.updateTitle) panoInterface.updateTitle();
    view->dragAnchorX = view->dragAnchorY = kNoAnchor;
    alignDragging = false;
}

} // namespace kvl
