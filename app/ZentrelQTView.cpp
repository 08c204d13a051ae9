// The main window's view, window and help commands: preferences, zoom
// steps and the zoom box, the show toggles, the working-area colours, the
// thumbnail-size slider, the Window menu's arrangements, the manuals and the
// update check, and the Edit menu's state when it opens.
#include "app/EditorEntries.h"
#include "widgets/Translate.h"
#include "widgets/ViewFlags.h"
#include "app/ZentrelQT.h"
#include "core/Config.h"
#include "core/EditorColors.h"
#include "core/HostInterface.h"
#include "core/PathUtils.h"
#include "dialogs/PrefsDialog.h"
#include "docview/DisplayProps.h"
#include "docview/MDIChildWin.h"
#include "docview/PanoScrollCanvas.h"
#include "docview/PanoramaEditorHelper.h"
#include "docview/PreviewRenderer.h"
#include "project/InputImage.h"
#include "project/PanoramaProject.h"
#include "singlerow/Overlap.h"
#include "singlerow/PanoramaSingleRow.h"
#include "ui_ZentrelQT.h"
#include "widgets/PlainMessageBox.h"

#include <QApplication>
#include <QComboBox>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QSignalBlocker>
#include <QUrl>

using kvl::globalConfig;

namespace {

// The zoom box lists "1:12" .. "7:1" from index 3 on: index 14 - step.
constexpr int kZoomBoxOffset = 14;

// The common filter of the commands below. It returns null for a null view, for a subwindow of
// another class and for a window without project or document, so callers may use project->document
// unchecked. The view, canvas and renderer are not covered and need their own tests.
MDIChildWin* projectWindow(ProjectWindowView* view)
{
    auto* window = view ? qobject_cast<MDIChildWin*>(view->subWindow()) : nullptr;
    return window && window->project && window->project->document ? window : nullptr;
}

// Uses repaint, which draws before it returns, unlike update, which queues the drawing. Whatever
// the picture depends on must therefore be set before the call.
void repaintView(MDIChildWin* window)
{
    if (window->canvas) window->canvas->viewport()->repaint();
}

// The view centre c (window pixels) at zoom step s, one step further in or
// out; integer arithmetic in the order the zoom box's steps have always used.
int centreZoomedIn(int c, int s)
{
    // Here s is the new step. Steps from 0 up show 1:(s+1) and negative ones (1-s):1, as the zoom
    // box lists them. From step 0 to -1 the scale goes from 1:1 to 2:1, so the centre doubles.
    if (s == -1) return c * 2;
    // The old scale was -s and the new one is 1-s. Dividing first drops the remainder: 301 at s =
    // -2 gives 150 * 3 = 450, where multiplying first would give 451.
    if (s < -1) return c / -s * (1 - s);
    // From 1:(s+2) to 1:(s+1). At s = 1 a centre of 300 becomes 900 / 2 = 450; at s = 0 the
    // divisor would be 1 and is left out.
    c *= s + 2;
    return s == 0 ? c : c / (s + 1);
}

// The reverse, again with s as the new step, so the old one was s-1. From 1:2 to 1:3, which is s =
// 2, 300 becomes 300 * 2 / 3 = 200. From 3:1 to 2:1, which is s = -1, it becomes 300 / 3 * 2 =
// 200.
int centreZoomedOut(int c, int s)
{
    if (s == 1) return c / 2;
    if (s >= 2) return c * s / (s + 1);
    c /= 2 - s;
    return s == 0 ? c : c * (1 - s);
}

} // namespace

void ZentrelQT::on_actionPreferences_triggered() { showPrefsDlg(false); }

void ZentrelQT::showPrefsDlg(bool tempPage)
{
    PrefsDialog dialog(this);
    dialog.setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    // The page's tab index is used as a row of the category list, so the list and the tabs must
    // keep the same order. stitchRow asks for this page when the temporary space check fails.
    if (tempPage) dialog.catList->setCurrentRow(dialog.tabWidget->indexOf(dialog.tempSheet));
    if (dialog.exec() != QDialog::Accepted) return;
    repaint();
    for (QMdiSubWindow* sub : mdiArea->subWindowList(QMdiArea::CreationOrder)) {
        MDIChildWin* window = projectWindow(projectWindowOf(sub));
        if (!window) continue;
        kvl::PanoramaBase& panorama = *window->project->document;
        // The changed setting reaches only projects that have not gone past loading their images;
        // later ones keep the blending option they have.
        if (window->project->state.stage <= kvl::kStageImagesLoaded)
            window->project->options.adaptiveBlending = globalConfig.adaptive != 0;
        repaintView(window);
        if (panorama.metadata)
            panorama.metadata->checkDigicam(panorama.images.empty() ? nullptr
                                                                    : panorama.images.front()->metadata.exif);
    }
    refreshOverview(false);
}

