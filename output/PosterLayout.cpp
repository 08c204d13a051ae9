// The poster's arithmetic in the printer's device pixels: printable areas,
// the page grid, the poster rectangle and its nine placements, each page's
// source and target rectangles, and the size operations of the dialog.
#include "output/PosterLayout.h"

#include "core/PanoImage.h"
#include "core/Rect.h"
#include "output/PrintPosterDialog.h"

#include <QCheckBox>
#include <QPrinter>
#include <QSignalBlocker>

#include <algorithm>
#include <cmath>

using kvl::_trect;

namespace {

// Set while one size edit shows the other's new value.
bool lockEdit = false;

// Device pixels. The size operations use it as their lower bound, so that dividing by a poster
// side and the fit of the other side stay meaningful.
constexpr int kMinPosterSide = 8;
// Pages along one side of the grid at most: every page has its own check
// box in the preview, and a longer side would ask the user to cut and glue
// more sheets than any wall takes.
constexpr int kMaxGridPages = 100;
constexpr double kMillimetresPerInch = 25.4;

} // namespace

// The image is read at once for its size and pixel type, so it must not be null. The poster
// rectangle is not derived here; initialLayout and the size operations set it.
PosterLayout::PosterLayout(kvl::PanoImage* image, void* transform, unsigned char* profile, int size)
    : imageWidth(image->width),
      imageHeight(image->height),
      pixelType(image->pixelType),
      sourceImage(image),
      displayTransform(transform),
      profileData(profile),
      profileSize(size)
{
}

// Width over height as printed, not as stored: 3000 x 1000 pixels at 300 x 150 per unit of length
// give 3 / 2 = 1.5. If either resolution is 0, the pixels count as square. The result is above
// zero in every case, because callers divide by it.
double PosterLayout::aspect() const
{
    const double resolution =
        resolutionX != 0 && resolutionY != 0 ? double(resolutionX) / double(resolutionY) : 1.0;
    const double a = double(imageWidth) / double(std::max(imageHeight, 1)) / resolution;
    return a > 0.0 ? a : 1.0;
}

namespace posterbands {

// Returns the smallest k for which k times scale lies within 0.01 of a whole number. A scale of
// 1.25 runs through 1.25, 2.5 and 3.75 to 5.0 and gives 4, provided kMaxWholeStep allows that
// many. A scale that finds no match gets kMaxWholeStep, so that result does not prove a whole
// multiple.
int wholeStep(double scale)
{
    double multiple = 0.0;
    for (int k = 1; k <= kMaxWholeStep; ++k) {
        multiple += scale;
        if (std::fabs(multiple - std::floor(multiple + 0.5)) <= 0.01) return k;
    }
    return kMaxWholeStep;
}

// The number of lines of bandWidth pixels, at 4 bytes each, that fit into kBufferBytes. At least
// one line is granted even when a single line exceeds the buffer, so callers can always advance.
int lineLimit(int bandWidth)
{
    const int limit = kBufferBytes / (4 * std::max(bandWidth, 1));
    return std::clamp(limit, 1, 4096);
}

// The result is the (possibly halved) k times a power of two, within lineLimit, so bands still end
// on multiples of that step. With a limit of 100, k = 12 grows over 24 and 48 to 96, while k = 300
// is halved to 75 and stays there, since 150 would not fit. A k of zero or less counts as 1.
int bandHeight(int bandWidth, int k)
{
    const int limit = lineLimit(bandWidth);
    while (k > limit) k /= 2;
    k = std::max(k, 1);
    int height = k;
    while (height * 2 <= limit) height *= 2;
    return height;
}

} // namespace posterbands

// --- conversions ---

