/*
 * Develops one image file with the raw settings in globalConfig and shows it in a zoomable,
 * scrollable preview. On show, OpenPreview runs first and the controls are then loaded from
 * globalConfig; the preview button goes the other way, with storeControls before OpenPreview.
 * Preview and reset therefore change globalConfig even when OK is never pressed. previewImage is
 * owned here and null after a failed load, which fitting, scrolling and painting have to allow
 * for. The tool bar, wheel and resize handling set zoomFactor, from which updateScrollBars derives
 * the scroll ranges and renderCanvas the pixels.
 */
#include "dialogs/RawSettingsDialog.h"

#include "core/Config.h"
#include "core/EditorColors.h"
#include "core/ImageLoadOptions.h"
#include "core/PanoImage.h"
#include "dialogs/DialogShellServices.h"
#include "dialogs/PaintCanvas.h"
#include "dialogs/Progress.h"
#include "imageio/ColorManagement.h"
#include "imageio/ColorProfile.h"
#include "imageio/ImageFormats.h"
#include "imageio/ImageLoading.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMainWindow>
#include <QMouseEvent>
#include <QScrollBar>
#include <QToolBar>
#include <QWheelEvent>

#include <cmath>
#include <new>

using namespace kvl;

namespace {

// Keeps the brightness slider's slot quiet while the edit moves the slider.
bool no_modify = false;

// angleDelta counts eighths of a degree, so 120 is one 15-degree wheel step; finer devices send
// smaller amounts, which eventFilter adds up.
constexpr int kWheelNotch = 120;
// Tested before the step, so the result may pass the bound: 8 still doubles to 16, and 16 stays.
constexpr double kMaxZoomToDouble = 10.0; // zoom in doubles only below this
// Likewise 0.125 still halves to 0.0625, where zooming out ends.
constexpr double kMinZoomToHalve = 0.1;   // zoom out halves only above this

// The colour-space box lists sRGB, AdobeRGB-compatible and ProPhoto; the
// settings keep the module's codes 1, 2 and 4.
int32_t profileCode(int index)
{
    // The default also takes in index -1, an empty selection, and gives code 1.
    switch (index) {
    case 1: return 2;
    case 2: return 4;
    default: return 1;
    }
}

// Reverses profileCode. A code outside the list, such as 3, shows as entry 0, and the next
// storeControls writes it back as 1.
int profileIndex(int32_t code) { return code == 4 ? 2 : code == 2 ? 1 : 0; }

// The slider position of a stored brightness, in hundredths. Rounded, so
// that a value survives any number of shows (0.29 is 28.99... in binary).
int sliderPosition(double brightness) { return int(std::lround(brightness * 100.0)); }

QIcon actionIcon(const char* theme, const char* resource)
{
    // The bundled picture is the fallback for a theme without an icon of this name.
    return QIcon::fromTheme(QString::fromLatin1(theme), QIcon(QString::fromLatin1(resource)));
}

// The image column (row) under canvas offset v at zoom z. Rounded down, not
// toward zero: toward zero would stretch the first column and row by up to
// a zoom step to the left and top and push the frame off the picture.
int mapped(int v, double z) { return int(std::floor(double(v) / z)); }

// Both ends count as inside, hence the w - 1 and h - 1 of the callers.
bool inside(int v, int lo, int hi) { return v >= lo && v <= hi; }

} // namespace

