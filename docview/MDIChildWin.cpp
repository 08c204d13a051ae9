#include "docview/MDIChildWin.h"

#include "core/HostInterface.h"
#include "core/ImageScale.h"
#include "core/PanoImage.h"
#include "dialogs/CLayout.h"
#include "dialogs/DialogShellServices.h"
#include "dialogs/ImageManageWidget.h"
#include "docview/DisplayProps.h"
#include "docview/ImgSelectMouseHandler.h"
#include "docview/DocumentHost.h"
#include "docview/PanoScrollCanvas.h"
#include "docview/PanoramaEditorHelper.h"
#include "docview/PreviewRenderer.h"
#include "docview/Renderer2DCrop.h"
#include "dialogs/PaintCanvas.h"
#include "docview/ProjectRecord.h"
#include "docview/TempSpaceCheck.h"
#include "docview/TooltipWindow.h"
#include "docview/ViewHotspotAccess.h"
#include "docview/ViewParts.h"
#include "core/Config.h"
#include "platform/SystemInfo.h"
#include "project/LayerImages.h"
#include "project/PanoramaProject.h"
#include "docview/MyMDIArea.h"
#include "singlerow/PanoramaSingleRow.h"
#include "docview/Mouse3DHandler.h"
#include "view3d/Renderer3D.h"
#include "widgets/PlainMessageBox.h"

#include <QApplication>
#include <QMenu>
#include <QScrollBar>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QMainWindow>
#include <QMdiArea>
#include <QMessageBox>
#include <QSignalBlocker>

#include <clocale>
#include <cmath>
#include <cstdarg>
#include <cwchar>

using namespace kvl;

namespace {

// Longest question and longest title, characters.
constexpr size_t kMaxQuestionChars = 512;
constexpr size_t kMaxTitleChars = 1024;
// Width of one display-mode tab, pixels.
constexpr int kTabWidth = 182;
// Height of the display-mode tab bar of a multi-row project.
constexpr int kTabBarHeight = 47;

// Formats a translated text with wide arguments under the UTF-8 character
// type, which the wide conversions of the arguments need.
std::wstring formatWide(size_t limit, const QString& format, ...)
{
    const std::wstring fmt = format.toStdWString();
    std::wstring out(limit, L'\0');
    const std::string saved = std::setlocale(LC_CTYPE, nullptr) ? std::setlocale(LC_CTYPE, nullptr) : "C";
    std::setlocale(LC_CTYPE, "C.UTF-8");
    va_list args;
    va_start(args, format);
    const int n = std::vswprintf(&out[0], limit, fmt.c_str(), args);
    va_end(args);
    std::setlocale(LC_CTYPE, saved.c_str());
    out.resize(n < 0 ? std::wcslen(out.c_str()) : size_t(n));
    return out;
}

} // namespace

MDIChildWin::MDIChildWin(QWidget* parent, const std::wstring& name, tPanoramaType, DocumentHost* documentHost)
    : QMdiSubWindow(parent), host(documentHost)
{
    inner = new QMainWindow(this);
    // A main window makes itself a top-level window; this one lives inside
    // the sub-window.
    inner->setWindowFlags(Qt::Widget);
    setupUi(inner);
    setWidget(inner);
    DisplayModeTab->setTabIcon(0, QIcon(QStringLiteral(":/childwin/BMPS/png/tab_single.png")));
    DisplayModeTab->setTabIcon(1, QIcon(QStringLiteral(":/childwin/BMPS/png/tab_sphere.png")));
    DisplayModeTab->setTabIcon(2, QIcon(QStringLiteral(":/childwin/BMPS/png/tab_flat.png")));
    connect(DisplayModeTab, &QTabWidget::currentChanged, this, &MDIChildWin::mainControlChanged);
    connect(this, &QMdiSubWindow::windowStateChanged, this, &MDIChildWin::windowStateChanged);
    setAttribute(Qt::WA_DeleteOnClose);

    canvas = new PanoScrollCanvas(centralwidget, this);
    canvas->installEventFilter(this);
    DisplayModeTab->setStyleSheet(
        QStringLiteral("QTabBar::tab:selected { font-weight:bold; } QTabBar::tab { width:%1px; }").arg(kTabWidth));
    auto* layout = new CLayout(centralwidget);
    layout->addWidget(canvas, CLayout::Center);
    layout->addWidget(DisplayModeTab, CLayout::South);

    project = createProjectRecord(name, host ? host->documentCount() : 0);
    DisplayModeTab->setFixedHeight(0);

    setWindowState(windowState() ^ Qt::WindowMaximized);
    restoreSizePending = true;
    shellDpiScale(this);
    giveCloseItsOwnKey();
}

