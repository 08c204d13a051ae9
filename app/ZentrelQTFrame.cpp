// The frame of the main window after the form is built: pop-up buttons,
// task and view boxes, the final arrangement of the tool bars, and the
// three small operations that restyle it (updateStyle, updateViewToolbar,
// setTBTextVisible).
#include "widgets/Translate.h"
#include "widgets/ViewFlags.h"
#include "app/ZentrelQT.h"
#include "docview/MyMDIArea.h"
#include "core/Config.h"
#include "docview/MDIChildWin.h"
#include "ui_ZentrelQT.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QSignalMapper>
#include <QSlider>
#include <QToolBar>
#include <QToolButton>

// Raised by updateViewToolbar while it sets the slider from the stored thumbnail size, to tell
// that change from one made by the user. It stands outside the unnamed namespace, so other source
// files can declare and read it.
bool lockViewSlider = false;

namespace {

// 434 characters: three rules separated by runs of 27 blanks.
QString taskBoxStyle()
{
    // The blanks also stand before the closing braces of the second and third rule, which are
    // appended as pieces of their own. They have no meaning in a style sheet.
    const QString blanks(27, QLatin1Char(' '));
    return QStringLiteral("QComboBox { border-radius: 7px; border: 1px solid #b9b9b9; padding: 0px 18px 0px 3px; }") +
           blanks +
           QStringLiteral("QComboBox::drop-down { border-radius: 5px; background-color: qlineargradient(x1: 0, y1: 0, "
                          "x2: 0, y2: 1, stop: 0 #6baffa, stop: 1.0 #0f58ff);") +
           blanks + QStringLiteral("}") + blanks +
           QStringLiteral("QComboBox::down-arrow {  width: 12px;height: 22px; image: url(:/treeBranch/BMPS/png/upDown.png);") +
           blanks + QStringLiteral("}");
}

QIcon iconWithDouble(const QString& file)
{
    QIcon icon(file);
    QString twice = file;
    twice.insert(twice.lastIndexOf(QLatin1Char('.')), QStringLiteral("@2x"));
    icon.addFile(twice);
    return icon;
}

// Prefers the desktop theme's icon and falls back on the program's own resource: "save" becomes
// :/icons/icons/ZentrelIcons/png/save.png. The name must therefore suit both the theme and the
// resource folder.
QIcon themeIcon(const QString& name)
{
    if (QIcon::hasThemeIcon(name)) return QIcon::fromTheme(name);
    QIcon icon;
    icon.addFile(QStringLiteral(":/icons/icons/ZentrelIcons/png/") + name + QStringLiteral(".png"), QSize(),
                 QIcon::Normal, QIcon::Off);
    return icon;
}

// The font arrives as a copy, so the weight changes for this action alone and not for the tool bar
// or action it was read from.
void setBold(QAction* action, QFont font)
{
    font.setWeight(75);
    action->setFont(font);
}

} // namespace

void ZentrelQT::insertPopupButton(QAction* action, QAction* before)
{
    // The tool bar creates the button during this insertion, so the loop below can find it only
    // afterwards. The action's widgets also include the bar itself, which the cast skips.
    // InstantPopup opens the menu on a press, without a delay.
    ui->mainToolBar->insertAction(before, action);
    for (QWidget* w : action->associatedWidgets())
        if (auto* button = qobject_cast<QToolButton*>(w)) button->setPopupMode(QToolButton::InstantPopup);
}

