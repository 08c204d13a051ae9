// The thumbnail arrangement's drawing: thumbnails with their number badges,
// the headlines with counts, the connections between grid neighbours or
// matched images with their error labels, the quality badge of the largest
// matched set, and the hover, selection and focus frames.
#include "docview/ThumbnailRenderer.h"

#include "core/EditorColors.h"
#include "core/PanoImage.h"
#include "docview/DisplayProps.h"
#include "docview/LineDrawer.h"
#include "docview/PanoramaEditorHelper.h"
#include "imageio/ColorManagement.h"
#include "view3d/PanoramaMultiRow.h"
#include "view3d/Renderer3D.h"

#include <QCoreApplication>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <iomanip>
#include <sstream>

namespace kvl {

namespace {

constexpr int kQualityTextColour = 0x080808;
constexpr int kBadgeBorder = 0x464646;
constexpr int kLabelBox = 0xFFFFFF;
// Badges farther outside the surface than this are not drawn at all, badge
// boxes farther than kBadgeBoxReach not filled or framed.
constexpr int kBadgeReach = 100;
constexpr int kBadgeBoxReach = 4;

// Looks the text up in the "ThumbnailRenderer" translation context. The source strings must match
// the catalogue entries exactly, or the German text itself is shown.
QString tr(const char* text) { return QCoreApplication::translate("ThumbnailRenderer", text); }

// The mask keeps the 24 colour bits, and fromRgb ignores alpha, so the result is an opaque colour.
QColor rgb(int colour) { return QColor::fromRgb(QRgb(uint32_t(colour) & 0xffffffu)); }

// The thumbnail side in pixels, held to 32..512 whatever the setting says. Layout and drawing both
// take it from here, so they agree on the size.
int T() { return std::clamp(ThumbnailRenderer::thumbSize, 32, 512); }

// The focused image's index, or -1 when any link from the view to the editor is missing. Since -1
// equals no image index, callers can compare without a test of their own.
int selectedIndexOf(const DisplayProps* view)
{
    return view && view->project && view->project->editor ? view->project->editor->selectedIndex : -1;
}

// printf for the few conversions the arrangement's texts use: %d (ints in
// order), %.2f (numbers in order, already formatted), %ls (words in order)
// and %%.
std::wstring format(const std::wstring& pattern, std::initializer_list<int> ints,
                    std::initializer_list<std::wstring> numbers, std::initializer_list<std::wstring> words = {})
{
    // Arguments are taken from each list in turn; once a list is used up, its conversion prints
    // nothing. A percent sign at the very end of the pattern is copied as it is.
    std::wstring out;
    auto i = ints.begin();
    auto n = numbers.begin();
    auto w = words.begin();
    for (size_t k = 0; k < pattern.size(); ++k) {
        if (pattern[k] != L'%' || k + 1 >= pattern.size()) {
            out += pattern[k];
            continue;
        }
        // substr shortens itself at the end of the pattern, so the comparisons below simply fail
        // there instead of reading past it. Each match advances k by the length of the conversion,
        // and the loop's own step covers the percent sign.
        const std::wstring rest = pattern.substr(k + 1, 3);
        if (rest.compare(0, 1, L"%") == 0) {
            out += L'%';
            k += 1;
        } else if (rest.compare(0, 1, L"d") == 0) {
            if (i != ints.end()) out += std::to_wstring(*i++);
            k += 1;
        } else if (rest.compare(0, 3, L".2f") == 0) {
            if (n != numbers.end()) out += *n++;
            k += 3;
        } else if (rest.compare(0, 2, L"ls") == 0) {
            if (w != words.end()) out += *w++;
            k += 2;
        } else {
            // An unknown conversion keeps its percent sign, and the characters after it are copied
            // by the next rounds.
            out += pattern[k];
        }
    }
    return out;
}

// A headline: the text centred in a box as wide as the text with "xy"
// appended and as high as the font; returns the box width.
int headline(QPainter& painter, int x, int y, const QString& text, int colour, int* height = nullptr)
{
    const QFontMetrics fm(Renderer3D::qfat_font);
    // The two extra letters give the box a margin that grows with the font. The centred text gets
    // half of it on each side, and callers use the returned width to place what stands to the
    // right.
    const int w = fm.horizontalAdvance(text + QStringLiteral("xy"));
    const int h = fm.height();
    painter.setPen(rgb(colour));
    painter.setFont(Renderer3D::qfat_font);
    painter.drawText(QRect(x, y, w, h), Qt::AlignCenter, text);
    if (height) *height = h;
    return w;
}

// Rows and columns of the grid that K images from the first grid image
// fill, by the grid's filling order.
void gridUse(const GridAlign& grid, int K, int& rowsUsed, int& colsUsed)
{
    const int R = std::max(1, int(grid.rows)), Q = std::max(1, int(grid.columns));
    // The product is formed in 64 bits because rows and columns are free settings whose product
    // may not fit an int.
    const int64_t cells = int64_t(R) * Q;
    // Order 0 fills row by row, so the rows are the image count divided by the columns, rounded
    // up. With 7 images in a grid of 4 rows and 3 columns this gives (2 + 7) / 3 = 3 rows and 3
    // columns.
    if (grid.order == 0) {
        rowsUsed = int((Q - 1 + std::min<int64_t>(cells, K)) / Q);
        colsUsed = std::min(K, Q);
    } else if (grid.order == 1) {
        rowsUsed = std::min(K, R);
        colsUsed = int((R - 1 + std::min<int64_t>(cells, K)) / R);
    } else {
        // For other orders each direction is only bounded by the image count, without working out
        // which cells are filled.
        rowsUsed = std::min(K, R);
        colsUsed = std::min(K, Q);
    }
}

} // namespace

// Maps a residual to 0xRRGGBB: pure green below 0.4, pure red above 2.0 and a linear mix between.
// The mix meets both ends without a jump: 0.40 gives t = 0 and 2.00 gives t = 255. At 1.20, t is
// 127.5 and both channels round to 128.
int ThumbnailRenderer::qualityColour(double e)
{
    if (e < 0.4) return 0x00FF00;
    if (e > 2.0) return 0xFF0000;
    // The gradient follows the residual as its label shows it, in
    // hundredths, so that 1.20 is exactly half way.
    const double t = (std::lround(e * 100.0) - 40) * 255.0 / 160.0;
    const int red = int(t + 0.5) % 256, green = int(255.0 - t + 0.5) % 256;
    return red * 0x10000 + green * 0x100;
}

// Two decimals with the decimal separator of numberLocale. The quality headline and the pair
// labels both use it, so a residual reads the same in both places.
std::wstring ThumbnailRenderer::formatResidual(double e) const
{
    std::wostringstream out;
    out.imbue(numberLocale);
    out << std::fixed << std::setprecision(2) << e;
    return out.str();
}

std::wstring ThumbnailRenderer::getHeadline_2(const ZTMatching::PairSet* set) const
{
    const double e = set ? set->rmsError : 0.0;
    std::wstring word = L"-";
    // Each limit belongs to the worse class: 0.4 already takes the second word and 0.8 the third.
    // Without a set the dash stays and the residual prints as zero.
    if (set) word = qualityWords[e < 0.4 ? 0 : e < 0.8 ? 1 : e < 1.5 ? 2 : e < 2.0 ? 3 : 4];
    return format(qualityText, {}, {formatResidual(e)}, {word.substr(0, 128)});
}

// Returns the headline for the images inside the grid and, through `more`, the one for the rest,
// which is empty when none are left. With 10 images, start image 2 and 2 x 3 cells, K is 8, the
// grid holds 6 and 4 remain: two before the start and two after the last cell.
QString ThumbnailRenderer::gridHeadline(const PanoramaMultiRow* document, QString* more)
{
    const int n = int(document->images.size());
    const GridAlign& grid = document->alignment;
    const int g = std::clamp(int(grid.startImage), 0, n);
    const int R = std::max(1, int(grid.rows)), Q = std::max(1, int(grid.columns));
    const int64_t cells = int64_t(R) * Q;
    const int K = n - g;
    const int nGrid = int(std::min<int64_t>(K, cells));
    int rowsUsed, colsUsed;
    gridUse(grid, K, rowsUsed, colsUsed);
    QString text;
    // Singular and plural need separate sentences for translation. Every translated pattern must
    // keep its %d placeholders in the same number and order, because asprintf takes its arguments
    // by them.
    if (nGrid == 1)
        text = tr("1 Bild in 1 Reihe und 1 Spalte");
    else if (rowsUsed == 1)
        text = QString::asprintf(tr("%d Bilder in 1 Reihe und %d Spalten").toUtf8().constData(), nGrid, colsUsed);
    else if (colsUsed == 1)
        text = QString::asprintf(tr("%d Bilder in %d Reihen und 1 Spalte").toUtf8().constData(), nGrid, rowsUsed);
    else
        text = QString::asprintf(tr("%d Bilder in %d Reihen und %d Spalten").toUtf8().constData(), nGrid, rowsUsed,
                                 colsUsed);
    if (more) {
        const int rest = n - nGrid;
        *more = rest < 1    ? QString()
                : rest == 1 ? tr("1 weiteres Einzelbild")
                            : QString::asprintf(tr("%d weitere Einzelbilder").toUtf8().constData(), rest);
    }
    return text;
}

// The thumbnail's rectangle in window pixels: the document position less the scroll position.
// Everything drawn around a thumbnail goes through this, so frames and lines stay attached while
// scrolling.
_trect ThumbnailRenderer::windowRect(PanoramaMultiRow* document, DisplayProps* view, int image) const
{
    _trect r = getThumbPosition(document, image, 0);
    const int sx = scrollValue(view, true, 1), sy = scrollValue(view, false, 1);
    r.left -= sx;
    r.right -= sx;
    r.top -= sy;
    r.bottom -= sy;
    return r;
}

void ThumbnailRenderer::render(PanoramaMultiRow* document, DisplayProps* view, QImage* image, QRect rect,
                               LineDrawer* drawer)
{
    if (!document || !image || !drawer) return;
    viewImage = image;
    updateScale(document);
    const int W = image->width(), H = image->height();
    const _trect clip{std::max(0, rect.left()), std::max(0, rect.top()), std::min(rect.right(), W),
                      std::min(rect.bottom(), H)};
    // The alpha byte is forced to opaque, as the pixels are written directly into the image.
    const uint32_t bg = 0xff000000u | (uint32_t(EditorColors::editor_background) & 0xffffffu);
    for (int y = clip.top; y < clip.bottom; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(image->scanLine(y));
        for (int x = clip.left; x < clip.right; ++x) row[x] = bg;
    }
    const int s = spacing();
    // As many columns as fit the window width, but at least 4, so a narrow window scrolls sideways
    // instead. With T() = 128 and a spacing of 10, a canvas 1000 wide gives 999 / 138 = 7 columns.
    // These layout fields are filled in before SizeUpdate is called, and the drawing below follows
    // it.
    document->tableColumns = std::max(4, (W - 1) / (s + T()));
    document->thumbSide = T();
    document->thumbSpacing = s;
    document->headlineHeight = Renderer3D::fatFontLineSpacing;
    document->arrangementRotation = document->alignment.rotation;
    document->SizeUpdate();

    QPainter painter(image);
    // Up to stage 4 the images lie in the table or grid, above it in the cloud. A document without
    // a state counts as stage 0.
    const int stage = document->state ? document->state->stage : 0;
    if (stage <= 4)
        drawTableOrGrid(document, view, image, clip, drawer, painter);
    else
        drawCloud(document, view, image, clip, drawer, painter);

    // Done last so that the frames lie over thumbnails and connections. A selected image gets the
    // coloured frame, and DrawImgBand adds the focus line if it is also the focused one; a focused
    // but unselected image gets the focus line alone.
    if (stage <= 4 && !document->images.empty()) {
        const int selected = selectedIndexOf(view);
        for (int i = 0; i < int(document->images.size()); ++i) {
            if (document->images[size_t(i)]->selected)
                DrawImgBand(i, document, view, drawer, selectionColour(), false);
            else if (i == selected)
                DrawImgBand(i, document, view, drawer, selectionColour(), true);
        }
    }
}

// The order of the list is the painting order: where thumbnails overlap, the later one covers the
// earlier one together with its number badge, since each badge is drawn right after its own
// thumbnail.
void ThumbnailRenderer::drawImages(PanoramaMultiRow* document, DisplayProps* view, QImage* image,
                                   const std::vector<int>& order, LineDrawer* drawer, QPainter& painter)
{
    for (int i : order) {
        const _trect r = windowRect(document, view, i);
        renderImage(document, image, i, r);
        if (Renderer3D::showImgNumber) drawImgNumLabel(&painter, drawer, r, i);
    }
}

void ThumbnailRenderer::drawTableOrGrid(PanoramaMultiRow* document, DisplayProps* view, QImage* image,
                                        const _trect& clip, LineDrawer* drawer, QPainter& painter)
{
    const int n = int(document->images.size());
    std::vector<int> order;
    const GridAlign& grid = document->alignment;
    const int g = std::clamp(int(grid.startImage), 0, n);
    const int R = std::max(1, int(grid.rows)), Q = std::max(1, int(grid.columns));
    const int64_t cells = int64_t(R) * Q;
    // Grid images come first, then those before the start image and after the last cell. With 10
    // images, start 2 and 6 cells the order is 2 to 7, then 0, 1, 8, 9.
    if (grid.enabled) {
        for (int i = g; i < n && i < g + cells; ++i) order.push_back(i);
        for (int i = 0; i < n; ++i)
            if (i < g || i >= g + cells) order.push_back(i);
    } else {
        for (int i = 0; i < n; ++i) order.push_back(i);
    }
    drawImages(document, view, image, order, drawer, painter);
    // The display transform runs once the thumbnails are in the canvas and before headlines and
    // connections, so the editor colours of those are not altered by it. The number badges are
    // already painted and go through it.
    if (document->colorManagement && document->colorManagement->displayTransform)
        ColorManagement::applyDisplayTransform(document->colorManagement->displayTransform, image, clip.left,
                                               clip.top, clip.right, clip.bottom, true);
    if (!grid.enabled) return;

    const int t = T(), s = spacing(), fs = Renderer3D::fatFontLineSpacing;
    const int sx = scrollValue(view, true, 1), sy = scrollValue(view, false, 1);
    const int K = n - g;
    const int nGrid = int(std::min<int64_t>(K, cells));
    int rowsUsed, colsUsed;
    gridUse(grid, K, rowsUsed, colsUsed);
    QString more;
    const QString text = gridHeadline(document, &more);
    headline(painter, 4 - sx, 4 - sy, text, EditorColors::thumb_text_color);
    if (nGrid < n) {
        const int w2 = headline(painter, 4 - sx, rowsUsed * (t + 2 * s) + fs + 2 * s + 12 - sy, more,
                                EditorColors::thumb_text_color);
        const int yl = rowsUsed * (t + 2 * s) + fs + 2 * s + 7;
        const int xe = std::max(w2 - 8, colsUsed * (t + 2 * s) + 2 * s - 8);
        drawer->drawLine({double(4 - sx), double(yl - sy)}, {double(xe - sx), double(yl - sy)},
                         EditorColors::thumb_text_color);
    }

    // Each pair of grid neighbours joined once, from the later image.
    for (int i = g; i < n && i < g + cells; ++i) {
        // Both start at -1, so an image for which no cell is set is skipped.
        int row = -1, column = -1;
        grid.getGridPosition(i, n, row, column);
        if (row < 0 || column < 0) continue;
        // Left, right, upper and lower neighbour, each as a flag telling whether the cell lies
        // within the grid, then its row and column.
        const int cellsAround[4][3] = {{column > 0, row, column - 1},
                                       {column < Q - 1, row, column + 1},
                                       {row > 0, row - 1, column},
                                       {row < R - 1, row + 1, column}};
        for (const auto& a : cellsAround) {
            if (!a[0]) continue;
            int j = -1;
            grid.getImageIdx(j, n, a[1], a[2]);
            // Requiring j < i draws a pair only when its later image is visited, so no line
            // appears twice. The other tests drop empty cells and images outside the grid.
            if (j < g || j >= std::min<int64_t>(n, g + cells) || j >= i) continue;
            const _trect ri = windowRect(document, view, i), rj = windowRect(document, view, j);
            const _tpointd ci{ri.left + (ri.right - ri.left) * 0.5, ri.top + (ri.bottom - ri.top) * 0.5};
            const _tpointd cj{rj.left + (rj.right - rj.left) * 0.5, rj.top + (rj.bottom - rj.top) * 0.5};
            drawConnection(drawer, ci, cj, ri, rj, EditorColors::drag_line);
        }
    }
}

// Draws the part of the centre line between the two thumbnails' edges and puts a small diamond, 3
// pixels in each direction, on both ends. The fifth corner repeats the first to close the outline.
void ThumbnailRenderer::drawConnection(LineDrawer* drawer, _tpointd a, _tpointd b, const _trect& ra,
                                       const _trect& rb, int colour)
{
    const _tpointd p1 = intersection(a, b, ra), p2 = intersection(a, b, rb);
    drawer->drawLine2(p1, p2, colour);
    for (const _tpointd& p : {p1, p2}) {
        const _tpointd d[5] = {{p.x, p.y - 3}, {p.x + 3, p.y}, {p.x, p.y + 3}, {p.x - 3, p.y}, {p.x, p.y - 3}};
        for (int k = 0; k < 4; ++k) drawer->drawLine2(d[k], d[k + 1], colour);
    }
}

void ThumbnailRenderer::drawCloud(PanoramaMultiRow* document, DisplayProps* view, QImage* image, const _trect& clip,
                                  LineDrawer* drawer, QPainter& painter)
{
    updateCloudThumbPositions(document);
    const std::vector<InputImage*>& L = document->panoramaList;
    // Positions and panorama list are read with the same index below, so with differing lengths
    // nothing of the cloud is drawn.
    if (cloudPositions.size() != L.size()) return;
    std::vector<int> order;
    // drawImages expects indexes into document->images, so each list entry is looked up there;
    // entries not found are left out. The unassigned table images follow and are painted last.
    for (const InputImage* i : L) {
        const auto it = std::find(document->images.begin(), document->images.end(), i);
        if (it != document->images.end()) order.push_back(int(it - document->images.begin()));
    }
    for (int u = 0; u < tableCount; ++u) order.push_back(tableImages[size_t(u)]);
    drawImages(document, view, image, order, drawer, painter);
    if (document->colorManagement && document->colorManagement->displayTransform)
        ColorManagement::applyDisplayTransform(document->colorManagement->displayTransform, image, clip.left,
                                               clip.top, clip.right, clip.bottom, true);

    const int s = spacing();
    const int sx = scrollValue(view, true, 1), sy = scrollValue(view, false, 1);
    if (tableCount > 0)
        headline(painter, s - sx, s - sy, QString::fromStdWString(format(unassignedText, {tableCount}, {})),
                 EditorColors::thumb_text_color);
    // Fixed distances are multiplied by spacingFactor and rounded to the nearest pixel: at a
    // factor of 1.5 this one is 12.
    const int y0 = cloudTop + int(8 * spacingFactor + 0.5);
    const int w1 = headline(painter, s - sx, y0 - sy, QString::fromStdWString(format(includedText, {int(L.size())}, {})),
                            EditorColors::thumb_text_color);
    const ZTMatching::PairSet* set = document->match.getLargestImgSet();
    const QString quality = QString::fromStdWString(getHeadline_2(set));
    const QFontMetrics fm(Renderer3D::qfat_font);
    const int w2 = fm.horizontalAdvance(quality + QStringLiteral("xy")), h2 = fm.height();
    const int pad = int(2 * spacingFactor + 0.5);
    // The badge leaves one spacing on each side of the quality text. Without scrolling, w1 = 200,
    // s = 10 and w2 = 90 give a badge from 210 to 320 and a text box from 220 to 310.
    const _trect badge{w1 + s - sx, y0 - pad - sy, w1 + 2 * s + w2 + s - sx, y0 + h2 + pad - sy};
    drawer->drawRect(badge, set ? qualityColour(set->rmsError) : 0x00FF00);
    const int bg = EditorColors::editor_background;
    // Painting the four corner pixels in the background colour rounds the badge. Right and bottom
    // lie just outside the rectangle, hence the - 1.
    drawer->setPixel(badge.left, badge.top, bg);
    drawer->setPixel(badge.left, badge.bottom - 1, bg);
    drawer->setPixel(badge.right - 1, badge.top, bg);
    drawer->setPixel(badge.right - 1, badge.bottom - 1, bg);
    headline(painter, w1 + 2 * s - sx, y0 - sy, quality, kQualityTextColour);
    if (tableCount > 0) {
        const int ys = cloudTop + int(3 * spacingFactor + 0.5);
        const int xe = std::max(w2 - int(8 * spacingFactor + 0.5), document->extentWidth - s);
        drawer->drawLine({double(s - sx), double(ys - sy)}, {double(xe - sx), double(ys - sy)},
                         EditorColors::thumb_text_color);
    }
    if (pairIndices.empty()) return;

    // pairIndices holds positions in the panorama list, while windowRect and DrawImgBand want
    // indexes into document->images; this converts one to the other.
    auto documentIndex = [&](int position) {
        const auto it = std::find(document->images.begin(), document->images.end(), L[size_t(position)]);
        return int(it - document->images.begin());
    };
    auto centre = [&](int position) {
        return _tpointd{cloudPositions[size_t(position)].x - sx, cloudPositions[size_t(position)].y - sy};
    };
    // Entry j of pairIndices belongs to pair j of the largest set. The shorter length bounds every
    // loop below, and without a set it is 0, so pairError is called only with a valid j.
    const int m = std::min(int(pairIndices.size()), set ? int(set->pairs.size()) : 0);
    auto pairError = [&](int j) { return set && set->pairs[size_t(j)] ? set->pairs[size_t(j)]->rmsError : 0.0; };
    for (int j = 0; j < m; ++j) {
        const auto [a, b] = pairIndices[size_t(j)];
        if (a < 0 || b < 0) continue;
        const int colour = j == hoveredPair ? EditorColors::img_hover : qualityColour(pairError(j));
        drawConnection(drawer, centre(a), centre(b), windowRect(document, view, documentIndex(a)),
                       windowRect(document, view, documentIndex(b)), colour);
    }
    // The hover frames come after all connections and before the labels, so lines cannot hide them
    // and error values stay readable.
    if (hoveredImage >= 0) DrawImgBand(hoveredImage, document, view, drawer, EditorColors::img_hover, false);
    if (hoveredPair >= 0 && hoveredPair < labelBoxCount && size_t(hoveredPair) < pairIndices.size()) {
        const auto [a, b] = pairIndices[size_t(hoveredPair)];
        if (a >= 0) DrawImgBand(documentIndex(a), document, view, drawer, EditorColors::img_hover, false);
        if (b >= 0) DrawImgBand(documentIndex(b), document, view, drawer, EditorColors::img_hover, false);
    }
    // The boxes must have their new size before the labels are drawn, because drawRMSERLabel
    // stores a box only when its index fits the vector.
    if (labelBoxCount != pairCount) {
        labelBoxes.assign(size_t(pairCount), LabelBox{});
        labelBoxCount = pairCount;
    }
    for (int j = 0; j < m; ++j) {
        const auto [a, b] = pairIndices[size_t(j)];
        if (a < 0 || b < 0) continue;
        drawRMSERLabel(&painter, drawer, centre(a), centre(b), qualityColour(pairError(j)), pairError(j), j, a, b);
    }
    // The hovered label is drawn a second time so that it lies above any label overlapping it.
    // This call also stores its box, which is read back at once for the hover frame.
    if (hoveredPair >= 0 && hoveredPair < labelBoxCount && hoveredPair < m) {
        const auto [a, b] = pairIndices[size_t(hoveredPair)];
        if (a >= 0 && b >= 0) {
            drawRMSERLabel(&painter, drawer, centre(a), centre(b), qualityColour(pairError(hoveredPair)),
                           pairError(hoveredPair), hoveredPair, a, b);
            const _trect& r = labelBoxes[size_t(hoveredPair)].box;
            const _tpointd c[5] = {{double(r.left), double(r.top)},
                                   {double(r.right), double(r.top)},
                                   {double(r.right), double(r.bottom)},
                                   {double(r.left), double(r.bottom)},
                                   {double(r.left), double(r.top)}};
            for (int k = 0; k < 4; ++k) drawer->drawLine2(c[k], c[k + 1], EditorColors::img_hover);
        }
    }
}

// Draws the coloured frame unless it is suppressed and, whatever that flag says, the focus line
// when the image is the focused one. An index outside the document is ignored.
void ThumbnailRenderer::DrawImgBand(int image, PanoramaMultiRow* document, DisplayProps* view, LineDrawer* drawer,
                                    int colour, bool frameSuppressed)
{
    if (!document || !drawer || image < 0 || size_t(image) >= document->images.size()) return;
    const _trect r = windowRect(document, view, image);
    const double L = r.left, Tp = r.top, R = r.right, B = r.bottom;
    if (!frameSuppressed) {
        const _tpointd c[5] = {{L, Tp}, {R, Tp}, {R, B}, {L, B}, {L, Tp}};
        for (int k = 0; k < 4; ++k) drawer->drawLine2(c[k], c[k + 1], colour);
    }
    if (image == selectedIndexOf(view)) {
        const _tpointd c[5] = {{L, Tp}, {R - 1, Tp}, {R - 1, B - 1}, {L, B - 1}, {L, Tp}};
        for (int k = 0; k < 4; ++k) drawer->drawFocusLine(&c[k], &c[k + 1]);
    }
}

void ThumbnailRenderer::drawImgNumLabel(QPainter* painter, LineDrawer* drawer, _trect r, int image) const
{
    if (!painter || !drawer) return;
    const int SW = drawer->width(), SH = drawer->height();
    // This first test needs only the thumbnail's rectangle and spares the font measuring for
    // images far outside the window. The second one below uses the badge box itself.
    if (r.left - kBadgeReach > SW || r.top - kBadgeReach > SH || r.bottom < -kBadgeReach || r.right < -kBadgeReach)
        return;
    const QString text = QString::number(image + 1);
    const QFontMetrics fm(Renderer3D::qfat_font);
    const int w = fm.horizontalAdvance(text), h = fm.height();
    // The box leaves 9 pixels around the digits in total, with a minimum size for short numbers. A
    // text of 14 x 20 gives 23 x 29; centred on a thumbnail from 100 to 228, it runs from 152 to
    // 175.
    const int boxW = std::max(20, w + 9), boxH = std::max(10, h + 9);
    const int left = r.left + (r.right - r.left - boxW) / 2, right = left + boxW;
    const int top = r.top + (r.bottom - r.top - boxH) / 2, bottom = top + boxH;
    if (left - kBadgeBoxReach > SW || right < -kBadgeBoxReach || bottom < -kBadgeBoxReach ||
        top - kBadgeBoxReach > SH)
        return;
    if (right >= 0 && bottom >= 0 && left <= SW && top <= SH) {
        for (int y = std::max(0, top); y < std::min(bottom, SH); ++y) {
            uint32_t* row = drawer->scanLine(y);
            const int dy = std::min(y - top, bottom - 1 - y);
            for (int x = std::max(0, left); x < std::min(right, SW); ++x) {
                const int dx = std::min(x - left, right - 1 - x);
                // dx and dy are the distances to the nearest edges, so one test rounds all four
                // corners around a centre 6 pixels inside. The pixel (1, 2) gives 25 + 16 = 41 and
                // is left out, while (2, 2) gives 32 and is filled.
                if (dx <= 5 && dy <= 5 && (dx - 6) * (dx - 6) + (dy - 6) * (dy - 6) > 35) continue;
                uint32_t p = row[x];
                uint32_t out = p & 0xff000000u;
                for (int shift = 0; shift < 24; shift += 8) {
                    const uint32_t c = (p >> shift) & 0xff;
                    // Mixes 97 parts of the thumbnail with 159 parts of white. The weights add up
                    // to 256, so a channel cannot overflow: 0 becomes 158 and 255 stays 255. The
                    // alpha byte is kept.
                    out |= ((97 * c + 159 * 255) / 256) << shift;
                }
                row[x] = out;
            }
        }
    }
    painter->setPen(Qt::black);
    painter->setFont(Renderer3D::qfat_font);
    painter->drawText(QRect(left + (boxW - w) / 2, top + (boxH - h) / 2, w, h), Qt::AlignLeft | Qt::AlignVCenter,
                      text);
    // Each side is a double line that stops short of the corners, where the arcs take over. The
    // three radii make the arcs about as thick as the sides. By their centres, segments 3, 2, 0
    // and 1 are the top left, top right, bottom right and bottom left corners.
    if (left < SW && top < SH && right >= -1 && bottom >= -1) {
        auto line = [&](double x1, double y1, double x2, double y2) {
            drawer->drawLine({x1, y1}, {x2, y2}, kBadgeBorder);
        };
        line(left + 6, top, right - 6, top);
        line(left + 6, top - 1, right - 6, top - 1);
        line(right - 1, top + 6, right - 1, bottom - 6);
        line(right, top + 6, right, bottom - 6);
        line(right - 7, bottom - 1, left + 5, bottom - 1);
        line(right - 7, bottom, left + 5, bottom);
        line(left, bottom - 7, left, top + 5);
        line(left - 1, bottom - 7, left - 1, top + 5);
        for (double radius : {6.0, 6.5, 7.0}) {
            drawer->drawCircleSegmentAA(left + 7, top + 6, radius, 3);
            drawer->drawCircleSegmentAA(right - 8, top + 6, radius, 2);
            drawer->drawCircleSegmentAA(right - 8, bottom - 7, radius, 0);
            drawer->drawCircleSegmentAA(left + 7, bottom - 7, radius, 1);
        }
    }
}

// Draws the residual of pair j in a white box at the midpoint between A and B, framed in the
// quality colour. The caller draws labels after all connections, so no line crosses a value.
void ThumbnailRenderer::drawRMSERLabel(QPainter* painter, LineDrawer* drawer, _tpointd A, _tpointd B, int colour,
                                       double e, int j, int a, int b)
{
    const QString text = QString::fromStdWString(formatResidual(e)) + QStringLiteral("%");
    const QFontMetrics fm(Renderer3D::qfat_font);
    const int w = fm.horizontalAdvance(text), h = fm.height();
    const int d = int(8 * spacingFactor + 0.5);
    const double cx = A.x + (B.x - A.x) * 0.5, cy = A.y + (B.y - A.y) * 0.5;
    // The halves are taken after the minimum is applied. With d = 8, a text of 40 x 20 gives 24
    // and 14, so around the centre (200, 100) the box runs from 176 to 224 and from 86 to 114.
    const int halfW = std::max(30, w + d) / 2, halfH = std::max(10, h + d) / 2;
    const _trect box{int(cx - halfW), int(cy - halfH), int(cx + halfW), int(cy + halfH)};
    // Remembers where the label lies and which two panorama list positions it joins. An index
    // without a slot is still drawn, just not recorded.
    if (j >= 0 && size_t(j) < labelBoxes.size()) labelBoxes[size_t(j)] = {a, b, box};
    drawer->drawRect(box, kLabelBox);
    // The margin is 4 pixels, and a text narrower than the minimum box is shifted further to stay
    // centred: a width of 20 starts at (30 - 20) / 2 + 4 = 9.
    const int xo = w > 29 ? 4 : (30 - w) / 2 + 4;
    const int yo = h > 9 ? 4 : (10 - h) / 2 + 4;
    painter->setPen(Qt::black);
    painter->setFont(Renderer3D::qfat_font);
    painter->drawText(QRect(box.left + xo, box.top + yo, w + 1, h), Qt::AlignLeft | Qt::AlignVCenter, text);
    const _tpointd c[5] = {{double(box.left), double(box.top)},
                           {double(box.right), double(box.top)},
                           {double(box.right), double(box.bottom)},
                           {double(box.left), double(box.bottom)},
                           {double(box.left), double(box.top)}};
    for (int k = 0; k < 4; ++k) drawer->drawLine(c[k], c[k + 1], colour);
}

} // namespace kvl
