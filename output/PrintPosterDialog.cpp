/*
 * Runs the poster dialog's form: it fills the controls, carries the borders and the filler between
 * the settings file and the form, and turns edits into new layout and a repainted preview. A
 * border edit goes from its slot into a member, then through border check, page count, scroll bars
 * and poster placement, and ends in viewportUpdate. UpdateImageControls and UpdateBorderControls
 * go the other way, from members to controls, and block the signals of the size and border edits
 * so that their own writes do not come back as user input. The printer's page size underlies all
 * lengths, so showEvent reads it before it lays anything out.
 */
#include "output/PrintPosterDialog.h"

#include "widgets/DpiScale.h"
#include "widgets/Translate.h"
#include "widgets/SettingsFile.h"
#include "core/PanoImage.h"
#include "dialogs/FileDialogs.h"
#include "dialogs/ScrollCanvasWidget.h"

#include <QCheckBox>
#include <QIcon>
#include <QMainWindow>
#include <QMenu>
#include <QPrinter>
#include <QResizeEvent>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QToolBar>

// The icons the dialog brings along; the library's resources are only
// linked in when someone asks for them.
static void initPosterIcons() { Q_INIT_RESOURCE(posterIcons); }

namespace {

const wchar_t* const kSection = L"Print";

// Largest border in each unit; a larger stored one is cut to it.
constexpr double kMaxBorderMillimetres = 1000.0;
constexpr double kMaxBorderInches = 40.0;
constexpr double kMaxFiller = 2.0;
constexpr int kToolButtonPadding = 6;

// The desktop theme's icon wins, and the PNG in the resources is the fallback: "zoomin" becomes
// ":/icons/icons/ZentrelIcons/png/zoomin.png".
QIcon actionIcon(const QString& themeName)
{
    if (QIcon::hasThemeIcon(themeName)) return QIcon::fromTheme(themeName);
    return QIcon(QStringLiteral(":/icons/icons/ZentrelIcons/png/") + themeName + QStringLiteral(".png"));
}

// A setting as the dialog keeps it: in range, whatever the file held.
double clampedBorder(double value, int unit)
{
    if (value < 0.0) return 0.0;
    // The limit depends on the unit, so the unit must be valid before this is called: 50 is cut to
    // 40 in inches (unit 1) but stays 50 in millimetres.
    const double most = unit == 1 ? kMaxBorderInches : kMaxBorderMillimetres;
    return value > most ? most : value;
}

// The counts put in place of the "%d"s of a (translated) text, in order; a
// translation with fewer places simply shows fewer numbers.
QString withCounts(QString text, std::initializer_list<int> counts)
{
    int from = 0;
    for (int count : counts) {
        const int at = text.indexOf(QLatin1String("%d"), from);
        if (at < 0) break;
        const QString number = QString::number(count);
        text.replace(at, 2, number);
        // The search goes on behind the inserted digits, so each count takes the next place: "%d x
        // %d" with 3 and 2 becomes "3 x 2".
        from = at + number.size();
    }
    return text;
}

} // namespace

