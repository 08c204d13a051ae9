// The control state of the main window: UpdateControls, the one routine that
// derives every action's enabled, visible and ticked state from the active
// project window, the menus' aboutToShow handlers it runs, and the busy
// bracket DisableAll / EnableAll of long operations.
#include "app/PanoImportView.h"
#include "toolbox/ToolboxHost.h"
#include "widgets/Translate.h"
#include "widgets/ViewFlags.h"
#include "app/ZentrelQT.h"
#include "output/PrintPosterDialog.h"
#include "ui_ZentrelQT.h"

#include <QAbstractScrollArea>
#include <QComboBox>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QSignalMapper>
#include <QSlider>
#include <QToolBar>

namespace {

// A snapshot of what the menu handlers decide from, filled by activeOf afresh on each call, so
// nothing here outlives a handler. Without an active window, s keeps its defaults and ok stays
// false.
struct Active {
    ProjectWindowView* window = nullptr;
    ProjectControlState s;
    bool busy = false;
    bool ok = false; // window, document, not busy, no progress dialog
};

// Dereferences each action without a null test, so the list may hold only actions that already
// exist.
void enable(std::initializer_list<QAction*> actions, bool on)
{
    for (QAction* a : actions) a->setEnabled(on);
}

} // namespace

// The callers in the control routines test s.stage >= 12 before this with &&, so the printer
// question is asked only once a panorama has reached that stage.
bool ZentrelQT::PrinterExists() { return PrintPosterDialog::printerAvailable(); }

static Active activeOf(ZentrelQT& main)
{
    Active a;
    a.window = main.activeProjectWindow();
    if (a.window) {
        a.s = a.window->controlState();
        a.busy = a.window->controlsDisabled;
    }
    // The progress dialog runs modally while a long operation reports.
    a.ok = a.window && a.s.document && !a.busy && !(main.progressShown && main.progressShown());
    return a;
}

// Also run directly by UpdateControls and EnableAll, because shortcuts and tool bar buttons use
// the same actions without the menu being opened. For example, a new window at stage 0 with no
// images and kind 0 offers both imports and closing, but no saving.
void ZentrelQT::on_menuFile_aboutToShow()
{
    const Active a = activeOf(*this);
    const auto& s = a.s;
    // Joins a.ok to every condition, so without a usable window all entries go off whatever the
    // default values in s would say.
    auto set = [&](std::initializer_list<QAction*> actions, bool on) { enable(actions, a.ok && on); };
    set({ui->actionImportImages, ui->actionImportImages2}, s.stage < 2);
    set({ui->actionSaveProject, ui->actionSaveProjectAs}, s.stage > 0 && s.images > 0);
    set({ui->actionCloseProject}, true);
    set({ui->actionSaveAsImage, ui->actionSaveAsFlash}, s.stage >= 12);
    set({ui->actionPrintPanorama}, s.stage >= 12 && PrinterExists());
    set({ui->menuExportSingleImages->menuAction()}, s.stage >= 12);
    set({ui->actionImportPanoImage}, s.stage <= 1 && s.images == 0 && s.kind == 0);
}

