/*
 * Draws and drives the page for shifting single tiles where two neighbouring photos overlap. Each
 * action looks up the overlap anew through the tool box's active window, so no pointer to it
 * outlives a click. Moving and resetting selected tiles share one path: change the tile, redraw
 * its preview, repaint the window area it covers and tell the main window. Stepping to another
 * tile replaces the selection and leaves the previews alone. The difference view is a global
 * setting that is copied into an overlap when that overlap is next shown.
 */
#include "toolbox/ToolboxDetails.h"

#include "widgets/DpiScale.h"
#include "core/Config.h"
#include "core/PanoImage.h"
#include "docview/DisplayProps.h"
#include "docview/MDIChildWin.h"
#include "docview/PanoScrollCanvas.h"
#include "docview/PanoramaEditorHelper.h"
#include "project/InputImage.h"
#include "project/PanoramaProject.h"
#include "singlerow/Overlap.h"
#include "singlerow/PanoramaSingleRow.h"
#include "toolbox/ToolboxDialog.h"
#include "toolbox/ToolboxIcons.h"

#include <QFontMetrics>
#include <QVariant>

#include <algorithm>
#include <initializer_list>

using namespace kvl;
using singlerow::Overlap;

namespace {

// Point size of the two buttons that act on every tile.
constexpr int kAllTilesFontSize = 12;
// The size it may shrink to, and the room a button's frame takes.
constexpr int kSmallestFontSize = 7;
constexpr int kButtonPadding = 8;
// Where the union of repainted tile areas starts: larger than any window.
constexpr int kNoArea = 10000;
// Where the search for the next or previous tile starts.
constexpr int kFarAway = 1000000;

// A translated text with its "%d" places filled in order; places beyond
// the numbers given stay as they are.
QString numbersInto(QString pattern, std::initializer_list<int> numbers)
{
    // The search goes on behind the number just inserted, so the numbers fill the places from left
    // to right: "Bild %d und %d" with 3 and 4 becomes "Bild 3 und 4".
    int from = 0;
    for (int n : numbers) {
        const int at = pattern.indexOf(QStringLiteral("%d"), from);
        if (at < 0) break;
        const QString text = QString::number(n);
        pattern.replace(at, 2, text);
        from = at + text.size();
    }
    return pattern;
}

// The first selected tile when it names a tile of the overlap, else -1.
int firstTile(const Overlap* o)
{
    // The front entry decides alone: when it names no tile the result is -1, even if a later entry
    // would be valid.
    if (!o || o->selectedTiles.empty()) return -1;
    const int t = o->selectedTiles.front();
    return t >= 0 && t < int(o->tiles.size()) ? t : -1;
}

// 1 + the tiles before tile t in reading order (top, then left).
int readingNumber(const Overlap* o, int t)
{
    // Without a tile the number is 1, so the label still reads as a whole sentence. For tiles with
    // left/top 0/0, 100/0 and 0/100, the last one has two before it and gets number 3.
    if (t < 0) return 1;
    const _trect& r = o->tiles[size_t(t)].rect;
    const auto before = std::count_if(o->tiles.begin(), o->tiles.end(), [&](const _tileoffset& other) {
        return other.rect.top < r.top || (other.rect.top == r.top && other.rect.left < r.left);
    });
    return 1 + int(before);
}

// The neighbouring tile of tile t in reading order, -1 at either end.
int neighbourTile(const std::vector<_tileoffset>& tiles, int t, bool next)
{
    // The tile's own row is searched first. Going on, the smallest left beyond x wins, going back
    // the largest left before x; starting at -1 lets a tile at left 0 win as well.
    const int x = tiles[size_t(t)].rect.left, y = tiles[size_t(t)].rect.top;
    int found = -1;
    int bestLeft = next ? kFarAway : -1;
    for (size_t k = 0; k < tiles.size(); ++k) {
        const _trect& r = tiles[k].rect;
        if (r.top != y) continue;
        if (next ? (r.left > x && r.left < bestLeft) : (r.left < x && r.left > bestLeft)) {
            bestLeft = r.left;
            found = int(k);
        }
    }
    if (found >= 0) return found;
    // Another row: the nearest row's first tile going on, its last going
    // back; with unequal tile sizes the last tile that beat the best wins.
    int bestTop = next ? kFarAway : -1;
    // A tile has to be at least as good in both top and left to replace the best. Going back from
    // top 200 over tiles 0/0, 100/0, 0/100 and 100/100 (left/top), 0/100 loses to 100/0 on its
    // left, then 100/100 wins: the last tile of the row above.
    bestLeft = next ? kFarAway : -1;
    for (size_t k = 0; k < tiles.size(); ++k) {
        const _trect& r = tiles[k].rect;
        const bool beyond = next ? r.top > y : r.top < y;
        const bool better = next ? (r.top <= bestTop && r.left <= bestLeft) : (r.top >= bestTop && r.left >= bestLeft);
        if (beyond && better) {
            bestTop = r.top;
            bestLeft = r.left;
            found = int(k);
        }
    }
    return found;
}

} // namespace