void ZentrelQT::zoomStep(bool in)
{
    MDIChildWin* window = projectWindow(activeProjectWindow());
    if (!window || !window->view || !window->canvas) return;
    const int old = window->view->zoom;
    // Steps count down when zooming in, so the lower limit stops zooming in and the upper one
    // zooming out. At a limit nothing is redrawn and no event is sent.
    if (in ? old <= kvl::kMinZoomStep : old >= kvl::kMaxZoomStep) return;
    const int s = in ? old - 1 : old + 1;
    window->view->zoom = s;
    void* handle = window->hostHandle();
    // Command 1 reads a bar's position and command 0 sets it; the first argument is 1 for the
    // horizontal bar. Without a host function, reads give 0 and writes do nothing.
    auto scroll = [&](int horizontal, int command, int value) {
        return kvl::panoInterface.scrollBars ? kvl::panoInterface.scrollBars(handle, horizontal, command, value) : 0;
    };
    const QRect viewport = window->canvas->viewport()->geometry();
    // The middle of the visible part, still in pixels of the old zoom, so it is taken before the
    // bars are updated. Scrolled to 200 with a viewport 800 wide, the centre is 600; one step in
    // from 1:1 makes it 1200, and the new position is 1200 - 400 = 800.
    int cx = scroll(1, 1, 0) + viewport.width() / 2;
    int cy = scroll(0, 1, 0) + viewport.height() / 2;
    cx = in ? centreZoomedIn(cx, s) : centreZoomedOut(cx, s);
    cy = in ? centreZoomedIn(cy, s) : centreZoomedOut(cy, s);
    // Comes before the positions are set, so that they meet bars already adjusted to the new zoom.
    window->view->UpdateScrollBars();
    scroll(1, 0, cx - viewport.width() / 2);
    scroll(0, 0, cy - viewport.height() / 2);
    {
        // Keeps the box's change signal from viewBoxIndexChanged, which would zoom once more
        // through ZoomTo and undo the centring done above.
        const QSignalBlocker block(viewBox);
        viewBox->setCurrentIndex(kZoomBoxOffset - s);
    }
    window->notifyHost(MDIChildWin::kViewChangedEvent);
    window->UpdateTitle();
    repaintView(window);
}

void ZentrelQT::on_actionZoomIn_triggered() { zoomStep(true); }
void ZentrelQT::on_actionZoomOut_triggered() { zoomStep(false); }

void ZentrelQT::on_actionZoomOriginal_triggered()
{
    if (MDIChildWin* window = projectWindow(activeProjectWindow())) window->ZoomTo(0);
}

void ZentrelQT::on_actionOverview_triggered()
{
    if (MDIChildWin* window = projectWindow(activeProjectWindow())) window->ZoomFullView();
}

namespace {

void redrawEveryWindow(ZentrelQT& main)
{
    for (QMdiSubWindow* sub : main.mdiArea->subWindowList(QMdiArea::CreationOrder))
        if (MDIChildWin* window = projectWindow(main.projectWindowOf(sub))) {
            // Marked invalid before the repaint, because that draws at once.
            if (window->renderer) window->renderer->setInvalid();
            repaintView(window);
        }
}

} // namespace

void ZentrelQT::on_actionShowImgNumbers_triggered()
{
    // The flag is shared by all windows, hence the redraw of each one. It is also the field of the
    // ShowImgNumber key, so closing stores it.
    kvl::ViewFlags::showImgNumber = ui->actionShowImgNumbers->isChecked();
    redrawEveryWindow(*this);
}

void ZentrelQT::on_actionShowHotspots_triggered()
{
    kvl::ViewFlags::showHotspotsPermanently = ui->actionShowHotspots->isChecked();
    redrawEveryWindow(*this);
}

void ZentrelQT::on_actionShowGrid_triggered()
{
    MDIChildWin* window = projectWindow(activeProjectWindow());
    if (!window || !window->view) return;
    // The grid belongs to the window, so only the active one is redrawn; editorGrid remembers the
    // latest choice for the settings file.
    window->view->showGrid = ui->actionShowGrid->isChecked();
    globalConfig.editorGrid = window->view->showGrid;
    repaintView(window);
}

