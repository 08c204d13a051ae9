/*
 * Turns a press or a drag into a new verticalCentre, a fraction of the panorama height. press and
 * move both end in markAt, which works out the band to redraw from the old and the new row, then
 * stores the new value and refreshes whichever dialog is visible. The drag anchor is set and
 * cleared here, but markAt goes by the current mouse row alone.
 */
#include "docview/HorizonMouseHandler.h"

#include "core/HostInterface.h"
#include "docview/DisplayProps.h"
#include "project/EditBackup.h"
#include "project/PanoramaBase.h"
#include "project/PanoramaOptions.h"
#include "singlerow/PanoramaSingleRow.h"

#include <QObject>

#include <algorithm>
#include <cmath>

namespace kvl {

void HorizonMouseHandler::press(int x, int y, _trect& dirty, int, int button)
{
    if (button != 1) return;
    view->dragAnchorX = x;
    view->dragAnchorY = y;
    markAt(y, dirty, false);
}

void HorizonMouseHandler::move(int, int y, _trect& dirty, int flags)
{
    setCursor(kCursorHand);
    showStatus(QObject::tr("Markieren Sie den Horizont. Schätzen Sie die Lage, falls Gebäude oder Berge den "
                           "Horizont verdecken."));
    if (flags & 4) markAt(y, dirty, true);
}

void HorizonMouseHandler::release(int, int, _trect&, int, int button)
{
    if (button != 1) return;
    view->dragAnchorX = view->dragAnchorY = kNoAnchor;
}

void HorizonMouseHandler::markAt(int y, _trect& dirty, bool dragging)
{
    singlerow::PanoramaSingleRow* row = singleRow();
    if (!row || !panorama->options) return;
    const int W = panorama->width, H = panorama->height;
    if (H == 0) return;
    _panoconfig& c = panorama->options->config;
    const int z = zoom(), vs = scrollPosition(false), hs = scrollPosition(true);
    // The row of the old line, so it has to be taken before verticalCentre is overwritten below.
    const int yo = zoomToWindow(int(std::trunc((H - 1) * c.verticalCentre)), z) - vs;
    const int Y = zoomToPanorama(y + vs, z);
    // Clamped to the panorama: with H = 2000, Y = 500 gives 0.25, while Y = -30 gives 0.
    const double f = double(std::min(H, std::max(0, Y))) / H;
    const int yn = zoomToWindow(int(std::trunc((H - 1) * f)), z) - vs;
    const int t = zoomToWindow(1, z);
    dirty = {-hs, std::min(yo, yn) - t - 2, zoomToWindow(W + 1, z) - hs,
             std::max(yo, yn) + 1 + t + (renderer ? renderer->labelHeight() : 0)};
    if (!c.verticalCentreSet) return;
    c.verticalCentre = f;
    if (row->importedPano()) row->importedHorizon = f;
    if (panoInterface.toolboxVisible && panoInterface.toolboxVisible()) {
        if (panoInterface.toolboxUpdate) panoInterface.toolboxUpdate();
    } else if (panoInterface.panoImportVisible && panoInterface.panoImportVisible()) {
        // Zeroed before CalcFOV, so that the call does not start from the tilts of the previous
        // horizon.
        row->section.tiltTop = row->section.tiltBottom = 0.0;
        row->CalcFOV(kEditScroll);
        if (panoInterface.panoImportUpdate) panoInterface.panoImportUpdate();
        if (dragging && panoInterface.horzImportEditUpdate) panoInterface.horzImportEditUpdate();
    }
}

} // namespace kvl
