// The image list dock: construction, docking and size memory, filling and
// refreshing the tree, and the operations the project and main windows call.
// Its slots are in ImageManageSlots.cpp, the cell texts in
// ImageManageTexts.cpp.
#include "dialogs/ImageManageWidget.h"

#include "widgets/DpiScale.h"
#include "core/Config.h"
#include "core/PanoImage.h"
#include "dialogs/MaskDialog.h"
#include "docview/DocumentHost.h"
#include "docview/MDIChildWin.h"
#include "docview/PanoramaEditorHelper.h"
#include "project/EditBackup.h"
#include "project/PanoramaBase.h"
#include "project/PanoramaProject.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QHeaderView>
#include <QMainWindow>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QScopeGuard>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include <algorithm>

using namespace kvl;

namespace {

// Thumbnail edges of the three sizes, pixels.
constexpr int kThumbEdges[3] = {38, 76, 153};
// Minimum size of the inner window that carries the dock's tool bar.
constexpr int kToolbarMinWidth = 180;
constexpr int kToolbarMinHeight = 54;
// Point size of the tool bar's texts.
constexpr int kToolbarFontPoints = 12;

// A free function has no class context of its own, so the context is passed by name. It must stay
// the same as the one in the QT_TRANSLATE_NOOP marks below, or their texts would not be found in
// the translation files.
QString tr2(const char* text) { return QCoreApplication::translate("ImageManageWidget", text); }

// An icon of the theme, else a small drawn stand-in so that the button
// never shows empty.
QIcon themeIcon(const char* name, bool thumbs)
{
    // A name the icon theme does not know gives a null icon, which is what leads to the drawing
    // below.
    const QIcon icon = QIcon::fromTheme(QString::fromLatin1(name));
    if (!icon.isNull()) return icon;
    QPixmap pixmap(16, 16);
    // A new pixmap has undefined content, so it is cleared before anything is painted on it.
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setPen(QColor(0xdd, 0xdd, 0xdd));
    if (thumbs) {
        // Four squares of 6 pixels start at 1 and 9 on both axes. They cover pixels 1 to 6 and 9
        // to 14, leaving a border of one pixel and a gap of two inside the 16 pixels.
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 2; ++x) p.fillRect(1 + x * 8, 1 + y * 8, 6, 6, QColor(0xdd, 0xdd, 0xdd));
    } else {
        // A light disc of radius 6 with a dark one of radius 2.5 on top gives a ring. The order
        // matters, as the larger disc would cover the smaller one.
        p.setRenderHint(QPainter::Antialiasing);
        p.setBrush(QColor(0xdd, 0xdd, 0xdd));
        p.drawEllipse(QPointF(8, 8), 6, 6);
        p.setBrush(QColor(0x44, 0x44, 0x44));
        p.drawEllipse(QPointF(8, 8), 2.5, 2.5);
    }
    return QIcon(pixmap);
}

// The list is dark whatever the program's design; the style sheet says so
// too, because a style sheet on the tree would otherwise let the design's
// own rules win over its palette.
const char kTreeStyle[] =
    "QTreeView { background-color: #303030; selection-background-color: #3399FF; }\n"
    "QTreeView::branch:has-children:!has-siblings:closed, QTreeView::branch:closed:has-children:has-siblings "
    "{ border-image: none; image: url(:/treeBranch/BMPS/png/branchClosed.png); }\n"
    "QTreeView::branch:open:has-children:!has-siblings, QTreeView::branch:open:has-children:has-siblings "
    "{ border-image: none; image: url(:/treeBranch/BMPS/png/branchOpen.png); }\n"
    "QTreeView::branch:has-children:!has-siblings:closed:hover, "
    "QTreeView::branch:closed:has-children:has-siblings:hover "
    "{ image: url(:/treeBranch/BMPS/png/branchClosedHover.png); }\n"
    "QTreeView::branch:open:has-children:!has-siblings:hover, QTreeView::branch:open:has-children:has-siblings:hover "
    "{ image: url(:/treeBranch/BMPS/png/branchOpenHover.png); }\n";

} // namespace

