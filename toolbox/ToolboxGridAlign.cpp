/*
 * Shows and edits the grid in which a project's photos are laid out: rows, columns, start corner,
 * order, direction, spacing, centre and rotation. formUpdate copies the active document's
 * alignment block into the controls, with updating set while it does so. In the other direction,
 * updatePreview has the document place its images from that block and then redraws the view.
 * onInit has to run before okClicked or cancelClicked: it remembers the project's stage and lowers
 * a stitched project to the arranged view, and those two write the remembered stage back before
 * handing over to the focal page.
 */
#include "toolbox/ToolboxGridAlign.h"

#include "widgets/SliderPopupLabel.h"
#include "widgets/Translate.h"
#include "core/Config.h"
#include "docview/DisplayProps.h"
#include "docview/MDIChildWin.h"
#include "docview/PanoScrollCanvas.h"
#include "docview/ViewParts.h"
#include "project/PanoramaProject.h"
#include "toolbox/ToolboxDialog.h"
#include "toolbox/ToolboxFocal.h"

#include <QApplication>
#include <QIcon>
#include <QMenu>
#include <QStyleFactory>

#include <algorithm>
#include <cmath>

using namespace kvl;

namespace {

// Stage from which the preview shows the stitched panorama instead of the
// arranged photos; the page holds such a project at 2 while it is shown.
constexpr int kLastArrangedStage = 4;
// Has to stay one above kLastArrangedStage: updatePreview refuses stages above the one, onInit
// lowers stages from the other on, and a gap would leave a stage that neither handles.
constexpr int kFirstStitchedStage = 5;

// The link of a caption label, in the working area's link colour.
QString link(const char* caption)
{
    // The colour must be written exactly as #000, because themed finds it by its text.
    return QStringLiteral("<a style=\"color: #000; \" href=\"#\">%1</a>").arg(QString::fromUtf8(caption));
}

// Works on its own copy of the text and swaps every occurrence. Text already in the wanted colour
// comes back unchanged, so it can be applied repeatedly to the same label.
QString themed(QString text, bool dark)
{
    return dark ? text.replace(QLatin1String("#000"), QLatin1String("#fff"))
                : text.replace(QLatin1String("#fff"), QLatin1String("#000"));
}

} // namespace

// Only the small icon size is overridden, which menus use for the icons of their entries; every
// other metric comes from the base style. The product is cut to whole pixels.
int MyIconStyle64::pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const
{
    if (metric == QStyle::PM_SmallIconSize) return int(32 * scale);
    return QProxyStyle::pixelMetric(metric, option, widget);
}

// The index packs three choices: the remainder by 4 is the corner, the next bit the direction, and
// 8 or more means columns first. For example 13 gives corner 1, direction 1 and order 1, so
// grid_bl_alt_col.png. updateLayoutIcon builds the same index and has to change together with
// this.
QString gridLayoutIcon(int k)
{
    static const char* const corners[] = {"tl", "bl", "tr", "br"};
    k = std::clamp(k, 0, 15);
    return QStringLiteral(":/gridIcons/BMPS/png/grid_%1_%2_%3.png")
        .arg(QLatin1String(corners[k % 4]), QLatin1String((k / 4) % 2 ? "alt" : "uni"),
             QLatin1String(k / 8 ? "col" : "line"));
}

// Photos from the start image on, but no more than there are cells. With 10 images, a start index
// of 2 and 3 rows by 4 columns, it is the smaller of 8 and 12, so 8. A start beyond the last image
// gives 0, not a negative count.
int gridPhotoCount(const GridBlock& grid, int imageCount)
{
    // Widened before multiplying, since the product of two large ints could overflow.
    const int64_t cells = int64_t(grid.rows) * int64_t(grid.columns);
    return int(std::max<int64_t>(0, std::min<int64_t>(int64_t(imageCount) - grid.startImage, cells)));
}