ToolboxDetails::ToolboxDetails(ToolboxDialog* owner) : ToolboxBase(owner)
{
    initToolboxIcons();
    page = new QWidget(owner);
    page->hide();
    ui.setupUi(page);
    // Both buttons larger than the page's text, but never so large that a
    // label no longer fits its button (screens with more dots per inch).
    QFont font = ui.tilesNullButton->font();
    // Sizes run from 12 down to 7 and stop at the first one where both labels fit, so the two
    // buttons look alike. If none fits, the font stays at 7 points.
    for (int size = kAllTilesFontSize; size >= kSmallestFontSize; --size) {
        font.setPointSize(size);
        const QFontMetrics metrics(font);
        const auto fits = [&](const QPushButton* b) {
            return metrics.horizontalAdvance(b->text()) + kButtonPadding <= b->width();
        };
        if (fits(ui.tilesNullButton) && fits(ui.tilesResetButton)) break;
    }
    ui.tilesNullButton->setFont(font);
    ui.tilesResetButton->setFont(font);
    // Records that the arrow icons are still as the form drew them; updateStyle compares this mark
    // with the theme.
    ui.tileUpButton->setProperty("dark", false);
    // QCheckBox::clicked comes from the user and not from setChecked, so formUpdate can set the
    // box without starting a redraw.
    connect(ui.tileDiffBox, &QCheckBox::clicked, this, &ToolboxDetails::tileDiffBoxClicked);
    connect(ui.tilesNullButton, &QPushButton::clicked, this, &ToolboxDetails::tilesNullButtonClicked);
    connect(ui.tilesResetButton, &QPushButton::clicked, this, &ToolboxDetails::tilesResetButtonClicked);
    connect(ui.tileNextButton, &QPushButton::clicked, this, &ToolboxDetails::tileNextButtonClicked);
    connect(ui.tilePrevButton, &QPushButton::clicked, this, &ToolboxDetails::tilePrevButtonClicked);
    connect(ui.tileLeftButton, &QPushButton::clicked, this, &ToolboxDetails::tileLeftButtonClicked);
    connect(ui.tileRightButton, &QPushButton::clicked, this, &ToolboxDetails::tileRightButtonClicked);
    connect(ui.tileUpButton, &QPushButton::clicked, this, &ToolboxDetails::tileUpButtonClicked);
    connect(ui.tileDownButton, &QPushButton::clicked, this, &ToolboxDetails::tileDownButtonClicked);
    connect(ui.tileResetButton, &QPushButton::clicked, this, &ToolboxDetails::tileResetButtonClicked);
    updateStyle();
}

