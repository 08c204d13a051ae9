// A scroll area whose viewport is a PaintCanvas and whose drawing and
// scrolling are delegated to a PRenderHost set by its owner. Subclasses take
// keys first through keyPressed; the rest reach the scroll bars while
// keysToScrollArea is set. GUI thread only.
#pragma once

#include <QAbstractScrollArea>

class PRenderHost;
class PaintCanvas;

class ScrollCanvasWidget : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit ScrollCanvasWidget(QWidget* parent);

    // Draws and scrolls; null until the owner sets it.
    PRenderHost* host = nullptr;
    PaintCanvas* canvas = nullptr;
    bool keysToScrollArea = true;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    // True when the key was handled; this class takes none.
    virtual bool keyPressed(QKeyEvent* event);

public:
    // The scroll ranges for a picture of width x height pixels shown at
    // 1/scale; without a picture (a side below 1) a 10-pixel content,
    // scrolled home and repainted.
    void setPictureRanges(int width, int height, double scale);
};
