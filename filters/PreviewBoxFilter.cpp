/*
 * Shows an image before and after a filter, with zoom, fit and panning. The GUI thread holds the
 * offsets and zoom position and paints the before view from the event filter. The after view is
 * made line by line in AfterCallback on the preview worker, which finds its box through
 * currentBox, narrows the effect record to one source row and runs the filter into a temporary
 * line. Offsets count zoomed pixels, and a step is source pixels per view pixel times 4096. setPic
 * supplies the record both views need, and the worker must be stopped before that record or the
 * box goes.
 */
#include "filters/PreviewBoxFilter.h"

#include "filters/BaseHelpers.h"
#include "filters/CallbackPreview.h"

#include <QApplication>
#include <QIcon>
#include <QMainWindow>
#include <QMouseEvent>
#include <QPainter>
#include <QToolBar>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>
#include <cstring>
#include <new>

// Shared by all boxes, so the next dialog opens in the mode last chosen: 0 shows both views, 1 the
// after view alone.
int32_t PreviewBoxFilter::Mode = 0;

namespace {

// The box whose after view the worker serves, and that view.
std::atomic<PreviewBoxFilter*> currentBox{nullptr};
std::atomic<CallbackPreview*> afterWidget{nullptr};

// The worker's pass state, touched by the worker thread alone.
uint8_t* templine = nullptr;
uint8_t* srcline = nullptr;
int32_t templinewidth = 0;
// The source row templine stands for; getTempLine answers for this row alone.
int32_t templineoffset = 0;
int32_t templinebytes = 4;
int32_t Thread_XOffset = 0;
int32_t Thread_YOffset = 0;
int32_t Thread_Delta = 4096;
int32_t Thread_Width = 0;
int32_t Thread_Height = 0;
bool isInit = false;

constexpr int kUnit = 4096; // one source pixel per view pixel
constexpr int kMaxZoom = 30;
constexpr int kOneToOne = 15;
constexpr const char* kIconFolder = ":/icons/icons/ZentrelIcons/png/";

// Source column or row of view pixel k at an offset (zoomed pixels) and step.
inline int64_t sourceIndex(int64_t offset, int64_t k, int64_t d) { return ((offset * d) >> 12) + ((k * d) >> 12); }

// Squares of 16 view pixels, for the area outside the image: 204 at (0, 0), 255 at (16, 0).
inline uint8_t checker(int k, int i) { return (((k >> 4) + (i >> 4)) & 1) ? 255 : 204; }

// The pointers are cleared too, so a second call does not free the same memory again and
// getTempLine answers null.
void releaseLines()
{
    kvl::tfree(templine);
    kvl::tfree(srcline);
    templine = nullptr;
    srcline = nullptr;
    isInit = false;
}

QIcon namedIcon(const char* name)
{
    const QString n = QString::fromLatin1(name);
    if (QIcon::hasThemeIcon(n))
        return QIcon::fromTheme(n);
    return QIcon(QString::fromLatin1(kIconFolder) + n + QStringLiteral(".png"));
}

// Rounds down to a multiple of 4096, for negative values too: -1 gives -4096, where plain division
// would give 0.
int64_t floorUnit(int64_t v) { return (v >= 0 ? v / kUnit : -((-v + kUnit - 1) / kUnit)) * kUnit; }

// The fit step for a view of w x h over an image of iw x ih: the whole image
// fits, never magnified.
int fitStepFor(int w, int h, int iw, int ih)
{
    if (iw <= 0 || ih <= 0 || w <= 0 || h <= 0)
        return kUnit;
    // A 1200 x 600 image in a 300 x 280 view gives min(1, 0.25, 0.47) = 0.25, hence step 16384, or
    // 1:4.
    const double m = std::min({1.0, double(w) / iw, double(h) / ih});
    return int(kUnit / m);
}

// Settles one axis of a view's offset (zoomed pixels) at step d.
int32_t settleAxis(int32_t offset, int64_t imageSize, int view, int d)
{
    // s is the zoomed image size. An image shorter than the view is centred by a negative offset:
    // 100 in a view of 300 gives -100. A longer one keeps the view inside it: size 1000, view 300
    // and offset 900 give 700.
    const int64_t s = imageSize * kUnit / d;
    if (s < view)
        return int32_t((s - view) / 2);
    if (offset < 0)
        return 0;
    if (s - offset < view)
        return int32_t(s - view);
    return offset;
}

} // namespace