// Meant to run once on the finished form, since each call would create the widgets, menus and
// connections anew. Steps rely on earlier ones: buttons are placed before actions already in the
// bar, bold fonts copy the bar's new size, and the bars are rearranged after they are filled.
void ZentrelQT::assembleFrame()
{
    // 1-3: hidden entries, the dark-theme flag, the overview's texts.
    ui->menuDesign->menuAction()->setVisible(false);
    const QColor base = QApplication::palette().color(QPalette::Base);
    // The base colour is dark when its three channels average below 128, as 384 is 3 x 128. White
    // gives 765 and counts as light; a grey of 53 per channel gives 159 and counts as dark.
    // updateStyle reads the flag, so it must be set first.
    kvl::globalConfig.darkTheme = base.red() + base.green() + base.blue() < 384;
    // Records that the form's icon is the light one, so the call below inverts it only under a
    // dark theme.
    ui->actionImgManage2->setProperty("dark", false);
    updateStyle();
    ui->actionOverview->setText(qo("Übersicht"));
    ui->actionOverview->setShortcut(QKeySequence(QCoreApplication::translate("ZentrelQTClass", "F10")));
    ui->actionSaveAsScreensaver->setVisible(false);

    // The constructor's own part: icon, MDI area, window mapper.
    QIcon programIcon;
    programIcon.addFile(QStringLiteral(":/ZentrelQT/ProgramIcons/zentrel16.png"), QSize(16, 16));
    programIcon.addFile(QStringLiteral(":/ZentrelQT/ProgramIcons/zentrel32.png"), QSize(32, 32));
    setWindowIcon(programIcon);
    mdiArea = new MyMDIArea;
    // Stepping to the next or previous window follows the stacking order.
    mdiArea->setActivationOrder(QMdiArea::StackingOrder);
    mdiArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    mdiArea->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setCentralWidget(mdiArea);
    mdiArea->setBackground(QBrush(QColor(0x80, 0x80, 0x80)));
    connect(mdiArea, &QMdiArea::subWindowActivated, this, &ZentrelQT::childWinActivated);
    windowMapper = new QSignalMapper(this);
    // An object mapped to a sub-window in this mapper activates that window when its signal fires.
    connect(windowMapper, &QSignalMapper::mappedWidget, this, &ZentrelQT::setActiveSubWindow);

    // 4: this platform's file manager.
    ui->actionOpenContainingFolder->setText(qo("Im Finder zeigen"));

    // 5: the images pop-up carries the very actions of the Input images menu.
    imagesTBAction = new QAction(themeIcon(QStringLiteral("single_img")),
                                 ui->menuInputImages->menuAction()->iconText(), this);
    imagesTBAction->setToolTip(ui->menuInputImages->toolTip());
    imagesTBAction->setStatusTip(ui->menuInputImages->statusTip());
    auto* imagesMenu = new QMenu(this);
    // The list is taken once: an entry added to the menu later does not appear in the pop-up. The
    // actions are shared, so their enabled and checked states are the same in both places.
    imagesMenu->addActions(ui->menuInputImages->actions());
    imagesTBAction->setMenu(imagesMenu);
    connect(imagesMenu, &QMenu::aboutToShow, this, &ZentrelQT::on_menuInputImages_aboutToShow);
    insertPopupButton(imagesTBAction, ui->actionPresets);
    // Also inserted before Presets, so it lands between the images button and Presets.
    ui->mainToolBar->insertSeparator(ui->actionPresets);

    // 6: the stitch pop-up.
    stitchPopup = new QMenu(this);
    stitchPopup->addAction(ui->actionStitchPartial);
    stitchPopup->addAction(ui->actionStitch360);
    connect(stitchPopup, &QMenu::aboutToShow, this, &ZentrelQT::stitchPopup_aboutToShow);
    stitchTBAction = new QAction(themeIcon(QStringLiteral("stitch")), qo("Ausrichten"), this);
    stitchTBAction->setMenu(stitchPopup);
    stitchTBAction->setStatusTip(qo("4. Schritt: Bilder ausrichten und angleichen"));
    stitchTBAction->setToolTip(qo("Bilder ausrichten"));
    connect(stitchTBAction, &QAction::triggered, this, &ZentrelQT::stitchTBAction_triggered);
    // The Edit button below is inserted before the same action, which gives the order stitch,
    // Edit, Render.
    insertPopupButton(stitchTBAction, ui->actionRender);

    // 7: the Edit and Optimise menus as buttons.
    ui->menuBearbeiten->menuAction()->setToolTip(ui->menuBearbeiten->toolTip());
    ui->menuBearbeiten->menuAction()->setStatusTip(ui->menuBearbeiten->statusTip());
    insertPopupButton(ui->menuBearbeiten->menuAction(), ui->actionRender);
    ui->menuOptimize->menuAction()->setToolTip(ui->menuOptimize->toolTip());
    ui->menuOptimize->menuAction()->setStatusTip(ui->menuOptimize->statusTip());
    insertPopupButton(ui->menuOptimize->menuAction(), ui->actionHotspots);

    // 8: the save pop-up.
    savePopup = new QMenu(this);
    savePopup->addAction(ui->actionSaveAsImage);
    savePopup->addAction(ui->actionSaveAsFlash);
    savePopup->addSeparator();
    savePopup->addAction(ui->actionSaveProjectAs);
    connect(savePopup, &QMenu::aboutToShow, this, &ZentrelQT::savePopup_aboutToShow);
    saveTBAction = new QAction(themeIcon(QStringLiteral("save")), qo("Speichern"), this);
    saveTBAction->setMenu(savePopup);
    saveTBAction->setToolTip(qo("Panorama speichern"));
    insertPopupButton(saveTBAction, ui->actionPrintPanorama);
    ui->actionVistrumUpload->setVisible(false);

    // 10: fonts.
    QFont mainFont = ui->mainToolBar->font();
    mainFont.setPointSize(13);
    // The size must be set before the setBold calls below, which copy this bar's font; the other
    // way round the bold entries would keep the old size.
    ui->mainToolBar->setFont(mainFont);
    QFont viewFont = ui->viewToolBar->font();
    viewFont.setPointSize(12);
    ui->viewToolBar->setFont(viewFont);
    setBold(stitchTBAction, ui->mainToolBar->font());
    setBold(ui->actionRender, ui->mainToolBar->font());
    setBold(ui->actionStitchPartial, ui->actionStitchPartial->font());
    setBold(ui->actionStitch360, ui->actionStitch360->font());

    // 11: the tips of the two submenus of File.
    ui->menuExportSingleImages->menuAction()->setToolTip(ui->menuExportSingleImages->toolTip());
    ui->menuExportSingleImages->menuAction()->setStatusTip(ui->menuExportSingleImages->statusTip());
    const QString importExportTip = qo("Bestehende Panoramabilder importieren oder Einzelbilder exportieren");
    ui->menuImportExport->menuAction()->setToolTip(importExportTip);
    ui->menuImportExport->menuAction()->setStatusTip(importExportTip);

    buildTaskBox();
    buildViewWidgets();

    // 14: spacer and the image list button at the end of the main bar.
    auto* spacer = new QWidget(this);
    // The spacer takes all the free width and so pushes the image list button to the far end of
    // the bar.
    spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    ui->mainToolBar->addWidget(spacer);
    ui->mainToolBar->addAction(ui->actionImgManage2);
    // Must follow addAction, because setTBTextVisible reaches only buttons that exist.
    setTBTextVisible(ui->actionImgManage2, false);

    // 15-18: the final arrangement; project, arrange and view bars live in
    // a container inside groupToolBar.
    removeToolBar(ui->arrangeToolBar);
    removeToolBar(ui->projectBar);
    removeToolBar(ui->viewToolBar);
    removeToolBar(ui->groupToolBar);
    removeToolBar(ui->thumbnailToolBar);
    removeToolBar(ui->mainToolBar);
    addToolBar(Qt::TopToolBarArea, ui->thumbnailToolBar);
    insertToolBar(ui->thumbnailToolBar, ui->groupToolBar);
    ui->groupToolBar->show();
    ui->thumbnailToolBar->show();
    buildOverview();
    addToolBarBreak(Qt::TopToolBarArea);
    addToolBar(Qt::TopToolBarArea, ui->mainToolBar);
    ui->mainToolBar->show();

    // A nested QMainWindow serves as container because it can lay out tool bars in rows: project
    // and arrange above, view below. Equal minimum and maximum heights fix it at 62 pixels.
    auto* group = new QMainWindow(ui->groupToolBar, {});
    group->setMinimumWidth(270);
    group->setMinimumHeight(62);
    group->setMaximumHeight(62);
    // Without this, a right click would bring up QMainWindow's own menu for hiding the bars
    // inside.
    group->setContextMenuPolicy(Qt::NoContextMenu);
    group->addToolBar(ui->projectBar);
    group->addToolBar(ui->arrangeToolBar);
    group->addToolBarBreak();
    group->addToolBar(ui->viewToolBar);
    ui->projectBar->show();
    ui->arrangeToolBar->show();
    ui->viewToolBar->show();
    ui->groupToolBar->addWidget(group);

    // 19: padding of the buttons.
    ui->mainToolBar->setStyleSheet(QStringLiteral(
        "QToolBar QToolButton{ padding-left: 8; padding-right: 8; padding-bottom: 10; padding-top: 10;  }"));
    const QString small =
        QString::asprintf("QToolBar QToolButton{ padding-left: %d; padding-right: %d; padding-top: %d; "
                          "padding-bottom: %d;   }",
                          3, 3, 4, 4);
    ui->arrangeToolBar->setStyleSheet(small);
    ui->projectBar->setStyleSheet(small);
    ui->viewToolBar->setStyleSheet(small);
}

