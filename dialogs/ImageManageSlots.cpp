// The image list dock's slots: context menu, docking, selection and current
// row (kept equal to the document's selected images and selected image),
// "Zeige:" presets, thumbnail sizes, the per-image check boxes, hover
// refresh of group texts, the preferences and optimise menus, and the link
// dispatch with the lens parameters flow.
#include "dialogs/ImageManageWidget.h"
#include "dialogs/LensParametersDialog.h"

#include "widgets/NotificationBox.h"
#include "core/Config.h"
#include "core/ExposureCorrection.h"
#include "core/ImageDistortion.h"
#include "core/PanoImage.h"
#include "docview/DocumentHost.h"
#include "docview/MDIChildWin.h"
#include "docview/PanoScrollCanvas.h"
#include "docview/PanoramaEditorHelper.h"
#include "docview/ViewParts.h"
#include "project/PanoramaBase.h"
#include "project/PanoramaProject.h"

#include <QAbstractScrollArea>
#include <QAction>
#include <QCoreApplication>
#include <QMenu>

#include <algorithm>
#include <cmath>

using namespace kvl;

namespace {

// Texts are looked up at call time in the widget's own translation context, so these strings share
// one catalogue section with the widget's other texts.
QString tr3(const char* text) { return QCoreApplication::translate("ImageManageWidget", text); }

// Bits the check boxes of the alignment (column 3) and viewpoint (column 4)
// cells control in an image's optimise mask, and the exposure cell's bit.
constexpr int32_t kPhotometricExposure = 0x1;

// The controls (kvl::tToolControl) the alignment and exposure links focus.
struct LinkControl {
    // Compared for an exact match with the anchor of the clicked link.
    const char* anchor;
    bool alignment; // else the exposure step
    int control;
};
// Several anchors may share a control: "vp" and "vp1" both focus 4. The search in
// onItemLinkActivated stops at the first match, so an anchor should appear here once.
constexpr LinkControl kImageLinks[] = {
    {"yaw", true, 1},  {"pitch", true, 2}, {"roll", true, 3},      {"vp1", true, 4},      {"vp2", true, 5},
    {"vp3", true, 6},  {"vp4", true, 7},   {"vp5", true, 8},       {"vp", true, 4},       {"exposure", false, 9},
    {"wbred", false, 10}, {"wbblue", false, 11},
};

// Changes the flag word a check-box column controls.
void applyCheck(InputImage* image, int column, bool checked)
{
    // Only the image's masks change here. Drawing the box and marking the project for optimisation
    // stay with onCheckStateChanged, and a column other than these three is ignored.
    if (column == kColumnAlignment) {
        if (checked)
            image->optimizeMask |= kOptimizeOrientation;
        else
            image->optimizeMask &= ~kOptimizeOrientation;
    } else if (column == kColumnViewpoint) {
        if (checked)
            image->optimizeMask |= kOptimizeViewpoint;
        else
            image->optimizeMask &= kOptimizeOrientation;
    } else if (column == kColumnExposure) {
        if (checked)
            image->photometricMask |= kPhotometricExposure;
        else
            image->photometricMask &= ~kPhotometricExposure;
    }
}

} // namespace

void ImageManageWidget::on_imageTree_customContextMenuRequested(const QPoint& pos)
{
    // The position arrives in viewport coordinates, so it has to be mapped through the viewport
    // and not through the tree, whose frame and header would shift the menu.
    if (!window || !project) return;
    const QPoint global = imageTree->viewport()->mapToGlobal(pos);
    // In this mode the window's own input image menu replaces the dock's. The return stands
    // outside the inner test, so without such a menu nothing opens at all.
    if (window->contextMenuEnabled) {
        if (QMenu* menu = window->host ? window->host->menuInputImages() : nullptr) menu->exec(global);
        return;
    }
    // Must run before exec, which blocks until the menu closes; otherwise the menu would show the
    // action states of an earlier selection.
    if (host) host->refreshImageActions();
    contextMenu->exec(global);
}

void ImageManageWidget::mDockLocationChanged(Qt::DockWidgetArea area)
{
    globalConfig.imageManagerDockArea = area;
    dockArea = area;
}

