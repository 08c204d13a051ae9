/*
 * Runs the tool window that holds one page per editing step and shows at most one of them at a
 * time. SetMode picks the page and texts for a step and lets SetDetailed arrange the button bar;
 * it has to run before the window is shown, because showing acts on the chosen action. Showing
 * locks the main window and keeps copies of the lens options and the multi-row arrangement, from
 * which Cancel restores; hiding unlocks it again. The previous and next buttons go through
 * SetOverlap, which moves the editor's selection, repaints the view and refreshes page and
 * buttons. Methods that need a project ask for the active window each time and give up when there
 * is none.
 */
#include "toolbox/ToolboxDialog.h"

#include "widgets/ProgramResources.h"
#include "core/Config.h"
#include "core/PanoImage.h"
#include "dialogs/DialogShellServices.h"
#include "docview/DisplayProps.h"
#include "docview/MDIChildWin.h"
#include "docview/PanoScrollCanvas.h"
#include "docview/PanoramaEditorHelper.h"
#include "docview/ViewParts.h"
#include "project/PanoramaProject.h"
#include "toolbox/MultiRowArrangement.h"
#include "toolbox/ToolboxAlign.h"
#include "toolbox/ToolboxAlignMr.h"
#include "toolbox/ToolboxBase.h"
#include "toolbox/ToolboxBlend.h"
#include "toolbox/ToolboxDetails.h"
#include "toolbox/ToolboxExposure.h"
#include "toolbox/ToolboxFocal.h"
#include "toolbox/ToolboxGraphics.h"
#include "toolbox/ToolboxGridAlign.h"
#include "toolbox/ToolboxHorizon.h"
#include "toolbox/ToolboxHotspots.h"
#include "toolbox/ToolboxRender.h"
#include "toolbox/ToolboxWindowHost.h"

#include <QEvent>
#include <QLayout>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QShowEvent>

#include <algorithm>

using namespace kvl;

ToolboxDialog* Toolbox = nullptr;

namespace {

// Widths of the dialog and its help text: the lens and grid pages need the
// wide form, every other step the narrow one.
constexpr int kWideDialog = 460, kWideText = 450;
constexpr int kNarrowDialog = 367, kNarrowText = 356;
// Button rows of the bar: the upper and the lower row's top.
constexpr int kUpperRow = 8, kLowerRow = 46;
// Space below the reference button; the fraction rounds the sum of a
// scaled geometry the way the bar always has.
constexpr double kBarBottom = 8.4;
// The largest size a widget may have.
constexpr int kUnlimited = 16777215;

} // namespace

ToolboxDialog::ToolboxDialog(QWidget* parent, ToolboxWindowHost* windowHost) : QDialog(parent), host(windowHost)
{
    initDialogResources();
    initZentrelResources();
    setupUi(this);
    // CustomizeWindowHint switches off the default title bar decorations, so title and close
    // button have to be named one by one.
    setWindowFlags(Qt::Tool | Qt::WindowTitleHint | Qt::CustomizeWindowHint | Qt::WindowCloseButtonHint);
    hotspotHelpText = tr("Hotspots werden in interaktive Panoramen eingebettet. Ein Hotspot ist eine Grafik mit "
                         "einer Verknüpfung auf eine Webseite oder ein anderes Panorama. Geben Sie als URL die "
                         "Ziel-Adresse und ggf. eine kurze Beschreibung an.");
    // The panels must exist before setCurrentTool below, which goes through all of them to hide
    // pages and shows the details page.
    addPanels();
    detailed = true;
    editMode = kEditScroll;
    action = kToolboxNone;
    pendingShow = pendingHide = false;
    currentTool = nullptr;
    setCurrentTool(details);
    if (host) host->scaleForScreen(this);
    shellAddDropShadow(Desc);
}

ToolboxDialog::~ToolboxDialog()
{
    // Cleared only when it names this dialog, so a pointer to another tool box survives.
    if (Toolbox == this) Toolbox = nullptr;
    // Runs before the base class destroys the child widgets, so the panels go before the pages
    // that are children of the dialog.
    for (ToolboxBase* panel : std::initializer_list<ToolboxBase*>{focal, blend, align, alignMr, exposure, details,
                                                                  horizon, graphics, hotspots, render, gridAlign})
        delete panel;
}

