// The main window's panorama editing commands: the editors of the tool box
// (presets, image alignment, details, blending, exposure, horizon, inserted
// graphics, hotspots), scaling the rendered panorama, the flat view, the
// reset to the single photos and the geotag. An editor command first ends an
// open tool-box mode and asks before a rendered panorama is discarded, then
// switches the project and its window to the editor's mode.
#include "app/EditTargets.h"
#include "widgets/Translate.h"
#include "app/ZentrelQT.h"
#include "core/Config.h"
#include "core/HostInterface.h"
#include "core/ImageScale.h"
#include "core/PanoImage.h"
#include "core/PathUtils.h"
#include "dialogs/LocationDialog.h"
#include "dialogs/Progress.h"
#include "dialogs/SizeDialog.h"
#include "docview/DisplayProps.h"
#include "docview/MDIChildWin.h"
#include "docview/PanoScrollCanvas.h"
#include "docview/PanoramaEditorHelper.h"
#include "dialogs/ImageManageWidget.h"
#include "dialogs/IMTreeModel.h"
#include "output/FlatViewOpener.h"
#include "imageio/ColorManagement.h"
#include "project/InputImage.h"
#include "project/PanoramaProject.h"
#include "singlerow/PanoramaSingleRow.h"

#include <QApplication>
#include <QComboBox>
#include <QMessageBox>

#include <cmath>
#include <cstring>

using kvl::globalConfig;

namespace {

// Gives the MDI child window behind a view, or null unless its project, document and editor all
// exist. The commands below that work on a project follow those three pointers without testing
// them again, so they go through this check first. A null view gives null, and so does a
// sub-window of another class, because qobject_cast then finds no match.
MDIChildWin* projectWindow(ProjectWindowView* view)
{
    auto* window = view ? qobject_cast<MDIChildWin*>(view->subWindow()) : nullptr;
    return window && window->project && window->project->document && window->project->editor ? window : nullptr;
}

void repaintView(MDIChildWin* window)
{
    // repaint() draws at once, while update() would wait for the event loop. A window may have no
    // canvas.
    if (window->canvas) window->canvas->viewport()->repaint();
}

// The photo the view's left edge shows the overlap of.
int imageAtView(MDIChildWin* window)
{
    const auto& images = window->project->document->images;
    std::vector<int> edges;
    // One entry per photo, with 0 for a photo that has no work image, so that a position in edges
    // is also an index into images.
    for (kvl::InputImage* image : images) edges.push_back(image->workImage ? image->workImage->srState.placeX : 0);
    // The host callback may be unset; the scroll position then counts as 0, as does the zoom of a
    // window without a view.
    const int scroll = kvl::panoInterface.scrollBars ? kvl::panoInterface.scrollBars(window->hostHandle(), 1, 1, 0) : 0;
    return edittargets::imageAtViewEdge(edges, scroll, window->view ? window->view->zoom : 0);
}

// The image list's current row, -1 when the list is hidden or has none.
int imageListRow(ZentrelQT& main, MDIChildWin* window)
{
    if (!main.imageListVisible(window) || !window->imgManager) return -1;
    QTreeView* tree = window->imgManager->imageTree;
    return window->imgManager->imageIndexOf(window->imgManager->imageTree->itemFromIndex(tree->currentIndex()));
}

// Only a single-row panorama has overlaps to count here. For another kind of document the
// dynamic_cast gives null and the result is 0.
int overlapCount(MDIChildWin* window)
{
    auto* row = dynamic_cast<kvl::singlerow::PanoramaSingleRow*>(window->project->document);
    return row ? int(row->overlaps.size()) : 0;
}

// Makes image the current and only selected photo (-1 selects none).
void selectOnly(MDIChildWin* window, int image)
{
    // The editor's index and the photos' flags are set together so that they agree. With three
    // photos and image 1 the flags become false, true, false; with -1 no index matches and all are
    // cleared.
    window->project->editor->selectedIndex = image;
    const auto& images = window->project->document->images;
    for (size_t i = 0; i < images.size(); ++i) images[i]->selected = int(i) == image;
}

} // namespace