RawSettingsDialog::RawSettingsDialog(QWidget* parent, const std::wstring& path) : QDialog(parent), rawPath(path)
{
    setupUi(this);
    // Entry 0 must stay the 16-bit one: showEvent and storeControls translate between raw16Bit and
    // the index by position.
    depthBox->addItem(tr("16 Bit/Kanal"));
    depthBox->addItem(tr("8 Bit/Kanal"));

    // A main window serves as an ordinary child here, to give the tool bar an area to sit in. It
    // starts without a parent; adding it to the layout makes tbWidget its parent and owner.
    auto* bar = new QMainWindow(nullptr, Qt::WindowFlags());
    bar->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    bar->setMinimumSize(300, 34);
    bar->setContextMenuPolicy(Qt::NoContextMenu);
    auto* layout = new QHBoxLayout(tbWidget);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(bar);
    auto* toolBar = new QToolBar(bar);
    toolBar->setMinimumWidth(300);
    toolBar->setIconSize(QSize(16, 16));
    toolBar->setStyleSheet(QString::asprintf(
        "QToolBar QToolButton{ padding-left: %d; padding-right: %d; padding-top: %d; padding-bottom: %d;   }", 5, 5,
        5, 5));
    toolBar->setFloatable(false);
    toolBar->setMovable(false);
    bar->addToolBar(toolBar);
    fitAction = toolBar->addAction(actionIcon("fit_to_size", ":/icons/icons/ZentrelIcons/png/fit_to_size.png"), QString());
    fitAction->setCheckable(true);
    fitAction->setChecked(true);
    rSizeAction = toolBar->addAction(actionIcon("zoom11", ":/icons/icons/ZentrelIcons/png/zoom11.png"), QString());
    zoomInAction = toolBar->addAction(actionIcon("zoomin", ":/icons/icons/ZentrelIcons/png/zoomin.png"), QString());
    zoomOutAction = toolBar->addAction(actionIcon("zoomout", ":/icons/icons/ZentrelIcons/png/zoomout.png"), QString());
    connect(fitAction, &QAction::triggered, this, &RawSettingsDialog::fitAction_triggered);
    connect(rSizeAction, &QAction::triggered, this, &RawSettingsDialog::rSizeAction_triggered);
    connect(zoomInAction, &QAction::triggered, this, &RawSettingsDialog::zoomInAction_triggered);
    connect(zoomOutAction, &QAction::triggered, this, &RawSettingsDialog::zoomOutAction_triggered);
    zoomLabel = new QLabel(tr(" Ansicht: 100%"), toolBar);
    zoomLabel->setObjectName(QStringLiteral("zoomLabel"));
    zoomLabel->setMargin(8);
    toolBar->addWidget(zoomLabel);

    colorManagement = std::make_unique<ColorManagement>();
    colorManagement->setMemoryInputProfile(nullptr, 0); // sRGB working space; builds the transforms

    preview->host = this;
    preview->viewport()->installEventFilter(this);
    // INT_MAX means that no drag is running; MouseMove scrolls only after a left press has
    // replaced it.
    lastX = lastY = INT_MAX;

    QFont font = label->font();
    font.setPointSize(15);
    label->setFont(font);
    shellDpiScale(this);
}

// The child widgets live longer than this body: the QWidget base destroys them after
// colorManagement is gone and the image deleted. Filter and host are therefore detached first, so
// that a late event cannot reach a half-destroyed dialog.
RawSettingsDialog::~RawSettingsDialog()
{
    preview->viewport()->removeEventFilter(this);
    preview->host = nullptr;
    delete previewImage;
}

// Blocks until the dialog closes. on_okButton_clicked stores the controls before it accepts, so
// after OK the caller finds the chosen settings in globalConfig.
int RawSettingsDialog::run(QWidget* parent, const std::wstring& path)
{
    RawSettingsDialog dialog(parent, path);
    return dialog.exec() == QDialog::Accepted ? 1 : 0;
}

// Without a picture the size is Qt's invalid one, -1 by -1, not 0 by 0.
QSize RawSettingsDialog::previewSize() const
{
    return previewImage ? QSize(previewImage->width, previewImage->height) : QSize();
}

void RawSettingsDialog::OpenPreview()
{
    // Cleared before loading, so a failure leaves null, and a paint during the load finds no
    // deleted image.
    delete previewImage;
    previewImage = nullptr;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    Progress::Show(0);
    ImageReader reader;
    reader.path = rawPath;
    IOProgress::totalWork = 1.0f;
    IOProgress::done = 0.0f;
    // Without per-call options the loader develops with the stored block.
    if (Formats && Formats->loadImage(rawPath.c_str(), nullptr, nullptr, nullptr, reader.options, nullptr, nullptr,
                                      true, 0, nullptr, false) &&
        reader.options.width > 0 && reader.options.height > 0) {
        reader.options.sourcePixelType = reader.options.pixelType;
        reader.options.keepHighBitDepth = false; // the preview is 8-bit BGRA
        try {
            previewImage = new PanoImage(reader);
            ColorProfile profile;
            if (previewImage->readFromFile(nullptr, &profile, false)) {
                // The picture's own profile becomes the input side of the transform that
                // renderCanvas applies, so it has to be set anew with each loaded picture.
                colorManagement->setMemoryInputProfile(profile.data, profile.size);
                // The dialog paints on this thread alone, so the transforms
                // of the previous preview are not in use: a user developing
                // preview after preview does not pile them up.
                colorManagement->dropRetiredTransforms();
            } else {
                delete previewImage;
                previewImage = nullptr;
            }
        } catch (const std::bad_alloc&) {
            // If the constructor threw, the pointer is still null and the delete does nothing; if
            // reading threw, this frees the partly filled image.
            delete previewImage;
            previewImage = nullptr;
        }
    }
    // The failures handled above end here too, so neither the progress window nor the wait cursor
    // stays behind. Override cursors stack, so the one set above needs exactly one restore.
    Progress::Close();
    QApplication::restoreOverrideCursor();
}