ToolboxGridAlign::ToolboxGridAlign(ToolboxDialog* owner, ToolboxFocal* focal) : ToolboxBase(owner), focalPage(focal)
{
    page = new QWidget(owner);
    page->hide();
    ui.setupUi(page);
    struct Popup {
        SliderPopupLabel* label;
        QDoubleSpinBox* edit;
        const char* caption;
        double minimum, maximum, start;
    };
    // The captions are only marked for translation in the table and are translated in the loop.
    // The ranges are degrees; for the two distance boxes updateDistanceEdit later sets a range
    // that fits their mode.
    for (const Popup& p :
         {Popup{ui.horzEditLabel, ui.horzEdit, QT_TRANSLATE_NOOP("ToolboxGridAlign", "Horizontal"), 0, 180, 0},
          Popup{ui.vertEditLabel, ui.vertEdit, QT_TRANSLATE_NOOP("ToolboxGridAlign", "Vertikal"), 0, 180, 0},
          Popup{ui.horzCenterLabel, ui.horzCenterEdit, QT_TRANSLATE_NOOP("ToolboxGridAlign", "Zentrieren:"), 0, 360,
                180},
          Popup{ui.vertCenterLabel, ui.vertCenterEdit, QT_TRANSLATE_NOOP("ToolboxGridAlign", "Zentrieren:"), -90, 90,
                0},
          Popup{ui.rotateLabel, ui.rotateEdit, QT_TRANSLATE_NOOP("ToolboxGridAlign", "Drehen:"), -180, 180, 0}})
        p.label->initPopup(p.edit, QCoreApplication::translate("ToolboxGridAlign", p.caption), 100, p.minimum,
                           p.maximum, p.start, 1000, QStringLiteral("°"));
    ui.rotateRightButton->setIcon(QIcon::fromTheme(
        QStringLiteral("rotate90"), QIcon(QStringLiteral(":/icons/icons/ZentrelIcons/png/rotate90.png"))));
    ui.rotateLeftButton->setIcon(QIcon::fromTheme(
        QStringLiteral("rotate270"), QIcon(QStringLiteral(":/icons/icons/ZentrelIcons/png/rotate270.png"))));

    // Connected only after the popups have been set up, so values set there do not reach these
    // slots.
    connect(ui.gridEnableBox, &QGroupBox::toggled, this, &ToolboxGridAlign::onGridEnableBox_toggled);
    const auto indexChanged = qOverload<int>(&QComboBox::currentIndexChanged);
    connect(ui.orderBox, indexChanged, this, &ToolboxGridAlign::onOrderBox_currentIndexChanged);
    connect(ui.startBox, indexChanged, this, &ToolboxGridAlign::onStartBox_currentIndexChanged);
    connect(ui.directionBox, indexChanged, this, &ToolboxGridAlign::onDirectionBox_currentIndexChanged);
    connect(ui.horzTypeBox, indexChanged, this, &ToolboxGridAlign::onHorzTypeBox_currentIndexChanged);
    connect(ui.vertTypeBox, indexChanged, this, &ToolboxGridAlign::onVertTypeBox_currentIndexChanged);
    const auto intChanged = qOverload<int>(&QSpinBox::valueChanged);
    connect(ui.rowsEdit, intChanged, this, &ToolboxGridAlign::onRowsEdit_valueChanged);
    connect(ui.columnsEdit, intChanged, this, &ToolboxGridAlign::onColumnsEdit_valueChanged);
    connect(ui.startImgEdit, intChanged, this, &ToolboxGridAlign::onStartImgEdit_valueChanged);
    connect(ui.presetsButton, &QPushButton::clicked, this, &ToolboxGridAlign::onPresetsButton_clicked);
    const auto doubleChanged = qOverload<double>(&QDoubleSpinBox::valueChanged);
    connect(ui.horzEdit, doubleChanged, this, &ToolboxGridAlign::onHorzEdit_valueChanged);
    connect(ui.vertEdit, doubleChanged, this, &ToolboxGridAlign::onVertEdit_valueChanged);
    connect(ui.horzCenterEdit, doubleChanged, this, &ToolboxGridAlign::onHorzCenterEdit_valueChanged);
    connect(ui.vertCenterEdit, doubleChanged, this, &ToolboxGridAlign::onVertCenterEdit_valueChanged);
    connect(ui.rotateEdit, doubleChanged, this, &ToolboxGridAlign::onRotateEdit_valueChanged);
    connect(ui.rotateLeftButton, &QToolButton::clicked, this, &ToolboxGridAlign::onRotateLeftButton_clicked);
    connect(ui.rotateRightButton, &QToolButton::clicked, this, &ToolboxGridAlign::onRotateRightButton_clicked);
    connect(ui.layoutButton, &QPushButton::clicked, this, &ToolboxGridAlign::onLayoutButton_clicked);

    ui.layoutButton->setIconSize(QSize(64, 64));
    layoutMenu = new QMenu(page);
    for (int k = 0; k < kLayouts; ++k) {
        // The position in the array is the layout index of gridLayoutIcon, which lets
        // updateLayoutIcon take the button's icon straight from the action.
        layoutActions[k] = new QAction(QIcon(gridLayoutIcon(k)), QString(), this);
        connect(layoutActions[k], &QAction::triggered, this, &ToolboxGridAlign::layoutActionClicked);
        layoutMenu->addAction(layoutActions[k]);
    }
    // Needs the menu to exist, because it gives the menu its icon style.
    updateStyle();
    updating = false;
}