// Returns true when the command may go on. Below the rendered stage the && stops early and no
// question is asked; from that stage on, a true result from DiscardWarning means that the command
// must stop. The tool box is cancelled before the question, so it is closed whatever the answer.
bool ZentrelQT::prepareEditor(MDIChildWin* window)
{
    if (toolboxVisible()) toolboxCancel();
    return !(window->project->state.stage >= kvl::singlerow::kStageRendered &&
             DiscardWarning(window->project->document));
}

// Switches the editor and then the window to the same mode, with the progress display open around
// both. Callers run prepareEditor first, as nothing is asked here. The argument goes to the editor
// only: a photo index for alignment and the overlap editors, 0 for the two horizon modes, -1 for
// graphics.
void ZentrelQT::enterEditorMode(MDIChildWin* window, int mode, int argument)
{
    Progress::Show(0);
    window->project->editor->enterEditMode(mode, argument);
    window->EditMode(mode);
    Progress::Close();
}

void ZentrelQT::on_actionEditFocal_triggered()
{
    MDIChildWin* window = projectWindow(activeProjectWindow());
    if (!window || !prepareEditor(window)) return;
    // The focal command uses kEditHorizon; the horizon command further down uses kEditStraighten.
    enterEditorMode(window, kvl::kEditHorizon, 0);
    if (window->view) window->view->UpdateScrollBars();
    window->UpdateTitle();
    repaintView(window);
    UpdateControls();
}

void ZentrelQT::on_actionEditKeyPoints_triggered() {}

void ZentrelQT::on_actionEditImgAlignment_triggered()
{
    MDIChildWin* window = projectWindow(activeProjectWindow());
    // The row is read before openImageAlign closes the tool box or changes the mode. It may be -1,
    // which openImageAlign handles.
    if (window) openImageAlign(window, imageListRow(*this, window), 0);
}

// Opens the alignment editor on a given photo, or on none with -1. The window comes from the
// caller, so it passes through projectWindow again. The control value is only handed on to the
// tool box along with the overlap.
void ZentrelQT::openImageAlign(MDIChildWin* window, int image, int control)
{
    if (!projectWindow(window) || !prepareEditor(window)) return;
    // Alignment needs a neighbour: with no photo or a single one there is no pair to align.
    if (window->project->document->images.size() < 2) return;
    enterEditorMode(window, kvl::kEditAlign, image);
    selectOnly(window, image);
    if (window->view) window->view->UpdateScrollBars();
    window->UpdateTitle();
    repaintView(window);
    UpdateControls();
    // Without a chosen photo the selection stays empty, and the view only decides which overlap
    // the tool box shows. The position is read after the scroll bars were updated, so it belongs
    // to the new mode.
    if (image == -1) image = imageAtView(window);
    if (kvl::panoInterface.toolboxSetOverlap)
        kvl::panoInterface.toolboxSetOverlap(edittargets::overlapOfImage(image, overlapCount(window)), 1, control);
}

// Common path of the details, blending and exposure editors. Unlike openImageAlign it settles the
// photo before the mode changes, from the list's row or else from the view's left edge, so the
// photo found that way is also selected and passed to the editor.
void ZentrelQT::editAtOverlap(int mode)
{
    MDIChildWin* window = projectWindow(activeProjectWindow());
    if (!window) return;
    int image = imageListRow(*this, window);
    if (image < 0) image = imageAtView(window);
    if (!prepareEditor(window)) return;
    // Details are not offered for a joined document; blending and exposure go on for both kinds.
    if (mode == kvl::kEditDetails && window->project->document->type == kvl::panoDocument) return;
    enterEditorMode(window, mode, image);
    selectOnly(window, image);
    if (window->view) window->view->UpdateScrollBars();
    repaintView(window);
    UpdateControls();
    if (kvl::panoInterface.toolboxSetOverlap)
        kvl::panoInterface.toolboxSetOverlap(edittargets::overlapOfImage(image, overlapCount(window)), 1, 0);
}

