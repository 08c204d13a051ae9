/*
 * Shows the photos of a panorama one at a time with their circular crop and lets the circle be
 * dragged or typed. showEvent builds the thumbnails, fills in absent circles, takes the backup and
 * then loads the start photo through ChangeImage. Mouse events on the canvas come in through
 * eventFilter and typed values through the box slots; both write through spread, and
 * UpdateControls carries stored values back into the boxes. A circle is stored as fractions, its
 * centre of the picture's width and height, its radius of half the shorter side.
 */
#include "dialogs/CropDialog.h"

#include "widgets/DpiScale.h"
#include "core/Config.h"
#include "core/EditorColors.h"
#include "core/PanoImage.h"
#include "core/PathUtils.h"
#include "dialogs/CropRenderer.h"
#include "dialogs/ScrollCanvasWidget.h"
#include "imageio/ColorManagement.h"
#include "project/CropDetection.h"
#include "project/InputImage.h"
#include "project/PanoramaBase.h"
#include "ui_CropDialog.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFileInfo>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTableWidgetItem>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

using namespace kvl;

namespace {

// Zoom is counted in steps, smaller ones magnifying more; factorOf turns a step into the factor.
constexpr int kStepOneToOne = 15;
constexpr int kStepMax = 30;
// Qt reports wheel turns in eighths of a degree, so 120 is one notch of 15 degrees.
constexpr int kWheelStep = 120;
// The brightness thresholds the detection tries, darkest first.
constexpr int kThresholds[] = {11, 19, 27, 35, 43};
// A press this close to the ring (canvas pixels) grabs the rim.
constexpr double kRimGrab = 6.0;
// Fit never magnifies more than this.
constexpr double kFitLimit = 100.0;
constexpr double kPi = 3.14159265358979323846;

// Steps up to 14 magnify by whole numbers and later ones reduce by whole numbers: 13 gives 3, 14
// gives 2, 15 gives 1, 18 gives 1/4 and 30 gives 1/16.
double factorOf(int step) { return step <= 14 ? double(16 - step) : 1.0 / (step - 14); }

// Override cursors form a stack, so each push needs its pop; the destructor supplies it on every
// way out of the scope.
class WaitCursor {
public:
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
};

// The full-size picture of a photo (its working image for an imported
// panorama, whose full image is the panorama itself).
PanoImage* fullOf(PanoramaBase* p, InputImage* in)
{
    // The working image also stands in when there is no full image. The result can still be null,
    // so callers test it.
    if (p->importedPano() || !in->image) return in->workImage;
    return in->image;
}

// False when either working image is absent, so such a photo takes no part in sharing a circle.
bool sameWorkSize(const InputImage* a, const InputImage* b)
{
    return a->workImage && b->workImage && a->workImage->width == b->workImage->width &&
           a->workImage->height == b->workImage->height;
}

// Takes an angle from 0 to 360 degrees, with 0 at the left of the circle and 90 at the top.
// Sectors are 45 degrees wide and centred on the axes and diagonals: 90 gives int(67.5 / 45) + 1 =
// 2, the vertical cursor. The ninth entry repeats the first because 337.5 to 360 is the left side
// again.
Qt::CursorShape rimCursor(double angle)
{
    static const Qt::CursorShape shapes[] = {Qt::SizeHorCursor, Qt::SizeFDiagCursor, Qt::SizeVerCursor,
                                             Qt::SizeBDiagCursor, Qt::SizeHorCursor, Qt::SizeFDiagCursor,
                                             Qt::SizeVerCursor, Qt::SizeBDiagCursor, Qt::SizeHorCursor};
    const int sector = angle < 22.5 ? 0 : std::min(8, int((angle - 22.5) / 45.0) + 1);
    return shapes[sector];
}

} // namespace