double PrintPosterDialog::lengthToPixels(double value, int unit, bool vertical) const
{
    if (!printer) return 0.0;
    const double pixels = vertical ? printer->height() : printer->width();
    const double millimetres = vertical ? printer->heightMM() : printer->widthMM();
    // Without a physical size there is no scale to apply, so the length is taken as a pixel count,
    // whatever its unit.
    if (millimetres == 0.0) return value;
    // Unit 1 is inches, any other value millimetres. On a page of 2480 pixels over 210 mm, 10 mm
    // become about 118.1 pixels; callers truncate the result themselves.
    return unit == 1 ? value * kMillimetresPerInch * pixels / millimetres : value * pixels / millimetres;
}

// The reverse of lengthToPixels for the same unit and direction. When the printer reports no
// pixels, the value is read as millimetres instead.
double PrintPosterDialog::pixelsToLength(double value, int unit, bool vertical) const
{
    if (!printer) return 0.0;
    const double pixels = vertical ? printer->height() : printer->width();
    const double millimetres = vertical ? printer->heightMM() : printer->widthMM();
    if (pixels == 0.0) return unit == 1 ? value / kMillimetresPerInch : value;
    const double length = value * millimetres / pixels;
    return unit == 1 ? length / kMillimetresPerInch : length;
}

double PrintPosterDialog::millimetresToPixels(double mm) const { return lengthToPixels(mm, 0, false); }

// --- printable area and grid ---

_trect PrintPosterDialog::GetBorderRect()
{
    // The rectangle is in page pixels from the sheet's corner, with right and bottom exclusive:
    // right minus left is the printable width. The borders are lengths in borderUnit, so that
    // field and the four values must change together.
    _trect r;
    r.left = int(lengthToPixels(borderLeft, borderUnit, false));
    r.top = int(lengthToPixels(borderTop, borderUnit, false));
    r.right = pageWidth - int(lengthToPixels(borderRight, borderUnit, false));
    r.bottom = pageHeight - int(lengthToPixels(borderBottom, borderUnit, false));
    return r;
}

// A page without size (no printer at all) leaves nothing printable; the
// grid still needs a divisor.
int PrintPosterDialog::printableWidth()
{
    const _trect r = GetBorderRect();
    return std::max(r.right - r.left, 1);
}

int PrintPosterDialog::printableHeight()
{
    const _trect r = GetBorderRect();
    return std::max(r.bottom - r.top, 1);
}

// Caps each border at a third of its page side, which leaves at least about a third of the sheet
// printable; on a page 2480 pixels wide the cap is 826. Each field is written before its edit,
// because setting the edit runs its slot and this check again, which must find the capped value.
void PrintPosterDialog::CheckBorder()
{
    if (!printer || pageWidth == 0 || pageHeight == 0) return;
    const int third = pageWidth / 3;
    const int thirdHeight = pageHeight / 3;
    if (int(lengthToPixels(borderLeft, borderUnit, false)) > third) {
        borderLeft = pixelsToLength(third, borderUnit, false);
        leftBorderEdit->setValue(borderLeft);
    }
    if (int(lengthToPixels(borderTop, borderUnit, false)) > thirdHeight) {
        borderTop = pixelsToLength(thirdHeight, borderUnit, true);
        topBorderEdit->setValue(borderTop);
    }
    if (int(lengthToPixels(borderBottom, borderUnit, false)) > thirdHeight) {
        borderBottom = pixelsToLength(thirdHeight, borderUnit, true);
        bottomBorderEdit->setValue(borderBottom);
    }
    if (int(lengthToPixels(borderRight, borderUnit, false)) > third) {
        borderRight = pixelsToLength(third, borderUnit, false);
        rightBorderEdit->setValue(borderRight);
    }
}

