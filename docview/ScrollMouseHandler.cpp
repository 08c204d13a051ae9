/*
 * Scrolls the view by dragging and reports the angles under the mouse. A press stores the mouse
 * plus the scroll position as an anchor in the shared view properties, a move subtracts the mouse
 * from it to get the new scroll positions, and a release clears it. Each move also converts the
 * point to panorama coordinates for the status text.
 */
#include "docview/ScrollMouseHandler.h"

#include "core/PanoImage.h"
#include "docview/DisplayProps.h"
#include "project/PanoramaBase.h"
#include "project/PanoramaOptions.h"
#include "singlerow/PanoramaSingleRow.h"

#include <QObject>

#include <algorithm>
#include <cmath>

namespace kvl {

namespace {

constexpr double kDegrees = 180.0 / 3.14159265358979323846;

} // namespace

void ScrollMouseHandler::press(int x, int y, _trect&, int, int)
{
    view->dragAnchorX = x + scrollPosition(true);
    view->dragAnchorY = y + scrollPosition(false);
}

void ScrollMouseHandler::move(int x, int y, _trect&, int flags)
{
    setCursor(kCursorHand);
    const tpoint p = toPanorama(x, y);
    showStatus(statusAt(p.x, p.y));
    if (flags & 4) {
        setScrollPosition(true, view->dragAnchorX - x);
        setScrollPosition(false, view->dragAnchorY - y);
    }
}

void ScrollMouseHandler::release(int, int, _trect&, int, int)
{
    view->dragAnchorX = kNoAnchor;
    view->dragAnchorY = kNoAnchor;
}

double ScrollMouseHandler::focalPixels(double sectionWidth) const
{
    double f = 0.0;
    if (panorama->options->config.repeatFirst)
        f = sectionWidth != 0.0 ? panorama->width / sectionWidth * kDegrees : 0.0;
    else if (const singlerow::PanoramaSingleRow* row = singleRow())
        f = row->rowFocalPixels();
    // A focal length that is zero, negative or not finite becomes 1, so that statusAt can divide
    // by it.
    return f <= 0.0 || !std::isfinite(f) ? 1.0 : f;
}

QString ScrollMouseHandler::statusAt(int x, int y) const
{
    if (!panorama || panorama->type == panoDocument) return {};
    const int W = panorama->width, H = panorama->height;
    if (!panorama->options || x < 0 || y < 0 || x >= W || y >= H) return QObject::tr("pan: -, tilt: -");
    const singlerow::PanoramaSingleRow* row = singleRow();
    const double S = row ? row->section.panRight - row->section.panLeft : 0.0;
    const double pan = double(x) * S / W;
    const double f = focalPixels(S);
    const _panoconfig& c = panorama->options->config;
    // The distance from the centre row in focal lengths, positive downward: with H 1000,
    // verticalCentre 0.5 and f 1273.24, row 750 gives 0.196, which is 11.25° on a sphere and
    // 11.11° on a cylinder.
    const double d = (double(y) / H - c.verticalCentre) * H / f;
    const double tilt = c.spherical ? d * kDegrees : std::atan(d) * kDegrees;
    return insertNumbers(QObject::tr("pan: %.2f°, tilt: %.2f°"), {pan, tilt}, 2);
}

} // namespace kvl
