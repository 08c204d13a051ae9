// The grid page's controls: each stores its grid setting, clamped and
// written back when it was out of range, and redraws the preview; switching
// the grid on for a fresh 1 x 1 grid first proposes rows and columns.
#include "toolbox/ToolboxGridAlign.h"

#include "core/PanoImage.h"
#include "docview/MDIChildWin.h"
#include "project/InputImage.h"
#include "project/PanoramaProject.h"
#include "toolbox/ToolboxDialog.h"
#include "toolbox/ToolboxFocal.h"

#include <QMenu>

#include <algorithm>
#include <cmath>

using namespace kvl;

namespace {

// The proposal tries up to this many rows.
constexpr int kMostEstimatedRows = 20;
// Stands in when the focal length picked by the enable slot is not above zero.
constexpr double kDefaultFocal = 40.0;

double radToDeg(double r) { return r * 180.0 / M_PI; }

// An angle brought into -180..180 by whole turns.
double wrapDegrees(double t)
{
    // fmod keeps the sign and leaves less than a whole turn, so one correction on either side is
    // enough: 270 becomes -90, -540 becomes -180, and 180 stays 180. Infinity would come out of
    // fmod as NaN, so values that are not finite are replaced first.
    if (!std::isfinite(t)) return 0.0;
    t = std::fmod(t, 360.0);
    if (t > 180.0) t -= 360.0;
    if (t < -180.0) t += 360.0;
    return t;
}

// Rounds up, so a partly filled last row or column still counts: 10 photos in rows of 4 need 3
// rows. A divisor of zero or less gives 0.
int ceilDiv(int a, int b) { return b > 0 ? (a + b - 1) / b : 0; }

} // namespace

// Scores 1 to 20 rows by the angles they cover and keeps the best. With 12 photos of 40 x 30
// degrees and 25 percent overlap both ways, the steps are 30 and 22.5 degrees. Two rows of 6 cover
// 190 x 52.5 degrees and score 9975 x 8.8 = 87780, ahead of three rows of 4 with 130 x 75 degrees
// and 85800.
std::pair<int, int> estimateGridSize(const GridBlock& grid, int imageCount, double hA, double vA)
{
    const int n = imageCount;
    int bestRows = 1, bestColumns = 1;
    double best = 0.0;
    for (int r = 1; r <= kMostEstimatedRows; ++r) {
        // Rounding down can leave photos over: 12 photos in 5 rows give 2 columns and place 10.
        // More rows than photos would give 0 columns, hence the floor of 1.
        const int c = std::max(1, n / r);
        const int placed = int(std::min<int64_t>(int64_t(c) * r, n));
        // R and C are the rows and columns that really receive photos. With order 0 the rows fill
        // one after another, so their number is rounded up; otherwise this applies to the columns.
        const int R = grid.order == 0 ? ceilDiv(placed, c) : std::min(r, n);
        const int C = grid.order == 0 ? std::min(c, n) : ceilDiv(placed, r);
        // A mode that is neither overlap nor distance spreads the columns evenly over the full
        // turn, so 6 columns step by 60 degrees. The vertical side uses the distance for
        // everything but overlap.
        const double hS = grid.horizontalMode == gdOverlap    ? hA * (1.0 - grid.horizontalOverlap / 100.0)
                          : grid.horizontalMode == gdDistance ? grid.horizontalDistance
                                                              : 360.0 / std::max(1, C);
        const double vS =
            grid.verticalMode == gdOverlap ? vA * (1.0 - grid.verticalOverlap / 100.0) : grid.verticalDistance;
        // Equals one photo plus a step for each further row, as in 30 + 2 x 22.5 = 75. Candidates
        // that reach 180 degrees are dropped, whereas the width is only capped at 360.
        const double V = std::max(0.0, R * vA - (vA - vS) * (R - 1));
        if (V >= 180.0) continue;
        const double H = std::min(360.0, std::max(0.0, C * hA - (hA - hS) * (C - 1)));
        double s = V * H;
        // The covered area is weighted: double when no place stays empty, a tenth more when wider
        // than tall, fourfold for several rows. In the example above, one row of 12 covers 360 x
        // 30 degrees but scores only 23760.
        if (R * C == n) s *= 2.0;
        if (V < H) s *= 1.1;
        if (R > 1) s *= 4.0;
        // Strictly greater, so the smaller row count wins a tie. Row counts above the number of
        // photos repeat the score of one photo per row and never replace it.
        if (s > best) {
            best = s;
            bestRows = r;
            bestColumns = c;
        }
    }
    return {bestRows, bestColumns};
}

void ToolboxGridAlign::onLayoutButton_clicked()
{
    if (!window()) return;
    layoutMenu->exec(ui.layoutButton->mapToGlobal(QPoint(0, ui.layoutButton->height())));
}