PreviewBoxFilter::PreviewBoxFilter(QWidget* parent) : QWidget(parent)
{
    setupUi(this);
    before->setMouseTracking(true);
    after->setMouseTracking(true);
    afterWidget = after;
    currentBox = this;
    before->installEventFilter(this);
    after->installEventFilter(this);
    after->setLineCallback(&PreviewBoxFilter::AfterCallback);

    // The wait action is disabled but shows its picture unchanged.
    QIcon wait = namedIcon("hourglass");
    QIcon rebuilt;
    for (const QSize& s : wait.availableSizes()) {
        const QPixmap pm = wait.pixmap(s, QIcon::Normal, QIcon::Off);
        rebuilt.addPixmap(pm, QIcon::Normal, QIcon::Off);
        rebuilt.addPixmap(pm, QIcon::Disabled, QIcon::Off);
        rebuilt.addPixmap(pm, QIcon::Disabled, QIcon::On);
    }
    waitIconAction->setIcon(rebuilt);
    zoomInAction->setIcon(namedIcon("zoomin"));
    zoomOutAction->setIcon(namedIcon("zoomout"));
    zoomAllAction->setIcon(namedIcon("fit_to_size"));
    zoom11Action->setIcon(namedIcon("zoom11"));
    singlePrevAction->setIcon(namedIcon("photo_after"));
    doublePrevAction->setIcon(namedIcon("prev_after"));
    buildToolBar();

    initialZoom = kOneToOne;
    connect(after, &CallbackPreview::rendered, this, &PreviewBoxFilter::afterRendered);
    // The lock keeps on_zoomBar_valueChanged from taking this setting for a user's zoom.
    zoomLock = true;
    zoomBar->setValue(kOneToOne);
    zoomLock = false;
    zoomPosition = kOneToOne;
    lastZoom = kOneToOne;
    singlePrevAction->setChecked(Mode != 0);
    doublePrevAction->setChecked(Mode == 0);
}

PreviewBoxFilter::~PreviewBoxFilter()
{
    // The worker uses the lines, the box and its record, so it is stopped before any of them is
    // released.
    after->Stop();
    releaseLines();
    PreviewBoxFilter* self = this;
    // Cleared only if it still names this box; a box created later has put itself there and must
    // stay registered.
    currentBox.compare_exchange_strong(self, nullptr);
    CallbackPreview* view = after;
    afterWidget.compare_exchange_strong(view, nullptr);
}

void PreviewBoxFilter::buildToolBar()
{
    toolHost = new QMainWindow(bottomWidget, Qt::WindowFlags());
    // A main window is a top-level window unless told to be a plain child.
    toolHost->setWindowFlags(Qt::Widget);
    toolHost->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    toolHost->setMinimumHeight(34);
    toolHost->setContextMenuPolicy(Qt::NoContextMenu);
    auto* bar = new QToolBar(toolHost);
    bar->setFloatable(false);
    bar->setMovable(false);
    bar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    bar->setIconSize(QSize(16, 16));
    bar->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    bar->setStyleSheet(QStringLiteral("QToolBar QToolButton{ padding-bottom: 3; padding-top: 3;  }"));
    toolHost->addToolBar(bar);
    auto* strip = new QVBoxLayout(bottomWidget);
    strip->setSpacing(0);
    strip->setContentsMargins(0, 0, 0, 0);
    strip->addWidget(toolHost);

    // The bar shows text beside the icons, so the texts are emptied to leave the pictures alone.
    for (QAction* a : {zoomInAction, zoomOutAction, zoomAllAction, zoom11Action, singlePrevAction, doublePrevAction,
                       waitIconAction}) {
        a->setText(QString());
        a->setIconText(QString());
    }
    bar->addAction(singlePrevAction);
    bar->addAction(doublePrevAction);
    // An expanding blank that pushes the actions after it to the right end.
    auto* spacer = new QWidget(bar);
    spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    bar->addWidget(spacer);
    bar->addAction(waitIconAction);
    bar->addAction(zoomAllAction);
    bar->addAction(zoom11Action);
    bar->addAction(zoomInAction);
    bar->addAction(zoomOutAction);
}