void ZentrelQT::setWorkingAreaColor(int profile)
{
    if (profile != 1 && profile != 2) profile = 0;
    // Must come before fillColor is set, which is copied from the colour table that useArea
    // switches. Profile, colours and fill colour have to change together, as they do in
    // applyWorkSpaceProfile.
    kvl::EditorColors::useArea(profile);
    kvl::ViewFlags::workSpaceProfile = profile;
    globalConfig.fillColor = kvl::EditorColors::editor_background;
    for (QMdiSubWindow* sub : mdiArea->subWindowList(QMdiArea::CreationOrder)) {
        MDIChildWin* window = projectWindow(projectWindowOf(sub));
        if (!window) continue;
        if (auto* preview = dynamic_cast<kvl::PreviewRenderer*>(window->renderer)) preview->setEditorColors();
        // The detail tiles carry the background in their own pictures.
        auto* row = dynamic_cast<kvl::singlerow::PanoramaSingleRow*>(window->project->document);
        kvl::PanoramaEditorHelper* editor = window->project->editor;
        // Only a single row in the detail view shows tiles. The index may be -1 when nothing is
        // selected, so it is tested for that before it is converted to an unsigned type and
        // compared with the number of overlaps.
        if (row && window->project->document->type == kvl::panoSingleRow && editor &&
            editor->editMode == kvl::kEditDetails && editor->selectedIndex >= 0 &&
            size_t(editor->selectedIndex) < row->overlaps.size()) {
            kvl::singlerow::Overlap* overlap = row->overlaps[size_t(editor->selectedIndex)];
            for (unsigned tile = 0; overlap && tile < overlap->tiles.size(); ++tile) overlap->tile_preview(tile);
        }
        repaintView(window);
    }
    QEvent event(static_cast<QEvent::Type>(MDIChildWin::kOverviewEvent));
    QCoreApplication::sendEvent(this, &event);
}

void ZentrelQT::tickWorkingArea(int profile)
{
    setWorkingAreaColor(profile);
    // All three ticks follow from the profile, so choosing the colour already in force leaves it
    // ticked.
    ui->actionWAWhite->setChecked(profile == 0);
    ui->actionWADarkGray->setChecked(profile == 1);
    ui->actionWABlack->setChecked(profile == 2);
}

void ZentrelQT::on_actionWAWhite_triggered() { tickWorkingArea(0); }
void ZentrelQT::on_actionWADarkGray_triggered() { tickWorkingArea(1); }
void ZentrelQT::on_actionWABlack_triggered() { tickWorkingArea(2); }

// Opens a document of the program folder with the desktop's viewer. The
// desktop's own failure would only reach its log, so a file that is not
// there, or that nothing opens, is said here, with its full path.
static void openProgramDocument(QWidget* parent, const QString& path, const char* missingText)
{
    const QString shown = QDir::toNativeSeparators(path);
    // Tested first so that a missing file gets its own message, and the return keeps the second
    // box from following it.
    if (!QFileInfo(path).isFile()) {
        PlainMessageBox::warning(parent, qo("Hinweis"), qo(missingText).arg(shown));
        return;
    }
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(path)))
        PlainMessageBox::warning(parent, qo("Hinweis"), qo("Die Datei %1 konnte nicht geöffnet werden.").arg(shown));
}

void ZentrelQT::on_actionOpenManual_triggered()
{
    // The name is appended directly, so programFolder has to end with a separator.
    openProgramDocument(this, kvl::toQString(programFolder()) + qmw("Zentrel Handbuch.pdf"),
                        QT_TRANSLATE_NOOP("QObject", "Das Handbuch wurde nicht gefunden: %1"));
}

void ZentrelQT::on_actionOpenViewerDocu_triggered()
{
    openProgramDocument(this, kvl::toQString(programFolder()) + qmw("ZentrelViewer/Dokumentation.pdf"),
                        QT_TRANSLATE_NOOP("QObject", "Die Dokumentation des Web-Viewers wurde nicht gefunden: %1"));
}

void ZentrelQT::on_actionCheckForUpdates_triggered()
{
    if (editorEntries)
        editorEntries->checkForUpdates(this, true, 5, 0, true);
    else
        QMessageBox::information(this, qo("Hinweis"), qo("Diese Funktion ist in dieser Version nicht verfügbar."));
}

void ZentrelQT::on_windowCascadeAction_triggered() { mdiArea->cascadeSubWindows(); }
void ZentrelQT::on_windowTileAction_triggered() { mdiArea->tileSubWindows(); }

void ZentrelQT::on_windowMinimizeAction_triggered()
{
    for (QMdiSubWindow* sub : mdiArea->subWindowList(QMdiArea::CreationOrder)) sub->showMinimized();
}