PrintPosterDialog::PrintPosterDialog(QWidget* parent, kvl::PanoImage* image, int columns, void* displayTransform,
                                     unsigned char* profileData, int profileSize)
    : QDialog(parent)
{
    // The static local runs the registration once per process, however many dialogs are built. It
    // has to come before the first actionIcon call, whose fallback path lies in these resources.
    static const bool iconsReady = (initPosterIcons(), true);
    (void)iconsReady;
    startColumns = columns;
    // The dialog owns this printer and deletes it in the destructor.
    printer = GetCurrentPrinter(QString());
    pageWidth = printer->width();
    pageHeight = printer->height();

    setupUi(this);
    toolbarWindow = nullptr;
    // These flags replace the default ones; with CustomizeWindowHint only the hints named here
    // apply, so the title bar offers maximize and close but no minimize.
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowMaximizeButtonHint | Qt::CustomizeWindowHint |
                   Qt::WindowCloseButtonHint);

    // Without an image posterLayout stays null, and UpdateImageControls then disables the size and
    // position controls.
    if (image) posterLayout = new PosterLayout(image, displayTransform, profileData, profileSize);

    // The first item added makes index 0 current, and setupUi has already connected the slots by
    // name, so UpdateImageControls runs from here. That is why printer and posterLayout are set up
    // before the boxes are filled.
    unitBox->addItem(tr("Millimeter"));
    unitBox->addItem(tr("Zoll"));
    // The row number is the position code that goes unchanged into posterPosition and
    // PositionPosterImg, so the order must stay: 0 is top left, 4 centred, 8 bottom right.
    // QT_TRANSLATE_NOOP only marks the texts for translation; qo looks them up at run time.
    for (const char* text : {QT_TRANSLATE_NOOP("QObject", "Links-oben"), QT_TRANSLATE_NOOP("QObject", "Links-Mitte"),
                             QT_TRANSLATE_NOOP("QObject", "Links-unten"), QT_TRANSLATE_NOOP("QObject", "Mitte-oben"),
                             QT_TRANSLATE_NOOP("QObject", "Zentriert"), QT_TRANSLATE_NOOP("QObject", "Mitte-unten"),
                             QT_TRANSLATE_NOOP("QObject", "Rechts-oben"), QT_TRANSLATE_NOOP("QObject", "Rechts-Mitte"),
                             QT_TRANSLATE_NOOP("QObject", "Rechts-unten")})
        positionBox->addItem(qo(text));
    borderUnitBox->addItem(tr("Millimeter"));
    borderUnitBox->addItem(tr("Zoll"));

    printAction->setIcon(actionIcon(QStringLiteral("printer2")));
    printerSetupAction->setIcon(actionIcon(QStringLiteral("document_gear")));
    pageSizeAction->setIcon(actionIcon(QStringLiteral("pagesize")));
    zoomInAction->setIcon(actionIcon(QStringLiteral("zoomin")));
    zoomOutAction->setIcon(actionIcon(QStringLiteral("zoomout")));
    cancelAction->setIcon(actionIcon(QStringLiteral("exit")));

    toolbarWindow = new QMainWindow(topToolbarWidget);
    // A main window is always made a window of its own; this one is a plain
    // child that only carries the tool bar.
    toolbarWindow->setWindowFlags(Qt::Widget);
    toolbarWindow->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // Only a starting width; resizeEvent replaces it with the width of the strip.
    toolbarWindow->setMinimumWidth(600);
    toolbarWindow->setMinimumHeight(42);
    toolbarWindow->setContextMenuPolicy(Qt::NoContextMenu);
    auto* bar = new QToolBar(toolbarWindow);
    bar->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    bar->setFloatable(false);
    bar->setMovable(false);
    bar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    bar->setIconSize(QSize(24, 24));
    bar->setStyleSheet(QString::asprintf("QToolBar QToolButton { padding-left: %d; padding-right: %d; "
                                         "padding-top: %d; padding-bottom: %d;   }",
                                         kToolButtonPadding, kToolButtonPadding, kToolButtonPadding,
                                         kToolButtonPadding));
    printAction->setIconText(qo("Drucken"));
    printerSetupAction->setIconText(qo("Einrichten..."));
    cancelAction->setIconText(qo("Schließen"));
    // QAction derives an unset tool tip from its text, so the tip has to be stored explicitly
    // before the text is cleared.
    for (QAction* iconOnly : {pageSizeAction, zoomInAction, zoomOutAction}) {
        // The text goes, so the button shows its icon alone; the tool tip
        // keeps saying what it does.
        if (iconOnly->toolTip() == iconOnly->text()) iconOnly->setToolTip(iconOnly->text());
        // An empty icon text falls back on the action's text, so both have to be emptied.
        iconOnly->setIconText(QString());
        iconOnly->setText(QString());
    }
    bar->addAction(printAction);
    bar->addAction(printerSetupAction);
    bar->addSeparator();
    bar->addAction(pageSizeAction);
    bar->addAction(zoomInAction);
    bar->addAction(zoomOutAction);
    bar->addSeparator();
    bar->addAction(cancelAction);
    toolbarWindow->addToolBar(bar);
    toolbarWindow->show();
    // Twelve points of the desktop the tool bar was drawn for (72 per
    // inch): twelve pixels, so icon and text fit the strip on any screen.
    QFont barFont = bar->font();
    barFont.setPixelSize(12);
    bar->setFont(barFont);

    pagesMenu = new QMenu(this);
    pagesMenu->addAction(selectAllPagesAction);
    pagesMenu->addAction(deselectPagesAction);

    const std::wstring file = settingsFile();
    // Read only after the unit boxes are filled, so whatever the signals of that filling do to the
    // border members is overwritten here.
    borderLeft = iniReadFloat(kSection, L"BorderLeft", 8.0, file);
    borderTop = iniReadFloat(kSection, L"BorderTop", 8.0, file);
    borderRight = iniReadFloat(kSection, L"BorderRight", 8.0, file);
    borderBottom = iniReadFloat(kSection, L"BorderBottom", 8.0, file);
    borderUnit = iniReadInteger(kSection, L"BorderUnit", 0, file);
    filler = iniReadFloat(kSection, L"Filler", 0.0, file);
    // The unit is put right before the borders are cut, because it selects their limit: a stored
    // unit 7 becomes 0, and the borders are then measured against 1000 millimetres.
    if (borderUnit != 0 && borderUnit != 1) borderUnit = 0;
    borderLeft = clampedBorder(borderLeft, borderUnit);
    borderTop = clampedBorder(borderTop, borderUnit);
    borderRight = clampedBorder(borderRight, borderUnit);
    borderBottom = clampedBorder(borderBottom, borderUnit);
    // NaN, too, ends at 0.
    if (!(filler >= 0.0)) filler = 0.0;
    if (filler > kMaxFiller) filler = kMaxFiller;

    // These three are not kept in the settings file; every new dialog starts with both marks on
    // and the poster at the top left.
    cutMarkers = 1;
    glueStrips = 1;
    posterPosition = 0;

    unitBox->setCurrentIndex(0);
    UpdateImageControls();
    UpdateBorderControls();
    previewArea->host = this;
    // The position is put back after dpiScale, so the scaling cannot shift the dialog.
    const QPoint place = pos();
    dpiScale(this);
    move(place);
    // Where the desktop's fonts make the tool bar taller than its strip,
    // the strip grows rather than cutting the button texts off.
    const int barHeight = toolbarWindow->sizeHint().height();
    if (barHeight > topToolbarWidget->height()) topToolbarWidget->setFixedHeight(barHeight);
}