void ZentrelQT::on_actionEditDetails_triggered() { editAtOverlap(kvl::kEditDetails); }
void ZentrelQT::on_actionEditBlendings_triggered() { editAtOverlap(kvl::kEditBlending); }
void ZentrelQT::on_actionEditExposure_triggered() { editAtOverlap(kvl::kEditBrightness); }

void ZentrelQT::on_actionEditMRHorizon_triggered()
{
    MDIChildWin* window = projectWindow(activeProjectWindow());
    if (!window || !prepareEditor(window)) return;
    kvl::PanoramaBase& panorama = *window->project->document;
    auto* row = dynamic_cast<kvl::singlerow::PanoramaSingleRow*>(&panorama);
    // The tests run in this order for a reason: row is needed for the section, and front() is not
    // allowed on an empty list.
    if (row && panorama.importedPano() && !panorama.images.empty()) {
        // The imported panorama's photo faces the middle of its section.
        kvl::tImageProjection& pose = panorama.images.front()->projection;
        pose.yaw = (row->section.panRight - row->section.panLeft) / 2.0;
        pose.pitch = 0.0;
        pose.roll = 0.0;
    }
    enterEditorMode(window, kvl::kEditStraighten, 0);
    if (window->view) window->view->UpdateScrollBars();
    repaintView(window);
    UpdateControls();
}

void ZentrelQT::on_actionInsertGraphics_triggered()
{
    MDIChildWin* window = projectWindow(activeProjectWindow());
    if (!window || !prepareEditor(window)) return;
    enterEditorMode(window, kvl::kEditGraphics, -1);
    if (window->view) window->view->UpdateScrollBars();
    repaintView(window);
    UpdateControls();
}

void ZentrelQT::on_actionHotspots_triggered()
{
    // A shortcut or menu call that arrives while a modal dialog is open is ignored.
    if (QApplication::activeModalWidget()) return;
    MDIChildWin* window = projectWindow(activeProjectWindow());
    if (!window) return;
    Progress::Show(0);
    // Hotspots go on the finished panorama: nothing is rolled back.
    if (window->project->state.stage >= kvl::singlerow::kStageStitched) {
        // The two fields are set directly instead of through enterEditMode, and prepareEditor is
        // not called either, so no discard question appears for a rendered panorama.
        window->project->editor->editMode = kvl::kEditHotspots;
        window->project->editor->selectedIndex = 0;
    }
    window->EditMode(kvl::kEditHotspots);
    Progress::Close();
    if (window->view) window->view->UpdateScrollBars();
    window->UpdateTitle();
    repaintView(window);
    UpdateControls();
}

void ZentrelQT::on_actionScalePano_triggered()
{
    if (QApplication::activeModalWidget()) return;
    MDIChildWin* window = projectWindow(activeProjectWindow());
    if (!window || !window->project->document->result) return;
    kvl::PanoramaBase& panorama = *window->project->document;
    kvl::PanoramaMetadata& metadata = window->project->metadata;
    SizeDialog dialog(this);
    dialog.setWindowFlags(Qt::Tool | Qt::WindowTitleHint | Qt::CustomizeWindowHint | Qt::WindowCloseButtonHint);
    // The dialog starts from the rendered size and the stored resolution.
    dialog.prepare(float(panorama.result->width), float(panorama.result->height), int(metadata.resolution));
    // Leaving here comes before the wait cursor and the progress display are set, so both are
    // undone exactly once below.
    if (dialog.exec() != QDialog::Accepted) return;

    QApplication::setOverrideCursor(Qt::WaitCursor);
    Progress::Show(0);
    const int width = int(dialog.newWidth);
    const int height = int(dialog.newHeight);
    kvl::PanoImage* result = panorama.result;
    // A zero side or an unchanged size skips the scaling. Accepting 8000 x 1000 for a result of
    // 8000 x 1000 thus only stores the resolution.
    if (width != 0 && height != 0 && (width != result->width || height != result->height)) {
        if (kvl::panoInterface.setStatus) kvl::panoInterface.setStatus(kvl::fromQString(qo("Skalieren")).c_str());
        const std::wstring cache = kvl::resizeCachePath();
        // The resize enters the history only when the scaler reports success, so the history lists
        // no step that did not happen.
        if (kvl::tImageScale::scaleWithCache(result, width, height, cache.c_str(), kvl::panoInterface.setProgress))
            panorama.resultHistory.addResize(width, height);
        panorama.SizeUpdate();
        window->project->state.modified = true;
    }
    // The resolution is kept even when no pixel changed, and it also becomes the default in the
    // global configuration.
    metadata.resolution = dialog.dpiEdit->value();
    globalConfig.defaultDpi = dialog.dpiEdit->value();
    Progress::Close();
    QApplication::restoreOverrideCursor();
    if (window->view) window->view->UpdateScrollBars();
    window->UpdateTitle();
    repaintView(window);
    window->notifyHost(MDIChildWin::kOverviewEvent);
}