void RawSettingsDialog::showEvent(QShowEvent* event)
{
    // Develops with the stored settings, the same ones the controls are loaded from below, so
    // picture and controls agree at first sight.
    OpenPreview();
    const _CONFIG& c = globalConfig;
    depthBox->setCurrentIndex(c.raw16Bit != 0 ? 0 : 1);
    cameraWBBox->setChecked(c.rawCameraWB != 0);
    autoWBBox->setChecked(c.rawAutoWB != 0);
    // A changed slider position also fills brightEdit, through on_brightBar_valueChanged.
    brightBar->setValue(sliderPosition(c.rawBrightness));
    colorModeBox->setCurrentIndex(profileIndex(c.rawColorProfile));
    // Even when hidden the box holds the stored profile, so storeControls writes it back rather
    // than losing it.
    colorModeBox->setVisible(ColorManagement::cmsEnabled);
    colorModeLabel->setVisible(ColorManagement::cmsEnabled);
    // The viewport may not have its final size yet; the Resize case of eventFilter fits again when
    // it changes.
    if (fitAction->isChecked() && previewImage) {
        zoomFactor = fitZoom();
        refreshView();
    }
    updateScrollBars();
    QDialog::showEvent(event);
}

void RawSettingsDialog::storeControls()
{
    _CONFIG& c = globalConfig;
    c.rawAutoWB = autoWBBox->isChecked() ? 1 : 0;
    c.rawCameraWB = cameraWBBox->isChecked() ? 1 : 0;
    c.rawBrightness = float(brightBar->value()) / 100;
    c.raw16Bit = depthBox->currentIndex() == 0 ? 1 : 0;
    c.rawOption = 1;
    c.rawColorProfile = profileCode(colorModeBox->currentIndex());
}

void RawSettingsDialog::on_previewButton_clicked()
{
    delete previewImage;
    previewImage = nullptr;
    // Must come before OpenPreview, which does not look at the controls.
    storeControls();
    OpenPreview();
    // With fit off the zoom is kept, so two developments can be compared at the same scale. The
    // refresh below also runs after a failed load and then clears the canvas to the background.
    if (fitAction->isChecked() && previewImage) zoomFactor = fitZoom();
    refreshView();
}

void RawSettingsDialog::on_brightBar_valueChanged(int value)
{
    // Breaks the loop edit, slider, edit. Without it the rounded slider position would overwrite
    // what is being typed: 1.234 would give position 123 and come back as 1.23. The other
    // direction ends by itself, since setting the slider to its present value emits nothing.
    if (no_modify) return;
    brightEdit->setValue(double(float(value)) / 100);
}

void RawSettingsDialog::on_brightEdit_valueChanged(double value)
{
    no_modify = true;
    brightBar->setValue(sliderPosition(value));
    no_modify = false;
}

// Writes the factory values to the controls and to globalConfig at once. The picture stays as it
// was developed until the preview button is pressed.
void RawSettingsDialog::on_resetButton_clicked()
{
    brightBar->setValue(100);
    cameraWBBox->setChecked(true);
    autoWBBox->setChecked(true);
    depthBox->setCurrentIndex(0);
    colorModeBox->setCurrentIndex(0);
    _CONFIG& c = globalConfig;
    c.raw16Bit = 1;
    c.rawCameraWB = 1;
    c.rawAutoWB = 1;
    c.rawBrightness = 1.0f;
    c.rawColorProfile = 1;
    c.rawOption = 1;
}

void RawSettingsDialog::on_okButton_clicked()
{
    storeControls();
    accept();
}

// The smaller ratio makes both sides fit; the 2 leaves a pixel at each edge for the frame. A 4000
// x 2000 picture in an 802 x 602 viewport gives min(0.2, 0.3) = 0.2, so 800 x 400.
double RawSettingsDialog::fitZoom() const
{
    if (!previewImage) return zoomFactor;
    const QWidget* v = preview->viewport();
    return std::min(double(v->width() - 2) / previewImage->width, double(v->height() - 2) / previewImage->height);
}

