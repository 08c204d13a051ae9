/*
 * Turns the selected overlap's blend band into two percent sliders and back, and switches the
 * blend method for the whole row. A slider move goes through storeBand, which writes the zone into
 * the overlap and restarts blendTimer; blendTimerUpdate then blends the strip and repaints its
 * part of the canvas. flushPendingBlend does that work early, but only while the timer is running.
 * The updating flag stops formUpdate's slider changes from being stored, while showMethod blocks
 * the combo box's signals instead.
 */
#include "toolbox/ToolboxBlend.h"

#include "core/PanoImage.h"
#include "docview/DisplayProps.h"
#include "docview/MDIChildWin.h"
#include "docview/PanoScrollCanvas.h"
#include "docview/PanoramaEditorHelper.h"
#include "docview/ViewParts.h"
#include "project/PanoramaProject.h"
#include "singlerow/Overlap.h"
#include "singlerow/PanoramaSingleRow.h"
#include "toolbox/ToolboxDialog.h"
#include "toolbox/ToolboxWindowHost.h"

#include <QApplication>
#include <QMessageBox>
#include <QSignalBlocker>
#include <QTimer>

#include <algorithm>
#include <cmath>

using namespace kvl;
using singlerow::Overlap;

namespace {

// Percent of a whole, rounded to the nearest integer with halves up.
int percentOf(int part, int whole) { return int(std::floor(part * 100.0 / whole + 0.5)); }

} // namespace

ToolboxBlend::ToolboxBlend(ToolboxDialog* owner) : ToolboxBase(owner)
{
    page = new QWidget(owner);
    ui.setupUi(page);
    page->hide();
    blendTimer = new QTimer(this);
    // The timer is not single-shot, so blendTimerUpdate has to stop it or the strip would be
    // blended again at every interval.
    blendTimer->setInterval(kReblendDelayMs);
    blendTimer->setTimerType(Qt::PreciseTimer);
    connect(ui.blendMultibandBox, qOverload<int>(&QComboBox::currentIndexChanged), this,
            &ToolboxBlend::blendMultibandBoxIndexChanged);
    connect(ui.blendWidthBar, &QSlider::valueChanged, this, &ToolboxBlend::blendWidthBarValueChanged);
    connect(ui.blendPosBar, &QSlider::valueChanged, this, &ToolboxBlend::blendPosBarValueChanged);
    connect(blendTimer, &QTimer::timeout, this, &ToolboxBlend::blendTimerUpdate);
}

ToolboxBlend::~ToolboxBlend()
{
    blendTimer->stop();
    delete blendTimer;
}

// Returns null when there is no window, no single-row editor or no overlap at the selected index,
// so callers need only this one test. A window passed in must have a project with an editor.
Overlap* ToolboxBlend::currentOverlap(MDIChildWin* window) const
{
    if (!window) return nullptr;
    singlerow::PanoramaSingleRow* row = window->project->editor->singleRow();
    const int s = window->project->editor->selectedIndex;
    if (!row || s < 0 || s >= int(row->overlaps.size())) return nullptr;
    return row->overlaps[size_t(s)];
}

void ToolboxBlend::showMethod(bool adaptive)
{
    // The index slot does not look at updating: without the blocker, merely showing the method
    // would open its question.
    const QSignalBlocker quiet(ui.blendMultibandBox);
    ui.blendMultibandBox->setCurrentIndex(adaptive ? 1 : 0);
}

void ToolboxBlend::formUpdate(PanoramaProject*)
{
    updating = true;
    MDIChildWin* window = toolbox->activeWindow();
    Overlap* o = currentOverlap(window);
    if (!o) {
        updating = false;
        return;
    }
    const int s = window->project->editor->selectedIndex;
    ui.blendStatus->setText(latin1Format(tr("Bild %d und %d:"), s + 1, rightPhotoNumber(*window->project, s)));
    const int W = o->width;
    // Width is measured against the whole strip, position against the room left beside the band. A
    // strip of 200 columns with the band from 30 to 80 gives 50 / 200 = 25 percent width and 30 /
    // 150 = 20 percent position.
    const int band = o->blendEnd() - o->blendStart();
    if (W <= 0) {
        // Before the strip is laid out there is no band to show or move.
        ui.blendWidthBar->setEnabled(false);
        ui.blendPosBar->setEnabled(false);
        ui.blendWidthBar->setValue(ui.blendWidthBar->minimum());
        ui.blendPosBar->setValue(0);
        ui.blendWidthLabel->setText(QStringLiteral("0"));
        ui.blendPosLabel->setText(QStringLiteral("0"));
    } else {
        ui.blendWidthBar->setEnabled(true);
        // A band as wide as the strip has no room to move, so the position slider is disabled, and
        // the value below is set to 0 to avoid dividing by zero.
        ui.blendPosBar->setEnabled(W > band);
        ui.blendWidthBar->setValue(percentOf(band, W));
        ui.blendPosBar->setValue(W - band == 0 ? 0 : percentOf(o->blendStart(), W - band));
        ui.blendWidthLabel->setText(QString::number(ui.blendWidthBar->value()));
        ui.blendPosLabel->setText(QString::number(ui.blendPosBar->value()));
    }
    showMethod(window->project->options.adaptiveBlending);
    updating = false;
}

