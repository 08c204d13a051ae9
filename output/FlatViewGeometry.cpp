/*
 * Computes the numbers behind the flat view: camera angles and scale, preview size, drag steering,
 * zoom steps, size classes and field of view. The two view setters write into the caller's
 * transform and finish with its view scale, which depends on the field of view and output width.
 * The other functions depend on their arguments alone.
 */
#include "output/FlatViewGeometry.h"

#include "render/PanoramaTransform.h"

#include "widgets/Translate.h"

#include <algorithm>
#include <cmath>

namespace flatview {

namespace {

constexpr double kDeg = M_PI / 180.0;
constexpr int kFractionBits = 12;
constexpr double kMinZoom = 1.0;
constexpr double kMaxZoom = 100.0;

// The estimated file sizes and the sides beyond which some formats cannot
// hold an image.
constexpr double kOver1999MiB = 2096103424.0;
constexpr double kOver3999MiB = 4193255424.0;
constexpr int kSideOver30000 = 30000;
constexpr int kSideOver65500 = 65500;

} // namespace

void updateViewScale(kvl::PanoramaTransform& t)
{
    // At least 1, so a width of 0 or 1 cannot divide by zero. With a 90° field of view and a width
    // of 1000, the scale is pixelsPerRadian / 500.
    const int half = std::max(1, t.outWidth / 2);
    t.viewScale = std::tan(t.camera.fov * kDeg / 2.0) * t.pixelsPerRadian / half;
}

void giveView(kvl::PanoramaTransform& t, double pan, double tilt, double fov)
{
    // Pan is limited here, not wrapped: 370 becomes 360, not 10. Callers that turn past the seam
    // use wrapPan first.
    t.camera.yaw = std::clamp(pan, 0.0, 360.0);
    t.camera.fov = std::clamp(fov, t.camera.fovMin, t.camera.fovMax);
    t.camera.pitch = -std::clamp(tilt, -90.0, 90.0);
    t.camera.roll = 0.0;
    updateViewScale(t);
}

void givePlanetView(kvl::PanoramaTransform& t, double pan, double tilt, double zoom)
{
    giveView(t, pan, tilt, t.camera.fov);
    t.planetScale = std::clamp(zoom, kMinZoom, kMaxZoom);
}

QSize previewViewSize(int cw, int ch, int width, int height)
{
    int w = cw - 2, h = ch - 2;
    const double r = double(width) / height;
    // The side that is too long for the target shrinks. A 402 x 302 canvas leaves 400 x 300; for
    // 1600 x 900 the width stays and the height becomes 225.
    if (double(w) / h > r)
        w = int(r * h + 0.5);
    else
        h = int(w / r + 0.5);
    return QSize(w, h);
}

int ratingIndex(double d1, double d2)
{
    // A comparison with NaN is false, so a value that is not a number
    // falls through to the last rating.
    if (d1 >= 1.0 && d2 >= 1.0)
        return 0;
    if (d1 >= 1.0 && d2 < 1.0)
        return 1;
    // With d1 = 0.9, a d2 of 0.7 gives rating 2 and a d2 of 0.5 gives 3.
    if (d1 < 1.0 && d2 > 0.6)
        return 2;
    return 3;
}

const char* ratingText(int index)
{
    // The macro only marks the texts for translation, so callers receive the German source text.
    static const char* const texts[] = {QT_TRANSLATE_NOOP("QObject", "Sehr gut"), QT_TRANSLATE_NOOP("QObject", "Gut"),
                                        QT_TRANSLATE_NOOP("QObject", "Ausreichend (leicht interpoliert)"),
                                        QT_TRANSLATE_NOOP("QObject", "Schlecht (stark interpoliert bzw. vergrößert)")};
    return texts[std::clamp(index, 0, 3)];
}

PanDirection panDirection(int dx, int dy)
{
    // An offset counts as horizontal or vertical when one part is over four times the other. (100,
    // 20) is Right, (100, 30) is RightDown and (5, 30) is Down; (0, 0) also ends at Down.
    if (dy >= 0) {
        if (4 * dy < dx)
            return PanDirection::Right;
        if (4 * dy < -dx)
            return PanDirection::Left;
        if (4 * dx > dy)
            return PanDirection::RightDown;
        if (-4 * dx > dy)
            return PanDirection::LeftDown;
        return PanDirection::Down;
    }
    if (-4 * dy < dx)
        return PanDirection::Right;
    if (-4 * dy < -dx)
        return PanDirection::Left;
    if (4 * dx > -dy)
        return PanDirection::RightUp;
    if (-4 * dx > -dy)
        return PanDirection::LeftUp;
    return PanDirection::Up;
}

double panDelta(int d, double hfov, double milliseconds)
{
    // An offset of 50 at 90° over 40 ms gives 0.5 * 45 * 0.04 = 0.9°.
    const int offset = std::clamp(d, -kMaxPanOffset, kMaxPanOffset);
    return offset / 100.0 * (hfov / 2.0) * milliseconds / 1000.0;
}

double wrapPan(double pan)
{
    while (pan < 0.0)
        pan += 360.0;
    while (pan >= 360.0)
        pan -= 360.0;
    return pan;
}

int zoomStepSize(int zoomStep)
{
    const int one = 1 << kFractionBits;
    if (zoomStep > 0)
        return (zoomStep + 1) * one;
    // Step 1 gives 8192, two source pixels per view pixel; step -1 gives 2048, and step -2 gives
    // 1365, rounded down from a third.
    if (zoomStep < 0)
        return one / (1 - zoomStep);
    return one;
}

QString zoomLabelText(int zoomStep)
{
    if (zoomStep > 0)
        return qo("Ansicht: 1:%d").replace(QLatin1String("%d"), QString::number(zoomStep + 1));
    return qo("Ansicht: %d:1").replace(QLatin1String("%d"), QString::number(1 - zoomStep));
}

SaveSizeFlags saveSizeFlags(int width, int height, int bytesPerPixel)
{
    // Four and eight bytes per pixel include alpha, which is left out. The product is formed in
    // double because 30000 x 25000 x 3 = 2.25 billion exceeds an int; it sets only the first size
    // flag.
    const int bytes = bytesPerPixel == 4 ? 3 : bytesPerPixel == 8 ? 6 : bytesPerPixel;
    const double estimate = double(width) * height * bytes;
    const int side = std::max(width, height);
    return {estimate > kOver1999MiB, estimate > kOver3999MiB, side > kSideOver30000, side > kSideOver65500};
}

double verticalFov(int width, int height, double hfov)
{
    // For 1600 x 900 at 90° the tangent is 450 / 800, which gives about 58.7°.
    const int halfW = std::max(1, width / 2);
    return 2.0 * std::atan((height / 2) * std::tan(hfov * kDeg / 2.0) / halfW) / kDeg;
}

} // namespace flatview