void ToolboxGridAlign::layoutActionClicked()
{
    MDIChildWin* w = window();
    if (!w) return;
    PanoramaBase& document = *w->project->document;
    GridBlock& grid = document.alignment;
    const auto* action = qobject_cast<QAction*>(sender());
    // For a sender that is not in the table, find yields 16 and the remainder turns that into
    // layout 0.
    const int k = std::max(0, int(std::find(layoutActions, layoutActions + kLayouts, action) - layoutActions) %
                                  kLayouts);
    // Unpacks the layout number: 13 gives order 1, direction 1 and corner 1.
    grid.order = k / 8;
    grid.direction = (k / 4) % 2;
    grid.startCorner = k % 4;
    // While this is set the slots of the three boxes return at once, so the document never gets a
    // half-changed layout and is updated once below.
    updating = true;
    ui.orderBox->setCurrentIndex(grid.order);
    ui.startBox->setCurrentIndex(grid.startCorner);
    ui.directionBox->setCurrentIndex(grid.direction);
    updateLayoutIcon(grid);
    document.updateConnectedImagesFromGrid();
    updateNumberLabel(document);
    updatePreview(w);
    updating = false;
}

void ToolboxGridAlign::onGridEnableBox_toggled(bool)
{
    MDIChildWin* w = window();
    if (!w || updating) return;
    PanoramaProject& project = *w->project;
    PanoramaBase& document = *project.document;
    GridBlock& grid = document.alignment;
    grid.enabled = ui.gridEnableBox->isChecked();
    const int n = int(document.images.size());
    // Only an untouched grid gets a proposal, so rows and columns chosen earlier survive switching
    // the grid off and on.
    if (grid.enabled && grid.rows == 1 && grid.columns == 1 && n >= 2 && grid.startImage == 0) {
        const _panoconfig& c = project.options.config;
        double f = project.state.stage > 2 ? c.focalLength : project.options.focalLengthSetting;
        // Written as a negation so that NaN is replaced too.
        if (!(f > 0)) f = kDefaultFocal;
        const PanoImage* first = document.images[0] ? document.images[0]->workImage : nullptr;
        const double width = first ? first->width : 0, height = first ? first->height : 0;
        const double dm = std::max(1.0, std::sqrt(c.filmWidth * c.filmWidth + c.filmHeight * c.filmHeight));
        // The focal length in pixels: picture diagonal over film diagonal, times f. A 6000 x 4000
        // picture on 36 x 24 film with f 50 gives about 8333, so hA is about 39.6 and vA about 27
        // degrees. Without a working picture it is 0 and becomes 1, which keeps the divisions
        // below defined.
        double F = std::sqrt(width * width + height * height) / dm * f;
        if (F == 0) F = 1;
        const bool fisheye = project.options.lensModeMr == 3 || project.options.lensModeMr == 4;
        // For a fisheye the angle grows linearly with the picture size, so width / F is already
        // the angle in radians; other lenses use the flat-image formula.
        const double hA = radToDeg(fisheye ? width / F : 2 * std::atan(width / (2 * F)));
        const double vA = radToDeg(fisheye ? height / F : 2 * std::atan(height / (2 * F)));
        const auto [rows, columns] = estimateGridSize(grid, n, hA, vA);
        grid.rows = rows;
        grid.columns = columns;
        formUpdate(&project);
    }
    updateNumberLabel(document);
    document.updateConnectedImagesFromGrid();
    w->gridAlignChanged(grid.enabled);
    updatePreview(w);
}

void ToolboxGridAlign::onOrderBox_currentIndexChanged(int)
{
    MDIChildWin* w = window();
    if (!w || updating) return;
    PanoramaBase& document = *w->project->document;
    document.alignment.order = ui.orderBox->currentIndex();
    document.updateConnectedImagesFromGrid();
    updateNumberLabel(document);
    updatePreview(w);
    updateLayoutIcon(document.alignment);
}

void ToolboxGridAlign::onStartBox_currentIndexChanged(int)
{
    MDIChildWin* w = window();
    if (!w || updating) return;
    PanoramaBase& document = *w->project->document;
    document.alignment.startCorner = ui.startBox->currentIndex();
    document.updateConnectedImagesFromGrid();
    updateNumberLabel(document);
    updatePreview(w);
    updateLayoutIcon(document.alignment);
}

void ToolboxGridAlign::onDirectionBox_currentIndexChanged(int)
{
    MDIChildWin* w = window();
    if (!w || updating) return;
    PanoramaBase& document = *w->project->document;
    document.alignment.direction = ui.directionBox->currentIndex();
    updateNumberLabel(document);
    updatePreview(w);
    updateLayoutIcon(document.alignment);
}

void ToolboxGridAlign::onRowsEdit_valueChanged(int value)
{
    MDIChildWin* w = window();
    if (!w || updating) return;
    w->project->document->alignment.rows = value;
    updateNumberLabel(*w->project->document);
    updatePreview(w);
}

void ToolboxGridAlign::onColumnsEdit_valueChanged(int value)
{
    MDIChildWin* w = window();
    if (!w || updating) return;
    w->project->document->alignment.columns = value;
    updateNumberLabel(*w->project->document);
    updatePreview(w);
}