// Builds the controls and menus but no rows: built stays false and the first showEvent fills the
// tree. The dock has no parent yet; it gets one when open() adds it to the window. Both pointers
// may be null here, which is why they are tested before use.
ImageManageWidget::ImageManageWidget(MDIChildWin* projectWindow, ImageListHost* listHost)
    : QDockWidget(nullptr), window(projectWindow), host(listHost)
{
    // Stays null if a link of the chain is missing. The helpers stage(), multiRow() and
    // groupCount() then answer 0 or false instead of reading through it.
    project = window && window->project ? window->project->document : nullptr;
    setupUi(this);

    prefsMenu = new QMenu(this);
    // The texts are only marked for translation here; tr2() looks them up in the loop.
    const char* prefs[3] = {QT_TRANSLATE_NOOP("ImageManageWidget", "Viewpoint-Korrektur"),
                            QT_TRANSLATE_NOOP("ImageManageWidget", "Selektive Ausrichtung"),
                            QT_TRANSLATE_NOOP("ImageManageWidget", "Selektive Belichtungskorrektur")};
    for (int i = 0; i < 3; ++i) {
        prefsActions[i] = prefsMenu->addAction(tr2(prefs[i]));
        prefsActions[i]->setCheckable(true);
        // All three entries share one slot, which has to tell them apart itself.
        connect(prefsActions[i], &QAction::triggered, this, &ImageManageWidget::prefsMenuActionClicked);
    }
    prefsActions[1]->setStatusTip(tr2("Die automatische Bild-Ausrichtung selektiv für einzelne Bilder aktivieren oder "
                                      "deaktivieren. So können z.B. einzelne Bilder von der automatischen Ausrichtung "
                                      "ausgeschlossen werden."));
    prefsActions[2]->setStatusTip(tr2("Die automatische Belichtungskorrektur selektiv für einzelne Bilder aktivieren "
                                      "oder deaktivieren. So können z.B. einzelne Bilder von der automatischen "
                                      "Belichtungskorrektur ausgeschlossen werden."));
    connect(prefsMenu, &QMenu::aboutToShow, this, &ImageManageWidget::prefsMenu_aboutToShow);
    // Columns grow after the dock is shown (thumbnails and texts arrive
    // later, other columns are chosen; a column shown or hidden is resized
    // too): the dock follows once the resizing settles.
    fitTimer.setSingleShot(true);
    connect(&fitTimer, &QTimer::timeout, this, &ImageManageWidget::fitColumns);
    // Starting a running single-shot timer restarts it, so a burst of resized sections ends in one
    // call of fitColumns() once control is back in the event loop.
    connect(imageTree->header(), &QHeaderView::sectionResized, this, [this] { fitTimer.start(0); });
    actionSelectiveParameters->setIcon(themeIcon("gear_preferences", false));
    actionSelectiveParameters->setMenu(prefsMenu);

    innerMain = new QMainWindow(toolbarWidget, Qt::WindowFlags());
    // QMainWindow makes itself a top-level window even when given a parent. Resetting the flags to
    // a plain widget is what lets it sit in the layout inside the dock.
    innerMain->setWindowFlags(Qt::Widget);
    innerMain->setSizePolicy(QSizePolicy::MinimumExpanding, QSizePolicy::Maximum);
    innerMain->setMinimumSize(kToolbarMinWidth, kToolbarMinHeight);
    // The standard context menu of a QMainWindow lets the user switch its tool bars off, which
    // would leave this dock without its buttons.
    innerMain->setContextMenuPolicy(Qt::NoContextMenu);
    auto* toolBar = new QToolBar(innerMain);
    QFont font = toolBar->font();
    font.setPointSize(kToolbarFontPoints);
    toolBar->setFont(font);
    toolBar->setSizePolicy(QSizePolicy::MinimumExpanding, QSizePolicy::Maximum);
    toolBar->setFloatable(false);
    toolBar->setMovable(false);
    toolBar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    toolBar->setIconSize(QSize(16, 16));
    toolBar->setStyleSheet(QStringLiteral(
        "QToolBar QToolButton{ padding-left: 8; padding-right: 8; padding-bottom: 6; padding-top: 6;  }"));
    if (host) {
        // The actions belong to the host and are only shown here as well, so their state stays
        // common to both places. A name the host does not know is skipped.
        for (const char* name : {"actionImportImages2", "actionRemoveSelectedImages", "actionReplaceImages"})
            if (QAction* a = host->mainAction(name)) toolBar->addAction(a);
    }
    // The empty widget takes up the free width and so pushes the settings button to the far end of
    // the tool bar.
    auto* spacer = new QWidget(toolBar);
    spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    toolBar->addWidget(spacer);
    toolBar->addAction(actionSelectiveParameters);
    // The button exists only once the action has been added to the bar. With instant popup a plain
    // click opens the menu; the default mode would need the button to be held down.
    if (auto* b = qobject_cast<QToolButton*>(toolBar->widgetForAction(actionSelectiveParameters)))
        b->setPopupMode(QToolButton::InstantPopup);
    innerMain->addToolBar(toolBar);
    horizontalLayout->addWidget(innerMain);

    dpiScale(this, false);
    setCursor(Qt::ArrowCursor);
    // Only 1 and 2 are taken over from the configuration; another value, say 5, becomes 0 and thus
    // the smallest edge of 38 pixels.
    thumbSize = globalConfig.imageManagerThumbSize == 1 || globalConfig.imageManagerThumbSize == 2
                    ? globalConfig.imageManagerThumbSize
                    : 0;
    // Two separate column choices are kept, one for the time before alignment and one for after
    // it. updatePanoramaStatus() picks the one that fits the stage.
    previewCategories = globalConfig.imageManagerPCategories;
    alignedCategories = globalConfig.imageManagerACategories;
    setStyleSheet(QStringLiteral("QDockWidget { font: bold; padding-left: 10px; }"));
    // The palette is needed beside the style sheet: createImageItem() reads its Base colour as the
    // background of the thumbnails, so they blend into the rows.
    QPalette palette = imageTree->palette();
    palette.setColor(QPalette::Base, QColor(0x30, 0x30, 0x30));
    palette.setColor(QPalette::Highlight, QColor(0x33, 0x99, 0xFF));
    imageTree->setPalette(palette);
    imageTree->setStyleSheet(QString::fromLatin1(kTreeStyle));
    // Besides the display, this sets the size at which createImageItem() renders the pictures, so
    // it has to be in place before rows are made.
    imageTree->setIconSize(QSize(thumbEdge(thumbSize), thumbEdge(thumbSize)));
    thumbButton->setIcon(themeIcon("thumbs", true));
    connect(this, &QDockWidget::dockLocationChanged, this, &ImageManageWidget::mDockLocationChanged);

    // Project types other than multi-row get a different alignment title and none of the optimize
    // and selective controls.
    if (!multiRow()) {
        imageTree->treeModel()->root()->setData(kColumnAlignment, Qt::DisplayRole,
                                                tr2("Ausrichtung (x-Offset|y-Offset)"));
        optimizeButton->hide();
        bottomWidget->hide();
        actionSelectiveParameters->setVisible(false);
    }

    contextMenu = new QMenu(this);
    // Without a host, or for an action it does not know, nothing is added and the menu is just
    // shorter. Separators that end up next to each other are drawn as one by QMenu.
    auto addMain = [&](const char* name) {
        if (QAction* a = host ? host->mainAction(name) : nullptr) contextMenu->addAction(a);
    };
    addMain("actionImgSelectAll");
    addMain("actionDeselectAll");
    contextMenu->addSeparator();
    addMain("actionEditMask");
    // The project type is fixed into the menu here: key points are offered for multi-row projects,
    // details and blendings for the others.
    if (multiRow()) addMain("actionEditKeyPoints");
    addMain("actionEditImgAlignment");
    if (!multiRow()) {
        addMain("actionEditDetails");
        addMain("actionEditBlendings");
    }
    addMain("actionEditExposure");
    contextMenu->addSeparator();
    addMain("actionImageProperties");
    addMain("actionOpenContainingFolder");
    contextMenu->addSeparator();
    addMain("actionReplaceImages");

    thumbMenu = new QMenu(this);
    const char* sizes[3] = {QT_TRANSLATE_NOOP("ImageManageWidget", "kleine Miniaturbilder"),
                            QT_TRANSLATE_NOOP("ImageManageWidget", "mittlere Miniaturbilder"),
                            QT_TRANSLATE_NOOP("ImageManageWidget", "große Miniaturbilder")};
    for (int i = 0; i < 3; ++i) {
        thumbActions[i] = thumbMenu->addAction(tr2(sizes[i]));
        thumbActions[i]->setCheckable(true);
        connect(thumbActions[i], &QAction::triggered, this, &ImageManageWidget::thumbSizeActionClicked);
    }
    connect(thumbMenu, &QMenu::aboutToShow, this, &ImageManageWidget::thumbMenu_aboutToShow);
    thumbButton->setMenu(thumbMenu);
    optimizeMenu = new QMenu(this);
    // The three actions share one slot, as the thumbnail sizes do.
    for (QAction* a : {actionOneStepOptimize, actionTwoStepOptimize, actionFullRealign}) {
        optimizeMenu->addAction(a);
        connect(a, &QAction::triggered, this, &ImageManageWidget::optimizeActionClicked);
    }
    connect(optimizeMenu, &QMenu::aboutToShow, this, &ImageManageWidget::optimizeMenu_aboutToShow);
    optimizeButton->setMenu(optimizeMenu);

    // Qt can pass an argument through a queued connection only if its type is registered. The role
    // list of dataChanged is of this type.
    qRegisterMetaType<QVector<int>>("QVector<int>");
    connect(imageTree, &IMTreeWidget::itemLinkActivated, this, &ImageManageWidget::onItemLinkActivated);
    connect(imageTree->treeModel(), &IMTreeModel::checkStateChanged, this, &ImageManageWidget::onCheckStateChanged);
    connect(imageTree->treeModel(), &QAbstractItemModel::dataChanged, this, &ImageManageWidget::tm_dataChanged);

    built = false;
    updating = false;
    // Starts from the real stage, so that the first updatePanoramaStatus() does not take an
    // already aligned project for a change.
    aligned = stage() > 2;
    dockArea = globalConfig.imageManagerDockArea;
    numberLocale = QLocale();
}