// The result is null or a valid element of the row's list. Since activeWindow checks project,
// document and editor, a non-null overlap also means that there is an active window, which the
// callers rely on.
Overlap* ToolboxDetails::currentOverlap() const
{
    MDIChildWin* window = toolbox->activeWindow();
    if (!window) return nullptr;
    singlerow::PanoramaSingleRow* row = window->project->editor->singleRow();
    const int i = window->project->editor->selectedIndex;
    if (!row || i < 0 || i >= int(row->overlaps.size())) return nullptr;
    return row->overlaps[size_t(i)];
}

// The overlap must not be null. Several selected tiles may differ in offset, so dashes stand for
// them; without a usable selection the label shows 0 and 0.
void ToolboxDetails::showOffset(const Overlap* o)
{
    const int first = firstTile(o);
    if (o->selectedTiles.size() >= 2) {
        ui.tileLabel->setText(QObject::tr("Offset X: -  Y: - Pixel"));
        return;
    }
    const tpoint offset = first >= 0 ? o->tiles[size_t(first)].offset : tpoint{0, 0};
    ui.tileLabel->setText(latin1Format(QObject::tr("Offset X: %d  Y: %d Pixel"), offset.x, offset.y));
}

void ToolboxDetails::formUpdate(PanoramaProject*)
{
    // The difference view is one choice for every pair: a pair that comes
    // up after the box was ticked or cleared is drawn the way it shows.
    const bool difference = globalConfig.detailsViewMode != 0;
    // The flag is set before the redraw, and the redraw is told not to refresh the page, because a
    // refresh is what is running here. Once flag and setting agree, later updates skip this step.
    if (Overlap* current = currentOverlap(); current && current->differenceView != difference) {
        current->differenceView = difference;
        redrawAllTiles(current, false);
    }
    const Overlap* o = currentOverlap();
    // Without an overlap the labels and arrow buttons keep their last state; the check box and the
    // icons below are still brought up to date.
    if (o) {
        const int first = firstTile(o);
        const int count = int(o->tiles.size());
        for (QPushButton* b : {ui.tileResetButton, ui.tileLeftButton, ui.tileRightButton, ui.tileUpButton,
                               ui.tileDownButton})
            b->setEnabled(first != -1);
        ui.tileNextButton->setEnabled(first >= 0 && first < count - 1);
        ui.tilePrevButton->setEnabled(first > 0);
        ui.tileLabel->setEnabled(first >= 0);
        showOffset(o);
        // The window needs no check, because an overlap was found through it. The index counts
        // from 0 while the label counts photos from 1, hence i + 1.
        const PanoramaProject& project = *toolbox->activeWindow()->project;
        const int i = project.editor->selectedIndex;
        const int right = rightPhotoNumber(project, i);
        if (o->selectedTiles.size() >= 2)
            ui.tileLabel2->setText(latin1Format(QObject::tr("Bild %d und %d"), i + 1, right));
        else
            ui.tileLabel2->setText(
                numbersInto(QObject::tr("Bild %d und %d, Kachel %d"), {i + 1, right, readingNumber(o, first)}));
    }
    ui.tileDiffBox->setChecked(globalConfig.detailsViewMode != 0);
    updateStyle();
}

void ToolboxDetails::updateStyle()
{
    // The up button's mark stands for all five buttons, so they have to be inverted together.
    // Without this return every page update would invert the icons once more.
    if (ui.tileUpButton->property("dark").toBool() == globalConfig.darkTheme) return;
    for (QPushButton* b : {ui.tileUpButton, ui.tileDownButton, ui.tileLeftButton, ui.tileRightButton,
                           ui.tileResetButton})
        ThemeHelpers::invertIcon(b);
    ui.tileUpButton->setProperty("dark", globalConfig.darkTheme);
}