void MDIChildWin::giveCloseItsOwnKey()
{
    // The window menu's Close answers the platform's close keys, here Ctrl+W
    // alone, which the main window gives to the quarter turn right. A key
    // with two owners does nothing at all, so Close takes the project
    // window's usual Ctrl+F4 instead.
    QMenu* menu = systemMenu();
    if (!menu) return;
    const QKeySequence taken(Qt::CTRL | Qt::Key_W);
    const QKeySequence close(Qt::CTRL | Qt::Key_F4);
    for (QAction* action : menu->actions()) {
        QList<QKeySequence> keys = action->shortcuts();
        if (!keys.removeAll(taken)) continue;
        if (!keys.contains(close)) keys.prepend(close);
        action->setShortcuts(keys);
    }
}

MDIChildWin::~MDIChildWin()
{
    if (host) host->windowDestroyed(this);
    // The base classes still emit state and tab changes while they go; by
    // then this part of the window is gone.
    disconnect(DisplayModeTab, nullptr, this, nullptr);
    disconnect(this, &QMdiSubWindow::windowStateChanged, this, &MDIChildWin::windowStateChanged);
    if (canvas) canvas->removeEventFilter(this);
    // The tool and the renderer read the project as they go (the 3D
    // renderer leaves its document's listener): they go first.
    delete tool;
    tool = nullptr;
    delete renderer;
    renderer = nullptr;
    delete view;
    view = nullptr;
    destroyProjectRecord(project);
    project = nullptr;
    delete canvas;
    canvas = nullptr;
    // The main window never stays without a document, except while it quits.
    if (host && !host->quitting()) {
        QMdiArea* area = mdiArea();
        if (area && area->subWindowList().size() == 1 && area->subWindowList().first() == this) host->onNewProject();
    }
}

QSize MDIChildWin::sizeHint() const { return {640, 480}; }

ProjectControlState MDIChildWin::controlState()
{
    if (!project || !project->document) return {};
    ProjectControlState s = documentControlState(*project->document);
    s.stage = project->state.stage;
    if (project->editor) {
        s.mode = int(project->editor->editMode);
        s.current = project->editor->selectedIndex;
    }
    s.imageList = host && host->imageListVisible(this);
    return s;
}

QString MDIChildWin::documentName()
{
    return project && project->document ? QString::fromStdWString(project->document->name) : windowTitle();
}

QAbstractScrollArea* MDIChildWin::viewCanvas() { return canvas; }

void MDIChildWin::setViewPages(bool present)
{
    setTabVisible(View3DTab, present);
    setTabVisible(View2DTab, present);
}

void MDIChildWin::firstInit()
{
    if (view || !project) return;
    view = new DisplayProps;
    view->project = project;
    view->panorama = project->document;
    view->showGrid = globalConfig.editorGrid;
    view->window = this;
    // The hotspot hit test finds pictures under the mouse through this view.
    if (project->document && project->document->hotspots)
        project->document->hotspots->viewAccess = flatViewHotspotAccess();
    if (project->document && project->document->type == panoMultiRow) {
        auto* r = new Renderer3D(project, &canvas->paintCanvas->image, canvas);
        r->services = flatViewCropServices();
        setRenderer(r);
        renderer3D = r;
        installTool(new Mouse3DHandler(this, project, view, renderer));
    } else {
        setRenderer(new PreviewRenderer(project, &canvas->paintCanvas->image, canvas));
        installTool(new ImgSelectMouseHandler);
    }
    // Only a multi-row document switches between display modes; every other
    // window keeps the bar at height 0, out of sight.
    if (renderer3D) {
        DisplayModeTab->setFixedHeight(kTabBarHeight);
        view->UpdateScrollBars();
    } else {
        DisplayModeTab->setFixedHeight(0);
    }
    UpdateTitle();
    setWindowState(windowState() | Qt::WindowActive);
}

void MDIChildWin::setRenderer(ViewRenderer* r)
{
    if (r == renderer) return;
    delete renderer;
    renderer = r;
    // Whoever installs a 3D renderer names it again; until then it is gone.
    renderer3D = nullptr;
    if (renderer) renderer->setHelpClosed(!globalConfig.overlayTooltip);
}

void MDIChildWin::setTool(ViewTool* t)
{
    if (t == tool) return;
    delete tool;
    tool = t;
}

