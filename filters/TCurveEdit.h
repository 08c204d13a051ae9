// TCurveEdit: the square editor of one tone curve in the tone-curve dialog.
// It draws the histogram, a dashed quarter grid and the curve, and edits the
// curve it is pointed at: freehand (manual mode) or by up to 20 control
// points through a Catmull-Rom spline (curve mode) or straight segments
// (linear mode). It does not own the curve; its table is read by the
// preview's worker, so every write takes the lock the owner hands in.
// GUI thread only; nothing fails (without a curve it is inert).
#pragma once

#include "filters/FilterParams.h"

#include <QImage>
#include <QWidget>

#include <cstdint>

class QMutex;

class TCurveEdit : public QWidget {
    Q_OBJECT
public:
    explicit TCurveEdit(QWidget* parent = nullptr);

    // Points the editor at a curve (null: inert) and its histogram layer
    // (0 the sum of the three channels, 1 red, 2 green, 3 blue).
    void setCurve(kvl::_CurveChannel* c) { curve = c; }
    kvl::_CurveChannel* currentCurve() const { return curve; }
    void setHistogramChannel(int c) { histChannel = c; }
    // Red, green and blue counts, 256 each; filled by the owner.
    int* histogram() { return hist; }
    void setLock(QMutex* lock) { lock_ = lock; }

    // Stores the mode (0 manual, 1 curve, 2 linear) and brings the table in
    // line with it; nothing without a curve.
    void SetMode(int mode);
    int mode() const { return mode_; }
    void UpdateCurves();
    void RenderCurves();
    // Smooths the hand-drawn table (manual mode only).
    void Smooth();

    int activePoint() const { return active; }
    // The hit test at curve coordinates; sets the active point.
    void Set_Active(int x, int y);

    // Largest number of points a press adds.
    static constexpr int kMaxPoints = 20;
    static constexpr int kHitRadius = 8;

signals:
    void changed();

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    QPoint curvePosition(const QPointF& p) const;
    void bringTableInLine();
    void check_delete(int i);
    void check_insert(int x, int y);
    void updateCursor(int x, int y);
    void DrawRaster(QPainter& p);
    void DrawPoints(QPainter& p);

    int mode_ = 0;
    kvl::_CurveChannel* curve = nullptr;
    QRgb curveColour = 0xFF000000u;
    int hist[768] = {};
    int histChannel = 0;
    QImage image;
    QPoint lastPos{-1, -1};
    int active = -1;
    int deleted = -1;
    QMutex* lock_ = nullptr;
};