// Derives the grid from the poster's size alone, not its position, so callers run
// PositionPosterImg afterwards to place the poster in the new grid. It can also change the poster
// itself, when that exceeds the largest grid.
void PrintPosterDialog::UpdatePageCount()
{
    if (!posterLayout) {
        pageColumns = pageRows = 1;
        UpdatePageLabel();
        return;
    }
    const int pw = printableWidth();
    const int ph = printableHeight();
    PosterLayout& p = *posterLayout;
    bool shrunk = false;
    if (pageWidth <= 0 || pageHeight <= 0) {
        // No page at all: one empty sheet, nothing to print.
        pageColumns = pageRows = 1;
    } else {
        // A poster beyond the largest grid shrinks to it, keeping its shape,
        // and the size edits say so: they must show what will print.
        const double most = std::min(double(kMaxGridPages) * pw / (p.posterRight - p.posterLeft),
                                     double(kMaxGridPages) * ph / (p.posterBottom - p.posterTop));
        // One factor serves both sides, which keeps the shape: with 2000 printable pixels per page
        // the grid ends at 200000, so a poster 400000 wide gives at most 0.5 and both sides are
        // halved, or more if the height demands it.
        if (most < 1.0) {
            p.posterRight = p.posterLeft + std::max(int((p.posterRight - p.posterLeft) * most), kMinPosterSide);
            p.posterBottom = p.posterTop + std::max(int((p.posterBottom - p.posterTop) * most), kMinPosterSide);
            shrunk = true;
        }
        const int w = p.posterRight - p.posterLeft;
        const int h = p.posterBottom - p.posterTop;
        // Rounds up, as a partly filled page is still a sheet: 2500 pixels over 1000 per page need
        // 3 rows, exactly 2000 need 2.
        pageRows = h / ph + (h % ph != 0 ? 1 : 0);
        pageColumns = w / pw + (w % pw != 0 ? 1 : 0);
    }
    // The boxes are rebuilt when the grid changes, so pages the user has unticked stay unticked
    // through size edits that keep the same grid. A new grid starts with every page selected.
    if (pageColumns != checkColumns || pageRows != checkRows) {
        checkColumns = pageColumns;
        checkRows = pageRows;
        for (QCheckBox* box : pageChecks) delete box;
        pageChecks.clear();
        // Boxes are stored row by row: the page at row and column has index row * pageColumns +
        // column.
        for (int row = 0; row < pageRows; ++row) {
            for (int column = 0; column < pageColumns; ++column) {
                auto* box = new QCheckBox(previewArea->viewport());
                box->setToolTip(tr("Diese Seite drucken"));
                box->setChecked(true);
                box->setEnabled(true);
                box->show();
                // Connected after the initial tick, so that building the grid does not run the
                // slot once per box.
                connect(box, &QCheckBox::stateChanged, this, &PrintPosterDialog::checkBox_stateChanged);
                pageChecks.push_back(box);
            }
        }
    }
    if (shrunk)
        UpdateImageControls();
    else
        UpdatePageLabel();
}

// Moves the poster within the grid without changing its size. Coordinates count printable pixels
// across the whole grid, with the page borders left out; GetImgRect adds them back. pageColumns
// and pageRows must already match the poster's size.
void PrintPosterDialog::PositionPosterImg(int position)
{
    if (!posterLayout) return;
    PosterLayout& p = *posterLayout;
    p.posterRight -= p.posterLeft;
    p.posterBottom -= p.posterTop;
    p.posterLeft = p.posterTop = 0;
    const int w = p.posterRight;
    const int h = p.posterBottom;
    const int spareX = printableWidth() * pageColumns - w;
    const int spareY = printableHeight() * pageRows - h;
    // Half the free space is one placement step. Two columns of 1000 and a poster 1500 wide leave
    // 500, so the left edge can be 0, 250 or 500. A poster larger than the grid starts at 0.
    const int hx = spareX >= 0 ? spareX / 2 : 0;
    const int hy = spareY >= 0 ? spareY / 2 : 0;
    int left = hx;
    int top = hy;
    if (position >= 0 && position <= 8) {
        // Positions run down the columns: 7 gives 7 / 3 = 2 and 7 % 3 = 1, so right and middle. A
        // value outside 0 to 8 keeps the centred placement set above.
        left = (position / 3) * hx; // 0 .. 2 left, centre, right
        top = (position % 3) * hy;  // 0 .. 2 top, middle, bottom
    }
    p.posterLeft = left;
    p.posterTop = top;
    p.posterRight = left + w;
    p.posterBottom = top + h;
}