void ToolboxGridAlign::onStartImgEdit_valueChanged(int value)
{
    MDIChildWin* w = window();
    if (!w || updating) return;
    PanoramaBase& document = *w->project->document;
    GridBlock& grid = document.alignment;
    const int n = int(document.images.size());
    // The control counts from 1, the grid from 0. With 12 photos an entry of 15 stores 11 and
    // writes back 12; setValue then runs this slot again with a value that fits.
    grid.startImage = value < 1 ? 0 : std::max(0, std::min(value, n) - 1);
    if (value != grid.startImage + 1) ui.startImgEdit->setValue(grid.startImage + 1);
    updateNumberLabel(document);
    updatePreview(w);
}

// The mode decides which field takes the number, and the other mode's field keeps its own. In the
// evenly spread mode nothing is stored.
void ToolboxGridAlign::storeDistance(bool horizontal, double value)
{
    MDIChildWin* w = window();
    if (!w || updating) return;
    GridBlock& grid = w->project->document->alignment;
    const int kind = horizontal ? grid.horizontalMode : grid.verticalMode;
    double stored = value;
    if (kind == gdDistance) {
        stored = std::clamp(value, 0.1, 180.0);
        (horizontal ? grid.horizontalDistance : grid.verticalDistance) = stored;
    } else if (kind == gdOverlap) {
        // The upper limit keeps the step between photos above zero, which an overlap of 100
        // percent would not.
        stored = std::clamp(value, 0.1, 99.9);
        (horizontal ? grid.horizontalOverlap : grid.verticalOverlap) = stored;
    }
    if (stored != value) (horizontal ? ui.horzEdit : ui.vertEdit)->setValue(stored);
    updatePreview(w);
}

void ToolboxGridAlign::onHorzEdit_valueChanged(double value) { storeDistance(true, value); }
void ToolboxGridAlign::onVertEdit_valueChanged(double value) { storeDistance(false, value); }

void ToolboxGridAlign::onHorzTypeBox_currentIndexChanged(int)
{
    MDIChildWin* w = window();
    if (!w || updating) return;
    GridBlock& grid = w->project->document->alignment;
    grid.horizontalMode = ui.horzTypeBox->currentIndex();
    // Refilling the edit for the new mode must not reach storeDistance, or the shown number would
    // be stored as if the user had typed it.
    updating = true;
    showDistanceSide(true, grid);
    updating = false;
    updatePreview(w);
}

void ToolboxGridAlign::onVertTypeBox_currentIndexChanged(int)
{
    MDIChildWin* w = window();
    if (!w || updating) return;
    GridBlock& grid = w->project->document->alignment;
    grid.verticalMode = ui.vertTypeBox->currentIndex();
    updating = true;
    showDistanceSide(false, grid);
    updating = false;
    updatePreview(w);
}

void ToolboxGridAlign::onHorzCenterEdit_valueChanged(double value)
{
    MDIChildWin* w = window();
    if (!w || updating) return;
    const double stored = std::clamp(value, 0.0, 360.0);
    w->project->document->alignment.horizontalCenter = stored;
    if (stored != value) ui.horzCenterEdit->setValue(stored);
    updatePreview(w);
}

void ToolboxGridAlign::onVertCenterEdit_valueChanged(double value)
{
    MDIChildWin* w = window();
    if (!w || updating) return;
    const double stored = std::clamp(value, -90.0, 90.0);
    w->project->document->alignment.verticalCenter = stored;
    if (stored != value) ui.vertCenterEdit->setValue(stored);
    updatePreview(w);
}

void ToolboxGridAlign::onRotateEdit_valueChanged(double value)
{
    MDIChildWin* w = window();
    if (!w || updating) return;
    const double stored = wrapDegrees(value);
    w->project->document->alignment.rotation = stored;
    if (stored != value) ui.rotateEdit->setValue(stored);
    updatePreview(w);
}

void ToolboxGridAlign::turn(double degrees)
{
    MDIChildWin* w = window();
    if (!w) return;
    GridBlock& grid = w->project->document->alignment;
    double t = grid.rotation + degrees;
    // Buttons give a half turn as -180: 90 + 90 becomes -180, while a typed 180 stays 180 in
    // onRotateEdit_valueChanged.
    if (t < -180.0) t += 360.0;
    if (t >= 180.0) t -= 360.0;
    t = wrapDegrees(t);
    grid.rotation = t;
    updating = true;
    ui.rotateEdit->setValue(t);
    updating = false;
    updatePreview(w);
}

void ToolboxGridAlign::onRotateLeftButton_clicked() { turn(-90.0); }
void ToolboxGridAlign::onRotateRightButton_clicked() { turn(90.0); }

void ToolboxGridAlign::onPresetsButton_clicked()
{
    if (page->parentWidget() != toolbox) return;
    // Dropped before SetMode runs again with the unchanged mode and action, so the step is set up
    // with the request already gone.
    toolbox->gridAlignRequested = false;
    toolbox->SetMode(toolbox->editMode, toolbox->action);
}