// Position 0 gives 4096 / 16 = 256 (16:1), 14 gives 2048 (2:1), 15 gives 4096 (1:1), 16 gives 8192
// (1:2) and 30 gives 65536 (1:16).
int PreviewBoxFilter::tableStep(int s)
{
    s = std::clamp(s, 0, kMaxZoom);
    if (s < kOneToOne)
        return kUnit / (16 - s);
    if (s == kOneToOne)
        return kUnit;
    return (s - 14) * kUnit;
}

int PreviewBoxFilter::fitStep() const
{
    if (!effectRecord)
        return kUnit;
    const QSize v = after->viewSize();
    return fitStepFor(v.width(), v.height(), effectRecord->imageWidth, effectRecord->imageHeight);
}

// Fit mode overrides the slider, whose positions seldom match the fit step exactly. GUI thread
// only, as it asks the action; the worker uses fitChecked instead.
int PreviewBoxFilter::getDelta(int s) const
{
    if (!effectRecord)
        return kUnit;
    if (s < 0 || zoomAllAction->isChecked())
        return fitStep();
    return tableStep(s);
}

// Attaches a record and its preview function, or detaches with a null record. The worker is
// stopped first because it reads both members, and it is left to Start to run it again.
void PreviewBoxFilter::setPic(kvl::_EffectRecord* record, PreviewProc proc)
{
    after->Stop();
    effectRecord = record;
    previewProc = proc;
    beforeOffset.x = beforeOffset.y = afterOffset.x = afterOffset.y = 0;
    userPlaced = false;
    zoomLock = true;
    zoomBar->setValue(initialZoom);
    zoomLock = false;
    zoomPosition = initialZoom;
    lastZoom = initialZoom;
    UpdateZoomValue();
    if (record) {
        // Centres with one zoomed pixel per source pixel, which fits the 1:1 position: a 1000
        // pixel image in a 300 pixel view starts at 350.
        beforeOffset.x = (record->imageWidth - before->width()) / 2;
        beforeOffset.y = (record->imageHeight - before->height()) / 2;
        afterOffset.x = (record->imageWidth - after->width()) / 2;
        afterOffset.y = (record->imageHeight - after->height()) / 2;
    }
    FormUpdate();
    requestViews();
}

void PreviewBoxFilter::Start() { after->Start(); }

void PreviewBoxFilter::Stop() { after->Stop(); }

void PreviewBoxFilter::UpdateBoxes() { requestViews(); }

void PreviewBoxFilter::UpdateResult() { after->Render(); }

void PreviewBoxFilter::AfterPaint() { after->Render(); }

void PreviewBoxFilter::FormUpdate() { leftWidget->setVisible(Mode == 0); }

void PreviewBoxFilter::requestViews()
{
    if (!effectRecord)
        return;
    if (Mode == 0)
        before->update();
    after->Render();
}

// Keeps the source point in the middle of each view in place across a change of step. From 1:1 to
// 2:1 with a 300 pixel view at offset 100, the middle is source pixel 250, so the new offset is
// 250 * 2 - 150 = 350.
void PreviewBoxFilter::ReCenter(int from, int to)
{
    const int64_t ca = tableStep(from);
    const int64_t cb = tableStep(to);
    auto move = [&](std::atomic<int32_t>& o, int viewSize) {
        const int64_t half = viewSize / 2;
        // 64-bit products avoid overflow, and the rounding puts the middle on a whole source
        // pixel.
        o = int32_t(floorUnit(ca * (half + o.load())) / cb - half);
    };
    move(beforeOffset.x, before->width());
    move(beforeOffset.y, before->height());
    move(afterOffset.x, after->width());
    move(afterOffset.y, after->height());
}

void PreviewBoxFilter::UpdateZoomValue()
{
    QString text;
    if (zoomAllAction->isChecked()) {
        // The fit step is rarely a whole ratio: 10240 is shown as 1:2.5.
        const double c = getDelta(zoomBar->value()) / double(kUnit);
        text = c > 1 ? QString::asprintf("1:%.1f", c) : QStringLiteral("1:1");
    } else {
        const int s = zoomBar->value();
        text = s < kOneToOne ? QString::asprintf("%d:1", 16 - s) : QString::asprintf("1:%d", std::max(1, s - 14));
    }
    zoomValue->setText(text);
}

// Moves the slider to the first position whose step is at least the fit step, 17 (12288) for
// 10240. This is an indication for the user; the views go on using the exact fit step.
void PreviewBoxFilter::ZoomBar2ZoomAll()
{
    const int fit = fitStep();
    int s = 29;
    for (int i = 0; i <= 28; ++i)
        if (tableStep(i) >= fit) {
            s = i;
            break;
        }
    lastZoom = zoomBar->value();
    // Without the lock the slider's handler would uncheck the fit action again.
    zoomLock = true;
    zoomBar->setValue(s);
    zoomLock = false;
    zoomPosition = s;
    UpdateZoomValue();
}