void RawSettingsDialog::refreshView()
{
    // Ranges come first, because renderCanvas takes its offsets from the scroll bars; update only
    // queues the paint.
    updateScrollBars();
    preview->viewport()->update();
}

void RawSettingsDialog::fitAction_triggered()
{
    // The action has already toggled when this runs. Switching fit off therefore ends here and
    // keeps the current zoom.
    if (!fitAction->isChecked() || !previewImage) return;
    zoomFactor = fitZoom();
    refreshView();
}

void RawSettingsDialog::rSizeAction_triggered()
{
    fitAction->setChecked(false);
    zoomFactor = 1.0;
    refreshView();
}

void RawSettingsDialog::zoomIn()
{
    // A fitted zoom is seldom a power of two, so it is first moved to one: 0.3 goes to 0.25 and
    // doubles to 0.5, 3 goes to 2 and doubles to 4.
    if (fitAction->isChecked()) {
        double p = 1.0;
        if (zoomFactor < 1) {
            while (p > zoomFactor) p /= 2;
        } else if (zoomFactor > 1) {
            while (zoomFactor > p) p *= 2;
            p /= 2;
        }
        zoomFactor = p;
    }
    // Otherwise the next resize would fit again and undo the step. setChecked does not emit
    // triggered, so fitAction_triggered stays out of it.
    fitAction->setChecked(false);
    if (zoomFactor < kMaxZoomToDouble) zoomFactor *= 2;
}

void RawSettingsDialog::zoomOut()
{
    // Here the power of two above is taken before halving: 0.3 goes to 0.5 and ends at 0.25, 3
    // goes to 4 and ends at 2.
    if (fitAction->isChecked()) {
        double p = 1.0;
        if (zoomFactor < 1) {
            while (p > zoomFactor) p /= 2;
            p *= 2;
        } else if (zoomFactor > 1) {
            while (p < zoomFactor) p *= 2;
        }
        zoomFactor = p;
    }
    fitAction->setChecked(false);
    if (zoomFactor > kMinZoomToHalve) zoomFactor /= 2;
}

void RawSettingsDialog::zoomInAction_triggered()
{
    zoomIn();
    refreshView();
}

void RawSettingsDialog::zoomOutAction_triggered()
{
    zoomOut();
    refreshView();
}

void RawSettingsDialog::renderCanvas(QImage* canvas, QRect)
{
    // Forces the alpha byte to opaque, whatever the top byte of the editor colour holds.
    const uint32_t bg = 0xFF000000u | (uint32_t(EditorColors::editor_background) & 0xFFFFFFu);
    const uint32_t black = 0xFF000000u;
    const double z = zoomFactor;
    const int w = previewImage ? previewImage->width : 1;
    const int h = previewImage ? previewImage->height : 1;
    const int vw = preview->viewport()->width();
    const int vh = preview->viewport()->height();
    const int zw = std::max(1, int(w * z));
    const int zh = std::max(1, int(h * z));
    // Canvas position of the picture's left edge: centred when narrower than the viewport (600 in
    // 800 gives 100), otherwise shifted left by the scroll value (50 gives -50). The next line
    // does the same for the top.
    const int ox = zw < vw ? (vw - zw) / 2 : -preview->horizontalScrollBar()->value();
    const int oy = zh < vh ? (vh - zh) / 2 : -preview->verticalScrollBar()->value();
    const int cw = canvas->width();
    // A pixel beside the picture that its one-pixel frame covers.
    const auto frameColumn = [&](int x) {
        // Looks one pixel to each side. At zoom 1 with ox 100 and w 600, x = 99 has picture pixel
        // 0 on its right and x = 700 has pixel 599 on its left, so both are frame.
        return inside(mapped(x - ox + 1, z), 0, w - 1) || inside(mapped(x - ox - 1, z), 1, w - 1);
    };
    for (int y = 0; y < canvas->height(); ++y) {
        auto* line = reinterpret_cast<uint32_t*>(canvas->scanLine(y));
        const int row = mapped(y - oy, z);
        if (previewImage && inside(row, 0, h - 1)) {
            // Reading whole 32-bit pixels relies on the 8-bit BGRA format that OpenPreview asks
            // for.
            const auto* source = reinterpret_cast<const uint32_t*>(previewImage->line(row));
            for (int x = 0; x < cw; ++x) {
                // Nearest pixel, no smoothing: at zoom 0.5, offset 10 reads column 20. The range
                // test below must precede the read.
                const int column = mapped(x - ox, z);
                line[x] = inside(column, 0, w - 1) ? source[column] : frameColumn(x) ? black : bg;
            }
        } else if (inside(mapped(y - oy + 1, z), 0, h - 1) || inside(mapped(y - oy - 1, z), 1, h - 1)) {
            // A row just above or below the picture. frameColumn is also true across the picture's
            // width, so this draws the whole horizontal edge with its corners.
            for (int x = 0; x < cw; ++x) line[x] = frameColumn(x) ? black : bg;
        } else {
            for (int x = 0; x < cw; ++x) line[x] = bg;
        }
    }
    // Comes last because it converts the finished canvas in place, frame and background included.
    if (previewImage)
        ColorManagement::applyDisplayTransform(colorManagement->displayTransform, canvas, 0, 0, canvas->width(),
                                               canvas->height(), false);
}