void ToolboxDialog::addPanels()
{
    // The lens and the grid panel know each other: the grid panel takes the lens panel in its
    // constructor, so that one is made first and gets its pointer back afterwards.
    focalPage = new ToolboxFocal(this);
    auto* gridPage = new ToolboxGridAlign(this, focalPage);
    focalPage->gridPage = gridPage;
    focal = focalPage;
    gridAlign = gridPage;
    blend = new ToolboxBlend(this);
    align = new ToolboxAlign(this);
    alignMr = new ToolboxAlignMr(this);
    render = new ToolboxRender(this);
    exposure = new ToolboxExposure(this);
    details = new ToolboxDetails(this);
    horizon = new ToolboxHorizon(this);
    graphics = new ToolboxGraphics(this);
    hotspots = new ToolboxHotspots(this);
    // All pages sit in the same layout. Hidden widgets take no room there, so the dialog is as
    // large as the one page that setCurrentTool shows.
    for (ToolboxBase* panel : std::initializer_list<ToolboxBase*>{focal, blend, align, alignMr, hotspots, exposure,
                                                                  details, render, horizon, graphics, gridAlign})
        if (panel) mainLayout->addWidget(panel->getWidget());
}

// Hands out a window only if project, document and editor are all there, so callers use these
// three without checks of their own. A non-null result also means that host is set.
MDIChildWin* ToolboxDialog::activeWindow() const
{
    MDIChildWin* window = host ? host->activeWindow() : nullptr;
    return window && window->project && window->project->document && window->project->editor ? window : nullptr;
}

// The window remembered by SetMode or on showing, put to the same test as the active one. OK falls
// back on it when the host reports no active window.
MDIChildWin* ToolboxDialog::shownWindow() const
{
    MDIChildWin* window = shownFor.data();
    return window && window->project && window->project->document && window->project->editor ? window : nullptr;
}

// Null for every document that is not multi-row, so callers also use it to tell the two kinds of
// project apart.
MultiRowArrangement* ToolboxDialog::arrangement() const
{
    MDIChildWin* window = activeWindow();
    return window && window->project->document->type == panoMultiRow ? host->arrangement(window) : nullptr;
}

void ToolboxDialog::fitToContents()
{
    // Style and font have to be applied before the size hint is read, or the hint would be for
    // other text sizes. An invalid hint has negative sides and is not used.
    ensurePolished();
    const QSize hint = sizeHint();
    layout()->activate();
    if (hint.width() >= 0 && hint.height() >= 0) resize(hint);
}

void ToolboxDialog::repaintCanvas(MDIChildWin* window)
{
    // Paints at once instead of queueing an update, so the view is current when the call returns.
    if (window && window->canvas) window->canvas->viewport()->repaint();
}

// Null is allowed and hides every page. The page is swapped first and the dialog fitted last,
// since the size hint depends on which page is visible.
void ToolboxDialog::setCurrentTool(ToolboxBase* panel)
{
    const bool wide = panel && (panel == focal || panel == gridAlign);
    if (wide) {
        setMaximumWidth(kWideDialog);
        bannerWidget->setMinimumWidth(kWideDialog);
        backgroundLabel->setMinimumWidth(kWideDialog);
        Desc->setFixedWidth(kWideText);
    } else {
        // The two wide pages go before the limits are narrowed, so that neither is still in the
        // layout when the dialog has to fit the smaller width.
        for (ToolboxBase* p : {focal, gridAlign})
            if (p) p->getWidget()->hide();
        setMaximumWidth(kNarrowDialog);
        bannerWidget->setMinimumWidth(kNarrowDialog);
        backgroundLabel->setMinimumWidth(kNarrowDialog);
        Desc->setFixedWidth(kNarrowText);
    }
    Desc->adjustSize();
    bannerWidget->adjustSize();
    backgroundLabel->adjustSize();
    // The other pages are hidden before the new one is shown; otherwise the layout would need room
    // for two for a moment.
    for (ToolboxBase* p : std::initializer_list<ToolboxBase*>{focal, gridAlign, blend, align, alignMr, hotspots,
                                                              exposure, details, render, horizon, graphics})
        if (p && p != panel) p->getWidget()->hide();
    if (panel) panel->getWidget()->show();
    currentTool = panel;
    // The lens and grid pages are set up and filled here, before the dialog is fitted. The other
    // pages get their values with the next FormUpdate.
    if (wide) {
        panel->onInit();
        if (MDIChildWin* window = activeWindow()) panel->formUpdate(window->project);
    }
    fitToContents();
}