ImageManageWidget::~ImageManageWidget()
{
    // The tree goes after this object's members, and its header reports
    // resized sections on the way: nothing may reach the fit timer then.
    disconnect(imageTree->header(), nullptr, this, nullptr);
}

// Creates the dock, adds it to the project window at its remembered place and size, and shows it
// if the edit mode allows. Returns null, with nothing created, unless the window has a project, a
// document and an inner window.
ImageManageWidget* ImageManageWidget::open(MDIChildWin* window, ImageListHost* host)
{
    if (!window || !window->project || !window->project->document || !window->inner) return nullptr;
    auto* dock = new ImageManageWidget(window, host);
    // Entered in the window before the dock can be shown: showEvent() calls back into the window
    // to update the list's selection.
    window->imgManager = dock;
    // The configured number may be anything, so only the four single areas are accepted. A
    // combination such as 3 (left and right together) falls back to the right side.
    Qt::DockWidgetArea area = Qt::DockWidgetArea(dock->dockArea);
    if (area != Qt::LeftDockWidgetArea && area != Qt::RightDockWidgetArea && area != Qt::TopDockWidgetArea &&
        area != Qt::BottomDockWidgetArea)
        area = Qt::RightDockWidgetArea;
    window->inner->addDockWidget(area, dock);
    // At the sides the width is the user's choice and the height follows the window; at top and
    // bottom it is the other way round.
    if (area == Qt::LeftDockWidgetArea || area == Qt::RightDockWidgetArea) {
        const QSize size(globalConfig.imageManagerWidth, dock->height());
        dock->dockWidgetContents->resize(size);
        dock->resize(size);
    } else {
        // The height goes to the contents and not to the dock, because storeSize() reads it there.
        // Mixing the two would change the height by the title bar each time it is stored and
        // restored.
        const QSize size(dock->dockWidgetContents->width(), globalConfig.imageManagerHeight);
        dock->dockWidgetContents->setMinimumSize(size);
        dock->dockWidgetContents->resize(size);
    }
    dock->imageTree->setFocus();
    // A project without an editor counts as being in scroll mode, so the list is shown.
    dock->showForEditMode(window->project->editor ? window->project->editor->editMode : kEditScroll);
    // Queued: the window's layout first gives the dock the size set above;
    // lowered at once, the minimum would let the layout squeeze it.
    QMetaObject::invokeMethod(window, "resetMinDockSize", Qt::QueuedConnection);
    return dock;
}

