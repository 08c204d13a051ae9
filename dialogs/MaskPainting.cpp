// The mask editor's input: the painting rules of the mouse on both canvases,
// the wheel zoom and the panels' keys (see MaskDialog.h).
#include "dialogs/MaskDialog.h"

#include "core/PanoImage.h"
#include "dialogs/MaskRenderer.h"
#include "dialogs/ScrollCanvasWidget.h"
#include "ui_MaskDialog.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

using namespace kvl;

namespace {

// One zoom step per this much wheel delta.
constexpr int kWheelStep = 120;
// An Alt drag across the whole canvas width changes the brush size slider
// by this much.
constexpr int kSizeDragSpan = 200;

// The event's position rounded to whole canvas pixels, halves upward.
QPoint canvasPoint(const QMouseEvent* event)
{
    const QPointF p = event->localPos();
    // Floor, not a plain cast, because a drag can go left of or above the canvas: -1.2 gives -1,
    // where a cast of -0.7 would give 0.
    return QPoint(int(std::floor(p.x() + 0.5)), int(std::floor(p.y() + 0.5)));
}

} // namespace

// Starts a stroke, a polyline segment or a brush size drag. It leaves its state in the renderer's
// lastPoint (image coordinates) and sizeDragAnchor (canvas pixels), from which mouseMoved
// continues until mouseReleased clears them.
void MaskDialog::mousePressed(MaskPanel& panel, QMouseEvent* event)
{
    MaskRenderer* r = panel.renderer;
    panel.canvasWidget->viewport()->setCursor(Qt::BlankCursor);
    if (event->button() != Qt::LeftButton && event->button() != Qt::RightButton) return;
    const QPoint pos = canvasPoint(event);
    const bool set = event->button() == Qt::LeftButton;
    const Qt::KeyboardModifiers mods = event->modifiers();
    _tpointd at;
    r->getImgPos(pos.x(), pos.y(), at);
    // kNoPosition in x means there is no earlier point. Three Shift-clicks at A, B and C therefore
    // give a dab at A, then the lines A-B and B-C.
    if (!(mods & Qt::ShiftModifier) || r->lastPoint.x <= kNoPosition) {
        r->lastPoint = {kNoPosition, kNoPosition};
        if (panel.editCopy) {
            r->lastPoint = at;
            // With Alt the press leaves no dab, but its point is stored all the same, so if Alt is
            // let go during the drag the line starts here.
            if (!(mods & Qt::AltModifier)) r->brush->applyBrush(panel.editCopy, int(at.x), int(at.y), set);
        }
    } else if (panel.editCopy) {
        // Successive Shift-clicks draw a connected polyline.
        r->brush->applyLine(panel.editCopy, r->lastPoint.x, r->lastPoint.y, at.x, at.y, set);
        r->lastPoint = at;
    }
    if (mods & Qt::AltModifier) {
        r->sizeDragAnchor = {pos.x(), pos.y()};
        r->sizeDragValue = ui->brushSizeBar->value();
    }
    repaintPanel(panel);
}

// Handles both hovering and dragging: the brush outline and the cross follow the pointer even when
// no button is held.
void MaskDialog::mouseMoved(MaskPanel& panel, QMouseEvent* event)
{
    MaskRenderer* r = panel.renderer;
    QWidget* view = panel.canvasWidget->viewport();
    if (!panel.editCopy) {
        view->setCursor(Qt::ArrowCursor);
        return;
    }
    view->setCursor(Qt::BlankCursor);
    const QPoint pos = canvasPoint(event);
    const Qt::KeyboardModifiers mods = event->modifiers();
    const Qt::MouseButtons held = event->buttons();
    // The Alt test comes first, so resizing the brush with the left button does not paint as well.
    if ((mods & Qt::AltModifier) && (held & Qt::LeftButton) && r->sizeDragAnchor.x > int(kNoPosition)) {
        // Measured from the press, not from the previous move, so rounding does not add up. On a
        // canvas 800 wide, 40 pixels to the right give 40 * 200 / 800 = 10, which takes a slider
        // pressed at 30 to 40; less than 4 pixels give 0.
        const int d = (pos.x() - r->sizeDragAnchor.x) * kSizeDragSpan / std::max(1, view->width());
        if (d != 0)
            ui->brushSizeBar->setValue(std::clamp(r->sizeDragValue + d, 1, ui->brushSizeBar->maximum()));
    } else if (!(mods & Qt::ShiftModifier) && (held & (Qt::LeftButton | Qt::RightButton)) &&
               r->lastPoint.x > kNoPosition) {
        _tpointd at;
        r->getImgPos(pos.x(), pos.y(), at);
        // A line from the last point, not a single dab, closes the gaps between the move events of
        // a fast drag. With both buttons held the left one decides.
        r->brush->applyLine(panel.editCopy, r->lastPoint.x, r->lastPoint.y, at.x, at.y,
                            (held & Qt::LeftButton) != 0);
        r->lastPoint = at;
    }
    MaskPanel& other = otherOf(panel);
    r->outline = {double(pos.x()), double(pos.y())};
    // The pointer is over one canvas at a time, so the other panel gives up its outline.
    other.renderer->outline = {kNoPosition, kNoPosition};
    view->update();
    if (shared()) {
        _tpointd at;
        // The position goes through image coordinates because each renderer has its own mapping
        // between canvas and image.
        r->getImgPos(pos.x(), pos.y(), at);
        tpoint there;
        other.renderer->getWinPos(at.x, at.y, there);
        other.renderer->cross = {double(there.x), double(there.y)};
        if (other.left || ui->rightPanel->isVisible()) other.canvasWidget->viewport()->update();
    }
}