PrintPosterDialog::~PrintPosterDialog()
{
    delete posterLayout;
    posterLayout = nullptr;
    delete printer;
    printer = nullptr;
    // Borders, unit and filler are stored however the dialog was closed; Cancel does not discard
    // them.
    const std::wstring file = settingsFile();
    iniWriteFloat(kSection, L"BorderLeft", borderLeft, file);
    iniWriteFloat(kSection, L"BorderTop", borderTop, file);
    iniWriteFloat(kSection, L"BorderRight", borderRight, file);
    iniWriteFloat(kSection, L"BorderBottom", borderBottom, file);
    iniWriteInteger(kSection, L"BorderUnit", borderUnit, file);
    iniWriteFloat(kSection, L"Filler", filler, file);
    for (QCheckBox* box : pageChecks) delete box;
    pageChecks.clear();
    // The menu is a child of the dialog. Deleting it here takes it off the parent's list, so Qt
    // does not delete it a second time.
    delete pagesMenu;
    pagesMenu = nullptr;
    // The canvas is a child widget and is destroyed by the base class after this body, so it must
    // not keep pointing at a host whose members are already gone.
    previewArea->host = nullptr;
}

// Blocks in exec until the user closes the dialog. A null image answers Rejected without opening
// anything, which the caller cannot tell from Cancel.
int PrintPosterDialog::printImage(QWidget* parent, kvl::PanoImage* image, int columns, void* displayTransform,
                                  unsigned char* profileData, int profileSize)
{
    if (!image) return QDialog::Rejected;
    auto* dialog = new PrintPosterDialog(parent, image, columns, displayTransform, profileData, profileSize);
    const int result = dialog->exec();
    delete dialog;
    return result;
}

void PrintPosterDialog::UpdateImageControls()
{
    QWidget* sizeWidgets[] = {widthEdit, heightEdit, widthLabel, heightLabel, unitBox, positionBox};
    const bool enabled = posterLayout != nullptr;
    for (QWidget* widget : sizeWidgets) widget->setEnabled(enabled);
    positionBox->setCurrentIndex(posterPosition);
    if (posterLayout) {
        // Without the blockers each setValue would run the slot of its edit as if the user had
        // typed a new poster size.
        const QSignalBlocker quietWidth(widthEdit);
        const QSignalBlocker quietHeight(heightEdit);
        const int unit = unitBox->currentIndex();
        const PosterLayout& p = *posterLayout;
        // Both edges belong to the poster, hence the added 1: left 0 and right 99 are 100 pixels.
        widthEdit->setValue(pixelsToLength(p.posterRight - p.posterLeft + 1, unit, false));
        heightEdit->setValue(pixelsToLength(p.posterBottom - p.posterTop + 1, unit, true));
    }
    UpdatePageLabel();
}

void PrintPosterDialog::UpdateBorderControls()
{
    borderUnitBox->setCurrentIndex(borderUnit);
    {
        // Blocked so that filling the four edits does not run borderChanged four times, and so
        // that a value rounded by a spin box is not written back into its member.
        const QSignalBlocker quietLeft(leftBorderEdit);
        const QSignalBlocker quietRight(rightBorderEdit);
        const QSignalBlocker quietTop(topBorderEdit);
        const QSignalBlocker quietBottom(bottomBorderEdit);
        leftBorderEdit->setValue(borderLeft);
        rightBorderEdit->setValue(borderRight);
        topBorderEdit->setValue(borderTop);
        bottomBorderEdit->setValue(borderBottom);
    }
    // These are not blocked: a changed control runs its slot, which stores the state shown and
    // asks for a repaint.
    cutMarkersBox->setChecked(cutMarkers != 0);
    glueStripsBox->setChecked(glueStrips != 0);
    fillEdit->setValue(filler);
}