void ToolboxDialog::SetMode(tPanoEditMode mode, int newAction)
{
    MDIChildWin* window = activeWindow();
    if (!window) return;
    // Kept so that OK can still end the step for this window when the host no longer names an
    // active one.
    shownFor = window;
    // Starts from no page at all: a mode that sets none below, such as cropping a single image,
    // ends up with just the texts and the button bar.
    setCurrentTool(nullptr);
    editMode = mode;
    action = newAction;
    const PanoramaProject* project = window->project;
    const int kind = project->document->type;
    const bool multiRow = kind == panoMultiRow;
    QString title, text;
    // Stays true for the modes listed below; for another one the window title and help text of the
    // previous step are left standing.
    bool known = true;
    switch (mode) {
    case kEditHorizon:
        // The lens and the hotspot step open expanded whatever the step before was; most others
        // take over the state the user left.
        setCurrentTool(lensPanel());
        detailed = true;
        if (!multiRow) {
            title = tr("Brennweite und Horizont einstellen");
            text = tr("Um Bilder korrekt zusammenzufügen, müssen die Kamera-Brennweite, evtl. vorhandene "
                      "Linsenverzeichnung und die Lage des Horizonts beachtet werden.");
        } else if (gridAlignRequested) {
            title = tr("An Gitter ausrichten");
            text = tr("Hier können Sie regelmäßige Anordnungen aus vielen Bildern vorsortieren, die z.B. mit einem "
                      "(motorisierten) Panoramakopf erstellt wurden. Ermöglicht das Ausrichten auch dann, wenn "
                      "einzelne Bilder keine Details für eine automatische Erkennung aufweisen. Hilfreich "
                      "insbesondere bei Gigapixel-Panoramen.");
        } else {
            title = tr("Vorgaben");
            text = tr("Um Bilder korrekt zusammenzufügen, müssen die Kamera-Brennweite und evtl. vorhandene "
                      "Linsenverzeichnung beachtet werden.");
        }
        break;
    case kEditAlign:
        // The two alignment panels are different classes, so the conditional needs one branch cast
        // to their common base.
        setCurrentTool(multiRow ? static_cast<ToolboxBase*>(alignMr) : align);
        title = tr("Bildausrichtung bearbeiten");
        text = multiRow ? tr("Sie können mit der Maus ein Bild greifen und verschieben oder an den Ecken drehen.")
                        : tr("Sie können durch einen Mausklick den Überlappungsbereich zweier Bilder auswählen und "
                             "diesen durch Ziehen mit der Maus verschieben.");
        break;
    case kEditBrightness:
        setCurrentTool(exposure);
        title = multiRow ? tr("Belichtung und Weißabgleich") : tr("Belichtung");
        text = tr("Im oberen Teil des Fensters kann die automatische Korrektur sowie die Helligkeit des "
                  "Gesamtbildes eingestellt werden. Das Gleiche ist im unteren Teil für die Einzelbilder möglich.");
        break;
    case kEditCrop:
        // Crop mode serves two actions: finishing the panorama has the render page, cropping an
        // image has none. SetDetailed gives both the OK and Cancel buttons.
        setCurrentTool(action == kToolboxRender ? render : nullptr);
        // The texts follow the project's stage and not the action: above 4 they speak of
        // finishing, otherwise of cropping an image.
        if (project->state.stage > 4) {
            title = kind == panoDocument ? tr("Fertigstellen") : tr("Panorama fertigstellen");
            if (kind == panoDocument)
                text = tr("An den Markierungslinien kann die Fläche des Bildes eingestellt werden. An den Ecken kann "
                          "der Bereich gedreht werden.\nDas Bild wird dann in hoher Qualität berechnet.");
            else if (multiRow)
                text = tr("An den Markierungslinien kann die Fläche des Panoramas eingestellt werden.\nDas "
                          "Panoramabild wird dann in hoher Qualität berechnet.");
            else
                text = tr("An den Markierungslinien kann die Fläche des Panoramas eingestellt werden. An den Ecken "
                          "kann der Bereich gedreht werden.\nDas Panoramabild wird dann in hoher Qualität "
                          "berechnet.");
        } else {
            title = tr("Bild beschneiden");
            text = tr("An den Markierungslinien kann die Fläche des Bildes eingestellt werden. An den Ecken kann der "
                      "Bereich gedreht werden.");
        }
        break;
    case kEditHotspots:
        setCurrentTool(hotspots);
        detailed = true;
        title = tr("Hotspots bearbeiten");
        text = hotspotHelpText;
        break;
    case kEditStraighten:
        setCurrentTool(horizon);
        title = tr("Horizont begradigen");
        text = tr("Sie können mit der Maus das Panorama verschieben und drehen. Bringen Sie das Panorama in eine "
                  "Position, bei der alle vertikalen Elemente im Bild senkrecht verlaufen und der Horizont auf der "
                  "Markierung liegt.");
        break;
    case kEditGraphics:
        setCurrentTool(graphics);
        title = tr("Grafiken einfügen");
        text = tr("Sie können hier Bilddateien, wie z.B. Logos, in das Panoramabild einfügen. Die eingefügten "
                  "Grafiken werden anschließend beim Berechnen/Zuschneiden in das Bild integriert.");
        break;
    case kEditDetails:
        setCurrentTool(details);
        title = tr("Detailanpassungen");
        text = tr("Korrigieren Sie Details, indem Sie eine Kachel im Überlappungsbereich markieren und die "
                  "Bildteile mit der Maus zueinander verschieben. Alternativ kann mit dem Steuerkreuz im Dialog "
                  "pixelgenau verschoben werden.");
        break;
    case kEditBlending:
        setCurrentTool(blend);
        title = tr("Überblendungen bearbeiten");
        text = tr("Sie können den Überblendbereich durch Ziehen der Markierungslinien verändern. Dadurch können "
                  "z.B. Duplikate ausgeblendet werden, die etwa durch fahrende Autos oder laufende Personen "
                  "entstehen.");
        break;
    default:
        known = false;
        break;
    }
    if (known) {
        setWindowTitle(title);
        Desc->setText(text);
    }
    if (currentTool) currentTool->getWidget()->show();
    // Has to come last, because the layout of the button bar depends on the page chosen above.
    SetDetailed(detailed);
}