void ZentrelQT::on_menuInputImages_aboutToShow()
{
    const Active a = activeOf(*this);
    const auto& s = a.s;
    // Mode 1 allows every photo command, while the image list dock alone allows only those tested
    // with reach. Removing, reversing, rotating, cropping and masking therefore need mode 1 even
    // while the dock is open.
    const bool pick = s.mode == 1;
    const bool reach = pick || s.imageList;
    // Guards the commands that act on one photo: with 5 photos the indexes 0 to 4 pass, while -1
    // or an index left over from a longer list does not.
    const bool curValid = s.current >= 0 && s.current < s.images;
    auto set = [&](std::initializer_list<QAction*> actions, bool on) { enable(actions, a.ok && on); };
    // Without photos there is nothing to reload: the entry would do nothing.
    set({ui->actionRestoreOriginals}, s.stage == 1 && s.images > 0);
    set({ui->actionImgSelectAll}, reach && s.images > 0);
    set({ui->actionDeselectAll, ui->actionReplaceImages}, reach && s.selected > 0);
    set({ui->actionRemoveSelectedImages}, pick && s.selected > 0);
    set({ui->actionMoveLeft}, reach && s.selected > 0 && !s.firstSelected);
    set({ui->actionMoveRight}, reach && s.selected > 0 && !s.lastSelected);
    set({ui->actionReverseOrder}, pick && s.selected != 1);
    set({ui->actionRotate90, ui->actionRotate180, ui->actionRotate270}, pick);
    set({ui->actionRotateArb, ui->actionImageCrop, ui->actionInputImageMask}, pick && curValid);
    set({ui->actionImageProperties, ui->actionOpenContainingFolder}, reach && curValid);
    // Hides these entries instead of greying them when the window is not usable. UpdateControls
    // shows the reverse and the three rotate actions again afterwards, so a change to this list
    // has to be matched there.
    for (QAction* action : {ui->actionReverseOrder, ui->actionRotate90, ui->actionRotate180, ui->actionRotate270,
                            ui->actionRotateArb, ui->actionImageCrop, ui->actionRestoreOriginals})
        action->setVisible(a.ok);
}

// One action serves both kinds of project, so its text and tool tip are rewritten on each run. The
// panorama wording is also the fallback when no usable window exists.
void ZentrelQT::on_menuPanorama_aboutToShow()
{
    const Active a = activeOf(*this);
    const auto& s = a.s;
    if (a.ok && s.kind == 1) {
        ui->actionStitchPartial->setText(qo("Dokument zusammenfügen"));
        ui->actionStitchPartial->setToolTip(qo("Eine Reihe von Teilbildern eines Dokuments zusammenfügen"));
    } else {
        ui->actionStitchPartial->setText(qo("(Teil-)Panorama ausrichten"));
        ui->actionStitchPartial->setToolTip(qo("Bilder eines einreihigen (Teil-)Panoramas ausrichten"));
    }
    auto set = [&](std::initializer_list<QAction*> actions, bool on) { enable(actions, a.ok && on); };
    set({ui->actionPresets}, s.stage <= 1 && s.images >= 2 && s.kind == 0);
    set({ui->actionStitchPartial, ui->actionStitch360}, s.stage < 10 && s.images > 0);
    // Changed only for a usable window, so the entry does not appear or vanish while an operation
    // runs; it keeps the visibility of the last usable state.
    if (a.ok) ui->actionStitch360->setVisible(s.kind == 0);
    set({ui->menuBearbeiten->menuAction(), ui->actionRender, ui->actionPanoProps, ui->actionGeotag}, s.stage >= 9);
    set({ui->actionScalePano, ui->actionHotspots, ui->menuOptimize->menuAction()}, s.stage >= 12);
    set({ui->actionResetPano}, s.stage >= 2 && !s.imported);
    set({ui->actionPerspectiveProjection}, s.stage >= 12 && s.kind != 1);
    set({ui->actionImgManage2}, !s.imported);
}

void ZentrelQT::on_menuView_aboutToShow()
{
    const Active a = activeOf(*this);
    // Zooming asks only for a window, not for a.ok, so it stays available while a long operation
    // keeps the other commands off.
    enable({ui->actionZoomIn, ui->actionZoomOut, ui->actionZoomOriginal, ui->actionOverview}, a.window != nullptr);
    const bool toolboxShown = toolbox && toolbox->isVisible();
    // The image list cannot be switched while the tool box is visible, nor for an imported
    // panorama. The tick below is tied to the same condition, so a disabled entry is never shown
    // ticked.
    const bool manage = a.window && a.s.document && !a.s.imported && !toolboxShown;
    ui->actionImgManage->setEnabled(manage);
    ui->actionImgManage->setChecked(manage && a.s.imageList);
    // setChecked emits toggled but not triggered, so updating the ticks does not run the commands'
    // triggered slots.
    ui->actionShowHotspots->setChecked(kvl::ViewFlags::showHotspotsPermanently);
    ui->actionShowGrid->setVisible(false);
    ui->actionWAWhite->setChecked(kvl::ViewFlags::workSpaceProfile == 0);
    ui->actionWADarkGray->setChecked(kvl::ViewFlags::workSpaceProfile == 1);
    ui->actionWABlack->setChecked(kvl::ViewFlags::workSpaceProfile == 2);
}