ToolboxGridAlign::~ToolboxGridAlign()
{
    // A widget does not own the style set on it, and the menu belongs to the page, not to this
    // object. It therefore goes back to the application's style before iconStyle is deleted.
    if (layoutMenu) layoutMenu->setStyle(QApplication::style());
    delete iconStyle;
}

MDIChildWin* ToolboxGridAlign::window() const { return toolbox->activeWindow(); }

void ToolboxGridAlign::updateStyle()
{
    const bool dark = globalConfig.darkTheme;
    for (SliderPopupLabel* label :
         {ui.horzEditLabel, ui.vertEditLabel, ui.horzCenterLabel, ui.vertCenterLabel, ui.rotateLabel}) {
        label->setLinkText(themed(label->linkText(), dark));
        // Stretched over 360 degrees the horizontal step has no value to
        // pick, so its caption stays plain.
        const bool plain = label == ui.horzEditLabel && ui.horzEdit->isHidden();
        // isHidden reports whether the box itself was hidden, as updateDistanceEdit does for the
        // 360 degree mode. A page that is merely not on screen does not count.
        if (plain)
            label->setText(
                QCoreApplication::translate("ToolboxGridAlign", QT_TRANSLATE_NOOP("ToolboxGridAlign", "Horizontal")));
    }
    // The style is rebuilt only when the theme has changed, since formUpdate comes through here
    // each time.
    if (iconStyle && iconStyleDark == dark) return;
    delete iconStyle;
    iconStyleDark = dark;
    QStyle* app = QApplication::style();
    // The factory needs the name of a real style, so an application-wide proxy is unwrapped first.
    // A new instance is created because QProxyStyle takes ownership of its base and would
    // otherwise delete the application's own style with it.
    if (auto* proxy = qobject_cast<QProxyStyle*>(app)) app = proxy->baseStyle();
    iconStyle = new MyIconStyle64(QStyleFactory::create(app->objectName()), 1.0);
    layoutMenu->setStyle(iconStyle);
}

void ToolboxGridAlign::updateLayoutIcon(const GridBlock& grid)
{
    // The inverse of the split in gridLayoutIcon: order 1, direction 1 and corner 1 give 8 + 4 + 1
    // = 13. Clamping the corner keeps the index within 0 to 15, so layoutActions must hold at
    // least 16 entries.
    const int k = 8 * (grid.order == 1) + 4 * (grid.direction == 1) + std::clamp(grid.startCorner, 0, 3);
    ui.layoutButton->setIcon(layoutActions[k]->icon());
}

void ToolboxGridAlign::showDistanceSide(bool horizontal, const GridBlock& grid)
{
    const int kind = horizontal ? grid.horizontalMode : grid.verticalMode;
    SliderPopupLabel* label = horizontal ? ui.horzEditLabel : ui.vertEditLabel;
    updateDistanceEdit(kind, horizontal ? ui.horzEdit : ui.vertEdit, label,
                       horizontal ? grid.horizontalOverlap : grid.verticalOverlap,
                       horizontal ? grid.horizontalDistance : grid.verticalDistance);
    label->setSuffix(kind == gdOverlap ? QStringLiteral("%") : QStringLiteral("°"));
}

// The argument is ignored; the values come from the active window's project.
void ToolboxGridAlign::formUpdate(PanoramaProject*)
{
    MDIChildWin* w = window();
    if (!w) return;
    PanoramaBase& document = *w->project->document;
    const GridBlock& grid = document.alignment;
    // Qt's boxes emit their change signals for values set by code too; the flag marks these as a
    // refresh, not an edit by the user.
    updating = true;
    ui.gridEnableBox->setChecked(grid.enabled);
    ui.rowsEdit->setValue(grid.rows);
    ui.columnsEdit->setValue(grid.columns);
    // Stored counting from 0, shown counting from 1.
    ui.startImgEdit->setValue(grid.startImage + 1);
    ui.orderBox->setCurrentIndex(grid.order);
    ui.startBox->setCurrentIndex(grid.startCorner);
    ui.directionBox->setCurrentIndex(grid.direction);
    ui.horzTypeBox->setCurrentIndex(grid.horizontalMode);
    showDistanceSide(true, grid);
    ui.vertTypeBox->setCurrentIndex(grid.verticalMode);
    showDistanceSide(false, grid);
    ui.horzCenterEdit->setValue(grid.horizontalCenter);
    ui.vertCenterEdit->setValue(grid.verticalCenter);
    ui.rotateEdit->setValue(grid.rotation);
    updateNumberLabel(document);
    updateLayoutIcon(grid);
    updateStyle();
    updating = false;
}