// The remembered width is the user's, but a width that cuts off the last
// column's header hides what the list was opened for.
void ImageManageWidget::fitColumns()
{
    // The timer may fire after the dock was hidden, so the state is tested again here.
    if (!isVisible() || !window || !window->inner) return;
    const Qt::DockWidgetArea area = window->inner->dockWidgetArea(this);
    if (area != Qt::LeftDockWidgetArea && area != Qt::RightDockWidgetArea) return;
    const QHeaderView* header = imageTree->header();
    int columns = 0;
    for (int c = 0; c < header->count(); ++c)
        if (!header->isSectionHidden(c)) columns += header->sectionSize(c);
    // Everything in the dock that is not viewport (frames, margins, a scroll bar) is added to the
    // visible columns. With a dock of 300, a viewport of 280 and columns of 350 pixels, 300 - 280
    // + 350 = 370 are needed.
    const int needed = width() - imageTree->viewport()->width() + columns;
    // Half the window is the limit. In the example a window 1000 wide allows 500, so the dock
    // grows to 370; a window 600 wide allows 300 and the dock stays as it is.
    const int wanted = std::min(needed, window->inner->width() / 2);
    // The dock is only ever widened here. A width larger than needed is left alone, and so this
    // cannot loop with the resizing it causes.
    if (wanted > width()) window->inner->resizeDocks({this}, {wanted}, Qt::Horizontal);
}

// The list is visible in the scroll and select modes and hidden in all others. Columns and texts
// are brought up to date in either case.
void ImageManageWidget::showForEditMode(int mode)
{
    if (mode == kEditScroll || mode == kEditSelect) {
        imageTree->setSelectionMode(QAbstractItemView::ExtendedSelection);
        show();
    } else {
        hide();
    }
    updatePanoramaStatus(false, false);
}

// Takes the dock out of its window and deletes it at once, so it must not be called from one of
// the dock's own handlers; closeEvent() shows the way for that case.
void ImageManageWidget::remove(MDIChildWin* window)
{
    if (!window || !window->imgManager) return;
    ImageManageWidget* dock = window->imgManager;
    // Has to come first: removing the dock hides it and takes its area away, and storeSize() needs
    // both.
    dock->storeSize();
    if (window->inner) window->inner->removeDockWidget(dock);
    window->imgManager = nullptr;
    delete dock;
}