void ZentrelQT::on_menuWindow_aboutToShow()
{
    QMenu* menu = ui->menuWindow;
    // clear() deletes the window entries of the previous run, since the menu created and owns
    // them, and QSignalMapper drops the mappings of destroyed senders. The three fixed actions are
    // members of ui and are simply added again.
    menu->clear();
    menu->addAction(ui->windowCascadeAction);
    menu->addAction(ui->windowTileAction);
    menu->addAction(ui->windowMinimizeAction);
    const QList<QMdiSubWindow*> windows = mdiArea->subWindowList(QMdiArea::CreationOrder);
    enable({ui->windowCascadeAction, ui->windowTileAction, ui->windowMinimizeAction}, !windows.isEmpty());
    if (windows.isEmpty()) return;
    menu->addSeparator();
    ProjectWindowView* active = activeProjectWindow();
    // k follows creation order and also counts skipped windows: if the second of three has no
    // document, the menu shows 1 and 3. Only 1 to 9 get an "&", as a mnemonic is a single key.
    for (int k = 1; k <= windows.size(); ++k) {
        ProjectWindowView* window = projectWindowOf(windows[k - 1]);
        if (!window || !window->controlState().document) continue;
        // The number is filled in before the name, so a document name that itself contains "%1" or
        // "%2" is not taken for a place marker.
        const QString text = (k <= 9 ? qmw("&%1 %2") : qmw("%1 %2")).arg(k).arg(window->documentName());
        QAction* entry = menu->addAction(text);
        entry->setCheckable(true);
        entry->setChecked(window == active);
        connect(entry, &QAction::triggered, windowMapper, QOverload<>::of(&QSignalMapper::map));
        windowMapper->setMapping(entry, windows[k - 1]);
    }
}

void ZentrelQT::setMainToolTexts(bool document, bool busy, int stage)
{
    QAction* early[] = {ui->actionImportImages, ui->actionPresets};
    QAction* late[] = {ui->actionRender, ui->actionScalePano, ui->menuOptimize->menuAction(), ui->actionHotspots,
                       ui->actionPrintPanorama};
    // The two groups never show captions together: up to stage 9 the early ones do, from stage 10
    // the late ones. Without a document or while busy, neither does.
    const bool none = !document || busy;
    for (QAction* a : early) setTBTextVisible(a, !none && stage <= 9);
    for (QAction* a : late) setTBTextVisible(a, !none && stage >= 10);
    // Stores the inputs, not the outcome of the fitting below, so that resizeEvent can start again
    // from full captions and a widened bar gets them back.
    toolTexts = {document, busy, stage};
    // A language with long captions may not fit them all beside each other:
    // the rarer commands give up their captions first, so that no command
    // (above all "Speichern" after a render) hides behind the overflow
    // button.
    QToolBar* bar = ui->mainToolBar;
    QAction* yielding[] = {ui->actionPrintPanorama, ui->actionHotspots, ui->menuOptimize->menuAction(),
                           ui->actionScalePano};
    // The width is measured again before each step, so no more captions go than needed. If a bar
    // 800 wide needs 900, printing loses its caption first; if 840 are still needed, hotspots
    // follows; once the hint is 800 or less, the loop ends. actionRender is not in the list and
    // keeps its caption. A bar that is not visible is left alone.
    for (QAction* a : yielding) {
        if (!bar->isVisible() || bar->layout()->sizeHint().width() <= bar->width()) break;
        setTBTextVisible(a, false);
    }
}

void ZentrelQT::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    setMainToolTexts(toolTexts.document, toolTexts.busy, toolTexts.stage);
}