void PreviewBoxFilter::on_zoomBar_valueChanged(int value)
{
    // Stored even under the lock, since the worker reads the zoom from here and not from the
    // slider.
    zoomPosition = value;
    if (zoomLock || !effectRecord)
        return;
    zoomAllAction->setChecked(false);
    fitChecked = false;
    userPlaced = true;
    // Needs the old position, so lastZoom is updated after it.
    ReCenter(lastZoom, value);
    lastZoom = value;
    requestViews();
    UpdateZoomValue();
}

// When the slider moved, its handler has already recentred and set lastZoom, and ReCenter here
// merely rounds to a whole source pixel. When it did not move, as at the end of its range or on
// leaving fit mode, this is what refreshes the views.
void PreviewBoxFilter::zoomStepDone()
{
    userPlaced = true;
    const int s = zoomBar->value();
    ReCenter(lastZoom, s);
    lastZoom = s;
    requestViews();
    UpdateZoomValue();
}

void PreviewBoxFilter::on_zoomInAction_triggered()
{
    if (!effectRecord)
        return;
    zoomAllAction->setChecked(false);
    fitChecked = false;
    if (zoomBar->value() > 0)
        zoomBar->setValue(zoomBar->value() - 1);
    zoomStepDone();
}

void PreviewBoxFilter::on_zoomOutAction_triggered()
{
    if (!effectRecord)
        return;
    zoomAllAction->setChecked(false);
    fitChecked = false;
    if (zoomBar->value() < kMaxZoom)
        zoomBar->setValue(zoomBar->value() + 1);
    zoomStepDone();
}

void PreviewBoxFilter::on_zoom11Action_triggered()
{
    if (!effectRecord)
        return;
    zoomAllAction->setChecked(false);
    fitChecked = false;
    zoomBar->setValue(kOneToOne);
    zoomStepDone();
}

void PreviewBoxFilter::on_zoomAllAction_triggered()
{
    if (!effectRecord)
        return;
    // The worker's copy of the action's state, as widgets belong to the GUI thread.
    fitChecked = zoomAllAction->isChecked();
    userPlaced = true;
    FormUpdate();
    // Zero is enough in fit mode: settling centres an axis that is shorter than its view.
    beforeOffset.x = beforeOffset.y = afterOffset.x = afterOffset.y = 0;
    ZoomBar2ZoomAll();
    requestViews();
}

// Needs a record; the callers test for it. At step 8192 a 1200 pixel image is 600 wide, so a 300
// pixel view gets offset 150.
void PreviewBoxFilter::centreAtStep(int d)
{
    const int64_t sw = int64_t(effectRecord->imageWidth) * kUnit / d;
    const int64_t sh = int64_t(effectRecord->imageHeight) * kUnit / d;
    beforeOffset.x = int32_t((sw - before->width()) / 2);
    beforeOffset.y = int32_t((sh - before->height()) / 2);
    afterOffset.x = int32_t((sw - after->width()) / 2);
    afterOffset.y = int32_t((sh - after->height()) / 2);
}

void PreviewBoxFilter::modeChanged()
{
    FormUpdate();
    centreAtStep(tableStep(zoomBar->value()));
    requestViews();
}

void PreviewBoxFilter::on_singlePrevAction_triggered()
{
    if (effectRecord) {
        // Clicking the mode already active unchecks it and so switches to the other one.
        Mode = singlePrevAction->isChecked() ? 1 : 0;
        modeChanged();
    }
    // Exactly one of the two stays checked, with or without a record.
    singlePrevAction->setChecked(Mode == 1);
    doublePrevAction->setChecked(Mode == 0);
}

void PreviewBoxFilter::on_doublePrevAction_triggered()
{
    if (effectRecord) {
        Mode = doublePrevAction->isChecked() ? 0 : 1;
        modeChanged();
    }
    singlePrevAction->setChecked(Mode == 1);
    doublePrevAction->setChecked(Mode == 0);
}

void PreviewBoxFilter::afterRendered() { waitIconAction->setVisible(false); }