void ToolboxDialog::SetDetailed(bool expanded)
{
    // FormUpdate fixes the dialog to its current size. This limit and the minimum height further
    // down have to be lifted, or the dialog could neither grow nor shrink.
    setMaximumHeight(kUnlimited);
    detailed = expanded;
    ToolboxBase* p = currentTool;
    // Two kinds of step: these pages, and a step without a page, end with OK or Cancel; the others
    // get the details, previous, next and Ready buttons instead.
    const bool okKind = !p || p == hotspots || p == focal || p == gridAlign || p == render;
    OkButton->setVisible(okKind);
    CancelButton->setVisible(okKind);
    LoadButton->setVisible(okKind && p && p == focal);
    SaveButton->setVisible(okKind && p && p == focal);
    for (QPushButton* b : {detailsButton, prevButton, nextButton, ReadyButton}) b->setVisible(!okKind);
    ResetButton->setVisible(!okKind || (p && p == render));
    // These steps show no details button to open the page again, so they cannot be collapsed. The
    // value stays for the next step.
    if (okKind) detailed = true;

    const auto toRow = [](QPushButton* b, int y) { b->move(b->x(), y); };
    if (okKind) {
        for (QPushButton* b : {OkButton, CancelButton, LoadButton, SaveButton}) toRow(b, kUpperRow);
        // The Reset button is visible on the render page alone among these steps, where it moves
        // to the left edge because Cancel keeps its own place.
        if (p) ResetButton->move(p == render ? 9 : CancelButton->x(), kUpperRow);
    } else {
        toRow(detailsButton, kUpperRow);
        for (QPushButton* b : {prevButton, nextButton, ReadyButton}) toRow(b, kLowerRow);
        // Takes the place of Cancel, which is hidden in these steps.
        ResetButton->move(CancelButton->x(), kLowerRow);
    }
    const QPushButton* reference = okKind ? OkButton : ReadyButton;
    // Read after the buttons were moved, since their row sets the height. A button 28 high gives 8
    // + 28 + 8.4, cut to 44, in the upper row and 46 + 28 + 8.4, cut to 82, in the lower.
    const int barHeight = int(reference->y() + reference->height() + kBarBottom);
    bottomWidget->setFixedHeight(barHeight);
    bottomWidget->resize(bottomWidget->width(), barHeight);

    if (p) p->getWidget()->setVisible(detailed);
    setMinimumHeight(0);
    bannerWidget->setVisible(detailed);
    // The size hint counts visible widgets, so each change of visibility is followed by a new fit.
    fitToContents();
    topWidget->setVisible(detailed);
    fitToContents();
    bannerWidget->setVisible(detailed);
    fitToContents();
}