// --- small helpers ---------------------------------------------------------

PanoramaProject* ImageManageWidget::record() const { return window ? window->project : nullptr; }

// Without a project or state the answer is 0, which fails the tests for an aligned project (stage
// above 2) without further checks.
int ImageManageWidget::stage() const { return project && project->state ? project->state->stage : 0; }

bool ImageManageWidget::multiRow() const { return project && project->type == panoMultiRow; }

int ImageManageWidget::thumbEdge(int size) { return size == 1 || size == 2 ? kThumbEdges[size] : kThumbEdges[0]; }

// Turns a row of the column box into a bit mask of categories: first the single bits 1, 2 and 4,
// then the pairs 3, 5 and 6, then all with 7. Row 4 gives 5, that is 1 and 4 together. An index
// outside the table gives 1.
int ImageManageWidget::categoriesOfIndex(int index)
{
    static const int table[7] = {1, 2, 4, 3, 5, 6, 7};
    return index >= 0 && index < 7 ? table[index] : 1;
}

// The reverse lookup: 5 gives row 4. A mask with no row, such as 0, gives -1, and the caller then
// leaves the box as it is.
int ImageManageWidget::indexOfCategories(int categories)
{
    for (int i = 0; i < 7; ++i)
        if (categoriesOfIndex(i) == categories) return i;
    return -1;
}

int ImageManageWidget::shownImageCount() const
{
    if (!project) return 0;
    int n = int(project->images.size());
    // With repeatFirst set, the last image is left out of the list from stage 2 on: of 6 images 5
    // are counted. A single image is always counted.
    if (!multiRow() && n >= 2 && project->options && project->options->config.repeatFirst && stage() >= 2) --n;
    return n;
}

// The highest group number plus one, not the number of groups in use: images in groups 0 and 2
// give 3. The empty group 1 keeps its heading, so that the row of a heading equals its group
// number.
int ImageManageWidget::groupCount() const
{
    if (!project || project->images.empty()) return 0;
    int largest = 0;
    for (const InputImage* image : project->images) largest = std::max(largest, image->lensGroup);
    return largest + 1;
}

// Finds the index in the project of the image at a given place within its group, counting in
// project order. With the groups 0, 1, 0, 1 the call (1, 1) gives 3. A place beyond the group's
// end gives -1. The tree depends on this order: row j under heading g stands for imageOfGroup(g,
// j).
int ImageManageWidget::imageOfGroup(int group, int position) const
{
    if (!project || position < 0) return -1;
    int rank = 0;
    for (size_t i = 0; i < project->images.size(); ++i) {
        if (project->images[i]->lensGroup != group) continue;
        if (rank == position) return int(i);
        ++rank;
    }
    return -1;
}

// Compares the pointers, so it does not depend on row order. Headings, and images that are no
// longer in the project, give -1.
int ImageManageWidget::imageIndexOf(const IMTreeItem* item) const
{
    if (!project || !item || !item->isImage) return -1;
    const InputImage* image = item->image();
    auto it = std::find(project->images.begin(), project->images.end(), image);
    return it == project->images.end() ? -1 : int(it - project->images.begin());
}

bool ImageManageWidget::activeAndVisible() const
{
    return host && window && host->activeProjectWindow() == window && isVisible();
}

void ImageManageWidget::updateOptimizeFont()
{
    QFont f = optimizeButton->font();
    // On the integer scale of QFont 75 is bold and 50 normal; the bold text marks a project with
    // reoptimize set.
    f.setWeight(project && project->state && project->state->reoptimize ? 75 : 50);
    optimizeButton->setFont(f);
}

// --- docking and size memory -----------------------------------------------

void ImageManageWidget::storeSize()
{
    // Sizes are kept only while the dock is visible in the active project window, so sizes set
    // during construction or in the background do not replace the user's. The first test also
    // ensures that window is not null for the second.
    if (!activeAndVisible() || !window->inner) return;
    const Qt::DockWidgetArea area = window->inner->dockWidgetArea(this);
    dockArea = area;
    if (area == Qt::LeftDockWidgetArea || area == Qt::RightDockWidgetArea)
        globalConfig.imageManagerWidth = width();
    else if (area == Qt::TopDockWidgetArea || area == Qt::BottomDockWidgetArea)
        globalConfig.imageManagerHeight = dockWidgetContents->height();
}

void ImageManageWidget::showEvent(QShowEvent* event)
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The guard gives the cursor back on leaving the function, whichever way that happens.
    const auto restore = qScopeGuard([] { QApplication::restoreOverrideCursor(); });
    // Rows are made on the first showing only. They have to exist before the next two calls, which
    // fit the columns to them and select among them.
    if (!built) fillTree();
    updatePanoramaStatus(false, false);
    if (window) window->updateImgManagerSelection();
    QDockWidget::showEvent(event);
    // The layout has its final widths only after this event, so the fitting waits for the event
    // loop.
    fitTimer.start(0);
}