void ImageManageWidget::on_imageTree_itemSelectionChanged()
{
    // While updating is set, the tree's selection is not carried over to the project.
    if (updating) return;
    std::vector<int> list;
    // selectedRows gives one index per selected row, not one per cell, so an image enters the list
    // once. Rows without an image index are dropped.
    for (const QModelIndex& index : imageTree->selectionModel()->selectedRows()) {
        const int k = imageIndexOf(imageTree->itemFromIndex(index));
        if (k >= 0) list.push_back(k);
    }
    if (window && project) {
        selectImages(list);
        // Every image's flag is rewritten, which also clears the images that were just deselected:
        // with three images and the list {0, 2} the flags become true, false, true.
        for (size_t k = 0; k < project->images.size(); ++k)
            project->images[k]->selected = std::find(list.begin(), list.end(), int(k)) != list.end();
    }
    if (window && window->canvas) window->canvas->viewport()->update();
    if (window && window->host) window->host->UpdateControls();
}

void ImageManageWidget::on_imageTree_currentItemChanged(IMTreeItem* current, IMTreeItem*)
{
    // Without a record or its editor there is no selected index to keep equal to the tree's
    // current row.
    if (updating || !window || !project || !record() || !record()->editor) return;
    const int index = current ? imageIndexOf(current) : -1;
    PanoramaEditorHelper* editor = record()->editor;
    // Stops the repaint and control update when the editor already holds this index, for example
    // because it caused the change. No current row counts as -1.
    if (index == editor->selectedIndex) return;
    editor->selectedIndex = index;
    if (window->canvas) window->canvas->viewport()->update();
    if (window->host) window->host->UpdateControls();
}

void ImageManageWidget::on_imageTree_collapsed(const QModelIndex&) {}

void ImageManageWidget::on_imageTree_expanded(const QModelIndex&)
{
    // Rows that just became visible can be wider than the ones measured before, so the columns are
    // fitted again.
    for (int c = 0; c < kIMColumnCount; ++c) imageTree->resizeColumnToContents(c);
}

void ImageManageWidget::on_columnsBox_currentIndexChanged(int index)
{
    // Two category sets are kept, one for stages up to 2 and one from 3 on, so a choice made in
    // one phase leaves the other alone. The global default follows only while this dock is active
    // and visible; a background dock changes just its own set.
    const int categories = categoriesOfIndex(index);
    if (stage() > 2) {
        alignedCategories = categories;
        if (activeAndVisible()) globalConfig.imageManagerACategories = categories;
    } else {
        previewCategories = categories;
        if (activeAndVisible()) globalConfig.imageManagerPCategories = categories;
    }
    updatePanoramaStatus(false, true);
}

// The optimise commands belong to projects of several rows, which this
// program does not build; the menu only reflects the aligned state.
void ImageManageWidget::on_optimizeButton_clicked() {}
void ImageManageWidget::optimizeActionClicked() {}

void ImageManageWidget::optimizeMenu_aboutToShow()
{
    for (QAction* a : {actionOneStepOptimize, actionTwoStepOptimize, actionFullRealign}) a->setEnabled(aligned);
}

void ImageManageWidget::tm_dataChanged(const QModelIndex& topLeft, const QModelIndex&, const QVector<int>&)
{
    IMTreeItem* item = imageTree->itemFromIndex(topLeft);
    // Image rows have no hover text, and a column without an anchor record must not index the
    // vector.
    if (!item || item->isImage || topLeft.column() < 0 || topLeft.column() >= int(item->anchors.size())) return;
    const QString& h = item->anchors[size_t(topLeft.column())].hoveredAnchor;
    // updateGroupItemText writes the href with or without "_sr", depending on multiRow(), so both
    // spellings count as the same link.
    const bool vign = h == QLatin1String("vign") || h == QLatin1String("vign_sr");
    const bool lens = h == QLatin1String("lens") || h == QLatin1String("lens_sr");
    const bool changed = vign != item->vignHovered || lens != item->lensHovered;
    // Both flags are stored before the text is rebuilt. Should writing the new text report a data
    // change again, the nested call finds nothing changed and the recursion ends.
    item->vignHovered = vign;
    item->lensHovered = lens;
    if (changed) updateGroupItemText(item->group, item);
}