CropDialog::CropDialog(QWidget* parent, PanoramaBase* project)
    : QDialog(parent), panorama(project), ui(new Ui::CropDialog)
{
    ui->setupUi(this);
    ui->infoLabel->setStyleSheet(globalConfig.darkTheme ? QStringLiteral("background-color: #2a2a2a")
                                                        : QStringLiteral("background-color: white"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowMaximizeButtonHint | Qt::CustomizeWindowHint |
                   Qt::WindowCloseButtonHint);
    // setupUi must have run, since the renderer draws into its panel. The filter sits on the
    // viewport because a scroll area gets its mouse and wheel events there.
    renderer = new CropRenderer(panorama, ui->imgPanel, this);
    ui->imgPanel->host = renderer;
    ui->imgPanel->viewport()->installEventFilter(this);
    dpiScale(this, false);
    thumbFont = QFont(QStringLiteral("Tahoma"), 7);
    thumbFont.setWeight(75);
    // The pixel size replaces the point size given to the constructor above.
    thumbFont.setPixelSize(13);
    thumbFont.setStyleStrategy(QFont::NoAntialias);
    // The dialog covers the parent's window, including its maximized state.
    if (QWidget* main = parent ? parent->window() : nullptr) {
        setGeometry(main->geometry());
        if (main->isMaximized()) setWindowState(windowState() | Qt::WindowMaximized);
    }
}

CropDialog::~CropDialog()
{
    // The panel is a child widget and outlives this destructor body, so it must lose the filter
    // and the host pointer before renderer and ui are gone. Deleting ui frees only the struct of
    // pointers, not the widgets.
    ui->imgPanel->viewport()->removeEventFilter(this);
    ui->imgPanel->host = nullptr;
    delete displayImage;
    delete renderer;
    delete ui;
}

// False means cancelled or no panorama. Even a cancelled run can leave newly detected circles in
// the photos.
bool CropDialog::editCrops(QWidget* parent, PanoramaBase* panorama)
{
    if (!panorama) return false;
    CropDialog dialog(parent, panorama);
    return dialog.exec() == QDialog::Accepted;
}

// The corners lie half a diagonal from the centre, and the radius counts in half shorter sides, so
// the halves cancel: 4000 x 3000 gives 5000 / 3000 = 1.667, which is 2500 pixels. An empty picture
// gets 1.0 instead of a division by zero.
_CircularCrop CropDialog::cornerCircle(int width, int height)
{
    _CircularCrop c;
    c.x = 0.5;
    c.y = 0.5;
    const double w = width, h = height;
    c.radius = std::min(w, h) > 0 ? std::sqrt(w * w + h * h) / std::min(w, h) : 1.0;
    return c;
}

void CropDialog::detectCircles()
{
    std::vector<InputImage*>& photos = panorama->images;
    // A negative radius marks a photo without a circle. One such photo is enough to start the
    // detection, and the groups then also hold photos that already have a circle.
    const bool any = std::any_of(photos.begin(), photos.end(),
                                 [](InputImage* in) { return in && in->projection.circularCrop.radius < 0.0; });
    if (any) {
        // Each photo joins the group of the first one with its working size; grouped keeps it from
        // starting or entering another.
        std::vector<bool> grouped(photos.size(), false);
        for (size_t i = 0; i < photos.size(); ++i) {
            if (grouped[i] || !photos[i] || !photos[i]->workImage) continue;
            std::vector<InputImage*> group{photos[i]};
            grouped[i] = true;
            for (size_t j = i + 1; j < photos.size(); ++j)
                if (!grouped[j] && photos[j] && sameWorkSize(photos[i], photos[j])) {
                    group.push_back(photos[j]);
                    grouped[j] = true;
                }
            // The first threshold that succeeds ends the search for this group.
            for (int t : kThresholds)
                if (CropDetection::detectFisheyeCropGroup(group, t)) break;
        }
    }
    // This has to follow the detection, because the corner circle makes the radius positive and
    // the photo would no longer count as lacking one. A photo without any picture keeps its
    // negative radius.
    for (InputImage* in : photos) {
        if (!in || in->projection.circularCrop.radius >= 0.0) continue;
        const PanoImage* full = fullOf(panorama, in);
        if (full) in->projection.circularCrop = cornerCircle(full->width, full->height);
    }
}

void CropDialog::showEvent(QShowEvent* event)
{
    if (panorama) {
        const int n = int(panorama->images.size());
        ui->imgRow->setColumnCount(n);
        names.clear();
        for (int i = 0; i < n; ++i) {
            InputImage* in = panorama->images[size_t(i)];
            const PanoImage* named = fullOf(panorama, in);
            const QString file = QFileInfo(toQString(named ? named->_fileInfo.path : std::wstring())).fileName();
            names.push_back(fromQString(QStringLiteral("#%1 (%2)").arg(i + 1).arg(file)));
            ui->imgRow->setItem(0, i, createThumbItem(in->workImage, toQString(names.back()), ui->imgRow, i + 1, false));
        }
        {
            WaitCursor wait;
            detectCircles();
        }
        // restoreBackup matches entries to photos by index, so the backup holds one for each photo
        // in list order.
        cropBackup.clear();
        for (InputImage* in : panorama->images) cropBackup.push_back(in->projection.circularCrop);
        // The photo must be loaded before fitting, which needs its size. On the first showing
        // fitFlag is still false, so UpdateZoom unchecks the button and the click then checks it,
        // turning fitting on.
        ChangeImage(startIndex);
        UpdateZoom();
        ui->fitButton->click();
        QPalette p = ui->imgRow->palette();
        p.setColor(QPalette::All, QPalette::Base, QColor::fromRgb(QRgb(EditorColors::editor_background)));
        p.setColor(QPalette::All, QPalette::Highlight, QColor(0x33, 0x99, 0xFF));
        ui->imgRow->setPalette(p);
    }
    QDialog::showEvent(event);
}

// Makes the photo at index the current one; an index outside the list leaves the canvas empty and
// the boxes disabled. Asking for the current index again does nothing, so it cannot serve as a
// reload.
void CropDialog::ChangeImage(int index)
{
    if (index == currentIndex) return;
    WaitCursor wait;
    const int count = panorama ? int(panorama->images.size()) : 0;
    // The thumbnail of the photo being left is drawn anew, as applyMaskToWork ran on its working
    // image after the last one was made.
    if (currentIndex >= 0 && currentIndex < count && size_t(currentIndex) < names.size()) {
        InputImage* in = panorama->images[size_t(currentIndex)];
        ui->imgRow->setItem(0, currentIndex, createThumbItem(in->workImage, toQString(names[size_t(currentIndex)]),
                                                             ui->imgRow, currentIndex + 1, false));
    }
    currentIndex = index;
    PanoImage* before = displayImage;
    delete displayImage;
    displayImage = nullptr;
    if (index >= 0 && index < count) {
        InputImage* in = panorama->images[size_t(index)];
        if (PanoImage* full = fullOf(panorama, in)) {
            // The canvas gets its own copy, owned by the dialog, so reloading and replaying leave
            // the project's image alone.
            auto* copy = new PanoImage(full);
            copy->backup = full->backup;
            copy->secondBackup = full->secondBackup;
            // When the full image is not in memory, the copy is read from the backup and the
            // photo's edits are replayed on it. The scale matters only for single-row projects: a
            // workScale of 0.25 passes 4, other types pass 1.
            if (!full->hasMemory()) {
                copy->reload(copy->backup, panorama->colorManagement);
                const double ws = panorama->options && panorama->options->workScale > 0 &&
                                          panorama->type == panoSingleRow
                                      ? panorama->options->workScale
                                      : 1.0;
                if (copy->hasMemory()) in->history.apply(copy, nullptr, 1.0 / ws, panorama->hooks.replayTools());
            }
            // The backups were needed only for the reload; from here on the copy no longer refers
            // to the photo's own.
            copy->backup = BackupFile::empty;
            copy->secondBackup = BackupFile::empty;
            displayImage = copy;
        }
        in->applyMaskToWork();
    }
    // The renderer still holds the deleted image here and must get the new pointer before it
    // updates its scroll bars.
    renderer->image = displayImage;
    renderer->currentIndex = index;
    if (before != displayImage || !displayImage) renderer->updateScrollBars();
    {
        // Without the blocker, selecting the cell would call back into
        // on_imgRow_currentCellChanged.
        const QSignalBlocker block(ui->imgRow);
        if (index >= 0 && index < ui->imgRow->columnCount())
            ui->imgRow->setCurrentCell(0, index);
        else
            ui->imgRow->setCurrentCell(-1, -1);
    }
    UpdateControls();
}

// Sets the renderer's scale from the fit or from zoomStep. While fitting, zoomStep follows along,
// so that the zoom buttons carry on from about the visible size.
void CropDialog::UpdateZoom()
{
    if (!renderer) return;
    double factor;
    if (fitFlag) {
        ui->fitButton->setChecked(true);
        const QWidget* view = ui->imgPanel->viewport();
        double c = 1.0;
        if (displayImage && displayImage->width > 0 && displayImage->height > 0) {
            c = std::min({double(view->width()) / displayImage->width, kFitLimit,
                          double(view->height()) / displayImage->height});
            // Takes the first step smaller than the fit: a fit of 0.3 gives step 18 (1/4), and
            // zooming in from there gives step 17 (1/3). Step 29 stays when none is smaller.
            int step = 29;
            for (int k = 0; k <= 29; ++k)
                if (factorOf(k) < c) {
                    step = k;
                    break;
                }
            zoomStep = step;
        }
        factor = c;
    } else {
        factor = factorOf(zoomStep);
        ui->fitButton->setChecked(false);
    }
    // The renderer's scale is image pixels per canvas pixel, the inverse of the factor: 25%
    // becomes 4.
    if (factor > 0) renderer->setScale(1.0 / factor);
    ui->zoomLabel->setText(tr("Ansicht: %1%").arg(int(factor * 100.0 + 0.5)));
    renderer->updateScrollBars();
}

void CropDialog::UpdateControls()
{
    // With signals on, setValue would run the valueChanged slots, and the values rounded by the
    // boxes would be written back to the photos.
    const QSignalBlocker bx(ui->cxEdit), by(ui->cyEdit), br(ui->radiusEdit);
    const int count = panorama ? int(panorama->images.size()) : 0;
    if (displayImage && currentIndex >= 0 && currentIndex < count) {
        const _CircularCrop& c = panorama->images[size_t(currentIndex)]->projection.circularCrop;
        const double w = displayImage->width, h = displayImage->height;
        ui->tabWidget->setEnabled(true);
        ui->cxEdit->setValue(w * c.x);
        ui->cyEdit->setValue(h * c.y);
        ui->radiusEdit->setValue(std::min(w, h) * 0.5 * c.radius);
        ui->sizeLabel->setText(tr("%1 x %2 Pixel").arg(displayImage->width).arg(displayImage->height));
    } else {
        ui->tabWidget->setEnabled(false);
        ui->cxEdit->setValue(0);
        ui->cyEdit->setValue(0);
        ui->radiusEdit->setValue(1);
        ui->sizeLabel->setText(tr("- x - Pixel"));
    }
}

// Needs a valid currentIndex, which the callers check first. The whole record is copied, so photos
// of the same size lose their own centre and radius even if only one value was changed.
void CropDialog::spread(const _CircularCrop& crop)
{
    InputImage* current = panorama->images[size_t(currentIndex)];
    current->projection.circularCrop = crop;
    if (ui->imgCheckBox->isChecked()) return;
    for (InputImage* in : panorama->images)
        if (in && in != current && sameWorkSize(in, current)) in->projection.circularCrop = crop;
}

void CropDialog::repaintCanvas() { ui->imgPanel->viewport()->update(); }

void CropDialog::on_imgRow_currentCellChanged(int row, int column, int previousRow, int previousColumn)
{
    if (row == previousRow && column == previousColumn) return;
    ChangeImage(ui->imgRow->currentColumn());
}

void CropDialog::on_okButton_clicked() { accept(); }
void CropDialog::on_cancelButton_clicked() { reject(); }

bool CropDialog::restoreBackup()
{
    // Before the first showing, or if the number of photos has changed, nothing is restored.
    if (!panorama || cropBackup.empty() || cropBackup.size() != panorama->images.size()) return false;
    for (size_t i = 0; i < cropBackup.size(); ++i) panorama->images[i]->projection.circularCrop = cropBackup[i];
    return true;
}

void CropDialog::on_resetAllButton_clicked()
{
    restoreBackup();
    UpdateControls();
    repaintCanvas();
}

void CropDialog::on_removeButton_clicked()
{
    // Works on every photo, whatever the "only this image" box says, and gives each the circle
    // through its own corners.
    if (panorama)
        for (InputImage* in : panorama->images) {
            const PanoImage* full = in ? fullOf(panorama, in) : nullptr;
            if (full) in->projection.circularCrop = cornerCircle(full->width, full->height);
        }
    UpdateControls();
    repaintCanvas();
}

void CropDialog::on_zoomInButton_clicked()
{
    fitFlag = false;
    ui->fitButton->setChecked(false);
    // Step 1, a magnification of 15, is the closest view the button reaches; zooming out ends at
    // step 30.
    if (zoomStep > 1) --zoomStep;
    UpdateZoom();
    repaintCanvas();
}

void CropDialog::on_zoomOutButton_clicked()
{
    fitFlag = false;
    ui->fitButton->setChecked(false);
    if (zoomStep <= 29) ++zoomStep;
    UpdateZoom();
    repaintCanvas();
}

void CropDialog::on_rSizeButton_clicked()
{
    fitFlag = false;
    ui->fitButton->setChecked(false);
    zoomStep = kStepOneToOne;
    UpdateZoom();
    repaintCanvas();
}

void CropDialog::on_fitButton_clicked()
{
    // Unchecking the button keeps about the same size, since UpdateZoom then uses the step it
    // found while fitting.
    fitFlag = ui->fitButton->isChecked();
    UpdateZoom();
    repaintCanvas();
}

void CropDialog::on_cxEdit_valueChanged(double value)
{
    if (!displayImage || !panorama || currentIndex < 0 || size_t(currentIndex) >= panorama->images.size()) return;
    // Starting from the stored record keeps the other two values unrounded. In a picture 4000
    // pixels wide, 1000 is stored as 0.25.
    _CircularCrop c = panorama->images[size_t(currentIndex)]->projection.circularCrop;
    c.x = value / displayImage->width;
    spread(c);
    repaintCanvas();
}

void CropDialog::on_cyEdit_valueChanged(double value)
{
    if (!displayImage || !panorama || currentIndex < 0 || size_t(currentIndex) >= panorama->images.size()) return;
    _CircularCrop c = panorama->images[size_t(currentIndex)]->projection.circularCrop;
    c.y = value / displayImage->height;
    spread(c);
    repaintCanvas();
}

void CropDialog::on_radiusEdit_valueChanged(double value)
{
    if (!displayImage || !panorama || currentIndex < 0 || size_t(currentIndex) >= panorama->images.size()) return;
    _CircularCrop c = panorama->images[size_t(currentIndex)]->projection.circularCrop;
    // The inverse of UpdateControls: 1500 pixels in a 4000 x 3000 picture is 1500 / 1500 = 1.0.
    c.radius = value / (std::min(displayImage->width, displayImage->height) * 0.5);
    spread(c);
    repaintCanvas();
}

void CropDialog::done(int result)
{
    // Every ending but OK (Cancel, Escape, the close button) returns to the
    // circles as they were after the detection.
    if (result != QDialog::Accepted) restoreBackup();
    QDialog::done(result);
    // The dialog is hidden by now, so closeEvent only tidies up and does not reject a second time.
    close();
}

// The title bar's close button arrives here while the dialog is visible; QDialog::closeEvent turns
// it into reject(), which leads to done.
void CropDialog::closeEvent(QCloseEvent* event)
{
    ui->imgPanel->host = nullptr;
    names.clear();
    QDialog::closeEvent(event);
}

// Handles dragging, cursor shape and zooming for the canvas. It returns false for viewport events,
// so the panel still gets them afterwards.
bool CropDialog::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != ui->imgPanel->viewport()) return QDialog::eventFilter(watched, event);
    QWidget* view = ui->imgPanel->viewport();
    const bool photo = displayImage && panorama && currentIndex >= 0 && size_t(currentIndex) < panorama->images.size();
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto* e = static_cast<QMouseEvent*>(event);
        if (e->button() != Qt::LeftButton || !displayImage) break;
        const int x = int(std::floor(e->localPos().x() + 0.5)), y = int(std::floor(e->localPos().y() + 0.5));
        if (!photo) {
            // -10000 stands for "no press"; the move code tests for at least -9999.
            renderer->pressX = renderer->pressY = -10000;
            break;
        }
        renderer->pressX = x, renderer->pressY = y;
        const _CircularCrop& c = panorama->images[size_t(currentIndex)]->projection.circularCrop;
        // The circle at the press is kept, and moves are measured from it, so rounding does not
        // add up during a drag.
        renderer->cropX = c.x, renderer->cropY = c.y, renderer->cropRadius = c.radius;
        _tpointd centre;
        double r;
        if (renderer->getCropCircleInCanvas(&centre, &r)) {
            const double d = std::hypot(x - centre.x, y - centre.y);
            renderer->pressDistance = d;
            // Just inside the ring both flags are set; the move code asks for rim first, so
            // resizing wins there.
            renderer->rim = std::fabs(d - r) < kRimGrab;
            renderer->inside = d < r;
        }
        repaintCanvas();
        break;
    }
    case QEvent::MouseButtonRelease:
        renderer->inside = renderer->rim = false;
        renderer->pressX = renderer->pressY = -10000;
        renderer->pressDistance = -10000.0;
        break;
    case QEvent::MouseMove: {
        auto* e = static_cast<QMouseEvent*>(event);
        if (!photo) {
            view->setCursor(Qt::ArrowCursor);
            break;
        }
        const int x = int(std::floor(e->localPos().x() + 0.5)), y = int(std::floor(e->localPos().y() + 0.5));
        _tpointd centre;
        double r = 0.0;
        const bool circle = renderer->getCropCircleInCanvas(&centre, &r);
        const double d = circle ? std::hypot(x - centre.x, y - centre.y) : 0.0;
        // The second condition keeps the resize cursor during a rim drag when the pointer gets
        // away from the ring.
        if (circle && (std::fabs(d - r) < kRimGrab || (renderer->rim && renderer->pressX >= -9999))) {
            double angle = 0.0;
            // atan2 gives -180 to 180; adding 180 yields the range rimCursor expects.
            if (r > 0 && d > 0) angle = std::atan2(y - centre.y, x - centre.x) * 180.0 / kPi + 180.0;
            view->setCursor(rimCursor(angle));
        } else if (circle && d < r) {
            view->setCursor(Qt::SizeAllCursor);
        } else {
            view->setCursor(Qt::ArrowCursor);
        }
        if ((e->buttons() & Qt::LeftButton) && renderer->pressX >= -9999) {
            const double w = displayImage->width, h = displayImage->height;
            const double half = std::min(w, h) * 0.5;
            _CircularCrop c{renderer->cropX, renderer->cropY, renderer->cropRadius};
            bool changed = false;
            // The radius grows by the change in distance, not to the pointer, so the ring does not
            // jump when grabbed off centre. With half = 1500 and scale 4, going from 375 to 390
            // adds 15 * 4 / 1500 = 0.04.
            if (renderer->rim && renderer->pressDistance > 0) {
                if (circle && d > 0) {
                    // A drag past the centre would make the radius negative
                    // ("no circle") and OK would drop the crop: it stops at
                    // one pixel, as the radius box does.
                    c.radius = std::max((d - renderer->pressDistance) * renderer->scale / half + renderer->cropRadius,
                                        ui->radiusEdit->minimum() / half);
                    changed = true;
                }
            } else if (renderer->inside) {
                // Canvas pixels become a fraction of the picture: 100 pixels at scale 4 in a width
                // of 4000 move the centre by 0.1.
                c.x = (x - renderer->pressX) * renderer->scale / w + renderer->cropX;
                c.y = (y - renderer->pressY) * renderer->scale / h + renderer->cropY;
                changed = true;
            }
            if (changed) {
                spread(c);
                UpdateControls();
            }
        }
        repaintCanvas();
        break;
    }
    case QEvent::Leave:
        view->setCursor(Qt::ArrowCursor);
        // With both flags cleared, further moves change nothing until the next press.
        renderer->inside = renderer->rim = false;
        repaintCanvas();
        break;
    case QEvent::Resize:
        // A fitted view follows the new size; otherwise the factor stays and the scroll bars are
        // updated.
        UpdateZoom();
        break;
    case QEvent::Wheel: {
        auto* e = static_cast<QWheelEvent*>(event);
        // Zooming during a drag would change the scale under the stored press position.
        if (e->buttons() & (Qt::LeftButton | Qt::RightButton)) break;
        wheelAccumulator += e->angleDelta().y();
        bool stepped = false;
        // Finer wheels send small deltas, which add up: eight of 15 make one step. The rest is
        // dropped, so one event of 240 also gives a single step.
        if (wheelAccumulator >= kWheelStep) {
            wheelAccumulator = 0;
            fitFlag = false;
            if (zoomStep > 1) --zoomStep;
            stepped = true;
        } else if (wheelAccumulator <= -kWheelStep) {
            wheelAccumulator = 0;
            fitFlag = false;
            if (zoomStep < kStepMax) ++zoomStep;
            stepped = true;
        }
        if (stepped) {
            UpdateZoom();
            repaintCanvas();
        }
        break;
    }
    default:
        break;
    }
    return false;
}

