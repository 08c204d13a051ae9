// What the document canvas hands its input and its paints to: the current
// mouse tool of the window's edit mode (ViewTool) and the renderer of the
// flat view (ViewRenderer). The mouse tools and the preview renderer
// implement them; the window owns the current one of each. Positions are
// canvas pixels; a tool writes the window area it changed into dirty (right
// and bottom exclusive), which the canvas repaints at once. GUI thread only.
#pragma once

#include "core/Point.h"
#include "core/Rect.h"

#include <QRect>

class QImage;

namespace kvl {

class DisplayProps;
class PanoramaBase;
class TooltipWindow;

class ViewTool {
public:
    virtual ~ViewTool() = default;
    // flags: 1 Shift, 2 Ctrl, 4 left button held, 8 right button held;
    // button: 1 left, 2 right, 0 other.
    virtual void ButtonDown(int x, int y, _trect& dirty, int flags, int button) = 0;
    virtual void ButtonUp(int x, int y, _trect& dirty, int flags, int button) = 0;
    virtual void ButtonDblClick(int x, int y, _trect& dirty) = 0;
    virtual void MouseMove(int x, int y, _trect& dirty, int flags) = 0;
    // delta in eighths of a degree (120 per notch); flags Shift and Ctrl only.
    virtual void Wheel(int x, int y, _trect& dirty, int flags, int delta) = 0;
    virtual void Deactivate(_trect& dirty) = 0;
    // The view lost the keyboard focus.
    virtual void FocusLost(_trect& dirty) { Deactivate(dirty); }
    virtual void MouseEnter(_trect& dirty) = 0;
    virtual void MouseLeave(_trect& dirty) = 0;
    // The window's edit mode changed.
    virtual void EditMode(int mode) = 0;
};

class ViewRenderer {
public:
    virtual ~ViewRenderer() = default;
    // Draws the part rect of the view into canvas.
    virtual void render(PanoramaBase* panorama, DisplayProps* view, QImage* canvas, QRect rect) = 0;
    // The view's content changed: the next render starts afresh.
    virtual void setInvalid() = 0;
    // The help box is folded (closed) or open; the window keeps the setting.
    virtual bool helpClosed() const = 0;
    virtual void setHelpClosed(bool closed) = 0;
    // What the help box says changed (edit mode, stage): it is written anew
    // on the next paint.
    virtual void helpOutdated() {}
    // The help box the tools toggle; null for a view without one.
    virtual TooltipWindow* helpWindow() { return nullptr; }
    // Line height of the overlay labels (the horizon's), pixels.
    virtual int labelHeight() const { return 0; }
};

} // namespace kvl