void MDIChildWin::showEvent(QShowEvent* event)
{
    // The sub-window's own handling lays a maximised window out over the
    // whole area; without it a new window stays at its first size.
    QMdiSubWindow::showEvent(event);
    if (!view && (windowState() & Qt::WindowMaximized) && mdiArea()) {
        // The maximised bit was set before the window had an area to fill:
        // set it again now that it has one, without counting as the user's
        // first restore.
        const QSignalBlocker quiet(this);
        setWindowState(windowState() & ~Qt::WindowMaximized);
        setWindowState(windowState() | Qt::WindowMaximized);
    }
    firstInit();
    if (host) host->UpdateControls();
}

void MDIChildWin::notifyHost(QEvent::Type type)
{
    if (!host || !host->eventReceiver()) return;
    QEvent event(type);
    QCoreApplication::sendEvent(host->eventReceiver(), &event);
}

bool MDIChildWin::isActiveDocument() const
{
    auto* area = qobject_cast<MyMDIArea*>(mdiArea());
    return area && area->activeSubWindow() == this;
}

void MDIChildWin::closeEvent(QCloseEvent* event)
{
    if (host && !host->mayCloseNow(this)) {
        event->ignore();
        return;
    }
    if (renderer) globalConfig.overlayTooltip = !renderer->helpClosed();
    PanoramaBase* panorama = project ? project->document : nullptr;
    // A project without photos cannot be saved, so it is not offered: a Yes
    // would do nothing and keep the window open.
    if (panorama && project->state.modified && !panorama->images.empty()) {
        const std::wstring text =
            formatWide(kMaxQuestionChars, QObject::tr("Änderungen am Projekt %ls speichern?"), panorama->name.c_str());
        QWidget* owner = host && host->eventReceiver() && host->eventReceiver()->isWidgetType()
                             ? static_cast<QWidget*>(host->eventReceiver())
                             : this;
        const auto answer = PlainMessageBox::question(owner, QObject::tr("Warnung"), QString::fromStdWString(text),
                                                  QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel,
                                                  QMessageBox::Yes);
        if (answer == QMessageBox::Cancel) {
            event->ignore();
            return;
        }
        if (answer == QMessageBox::Yes) {
            if (host && isActiveDocument() && host->toolboxVisible()) host->toolboxEndForSave();
            if (!host || !host->saveProject(this)) {
                event->ignore();
                return;
            }
            event->accept();
            return;
        }
    }
    event->accept();
    // The open step of a project that is discarded ends as Cancel ends it:
    // going on stitching for a window that is about to go would be wasted.
    if (host && isActiveDocument() && host->toolboxVisible()) host->toolboxCancel();
}

bool MDIChildWin::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress || !project || !project->document || !project->editor || !host)
        return QMdiSubWindow::eventFilter(watched, event);
    const int key = static_cast<QKeyEvent*>(event)->key();
    switch (project->editor->editMode) {
    case kEditDetails:
        switch (key) {
        case Qt::Key_Left: host->tileMoveClick(2); return true;
        case Qt::Key_Up: host->tileMoveClick(0); return true;
        case Qt::Key_Right: host->tileMoveClick(3); return true;
        case Qt::Key_Down: host->tileMoveClick(1); return true;
        case Qt::Key_PageUp: host->tileNext(); return true;
        case Qt::Key_PageDown: host->tilePrevious(); return true;
        case Qt::Key_0: host->tileReset(); return true;
        default: break;
        }
        break;
    case kEditHotspots:
        if (key == Qt::Key_Delete) {
            host->deleteHotspot();
            return true;
        }
        break;
    default:
        break;
    }
    return QMdiSubWindow::eventFilter(watched, event);
}

void MDIChildWin::customEvent(QEvent* event)
{
    if (event->type() == OpenImgAlignEvent::kType && host)
        host->openImageAlign(this, static_cast<OpenImgAlignEvent*>(event)->overlap, 0);
}

void MDIChildWin::UpdateTitle()
{
    if (!project || !project->document) return;
    PanoramaBase* p = project->document;
    const int z = view ? view->zoom : 0;
    const std::wstring label = zoomLabel(z);
    const int n = int(p->images.size());
    const int s = project->state.stage;
    std::wstring title;
    if (s == kStageImagesLoaded) {
        title = formatWide(kMaxTitleChars, QObject::tr("%ls - %d Einzelbilder <%ls>"), p->name.c_str(), n,
                           label.c_str());
    } else if (s < kStageImagesLoaded) {
        title = p->name;
    } else if (s < singlerow::kStageRendered) {
        const double f = project->options.workScale > 0 ? project->options.workScale : 1.0;
        title = formatWide(kMaxTitleChars, QObject::tr("%ls [%dx%d Pixel] (Vorschau) <%ls>"), p->name.c_str(),
                           int(std::trunc(p->width / f + 0.5)), int(std::trunc(p->height / f + 0.5)), label.c_str());
    } else {
        title = formatWide(kMaxTitleChars, QObject::tr("%ls [%dx%d Pixel] <%ls>"), p->name.c_str(), p->width,
                           p->height, label.c_str());
    }
    setWindowTitle(QString::fromStdWString(title));
}