void ToolboxDialog::FormUpdate()
{
    MDIChildWin* window = activeWindow();
    if (!window) return;
    const PanoramaProject* project = window->project;
    const int n = int(project->document->images.size());
    const int s = project->editor->selectedIndex;
    // In a multi-row project the neighbours come from the arrangement; a negative index means that
    // there is none in that direction.
    if (MultiRowArrangement* a = arrangement()) {
        prevButton->setEnabled(a->previousConnected(s) >= 0);
        nextButton->setEnabled(a->getNextConnected(s) >= 0);
    } else {
        // With 5 images there are 4 overlaps, 0 to 3: next stays enabled up to index 2, or up to 3
        // in the exposure step, whose last index is image 4.
        prevButton->setEnabled(s > 0);
        // Exposure works per image; the other steps per overlap (i joins i, i + 1).
        if (project->editor->editMode == kEditBrightness)
            nextButton->setEnabled(s >= 0 && s < n - 1);
        else
            nextButton->setEnabled(s < n - 2);
    }
    if (currentTool) currentTool->formUpdate(window->project);
    // Pins the dialog to what the refreshed page needs, so the user cannot resize it; SetDetailed
    // lifts the limits before it changes the layout.
    layout()->setSizeConstraint(QLayout::SetFixedSize);
    setFixedSize(sizeHint());
    setSizeGripEnabled(false);
}

// Selects another overlap, image or multi-row neighbour and brings view, page and overview in line
// with it. With scroll set the view follows, but only if the selection really moved; control names
// the box that gets the focus.
void ToolboxDialog::SetOverlap(int index, bool scroll, int control)
{
    MDIChildWin* window = activeWindow();
    if (!window) return;
    PanoramaEditorHelper* editor = window->project->editor;
    if (currentTool && currentTool == blend) blend->setOverlap(index, scroll);
    if (arrangement()) {
        // The multi-row views centre the chosen image themselves.
        editor->EditOV(index);
    } else if (editor->editMode != kEditGraphics) {
        // Skipped while graphics are edited: the selection is left alone there, and just the
        // repaint and refresh below take place.
        if (host) host->showBusy();
        const tPanoEditMode mode = editor->editMode;
        const bool moved = editor->EditOV(index);
        // Read after EditOV, which decides the index that is really selected; the one asked for
        // may not be it.
        const int s = editor->selectedIndex;
        const auto& images = window->project->document->images;
        if (mode == kEditBrightness) {
            if (moved && scroll && s >= 0 && s < int(images.size()) && images[size_t(s)]->workImage && window->view &&
                window->canvas) {
                // Puts the image a tenth of the view's width in from the left edge: at window
                // position 1000 and a view 800 wide, the scroll bar goes to 920.
                const int x = zoomToWindow(images[size_t(s)]->workImage->srState.placeX, window->view->zoom);
                window->canvas->horizontalScrollBar()->setValue(x - window->canvas->viewport()->width() / 10);
            }
        } else if (moved && scroll) {
            window->ScrollToOverlap(s);
        }
        if (host) host->closeBusy();
    }
    // The roll-back brought other pixels into the view.
    if (window->renderer) window->renderer->setInvalid();
    // The scroll range, the title and the page are refreshed after the selection has changed, and
    // the focus is set last, so that the text marked in the box is the new value.
    if (window->view) window->view->UpdateScrollBars();
    window->UpdateTitle();
    repaintCanvas(window);
    FormUpdate();
    if (control != kControlNone) focusControl(control);
    window->notifyHost(MDIChildWin::kOverviewEvent);
}