// For one page, gives the part of the image (source, in image pixels) and where it goes on the
// sheet (target, in page pixels). Source right and bottom are the last pixels included, target
// right and bottom are exclusive. Pages after the first column or row repeat a strip of their
// neighbour, which is printed into the left or top border.
void PrintPosterDialog::GetImgRect(int column, int row, _trect* source, _trect* target, double overlap)
{
    if (!posterLayout) return;
    const PosterLayout& p = *posterLayout;
    *source = _trect();
    const _trect border = GetBorderRect();
    const int pw = std::max(border.right - border.left, 1);
    const int ph = std::max(border.bottom - border.top, 1);

    double ox = overlap;
    if (column > 0) {
        // The strip cannot be wider than the border it is printed into, otherwise the target would
        // start off the sheet. The reduced ox is also used for the source, so strip and image stay
        // aligned.
        ox = std::min(double(border.left), overlap);
        target->left = int(border.left - ox);
    } else {
        target->left = p.posterLeft + border.left;
    }
    // What remains of the poster from this page's start. Less than a full page means that the
    // poster ends here, and the target stops with it.
    const int restX = p.posterRight - column * pw;
    target->right = restX < pw ? border.left + restX : border.right;

    double oy = overlap;
    if (row > 0) {
        oy = std::min(double(border.top), overlap);
        target->top = int(border.top - oy);
    } else {
        target->top = p.posterTop + border.top;
    }
    const int restY = p.posterBottom - row * ph;
    target->bottom = restY < ph ? border.top + restY : border.bottom;

    const double fx = double(p.imageWidth) / double(std::max(p.posterRight - p.posterLeft, 1));
    const double fy = double(p.imageHeight) / double(std::max(p.posterBottom - p.posterTop, 1));

    if (column > 0) {
        // With pw 1000, border 100, overlap 30 and a poster 1500 wide at 250 showing 3000 image
        // pixels, fx is 2. Column 1 starts at 2000 - 500 - 60 = 1440 and ends at 2999, which is
        // 1560 image pixels for the target's 780, from 70 to 850.
        source->left = int(column * (pw * fx) - p.posterLeft * fx - ox * fx);
        // The overlap would reach before the image's first column; source and target then both
        // start at their plain edges.
        if (source->left < 0) {
            source->left = 0;
            target->left = border.left;
        }
    }
    if (row > 0) {
        source->top = int(row * (ph * fy) - p.posterTop * fy - oy * fy);
        if (source->top < 0) {
            source->top = 0;
            target->top = border.top;
        }
    }
    source->right = restX < pw ? p.imageWidth - 1 : int(((column + 1) * pw - 1) * fx - p.posterLeft * fx);
    source->bottom = restY < ph ? p.imageHeight - 1 : int(((row + 1) * ph - 1) * fy - p.posterTop * fy);
}

// --- size operations ---

namespace {

// The height that goes with a width (or the reverse); a side of 8 or less
// grows backwards to 8 so the poster never collapses.
void fitHeight(PosterLayout& p, int height)
{
    p.posterBottom = p.posterTop + height;
    // The bottom edge stays and the top moves: a height of 5 from top 0 gives -3 to 5, 8 high. The
    // negative top lasts until PositionPosterImg places the rectangle again.
    if (height <= kMinPosterSide) p.posterTop = p.posterTop + height - kMinPosterSide;
}

void fitWidth(PosterLayout& p, int width)
{
    p.posterRight = p.posterLeft + width;
    if (width <= kMinPosterSide) p.posterLeft = p.posterLeft + width - kMinPosterSide;
}

} // namespace