void ZentrelQT::on_actionPerspectiveProjection_triggered()
{
    MDIChildWin* window = projectWindow(activeProjectWindow());
    if (!window || !window->project->document->result) return;
    kvl::ColorManagement* cm = window->project->document->colorManagement;
    // The transform stays null when display transforms are switched off or the document has no
    // colour management; cm is tested before it is followed.
    void* transform = kvl::ColorManagement::displayTransformEnabled && cm ? cm->displayTransform.load() : nullptr;
    openFlatView(this, window->project->document, transform);
}

void ZentrelQT::on_actionResetPano_triggered()
{
    MDIChildWin* window = projectWindow(activeProjectWindow());
    // Before the started stage there is nothing to reset, so no question is asked.
    if (!window || window->project->state.stage < kvl::singlerow::kStageStarted) return;
    // Yes is the default button, so Enter confirms; any other answer leaves the panorama as it is.
    if (QMessageBox::warning(this, qo("Achtung"),
                             qo("Beim Zurücksetzen auf Einzelbilder gehen alle Berechnungen am Panorama verloren! "
                                "Fortfahren?"),
                             QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes) != QMessageBox::Yes)
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    kvl::PanoramaEditorHelper* editor = window->project->editor;
    window->project->document->reset();
    // Scrolling is the mode to fall back on. The stage is read after reset() because the reset may
    // change it: only if it is then back at the loaded photos does the editor go to selection,
    // with nothing selected.
    editor->editMode = kvl::kEditScroll;
    if (window->project->state.stage == kvl::kStageImagesLoaded) {
        editor->editMode = kvl::kEditSelect;
        editor->selectedIndex = -1;
    }
    window->EditMode(kvl::kEditSelect);
    // The reset drops every photo's selection (and a closed row's closing
    // copy): the image list shows the photos as they now are.
    if (imageListVisible(window)) {
        imageListRearrange(window);
        window->updateImgManagerSelection();
    }
    if (window->view) window->view->UpdateScrollBars();
    window->UpdateTitle();
    repaintView(window);
    UpdateControls();
    QApplication::restoreOverrideCursor();
}

void ZentrelQT::on_actionGeotag_triggered()
{
    // The modal check sits here and not in showLocationDlg, which takes its parent widget from the
    // caller.
    if (!QApplication::activeModalWidget()) showLocationDlg(this);
}

void ZentrelQT::showLocationDlg(QWidget* parent)
{
    MDIChildWin* window = projectWindow(activeProjectWindow());
    if (!window || window->project->state.stage < kvl::singlerow::kStageBlended) return;
    // The location goes with the project: an accepted change is one that
    // closing must ask about.
    kvl::LocationInformation& location = window->project->metadata.location;
    uint8_t before[kvl::LocationInformation::kBlockSize], after[kvl::LocationInformation::kBlockSize];
    // editLocation works on the project's own location, so the old state must be saved before the
    // dialog opens.
    location.writeBlock(before);
    if (!editLocation(parent, location)) return;
    location.writeBlock(after);
    // Both states are compared in their written form, so accepting the dialog without a change
    // does not mark the project as modified. sizeof gives the full block size because before is an
    // array, not a pointer.
    if (std::memcmp(before, after, sizeof before) != 0) {
        window->project->state.modified = true;
        window->UpdateTitle();
    }
}