void ImageManageWidget::resizeEvent(QResizeEvent* event)
{
    QDockWidget::resizeEvent(event);
    storeSize();
}

void ImageManageWidget::closeEvent(QCloseEvent* event)
{
    // Ignoring the event keeps Qt from merely hiding the dock; the steps below remove it from the
    // window instead.
    event->ignore();
    MDIChildWin* w = window;
    // Once the window no longer refers to this dock, a further close does nothing, so the removal
    // cannot run twice.
    if (!w || w->imgManager != this) return;
    // As in remove(), the size is read while the dock still has its area.
    storeSize();
    if (w->inner) w->inner->removeDockWidget(this);
    w->imgManager = nullptr;
    // The dock is still inside its own event handler, so it may be destroyed only after control
    // has returned to the event loop.
    deleteLater();
    // Comes after the window's pointer was cleared, so that controls depending on it see the list
    // as closed.
    if (w->host) w->host->UpdateControls();
}

// --- filling and refreshing ------------------------------------------------

void ImageManageWidget::fillTree()
{
    imageTree->setContextMenuPolicy(Qt::CustomContextMenu);
    updating = true;
    IMTreeItem* root = imageTree->treeModel()->root();
    const int groups = groupCount();
    // Every group number gets a heading, empty or not, since the loop below finds the heading by
    // using the number as row.
    for (int g = 0; g < groups; ++g) {
        IMTreeItem* item = createGroupItem(g);
        if (!item) continue;
        root->insertChild(root->childCount(), item);
        // Only possible after the insertion, as the item has no row in the tree before that.
        imageTree->setFirstColumnSpanned(item->row(), QModelIndex(), true);
    }
    const int n = shownImageCount();
    // Going through the images in project order gives the rows the order that imageOfGroup()
    // counts in.
    for (int k = 0; k < n; ++k) {
        IMTreeItem* group = root->child(project->images[size_t(k)]->lensGroup);
        if (!group) continue;
        if (IMTreeItem* item = createImageItem(k)) group->insertChild(group->childCount(), item);
    }
    imageTree->expandAllGroups();
    for (int c = 0; c < kIMColumnCount; ++c) imageTree->resizeColumnToContents(c);
    built = true;
    updating = false;
}

IMTreeItem* ImageManageWidget::createGroupItem(int group)
{
    if (!project) return nullptr;
    auto* item = new IMTreeItem(false, nullptr, group);
    for (int c = 0; c < kIMColumnCount; ++c) item->setData(c, Qt::TextAlignmentRole, kIMCellAlignment);
    updateGroupItemText(group, item);
    return item;
}

// Makes a complete row, but does not insert it; the caller owns the item until then. An index
// outside the project, including the -1 of imageOfGroup(), gives null.
IMTreeItem* ImageManageWidget::createImageItem(int image)
{
    if (!project || image < 0 || image >= int(project->images.size())) return nullptr;
    InputImage* input = project->images[size_t(image)];
    auto* item = new IMTreeItem(true, input, 0);
    QColor background = imageTree->palette().color(QPalette::Base);
    background.setAlpha(255);
    // The picture is rendered at exactly the current icon size. A new thumbnail size therefore
    // needs new rows, which setThumbSize() makes.
    QImage picture(imageTree->iconSize(), QImage::Format_RGB32);
    MaskDialog::createThumbImage(project->colorManagement, input->thumbnail, picture, background.rgba());
    item->setData(kColumnImage, Qt::DecorationRole, QIcon(QPixmap::fromImage(picture)));
    // The larger preview has the thumbnail's own size. Without usable dimensions there is none,
    // and the row has just its icon.
    if (input->thumbnail && input->thumbnail->width > 0 && input->thumbnail->height > 0) {
        QImage preview(input->thumbnail->width, input->thumbnail->height, QImage::Format_RGB32);
        MaskDialog::createThumbImage(project->colorManagement, input->thumbnail, preview, background.rgba());
        item->setPreview(new QPixmap(QPixmap::fromImage(preview)));
    }
    for (int c = kColumnFile; c < kIMColumnCount; ++c) item->setData(c, Qt::TextAlignmentRole, kIMCellAlignment);
    updateImageItemText(image, item);
    return item;
}