// Draws the icon pixel by pixel and puts the number on top. The name becomes the tooltip, and the
// caller owns the returned item until a table takes it.
QTableWidgetItem* CropDialog::createThumbItem(PanoImage* image, const QString& name, QTableWidget* table, int number,
                                              bool)
{
    const QSize size = table ? table->iconSize() : QSize(80, 76);
    const int w = size.width(), h = size.height();
    // An icon wider than high gets a transparent strip on the left, 4 pixels at 80 x 76; the
    // square beside it is opaque.
    const int d = std::max(0, w - h);
    const QRgb e = QRgb(EditorColors::editor_background) & 0xFFFFFFu;
    QImage picture(size, QImage::Format_ARGB32);
    for (int y = 0; y < h; ++y) {
        auto* row = reinterpret_cast<QRgb*>(picture.scanLine(y));
        for (int x = 0; x < w; ++x) row[x] = x < d ? e : (0xFF000000u | e);
    }
    if (image && image->hasMemory() && image->width > 0 && image->height > 0 &&
        (image->bytesPerPixel == 4 || image->bytesPerPixel == 8)) {
        // Fits the picture into that square: 152 x 76 pixels give f = 0.5, so 76 x 38, placed at
        // left 4 and top 19.
        const double f = std::min(double(w - d) / image->width, double(h) / image->height);
        const int th = int(image->height * f), tw = int(image->width * f);
        if (th >= 1) {
            const int left = (w - tw) / 2 + d / 2, top = (h - th) / 2;
            for (int r = 0; r < th; ++r) {
                const int sy = std::min(int(r / f), image->height - 1);
                auto* row = reinterpret_cast<QRgb*>(picture.scanLine(top + r));
                for (int c = 0; c < tw; ++c) {
                    const int x = left + c;
                    if (x < 0 || x >= w) continue;
                    const int sx = std::min(int(c / f), image->width - 1);
                    // Pixels with an alpha of 0xFF keep the background; all others are shown
                    // opaque. The channels lie as blue, green, red, and of 16-bit values the high
                    // byte is used.
                    QRgb v = 0xFF000000u | e;
                    if (image->bytesPerPixel == 8) {
                        const uint16_t* p = image->line<uint16_t>(sy) + size_t(sx) * 4;
                        if ((p[3] >> 8) != 0xFF) v = qRgb(p[2] >> 8, p[1] >> 8, p[0] >> 8);
                    } else {
                        const uint8_t* p = image->line(sy) + size_t(sx) * 4;
                        if (p[3] != 0xFF) v = qRgb(p[2], p[1], p[0]);
                    }
                    row[x] = v;
                }
            }
            // Only the picture's rectangle is converted, and before the number is drawn, so
            // background and number keep their colours.
            ColorManagement* cm = panorama ? panorama->colorManagement : nullptr;
            if (cm) ColorManagement::applyDisplayTransform(cm->displayTransform, &picture, left, top, left + tw,
                                                           top + th, false);
        }
    }
    {
        QPainter p(&picture);
        p.setFont(thumbFont);
        const QString text = QString::number(number);
        struct Pass {
            QRgb colour;
            QRect rect;
        };
        // The first four passes shift the number by one pixel left, up, down and right as an
        // outline; the white one must come last to lie on top.
        const Pass passes[] = {{0x909090, QRect(QPoint(d, 1), QPoint(w - 2, h - 1))},
                               {0x909090, QRect(QPoint(d + 1, 0), QPoint(w - 1, h - 2))},
                               {0x606060, QRect(QPoint(d + 1, 2), QPoint(w - 1, h))},
                               {0x000000, QRect(QPoint(d + 2, 1), QPoint(w, h - 1))},
                               {0xFFFFFF, QRect(QPoint(d + 1, 1), QPoint(w - 1, h - 1))}};
        for (const Pass& s : passes) {
            p.setPen(QColor::fromRgb(s.colour));
            p.drawText(s.rect, Qt::AlignLeft | Qt::TextWordWrap, text);
        }
    }
    auto* item = new QTableWidgetItem(QIcon(QPixmap::fromImage(picture)), QString(), 0);
    item->setData(Qt::ToolTipRole, name);
    return item;
}
