#include "output/RotatePreview.h"

#include "core/PanoImage.h"
#include "filters/CallbackPreview.h"
#include "imageio/ColorManagement.h"
#include "output/RotateDialog.h"

#include <QCoreApplication>
#include <QImage>

#include <algorithm>
#include <cmath>

RotatePreviewValues RotPrevVals;
std::atomic<RotateDialog*> rotDlg{nullptr};
std::atomic<CallbackPreview*> RotateImgPreview{nullptr};

namespace {

// The grid's spacing in preview pixels; the crop line's dash bit.
constexpr int kGridStep = 32;
// Coordinates with this bit set are inverted, giving dashes of four pixels with gaps of four.
constexpr int kDashBit = 4;
// A 16-bit alpha whose high byte is this is no data, as is an 8-bit one.
constexpr uint8_t kNoDataAlpha = 255;

uint32_t invert(uint32_t c) { return c ^ 0x00ffffffu; }

// Source column or row: U x size / E when both have the same sign, else -1
// (a point on the left or top edge counts as outside).
int sourceIndex(double u, double e, int size)
{
    if (u == 0.0 || e == 0.0 || (u > 0.0) != (e > 0.0))
        return -1;
    // Truncates to the nearest lower index. A ratio of 1 or more yields at least size, which the
    // caller rejects.
    return int(u * size / e);
}

} // namespace

// Turns the corners about the image's centre, shifts them to start at 0, shrinks them if they
// don't fit and centres them. With y pointing down, a positive angle turns clockwise. Both preview
// sides must exceed 2 pixels, as 2 is subtracted before dividing.
RotatePlacement placeRotatedImage(int w, int h, int pw, int ph, double a)
{
    RotatePlacement p;
    // Corners run top left, top right, bottom right, bottom left; the mapping below relies on 1
    // and 3 being the neighbours of 0.
    double x[4] = {-w / 2.0, w / 2.0, w / 2.0, -w / 2.0};
    double y[4] = {-h / 2.0, -h / 2.0, h / 2.0, h / 2.0};
    const double c = std::cos(a), s = std::sin(a);
    for (int i = 0; i < 4; ++i) {
        const double rx = x[i] * c - y[i] * s, ry = x[i] * s + y[i] * c;
        x[i] = rx;
        y[i] = ry;
    }
    const double minX = *std::min_element(x, x + 4), minY = *std::min_element(y, y + 4);
    for (int i = 0; i < 4; ++i) {
        x[i] -= minX;
        y[i] -= minY;
    }
    double W = *std::max_element(x, x + 4), H = *std::max_element(y, y + 4);
    // Two pixels per side length are kept for the frame. An unturned 800 x 600 image in a 400 x
    // 360 preview gets 800 / 398, about 2.01, and becomes 398 x 298.5; a smaller image is not
    // enlarged.
    const double scale = std::max(W / (pw - 2), H / (ph - 2));
    if (scale > 1.0) {
        for (int i = 0; i < 4; ++i) {
            x[i] /= scale;
            y[i] /= scale;
        }
        W /= scale;
        H /= scale;
    }
    // Centres one axis and finds its pixel range, high being exclusive. An extent of 298.5 in 360
    // is offset by 30.75 and gives 30 to 329. The limits leave room for the frame at low - 1 and
    // at high.
    auto place = [](double* v, double extent, int side, int& low, int& high) {
        if (side > extent) {
            const double o = (side - extent) / 2.0;
            for (int i = 0; i < 4; ++i)
                v[i] += o;
            low = std::max(1, int(o));
            high = int(o + extent + 0.5);
            if (high >= side)
                high = side - 1;
        } else {
            low = 1;
            high = side - 1;
        }
    };
    place(x, W, pw, p.boxLeft, p.boxRight);
    place(y, H, ph, p.boxTop, p.boxBottom);
    p.mapping = {x[0], y[0], 1.0, x[1] - x[0], y[1] - y[0], 0.0, x[3] - x[0], y[3] - y[0], 0.0};
    for (int i = 0; i < 4; ++i) {
        p.cornerX[size_t(i)] = int(x[i]);
        p.cornerY[size_t(i)] = int(y[i]);
    }
    // After sorting, the two middle values on an axis bound the crop rectangle. The mapping was
    // taken beforehand, because sorting loses which x belongs to which y.
    std::sort(p.cornerX.begin(), p.cornerX.end());
    std::sort(p.cornerY.begin(), p.cornerY.end());
    const long long cropArea =
        (long long)(p.cornerX[2] - p.cornerX[1] + 1) * (long long)(p.cornerY[2] - p.cornerY[1] + 1);
    // A 200 x 200 image turned by 45 degrees fails this: its middle corners nearly coincide,
    // leaving a few pixels against a threshold of about 20000.
    p.cropAvailable = cropArea > (long long)(W * H) / 4 + 1;
    return p;
}