void PreviewBoxFilter::settle(Offset& o, int viewW, int viewH, int d) const
{
    o.x = settleAxis(o.x, effectRecord->imageWidth, viewW, d);
    o.y = settleAxis(o.y, effectRecord->imageHeight, viewH, d);
}

void PreviewBoxFilter::BeforePaint()
{
    if (!effectRecord || !effectRecord->srcLineFn)
        return;
    const kvl::_EffectRecord* rec = effectRecord;
    const int W = before->width();
    const int H = before->height();
    const int d = getDelta(zoomBar->value());
    // Written back into the offset, so dragging past an edge does not build up a distance to be
    // dragged back.
    settle(beforeOffset, W, H, d);
    if (beforeImage.size() != QSize(W, H))
        beforeImage = QImage(W, H, QImage::Format_RGB32);
    const bool is16 = (rec->is16Bit & 1) != 0;
    const int iw = rec->imageWidth;
    const int ih = rec->imageHeight;
    const int64_t ox = beforeOffset.x;
    const int64_t oy = beforeOffset.y;
    for (int i = 0; i < H; ++i) {
        const int64_t sr = sourceIndex(oy, i, d);
        // Each row is fetched once; rows outside the image, or refused by the callback, become
        // checkerboard.
        const void* src = sr >= 0 && sr < ih ? rec->srcLineFn(int(sr)) : nullptr;
        uint8_t* out = beforeImage.scanLine(i);
        for (int k = 0; k < W; ++k) {
            const int64_t c = sourceIndex(ox, k, d);
            uint8_t* p = out + 4 * k;
            if (!src || c < 0 || c >= iw) {
                p[0] = p[1] = p[2] = checker(k, i);
            } else if (is16) {
                const auto* s = static_cast<const uint16_t*>(src) + 4 * c;
                // The high byte of a 16-bit component is what the 8-bit view shows.
                p[0] = uint8_t(s[0] >> 8);
                p[1] = uint8_t(s[1] >> 8);
                p[2] = uint8_t(s[2] >> 8);
            } else {
                const auto* s = static_cast<const uint8_t*>(src) + 4 * c;
                p[0] = s[0];
                p[1] = s[1];
                p[2] = s[2];
            }
            p[3] = 255;
        }
    }
    if (rec->displayCmsFn)
        rec->displayCmsFn(rec->colorContext, &beforeImage, 0, 0, W, H, true);
    // Format_RGB32 expects 0xFF in the top byte, which the display callback may have changed.
    for (int i = 0; i < H; ++i) {
        auto* p = reinterpret_cast<uint32_t*>(beforeImage.scanLine(i));
        for (int k = 0; k < W; ++k)
            p[k] |= 0xFF000000u;
    }
    // Painting on the widget is allowed here because the event filter calls this during the
    // widget's own paint event.
    QPainter painter(before);
    painter.drawImage(0, 0, beforeImage);
}

// The destination callback during a preview; a request for another row gets null.
void* PreviewBoxFilter::getTempLine(int row)
{
    if (!templine || row != templineoffset)
        return nullptr;
    return templine;
}