void RawSettingsDialog::updateScrollBars()
{
    // The translated text is itself the format string, so a translation must keep the %.2f and the
    // doubled percent sign.
    zoomLabel->setText(QString::asprintf(tr(" Ansicht: %.2f%%").toUtf8().constData(), zoomFactor * 100));
    const int vw = preview->viewport()->width();
    const int vh = preview->viewport()->height();
    QScrollBar* hs = preview->horizontalScrollBar();
    QScrollBar* vs = preview->verticalScrollBar();
    if (previewImage) {
        // A 1000-pixel picture in an 800-pixel viewport scrolls from 0 to 200. When the picture is
        // smaller the maximum is negative; Qt raises it to the minimum, so the range becomes 0 to
        // 0.
        hs->setRange(0, int(previewImage->width * zoomFactor) - vw);
        hs->setPageStep(vw);
        vs->setRange(0, int(previewImage->height * zoomFactor) - vh);
        vs->setPageStep(vh);
    } else {
        hs->setRange(0, 1 - vw);
        vs->setRange(0, 1 - vh);
    }
}

bool RawSettingsDialog::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != preview->viewport()) return QDialog::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto* e = static_cast<QMouseEvent*>(event);
        if (e->button() == Qt::LeftButton) {
            lastX = e->pos().x();
            lastY = e->pos().y();
        }
        break;
    }
    case QEvent::MouseButtonRelease: lastX = lastY = INT_MAX; break;
    case QEvent::MouseMove: {
        auto* e = static_cast<QMouseEvent*>(event);
        preview->viewport()->setCursor(Qt::PointingHandCursor);
        if ((e->buttons() & Qt::LeftButton) && lastX != INT_MAX) {
            QScrollBar* hs = preview->horizontalScrollBar();
            QScrollBar* vs = preview->verticalScrollBar();
            // The picture follows the pointer: moving from 200 to 190 adds 10 to the scroll value,
            // which the bar keeps within its range.
            hs->setValue(hs->value() + lastX - e->pos().x());
            preview->viewport()->update();
            vs->setValue(vs->value() + lastY - e->pos().y());
            preview->viewport()->update();
            lastX = e->pos().x();
            lastY = e->pos().y();
        }
        break;
    }
    case QEvent::Resize:
        // The viewport already has its new size when this event arrives, so fitZoom measures the
        // right one.
        if (fitAction->isChecked() && previewImage) {
            zoomFactor = fitZoom();
            updateScrollBars();
        }
        preview->viewport()->update();
        break;
    case QEvent::Wheel: {
        auto* e = static_cast<QWheelEvent*>(event);
        // Swallowed during a drag, so the scale does not change under the held picture.
        if (e->buttons() & Qt::LeftButton) return true;
        // Three turns of 40 make one zoom step. A step resets the sum to 0, so any surplus is
        // dropped: 80 and 80 give one step, not a head start on the next.
        wheelAccumulator += e->angleDelta().y();
        if (wheelAccumulator >= kWheelNotch) {
            wheelAccumulator = 0;
            zoomIn();
            refreshView();
        } else if (wheelAccumulator <= -kWheelNotch) {
            wheelAccumulator = 0;
            zoomOut();
            refreshView();
        }
        // Keeps the wheel from scrolling the preview as well as zooming it.
        return true;
    }
    default: break;
    }
    return QDialog::eventFilter(watched, event);
}
