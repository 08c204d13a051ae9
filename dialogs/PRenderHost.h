// What draws into a scrolling canvas: the object a ScrollCanvasWidget hands
// its paints and resizes to (a dialog with a preview, or a renderer). It
// draws the visible part into the canvas image and keeps the scroll bars in
// step with the canvas size and its zoom. GUI thread only.
#pragma once

#include <QRect>

class QImage;

class PRenderHost {
public:
    // Draws the visible content into canvas; rect is the region being
    // repainted, in canvas coordinates.
    virtual void renderCanvas(QImage* canvas, QRect rect) = 0;
    // Sets ranges, page steps and values of the scroll bars for the current
    // canvas size and zoom.
    virtual void updateScrollBars() = 0;
};