void PreviewBoxFilter::AfterCallback(int line, unsigned char* viewLine)
{
    CallbackPreview* view = afterWidget;
    PreviewBoxFilter* box = currentBox;
    if (!view || !box || !box->previewProc || !box->effectRecord)
        return;
    kvl::_EffectRecord* rec = box->effectRecord;
    const QSize size = view->viewSize();
    const bool is16 = (rec->is16Bit & 1) != 0;
    const int iw = rec->imageWidth;
    const int ih = rec->imageHeight;
    if (line == 0) {
        // The worker may not touch widgets, so the hourglass is switched on by an event that
        // eventFilter handles on the GUI thread.
        QCoreApplication::postEvent(view, new WaitImgEvent(1));
        Thread_Delta = box->fitChecked || box->zoomPosition < 0
                           ? fitStepFor(size.width(), size.height(), iw, ih)
                           : tableStep(box->zoomPosition);
        Thread_XOffset = settleAxis(box->afterOffset.x, iw, size.width(), Thread_Delta);
        Thread_YOffset = settleAxis(box->afterOffset.y, ih, size.height(), Thread_Delta);
        // The settled offsets go back to the box, so the next drag starts from what is shown.
        box->afterOffset.x = Thread_XOffset;
        box->afterOffset.y = Thread_YOffset;
        Thread_Width = size.width();
        Thread_Height = size.height();
        releaseLines();
        // Whole source rows, since the effect addresses the line by source column: 8 bytes per
        // 16-bit pixel, otherwise 4.
        const unsigned bytes = unsigned(std::max(iw, 0)) * (is16 ? 8u : 4u);
        try {
            templine = kvl::talloc(bytes);
            srcline = kvl::talloc(bytes);
        } catch (const std::bad_alloc&) {
        }
        if (!templine || !srcline) {
            releaseLines();
            return;
        }
        isInit = true;
    } else if (!isInit) {
        return;
    }
    const int W = Thread_Width;
    const int H = Thread_Height;
    // The view was resized during the pass; the buffers and placement belong to the old size, so
    // the line is skipped.
    if (size != QSize(W, H))
        return;

    // The record also serves the host's own commands; what is borrowed here is put back at the
    // end, on the checkerboard path too.
    const int32_t ax0 = rec->areaX0, ay0 = rec->areaY0, ax1 = rec->areaX1, ay1 = rec->areaY1;
    const kvl::DestLineCallback savedDst = rec->dstLineFn;
    const kvl::ProgressCallback savedProgress = rec->progressFn;
    const int64_t d = Thread_Delta;
    const int64_t r = sourceIndex(Thread_YOffset, line, d);
    auto* src = r >= 0 && r < ih && rec->srcLineFn ? static_cast<uint8_t*>(const_cast<void*>(rec->srcLineFn(int(r))))
                                                   : nullptr;
    if (!src) {
        for (int k = 0; k < W; ++k)
            viewLine[4 * k] = viewLine[4 * k + 1] = viewLine[4 * k + 2] = checker(k, line);
    } else {
        const int64_t x0 = (d * Thread_XOffset) >> 12;
        // Last source column, inclusive: 300 view pixels at step 8192 and offset 100 cover columns
        // 200 to 200 + 598 = 798.
        const int64_t x1 = x0 + ((int64_t(W - 1) * d) >> 12);
        rec->areaX0 = int32_t(std::clamp<int64_t>(x0, INT32_MIN, INT32_MAX));
        rec->areaX1 = int32_t(std::clamp<int64_t>(x1, INT32_MIN, INT32_MAX));
        // One row per call keeps the effect's work to what this view line needs.
        rec->areaY0 = rec->areaY1 = int32_t(r);
        templinewidth = iw;
        templineoffset = int32_t(r);
        templinebytes = is16 ? 8 : 4;
        rec->dstLineFn = &PreviewBoxFilter::getTempLine;
        rec->progressFn = nullptr;
        // The effect weights its result by the source alpha: every previewed
        // pixel is shown opaque, and its alpha is put back afterwards.
        const int64_t cx0 = std::max<int64_t>(x0, 0);
        const int64_t cx1 = std::min<int64_t>(x1, iw - 1);
        const size_t px = size_t(templinebytes);
        if (cx0 <= cx1) {
            // Keeps the original alpha for the restore after the display step.
            std::memcpy(srcline + px * size_t(cx0), src + px * size_t(cx0), px * size_t(cx1 - cx0 + 1));
            for (int64_t x = cx0; x <= cx1; ++x) {
                if (is16)
                    reinterpret_cast<uint16_t*>(src)[4 * x + 3] = 0xFFFF;
                else
                    src[4 * x + 3] = 0xFF;
            }
            // Starts from the source, so pixels the effect does not write show the unchanged
            // image.
            std::memcpy(templine + px * size_t(cx0), srcline + px * size_t(cx0), px * size_t(cx1 - cx0 + 1));
        }
        // Takes the filter's lock itself, so a dialog edit waits for one line at most.
        box->previewProc();
        for (int k = 0; k < W; ++k) {
            // The same rounding as for x1, so k = W - 1 lands exactly on the last column of the
            // area.
            const int64_t c = x0 + ((int64_t(k) * d) >> 12);
            uint8_t* p = viewLine + 4 * k;
            if (c < 0 || c >= iw) {
                p[0] = p[1] = p[2] = checker(k, line);
            } else if (is16) {
                const auto* t = reinterpret_cast<const uint16_t*>(templine) + 4 * c;
                p[0] = uint8_t(t[0] >> 8);
                p[1] = uint8_t(t[1] >> 8);
                p[2] = uint8_t(t[2] >> 8);
            } else {
                const uint8_t* t = templine + 4 * c;
                p[0] = t[0];
                p[1] = t[1];
                p[2] = t[2];
            }
        }
        if (rec->displayCmsLineFn)
            rec->displayCmsLineFn(rec->colorContext, viewLine, W);
        // The source row belongs to the host's image; the loop covers just the columns made opaque
        // above.
        for (int64_t x = cx0; x <= cx1; ++x) {
            if (is16)
                reinterpret_cast<uint16_t*>(src)[4 * x + 3] = reinterpret_cast<const uint16_t*>(srcline)[4 * x + 3];
            else
                src[4 * x + 3] = srcline[4 * x + 3];
        }
    }
    rec->areaX0 = ax0;
    rec->areaY0 = ay0;
    rec->areaX1 = ax1;
    rec->areaY1 = ay1;
    rec->dstLineFn = savedDst;
    rec->progressFn = savedProgress;
    if (line == H - 1)
        releaseLines();
}