void MDIChildWin::setTabVisible(QWidget* page, bool show)
{
    const int index = DisplayModeTab->indexOf(page);
    if (!show) {
        if (DisplayModeTab->isVisible() && index >= 0) DisplayModeTab->removeTab(index);
        return;
    }
    if (index >= 0) return;
    if (page == InputImagesTab)
        DisplayModeTab->insertTab(0, page, QIcon(QStringLiteral(":/childwin/BMPS/png/tab_single.png")),
                                  QObject::tr("Einzelbilder"));
    else if (page == View3DTab)
        DisplayModeTab->insertTab(DisplayModeTab->indexOf(InputImagesTab) >= 0 ? 1 : 0, page,
                                  QIcon(QStringLiteral(":/childwin/BMPS/png/tab_sphere.png")),
                                  QObject::tr("3D-Ansicht"));
    else if (page == View2DTab)
        DisplayModeTab->addTab(page, QIcon(QStringLiteral(":/childwin/BMPS/png/tab_flat.png")),
                               QObject::tr("2D-Ansicht"));
}

void MDIChildWin::gridAlignChanged(bool grid)
{
    if (TooltipWindow* help = renderer ? renderer->helpWindow() : nullptr) help->shown = false;
    if (tool) tool->EditMode(kEditScroll);
    // Only a multi-row document shows the tab bar and arranges its images
    // on the grid in the 3D view.
    const bool multiRow = project && project->document && project->document->type == panoMultiRow;
    if (multiRow) {
        setViewBlend(grid);
        if (!grid) showTab(InputImagesTab);
        setTabVisible(View2DTab, grid);
        if (DisplayModeTab->isVisible()) setTabVisible(View3DTab, false);
        setTabVisible(InputImagesTab, true);
    }
    showTab(grid ? View2DTab : InputImagesTab);
    if (grid) ZoomFullView();
}

void MDIChildWin::showTab(QWidget* page)
{
    if (DisplayModeTab->indexOf(page) >= 0) DisplayModeTab->setCurrentWidget(page);
    mainControlChanged(DisplayModeTab->currentIndex());
}

void MDIChildWin::setViewBlend(bool blend)
{
    // Only the window's own 3D renderer has a blend rule; a window whose
    // document became multi-row after it was made still draws in 2D.
    Renderer3D* r = renderer3D;
    if (!r) return;
    r->blend = blend;
    // The flat view's pictures were mapped for the other rule.
    if (r->flat.blend != blend) r->flat.valid = false;
    r->flat.blend = blend;
}

void MDIChildWin::mainControlChanged(int index)
{
    // Display sub-modes belong to multi-row projects only.
    kvl::PanoramaBase* panorama = project ? project->document : nullptr;
    if (!panorama || panorama->type != panoMultiRow) return;
    kvl::ProjectState& state = project->state;
    QWidget* page = DisplayModeTab->widget(index);
    const int next = page == View3DTab ? mrView3D : page == View2DTab ? mrViewFlat : mrViewArrangement;
    const int previous = std::clamp(state.viewMode, 0, 2);
    contextMenuEnabled = next == mrViewArrangement && state.stage < 2;
    // The tab shown again (the window's own steps call this after choosing
    // a tab): nothing to save or restore, and the views' pictures stand.
    if (next == state.viewMode) return;

    // Each sub-mode keeps its own scroll position and, in 3D and flat, the
    // direction it looked in, so that coming back shows what was left.
    QAbstractScrollArea* area = viewCanvas();
    tabScroll[previous][0] = area->horizontalScrollBar()->value();
    tabScroll[previous][1] = area->verticalScrollBar()->value();
    double hfov = 0.0, vfov = 0.0;
    double pan = 0.0, tilt = 0.0;
    if (renderer3D && previous != mrViewArrangement && renderer3D->getView(&pan, &tilt, &hfov, &vfov, view)) {
        tabAngles[previous][0] = pan;
        tabAngles[previous][1] = tilt;
    }
    state.viewMode = next;
    if (next == mrViewArrangement) panorama->SizeUpdate();
    if (view) view->UpdateScrollBars();
    area->horizontalScrollBar()->setValue(tabScroll[next][0]);
    area->verticalScrollBar()->setValue(tabScroll[next][1]);
    if (renderer3D && next != mrViewArrangement) {
        // The flat view first shown from the thumbnails looks where the
        // 3D view looked.
        if (next == mrViewFlat && previous == mrViewArrangement && !flatViewShown) {
            tabAngles[mrViewFlat][0] = tabAngles[mrView3D][0];
            tabAngles[mrViewFlat][1] = tabAngles[mrView3D][1];
        }
        constexpr double kRadians = M_PI / 180.0;
        renderer3D->viewTo(tabAngles[next][0] * kRadians, tabAngles[next][1] * kRadians, view);
    }
    if (next == mrViewFlat) flatViewShown = true;
    if (renderer) {
        renderer->setInvalid();
        if (TooltipWindow* help = renderer->helpWindow()) help->rendered = false;
    }
    if (host) host->UpdateControls();
    UpdateTitle();
    notifyHost(kOverviewEvent);
    area->viewport()->update();
}

