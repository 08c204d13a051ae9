// TGradientBar: a grey ramp beside the tone-curve editor and under the levels
// histogram, horizontal (black left, white right) or vertical (white top,
// black bottom). At a length of 258 line i shows level i - 1, level for level
// with the curve editor and the histogram. GUI thread only.
#pragma once

#include <QImage>
#include <QWidget>

class TGradientBar : public QWidget {
    Q_OBJECT
public:
    explicit TGradientBar(QWidget* parent = nullptr);

    // 0 horizontal, otherwise vertical; set by the owner after construction.
    int vertical = 0;
    void Update();

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent*) override {}
    void mouseDoubleClickEvent(QMouseEvent*) override {}

private:
    QRgb colours[256];
    QImage image{10, 10, QImage::Format_RGB32};
};
