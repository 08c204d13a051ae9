// THiLoBar: a strip with a low and a high pointer (0 to 255) dragged with
// the mouse, the input and output ranges of the levels dialog. The two
// values are independent (the low may exceed the high). changed() follows
// mouse edits only; the Set operations are silent, so an owner can mirror
// other controls without loops. GUI thread only.
#pragma once

#include <QImage>
#include <QWidget>

class THiLoBar : public QWidget {
    Q_OBJECT
public:
    explicit THiLoBar(QWidget* parent = nullptr);

    int high = 255;
    int low = 0;

    void SetPositionLo(int v);
    void SetPositionHi(int v);
    void SetDown(bool d);
    void Update();
    // The column of a value and the value under a mouse column.
    int columnOf(int v) const;
    int valueAt(double x) const;

    static constexpr int kMargin = 5;
    static constexpr int kGrab = 5; // levels from a pointer that still take it

signals:
    void changed();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void showEvent(QShowEvent*) override {}
    void mouseDoubleClickEvent(QMouseEvent*) override {}

private:
    void PointerPaint(QPainter& p, int value, bool filled);
    void dragTo(int v);

    bool down = true;
    int margin = kMargin;
    int dragging = 0; // 1 the low pointer, 2 the high pointer
    QImage image{10, 10, QImage::Format_RGB32};
};