void ZentrelQT::on_menuBearbeiten_aboutToShow()
{
    QMenu* menu = ui->menuBearbeiten;
    ProjectWindowView* active = activeProjectWindow();
    MDIChildWin* window = projectWindow(active);
    if (!window) {
        // Without a project the entries are disabled one by one as well as through the menu.
        // Visibility is set here and again below because it lasts from one opening to the next:
        // what this branch hides, the other must show again.
        menu->setEnabled(false);
        for (QAction* a : {ui->actionEditFocal, ui->actionEditDetails, ui->actionEditImgAlignment, ui->actionEditMask,
                           ui->actionEditBlendings})
            a->setEnabled(false);
        for (QAction* a : {ui->actionEditFocal, ui->actionEditImgAlignment, ui->actionEditMask, ui->actionEditExposure,
                           ui->actionEditKeyPoints, ui->actionEditMRHorizon, ui->actionInsertGraphics})
            a->setVisible(true);
        ui->actionEditBlendings->setVisible(false);
        ui->actionEditDetails->setVisible(false);
        return;
    }
    kvl::PanoramaBase& panorama = *window->project->document;
    const bool progress = progressShown && progressShown();
    // Editing needs a blended panorama and no work in progress. progressShown may be unset, which
    // counts as no progress.
    menu->setEnabled(!window->controlsDisabled && !progress &&
                     window->project->state.stage >= kvl::singlerow::kStageBlended);
    const size_t n = panorama.images.size();
    const bool singleRow = panorama.type == kvl::panoSingleRow;
    // These entries need at least two images and a single row; alignment, blendings and mask below
    // need only the two images.
    ui->actionEditFocal->setEnabled(n >= 2 && singleRow);
    ui->actionEditDetails->setEnabled(n >= 2 && singleRow);
    for (QAction* a : {ui->actionEditImgAlignment, ui->actionEditBlendings, ui->actionEditMask})
        a->setEnabled(n >= 2);
    for (QAction* a : {ui->actionEditFocal, ui->actionEditImgAlignment, ui->actionEditMask, ui->actionEditExposure,
                       ui->actionEditBlendings, ui->actionEditDetails, ui->actionInsertGraphics})
        a->setVisible(true);
    ui->actionEditKeyPoints->setVisible(false);
    ui->actionEditMRHorizon->setVisible(panorama.importedPano() && panorama.type != kvl::panoDocument);
}

void ZentrelQT::viewBoxIndexChanged(int)
{
    MDIChildWin* window = projectWindow(activeProjectWindow());
    if (!window || !viewBox) return;
    // The current index is read from the box and the argument ignored. 0 to 2 are the fixed views;
    // 3 to 20 give steps 11 to -6, so 12 means step 2, or 1:3. Any other index, such as -1 for no
    // selection, changes no zoom but still sends the event below.
    const int index = viewBox->currentIndex();
    if (index == 0)
        window->ZoomTo(0);
    else if (index == 1)
        window->ZoomFullHeight();
    else if (index == 2)
        window->ZoomFullView();
    else if (index >= 3 && index <= 20)
        window->ZoomTo(kZoomBoxOffset - index);
    QEvent event(static_cast<QEvent::Type>(MDIChildWin::kViewChangedEvent));
    QCoreApplication::sendEvent(this, &event);
}

void ZentrelQT::viewSliderValueChanged(int value)
{
    // lockViewSlider lets code move the slider without the new value being taken as the user's
    // choice.
    if (lockViewSlider || !activeProjectWindow()) return;
    kvl::ViewFlags::thumbSize = value;
    for (QMdiSubWindow* sub : mdiArea->subWindowList(QMdiArea::CreationOrder))
        if (MDIChildWin* window = projectWindow(projectWindowOf(sub))) {
            if (window->view) window->view->UpdateScrollBars();
            if (window->canvas) window->canvas->viewport()->update();
            repaintView(window);
        }
    QEvent event(static_cast<QEvent::Type>(MDIChildWin::kViewChangedEvent));
    QCoreApplication::sendEvent(this, &event);
}

void ZentrelQT::childWinActivated(QMdiSubWindow*)
{
    MDIChildWin* window = projectWindow(activeProjectWindow());
    if (window && window->view && viewBox) {
        // Blocked for the same reason as in zoomStep: the box only shows the zoom the activated
        // window already has and must not change it.
        const QSignalBlocker block(viewBox);
        viewBox->setCurrentIndex(kZoomBoxOffset - window->view->zoom);
    }
    // Runs without a project window too, so the controls also follow when none is active.
    UpdateControls();
}
