// The tool box's OK, Ready and Reset: ending a step, continuing the workflow
// from it, and putting the step back to where it began.
#include "toolbox/ToolboxDialog.h"

#include "align/PanoramaOrientation.h"
#include "core/HostInterface.h"
#include "core/PanoImage.h"
#include "core/VirtualCamera.h"
#include "docview/DisplayProps.h"
#include "docview/MDIChildWin.h"
#include "docview/PanoScrollCanvas.h"
#include "docview/PanoramaEditorHelper.h"
#include "docview/ViewParts.h"
#include "project/InputImage.h"
#include "project/PanoramaProject.h"
#include "singlerow/EngineStart.h"
#include "singlerow/PanoramaSingleRow.h"
#include "toolbox/ToolboxBase.h"
#include "toolbox/ToolboxBlend.h"
#include "toolbox/ToolboxRender.h"
#include "toolbox/ToolboxWindowHost.h"
#include "widgets/PlainMessageBox.h"

#include <QMessageBox>

#include <algorithm>
#include <cmath>

using namespace kvl;

namespace {

constexpr double kRad = 3.141592653589793 / 180.0;
// Crop records keep the corners in 1/256 pixel.
constexpr double kCropUnits = 256.0;
// Projection types the straightening re-projects into.
constexpr tTransformType kCylindrical = tTransformType(2), kSpherical = tTransformType(4);

} // namespace

void ToolboxDialog::on_OkButton_clicked()
{
    // The step belongs to the window it was opened for: while the tool box
    // has the focus the host may see no active project window, and OK still
    // ends that window's step.
    MDIChildWin* window = activeWindow();
    if (!window) window = shownWindow();
    if (!window) {
        QMessageBox::information(this, tr("Hinweis"),
                                 tr("Das Projektfenster dieses Schritts ist nicht mehr geöffnet. Der Schritt wird "
                                    "ohne Änderung geschlossen."),
                                 QMessageBox::Ok);
        hide();
        return;
    }
    PanoramaProject* project = window->project;
    PanoramaEditorHelper* editor = project->editor;
    if (editor->editMode == kEditHorizon)
        if (ToolboxBase* lens = lensPanel()) lens->okClicked(window);
    switch (action) {
    case kToolboxHotspots: {
        _trect dirty{0, 0, 0, 0};
        if (window->tool) window->tool->Deactivate(dirty);
        if (editor->editMode != kEditScroll) leaveEditMode(window);
        repaintCanvas(window);
        break;
    }
    case kToolboxCropImage:
        cropImage(window);
        break;
    case kToolboxRender: {
        // What keeps the render from starting is said, and the panel stays
        // open to mend it.
        QString why = render ? render->whyNotRendered(window) : tr("Diese Funktion ist in dieser Version nicht verfügbar.");
        // An image file whose format cannot hold the output, and a save
        // dialog that did not change that: back to the panel, nothing
        // rendered.
        if (why.isEmpty() && !render->outputWritable(window))
            why = tr("Das gewählte Dateiformat kann ein Panorama dieser Größe nicht aufnehmen. Bitte wählen Sie "
                     "unter „Ausgabe“ eine Bilddatei in einem anderen Format.");
        if (!why.isEmpty()) {
            PlainMessageBox::information(this, tr("Hinweis"), why, QMessageBox::Ok);
            return;
        }
        render->okClicked(window);
        break;
    }
    default:
        break;
    }
    project->state.modified = true;
    hide();
}