void ImageManageWidget::thumbSizeActionClicked()
{
    // Starting from the current size means that a call from any other sender changes nothing.
    int size = thumbSize;
    for (int i = 0; i < 3; ++i)
        if (sender() == thumbActions[i]) size = i;
    // All three ticks are set again, so clicking the size already in use cannot leave the menu
    // without a tick.
    for (int i = 0; i < 3; ++i) thumbActions[i]->setChecked(i == size);
    if (activeAndVisible()) globalConfig.imageManagerThumbSize = size;
    if (size != thumbSize) setThumbSize(size);
}

void ImageManageWidget::thumbMenu_aboutToShow()
{
    for (int i = 0; i < 3; ++i) thumbActions[i]->setChecked(i == thumbSize);
}

void ImageManageWidget::prefsMenuActionClicked()
{
    if (!project || !project->state) return;
    // The order must match prefsActions, since one index serves both arrays.
    const int bits[3] = {kSelectiveViewpoint, kSelectiveAlignment, kSelectiveExposure};
    // A reference into the project state: the bit changes below take effect there at once.
    int& flags = project->state->selectiveFlags;
    const int before = flags;
    for (int i = 0; i < 3; ++i) {
        if (sender() != prefsActions[i]) continue;
        if (prefsActions[i]->isChecked())
            flags |= bits[i];
        else
            flags &= ~bits[i];
        // Alignment and exposure (i = 1 and 2) ask for a new optimisation; the viewpoint option (i
        // = 0) only changes what is displayed through the update below.
        if (i > 0) project->state->reoptimize = true;
    }
    if (flags != before) updatePanoramaStatus(true, false);
}

void ImageManageWidget::prefsMenu_aboutToShow()
{
    if (!project || !project->state) return;
    const int flags = project->state->selectiveFlags;
    prefsActions[0]->setChecked(flags & kSelectiveViewpoint);
    prefsActions[1]->setEnabled(aligned);
    prefsActions[2]->setEnabled(aligned);
    // Before alignment these two show no tick even when their bit is set. The stored flag is not
    // touched, so the tick returns once the project is aligned.
    prefsActions[1]->setChecked(aligned && (flags & kSelectiveAlignment));
    prefsActions[2]->setChecked(aligned && (flags & kSelectiveExposure));
}

void ImageManageWidget::onCheckStateChanged(IMTreeItem* item, int column)
{
    InputImage* image = item ? item->image() : nullptr;
    if (!image || !project || !project->state) return;
    if (column != kColumnAlignment && column != kColumnViewpoint && column != kColumnExposure) return;
    // 2 is Qt::Checked. The item already holds the new state here, so this reads the result of the
    // click.
    const bool checked = item->data(column, Qt::CheckStateRole).toInt() == 2;
    // The notice appears at most once per project, and only when viewpoint correction is being
    // switched on.
    if (column == kColumnViewpoint && checked && project->options && !project->options->imageHintShown &&
        globalConfig.showViewpointNotice) {
        const bool ticked = NotificationBox::show(
            this, tr3("Hinweis"),
            tr3("Die Viewpoint- oder Standpunkt-Korrektur ermöglicht es Bilder zu optimieren, die nicht exakt aus dem "
                "Mittelpunkt der Szene (Nodalpunkt) aufgenommen wurden.\nSie sollte nur für ausgewählte Bilder eines "
                "Panoramas aktiviert werden.\nInsbesondere bei Aufnahmen mit Stativ lässt sich mit der "
                "Viewpoint-Korrektur ein weiteres, freihand aufgenommenes Nadirbild (Bodenbild) sehr gut ins Panorama "
                "einpassen."));
        // A true result turns the notice off for other projects too, while the hint flag on the
        // next line silences it for this project whatever the answer.
        globalConfig.showViewpointNotice = !ticked;
        project->options->imageHintShown = true;
    }
    IMTreeModel* model = imageTree->treeModel();
    applyCheck(image, column, checked);
    model->cellChanged(item, column);
    // Viewpoint changes count in both directions, the other columns only when ticked. The value
    // assigned is aligned, so an unaligned project is not marked.
    if (column == kColumnViewpoint || checked) project->state->reoptimize = aligned;
    updateOptimizeFont();
    IMTreeItem* root = model->root();
    // The new state is carried over to the other selected image rows. Their items were not
    // clicked, so check state, mask and cell each have to be updated here.
    for (IMTreeItem* group : root->children)
        for (IMTreeItem* other : group->children) {
            if (other == item || !other->view || !other->selected || !other->image()) continue;
            other->setData(column, Qt::CheckStateRole, checked ? 2 : 0);
            applyCheck(other->image(), column, checked);
            model->cellChanged(other, column);
        }
}

