// The graphics page's controls: deleting a layer, switching it between flat
// and projected placement, editing its placement and the last-used menu.
#include "toolbox/ToolboxGraphics.h"

#include "core/Config.h"
#include "core/PathUtils.h"
#include "dialogs/ImageManageWidget.h"
#include "docview/DisplayProps.h"
#include "docview/MDIChildWin.h"
#include "docview/PanoramaEditorHelper.h"
#include "project/InputImage.h"
#include "project/LayerImages.h"
#include "project/PanoramaProject.h"
#include "singlerow/PanoramaSingleRow.h"
#include "toolbox/ToolboxDialog.h"

#include <QFileInfo>
#include <QItemSelectionModel>
#include <QMenu>
#include <QSignalBlocker>

#include <algorithm>
#include <cmath>

using namespace kvl;

namespace {

constexpr double kPi = 3.141592653589793;
constexpr double kRad = kPi / 180.0;
// A projected layer is never wider than this, degrees.
constexpr double kMaxLayerFov = 165.0;

// The cylindrical view's constant for a section from tilt t1 to t2
// (radians): where the horizon lies as a share of the height. False for a
// section with a vertical limit at the horizon or both limits alike: no
// horizon can be placed in it.
bool cylinderHorizon(double t1, double t2, double& a)
{
    const double tan1 = std::tan(t1), tan2 = std::tan(t2);
    if (tan1 == 0.0 || tan2 == tan1) return false;
    a = 1.0 / (1.0 - tan2 / tan1);
    return std::isfinite(a) && a != 0.0;
}

} // namespace

void ToolboxGraphics::delLayerButtonClicked()
{
    MDIChildWin* window = toolbox->activeWindow();
    if (!window) return;
    PanoramaBase* document = window->project->document;
    const int c = window->project->editor->selectedIndex;
    if (document->layers && c >= 0 && c < int(document->layers->layers.size())) {
        auto& layers = document->layers->layers;
        delete layers[size_t(c)].image;
        layers.erase(layers.begin() + c);
    }
    ImageManageWidget* list = window->imgManager;
    if (list && list->isVisible() && list->imageTree->currentIndex().isValid()) {
        // The list's own reactions to a new current row stay quiet: the
        // selection itself is left as it is.
        QItemSelectionModel* model = list->imageTree->selectionModel();
        const QSignalBlocker quiet(model);
        model->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
    }
    window->project->editor->selectedIndex = -1;
    parentFormUpdate();
    redraw();
}

void ToolboxGraphics::graphicsProjBoxIndexChanged(int index)
{
    MDIChildWin* window = toolbox->activeWindow();
    if (updating || !window) return;
    PanoramaBase* document = window->project->document;
    // Only the multi-row views map flat layers in two ways.
    if (document->type != panoMultiRow || !document->layers) return;
    document->layers->setSpherical2D(index == 0);
    document->SizeUpdate();
    if (window->view) window->view->UpdateScrollBars();
    redraw();
    parentFormUpdate();
}

void ToolboxGraphics::graphicsTypeBoxIndexChanged(int index)
{
    MDIChildWin* window = toolbox->activeWindow();
    if (updating || !window) return;
    PanoramaBase* document = window->project->document;
    _LayerImage* layer = currentLayer();
    auto* row = dynamic_cast<singlerow::PanoramaSingleRow*>(document);
    const bool toProjected = index == 1;
    if (document->type == panoDocument || !layer || !layer->image || !row || toProjected == layer->is3D) return;
    // The frame the editor shows placed pictures in; after the render it
    // starts at the crop's left edge, not at pan 0.
    const _tFOVSection s = row->shownSection();
    const double W = s.panRight - s.panLeft;
    const double T1 = s.tiltTop, T2 = s.tiltBottom;
    if (!(W > 0)) return;
    const bool spherical = window->project->options.config.spherical;
    double a = 0.0;
    if (!spherical && !cylinderHorizon(T1 * kRad, T2 * kRad, a)) return;
    tImageProjection& p = layer->image->projection;
    if (toProjected) {
        p.roll = layer->viewAngle / kRad;
        p.fov = std::min(kMaxLayerFov, layer->viewWidth * W);
        const double x = layer->viewX < 0 && W >= 360.0 ? layer->viewX + 1.0 : layer->viewX;
        p.yaw = s.panLeft + W * x;
        if (spherical) {
            p.pitch = -T1 - layer->viewY * (T2 - T1);
        } else {
            const double pitch = std::atan((layer->viewY - a) * std::tan(T1 * kRad) / a);
            p.pitch = std::clamp(pitch, -LayerImages::kMaxLatitude, LayerImages::kMaxLatitude) / kRad;
        }
        layer->is3D = true;
    } else {
        if (spherical && T2 == T1) return;
        layer->viewWidth = p.fov / W;
        layer->viewAngle = p.roll * kRad;
        const double along = p.yaw - s.panLeft;
        layer->viewX = (along < 0 && W * kRad >= 2.0 * kPi ? along + W : along) / W;
        if (spherical) {
            layer->viewY = (-T1 - p.pitch) / (T2 - T1);
        } else {
            const double lo = std::min(-T2, -T1) * kRad, hi = std::max(-T2, -T1) * kRad;
            const double pitch = std::clamp(p.pitch * kRad, lo, hi);
            layer->viewY = std::tan(pitch) * a / std::tan(T1 * kRad) + a;
        }
        layer->is3D = false;
    }
    redraw();
    parentFormUpdate();
}

void ToolboxGraphics::placeFromBox(int which, double value)
{
    if (updating || !toolbox->activeWindow()) return;
    _LayerImage* layer = currentLayer();
    if (!layer) return;
    if (layer->is3D) {
        if (!layer->image) return;
        tImageProjection& p = layer->image->projection;
        (which == 0 ? p.yaw : which == 1 ? p.pitch : p.roll) = value;
    } else if (which == 2) {
        layer->viewAngle = value * kRad;
    } else {
        (which == 0 ? layer->viewX : layer->viewY) = value / 100.0;
    }
    redraw();
}

void ToolboxGraphics::graphicsYawEditValueChanged(double value) { placeFromBox(0, value); }
void ToolboxGraphics::graphicsPitchEditValueChanged(double value) { placeFromBox(1, value); }
void ToolboxGraphics::graphicsRollEditValueChanged(double value) { placeFromBox(2, value); }

void ToolboxGraphics::lastUsedMenu_aboutToShow()
{
    QAction* const actions[4] = {ui.actionLastUsed1, ui.actionLastUsed2, ui.actionLastUsed3, ui.actionLastUsed4};
    for (int k = 0; k < 4; ++k) {
        const QString path = toQString(globalConfig.graphicsLastUsed[k]);
        actions[k]->setText(QFileInfo(path).fileName());
        actions[k]->setData(path);
        actions[k]->setVisible(!actions[k]->text().isEmpty());
    }
}

void ToolboxGraphics::lastUsedClicked()
{
    QAction* const actions[4] = {ui.actionLastUsed1, ui.actionLastUsed2, ui.actionLastUsed3, ui.actionLastUsed4};
    QAction* from = qobject_cast<QAction*>(sender());
    if (!from || std::find(actions, actions + 4, from) == actions + 4) return;
    addLayerFile(from->data().toString().toStdWString());
}