// The functor gets the overlap and a valid tile index, changes the tile in place and returns false
// when it left the tile alone; such a tile is neither redrawn nor added to the repainted area.
template <class Change>
void ToolboxDetails::changeSelectedTiles(Change change)
{
    Overlap* o = currentOverlap();
    if (firstTile(o) < 0) return;
    MDIChildWin* window = toolbox->activeWindow();
    const auto& images = window->project->document->images;
    const size_t i = size_t(window->project->editor->selectedIndex);
    // The clip rectangle needs the working images of both photos. They are looked up before the
    // loop, so a missing one ends the call with no tile changed.
    const PanoImage* left = i + 1 < images.size() && images[i] ? images[i]->workImage : nullptr;
    const PanoImage* right = i + 1 < images.size() && images[i + 1] ? images[i + 1]->workImage : nullptr;
    if (!left || !right) return;

    // An inverted rectangle is the empty union: the first tile's area replaces all four sides.
    // Areas 100/50 to 180/130 and 170/50 to 250/130 join to 100/50 to 250/130.
    _trect area{kNoArea, kNoArea, 0, 0};
    for (int t : o->selectedTiles) {
        if (t < 0 || t >= int(o->tiles.size())) continue;
        // A copy, because the functor overwrites the tile. The old and the new state both go into
        // the clip rectangle, as the picture changes where the tile was and where it is now.
        const _tileoffset before = o->tiles[size_t(t)];
        if (!change(o, size_t(t))) continue;
        o->tile_preview(unsigned(t));
        _trect r{0, 0, 0, 0};
        DisplayProps::tileClipRect(window->view, left, right, o, &r, before, o->tiles[size_t(t)]);
        area = {std::min(area.left, r.left), std::min(area.top, r.top), std::max(area.right, r.right),
                std::max(area.bottom, r.bottom)};
    }
    showOffset(o);
    // If no tile changed, right and bottom are still 0 and the repaint is left out.
    if ((area.bottom > 1 || area.right > 1) && window->canvas)
        window->canvas->viewport()->repaint(area.left, area.top, area.right - area.left, area.bottom - area.top);
    window->notifyHost(MDIChildWin::kOverviewEvent);
}

void ToolboxDetails::tileMoveClick(int direction)
{
    // Indexed by direction, in the order up, down, left, right. A tile at offset 3, -2 moved with
    // direction 0 ends at 3, -1. The range check below has to come before the table is read.
    static const tpoint steps[4] = {{0, 1}, {0, -1}, {1, 0}, {-1, 0}};
    if (direction < 0 || direction > 3) return;
    const tpoint step = steps[direction];
    changeSelectedTiles([step](Overlap* o, size_t t) {
        o->tiles[t].offset.x += step.x;
        o->tiles[t].offset.y += step.y;
        return true;
    });
}

void ToolboxDetails::tileResetButtonClicked()
{
    // Reset may have left fewer saved tiles than tiles: those stay.
    changeSelectedTiles([](Overlap* o, size_t t) {
        // Saved tiles are matched by index, and the whole record is copied back, rectangle
        // included, not just the offset.
        if (t >= o->savedTiles.size()) return false;
        o->tiles[t] = o->savedTiles[t];
        return true;
    });
}

void ToolboxDetails::tileNextButtonClicked()
{
    Overlap* o = currentOverlap();
    const int first = firstTile(o);
    if (first < 0) return;
    const int found = neighbourTile(o->tiles, first, true);
    if (found < 0) return;
    // Count 1, value found: a selection of several tiles shrinks to the one stepped to. No preview
    // is drawn again, since no offset changed, but the whole view is repainted to move the
    // marking.
    o->selectedTiles.assign(1, found);
    parentFormUpdate();
    MDIChildWin* window = toolbox->activeWindow();
    if (window->canvas) window->canvas->viewport()->repaint();
}

void ToolboxDetails::tilePrevButtonClicked()
{
    Overlap* o = currentOverlap();
    const int first = firstTile(o);
    if (first < 0) return;
    // Works like the step forward with the direction turned round; at the first tile in reading
    // order nothing is found and the selection stays.
    const int found = neighbourTile(o->tiles, first, false);
    if (found < 0) return;
    o->selectedTiles.assign(1, found);
    parentFormUpdate();
    MDIChildWin* window = toolbox->activeWindow();
    if (window->canvas) window->canvas->viewport()->repaint();
}