void ZentrelQT::buildTaskBox()
{
    taskBox = new QComboBox(this);
    taskBox->setIconSize(QSize(64, 32));
    taskBox->setMinimumHeight(48);
    taskBox->setStyleSheet(taskBoxStyle());
    // Connected before the items are added: the first addItem makes index 0 current, so
    // modeIndexChanged already runs here, while taskLabel is not yet created. setCurrentIndex(0)
    // then changes nothing and sends no second signal.
    connect(taskBox, QOverload<int>::of(&QComboBox::currentIndexChanged), this, &ZentrelQT::modeIndexChanged);
    taskBox->addItem(iconWithDouble(QStringLiteral(":/taskTypes/BMPS/png/singlerow32.png")), qo("Panorama erstellen"));
    taskBox->addItem(iconWithDouble(QStringLiteral(":/taskTypes/BMPS/png/dokument32.png")),
                     qo("Dokument zusammenfügen"));
    taskBox->setCurrentIndex(0);
    taskLabel = new QLabel(qo("Aufgabe:"), this);
    taskLabel->setMargin(8);
    ui->taskToolBar->addWidget(taskLabel);
    ui->taskToolBar->addWidget(taskBox);
}

void ZentrelQT::buildViewWidgets()
{
    viewLabel = new QLabel(qo("Ansicht:") + QLatin1Char(' '), this);
    viewBox = new QComboBox(this);
    // As in the task box, the first item added below triggers the slot with index 0, before the
    // slider exists.
    connect(viewBox, QOverload<int>::of(&QComboBox::currentIndexChanged), this, &ZentrelQT::viewBoxIndexChanged);
    // The slot receives the position in this list, so the order matters: 0 to 2 are the named
    // views, 3 is 1:12, 14 is 1:1 and 20 is 7:1. An entry put in between shifts all that follow.
    static const char* const kZooms[] = {QT_TRANSLATE_NOOP("QObject", "Originalgröße"),
                                         QT_TRANSLATE_NOOP("QObject", "Optimale Höhe"),
                                         QT_TRANSLATE_NOOP("QObject", "Übersicht"),
                                         "1:12", "1:11", "1:10", "1:9", "1:8", "1:7", "1:6", "1:5", "1:4", "1:3", "1:2",
                                         "1:1", "2:1", "3:1", "4:1", "5:1", "6:1", "7:1"};
    for (const char* zoom : kZooms) viewBox->addItem(qo(zoom));
    viewBox->setToolTip(qo("Ansicht"));
    viewSlider = new QSlider(Qt::Horizontal, this);
    // The range lifts the slider's initial value of 0 to 32. The slot is connected afterwards and
    // does not hear of it.
    viewSlider->setRange(32, 512);
    viewSlider->setMaximumWidth(256);
    connect(viewSlider, &QSlider::valueChanged, this, &ZentrelQT::viewSliderValueChanged);
    ui->viewToolBar->insertWidget(ui->actionZoomIn, viewLabel);
    // Each widget goes directly before Zoom in, giving label, box, slider. The returned actions
    // are kept because a widget in a tool bar is shown or hidden through its action.
    viewBoxAction = ui->viewToolBar->insertWidget(ui->actionZoomIn, viewBox);
    viewSliderAction = ui->viewToolBar->insertWidget(ui->actionZoomIn, viewSlider);
    // Starts in the panorama view; this needs both actions stored just above.
    updateViewToolbar(false);
}