// The width leads and the height follows from the aspect. The grid must be counted before the
// poster is positioned, since the free space depends on the number of pages.
void PrintPosterDialog::on_widthEdit_valueChanged(double value)
{
    if (lockEdit || !posterLayout) return;
    PosterLayout& p = *posterLayout;
    const int w = std::max(int(lengthToPixels(value, unitBox->currentIndex(), false)), kMinPosterSide);
    p.posterRight = p.posterLeft + w;
    fitHeight(p, int(w / p.aspect()));
    lockEdit = true;
    {
        const QSignalBlocker quiet(heightEdit);
        heightEdit->setValue(pixelsToLength(p.posterBottom - p.posterTop + 1, unitBox->currentIndex(), true));
    }
    lockEdit = false;
    UpdatePageCount();
    updateScrollBars();
    PositionPosterImg(posterPosition);
    viewportRepaint();
}

// Mirrors the width edit with the height leading: at an aspect of 1.5, a height of 1000 pixels
// gives a width of 1500.
void PrintPosterDialog::on_heightEdit_valueChanged(double value)
{
    if (lockEdit || !posterLayout) return;
    PosterLayout& p = *posterLayout;
    const int h = std::max(int(lengthToPixels(value, unitBox->currentIndex(), true)), kMinPosterSide);
    p.posterBottom = p.posterTop + h;
    fitWidth(p, int(h * p.aspect()));
    lockEdit = true;
    {
        const QSignalBlocker quiet(widthEdit);
        widthEdit->setValue(pixelsToLength(p.posterRight - p.posterLeft + 1, unitBox->currentIndex(), false));
    }
    lockEdit = false;
    UpdatePageCount();
    updateScrollBars();
    PositionPosterImg(posterPosition);
    viewportRepaint();
}

// The height is computed anew from the grown width rather than grown by a tenth itself, so
// repeated clicks do not add up rounding errors in the shape. The step is at least one pixel, so
// narrow posters grow too.
void PrintPosterDialog::on_bigger10Button_clicked()
{
    if (!posterLayout) return;
    PosterLayout& p = *posterLayout;
    const int step = std::max((p.posterRight - p.posterLeft) / 10, 1);
    p.posterRight += step;
    fitHeight(p, int((p.posterRight - p.posterLeft) / p.aspect()));
    UpdatePageCount();
    updateScrollBars();
    UpdateImageControls();
    PositionPosterImg(posterPosition);
    on_pageSizeAction_triggered();
    viewportRepaint();
}

// The step is a tenth of the current width, so this does not exactly undo the enlargement: 1000
// grows to 1100 and then shrinks to 990. A poster already narrower than the minimum is left alone.
void PrintPosterDialog::on_smaller10Button_clicked()
{
    if (!posterLayout) return;
    PosterLayout& p = *posterLayout;
    if (p.posterRight - kMinPosterSide < p.posterLeft) return;
    const int step = std::max((p.posterRight - p.posterLeft) / 10, 1);
    p.posterRight -= step;
    fitHeight(p, int((p.posterRight - p.posterLeft) / p.aspect()));
    UpdatePageCount();
    updateScrollBars();
    UpdateImageControls();
    PositionPosterImg(posterPosition);
    on_pageSizeAction_triggered();
    viewportRepaint();
}

// Fills the current columns exactly and lets the rows follow: two columns of 1000 at an aspect of
// 1.6 give 2000 x 1250. As the width is a whole multiple of the printable width, the column count
// stays, unless the resulting height exceeds the largest grid.
void PrintPosterDialog::on_pageWidthButton_clicked()
{
    if (pageColumns > 0 && posterLayout) {
        PosterLayout& p = *posterLayout;
        const int width = printableWidth() * pageColumns;
        p.posterLeft = p.posterTop = 0;
        p.posterRight = width;
        p.posterBottom = int(width / p.aspect());
        if (p.posterBottom <= kMinPosterSide) p.posterTop = p.posterBottom - kMinPosterSide;
        UpdatePageCount();
        PositionPosterImg(posterPosition);
    }
    updateScrollBars();
    PositionPosterImg(posterPosition);
    UpdateImageControls();
    on_pageSizeAction_triggered();
    viewportRepaint();
}