// First the menu handlers set the actions' states, then the code below overwrites those the tool
// bars share and sets the widgets and actions the handlers do not touch. The later assignment
// wins, so a condition that appears in both places has to be changed in both.
void ZentrelQT::UpdateControls()
{
    // The frame's boxes report their first item while it is still built.
    if (noUpdate || closingAll || !taskLabel || !viewSliderAction) return;
    // Stops re-entry: the box changes and the tool box call below can lead back here, and such a
    // call returns at once. Only the last line clears the flag, so an early return in between
    // would block every later update.
    noUpdate = true;

    ProjectWindowView* W = activeProjectWindow();
    ProjectControlState s;
    bool busy = false;
    if (W) {
        s = W->controlState();
        busy = W->controlsDisabled;
        if (s.document) updateViewToolbar(false);
        on_menuFile_aboutToShow();
        // At every stage: the shortcuts of the Panorama menu (F3, F4, F5)
        // act without the menu being opened, so that a reset to the photos
        // offers the stitch again and a stitch offers the render.
        if (s.document) on_menuPanorama_aboutToShow();
        // From stage 10 on, the photo commands are refreshed only while the image list dock is
        // shown. In the other cases, including a window without a document, the handler runs and
        // sets or clears them.
        if (s.document && s.stage >= 10) {
            if (s.imageList) on_menuInputImages_aboutToShow();
        } else {
            on_menuInputImages_aboutToShow();
        }
        on_menuView_aboutToShow();
    }
    const bool D = W && s.document;

    // Only a panorama project (kind 0) has the choice of the pop-up; otherwise the button carries
    // no menu.
    stitchTBAction->setMenu(D && s.kind == 0 ? stitchPopup : nullptr);
    ui->arrangeToolBar->show();
    // The photo menu's handler hides these four when the window is not usable. They are shown
    // again so that they turn grey below instead of disappearing.
    for (QAction* a : {ui->actionReverseOrder, ui->actionRotate90, ui->actionRotate180, ui->actionRotate270})
        a->setVisible(true);

    // The commands' window has changed. An open tool box step or import dialog is ended while the
    // earlier window has the focus, then the focus goes to the new one. lastActiveWindow must
    // still be the earlier window here, and either null or alive, because it is dereferenced.
    if (W != lastActiveWindow) {
        auto refocus = [&](auto&& finish) {
            if (lastActiveWindow) lastActiveWindow->subWindow()->setFocus(Qt::OtherFocusReason);
            finish();
            if (W) W->subWindow()->setFocus(Qt::OtherFocusReason);
        };
        if (toolbox && toolbox->isVisible()) refocus([&] { toolbox->clickReadyOrOk(); });
        if (panoImportDialog && panoImportDialog->window()->isVisible())
            refocus([&] { panoImportDialog->window()->close(); });
        // Posted rather than sent, so the overview refresh runs from the event loop after this
        // update has finished. Qt deletes the event after delivery.
        QCoreApplication::postEvent(this, new QEvent(QEvent::Type(1711)));
        lastActiveWindow = W;
    }

    QAbstractScrollArea* canvas = W ? W->viewCanvas() : nullptr;
    if (!D || busy) {
        // Separates the two cases of this branch: a busy document keeps its view boxes and zoom
        // enabled, while without a document they go off too. The editing and output actions are
        // off in both.
        const bool on = D && busy;
        for (QWidget* w : {static_cast<QWidget*>(viewLabel), static_cast<QWidget*>(viewBox),
                           static_cast<QWidget*>(viewSlider), static_cast<QWidget*>(taskLabel),
                           static_cast<QWidget*>(taskBox)})
            w->setEnabled(on);
        enable({ui->actionZoomIn, ui->actionZoomOut, ui->actionZoomOriginal, ui->actionOverview}, on);
        for (QAction* a : {ui->actionShowImgNumbers, ui->actionShowHotspots}) {
            a->setVisible(on);
            a->setEnabled(on);
        }
        ui->taskToolBar->hide();
        // imagesTBAction, stitchTBAction and saveTBAction are set by none of the menu handlers, so
        // this list is what turns them off.
        enable({ui->actionReverseOrder, ui->actionRotate90, ui->actionRotate180, ui->actionRotate270,
                ui->actionImportImages, ui->actionImportImages2, imagesTBAction, ui->actionPresets, stitchTBAction,
                ui->menuBearbeiten->menuAction(), ui->actionRender, ui->actionScalePano,
                ui->menuOptimize->menuAction(), ui->actionHotspots, saveTBAction, ui->actionPrintPanorama,
                ui->actionSaveProject, ui->actionImgManage2},
               false);
        ui->menuOptimize->setEnabled(false);
        if (canvas) canvas->setAcceptDrops(false);
    } else {
        const bool pick = s.images >= 1 && s.mode == 1;
        const bool curOk = pick && s.current >= 0 && s.current < s.images;
        for (QWidget* w : {static_cast<QWidget*>(viewLabel), static_cast<QWidget*>(viewBox),
                           static_cast<QWidget*>(viewSlider)})
            w->setEnabled(true);
        enable({ui->actionZoomIn, ui->actionZoomOut, ui->actionZoomOriginal, ui->actionOverview}, true);
        ui->actionShowImgNumbers->setVisible(false);
        ui->actionShowImgNumbers->setEnabled(false);
        // Needs a result with at least one hotspot. In mode 6 the action stays visible but cannot
        // be switched.
        ui->actionShowHotspots->setVisible(s.result && s.hotspots > 0);
        ui->actionShowHotspots->setEnabled(s.result && s.hotspots > 0 && s.mode != 6);
        ui->actionReverseOrder->setEnabled(pick && s.selected != 1);
        enable({ui->actionRotate90, ui->actionRotate180, ui->actionRotate270}, pick);
        // The save refuses a project without photos (after an import in which
        // none loaded, or once all are removed), so Ctrl+S and the button say
        // so by being off, as the File menu's entry is.
        ui->actionSaveProject->setEnabled(s.stage > 0 && s.images > 0);
        ui->actionImgPanoInfo->setEnabled(s.stage >= 10 || curOk);
        taskLabel->setEnabled(s.stage < 2);
        taskBox->setEnabled(s.stage < 2);
        // The task choice is offered only before the first photo is loaded; with one image present
        // the bar disappears, though the box itself stays enabled until stage 2.
        ui->taskToolBar->setVisible(s.stage < 2 && (s.mode == 0 || s.mode == 1) && s.images == 0);
        enable({ui->actionImportImages, ui->actionImportImages2}, s.stage < 2);
        if (canvas) canvas->setAcceptDrops(s.stage < 2);
        imagesTBAction->setEnabled(s.stage < 2 && s.images > 0);
        ui->actionPresets->setEnabled(s.stage < 2 && s.images >= 2 && s.kind == 0);
        // The ranges overlap on purpose of the conditions: at stage 9 both the stitch and the
        // render are on, at stage 10 only the render, and from stage 12 scaling, optimizing and
        // hotspots join it.
        stitchTBAction->setEnabled(s.stage < 10 && s.images > 0);
        enable({ui->menuBearbeiten->menuAction(), ui->actionRender}, s.stage >= 9);
        enable({ui->actionScalePano, ui->menuOptimize->menuAction(), ui->actionHotspots}, s.stage >= 12);
        ui->menuOptimize->setEnabled(s.stage >= 12);
        saveTBAction->setEnabled(s.stage > 0);
        ui->actionPrintPanorama->setEnabled(s.stage >= 12 && PrinterExists());
        ui->actionImgManage2->setEnabled(!s.imported);
    }

    // The kind is used directly as the item index, so the box's items must stay in the order of
    // the kind values. A changed index emits currentIndexChanged, and noUpdate is still set to
    // stop an update from that.
    taskBox->setCurrentIndex(D ? s.kind : 0);
    const QString taskTip = taskBox->currentIndex() == 0
                                ? qo("Bilder eines einreihigen (Teil-)Panoramas ausrichten")
                                : qo("Eine Reihe von Teilbildern eines Dokuments zusammenfügen");
    taskBox->setToolTip(taskTip);
    taskBox->setStatusTip(taskTip);

    if (D) {
        imagesTBAction->setStatusTip(qo("2. Schritt: Einzelbilder anordnen, drehen, vorbereiten..."));
        imagesTBAction->setToolTip(qo("Einzelbilder bearbeiten"));
        ui->actionPresets->setStatusTip(
            qo("3. Schritt: Angaben über die Kamera, die Brennweite und den Horizont in den Bildern vorgeben"));
        ui->actionPresets->setToolTip(qo("Kamerabrennweite und Horizont vorgeben"));
        ui->menuInputImages->setStatusTip(imagesTBAction->statusTip());
        ui->menuInputImages->setToolTip(imagesTBAction->toolTip());
    }

    setMainToolTexts(D, busy, s.stage);

    // Up to stage 4 the page view is off. Later it is switched on only in modes 0 and 1; in any
    // other mode, say stage 12 with mode 6, the window keeps what it has.
    if (D) {
        if (s.stage <= 4)
            W->setViewPages(false);
        else if (s.mode == 0 || s.mode == 1)
            W->setViewPages(true);
    }
    noUpdate = false;
}