// Runs for any button: if two are held, releasing one without Shift ends the stroke, and the other
// paints again only after a new press.
void MaskDialog::mouseReleased(MaskPanel& panel, QMouseEvent* event)
{
    MaskRenderer* r = panel.renderer;
    // A later Shift-click continues from here only while Shift is held.
    if (!(event->modifiers() & Qt::ShiftModifier)) r->lastPoint = {kNoPosition, kNoPosition};
    r->sizeDragAnchor = {int(kNoPosition), int(kNoPosition)};
    r->sizeDragValue = int(kNoPosition);
}

void MaskDialog::pointerLeft(MaskPanel& panel)
{
    QWidget* view = panel.canvasWidget->viewport();
    view->setCursor(Qt::ArrowCursor);
    // A Leave event carries no position, so the cursor is asked; the result can lie outside the
    // viewport.
    const QPoint pos = view->mapFromGlobal(QCursor::pos());
    MaskPanel& other = otherOf(panel);
    panel.renderer->outline = {double(pos.x()), double(pos.y())};
    other.renderer->outline = {kNoPosition, kNoPosition};
    panel.renderer->cross = {kNoPosition, kNoPosition};
    other.renderer->cross = {kNoPosition, kNoPosition};
    repaintPanel(panel);
}

void MaskDialog::maskDlgKeyPressed(QKeyEvent* event, bool right)
{
    MaskPanel& panel = right ? rightPanel : leftPanel;
    QTableWidget* row = right ? ui->rightImgRow : ui->leftImgRow;
    // Holding a key down must not repeat copy, paste or delete; the arrow keys below do repeat, to
    // run through the images.
    if (!event->isAutoRepeat()) {
        if (event->matches(QKeySequence::Copy)) return copyMask(panel);
        if (event->matches(QKeySequence::Paste)) return pasteMask(panel);
        if (event->matches(QKeySequence::Delete)) return deleteMask(panel);
    }
    // Without a current cell this is -1: Right then goes to column 0 if there is one, and Left
    // does nothing.
    const int current = row->currentColumn();
    if (event->key() == Qt::Key_Right && current + 1 < row->columnCount())
        row->setCurrentCell(0, current + 1);
    else if (event->key() == Qt::Key_Left && current > 0)
        row->setCurrentCell(0, current - 1);
}

bool MaskDialog::eventFilter(QObject* watched, QEvent* event)
{
    MaskPanel* panel = nullptr;
    if (watched == ui->leftImgPanel->viewport())
        panel = &leftPanel;
    else if (watched == ui->rightImgPanel->viewport())
        panel = &rightPanel;
    // Mouse events are only observed here: returning false lets the viewport handle them too.
    if (panel) {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
            mousePressed(*panel, static_cast<QMouseEvent*>(event));
            break;
        case QEvent::MouseMove:
            mouseMoved(*panel, static_cast<QMouseEvent*>(event));
            break;
        case QEvent::MouseButtonRelease:
            mouseReleased(*panel, static_cast<QMouseEvent*>(event));
            break;
        case QEvent::Leave:
            pointerLeft(*panel);
            break;
        case QEvent::Resize:
            UpdateZoom();
            break;
        case QEvent::Wheel: {
            auto* wheel = static_cast<QWheelEvent*>(event);
            // No zooming while a stroke or size drag is under way; the event goes on to the
            // canvas.
            if (wheel->buttons() & (Qt::LeftButton | Qt::RightButton)) break;
            wheelAccumulator += wheel->angleDelta().y();
            // Small deltas are collected until they make a step, eight of 15 for example.
            // Returning true keeps the canvas from scrolling meanwhile.
            if (wheelAccumulator > -kWheelStep && wheelAccumulator < kWheelStep) return true;
            if (wheelAccumulator >= kWheelStep) {
                if (zoomStep > 1) --zoomStep;
            } else if (zoomStep < 30) {
                ++zoomStep;
            }
            // The remainder is dropped, so a single event of 360 still moves zoomStep by one,
            // within 1 to 30.
            wheelAccumulator = 0;
            fitFlag = false;
            UpdateZoom();
            ui->leftImgPanel->viewport()->update();
            ui->rightImgPanel->viewport()->update();
            return true;
        }
        default:
            break;
        }
        return false;
    }
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (watched == ui->leftPanel || watched == ui->rightPanel) {
            // The surrounding panels pass on every key, the canvases just Left and Right.
            maskDlgKeyPressed(key, watched == ui->rightPanel);
        } else if ((watched == ui->leftImgPanel || watched == ui->rightImgPanel) &&
                   (key->key() == Qt::Key_Left || key->key() == Qt::Key_Right)) {
            maskDlgKeyPressed(key, watched == ui->rightImgPanel);
        }
    }
    return QDialog::eventFilter(watched, event);
}