// Works in the alignment step alone. An unknown control leaves the box null and the focus where it
// was.
void ToolboxDialog::focusControl(int control)
{
    MDIChildWin* window = activeWindow();
    if (!window || window->project->editor->editMode != kEditAlign) return;
    QAbstractSpinBox* box = nullptr;
    if (arrangement())
        box = alignMr->focusBox(control);
    else if (control == kControlYaw)
        box = align->xBox();
    else if (control == kControlPitch)
        box = align->yBox();
    if (!box) return;
    box->setFocus(Qt::OtherFocusReason);
    // With the whole value marked, typing replaces it.
    box->selectAll();
}

// Marks a real change of visibility, as show and hide events also arrive when the window is
// minimised or restored. The marks are set before the base call, because that call delivers the
// event which reads them.
void ToolboxDialog::setVisible(bool visible)
{
    if (visible && !isVisible()) pendingShow = true;
    if (!visible && isVisible()) pendingHide = true;
    QDialog::setVisible(visible);
}

void ToolboxDialog::showEvent(QShowEvent* event)
{
    // A show event without the mark starts no step, so it must neither lock the main window nor
    // overwrite the copies that Cancel needs.
    if (!pendingShow) {
        QDialog::showEvent(event);
        return;
    }
    pendingShow = false;
    // Locked even when there is no project window; hideEvent calls enableAll as its counterpart.
    if (host) host->disableAll();
    MDIChildWin* window = activeWindow();
    if (window) shownFor = window;
    if (!window) {
        QDialog::showEvent(event);
        return;
    }
    OkButton->setEnabled(true);
    const tPanoEditMode mode = window->project->editor->editMode;
    // Chosen by the editor's mode, not by the current page. Hotspots and render are told
    // separately below, by action.
    ToolboxBase* shown = mode == kEditHorizon ? lensPanel()
                         : mode == kEditStraighten ? horizon
                         : mode == kEditBrightness ? exposure
                                                   : nullptr;
    if (shown) shown->onShow();
    if (action == kToolboxHotspots && hotspots) hotspots->onShow();
    globalConfig.horizonToolState = 0;
    if (action == kToolboxRender && render) render->onShow();
    // Taken after the pages' onShow, so Cancel returns to the options as they stand when the user
    // can first change them.
    optionsCopy = LensGroup::of(window->project->options);
    // The counterpart of restoreArrangement in Cancel, for the same step.
    if (mode == kEditHorizon)
        if (MultiRowArrangement* a = arrangement()) a->keepArrangement();
    FormUpdate();
    QDialog::showEvent(event);
    // Comes after the base class event, which may place the dialog itself. The box is centred at
    // about seven ninths of the main window's width: with x 0, W 1800 and a width of 367 it goes
    // to 200 + 1200 - 183 = 1217. The height on the screen stays.
    if (mode != kEditHorizon && host && host->mainWindow()) {
        const QWidget* main = host->mainWindow();
        const int W = main->width();
        move(main->x() + W / 9 + (2 * W) / 3 - width() / 2, y());
    }
    // Needs the place given just above, since it moves the box only if that place covers the edge.
    if (action == kToolboxRender) keepCropEdgeFree(*window);
    layout()->setSizeConstraint(QLayout::SetFixedSize);
    setSizeGripEnabled(false);
}

