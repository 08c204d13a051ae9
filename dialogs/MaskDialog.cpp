// The mask editor's life: construction, first show, the image bookkeeping of
// ChangeImage, zoom and views, the panel commands, the ending and the
// write-back of editMasks (see MaskDialog.h).
#include "dialogs/MaskDialog.h"

#include "widgets/DpiScale.h"
#include "core/Config.h"
#include "core/PanoImage.h"
#include "core/PathUtils.h"
#include "dialogs/MaskRenderer.h"
#include "dialogs/PaintCanvas.h"
#include "dialogs/ScrollCanvasWidget.h"
#include "docview/PanoramaEditorHelper.h"
#include "project/InputImage.h"
#include "project/PanoramaBase.h"
#include "project/PanoramaProject.h"
#include "ui_MaskDialog.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFileInfo>
#include <QIcon>
#include <QScrollBar>
#include <QTableWidgetItem>

#include <algorithm>
#include <cmath>

using namespace kvl;

namespace {

// Zoom steps: 15 is 1:1, 1 the largest and 30 the smallest magnification.
constexpr int kStepOneToOne = 15;
constexpr int kStepMax = 30;
// A fit magnification this large (a tiny image) is shown 1:1 instead.
constexpr double kFitLimit = 100.0;
// The brush is at least this many image pixels wide.
constexpr int kMinBrush = 4;
// The brush-size reference without an image (a tenth of a diagonal).
constexpr double kNoImageDiagonal = 200.0;

// Steps up to 14 enlarge by whole factors and later ones shrink by whole divisors: step 14 gives
// 2.0, step 15 gives 1.0, step 16 gives 0.5 and step 30 gives 1/16. A higher step therefore always
// means a smaller picture, which the search in UpdateZoom relies on.
double magnification(int step) { return step <= 14 ? double(16 - step) : 1.0 / (step - 14); }

// Overlay colours of the preview colour box.
uint32_t overlayFor(int index)
{
    // Index 0 and anything outside 1 to 3, such as the -1 of a box without a selection, get the
    // default colour.
    switch (index) {
    case 1: return 0xFF0000u;
    case 2: return 0x00FF00u;
    case 3: return 0x0000FFu;
    default: return 0xFF00FFu;
    }
}

// The picture of the mask editor's panels: the full image, or the working
// image of an imported panorama, whose full image is the panorama itself.
PanoImage* sourceOf(PanoramaBase* panorama, InputImage* in)
{
    return panorama && panorama->importedPano() ? in->workImage : in->image;
}

// Numbers start at 1 for the user: index 0 with a path ending in a.jpg gives "#1 (a.jpg)", and an
// empty path gives "#1 ()".
QString labelOf(int index, const std::wstring& path)
{
    const QString name = QFileInfo(toQString(path)).fileName();
    return QStringLiteral("#%1 (%2)").arg(index + 1).arg(name);
}

// Qt keeps override cursors on a stack, so each set needs exactly one restore; the destructor
// provides it on every way out of the scope.
class WaitCursor {
public:
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
};

} // namespace

// Static, so a copied mask outlives the dialog and can be pasted after the editor is opened again.
Mask MaskDialog::maskClipboard;