// Brings the controls, texts and columns in line with the project's stage. groupTexts rewrites the
// headings, allTexts the image rows too; with both false, texts are normally left alone and only
// columns and buttons follow.
void ImageManageWidget::updatePanoramaStatus(bool allTexts, bool groupTexts)
{
    if (!project) return;
    const bool nowAligned = stage() > 2;
    optimizeButton->setEnabled(nowAligned);
    updateOptimizeFont();
    // Falling back from aligned to not aligned, as from stage 3 to 2, rewrites all texts even if
    // nobody asked for it. Reaching alignment does not, so the caller has to ask. The old value of
    // aligned is needed here, which is why it is replaced only afterwards.
    const bool full = allTexts || (aligned && !nowAligned);
    aligned = nowAligned;
    IMTreeModel* model = imageTree->treeModel();
    IMTreeItem* root = model->root();
    if ((full || groupTexts) && root->childCount() > 0) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        for (int g = 0; g < root->childCount(); ++g) {
            IMTreeItem* group = root->child(g);
            updateGroupItemText(g, group);
            if (!full) continue;
            for (int j = 0; j < group->childCount(); ++j)
                updateImageItemText(imageOfGroup(g, j), group->child(j));
        }
        emit model->dataChanged(model->index(0, 0), model->index(root->childCount() - 1, kIMColumnCount - 1), {});
        QApplication::restoreOverrideCursor();
    }
    const int categories = nowAligned ? alignedCategories : previewCategories;
    imageTree->setColumnHidden(kColumnImage, false);
    // The file and the properties columns hang on the same category and so come and go together.
    imageTree->setColumnHidden(kColumnFile, !(categories & kCategoryProperties));
    imageTree->setColumnHidden(kColumnProperties, !(categories & kCategoryProperties));
    imageTree->setColumnHidden(kColumnAlignment, !(categories & kCategoryAlignment));
    imageTree->setColumnHidden(kColumnExposure, !(categories & kCategoryExposure));
    bool viewpoint = false;
    // The viewpoint column needs a multi-row project, the selective viewpoint flag and a chosen
    // category of alignment or properties; with exposure alone it stays hidden.
    if (multiRow() && project->state)
        viewpoint = (project->state->selectiveFlags & kSelectiveViewpoint) &&
                    (categories & (kCategoryAlignment | kCategoryProperties));
    imageTree->setColumnHidden(kColumnViewpoint, !viewpoint);
    for (int c = 0; c < kIMColumnCount; ++c) imageTree->resizeColumnToContents(c);
    const int index = indexOfCategories(categories);
    if (index >= 0) {
        // Without the block, setting the row from here would look like a choice made by the user.
        const QSignalBlocker block(columnsBox);
        columnsBox->setCurrentIndex(index);
    }
}

// Replaces one row by a newly made one at the same place, with new picture, preview and texts, and
// keeps its selection.
void ImageManageWidget::updateImageItem(int group, int position)
{
    if (group < 0 || position < 0) return;
    IMTreeItem* groupItem = imageTree->topLevelItem(group);
    if (!groupItem || !groupItem->child(position)) return;
    // The old value is kept and put back, because a caller may itself be in the middle of an
    // update.
    const bool wasUpdating = updating;
    updating = true;
    // Taking the row out deselects it in the view, which clears its mark.
    const bool wasSelected = groupItem->child(position)->selected;
    // Taking the child out hands it over to this function, which has to delete it.
    delete groupItem->takeChild(position);
    // If the project no longer has an image at this place, the row is gone and nothing takes its
    // place.
    if (IMTreeItem* item = createImageItem(imageOfGroup(group, position))) {
        groupItem->insertChild(position, item);
        if (wasSelected) {
            // The selection of the view and the mark in the item are two separate records; both
            // are restored so that they agree.
            imageTree->selectionModel()->select(imageTree->treeModel()->indexFromItem(item),
                                                QItemSelectionModel::Select | QItemSelectionModel::Rows);
            item->selected = true;
        }
    }
    updating = wasUpdating;
}

void ImageManageWidget::updateItems(bool selectedOnly)
{
    IMTreeItem* root = imageTree->treeModel()->root();
    for (int g = 0; g < root->childCount(); ++g) {
        IMTreeItem* group = root->child(g);
        for (int j = 0; j < group->childCount(); ++j)
            if (!selectedOnly || group->child(j)->selected) updateImageItem(g, j);
    }
}