// Brings the image list icon in line with the theme. The "dark" property says which version is in
// place, so repeated calls do nothing. Inverting twice restores the colours, so the same code
// serves both directions.
void ZentrelQT::updateStyle()
{
    QAction* action = ui->actionImgManage2;
    const bool dark = kvl::globalConfig.darkTheme;
    if (action->property("dark").toBool() == dark) return;
    const QIcon old = action->icon();
    QIcon inverted;
    // Each stored size is inverted by itself, so none has to be scaled from another.
    for (const QSize& size : old.availableSizes(QIcon::Normal, QIcon::Off)) {
        QImage image = old.pixmap(size, QIcon::Normal, QIcon::Off).toImage();
        // InvertRgb leaves the alpha channel alone: black turns white, while transparent areas
        // stay transparent.
        image.invertPixels(QImage::InvertRgb);
        inverted.addPixmap(QPixmap::fromImage(image), QIcon::Normal, QIcon::Off);
    }
    action->setIcon(inverted);
    // Without this record the next call would invert the icon again.
    action->setProperty("dark", dark);
}

// Switches the view bar between thumbnails, with a size slider, and the panorama, with zoom box
// and zoom buttons. Both branches set the same widgets, so each fully undoes the other.
void ZentrelQT::updateViewToolbar(bool thumbnails)
{
    if (thumbnails) {
        viewSliderAction->setVisible(true);
        // setValue sends valueChanged at once when the value differs, so the flag has to enclose
        // exactly this call.
        lockViewSlider = true;
        viewSlider->setValue(kvl::ViewFlags::thumbSize);
        lockViewSlider = false;
        ui->actionShowImgNumbers->setChecked(kvl::ViewFlags::showImgNumber);
        ui->actionShowHotspots->setChecked(kvl::ViewFlags::showHotspotsPermanently);
        viewBoxAction->setVisible(false);
        // Hiding the actions themselves also removes them from any menu that shows them and turns
        // off their shortcuts, such as F10 for the overview.
        for (QAction* a : {ui->actionZoomIn, ui->actionZoomOut, ui->actionZoomOriginal, ui->actionOverview})
            a->setVisible(false);
        viewLabel->setText(qmw("Größe Miniaturbilder:") + QLatin1Char(' '));
    } else {
        viewSliderAction->setVisible(false);
        viewBoxAction->setVisible(true);
        for (QAction* a : {ui->actionZoomIn, ui->actionZoomOut, ui->actionZoomOriginal, ui->actionOverview})
            a->setVisible(true);
        viewLabel->setText(qmw("Ansicht:") + QLatin1Char(' '));
    }
}