void MDIChildWin::windowStateChanged(Qt::WindowStates, Qt::WindowStates newState)
{
    if (newState & Qt::WindowMaximized) return;
    if (!restoreSizePending) return;
    restoreSizePending = false;
    resize(sizeHint());
    adjustSize();
}

void MDIChildWin::resetMinDockSize()
{
    if (host) host->imageListResetMinimumSize(this);
}

void MDIChildWin::updateImgManagerSelection()
{
    if (!host || !host->imageListVisible(this) || !project || !project->document) return;
    std::vector<int> selected;
    const auto& images = project->document->images;
    for (size_t i = 0; i < images.size(); ++i)
        if (images[i]->selected) selected.push_back(int(i));
    host->imageListSelect(this, selected, project->editor ? project->editor->selectedIndex : -1);
}

void MDIChildWin::updateImgManagerImage(int image)
{
    if (!host || !host->imageListVisible(this) || !project || !project->document) return;
    const auto& images = project->document->images;
    if (image < 0 || image >= int(images.size())) {
        host->imageListUpdateItem(this, -1, -1);
        return;
    }
    const int group = images[size_t(image)]->lensGroup;
    int rank = 0;
    for (int i = 0; i < image; ++i)
        if (images[size_t(i)]->lensGroup == group) ++rank;
    host->imageListUpdateItem(this, group, rank);
}

void MDIChildWin::deselectAll()
{
    if (!project || !project->document) return;
    if (host) host->imageListClearSelection(this);
    for (InputImage* image : project->document->images) image->selected = false;
    if (project->editor) project->editor->selectedIndex = -1;
    if (LayerImages* layers = project->document->layers)
        for (_LayerImage& layer : layers->layers)
            if (layer.image) layer.image->selected = false;
}

void MDIChildWin::rotate(int degrees, bool selectedOnly)
{
    PanoramaBase* p = project ? project->document : nullptr;
    if (p && project->state.stage <= kStageImagesLoaded) {
        if (panoInterface.setStatus) panoInterface.setStatus(QObject::tr("Bild(er) drehen").toStdWString().c_str());
        int count = 0;
        for (InputImage* image : p->images)
            if (!selectedOnly || image->selected) ++count;
        // A mask drawn on an unturned photo no longer fits it.
        for (InputImage* image : p->images) image->dropMask();
        PanoramaBase::rot_all = 100 * count;
        PanoramaBase::rot_pos = 0;
        if (degrees == 90 || degrees == 180 || degrees == 270) {
            for (InputImage* image : p->images) {
                if (selectedOnly && !image->selected) continue;
                // The working copy holds the pixels; the photo as loaded
                // keeps them only while nothing freed them.
                PanoImage* work = image->workImage ? image->workImage : image->image;
                if (work && tImageScale::quarterRotation(work, degrees, PanoramaBase::rot_progress)) {
                    image->history.addQuarterRotation(degrees);
                    PanoramaBase::remakeThumbnail(image);
                    if (image->image && image->image != work && tImageScale::supports(image->image))
                        tImageScale::quarterRotation(image->image, degrees, nullptr);
                }
                PanoramaBase::rot_pos += 100;
            }
            p->SizeUpdate();
        } else {
            p->SizeUpdate();
        }
        project->state.modified = true;
    }
    if (host && host->imageListVisible(this)) host->imageListUpdateItems(this, selectedOnly);
}

bool MDIChildWin::CheckTempDirSpace() { return checkTempSpace(this, project, freeSpaceQuery); }

int64_t (*MDIChildWin::freeSpaceQuery)(const std::wstring& folder) = kvl::freeDiskSpace;
