/*
 * Selects photos by mouse: a press asks the tool box to make the photo under the pointer current,
 * and a hand cursor shows where a photo lies.
 */
#include "docview/BrightMouseHandler.h"

#include "docview/DisplayProps.h"

#include <QObject>

namespace kvl {

// Where several other photos hold the point, the one with the lowest index wins.
int BrightMouseHandler::otherImageAt(tpoint p) const
{
    const int i = current();
    for (int j = 0; j < imageCount(); ++j)
        if (j != i && inImage(j, p)) return j;
    return -1;
}

void BrightMouseHandler::press(int x, int y, _trect&, int, int button)
{
    if (button != 1) return;
    const tpoint p = toPanorama(x, y);
    view->dragAnchorX = p.x;
    view->dragAnchorY = p.y;
    const int i = current();
    // The current photo is tested first, so a press where it overlaps a neighbour keeps the
    // selection.
    if (i >= imageCount() || inImage(i, p)) return;
    const int j = otherImageAt(p);
    if (j >= 0) makeCurrent(j);
}

void BrightMouseHandler::move(int x, int y, _trect&, int)
{
    showStatus(QObject::tr("Sie können mit der Maus einzelne Bilder markieren und im Einstellfenster deren "
                           "Helligkeit korrigieren."));
    const int i = current();
    const tpoint p = toPanorama(x, y);
    const bool onImage = i < imageCount() && (inImage(i, p) || otherImageAt(p) >= 0);
    setCursor(onImage ? kCursorHand : kCursorArrow);
}

} // namespace kvl