// Acts on the buttons this action has at the time of the call, in whichever bar they stand; a
// button created later is not affected.
void ZentrelQT::setTBTextVisible(QAction* action, bool visible)
{
    for (QWidget* w : action->associatedWidgets())
        if (auto* button = qobject_cast<QToolButton*>(w))
            button->setToolButtonStyle(visible ? Qt::ToolButtonTextBesideIcon : Qt::ToolButtonIconOnly);
}

// Fills overviewHost first and then hands its address to the pop-up and the thumbnail. The
// functions look up the active window and the positions when called, so they follow later window
// changes. The host must outlive both widgets if they keep the address.
void ZentrelQT::buildOverview()
{
    overviewHost.activeDocument = [this]() {
        return mdiArea ? qobject_cast<MDIChildWin*>(mdiArea->activeSubWindow()) : nullptr;
    };
    overviewHost.eventReceiver = this;
    overviewHost.mainWindowGeometry = [this]() { return geometry(); };
    // The bar's position is relative to this window, so the window's own mapToGlobal turns it into
    // a screen coordinate.
    overviewHost.thumbnailBarY = [this]() { return mapToGlobal(ui->thumbnailToolBar->pos()).y(); };
    PopupOverview = new PopupOverviewDialog(this, &overviewHost);
    // Set only now, because the pop-up itself needs the host to be created.
    overviewHost.popup = PopupOverview;
    auto* thumb = new PanoPreviewThumb(ui->thumbnailToolBar, true, &overviewHost);
    thumb->setFixedSize(480, 64);
    thumb->setToolTip(qo("Übersicht"));
    thumb->setStatusTip(tr("Übersicht - Bei gedrückter linker Maustaste im Bild navigieren"));
    ui->thumbnailToolBar->addWidget(thumb);
    overviewThumb = thumb;
}

// Refreshes the thumbnail in the bar and, if it is open, the pop-up's. With viewOnly just the view
// rectangle is redrawn, provided one was drawn before; otherwise the whole thumbnail is updated.
void ZentrelQT::refreshOverview(bool viewOnly)
{
    const auto refresh = [viewOnly](PanoPreviewThumb* thumb) {
        if (!thumb) return;
        if (viewOnly && thumb->rectDrawn)
            thumb->DrawViewRect();
        else
            thumb->Update();
    };
    // Before buildOverview has stored the thumbnail the cast gives null, which the lambda skips.
    refresh(qobject_cast<PanoPreviewThumb*>(overviewThumb));
    if (PopupOverview && PopupOverview->isVisible()) refresh(PopupOverview->thumb);
}
