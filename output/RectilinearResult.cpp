// The flat-view dialog's output: rendering the view at the target size, the
// page "Ergebnis" with its zoom steps and drag scrolling (the dialog is the
// result view's render host), saving through the format registry and
// printing through the poster dialog.
#include "output/RectilinearDialog.h"

#include "core/PanoImage.h"
#include "dialogs/FileDialogs.h"
#include "dialogs/ISaveDialog.h"
#include "imageio/ColorManagement.h"
#include "imageio/ImageFormats.h"
#include "imageio/LocationInformation.h"
#include "output/FlatViewGeometry.h"
#include "project/InputImage.h"
#include "project/PanoramaBase.h"
#include "render/PanoramaTransform.h"

#include "widgets/Translate.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QMouseEvent>
#include <QScrollBar>
#include <QWheelEvent>

#include <cstring>
#include <memory>
#include <new>

namespace {

// Positions in the result are fixed-point numbers with 12 fraction bits, so 4096 stands for one
// source pixel.
constexpr int kFractionBits = 12;
constexpr uint32_t kWhite = 0xffffff;
constexpr int kWheelNotch = 120;

// The macro only marks the text for the translation tools. It goes through qo where the message is
// shown.
const char* const kNoMemoryText = QT_TRANSLATE_NOOP("QObject", "Nicht ausreichend Speicher im System verfügbar!\n"
                                                               "Versuchen Sie das Panorama mit verkleinerten "
                                                               "Ausgangsbildern neu zu erzeugen!");

// Restores the wait cursor however the render ends.
struct WaitCursor {
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
    // Override cursors form a stack, and each set needs exactly one restore. A copy would restore
    // a second time.
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

} // namespace

// Renders the view at the target size and shows it on the result page. The new image is kept in
// resultImage, which the dialog owns and which display, saving and printing all read.
void RectilinearDialog::on_renderButton_clicked()
{
    if (!panorama)
        return;
    std::unique_ptr<kvl::PanoramaTransform> t(targetTransform());
    // The stored pixels are to stay free of the screen's colours, since they are also saved with
    // the working profile. renderCanvas applies the display transform to its own canvas instead.
    t->colorContext = nullptr;
    kvl::PanoImage* rendered = nullptr;
    try {
        // The cursor object lives inside the try block, so it is gone before the handler runs and
        // the message box appears with the normal cursor.
        WaitCursor wait;
        rendered = t->renderPanoImage(kvl::tInterpolationMode(projectionSettings.interpolation), false);
    } catch (const std::bad_alloc&) {
        // A view up to 32000 x 32000 may not fit: the previous result stays.
        QMessageBox::critical(this, qo("Fehler!"), qo(kNoMemoryText), QMessageBox::Ok);
        return;
    }
    // The former image is released only after the new one exists, so a failed render leaves the
    // page with something to show.
    delete resultImage;
    resultImage = rendered;

    flatview::insertLastUsed(kvl::globalConfig.projectionLastUsed, projectionSettings);
    populateLastUsedBox();
    if (tabWidget->indexOf(resultSheet) != 1)
        tabWidget->insertTab(1, resultSheet, qo("Ergebnis"));
    printButton->setEnabled(canPrintPoster());
    saveButton->setEnabled(true);
    tabWidget->setCurrentWidget(resultSheet);
    // The scroll ranges and the label depend on the zoom, so it goes back to full size before both
    // are updated.
    zoomStep = 0;
    updateScrollBars();
    UpdateZoomLabel();
}

// Fills the canvas with the visible part of the result, taking the nearest source pixel for each
// canvas pixel. A step of 8192 skips every second source pixel, a step of 2048 shows each one
// twice. Places outside the image become white.
void RectilinearDialog::renderCanvas(QImage* canvas, QRect)
{
    if (!resultImage)
        return;
    const int step = flatview::zoomStepSize(zoomStep);
    int h = previewArea->horizontalScrollBar()->value();
    int v = previewArea->verticalScrollBar()->value();
    // When zoomed in, the scroll position is moved back to the start of an enlarged pixel. With
    // zoomStep -2 each one is 3 wide, so position 7 becomes 6 and the first block is not cut.
    if (zoomStep < 0) {
        h -= h % (1 - zoomStep);
        v -= v % (1 - zoomStep);
    }
    const int64_t startX = int64_t(h) * step, startY = int64_t(v) * step;
    const int w = resultImage->width, rows = resultImage->height;
    const int bpp = resultImage->bytesPerPixel;
    for (int j = 0; j < canvas->height(); ++j) {
        auto* out = reinterpret_cast<uint32_t*>(canvas->scanLine(j));
        const int64_t sy = (startY + int64_t(j) * step) >> kFractionBits;
        if (rows <= 0 || sy < 0 || sy >= rows) {
            std::fill(out, out + canvas->width(), kWhite);
            continue;
        }
        const uint8_t* line = resultImage->line(int(sy));
        for (int i = 0; i < canvas->width(); ++i) {
            const int64_t sx = (startX + int64_t(i) * step) >> kFractionBits;
            if (sx < 0 || sx >= w) {
                out[i] = kWhite;
                continue;
            }
            const uint8_t* p = line + sx * bpp;
            if (bpp == 8) {
                // The high byte of each 16-bit channel (little-endian B, G, R).
                out[i] = uint32_t(p[5]) << 16 | uint32_t(p[3]) << 8 | p[1];
            } else {
                out[i] = uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
            }
        }
    }
    if (displayTransform)
        kvl::ColorManagement::applyDisplayTransform(displayTransform, canvas, 0, 0, canvas->width(),
                                                    canvas->height(), true);
}

// Sets the scroll ranges in screen pixels at the current zoom. A result 6000 wide in an 800 wide
// viewport gives 0 to 5200 at step 0, 0 to 2200 at step 1 and 0 to 11200 at step -1. Without a
// result the size of 1 x 1 leaves nothing to scroll.
void RectilinearDialog::updateScrollBars()
{
    int cw = 1, ch = 1;
    if (resultImage) {
        cw = resultImage->width;
        ch = resultImage->height;
        if (zoomStep > 0) {
            cw /= zoomStep + 1;
            ch /= zoomStep + 1;
        } else if (zoomStep < 0) {
            cw *= 1 - zoomStep;
            ch *= 1 - zoomStep;
        }
    }
    const QSize viewport = previewArea->viewport()->size();
    previewArea->horizontalScrollBar()->setRange(0, std::max(0, cw - viewport.width()));
    previewArea->horizontalScrollBar()->setPageStep(viewport.width());
    previewArea->verticalScrollBar()->setRange(0, std::max(0, ch - viewport.height()));
    previewArea->verticalScrollBar()->setPageStep(viewport.height());
}

void RectilinearDialog::UpdateZoomLabel() { zoomLabel->setText(flatview::zoomLabelText(zoomStep)); }

// The ranges come first because a scroll bar pulls its value into a new range, and renderCanvas
// reads those values when the viewport is painted.
void RectilinearDialog::zoomChanged()
{
    updateScrollBars();
    UpdateZoomLabel();
    previewArea->viewport()->repaint();
}

void RectilinearDialog::on_zoomInButton_clicked()
{
    // Negative steps enlarge and positive ones reduce, so zooming in counts down towards
    // kMaxZoomIn.
    if (zoomStep > kMaxZoomIn)
        --zoomStep;
    zoomChanged();
}

void RectilinearDialog::on_zoomOutButton_clicked()
{
    if (zoomStep < kMaxZoomOut)
        ++zoomStep;
    zoomChanged();
}

void RectilinearDialog::on_rSizeButton_clicked()
{
    zoomStep = 0;
    zoomChanged();
}

void RectilinearDialog::previewAreaMouseDown(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        areaPressPos = event->pos();
}

// INT_MAX marks that no drag is under way. previewAreaMouseMove tests for it and so ignores a held
// button whose press it has no position for.
void RectilinearDialog::previewAreaMouseUp(QMouseEvent*) { areaPressPos = QPoint(INT_MAX, INT_MAX); }

void RectilinearDialog::previewAreaMouseMove(QMouseEvent* event)
{
    previewArea->viewport()->setCursor(Qt::PointingHandCursor);
    if (!(event->buttons() & Qt::LeftButton) || areaPressPos.x() == INT_MAX)
        return;
    const QPoint p = event->pos();
    QScrollBar* hb = previewArea->horizontalScrollBar();
    QScrollBar* vb = previewArea->verticalScrollBar();
    // The image follows the pointer, so the bars move the other way: from x 200 to 190 the value
    // grows by 10.
    hb->setValue(hb->value() + areaPressPos.x() - p.x());
    vb->setValue(vb->value() + areaPressPos.y() - p.y());
    previewArea->viewport()->update();
    // The reference point moves along even when a bar has reached its end, so turning back scrolls
    // at once.
    areaPressPos = p;
}

void RectilinearDialog::previewAreaMouseWheel(QWheelEvent* event)
{
    if (event->buttons() & Qt::LeftButton)
        return;
    // The sum is the same member the preview's wheel uses. Both start it again at 0 after a full
    // notch.
    wheelDelta += event->angleDelta().y();
    if (wheelDelta >= kWheelNotch) {
        wheelDelta = 0;
        if (zoomStep > kMaxZoomIn)
            --zoomStep;
        zoomChanged();
    } else if (wheelDelta <= -kWheelNotch) {
        wheelDelta = 0;
        if (zoomStep < kMaxZoomOut)
            ++zoomStep;
        zoomChanged();
    }
}

// Asks for a name and type and writes the result, asking again after a failed save until it
// succeeds or the user cancels.
void RectilinearDialog::on_saveButton_clicked()
{
    if (!resultImage || !SaveDialog || !Formats)
        return;
    kvl::PanoImage& image = *resultImage;
    SaveDialog->fileName = qo("unbenannt");
    const flatview::SaveSizeFlags flags = flatview::saveSizeFlags(image.width, image.height, image.bytesPerPixel);
    Formats->saveWidth = image.width;
    Formats->saveHeight = image.height;
    Formats->saveBytesPerPixel = image.bytesPerPixel;
    Formats->SetupSaveFilter(flags.over1999MiB, flags.over3999MiB, flags.sideOver30000, flags.sideOver65500);
    // The position in the filter list depends on the image's size and depth. saveIndexToID is
    // later given the same three values, so the chosen entry maps back to the right format.
    SaveDialog->SetFilterIndex(
        Formats->saveIndex(image.width, image.height, image.bytesPerPixel, kvl::globalConfig.lastSaveFormat));
    const QString currentDir = QDir::toNativeSeparators(QDir::currentPath());

    QString folder = QFileInfo(SaveDialog->fileName).path();
    // For a bare name QFileInfo returns "." as the path, which would pass for a real folder. It is
    // cleared so that the configured folder is used.
    if (!SaveDialog->fileName.contains(QLatin1Char('/')))
        folder.clear();
    if (folder.isEmpty())
        folder = kvl::globalConfig.useImportAsExportDir ? QString::fromStdWString(kvl::globalConfig.importDir)
                                                        : QString::fromStdWString(kvl::globalConfig.ownFilesDir);
    SaveDialog->folder = folder;
    // The dialog object is not owned here, so its parent is borrowed for this save and put back
    // after the loop, as is the working directory.
    QWidget* formerParent = SaveDialog->parent;
    SaveDialog->parent = this;

    // The registry's box says why a save failed and where; the dialog then
    // comes back with the user's name and type.
    while (SaveDialog->Execute()) {
        const std::wstring path = SaveDialog->GetFileName();
        // The folder is remembered as soon as a name is confirmed, even if the save then fails.
        // The format is stored only after a success.
        kvl::globalConfig.ownFilesDir = QFileInfo(QString::fromStdWString(path)).absolutePath().toStdWString();
        const int id =
            Formats->saveIndexToID(image.width, image.height, image.bytesPerPixel, SaveDialog->GetFilterIndex());
        // Profile and metadata are borrowed from the project and not freed here. Without a project
        // they stay null with length 0.
        uint8_t* icc = nullptr;
        int32_t iccLength = 0;
        kvl::ImgMetadata* metadata = nullptr;
        if (project) {
            if (project->colorManagement) {
                icc = project->colorManagement->workingProfileData;
                iccLength = project->colorManagement->workingProfileSize;
            }
            if (kvl::globalConfig.keepExif && !project->images.empty() && project->images[0]) {
                metadata = &project->images[0]->metadata;
                // The pointer leads to the first image's own metadata, not to a copy, so the
                // location is written into the project's EXIF data.
                if (metadata->exif && project->location())
                    project->location()->insertGPSData(metadata->exif);
            }
        }
        if (Formats->save(&image, metadata, path.c_str(), id, nullptr, icc, iccLength)) {
            kvl::globalConfig.lastSaveFormat = id;
            break;
        }
        SaveDialog->fileName = QString::fromStdWString(path);
    }
    SaveDialog->parent = formerParent;
    QDir::setCurrent(QDir::fromNativeSeparators(currentDir));
}

void RectilinearDialog::on_printButton_clicked()
{
    if (!resultImage)
        return;
    // The poster dialog gets the working profile along with the display transform, because the
    // result holds untransformed pixels. Without colour management the profile is null with length
    // 0.
    const uint8_t* icc = nullptr;
    int32_t iccLength = 0;
    if (project && project->colorManagement) {
        icc = project->colorManagement->workingProfileData;
        iccLength = project->colorManagement->workingProfileSize;
    }
    printPoster(this, resultImage, 1, displayTransform, icc, iccLength);
    repaint();
}