void ToolboxDialog::cropImage(MDIChildWin* window)
{
    PanoramaProject* project = window->project;
    PanoramaEditorHelper* editor = project->editor;
    if (host) host->showBusy();
    if (singlerow::PanoramaSingleRow* row = editor->singleRow()) {
        // While one image is cropped it is the row's only image. The
        // rectangle is in working pixels: the working copy is cut by it and
        // the photo as loaded by it scaled to its size.
        InputImage* first = row->images.empty() ? nullptr : row->images[0];
        if (first && singlerow::SingleCrop(first->workImage, first->image, row->cropQuad)) {
            int32_t corners[8];
            for (int k = 0; k < 4; ++k) {
                corners[2 * k] = int32_t(row->cropQuad.p[k].x * kCropUnits);
                corners[2 * k + 1] = int32_t(row->cropQuad.p[k].y * kCropUnits);
            }
            first->history.addCrop(corners);
            PanoramaBase::remakeThumbnail(first);
        }
        row->SizeUpdate();
    }
    if (host) host->closeBusy();
    if (editor->editMode != kEditScroll) leaveEditMode(window);
    if (project->state.stage == kStageImagesLoaded) {
        editor->editMode = kEditSelect;
        editor->selectedIndex = std::min(editor->selectedIndex, int(project->document->images.size()) - 1);
    }
    window->EditMode(kEditSelect);
    if (window->view) window->view->UpdateScrollBars();
    window->UpdateTitle();
    repaintCanvas(window);
    if (host) host->updateControls();
    window->updateImgManagerImage(editor->selectedIndex);
}

bool ToolboxDialog::straightenImported(MDIChildWin* window)
{
    auto* row = window->project->editor->singleRow();
    if (!row || row->images.empty() || !row->images[0]) return false;
    InputImage* image = row->images[0];
    tImageProjection& p = image->projection;
    const double w = row->section.panRight - row->section.panLeft;
    if (p.yaw == w / 2 && p.pitch == 0.0 && p.roll == 0.0) return true;

    if (host) host->showBusy();
    if (panoInterface.statusText) panoInterface.statusText(tr("Projektion anwenden...").toStdWString().c_str());
    const _tFOVSection section = row->section;
    PanoramaOrientation orientation(&row->images, &engineReprojection());
    const bool applied = orientation.applyPanoramaStraightenHorizon(
        image, section, window->project->options.config.spherical ? kSpherical : kCylindrical);
    if (applied) {
        const tP4D origin{0, 0, 0, 1};
        const tmatrix4x4 R = VirtualCamera::getWorldTransform(&origin, (p.yaw - w / 2) * kRad, p.pitch * kRad,
                                                              p.roll * kRad);
        row->horizonMatrix = R * row->horizonMatrix;
        p.yaw = w / 2;
        p.pitch = 0.0;
        p.roll = 0.0;
        window->project->state.flagC = true;
    }
    if (host) host->closeBusy();
    // The message names work in progress: it goes when the work is done.
    if (panoInterface.statusText) panoInterface.statusText(L"");
    return applied;
}

void ToolboxDialog::on_ReadyButton_clicked()
{
    if (currentTool && currentTool == blend) blend->readyClicked();
    MDIChildWin* window = activeWindow();
    if (!window || !host) return;
    if (currentTool && currentTool == horizon && window->project->document->importedPano()) {
        // A panorama whose pixels could not be turned is not stitched as if
        // they had been: the step stays open.
        if (!straightenImported(window)) return;
        if (action == kToolboxStraightenImport) {
            host->stitchPartial();
            host->renderPanorama();
        } else if (action == kToolboxStitchPartial) {
            host->stitchPartial();
        }
        return;
    }
    if (action == kToolboxStitchPartial) host->stitchPartial();
}

void ToolboxDialog::on_ResetButton_clicked()
{
    MDIChildWin* window = activeWindow();
    if (!window) return;
    PanoramaProject* project = window->project;
    PanoramaEditorHelper* editor = project->editor;
    const tPanoEditMode mode = editor->editMode;
    if (mode == kEditCrop) {
        if (render) render->resetClicked(window);
    } else {
        const bool slow = mode == kEditDetails || mode == kEditBlending || mode == kEditGraphics;
        if (slow && host) host->showBusy();
        editor->backup.Restore(mode);
        if (mode == kEditBlending) SetOverlap(editor->selectedIndex, true, kControlNone);
        if (mode == kEditGraphics) editor->selectedIndex = -1;
        if (slow && host) host->closeBusy();
    }
    project->document->SizeUpdate();
    if (window->renderer) window->renderer->setInvalid();
    repaintCanvas(window);
    window->notifyHost(MDIChildWin::kOverviewEvent);
    FormUpdate();
}