// Marks only the active window as busy. The mark matters more than the greying: activeOf reads it,
// so a menu handler or UpdateControls running during the operation does not enable the menu
// commands again. Calls do not nest, as one EnableAll ends them all.
void ZentrelQT::DisableAll()
{
    ProjectWindowView* W = activeProjectWindow();
    if (!W) return;
    W->controlsDisabled = true;
    for (QMenu* menu : {ui->menuFile, ui->menuInputImages, ui->menuPanorama, ui->menuWindow}) {
        menu->menuAction()->setEnabled(false);
        for (QAction* a : menu->actions()) a->setEnabled(false);
    }
    for (QAction* a : ui->projectBar->actions())
        if (a != ui->actionOpenManual) a->setEnabled(false);
    for (QToolBar* bar : {ui->arrangeToolBar, ui->viewToolBar, ui->mainToolBar})
        for (QAction* a : bar->actions()) a->setEnabled(false);
}

void ZentrelQT::EnableAll()
{
    // Every window is cleared, not just the active one, since the active window may have changed
    // since DisableAll. If none was marked, there is nothing to undo and the control state is left
    // alone.
    bool wasSet = false;
    for (QMdiSubWindow* sub : mdiArea->subWindowList(QMdiArea::CreationOrder))
        if (ProjectWindowView* window = projectWindowOf(sub)) {
            wasSet = wasSet || window->controlsDisabled;
            window->controlsDisabled = false;
        }
    if (!wasSet) return;
    // Everything is enabled wholesale first, and the handlers then take back what does not apply.
    // The marks must be cleared before that, or the handlers would still see a busy window.
    for (QMenu* menu : {ui->menuFile, ui->menuInputImages, ui->menuPanorama, ui->menuWindow}) {
        menu->menuAction()->setEnabled(true);
        for (QAction* a : menu->actions()) a->setEnabled(true);
    }
    on_menuFile_aboutToShow();
    on_menuInputImages_aboutToShow();
    on_menuPanorama_aboutToShow();
    on_menuWindow_aboutToShow();
    // This turns on shared actions the handlers have just switched off, so UpdateControls has to
    // come last to set them by the project's state.
    for (QToolBar* bar : {ui->projectBar, ui->arrangeToolBar, ui->viewToolBar, ui->mainToolBar})
        for (QAction* a : bar->actions()) a->setEnabled(true);
    UpdateControls();
}


void ZentrelQT::setActiveSubWindow(QWidget* window)
{
    // The cast yields null for a null pointer or a widget that is not an MDI sub-window, and the
    // call then does nothing.
    if (auto* sub = qobject_cast<QMdiSubWindow*>(window)) showSubWindow(sub);
}

// A window the user asks for is shown, not only made the commands' target:
// after "Alle minimieren" it would otherwise stay a bar at the bottom while
// F5 and the tool box act on what nobody sees.
void ZentrelQT::showSubWindow(QMdiSubWindow* sub)
{
    if (sub->isMinimized()) sub->showNormal();
    mdiArea->setActiveSubWindow(sub);
}
