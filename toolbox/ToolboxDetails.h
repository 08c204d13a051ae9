// ToolboxDetails: the tool-box page of detail editing in a single-row
// panorama. Each overlap between photos i and i + 1 is split into tiles, each
// with a pixel offset of the right photo against the left; the details mouse
// tool selects tiles in the view. The page names the overlap and the current
// tile, shows the selected tile's offset, moves the selected tiles one pixel
// per click, puts them back where the automatic alignment had them, steps to
// the next or previous tile in reading order, zeroes or restores every tile
// of the overlap and switches the tile previews to a difference view.
// GUI thread only; without a window, a single-row document or the current
// overlap every operation does nothing, and selection entries that name no
// tile are passed over.
#pragma once

#include "toolbox/ToolboxBase.h"

#include "ui_ToolboxDetails.h"

namespace kvl::singlerow {
class Overlap;
}

class ToolboxDetails : public ToolboxBase {
    Q_OBJECT
public:
    explicit ToolboxDetails(ToolboxDialog* owner);

    QWidget* getWidget() override { return page; }
    void formUpdate(kvl::PanoramaProject* project) override;
    // Inverts the arrow icons when the theme changed since they were drawn.
    void updateStyle() override;

    // Moves every selected tile one pixel: 0 up (dy + 1), 1 down (dy - 1),
    // 2 left (dx + 1), 3 right (dx - 1).
    void tileMoveClick(int direction);

    Ui::detailsWidget ui;

public slots:
    void tileDiffBoxClicked();
    void tilesNullButtonClicked();
    void tilesResetButtonClicked();
    void tileNextButtonClicked();
    void tilePrevButtonClicked();
    void tileLeftButtonClicked() { tileMoveClick(2); }
    void tileRightButtonClicked() { tileMoveClick(3); }
    void tileUpButtonClicked() { tileMoveClick(0); }
    void tileDownButtonClicked() { tileMoveClick(1); }
    // Puts the selected tiles back where the automatic alignment had them.
    void tileResetButtonClicked();

private:
    // The overlap at the selected index of the active window's single-row
    // document; null when there is none.
    kvl::singlerow::Overlap* currentOverlap() const;
    // Changes every selected tile with change, redraws its preview, repaints
    // the union of their window areas and tells the main window.
    template <class Change>
    void changeSelectedTiles(Change change);
    // Draws every tile's preview again and refreshes page, view and
    // overview.
    void redrawAllTiles(kvl::singlerow::Overlap* overlap, bool refreshPage);
    void showOffset(const kvl::singlerow::Overlap* overlap);

    QWidget* page = nullptr;
};