// Makes the tree match the project after images were added, removed, reordered or regrouped. Rows
// that are already under the right heading are moved and not rebuilt, which spares rendering their
// thumbnails again.
void ImageManageWidget::rearrangeItems()
{
    updating = true;
    // Runs on the early returns too, so updating cannot stay set.
    const auto done = qScopeGuard([this] {
        imageTree->expandAllGroups();
        updating = false;
    });
    IMTreeItem* root = imageTree->treeModel()->root();
    const int groups = groupCount();
    while (root->childCount() < groups) {
        IMTreeItem* item = createGroupItem(root->childCount());
        if (!item) return;
        root->insertChild(root->childCount(), item);
        imageTree->setFirstColumnSpanned(item->row(), QModelIndex(), true);
    }
    while (root->childCount() > groups) delete root->takeChild(root->childCount() - 1);
    // With no groups there is no row to arrange and no valid range to report at the end. Going on
    // also means that the project exists, as groupCount() is 0 without one.
    if (groups == 0) return;
    for (int g = 0; g < groups; ++g) {
        IMTreeItem* group = root->child(g);
        int count = 0;
        for (const InputImage* image : project->images)
            if (image->lensGroup == g) ++count;
        bool created = false;
        // Before each step, rows 0 to l - 1 are already right, so only the rows behind are
        // searched. Rows A B C with C A B wanted: C is found at 2 and moved to 0, after which A
        // and B match. Rows that are not wanted are pushed to the end, where they are cut off.
        for (int l = 0; l < count; ++l) {
            const int wanted = imageOfGroup(g, l);
            const InputImage* wantedImage = project->images[size_t(wanted)];
            IMTreeItem* here = group->child(l);
            if (here && here->image() == wantedImage) continue;
            int found = -1;
            for (int r = l + 1; r < group->childCount(); ++r)
                if (group->child(r)->image() == wantedImage) {
                    found = r;
                    break;
                }
            if (found >= 0) {
                // The row comes from behind l, so taking it out does not shift the place where it
                // goes in.
                group->insertChild(l, group->takeChild(found));
            } else if (IMTreeItem* item = createImageItem(wanted)) {
                group->insertChild(l, item);
                created = true;
            }
        }
        while (group->childCount() > count) delete group->takeChild(group->childCount() - 1);
        // The heading sums up its members (size, depth, lens): photos that
        // came or went can change it.
        updateGroupItemText(g, group);
        if (created)
            for (int c = 0; c < kIMColumnCount; ++c) imageTree->resizeColumnToContents(c);
    }
    IMTreeModel* model = imageTree->treeModel();
    emit model->dataChanged(model->index(0, 0), model->index(groups - 1, kIMColumnCount - 1), {});
}

// Moves the current row to an image without changing the selection. A negative index clears the
// current row; an image without a row in the tree leaves it as it was.
void ImageManageWidget::setFocus(int image)
{
    QItemSelectionModel* selection = imageTree->selectionModel();
    const bool wasUpdating = updating;
    updating = true;
    if (image < 0) {
        selection->clearCurrentIndex();
        updating = wasUpdating;
        return;
    }
    QModelIndex target;
    if (project && image < int(project->images.size())) {
        const int group = project->images[size_t(image)]->lensGroup;
        IMTreeItem* groupItem = imageTree->topLevelItem(group);
        for (int j = 0; groupItem && j < groupItem->childCount(); ++j)
            if (imageOfGroup(group, j) == image) {
                target = imageTree->treeModel()->indexFromItem(groupItem->child(j));
                break;
            }
    }
    // NoUpdate is what keeps the selection: without it the move would select the row as a click
    // does.
    if (target.isValid() && target != selection->currentIndex())
        selection->setCurrentIndex(target, QItemSelectionModel::NoUpdate);
    updating = wasUpdating;
}

// Makes the selection equal to the given image indices and touches only rows that differ. With 1
// and 2 selected and 2 and 4 given, 1 is deselected, 4 selected and 2 left alone. An empty list
// deselects all images.
void ImageManageWidget::selectImages(const std::vector<int>& images)
{
    const bool wasUpdating = updating;
    updating = true;
    IMTreeModel* model = imageTree->treeModel();
    QItemSelectionModel* selection = imageTree->selectionModel();
    IMTreeItem* root = model->root();
    for (int g = 0; g < root->childCount(); ++g) {
        IMTreeItem* group = root->child(g);
        for (int j = 0; j < group->childCount(); ++j) {
            IMTreeItem* item = group->child(j);
            const bool listed = std::find(images.begin(), images.end(), imageOfGroup(g, j)) != images.end();
            if (listed && !item->selected) {
                selection->select(model->indexFromItem(item), QItemSelectionModel::Select | QItemSelectionModel::Rows);
                // The mark is set together with the view's selection, since the next call compares
                // against the mark.
                item->selected = true;
            } else if (!listed && item->selected) {
                selection->select(model->indexFromItem(item),
                                  QItemSelectionModel::Deselect | QItemSelectionModel::Rows);
                item->selected = false;
            }
        }
    }
    updating = wasUpdating;
}

void ImageManageWidget::setThumbSize(int size)
{
    thumbSize = size;
    const int edge = thumbEdge(size);
    // Must come before the rows are rebuilt, because createImageItem() takes the picture size from
    // here.
    imageTree->setIconSize(QSize(edge, edge));
    IMTreeItem* root = imageTree->treeModel()->root();
    for (int g = 0; g < root->childCount(); ++g)
        for (int j = 0; j < root->child(g)->childCount(); ++j) updateImageItem(g, j);
    // The columns are fitted last, when the pictures have their new size; the resized sections
    // then let the dock follow through the fit timer.
    imageTree->header()->resizeSections(QHeaderView::ResizeToContents);
}