// Builds both panels but loads no image; that waits for the first showEvent, when the views have
// their sizes. The renderers must exist before the brush slots are called below, because those
// slots use both of them without a check.
MaskDialog::MaskDialog(QWidget* parent, PanoramaBase* panorama, int selectedIndex)
    : QDialog(parent), project(panorama), ui(new Ui::MaskDialog)
{
    thumbFont = QFont(QStringLiteral("Tahoma"), 7);
    thumbFont.setWeight(75);
    thumbFont.setPixelSize(13);
    thumbFont.setStyleStrategy(QFont::NoAntialias);
    ui->setupUi(this);
    ui->infoLabel->setStyleSheet(globalConfig.darkTheme ? QStringLiteral("background-color: #2a2a2a")
                                                        : QStringLiteral("background-color: white"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowMaximizeButtonHint | Qt::CustomizeWindowHint |
                   Qt::WindowCloseButtonHint);
    setupButtons();

    leftPanel.left = true;
    leftPanel.renderer = new MaskRenderer(panorama, ui->leftImgPanel, this);
    // A selection of -1 falls back to the first image, while the right panel starts empty with -1.
    leftPanel.startIndex = std::max(0, selectedIndex);
    leftPanel.canvasWidget = ui->leftImgPanel;
    ui->leftImgPanel->host = leftPanel.renderer;
    rightPanel.left = false;
    rightPanel.renderer = new MaskRenderer(panorama, ui->rightImgPanel, this);
    rightPanel.startIndex = -1;
    rightPanel.canvasWidget = ui->rightImgPanel;
    ui->rightImgPanel->host = rightPanel.renderer;

    // Mouse and paint events of a scroll area arrive at its viewport, so the viewports are watched
    // as well as the widgets themselves. The destructor removes the filter from the same list;
    // keep the two in step.
    for (QObject* o : {static_cast<QObject*>(ui->leftImgPanel->viewport()),
                       static_cast<QObject*>(ui->rightImgPanel->viewport()), static_cast<QObject*>(ui->leftImgPanel),
                       static_cast<QObject*>(ui->rightImgPanel), static_cast<QObject*>(ui->leftPanel),
                       static_cast<QObject*>(ui->rightPanel), static_cast<QObject*>(this)})
        o->installEventFilter(this);

    ui->rightPanel->setVisible(globalConfig.maskDualView);
    // Stored settings may lie outside what the controls offer, so they are brought into range
    // before they are used as a value or an index.
    globalConfig.maskBrushSize = std::clamp(globalConfig.maskBrushSize, 1, 100);
    globalConfig.maskColorIdx = std::clamp(globalConfig.maskColorIdx, 0, 3);
    globalConfig.maskBrushShape = std::clamp(globalConfig.maskBrushShape, 0, 1);
    ui->brushSizeBar->setValue(globalConfig.maskBrushSize);
    // setValue emits nothing when the bar already holds the value, so the slot is called directly
    // to make sure that both brushes get their size.
    on_brushSizeBar_valueChanged(ui->brushSizeBar->value());
    ui->brushShapeBox->setCurrentIndex(globalConfig.maskBrushShape);
    on_brushShapeBox_currentIndexChanged(ui->brushShapeBox->currentIndex());
    dpiScale(this, false);

    // The box is hidden but still carries the option through the dialog: closeEvent reads it back
    // into the project and the configuration.
    ui->controlPointsBox->setChecked(panorama && panorama->options && panorama->options->maskControlPoints);
    ui->controlPointsBox->hide();

    if (QWidget* main = parent ? parent->window() : nullptr) {
        setGeometry(main->geometry());
        if (main->isMaximized()) setWindowState(windowState() | Qt::WindowMaximized);
    }
}

// The order matters: first no more events reach this object, then the canvases forget their
// renderers, then the copies go while the renderers still exist to have their image pointers
// cleared, and the renderers and the form go last.
MaskDialog::~MaskDialog()
{
    for (QObject* o : {static_cast<QObject*>(ui->leftImgPanel->viewport()),
                       static_cast<QObject*>(ui->rightImgPanel->viewport()), static_cast<QObject*>(ui->leftImgPanel),
                       static_cast<QObject*>(ui->rightImgPanel), static_cast<QObject*>(ui->leftPanel),
                       static_cast<QObject*>(ui->rightPanel), static_cast<QObject*>(this)})
        o->removeEventFilter(this);
    ui->leftImgPanel->host = nullptr;
    ui->rightImgPanel->host = nullptr;
    releaseEditCopies();
    delete leftPanel.renderer;
    delete rightPanel.renderer;
    delete ui;
}

// Frees whatever copies the panels still hold. Both may hold the same one, which must be deleted
// once only, and the renderers must not keep a pointer to it.
void MaskDialog::releaseEditCopies()
{
    PanoImage* left = leftPanel.editCopy;
    PanoImage* right = rightPanel.editCopy;
    delete left;
    if (right != left) delete right;
    leftPanel.editCopy = rightPanel.editCopy = nullptr;
    if (leftPanel.renderer) leftPanel.renderer->image = nullptr;
    if (rightPanel.renderer) rightPanel.renderer->image = nullptr;
}

void MaskDialog::setupButtons()
{
    struct Named {
        QPushButton* button;
        const char* icon;
    };
    const Named all[] = {{ui->leftCopyButton, "copy"},          {ui->rightCopyButton, "copy"},
                         {ui->leftPasteButton, "paste"},        {ui->rightPasteButton, "paste"},
                         {ui->leftLoadButton, "open"},          {ui->rightLoadButton, "open"},
                         {ui->leftSaveButton, "save"},          {ui->rightSaveButton, "save"},
                         {ui->leftFillButton, "monitor_brush"}, {ui->rightFillButton, "monitor_brush"},
                         {ui->leftDeleteButton, "garbage_empty"}, {ui->rightDeleteButton, "garbage_empty"},
                         {ui->fitButton, "fit_to_size"},        {ui->rSizeButton, "zoom11"},
                         {ui->zoomInButton, "zoomin"},          {ui->zoomOutButton, "zoomout"},
                         {ui->singleViewButton, "window"},      {ui->dualViewButton, "window_split_hor"}};
    for (const Named& n : all) {
        const QString name = QString::fromLatin1(n.icon);
        QIcon icon = QIcon::fromTheme(name);
        if (icon.isNull()) {
            const QString file = QStringLiteral(":/icons/icons/ZentrelIcons/png/") + name + QStringLiteral(".png");
            // A missing file must not pass for an icon, since the button would then lose its text
            // and show nothing.
            if (QFileInfo::exists(file)) icon = QIcon(file);
        }
        if (!icon.isNull()) {
            n.button->setIcon(icon);
            n.button->setText(QString());
        } else {
            // Without any picture the button says what it does.
            n.button->setText(n.button->toolTip());
        }
    }
}

// True when both panels edit one and the same copy. Two empty panels do not count as shared.
bool MaskDialog::shared() const { return leftPanel.editCopy && leftPanel.editCopy == rightPanel.editCopy; }

// A stroke in a shared copy changes what both canvases show, so the other one is repainted too,
// unless it is the right one and hidden.
void MaskDialog::repaintPanel(MaskPanel& panel)
{
    panel.canvasWidget->viewport()->update();
    if (shared()) {
        MaskPanel& other = otherOf(panel);
        if (other.left || ui->rightPanel->isVisible()) other.canvasWidget->viewport()->update();
    }
}

// Fills the rows and opens the start images at the first show only; a later show, for instance
// after minimising, finds the names and backups filled and leaves the edits alone. Names,
// thumbnails and backups are all indexed by image position, so the project's image list must not
// change while the dialog is open.
void MaskDialog::showEvent(QShowEvent* event)
{
    if (project && names.empty() && backups.empty()) {
        const int n = int(project->images.size());
        ui->leftImgRow->setColumnCount(n);
        ui->rightImgRow->setColumnCount(n);
        names.clear();
        for (int i = 0; i < n; ++i) {
            InputImage* in = project->images[size_t(i)];
            const PanoImage* named = project->importedPano() ? in->workImage : in->image;
            names.push_back(fromQString(labelOf(i, named ? named->_fileInfo.path : std::wstring())));
        }
        for (int i = 0; i < n; ++i) {
            InputImage* in = project->images[size_t(i)];
            const QString name = toQString(names[size_t(i)]);
            // Each row needs an item of its own, because a table widget owns its items and an item
            // can belong to one table only.
            ui->leftImgRow->setItem(0, i, createThumbItem(in->workImage, name, ui->leftImgRow, i + 1, in->mask.bitmap));
            ui->rightImgRow->setItem(0, i,
                                     createThumbItem(in->workImage, name, ui->rightImgRow, i + 1, in->mask.bitmap));
        }
        // One empty slot per image, made before the first ChangeImage; a slot is filled only when
        // the image's mask is first replaced.
        backups.clear();
        backups.resize(size_t(n));
        // While the right panel has no image, the left one gets two thirds of the width: a total
        // of 900 is split into 600 and 300.
        if (ui->rightPanel->isVisible() && rightPanel.startIndex < 0) {
            const int total = ui->leftPanel->width() + ui->rightPanel->width();
            const int first = 2 * total / 3;
            ui->splitter->setSizes({first, total - first});
        }
        ChangeImage(leftPanel.startIndex, leftPanel);
        ChangeImage(rightPanel.startIndex, rightPanel);
        UpdateZoom();
        ui->fitButton->click();
        ui->colorMaskBox->setCurrentIndex(globalConfig.maskColorIdx);
        // Called directly because setCurrentIndex emits nothing when the index stays the same, and
        // the renderers still need their colour.
        on_colorMaskBox_currentIndexChanged(ui->colorMaskBox->currentIndex());
        ui->singleViewButton->setChecked(!globalConfig.maskDualView);
        ui->dualViewButton->setChecked(globalConfig.maskDualView);
        for (QTableWidget* row : {ui->leftImgRow, ui->rightImgRow}) {
            QPalette p = row->palette();
            p.setColor(QPalette::All, QPalette::Base, QColor(0x30, 0x30, 0x30));
            p.setColor(QPalette::All, QPalette::Highlight, QColor(0x33, 0x99, 0xFF));
            row->setPalette(p);
        }
    }
    QDialog::showEvent(event);
}

void MaskDialog::refreshThumbnail(int index, PanoImage* drawn, bool masked)
{
    // closeEvent clears the names first, so no thumbnails are rebuilt while the dialog is ending.
    if (index < 0 || size_t(index) >= names.size()) return;
    const QString name = toQString(names[size_t(index)]);
    ui->leftImgRow->setItem(0, index, createThumbItem(drawn, name, ui->leftImgRow, index + 1, masked));
    ui->rightImgRow->setItem(0, index, createThumbItem(drawn, name, ui->rightImgRow, index + 1, masked));
}

// Moves a panel to another image, or to none with -1. The mask painted so far is taken from the
// panel's copy and stored in the project, then the new image is copied and its mask applied to the
// copy. Painting thus touches only the copy, and the project's masks change only here and when
// closeEvent restores them. Leaving an image is what saves its mask, so closeEvent has to call
// this for both panels before the dialog ends.
void MaskDialog::ChangeImage(int index, MaskPanel& panel)
{
    if (index == panel.currentIndex) return;
    WaitCursor wait;
    MaskPanel& other = otherOf(panel);
    const int count = project ? int(project->images.size()) : 0;
    if (panel.editCopy) {
        const int c = panel.currentIndex;
        if (c >= 0 && c < count) {
            InputImage* in = project->images[size_t(c)];
            // The photo's own gaps are passed along so that they can be told apart from what the
            // user masked.
            BinaryImage* m = Mask::extract(panel.editCopy, panel.ownNoData ? panel.ownNoData->bitsFor(panel.editCopy)
                                                                          : nullptr);
            if (size_t(c) < backups.size()) {
                MaskBackup& b = backups[size_t(c)];
                // Only the first replacement is backed up. An image visited twice, or left by both
                // panels in turn, would otherwise have its original mask overwritten by an edited
                // one, and Cancel could not bring it back.
                if (!b.saved) {
                    b.mask = std::make_unique<Mask>();
                    b.mask->set(in->mask.bitmap);
                    // The old bitmap now belongs to the backup alone, so setting the new mask
                    // below does not touch it.
                    in->mask.bitmap = nullptr;
                    b.saved = true;
                }
            }
            in->mask.set(m);
            if (size_t(c) < names.size()) refreshThumbnail(c, panel.editCopy, m != nullptr);
        }
        // If the other panel shows the same copy it goes on using it, and the copy is freed when
        // that panel leaves the image.
        if (panel.editCopy != other.editCopy) delete panel.editCopy;
    }
    // Set before the row selection changes below, so that a repeated request for the same index
    // returns at the top.
    panel.currentIndex = index;
    panel.editCopy = nullptr;
    panel.inputImage = nullptr;
    panel.ownNoData.reset();

    // Both panels on one image must share one copy. With two, the strokes of one would be missing
    // in the other, and the panel left last would overwrite the mask stored by the first.
    if (index >= 0 && index == other.currentIndex && other.editCopy) {
        panel.editCopy = other.editCopy;
        panel.inputImage = other.inputImage;
        panel.ownNoData = other.ownNoData;
    } else if (index >= 0 && index < count) {
        InputImage* in = project->images[size_t(index)];
        PanoImage* source = sourceOf(project, in);
        if (source) {
            auto* copy = new PanoImage(source);
            copy->backup = source->backup;
            copy->secondBackup = source->secondBackup;
            // When the source's pixels are not in memory, the copy loads them from the backup and
            // replays the image's history on them, so that the user paints on the image as edited.
            if (!source->hasMemory()) {
                copy->reload(copy->backup, project->colorManagement);
                // A missing or non-positive work scale counts as 1.0, which keeps the division
                // below defined; a scale of 0.5 replays the history with the factor 2.0.
                const double ws = project->options && project->options->workScale > 0 ? project->options->workScale
                                                                                      : 1.0;
                if (copy->hasMemory()) in->history.apply(copy, nullptr, 1.0 / ws, project->hooks.replayTools());
            }
            // The backup references were needed for the reload only; from here on the copy does
            // not refer to the source's backup files.
            copy->backup = BackupFile::empty;
            copy->secondBackup = BackupFile::empty;
            panel.ownNoData = std::make_shared<OwnNoData>();
            // The gaps must be recorded before the mask is applied. Afterwards masked pixels and
            // the photo's own gaps would look alike, and removing the mask could not keep the
            // gaps.
            panel.ownNoData->takeFrom(copy);
            in->mask.apply(copy, panel.ownNoData->bitsFor(copy));
            panel.editCopy = copy;
            panel.inputImage = in;
        }
    }

    // This may be the copy freed above, so it is only compared and must not be dereferenced.
    PanoImage* before = panel.renderer->image;
    panel.renderer->image = panel.editCopy;
    if (before != panel.editCopy || !panel.editCopy) panel.renderer->updateScrollBars();
    QTableWidget* row = panel.left ? ui->leftImgRow : ui->rightImgRow;
    {
        // Without the blocker, selecting the cell would call the row's slot and through it this
        // method again.
        const QSignalBlocker block(row);
        if (index >= 0 && index < row->columnCount())
            row->setCurrentCell(0, index);
        else
            row->setCurrentCell(-1, -1);
    }
    other.renderer->cross = {kNoPosition, kNoPosition};
    // The brush size depends on the left image's diagonal, so it is worked out again for the new
    // image.
    on_brushSizeBar_valueChanged(ui->brushSizeBar->value());
    UpdateZoom();
}

// The bar's value is a percentage of a tenth of the left image's diagonal, so a brush covers a
// similar share of small and large images. For 4000 x 3000 pixels the diagonal is 5000 and its
// tenth 500, so a value of 50 gives 250 pixels. Without an image, 50 gives 100, and a value of 1
// gives 2, which is raised to 4.
int MaskDialog::brushSizeFor(int value) const
{
    const PanoImage* img = leftPanel.editCopy;
    const double d = img ? std::sqrt(double(img->width) * img->width + double(img->height) * img->height) / 10.0
                         : kNoImageDiagonal;
    return std::max(kMinBrush, int(value / 100.0 * d));
}

// Both panels get the same size in image pixels, measured on the left image even when the right
// one shows another.
void MaskDialog::on_brushSizeBar_valueChanged(int value)
{
    const int size = brushSizeFor(value);
    leftPanel.renderer->brush->setBrushSize(size);
    rightPanel.renderer->brush->setBrushSize(size);
    ui->leftImgPanel->viewport()->update();
    ui->rightImgPanel->viewport()->update();
}

void MaskDialog::on_brushShapeBox_currentIndexChanged(int index)
{
    leftPanel.renderer->brush->setBrushType(index);
    rightPanel.renderer->brush->setBrushType(index);
    ui->leftImgPanel->viewport()->update();
    ui->rightImgPanel->viewport()->update();
}

// Sets one magnification for both panels, either the largest at which each visible image fits its
// view or that of the current step. Views of 800 x 600 on an image of 4000 x 3000 give 0.2, shown
// as 20%.
void MaskDialog::UpdateZoom()
{
    double m;
    if (fitFlag) {
        ui->fitButton->setChecked(true);
        // Starts at the limit and is only lowered, so with no image to measure it stays there and
        // becomes 1:1 below.
        m = kFitLimit;
        auto fit = [&m](const PanoImage* img, const QWidget* view) {
            if (!img || img->width <= 0 || img->height <= 0) return;
            m = std::min({m, double(view->width()) / img->width, double(view->height()) / img->height});
        };
        fit(leftPanel.editCopy, ui->leftImgPanel->viewport());
        if (ui->rightPanel->isVisible()) fit(rightPanel.editCopy, ui->rightImgPanel->viewport());
        if (m >= kFitLimit) m = 1.0;
        // Looks for the first step smaller than the fit, so that leaving the fit starts from a
        // nearby step. A fit of 0.3 gives step 18 (0.25), and zooming in from there goes to step
        // 17, shown as 33%. Fits of 1/14 or less keep 29.
        int step = 29;
        for (int s = 0; s <= 28; ++s)
            if (magnification(s) < m) {
                step = s;
                break;
            }
        zoomStep = step;
    } else {
        m = magnification(zoomStep);
        ui->fitButton->setChecked(false);
    }
    // The renderers take the inverse, image pixels per screen pixel: a magnification of 0.5
    // becomes a scale of 2.
    leftPanel.renderer->setScale(1.0 / m);
    rightPanel.renderer->setScale(1.0 / m);
    ui->zoomLabel->setText(tr("Ansicht: %1%").arg(int(m * 100.0 + 0.5)));
    leftPanel.renderer->updateScrollBars();
    rightPanel.renderer->updateScrollBars();
}

void MaskDialog::on_zoomInButton_clicked()
{
    // A manual zoom ends the fit; otherwise UpdateZoom would compute the fit again and override
    // the step.
    fitFlag = false;
    if (zoomStep > 1) --zoomStep;
    UpdateZoom();
    ui->leftImgPanel->viewport()->update();
    ui->rightImgPanel->viewport()->update();
}

void MaskDialog::on_zoomOutButton_clicked()
{
    fitFlag = false;
    if (zoomStep < kStepMax) ++zoomStep;
    UpdateZoom();
    ui->leftImgPanel->viewport()->update();
    ui->rightImgPanel->viewport()->update();
}

void MaskDialog::on_rSizeButton_clicked()
{
    fitFlag = false;
    zoomStep = kStepOneToOne;
    UpdateZoom();
    ui->leftImgPanel->viewport()->update();
    ui->rightImgPanel->viewport()->update();
}

void MaskDialog::on_fitButton_clicked()
{
    // Switching the button off keeps the step that the last fit chose, so the view changes to that
    // step's magnification.
    fitFlag = ui->fitButton->isChecked();
    UpdateZoom();
    ui->leftImgPanel->viewport()->update();
    ui->rightImgPanel->viewport()->update();
}

void MaskDialog::on_singleViewButton_clicked()
{
    // Only hides the panel: its image and the strokes in it stay, and are stored when the panel
    // changes image or the dialog closes.
    ui->rightPanel->hide();
    globalConfig.maskDualView = false;
    ui->singleViewButton->setChecked(true);
    ui->dualViewButton->setChecked(false);
}

void MaskDialog::on_dualViewButton_clicked()
{
    ui->rightPanel->show();
    globalConfig.maskDualView = true;
    ui->dualViewButton->setChecked(true);
    ui->singleViewButton->setChecked(false);
}

void MaskDialog::on_splitter_splitterMoved(int, int) {}

void MaskDialog::on_leftImgRow_currentCellChanged(int row, int column, int previousRow, int previousColumn)
{
    if (row == previousRow && column == previousColumn) return;
    ChangeImage(ui->leftImgRow->currentColumn(), leftPanel);
}

void MaskDialog::on_rightImgRow_currentCellChanged(int row, int column, int previousRow, int previousColumn)
{
    if (row == previousRow && column == previousColumn) return;
    const int current = ui->rightImgRow->currentColumn();
    // The first image in the right panel ends the two-thirds split and gives both panels half.
    // This is tested before ChangeImage, which fills editCopy.
    if (!rightPanel.editCopy && current >= 0) {
        const int total = ui->leftPanel->width() + ui->rightPanel->width();
        ui->splitter->setSizes({total / 2, total - total / 2});
    }
    ChangeImage(current, rightPanel);
    ui->leftImgPanel->viewport()->update();
    ui->rightImgPanel->viewport()->update();
}

void MaskDialog::on_colorMaskBox_currentIndexChanged(int index)
{
    leftPanel.renderer->overlayColour = overlayFor(index);
    rightPanel.renderer->overlayColour = overlayFor(index);
    ui->leftImgPanel->viewport()->update();
    if (ui->rightPanel->isVisible()) ui->rightImgPanel->viewport()->update();
}

void MaskDialog::copyMask(MaskPanel& panel)
{
    if (!panel.editCopy) return;
    WaitCursor wait;
    // Taken from the panel's copy and not from the project's mask, so strokes not yet stored are
    // included.
    maskClipboard.set(Mask::extract(panel.editCopy, panel.ownNoData ? panel.ownNoData->bitsFor(panel.editCopy)
                                                                    : nullptr));
}

void MaskDialog::pasteMask(MaskPanel& panel)
{
    if (!panel.editCopy) return;
    const BinaryImage* own = panel.ownNoData ? panel.ownNoData->bitsFor(panel.editCopy) : nullptr;
    // Removing the old mask gives its pixels their data back, but the
    // photo's own gaps stay without.
    Mask::unmask(panel.editCopy, own);
    maskClipboard.apply(panel.editCopy, own);
    repaintPanel(panel);
}

// Sets the fourth channel of every pixel to its maximum, for four 16-bit or four 8-bit channels;
// other pixel sizes are left unchanged. For x = 2 that is element 11 of the line.
void MaskDialog::fillMask(MaskPanel& panel)
{
    if (!panel.editCopy) return;
    PanoImage* img = panel.editCopy;
    for (int y = 0; y < img->height; ++y) {
        if (img->bytesPerPixel == 8) {
            auto* p = img->line<uint16_t>(y);
            for (int x = 0; x < img->width; ++x) p[size_t(x) * 4 + 3] = 0xFFFF;
        } else if (img->bytesPerPixel == 4) {
            uint8_t* p = img->line(y);
            for (int x = 0; x < img->width; ++x) p[size_t(x) * 4 + 3] = 0xFF;
        }
    }
    repaintPanel(panel);
}

void MaskDialog::deleteMask(MaskPanel& panel)
{
    if (!panel.editCopy) return;
    // Changes the panel's copy only; the project's mask follows when the panel leaves the image,
    // so Cancel can still undo it.
    Mask::unmask(panel.editCopy, panel.ownNoData ? panel.ownNoData->bitsFor(panel.editCopy) : nullptr);
    repaintPanel(panel);
}

void MaskDialog::on_leftCopyButton_clicked() { copyMask(leftPanel); }
void MaskDialog::on_leftPasteButton_clicked() { pasteMask(leftPanel); }
void MaskDialog::on_leftLoadButton_clicked() { loadMask(leftPanel); }
void MaskDialog::on_leftSaveButton_clicked() { saveMask(leftPanel); }
void MaskDialog::on_leftFillButton_clicked() { fillMask(leftPanel); }
void MaskDialog::on_leftDeleteButton_clicked() { deleteMask(leftPanel); }
void MaskDialog::on_rightCopyButton_clicked() { copyMask(rightPanel); }
void MaskDialog::on_rightPasteButton_clicked() { pasteMask(rightPanel); }
void MaskDialog::on_rightLoadButton_clicked() { loadMask(rightPanel); }
void MaskDialog::on_rightSaveButton_clicked() { saveMask(rightPanel); }
void MaskDialog::on_rightFillButton_clicked() { fillMask(rightPanel); }
void MaskDialog::on_rightDeleteButton_clicked() { deleteMask(rightPanel); }

void MaskDialog::on_okButton_clicked() { accept(); }
void MaskDialog::on_cancelButton_clicked() { reject(); }

// QDialog::done only hides the dialog, so close is called to run closeEvent. It must come second,
// because closeEvent reads the result that done sets.
void MaskDialog::done(int result)
{
    QDialog::done(result);
    close();
}

void MaskDialog::closeEvent(QCloseEvent* event)
{
    // Closing can come from done or from the title bar, where QDialog::closeEvent itself rejects a
    // dialog that is still visible. The flag makes the ending run once only.
    if (!closed) {
        closed = true;
        ui->leftImgPanel->host = nullptr;
        names.clear();
        // Stores the last edits and frees the copies. It must precede the restoring below, or it
        // would write the edited masks over the restored ones.
        ChangeImage(-1, leftPanel);
        ChangeImage(-1, rightPanel);
        ui->rightImgPanel->host = nullptr;
        // Anything but OK, the title bar's close button included, puts the original masks back.
        // Images without a saved backup never had their mask replaced and are skipped.
        if (result() != QDialog::Accepted && project) {
            for (size_t i = 0; i < backups.size() && i < project->images.size(); ++i) {
                MaskBackup& b = backups[i];
                if (!b.saved) continue;
                InputImage* in = project->images[i];
                in->mask.set(b.mask ? b.mask->bitmap : nullptr);
                // The bitmap has gone back to the project's mask, so the backup lets go of it
                // before it is destroyed.
                if (b.mask) b.mask->bitmap = nullptr;
            }
        }
        // The option and the tool settings are kept after Cancel too; only the masks are undone.
        if (project && project->options) project->options->maskControlPoints = ui->controlPointsBox->isChecked();
        globalConfig.maskControlPoints = ui->controlPointsBox->isChecked();
        globalConfig.maskColorIdx = ui->colorMaskBox->currentIndex();
        globalConfig.maskBrushSize = ui->brushSizeBar->value();
        globalConfig.maskBrushShape = ui->brushShapeBox->currentIndex();
    }
    QDialog::closeEvent(event);
}

// Runs the editor and, after OK, carries the new masks into the working images. After Cancel it
// returns false without touching them, as closeEvent has already restored the masks.
bool MaskDialog::editMasks(QWidget* mainWindow, PanoramaProject* project)
{
    if (!project || !project->document) return false;
    PanoramaBase* panorama = project->document;
    // Which images had a mask when the editor opened: a mask removed in it
    // gives the working image's pixels their data back.
    std::vector<bool> hadMask;
    // Must be read before the dialog runs, which replaces the masks. A null image still adds an
    // entry, so that the positions match those of the image list.
    for (InputImage* in : panorama->images) hadMask.push_back(in && in->mask.bitmap);
    if (!run(mainWindow, panorama, project->editor ? project->editor->selectedIndex : 0)) return false;
    writeBack(panorama, hadMask);
    return true;
}

bool MaskDialog::run(QWidget* mainWindow, PanoramaBase* panorama, int selected)
{
    if (!panorama) return false;
    MaskDialog dialog(mainWindow, panorama, selected);
    // When exec returns, closeEvent has already stored or restored the masks, so the caller can
    // read them from the project.
    return dialog.exec() == QDialog::Accepted;
}

// An image with a mask gets it applied, one that lost its mask in the editor gets its pixels back,
// and one that had none before or after is left alone.
void MaskDialog::writeBack(PanoramaBase* panorama, const std::vector<bool>& hadMask)
{
    for (size_t i = 0; i < panorama->images.size(); ++i) {
        InputImage* in = panorama->images[i];
        if (!in) continue;
        if (in->mask.bitmap)
            in->applyMaskToWork();
        else if (i < hadMask.size() && hadMask[i])
            in->unmaskWork();
    }
}

// The dialog's meta-object is generated from its header here.
#include "moc_MaskDialog.cpp"