void drawRotateLine(const RotateInputs& in, const RotatePlacement& place, int y, uint32_t* px, int pw)
{
    if (!in.image)
        return;
    const int left = place.boxLeft, right = place.boxRight, top = place.boxTop, bottom = place.boxBottom;
    if (y < top - 1 || y > bottom) {
        std::fill(px, px + pw, in.windowColor);
        return;
    }
    // The upper frame line is shifted one pixel left of the lower one, so the top left corner gets
    // the shadow colour and the bottom right corner the light one.
    if (y == top - 1 || y == bottom) {
        const bool upper = y == top - 1;
        const int from = upper ? left - 1 : left, to = upper ? right - 1 : right;
        for (int x = 0; x < pw; ++x)
            px[x] = x >= from && x <= to ? (upper ? in.shadowColor : in.lightColor) : in.windowColor;
        return;
    }
    for (int x = 0; x < std::min(left, pw); ++x)
        px[x] = x == left - 1 ? in.shadowColor : in.windowColor;
    for (int x = std::max(right, 0); x < pw; ++x)
        px[x] = x == right ? in.lightColor : in.windowColor;

    const kvl::PanoImage& image = *in.image;
    const int w = image.width, h = image.height;
    const double X0 = place.mapping[0], Y0 = place.mapping[1];
    const double dx1 = place.mapping[3], dy1 = place.mapping[4];
    const double dx3 = place.mapping[6], dy3 = place.mapping[7];
    // Cross product of the two edges. With u and v below, u / e is the fraction along the top edge
    // and v / e the fraction down the left edge: halfway across an 800 pixel wide image, 0.5 picks
    // column 400.
    const double e = dy1 * dx3 - dy3 * dx1;
    const bool wide = image.bytesPerPixel == 8;
    const int x1 = std::min(right, pw);
    for (int x = std::max(left, 0); x < x1; ++x) {
        const double u = (y - Y0) * dx3 - (x - X0) * dy3;
        const double v = (x - X0) * dy1 - (y - Y0) * dx1;
        const int col = sourceIndex(u, e, w), row = sourceIndex(v, e, h);
        if (col < 0 || row < 0 || col >= w || row >= h) {
            px[x] = in.backgroundColor;
            continue;
        }
        const uint8_t* s = image.line(row) + size_t(col) * size_t(image.bytesPerPixel);
        uint32_t c;
        // Takes the high byte of each 16-bit sample, which comes second in little-endian order.
        if (wide)
            c = uint32_t(s[1]) | uint32_t(s[3]) << 8 | uint32_t(s[5]) << 16 | uint32_t(s[7]) << 24;
        else
            c = uint32_t(s[0]) | uint32_t(s[1]) << 8 | uint32_t(s[2]) << 16 | uint32_t(s[3]) << 24;
        px[x] = (c >> 24) == kNoDataAlpha ? in.backgroundColor : c;
    }

    const int boxStart = std::max(left, 0);
    if (in.colorManagement && in.colorManagement->displayTransform && kvl::ColorManagement::cmsEnabled &&
        kvl::ColorManagement::displayTransformEnabled && x1 > boxStart) {
        // The QImage wraps the line's own memory, so the transform works on these pixels directly.
        // It runs before the overlays and leaves the frame and the window colour outside the span.
        QImage span(reinterpret_cast<uchar*>(px + boxStart), x1 - boxStart, 1, QImage::Format_RGB32);
        kvl::ColorManagement::applyDisplayTransform(in.colorManagement->displayTransform, &span, 0, 0,
                                                    x1 - boxStart, 1, false);
    }

    const auto& cx = place.cornerX;
    const auto& cy = place.cornerY;
    const bool cropLines = in.crop && in.cropEnabled;
    // An edge that coincides with the image's outer edge cuts nothing off and gets no line, so an
    // unturned image shows none.
    const bool horizontalEdge = cropLines && ((y == cy[1] && cy[0] != cy[1]) || (y == cy[2] && cy[3] != cy[2]));
    for (int x = boxStart; x < x1; ++x) {
        uint32_t c = px[x];
        // Dots fall on odd positions along rows and columns that are multiples of 32, so a
        // crossing such as (32, 32) stays plain.
        if (in.raster && ((y % kGridStep == 0 && (x & 1)) || ((y & 1) && x % kGridStep == 0)))
            c = invert(c);
        if (cropLines) {
            const bool verticalEdge = (x == cx[1] && cx[0] != cx[1]) || (x == cx[2] && cx[3] != cx[2]);
            if ((verticalEdge && (y & kDashBit)) || (horizontalEdge && (x & kDashBit)))
                c = invert(c);
        }
        px[x] = c & 0x00ffffffu;
    }
}

void DoRotateLinePreview(int line, uint8_t* buffer)
{
    // The pass's values are copied under the record's lock: one worker may
    // follow another (the dialog shown again), and the lock is what orders
    // the second after the first.
    RotateInputs in;
    RotatePlacement place;
    {
        std::lock_guard<std::mutex> guard(RotPrevVals.lock);
        in = RotPrevVals.pass;
        place = RotPrevVals.placement;
    }
    drawRotateLine(in, place, line, reinterpret_cast<uint32_t*>(buffer), place.previewWidth);
}

void RotateCallback(int line, uint8_t* buffer)
{
    if (line == 0) {
        RotateInputs in;
        {
            std::lock_guard<std::mutex> guard(RotPrevVals.lock);
            RotPrevVals.pass = RotPrevVals.inputs;
            in = RotPrevVals.pass;
        }
        CallbackPreview* view = RotateImgPreview.load();
        if (!in.image || !view)
            return;
        const QSize size = view->viewSize();
        // Computed outside the lock, so the GUI thread is not held up while it changes an input.
        RotatePlacement place = placeRotatedImage(in.image->width, in.image->height, size.width(), size.height(),
                                                  in.angle);
        place.previewWidth = size.width();
        {
            std::lock_guard<std::mutex> guard(RotPrevVals.lock);
            RotPrevVals.placement = place;
        }
        // postEvent may be called from any thread and takes ownership of the event; customEvent
        // handles it later on the GUI thread.
        if (RotateDialog* dialog = rotDlg.load())
            QCoreApplication::postEvent(dialog, new QEvent(place.cropAvailable ? kCropAvailableEvent
                                                                               : kCropUnavailableEvent));
    }
    DoRotateLinePreview(line, buffer);
}