// The finishing step opens over the view that shows the crop band; on a
// narrow window the box's place would cover the band's right edge, which
// the user is about to drag. The box then goes right of the edge where the
// screen has room for it, else left of it.
void ToolboxDialog::keepCropEdgeFree(const MDIChildWin& window)
{
    // Room kept free on either side of the edge to grab it.
    constexpr int kGrip = 16;
    // Both rectangles are in screen coordinates, as is the frame they are compared with.
    const QRect band = window.cropBandOnScreen();
    const QRect shown = window.viewOnScreen();
    if (band.isEmpty() || shown.isEmpty()) return;
    const int edge = band.right();
    if (edge < shown.left() || edge > shown.right()) return; // scrolled out of the view
    // A window's position is its frame's.
    const QRect frame = frameGeometry();
    // Nothing moves when the box lies wholly above or below the band, or leaves more than the grip
    // free beside the edge.
    const bool besideVertically = frame.bottom() < band.top() || frame.top() > band.bottom();
    if (besideVertically || edge + kGrip < frame.left() || edge - kGrip > frame.right()) return;
    const QScreen* on = screen();
    const QRect room = on ? on->availableGeometry() : shown;
    const int toRight = edge + kGrip;
    const int toLeft = edge - kGrip - frame.width();
    // QRect::right is the last pixel inside, hence the + 1. With the edge at 1000 and a frame 380
    // wide the box goes to 1016 if the screen ends at 1919; if it ends at 1279, 1396 is too far
    // and the box goes to 604. It is not pushed past the screen's left side.
    move(toRight + frame.width() <= room.right() + 1 ? toRight : std::max(room.left(), toLeft), y());
}

void ToolboxDialog::hideEvent(QHideEvent* event)
{
    QDialog::hideEvent(event);
    // Minimising also sends a hide event; without the mark the step goes on and the main window
    // stays locked.
    if (!pendingHide) return;
    pendingHide = false;
    // The wish for the grid page holds for one showing, so the next lens step starts without it.
    gridAlignRequested = false;
    if (action == kToolboxHotspots && hotspots) hotspots->onHide();
    if (currentTool) currentTool->onHide();
    if (host) host->enableAll();
}

bool ToolboxDialog::event(QEvent* e)
{
    // On activation the focus goes to the dialog itself instead of a control on the page.
    // Returning true ends the handling here, so the base class does not see this event.
    if (e->type() == QEvent::WindowActivate) {
        setFocus(Qt::OtherFocusReason);
        return true;
    }
    return QDialog::event(e);
}

void ToolboxDialog::changeEvent(QEvent* e)
{
    // Just the visible page is told of the new style; a hidden one has to catch up when it is next
    // updated, as the details page does in formUpdate.
    if (e->type() == QEvent::StyleChange && currentTool) currentTool->updateStyle();
    QDialog::changeEvent(e);
}

// Reached by Escape and by the close button. Steps that have a Cancel button are cancelled; in the
// others, and without a project window, the call does nothing and the box stays open.
void ToolboxDialog::reject()
{
    if (!activeWindow()) return;
    if (editMode == kEditHorizon || action == kToolboxRender || action == kToolboxCropImage ||
        action == kToolboxHotspots)
        on_CancelButton_clicked();
}

void ToolboxDialog::leaveEditMode(MDIChildWin* window)
{
    // Editor and window each keep a mode, so both have to be switched back to scrolling.
    window->project->editor->enterEditMode(kEditScroll, 0);
    window->EditMode(kEditScroll);
}