// Moves both views by the drag. Dragging 10 pixels to the right lowers the offset by 10, so the
// image follows the pointer.
void PreviewBoxFilter::pan(QMouseEvent* e, QPoint& dragPos, QWidget* view)
{
    view->setCursor(Qt::PointingHandCursor);
    if (!(e->buttons() & Qt::LeftButton))
        return;
    const QPoint pos = e->pos();
    // INT_MAX marks that no drag is under way: the first move with the button down sets the start
    // point and shifts nothing.
    if (dragPos.x() == INT_MAX) {
        dragPos = pos;
        return;
    }
    userPlaced = true;
    Offset& own = view == before ? beforeOffset : afterOffset;
    Offset& other = view == before ? afterOffset : beforeOffset;
    own.x = own.x + dragPos.x() - pos.x();
    own.y = own.y + dragPos.y() - pos.y();
    // Copied rather than shifted, so both views show the same place even if they differed before.
    other.x = own.x.load();
    other.y = own.y.load();
    dragPos = pos;
    requestViews();
}

void PreviewBoxFilter::beforeMouseMove(QMouseEvent* e) { pan(e, beforeDragPos, before); }

void PreviewBoxFilter::afterMouseMove(QMouseEvent* e) { pan(e, afterDragPos, after); }

void PreviewBoxFilter::beforeMouseUp() { beforeDragPos = QPoint(INT_MAX, INT_MAX); }

void PreviewBoxFilter::afterMouseUp() { afterDragPos = QPoint(INT_MAX, INT_MAX); }

// One zoom position per wheel event whatever its angle; ignored while the left button drags.
void PreviewBoxFilter::previewMouseWheel(QWheelEvent* e)
{
    if (e->buttons() & Qt::LeftButton)
        return;
    const int delta = e->angleDelta().y();
    if (delta > 0)
        on_zoomInAction_triggered();
    else if (delta < 0)
        on_zoomOutAction_triggered();
}

// Answers true where the event is fully handled here, the before view's paint and the wheel; other
// events go on to the widget.
bool PreviewBoxFilter::eventFilter(QObject* watched, QEvent* event)
{
    const bool isBefore = watched == before;
    const bool isAfter = watched == after;
    if (!isBefore && !isAfter)
        return QWidget::eventFilter(watched, event);
    switch (int(event->type())) {
    case QEvent::MouseButtonRelease:
        isBefore ? beforeMouseUp() : afterMouseUp();
        return false;
    case QEvent::MouseMove:
        isBefore ? beforeMouseMove(static_cast<QMouseEvent*>(event))
                 : afterMouseMove(static_cast<QMouseEvent*>(event));
        return false;
    case QEvent::Paint:
        if (isBefore) {
            BeforePaint();
            return true;
        }
        return false;
    case QEvent::Resize:
        // Until the user zooms or pans, a resize keeps the image centred.
        if (!userPlaced && effectRecord && !zoomAllAction->isChecked())
            centreAtStep(tableStep(zoomBar->value()));
        // A running worker is restarted so that a pass begins with the new size.
        if (isAfter && after->isRunning()) {
            after->Stop();
            after->Start();
        }
        if (zoomAllAction->isChecked())
            UpdateZoomValue();
        return false;
    case QEvent::Wheel:
        previewMouseWheel(static_cast<QWheelEvent*>(event));
        return true;
    case WaitImgEvent::kType:
        if (isAfter)
            waitIconAction->setVisible(static_cast<WaitImgEvent*>(event)->waiting != 0);
        return false;
    default:
        return false;
    }
}