// --- links -------------------------------------------------------------------

void ImageManageWidget::onItemLinkActivated(const QModelIndex& index, const QString& anchor)
{
    IMTreeItem* item = imageTree->itemFromIndex(index);
    if (!item) return;
    // Group and image rows have separate sets of links; a group row returns here and never reaches
    // the image table.
    if (!item->isImage) {
        if (anchor == QLatin1String("lens") || anchor == QLatin1String("vign")) {
            lensParametersTriggered();
        } else if (anchor == QLatin1String("focal1") || anchor == QLatin1String("focal2")) {
            if (QAction* presets = host ? host->mainAction("actionPresets") : nullptr) presets->trigger();
        }
        return;
    }
    for (const LinkControl& link : kImageLinks) {
        if (anchor != QLatin1String(link.anchor)) continue;
        if (link.alignment) {
            // The image comes from the current row, not from the clicked index. With the dock
            // hidden it stays -1, which openImageAlign takes as the image at the view's scroll
            // position.
            int current = -1;
            if (isVisible()) current = imageIndexOf(imageTree->itemFromIndex(imageTree->currentIndex()));
            alignmentLink(current, link.control);
        } else {
            exposureLink();
        }
        return;
    }
}

void ImageManageWidget::alignmentLink(int image, int control)
{
    MDIChildWin* active = host ? host->activeProjectWindow() : nullptr;
    if (active) host->openImageAlign(active, image, control);
}

void ImageManageWidget::exposureLink()
{
    MDIChildWin* active = host ? host->activeProjectWindow() : nullptr;
    if (!active || !project) return;
    if (active->host && active->host->toolboxVisible()) active->host->toolboxCancel();
    // Below stage 12 the question is skipped. host cannot be null here, because active was
    // obtained through it.
    if (stage() >= 12 && host->discardWarning(project) != 0) return;
    // The exposure step of a single image exists only in projects of several
    // rows; single-row and document projects correct exposure as a whole.
}

void ImageManageWidget::lensParametersTriggered()
{
    if (!project || !host || !project->options) return;
    LensParametersDialog dialog(this, project);
    dialog.lensGroup = 0;
    dialog.openFromLensGroup();
    // Cancelling leaves before applyToProject, so project, view and optimise mark stay as they
    // were.
    if (dialog.exec() != QDialog::Accepted) return;
    dialog.applyToProject();
    if (MDIChildWin* active = host->activeProjectWindow()) {
        // The renderer is invalidated before the repaint, so that the canvas does not draw from a
        // result made with the old lens values.
        if (active->renderer) active->renderer->setInvalid();
        if (active->canvas) active->canvas->viewport()->update();
        if (active->host) active->notifyHost(MDIChildWin::kOverviewEvent);
    }
    // The dialog was opened for lens group 0, so only the first group row needs its text rebuilt.
    if (IMTreeItem* group = imageTree->topLevelItem(0)) {
        updateGroupItemText(group->group, group);
        imageTree->treeModel()->cellChanged(group, kColumnImage);
    }
    if (project->state) project->state->reoptimize = true;
    QFont f = optimizeButton->font();
    // 75 is QFont::Bold on the Qt 5 weight scale; it marks the button as having work pending.
    f.setWeight(75);
    optimizeButton->setFont(f);
}