// Reverses the position percentage of formUpdate: with W = 200, w = 50 and q = 20 the start is 150
// * 20 / 100 = 30 and the zone 30 to 80. Callers have already made sure that the strip has a
// width.
void ToolboxBlend::storeBand(Overlap* o, int w, int q)
{
    const int W = o->width;
    const int start = int((W - w) * q / 100.0 + 0.5);
    o->setBlendZone(start, std::min(W, start + w));
    blendTimer->stop();
    blendTimer->start();
}

void ToolboxBlend::blendWidthBarValueChanged(int)
{
    if (updating) return;
    const int p = ui.blendWidthBar->value();
    ui.blendWidthLabel->setText(QString::number(p));
    Overlap* o = currentOverlap(toolbox->activeWindow());
    if (!o || o->width <= 0) return;
    const int W = o->width;
    int w = int(W * p / 100.0 + 0.5);
    // The band keeps at least one column: 1 percent of 40 columns rounds to 0 and becomes 1.
    if (w == 0) w = 1;
    ui.blendPosBar->setEnabled(W > w);
    // The position percentage stays as it is, so a new width also moves the band's start.
    storeBand(o, std::min(w, W), ui.blendPosBar->value());
}

void ToolboxBlend::blendPosBarValueChanged(int)
{
    if (updating) return;
    const int q = ui.blendPosBar->value();
    ui.blendPosLabel->setText(QString::number(q));
    Overlap* o = currentOverlap(toolbox->activeWindow());
    if (!o || o->width <= 0) return;
    // The width is taken from the overlap in columns, not from the width slider, so moving the
    // band does not change its width by rounding.
    const int w = o->blendEnd() - o->blendStart();
    storeBand(o, w == 0 ? 1 : w, q);
}

void ToolboxBlend::flushPendingBlend()
{
    if (blendTimer->isActive()) blendTimerUpdate();
}

// The overlap is looked up now, not remembered from the edit, so a flush reaches the edited strip
// only while that overlap is still selected.
void ToolboxBlend::blendTimerUpdate()
{
    blendTimer->stop();
    MDIChildWin* window = toolbox->activeWindow();
    Overlap* o = currentOverlap(window);
    if (!o) return;
    const auto& images = window->project->document->images;
    const int s = window->project->editor->selectedIndex;
    const PanoImage* L = images[size_t(s)]->workImage;
    const PanoImage* R = s + 1 < int(images.size()) ? images[size_t(s) + 1]->workImage : nullptr;
    if (!L || !R) return;

    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Without blend buffers there is nothing to blend here; the zone already stored in the overlap
    // stays, and the views are still told to refresh.
    if (o->hasBlendBuffers()) o->manual_overlap_blend();
    if (window->renderer) window->renderer->setInvalid();
    window->notifyHost(MDIChildWin::kOverviewEvent);
    QApplication::restoreOverrideCursor();

    if (!window->view || !window->canvas) return;
    const int z = window->view->zoom;
    const int sx = window->view->scrollPosition(true), sy = window->view->scrollPosition(false);
    // The rectangle spans the overlap's columns and the rows both photos share, zoomed and then
    // shifted by the scroll position. With tops at 0 and 20 and heights of 600 each, the shared
    // rows are 20 to 600 before zooming.
    const int left = zoomToWindow(R->srState.placeX, z) - sx;
    const int right = zoomToWindow(R->srState.placeX + R->srState.overlapX, z) - sx;
    const int top = zoomToWindow(std::max(L->srState.placeY, R->srState.placeY), z) - sy;
    const int bottom =
        zoomToWindow(std::min(L->srState.placeY + L->height, R->srState.placeY + R->height), z) - sy;
    // The frame's lines are drawn smoothed, half a pixel over the overlap's
    // edges: the margin repaints those halves of the old frame too.
    const int margin = 4;
    if (bottom > 1 || right > 0)
        window->canvas->viewport()->repaint(left - margin, top - margin, right - left + 1 + 2 * margin,
                                            bottom - top + 2 * margin);
}

void ToolboxBlend::blendMultibandBoxIndexChanged(int)
{
    MDIChildWin* window = toolbox->activeWindow();
    if (!window) return;
    PanoramaProject* project = window->project;
    const auto answer = QMessageBox::question(
        page, tr("Hinweis"), tr("Soll das Überblend-Verfahren für alle Bildüberlappungen geändert werden?"),
        QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes);
    if (answer != QMessageBox::Yes) {
        // The combo box already shows the new choice, so a refusal puts the stored method back.
        showMethod(project->options.adaptiveBlending);
        return;
    }
    // Stored before the row is looked up, so the choice is kept even when there is no single-row
    // editor to blend with.
    project->options.adaptiveBlending = ui.blendMultibandBox->currentIndex() == 1;
    singlerow::PanoramaSingleRow* row = project->editor->singleRow();
    if (!row) return;
    ToolboxWindowHost* host = toolbox->windowHost();
    // No return may come between this and closeBusy, or the busy display would stay open.
    if (host) host->showBusy();
    PanoImage* first = project->document->images.empty() ? nullptr : project->document->images[0]->workImage;
    if (first && first->hasMemory()) first->freeMemory();
    // The option must already be set at this point, so that work done from here on sees the new
    // method.
    row->overlapListAccess()->restoreBlended(false);
    row->overlapListAccess()->restoreBlendedOverlap(project->editor->selectedIndex);
    if (window->renderer) window->renderer->setInvalid();
    window->notifyHost(MDIChildWin::kOverviewEvent);
    if (host) host->closeBusy();
    if (window->canvas) window->canvas->viewport()->repaint();
}