// The counterpart for rows: the height fills the current rows and the column count follows from
// the aspect.
void PrintPosterDialog::on_pageHeightButton_clicked()
{
    if (pageRows > 0 && posterLayout) {
        PosterLayout& p = *posterLayout;
        const int height = printableHeight() * pageRows;
        p.posterLeft = p.posterTop = 0;
        p.posterBottom = height;
        p.posterRight = int(height * p.aspect());
        if (p.posterRight <= kMinPosterSide) p.posterLeft = p.posterRight - kMinPosterSide;
        UpdatePageCount();
        PositionPosterImg(posterPosition);
    }
    updateScrollBars();
    PositionPosterImg(posterPosition);
    UpdateImageControls();
    on_pageSizeAction_triggered();
    viewportRepaint();
}

// Starts with the poster as wide as startColumns pages. If startColumns is zero or less, the
// existing layout stays as it is.
void PrintPosterDialog::initialLayout()
{
    if (startColumns <= 0 || !posterLayout) return;
    PosterLayout& p = *posterLayout;
    pageColumns = startColumns;
    const int width = printableWidth() * startColumns;
    p.posterLeft = p.posterTop = 0;
    p.posterRight = width;
    p.posterBottom = int(width / p.aspect());
    if (p.posterBottom <= kMinPosterSide) p.posterTop = p.posterBottom - kMinPosterSide;
    UpdatePageCount();
    PositionPosterImg(posterPosition);
    // Too tall for one row, so the height leads instead. A printable area of 1000 x 1400 with an
    // aspect of 0.5 first gives 1000 x 2000 on two rows, then 700 x 1400 on one. The columns may
    // end up fewer than startColumns.
    if (pageRows >= 2) {
        pageRows = 1;
        const int height = printableHeight();
        p.posterLeft = p.posterTop = 0;
        p.posterBottom = height;
        p.posterRight = int(height * p.aspect());
        if (p.posterRight <= kMinPosterSide) p.posterLeft = p.posterRight - kMinPosterSide;
        UpdatePageCount();
        PositionPosterImg(posterPosition);
    }
}

void PrintPosterDialog::on_borderUnitBox_currentIndexChanged(int index)
{
    const int old = borderUnit;
    // Set before any edit changes, because the border check run by the edits' slots converts with
    // this unit.
    borderUnit = index;
    QDoubleSpinBox* edits[] = {leftBorderEdit, rightBorderEdit, topBorderEdit, bottomBorderEdit};
    // All four borders change unit before any edit is set: setting one edit
    // runs its slot, whose border check reads the other three.
    double* borders[] = {&borderLeft, &borderRight, &borderTop, &borderBottom};
    if (old == 1 && index == 0) {
        for (double* border : borders) *border *= kMillimetresPerInch;
        // The limit rises before the values are set, since a spin box cuts a value to its maximum:
        // 2 inches become 50.8 mm, which a limit of 40 would reduce to 40.
        for (QDoubleSpinBox* edit : edits) edit->setMaximum(1000.0);
        for (int i = 0; i < 4; ++i) edits[i]->setValue(*borders[i]);
    } else if (old == 0 && index == 1) {
        for (double* border : borders) *border /= kMillimetresPerInch;
        for (int i = 0; i < 4; ++i) edits[i]->setValue(*borders[i]);
        // Here the limit drops last. Lowered while an edit still showed 50.8 mm, it would cut that
        // to 40 and report it as a new value, now read in inches.
        for (QDoubleSpinBox* edit : edits) edit->setMaximum(40.0);
    }
}