void PrintPosterDialog::UpdatePageLabel()
{
    // Counted afresh from the boxes on each call, so there is no running total to keep in step.
    // With 3 columns, 2 rows and four ticked boxes the labels say 3 x 2 pages and 4 selected.
    int selected = 0;
    for (QCheckBox* box : pageChecks)
        if (box->isChecked()) ++selected;
    pagesLabel->setText(withCounts(qo("Seitenzahl: %d x %d Seiten"), {pageColumns, pageRows}));
    selectedLabel->setText(withCounts(qo("%d Seite(n) ausgewählt"), {selected}));
}

void PrintPosterDialog::resizeEvent(QResizeEvent* event)
{
    // A resize can arrive before the constructor has built the tool bar window, hence the test.
    if (toolbarWindow) toolbarWindow->setMinimumWidth(topToolbarWidget->width());
    QDialog::resizeEvent(event);
}

void PrintPosterDialog::showEvent(QShowEvent* event)
{
    // The dialog covers the main window: same place, same size, and maximized if that is.
    if (PanoMain) {
        move(PanoMain->pos());
        resize(PanoMain->size());
        if (PanoMain->isMaximized()) setWindowState(windowState() | Qt::WindowMaximized);
    }
    // The order matters: the page size comes first, the borders are checked against it, and the
    // edits are filled after the check so that they show the checked values. The scroll bars are
    // updated again after initialLayout to follow the poster it leaves, and the size controls are
    // filled once the poster is placed.
    pageWidth = printer->width();
    pageHeight = printer->height();
    CheckBorder();
    sizePreviewPages();
    updateScrollBars();
    UpdateBorderControls();
    initialLayout();
    updateScrollBars();
    PositionPosterImg(posterPosition);
    UpdateImageControls();
    on_pageSizeAction_triggered();
    viewportUpdate();
    QDialog::showEvent(event);
}

// Only queues a paint, and Qt merges several requests into one, so slots may call it freely;
// viewportRepaint paints before it returns.
void PrintPosterDialog::viewportUpdate() { previewArea->viewport()->update(); }

void PrintPosterDialog::viewportRepaint() { previewArea->viewport()->repaint(); }

// --- slots of the form ---

void PrintPosterDialog::on_unitBox_currentIndexChanged(int) { UpdateImageControls(); }

// The borders are checked first because they decide the printable area, on which the page count
// rests; the poster is then placed anew on the resulting pages.
void PrintPosterDialog::borderChanged()
{
    CheckBorder();
    UpdatePageCount();
    updateScrollBars();
    PositionPosterImg(posterPosition);
    viewportUpdate();
}

void PrintPosterDialog::on_leftBorderEdit_valueChanged(double value)
{
    borderLeft = value;
    borderChanged();
}

void PrintPosterDialog::on_rightBorderEdit_valueChanged(double value)
{
    borderRight = value;
    borderChanged();
}

void PrintPosterDialog::on_topBorderEdit_valueChanged(double value)
{
    borderTop = value;
    borderChanged();
}

void PrintPosterDialog::on_bottomBorderEdit_valueChanged(double value)
{
    borderBottom = value;
    borderChanged();
}

void PrintPosterDialog::on_positionBox_currentIndexChanged(int index)
{
    posterPosition = index;
    PositionPosterImg(posterPosition);
    viewportUpdate();
}

void PrintPosterDialog::on_cutMarkersBox_stateChanged(int)
{
    cutMarkers = cutMarkersBox->isChecked() ? 1 : 0;
    viewportUpdate();
}

void PrintPosterDialog::on_glueStripsBox_stateChanged(int)
{
    glueStrips = glueStripsBox->isChecked() ? 1 : 0;
    viewportUpdate();
}

void PrintPosterDialog::on_cancelAction_triggered() { reject(); }

void PrintPosterDialog::on_selectAllPagesAction_triggered()
{
    for (QCheckBox* box : pageChecks) box->setChecked(true);
    UpdatePageLabel();
}

void PrintPosterDialog::on_deselectPagesAction_triggered()
{
    for (QCheckBox* box : pageChecks) box->setChecked(false);
    UpdatePageLabel();
}

void PrintPosterDialog::on_fillEdit_valueChanged(double value)
{
    // The filler leaves page count and poster position alone, so a repaint is enough, as with the
    // cut markers and glue strips.
    filler = value;
    viewportUpdate();
}

void PrintPosterDialog::on_previewArea_customContextMenuRequested(const QPoint& pos)
{
    pagesMenu->exec(previewArea->mapToGlobal(pos));
}

void PrintPosterDialog::checkBox_stateChanged(int) { UpdatePageLabel(); }
