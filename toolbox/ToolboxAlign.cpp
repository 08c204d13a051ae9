/*
 * Shows the placement of the selected overlap's right image in two spin boxes and writes typed
 * values back into that image's srState. formUpdate fills the boxes from the record; both value
 * slots lead into store, which writes the value and redraws the window. The updating flag keeps
 * the two directions apart: setValue emits valueChanged too, so without it filling the boxes would
 * write clamped values into the record.
 */
#include "toolbox/ToolboxAlign.h"

#include "core/Config.h"
#include "core/PanoImage.h"
#include "docview/DisplayProps.h"
#include "docview/MDIChildWin.h"
#include "docview/PanoScrollCanvas.h"
#include "docview/PanoramaEditorHelper.h"
#include "docview/ViewParts.h"
#include "project/PanoramaProject.h"
#include "singlerow/OverlapPasses.h"
#include "toolbox/ToolboxDialog.h"

#include <algorithm>

using namespace kvl;

namespace {

// The placement records of the images on both sides of the selected
// overlap; false when either is missing.
bool overlapImages(MDIChildWin* window, PanoImage*& left, PanoImage*& right)
{
    // Overlap s lies between images s and s + 1, so the last image starts none: with 4 images s
    // runs from 0 to 2. On false the pointers may be partly set, so callers must test the result.
    const auto& images = window->project->document->images;
    const int s = window->project->editor->selectedIndex;
    if (s < 0 || s + 1 >= int(images.size())) return false;
    left = images[size_t(s)]->workImage;
    right = images[size_t(s) + 1]->workImage;
    return left && right;
}

} // namespace

ToolboxAlign::ToolboxAlign(ToolboxDialog* owner) : ToolboxBase(owner)
{
    page = new QWidget(owner);
    ui.setupUi(page);
    page->hide();
    connect(ui.ovXEdit, qOverload<int>(&QSpinBox::valueChanged), this, &ToolboxAlign::ovXEditValueChanged);
    connect(ui.ovYEdit, qOverload<int>(&QSpinBox::valueChanged), this, &ToolboxAlign::ovYEditValueChanged);
}

void ToolboxAlign::formUpdate(PanoramaProject*)
{
    MDIChildWin* window = toolbox->activeWindow();
    if (!window) return;
    updating = true;
    PanoImage *left = nullptr, *right = nullptr;
    if (!overlapImages(window, left, right)) {
        updating = false;
        return;
    }
    const int s = window->project->editor->selectedIndex;
    ui.ovStatus->setText(latin1Format(tr("Bild %d und %d:"), s + 1, rightPhotoNumber(*window->project, s)));

    const int m = std::min(left->srState.cropLeft + left->width + left->srState.cropRight,
                           right->srState.cropLeft + right->width + right->srState.cropRight);
    const singlerow::OverlapRange range = singlerow::editableOverlaps(m);
    const int d = left->height - right->height;
    // Heights of 600 and 500 with a maxVertOffset of 20 give d = 100 and v = 100, so the vertical
    // range is -100 to 200.
    const int v = std::min(left->height, right->height) * globalConfig.maxVertOffset / 100;

    ui.ovXEdit->setValue(right->srState.overlapX);
    ui.ovYEdit->setValue(right->srState.overlapY);
    // The values set above were still clamped to the previous overlap's range, so they are set
    // again once the new range holds.
    ui.ovXEdit->setRange(range.lowest, range.highest);
    ui.ovYEdit->setRange(std::min(-v, d + v), std::max(-v, d + v));
    // A stored value outside the new range shows clamped; the record keeps
    // it until the user types over it.
    ui.ovXEdit->setValue(right->srState.overlapX);
    ui.ovYEdit->setValue(right->srState.overlapY);
    updating = false;
}

void ToolboxAlign::store(bool horizontal, int value)
{
    if (updating) return;
    MDIChildWin* window = toolbox->activeWindow();
    if (!window) return;
    PanoImage *left = nullptr, *right = nullptr;
    if (!overlapImages(window, left, right)) return;
    (horizontal ? right->srState.overlapX : right->srState.overlapY) = value;
    // Invalidated before the repaint below, which paints at once rather than waiting for the event
    // loop.
    if (window->renderer) window->renderer->setInvalid();
    if (window->view) window->view->UpdateScrollBars();
    window->UpdateTitle();
    if (window->canvas) window->canvas->viewport()->repaint();
}

void ToolboxAlign::ovXEditValueChanged(int value) { store(true, value); }

void ToolboxAlign::ovYEditValueChanged(int value) { store(false, value); }
