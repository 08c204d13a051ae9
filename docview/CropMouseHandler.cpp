/*
 * Edits the row's crop band, a possibly tilted rectangle whose corners are numbered clockwise from
 * the top left. A press tests the pointer with nearAt and stores the grabbed part in cropMode,
 * which steers the later moves until the release or a move without the button clears it. Edges
 * shift through moveCropLine and corners turn the band through turnTo, while in wrapMode the sides
 * move the cut line, panOffset, instead. Edge shifts use the step since the anchor, so each move
 * renews the anchor last.
 */
#include "docview/CropMouseHandler.h"

#include "core/GeometryMath.h"
#include "core/HostInterface.h"
#include "docview/DisplayProps.h"
#include "docview/MDIChildWin.h"
#include "docview/PanoScrollCanvas.h"
#include "docview/PanoramaEditorHelper.h"
#include "project/PanoramaOptions.h"
#include "singlerow/PanoramaSingleRow.h"

#include <QObject>

#include <algorithm>
#include <cmath>

namespace kvl {

namespace {

constexpr double kPi = 3.14159265358979323846;
// 292.5 degrees, the same direction as 67.5 degrees the other way; turnTo keeps the top edge's
// direction out of the gap between kTurnLimit and this.
constexpr double kUpperTurn = 13.0 * kPi / 8.0;

// The direction of (vx, vy) in [0, 2 pi).
double angleOf(double vx, double vy)
{
    // Also catches the zero vector, for which atan2 would give 0 instead.
    if (vx == 0.0 && vy >= 0.0) return kPi / 2;
    const double a = std::atan2(vy, vx);
    return a < 0.0 ? a + 2 * kPi : a;
}

// The slope of the band's top edge; a vertical edge counts one pixel wide.
double rightTopX(const _tRotatedRect& b) { return b.p[1].x == b.p[0].x ? b.p[1].x + 1 : b.p[1].x; }
// From (100, 50) to (1100, 150) the slope is 0.1. The extra pixel for a vertical edge keeps the
// divisor from being zero.
double slopeOf(const _tRotatedRect& b) { return (b.p[1].y - b.p[0].y) / (rightTopX(b) - b.p[0].x); }

bool toolboxShown() { return panoInterface.toolboxVisible && panoInterface.toolboxVisible(); }

void updateToolbox()
{
    if (toolboxShown() && panoInterface.toolboxUpdate) panoInterface.toolboxUpdate();
}

} // namespace

bool CropMouseHandler::wrapMode() const
{
    return panorama->options && panorama->options->config.repeatFirst && !panorama->importedPano();
}

void CropMouseHandler::wholeView(_trect& dirty) const
{
    if (window && window->canvas) dirty = {0, 0, window->canvas->viewport()->width(), window->canvas->viewport()->height()};
}

// Distances to the top and bottom are taken vertically, to the sides horizontally. With a slope of
// 0.1 and the first corner at (100, 50), the top edge lies at y 100 for X 600, and the left edge
// at x 80 for Y 250. Near a corner two flags are set.
CropMouseHandler::Near CropMouseHandler::nearAt(tpoint p) const
{
    Near n;
    const singlerow::PanoramaSingleRow* row = singleRow();
    if (!row) return n;
    const _tRotatedRect& b = row->cropQuad;
    const double X = p.x, Y = p.y, g = grabDistance();
    const double x0 = b.p[0].x, y0 = b.p[0].y, x1 = rightTopX(b), y1 = b.p[1].y;
    const double x2 = b.p[2].x, y2 = b.p[2].y, x3 = b.p[3].x, y3 = b.p[3].y;
    const double s = slopeOf(b);
    n.top = x0 <= X + g && X - g <= x1 && std::abs(Y - std::trunc((X - x0) * s + y0)) <= g;
    n.bottom = x3 <= X + g && X - g <= x2 && std::abs(Y - std::trunc((X - x3) * s + y3)) <= g;
    n.left = y0 <= Y + g && Y - g <= y3 && std::abs(X - std::trunc(x0 - (Y - y0) * s)) <= g;
    n.right = y1 <= Y + g && Y - g <= y2 && std::abs(X - std::trunc(x1 - (Y - y1) * s)) <= g;
    if (wrapMode()) {
        _tRotatedRect c = b;
        PanoramaEditorHelper::moveCropLine(row->panOffset, 0, c);
        n.cut = c.p[0].y <= Y + g && Y - g <= c.p[3].y && std::abs(X - std::trunc(c.p[0].x - (Y - c.p[0].y) * s)) <= g;
    }
    return n;
}

void CropMouseHandler::press(int x, int y, _trect& dirty, int, int button)
{
    singlerow::PanoramaSingleRow* row = singleRow();
    if (button != 1 || !row) return;
    const tpoint p = toPanorama(x, y);
    view->dragAnchorX = p.x;
    view->dragAnchorY = p.y;
    const Near n = nearAt(p);
    const bool wrap = wrapMode();
    if (!wrap) {
        // Corners come before edges, because near a corner n.top or n.bottom is set too and would
        // take the press. 5 is top left, 6 bottom left, 7 top right, 8 bottom right.
        const int corner = n.top && n.left ? 5 : n.top && n.right ? 7 : n.bottom && n.left ? 6 : n.bottom && n.right ? 8 : 0;
        if (corner) {
            cropMode = corner;
            setCursor(kCursorRotate);
            return;
        }
    }
    if (n.top)
        cropMode = 1;
    else if (n.bottom)
        cropMode = 3;
    else if (n.left || n.cut)
        cropMode = 4;
    else if (n.right)
        cropMode = 2;
    else
        return;
    // A side edge of a closed row starts the cut line afresh from the
    // band's left edge.
    if (wrap && ((cropMode == 4 && !n.cut) || cropMode == 2)) {
        row->panOffset = 0;
        wholeView(dirty);
    }
    setCursor(cropMode == 1 || cropMode == 3 ? kCursorSizeVer : kCursorSizeHor);
}

void CropMouseHandler::move(int x, int y, _trect& dirty, int flags)
{
    singlerow::PanoramaSingleRow* row = singleRow();
    if (!row) return;
    const bool wrap = wrapMode();
    showStatus(wrap ? QObject::tr("Sie können an den Kanten die Größe des auszuschneidenden Bereichs ändern bzw. die "
                                  "Mitte verschieben.")
                    : QObject::tr("Sie können an den Kanten die Größe des auszuschneidenden Bereichs ändern und ihn an "
                                  "den Ecken drehen."));
    const tpoint p = toPanorama(x, y);
    if (!(flags & 4)) {
        const Near n = nearAt(p);
        const bool corner = !wrap && ((n.top || n.bottom) && (n.left || n.right));
        setCursor(corner ? kCursorRotate
                  : n.top || n.bottom ? kCursorSizeVer
                  : n.left || n.right || n.cut ? kCursorSizeHor
                                               : kCursorArrow);
        cropMode = 0;
        view->dragAnchorX = p.x;
        view->dragAnchorY = p.y;
        return;
    }
    _tRotatedRect& band = row->cropQuad;
    const double dx = p.x - view->dragAnchorX, dy = p.y - view->dragAnchorY;
    switch (cropMode) {
    case 1:
    case 3: {
        const int swapped = PanoramaEditorHelper::moveCropLine(dy, cropMode == 1 ? 2 : 3, band);
        updateToolbox();
        // After a result of 2 the drag goes on with the opposite edge: 4 - 1 is 3, the bottom. The
        // sides do the same below with 6 - cropMode.
        if (swapped == 2) cropMode = 4 - cropMode;
        break;
    }
    case 2:
    case 4:
        if (wrap) {
            const double s = slopeOf(band);
            const int length = int(std::trunc(std::hypot(band.p[1].y - band.p[0].y, rightTopX(band) - band.p[0].x)));
            // The cut is the pointer's distance from the left edge on the pointer's own row: with
            // the edge at x 80 there, a pointer at 580 gives 500, which is then limited to the top
            // edge's length.
            const int offset = p.x - int(std::trunc(band.p[0].x - (p.y - band.p[0].y) * s));
            row->panOffset = std::clamp(offset, 0, std::max(0, length));
        } else {
            const int swapped = PanoramaEditorHelper::moveCropLine(dx, cropMode == 2 ? 1 : 0, band);
            // Runs after the edge has moved, so that the band's new width and height are passed
            // on, and before the tool box is refreshed.
            if (row->importedPano() && panorama->options) {
                _panoconfig& c = panorama->options->config;
                row->section.panLeft = row->section.panRight = 0.0;
                tMath::hFovAndHorizonFromTilts(
                    row->section, c.verticalCentre, std::hypot(band.p[1].x - band.p[0].x, band.p[1].y - band.p[0].y),
                    std::hypot(band.p[3].x - band.p[0].x, band.p[3].y - band.p[0].y),
                    c.spherical ? kTransformSpherical : kTransformCylindrical);
            }
            updateToolbox();
            if (swapped == 1) cropMode = 6 - cropMode;
        }
        break;
    case 5:
    case 6:
    case 7:
    case 8:
        turnTo(p, band);
        break;
    default:
        break;
    }
    if (cropMode != 0) wholeView(dirty);
    view->dragAnchorX = p.x;
    view->dragAnchorY = p.y;
}

void CropMouseHandler::turnTo(tpoint p, _tRotatedRect& b) const
{
    const double cx = ((b.p[2].x - b.p[3].x) / 2 + b.p[3].x + (b.p[1].x - b.p[0].x) / 2 + b.p[0].x) / 2;
    const double cy = ((b.p[2].y - b.p[1].y) / 2 + b.p[1].y + (b.p[3].y - b.p[0].y) / 2 + b.p[0].y) / 2;
    static const int grabbed[4] = {0, 3, 1, 2}; // corner of modes 5, 6, 7, 8
    const auto& G = b.p[grabbed[cropMode - 5]];
    // Measured from the corner's present direction, not from the anchor, so the corner keeps to
    // the pointer over many steps. G refers into b, so this has to precede the loop that rewrites
    // the corners.
    double delta = angleOf(p.x - cx, p.y - cy) - angleOf(G.x - cx, G.y - cy);
    // A step across the zero direction is a small turn, not nearly a whole
    // one the other way.
    if (delta > kPi) delta -= 2 * kPi;
    if (delta <= -kPi) delta += 2 * kPi;
    const double a = angleOf(b.p[1].x - b.p[0].x, b.p[1].y - b.p[0].y);
    double turned = std::fmod(a + delta, 2 * kPi);
    if (turned < 0) turned += 2 * kPi;
    // A turn that would end in the gap stops at its edge: a band at 300 degrees turned by -20
    // would reach 280; if that lies in the gap, delta becomes -7.5 and the band stops at 292.5.
    if (turned > kTurnLimit && turned < kUpperTurn) delta = delta <= 0 ? kUpperTurn - a : kTurnLimit - a;
    const double c = std::cos(delta), s = std::sin(delta);
    for (auto& q : b.p) {
        const double vx = q.x - cx, vy = q.y - cy;
        q.x = cx + vx * c - vy * s;
        q.y = cy + vx * s + vy * c;
    }
}

void CropMouseHandler::release(int, int, _trect&, int, int button)
{
    // The moves have already written the band in place, so ending the drag only resets its state.
    if (button != 1) return;
    view->dragAnchorX = view->dragAnchorY = kNoAnchor;
    cropMode = 0;
}

} // namespace kvl