void ToolboxDialog::on_CancelButton_clicked()
{
    MDIChildWin* window = activeWindow();
    if (!window) {
        hide();
        return;
    }
    PanoramaProject* project = window->project;
    PanoramaEditorHelper* editor = project->editor;
    // The dialog's own mode tells which step was opened. Options and arrangement are put back
    // first, so the lens page's cancelClicked below already finds the old values.
    if (editMode == kEditHorizon) {
        optionsCopy.putBack(project->options);
        if (MultiRowArrangement* a = arrangement()) a->restoreArrangement();
        repaintCanvas(window);
    }
    if (editor->editMode == kEditHorizon)
        if (ToolboxBase* lens = lensPanel()) lens->cancelClicked(window);
    switch (action) {
    case kToolboxRender:
        // Nothing changed: the panorama rendered before comes back whole.
        if (editor->restoreRendered()) {
            window->UpdateTitle();
            if (host) host->updateControls();
        }
        // The editor may have left crop mode already, for instance through the restore above; then
        // there is nothing more to leave.
        if (editor->editMode != kEditScroll) {
            leaveEditMode(window);
            if (window->view) window->view->UpdateScrollBars();
            repaintCanvas(window);
        }
        break;
    case kToolboxHotspots:
        if (hotspots) hotspots->cancelClicked(window);
        break;
    case kToolboxCropImage:
        if (editor->editMode != kEditScroll) leaveEditMode(window);
        // Before stitching, the project goes back to selecting images. The index is capped at the
        // last image: 5 with three images becomes 2, and with no images it becomes -1.
        if (project->state.stage == kStageImagesLoaded) {
            editor->editMode = kEditSelect;
            const int last = int(project->document->images.size()) - 1;
            editor->selectedIndex = std::min(editor->selectedIndex, last);
            window->EditMode(kEditSelect);
        }
        // While cropping the view held the one photo: the title and the
        // scroll range count the whole row again, as after OK.
        if (window->view) window->view->UpdateScrollBars();
        window->UpdateTitle();
        repaintCanvas(window);
        if (host) host->updateControls();
        break;
    default:
        break;
    }
    // Hiding runs hideEvent, which tells the page and unlocks the main window, so every way out of
    // a step has to end here or in another hide.
    hide();
}

void ToolboxDialog::on_detailsButton_clicked() { SetDetailed(!detailed); }

void ToolboxDialog::on_prevButton_clicked()
{
    MDIChildWin* window = activeWindow();
    if (!window) return;
    const int s = window->project->editor->selectedIndex;
    // The neighbour's index is passed on unchecked; FormUpdate disables this button when there is
    // no earlier one.
    if (MultiRowArrangement* a = arrangement())
        SetOverlap(a->previousConnected(s), true, kControlNone);
    else
        SetOverlap(s - 1, true, kControlNone);
}

void ToolboxDialog::on_nextButton_clicked()
{
    MDIChildWin* window = activeWindow();
    if (!window) return;
    const int s = window->project->editor->selectedIndex;
    // As with the previous button, the end of the row is guarded by FormUpdate, which disables the
    // button there.
    if (MultiRowArrangement* a = arrangement())
        SetOverlap(a->getNextConnected(s), true, kControlNone);
    else
        SetOverlap(s + 1, true, kControlNone);
}

// Draws a plain colour field with a dark frame in the button's icon size. The frame runs along the
// outermost pixels, 0 to w - 1 and 0 to h - 1, so that it is not cut off.
void ToolboxDialog::UpdateColorButton(QPushButton* button, QColor colour)
{
    const QSize size = button->iconSize();
    const int w = size.width(), h = size.height();
    QPixmap pixmap(size);
    pixmap.fill(colour);
    QPainter painter(&pixmap);
    painter.setPen(QColor(48, 48, 48));
    painter.drawLine(0, 0, w - 1, 0);
    painter.drawLine(w - 1, 0, w - 1, h - 1);
    painter.drawLine(w - 1, h - 1, 0, h - 1);
    painter.drawLine(0, h - 1, 0, 0);
    // The painter has to let go of the pixmap before the icon takes it over.
    painter.end();
    button->setIcon(QIcon(pixmap));
}

void ToolboxDialog::MainWindowSide::clickReadyOrOk()
{
    // isVisibleTo asks whether the button would show with the dialog, so the answer is right even
    // while the dialog is hidden. SetDetailed shows one of the two at a time, and click does
    // nothing on a disabled button.
    QPushButton* button = dialog.ReadyButton->isVisibleTo(&dialog) ? dialog.ReadyButton : dialog.OkButton;
    button->click();
}
