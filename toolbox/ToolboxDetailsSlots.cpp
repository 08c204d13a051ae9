// The details page's buttons that act on every tile of the overlap, and its
// difference view.
#include "toolbox/ToolboxDetails.h"

#include "core/Config.h"
#include "docview/MDIChildWin.h"
#include "docview/PanoScrollCanvas.h"
#include "singlerow/Overlap.h"
#include "toolbox/ToolboxDialog.h"

#include <QApplication>

#include <algorithm>

using namespace kvl;
using singlerow::Overlap;

// The overlap must come from currentOverlap, which is why the active window is used unchecked.
// Previews are drawn before the view is repainted, so the repaint shows the new ones.
void ToolboxDetails::redrawAllTiles(Overlap* o, bool refreshPage)
{
    for (size_t t = 0; t < o->tiles.size(); ++t) o->tile_preview(unsigned(t));
    if (refreshPage) parentFormUpdate();
    MDIChildWin* window = toolbox->activeWindow();
    if (window->canvas) window->canvas->viewport()->repaint();
    window->notifyHost(MDIChildWin::kOverviewEvent);
}

void ToolboxDetails::tileDiffBoxClicked()
{
    // The choice is stored before the overlap is looked up, so it holds without one too;
    // formUpdate passes it on to a pair shown later.
    globalConfig.detailsViewMode = ui.tileDiffBox->isChecked() ? 1 : 0;
    Overlap* o = currentOverlap();
    if (!o) return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    o->differenceView = globalConfig.detailsViewMode != 0;
    redrawAllTiles(o, false);
    QApplication::restoreOverrideCursor();
}

void ToolboxDetails::tilesNullButtonClicked()
{
    Overlap* o = currentOverlap();
    if (!o) return;
    // Clears the offsets alone; tile rectangles and the selection stay as they are.
    for (_tileoffset& t : o->tiles) t.offset = {0, 0};
    redrawAllTiles(o, true);
}

void ToolboxDetails::tilesResetButtonClicked()
{
    Overlap* o = currentOverlap();
    if (!o) return;
    // The whole list is replaced, so the number of tiles may change and old selection entries may
    // point past its end.
    o->tiles = o->savedTiles;
    // A selection of tiles that are no longer there is dropped.
    o->selectedTiles.erase(std::remove_if(o->selectedTiles.begin(), o->selectedTiles.end(),
                                          [o](int t) { return t < 0 || t >= int(o->tiles.size()); }),
                           o->selectedTiles.end());
    redrawAllTiles(o, true);
}
