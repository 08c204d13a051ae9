/*
 * Sorts a window's mouse events between the help box and the current tool, and supplies the
 * geometry the tools share. Button and move events go to the box first; those it does not take
 * reach press, move or release of the derived tool. Tools convert the pointer with toPanorama,
 * test it with inImage and inOverlap, and change the selection through makeCurrent. The box's
 * pressHeld ties a press on it to the later moves and the release.
 */
#include "docview/BaseMouseHandler.h"

#include "core/CLocale.h"
#include "core/Config.h"
#include "core/HostInterface.h"
#include "core/PanoImage.h"
#include "docview/DisplayProps.h"
#include "docview/MDIChildWin.h"
#include "docview/PanoScrollCanvas.h"
#include "docview/PanoramaEditorHelper.h"
#include "docview/TooltipWindow.h"
#include "project/PanoramaProject.h"
#include "singlerow/PanoramaSingleRow.h"

#include <QAbstractScrollArea>
#include <QGuiApplication>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <string>

namespace kvl {

namespace {

// Status hints are at most this long, characters.
constexpr int kMaxStatusChars = 511;
// Wheel travel of one zoom step (one notch of an ordinary wheel).
constexpr int kWheelStep = 120;
// The grab distance of the crop and blend borders, window pixels.
constexpr double kGrabPixels = 3.0;

} // namespace

// Each number is written with the decimals argument, not the conversion's own precision: "%d von
// %.2f" with 3 and 4.5 and one decimal gives "3.0 von 4.5".
QString insertNumbers(const QString& text, std::initializer_list<double> values, int decimals)
{
    // A printf conversion with its flags, width, precision and length.
    static const QRegularExpression conversion(QStringLiteral("%[-+ #0]*\\d*(?:\\.\\d+)?(?:hh|h|ll|l|L)?[dioufFeEgG]"));
    QString out;
    int from = 0;
    auto value = values.begin();
    QRegularExpressionMatchIterator it = conversion.globalMatch(text);
    while (it.hasNext() && value != values.end()) {
        const QRegularExpressionMatch m = it.next();
        out += text.mid(from, m.capturedStart() - from);
        out += QString::fromStdString(formatC("%.*f", decimals, *value++));
        from = m.capturedEnd();
    }
    out += text.mid(from);
    return out;
}

// --- the help box and the wheel, common to every tool ---

TooltipWindow* BaseMouseHandler::helpBox() const { return renderer ? renderer->helpWindow() : nullptr; }

// The box hangs at the viewport's right edge: 200 wide in a viewport of 800, it takes x from 600
// to 799.
bool BaseMouseHandler::onHelpBox(int x, int y) const
{
    const TooltipWindow* box = helpBox();
    if (!box || !box->shown || !box->scrollArea) return false;
    const int vw = box->scrollArea->viewport()->width();
    return y >= 0 && y < box->boxHeight && x >= vw - box->boxWidth && x < vw;
}

void BaseMouseHandler::ButtonDown(int x, int y, _trect& dirty, int flags, int button)
{
    TooltipWindow* box = helpBox();
    const bool on = onHelpBox(x, y);
    if (on && button == 1) {
        box->pressHeld = true;
        // The setting tells whether the box is open, i.e. not closed after
        // this click.
        globalConfig.overlayTooltip = box->closed;
        box->closed = !box->closed;
        box->rendered = false;
        const int vw = box->scrollArea->viewport()->width();
        dirty = {vw - box->fullWidth, 0, vw, box->fullHeight};
    }
    // A press taken by the box must not reach the tool, or it could also start a drag beneath it.
    if (on && box->pressHeld) return;
    press(x, y, dirty, flags, button);
}

void BaseMouseHandler::MouseMove(int x, int y, _trect& dirty, int flags)
{
    TooltipWindow* box = helpBox();
    // A drag begun outside the box still reaches the tool while crossing it, because the left
    // button is then down and pressHeld is false. A press begun on the box keeps its moves from
    // the tool.
    if (box && ((onHelpBox(x, y) && !(QGuiApplication::mouseButtons() & Qt::LeftButton)) || box->pressHeld)) {
        if (box->shown) setCursor(box->closed ? kCursorWhatsThis : kCursorHand);
        return;
    }
    move(x, y, dirty, flags);
}

void BaseMouseHandler::ButtonUp(int x, int y, _trect& dirty, int flags, int button)
{
    TooltipWindow* box = helpBox();
    // Swallowed wherever the pointer is by now, since the tool never saw the press that belongs to
    // it.
    if (box && box->pressHeld) {
        if (box->shown) box->pressHeld = false;
        return;
    }
    release(x, y, dirty, flags, button);
}

// A zoom step resets the sum, so a single delta of 240 zooms once, not twice. Turning the wheel
// back first uses up what has gathered: 60 and then -60 leave 0.
void BaseMouseHandler::Wheel(int, int, _trect&, int, int delta)
{
    wheelAccum += delta;
    if (wheelAccum >= kWheelStep) {
        wheelAccum = 0;
        if (panoInterface.zoomIn) panoInterface.zoomIn();
    } else if (wheelAccum <= -kWheelStep) {
        wheelAccum = 0;
        if (panoInterface.zoomOut) panoInterface.zoomOut();
    }
}

// --- host services and geometry ---

void BaseMouseHandler::setCursor(int shape) const
{
    if (panoInterface.setCursor) panoInterface.setCursor(window ? window->hostHandle() : nullptr, shape);
}

void BaseMouseHandler::showStatus(const QString& text) const
{
    // The wide string is a temporary that lives until this call returns, so the pointer is good
    // only during the call.
    if (panoInterface.statusText) panoInterface.statusText(text.left(kMaxStatusChars).toStdWString().c_str());
}

int BaseMouseHandler::scrollPosition(bool horizontal) const
{
    return panoInterface.scrollBars && window ? panoInterface.scrollBars(window->hostHandle(), horizontal, 1, 0) : 0;
}

void BaseMouseHandler::setScrollPosition(bool horizontal, int value) const
{
    if (panoInterface.scrollBars && window) panoInterface.scrollBars(window->hostHandle(), horizontal, 0, value);
}

int BaseMouseHandler::zoom() const { return view ? view->zoom : 0; }

// The scroll position counts zoomed pixels, so it is added before the zoom is undone; windowX and
// windowY reverse both steps in the opposite order.
tpoint BaseMouseHandler::toPanorama(int x, int y) const
{
    return {zoomToPanorama(x + scrollPosition(true), zoom()), zoomToPanorama(y + scrollPosition(false), zoom())};
}

int BaseMouseHandler::windowX(int v) const { return zoomToWindow(v, zoom()) - scrollPosition(true); }
int BaseMouseHandler::windowY(int v) const { return zoomToWindow(v, zoom()) - scrollPosition(false); }

// A distanceFactor of 1.25 gives 3.75, rounded to 4 window pixels; converting these keeps the
// reach on screen about the same as the zoom changes.
int BaseMouseHandler::grabDistance() const
{
    return zoomToPanorama(int(std::trunc(kGrabPixels * distanceFactor + 0.5)), zoom());
}

int BaseMouseHandler::current() const
{
    return project && project->editor ? project->editor->selectedIndex : -1;
}

int BaseMouseHandler::imageCount() const { return panorama ? int(panorama->images.size()) : 0; }

singlerow::PanoramaSingleRow* BaseMouseHandler::singleRow() const
{
    return project && project->editor && panorama && panorama->type != panoMultiRow ? project->editor->singleRow()
                                                                                      : nullptr;
}

int BaseMouseHandler::overlapCount() const
{
    const singlerow::PanoramaSingleRow* row = singleRow();
    return row ? int(row->overlaps.size()) : 0;
}

singlerow::Overlap* BaseMouseHandler::overlapAt(int j) const
{
    singlerow::PanoramaSingleRow* row = singleRow();
    return row && j >= 0 && j < int(row->overlaps.size()) ? row->overlaps[size_t(j)] : nullptr;
}

// The overlap begins at the right photo's left edge and covers the rows both photos share: tops at
// 0 and 20 with heights of 600 give 20 to 600. On false, area is left untouched.
bool BaseMouseHandler::overlapArea(int j, _trect& area) const
{
    if (j < 0 || j + 1 >= imageCount()) return false;
    const PanoImage* a = panorama->images[size_t(j)]->workImage;
    const PanoImage* b = panorama->images[size_t(j + 1)]->workImage;
    if (!a || !b) return false;
    area.left = b->srState.placeX;
    area.right = b->srState.placeX + b->srState.overlapX;
    area.top = std::max(a->srState.placeY, b->srState.placeY);
    area.bottom = std::min(a->srState.placeY + a->height, b->srState.placeY + b->height);
    return true;
}

bool BaseMouseHandler::inOverlap(int j, tpoint p) const
{
    _trect r;
    return overlapArea(j, r) && r.left <= p.x && p.x <= r.right && r.top <= p.y && p.y <= r.bottom;
}

bool BaseMouseHandler::inImage(int i, tpoint p) const
{
    if (i < 0 || i >= imageCount()) return false;
    const PanoImage* w = panorama->images[size_t(i)]->workImage;
    if (!w) return false;
    const int x = w->srState.placeX, y = w->srState.placeY;
    return x <= p.x && p.x <= x + w->width && y <= p.y && p.y <= y + w->height;
}

// The index is not written here: the tool box is asked to change it, and without its slot nothing
// happens.
void BaseMouseHandler::makeCurrent(int j)
{
    if (panoInterface.toolboxSetOverlap) panoInterface.toolboxSetOverlap(j, 1, 0);
}

} // namespace kvl
