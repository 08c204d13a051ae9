// The blend and crop tools on a real stitch of sample photos in a shown
// window: a moved blend border blends the overlap again into the photos on
// release, and a corner drag turns the crop band, which the view draws.
// With ZENTREL_SCREENSHOT_DIR set (run under a real X server, e.g.
//   xvfb-run -a -s "-screen 0 1920x1080x24" env QT_QPA_PLATFORM=xcb \
//     ZENTREL_SCREENSHOT_DIR=/tmp/shots build/bin/docview_MouseToolsStitchTest)
// the turned band is written there as a PNG file to be looked at.
#include "StitchedRowWindow.h"

#include "core/PathUtils.h"
#include "docview/BlendMouseHandler.h"
#include "docview/CropMouseHandler.h"
#include "../singlerow/StreamPoolEnvironment.h"

#include <QDir>
#include <QTest>

#include <cmath>
#include <cstring>

using namespace kvl;
using namespace tooltest;

namespace {

const auto* const poolEnvironment = ::testing::AddGlobalTestEnvironment(new StreamPoolEnvironment);

class StitchedRow : public StitchedRowWindow {
protected:
    // Window pixels of a panorama point at the current zoom and scroll.
    QPoint toWindow(int x, int y) const
    {
        return {zoomToWindow(x, view()->zoom) - w->canvas->horizontalScrollBar()->value(),
                zoomToWindow(y, view()->zoom) - w->canvas->verticalScrollBar()->value()};
    }
    // The overlap strip of photos k and k + 1 as both photos hold it.
    std::vector<uint8_t> overlapPixels(int k)
    {
        std::vector<uint8_t> out;
        for (int i : {k, k + 1}) {
            const PanoImage* p = image(i);
            for (int y = 0; y < p->height; ++y) {
                const uint8_t* line = p->line(y);
                out.insert(out.end(), line, line + size_t(p->width) * size_t(p->bytesPerPixel));
            }
        }
        return out;
    }
};

TEST_F(StitchedRow, AMovedBlendBorderBlendsTheOverlapAgainOnRelease)
{
    editor()->enterEditMode(kEditBlending, 0);
    w->EditMode(kEditBlending);
    ASSERT_NE(tool<BlendMouseHandler>(), nullptr);
    singlerow::Overlap* o = row()->overlaps[0];
    ASSERT_TRUE(o->hasBlendBuffers());
    ASSERT_GT(o->blendEnd() - o->blendStart(), 8);
    const int start = o->blendStart(), end = o->blendEnd();
    const int bx = image(1)->srState.placeX;
    const int top = std::max(image(0)->srState.placeY, image(1)->srState.placeY);
    const std::vector<uint8_t> before = overlapPixels(0);
    hostLog.thumbnails = 0;

    // The left border to the middle of the zone.
    const QPoint from = toWindow(bx + start, top + 20), to = toWindow(bx + (start + end) / 2, top + 20);
    press(from);
    ASSERT_TRUE(tool<BlendMouseHandler>()->grabLeft);
    drag((from + to) / 2);
    drag(to);
    EXPECT_EQ(o->blendStart(), zoomToPanorama(to.x() + w->canvas->horizontalScrollBar()->value(), view()->zoom) - bx);
    EXPECT_EQ(overlapPixels(0), before); // nothing written while dragging
    release(to);
    EXPECT_EQ(hostLog.thumbnails, 1);
    EXPECT_TRUE(hostLog.waitCursorAtThumbnail);
    EXPECT_NE(overlapPixels(0), before);
    EXPECT_EQ(o->blendEnd(), end);
}

TEST_F(StitchedRow, ACornerDragTurnsTheCropBand)
{
    editor()->enterEditMode(kEditCrop, 0);
    w->EditMode(kEditCrop);
    w->ZoomFullView();
    ASSERT_NE(tool<CropMouseHandler>(), nullptr);
    const _tRotatedRect band = row()->cropQuad;
    ASSERT_TRUE(row()->cropSet());
    const double cx = (band.p[0].x + band.p[2].x) / 2, cy = (band.p[0].y + band.p[2].y) / 2;
    const auto corner = [&](double px, double py) { return toWindow(int(std::lround(px)), int(std::lround(py))); };

    // The top-right corner around the centre by 12 degrees, in steps.
    press(corner(band.p[1].x, band.p[1].y));
    ASSERT_EQ(tool<CropMouseHandler>()->cropMode, 7);
    const double r = std::hypot(band.p[1].x - cx, band.p[1].y - cy);
    const double a0 = std::atan2(band.p[1].y - cy, band.p[1].x - cx);
    for (int k = 1; k <= 12; ++k) {
        const double a = a0 + k * M_PI / 180;
        drag(corner(cx + r * std::cos(a), cy + r * std::sin(a)));
    }
    release(corner(cx, cy));
    const _tRotatedRect& turned = row()->cropQuad;
    const double angle =
        std::atan2(turned.p[1].y - turned.p[0].y, turned.p[1].x - turned.p[0].x) * 180 / M_PI;
    // The mouse lands on whole window pixels: the turn follows it within
    // what a pixel at this zoom is worth.
    EXPECT_NEAR(angle, 12.0, 1.5);

    w->canvas->viewport()->repaint();
    QTest::qWait(50);
    const QPixmap picture = area->grab();
    EXPECT_EQ(picture.size(), area->size());
    const QByteArray dir = qgetenv("ZENTREL_SCREENSHOT_DIR");
    if (!dir.isEmpty()) {
        QDir().mkpath(QString::fromLocal8Bit(dir));
        EXPECT_TRUE(picture.save(QString::fromLocal8Bit(dir) + "/crop-band-turned.png"));
    }
}

} // namespace
