/*
 * Charts the counts into a cached image. Each layer switch redraws that image with Update(), then
 * schedules a paint with update(); the paint only copies it unless the size has changed. New
 * counts therefore stay invisible until the chart is rendered again.
 */
#include "filters/THistogram.h"

#include "filters/BaseHelpers.h"

#include <QPainter>

#include <algorithm>
#include <cstring>

namespace {
constexpr unsigned kCountBytes = 3 * 256 * sizeof(int);
} // namespace

THistogram::THistogram(QWidget* parent) : QWidget(parent), counts_(kvl::talloc(kCountBytes))
{
    setMouseTracking(true);
    // Drawn during the owner's construction, before the image is counted.
    std::memset(counts_, 0, kCountBytes);
}

THistogram::~THistogram() { kvl::tfree(counts_); }

void THistogram::SetRed(bool on)
{
    red = on;
    Update();
    update();
}

void THistogram::SetGreen(bool on)
{
    green = on;
    Update();
    update();
}

void THistogram::SetBlue(bool on)
{
    blue = on;
    Update();
    update();
}

void THistogram::SetGray(bool on)
{
    gray = on;
    Update();
    update();
}

void THistogram::Update()
{
    if (image.size() != size())
        image = QImage(size(), QImage::Format_RGB32);
    const int W = width(), H = height();
    const int W2 = W - 2, H2 = H - 2;
    image.fill(QColor(0x80, 0x80, 0x80));
    const int* R = counts();
    const int* G = R + 256;
    const int* B = R + 512;
    int64_t m = 0;
    // One peak over all three channels, hidden ones included, so switching layers leaves the scale
    // alone. If no count is above zero, m stays 0 and the divisions by it are skipped.
    for (int b = 0; b < 256; ++b)
        m = std::max<int64_t>({m, R[b], G[b], B[b]});
    QPainter p(&image);
    auto bar = [&](int column, int64_t v, QColor colour) {
        v = std::clamp<int64_t>(v, 0, H2);
        p.setPen(colour);
        // A full bar of H - 2 reaches row 1, just below the frame's top line.
        p.drawLine(column, H - 1 - int(v), column, H - 1);
    };
    if (W2 > 0 && gray)
        for (int i = 0; i < W2; ++i) {
            const int b = std::min((256 * i) / W2, 255);
            const int64_t avg = (int64_t(R[b]) + G[b] + B[b]) / 3;
            bar(i + 1, m ? avg * H2 / m : 0, QColor(b, b, b));
        }
    auto layer = [&](const int* C, int which) {
        for (int i = 0; i < W2; ++i) {
            // Columns between two levels blend their counts: at W2 = 512, i = 3 gives u = 1.5,
            // half of C[1] plus half of C[2]. Level 255 has no right neighbour and stands alone.
            const double u = std::min(256.0, 256.0 * i / W2);
            const int k = std::min(int(u), 255);
            int64_t v = 0;
            if (m)
                v = k > 254 ? int64_t(C[k]) * H2 / m
                            : int64_t((C[k] * (k + 1 - u) + C[k + 1] * (u - k)) * H2 / double(m));
            bar(i + 1, v, which == 0 ? QColor(k, 0, 0) : which == 1 ? QColor(0, k, 0) : QColor(0, 0, k));
        }
    };
    // Bars are opaque, so later layers cover earlier ones: blue over green over red over grey.
    if (red)
        layer(R, 0);
    if (green)
        layer(G, 1);
    if (blue)
        layer(B, 2);
    p.setPen(Qt::black);
    p.setBrush(Qt::NoBrush);
    p.drawRect(0, 0, W - 1, H - 1);
}

void THistogram::paintEvent(QPaintEvent*)
{
    if (image.size() != size())
        Update();
    QPainter(this).drawImage(0, 0, image);
}