// Overlap shows the percentage, distance the angle, and the 360 degree mode hides the box because
// there is nothing to enter. Other kinds leave box and slider as they are.
void ToolboxGridAlign::updateDistanceEdit(int kind, QDoubleSpinBox* edit, SliderPopupLabel* label, double percent,
                                          double angle)
{
    const bool horizontal = label == ui.horzEditLabel;
    const QString caption =
        QCoreApplication::translate("ToolboxGridAlign", QT_TRANSLATE_NOOP("ToolboxGridAlign", "Horizontal"));
    if (kind == gdOverlap || kind == gdDistance) {
        const double value = kind == gdOverlap ? percent : angle;
        // The range goes first because setValue clamps to it: after a switch from overlap, an
        // angle of 150 would otherwise be cut to 100.
        edit->setRange(0.1, kind == gdOverlap ? 100.0 : 180.0);
        edit->setValue(value);
        edit->show();
        edit->setSuffix(kind == gdOverlap ? QStringLiteral("%") : QStringLiteral("°"));
        if (horizontal) {
            label->setLinkText(link(QT_TRANSLATE_NOOP("ToolboxGridAlign", "Horizontal")));
            if (!label->isEnabled()) label->setText(caption);
        }
        // The slider counts in thousandths, so 12.5 becomes 12500 and its lower end of 100 matches
        // the box's 0.1.
        if (QSlider* slider = label->slider()) {
            slider->setRange(100, kind == gdOverlap ? 100000 : 180000);
            slider->setPageStep(1000);
            slider->setSingleStep(100);
            slider->setValue(int(std::trunc(value * 1000)));
        }
    } else if (kind == gdStretch360) {
        edit->hide();
        if (horizontal) label->setText(caption);
    }
    // link writes the light theme's colour, so a caption set above has to be recoloured for the
    // dark theme.
    if (globalConfig.darkTheme) {
        label->setLinkText(themed(label->linkText(), true));
        label->setText(themed(label->text(), true));
    }
}

void ToolboxGridAlign::updateNumberLabel(PanoramaBase& document)
{
    const int n = int(document.images.size());
    if (n == 1)
        ui.gridSizeLabel->setText(qo("1 Bild in"));
    else
        ui.gridSizeLabel->setText(
            latin1Format(qo("%d von insgesamt %d Bildern in"), gridPhotoCount(document.alignment, n), n));
}

void ToolboxGridAlign::updatePreview(MDIChildWin* w)
{
    if (!w || !w->project || !w->project->document) return;
    // A stitched project is left alone; onInit lowers the stage first so that the preview works
    // while the page is in use.
    if (w->project->state.stage > kLastArrangedStage) return;
    w->project->document->updateConnectedImagesFromGrid();
    if (w->view) w->view->UpdateScrollBars();
    // The renderer is invalidated before the repaint, because repaint draws at once and would
    // otherwise run ahead of it.
    if (w->renderer) w->renderer->setInvalid();
    if (w->canvas) w->canvas->viewport()->repaint();
    w->notifyHost(MDIChildWin::kOverviewEvent);
}

void ToolboxGridAlign::onShow()
{
    if (MDIChildWin* w = window()) formUpdate(w->project);
}

void ToolboxGridAlign::onInit()
{
    MDIChildWin* w = window();
    if (!w) return;
    PanoramaProject& project = *w->project;
    // Saved even when the stage is not lowered, since okClicked and cancelClicked write it back in
    // either case.
    savedStage = project.state.stage;
    if (savedStage < kFirstStitchedStage) return;
    // Has to come before updatePreview, which returns early for stages above kLastArrangedStage.
    project.state.stage = 2;
    project.document->updateConnectedImagesFromGrid();
    w->gridAlignChanged(project.document->alignment.enabled);
    updatePreview(w);
}

void ToolboxGridAlign::okClicked(MDIChildWin* w)
{
    if (!w) return;
    // The saved stage belongs to the window that was active in onInit, so w must be that window.
    // It is restored first, so the focal page already works with the project's own stage.
    w->project->state.stage = savedStage;
    if (focalPage) focalPage->okClicked(w);
}

void ToolboxGridAlign::cancelClicked(MDIChildWin* w)
{
    if (!w) return;
    // Same order as in okClicked; this method itself puts back only the stage and leaves the rest
    // to the focal page.
    w->project->state.stage = savedStage;
    if (focalPage) focalPage->cancelClicked(w);
}
