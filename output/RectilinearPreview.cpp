// The flat-view dialog's working side: the constraint that keeps the view
// inside the panorama and brings the editors in line, the live preview, the
// size line and the resolution rating, the deferred commit of typed values
// and the mouse on the preview (a joystick drag and the wheel).
#include "output/RectilinearDialog.h"

#include "core/RenderDestination.h"
#include "imageio/ColorManagement.h"
#include "output/FlatViewGeometry.h"
#include "render/PanoramaTransform.h"

#include "widgets/Translate.h"

#include <QApplication>
#include <QLocale>
#include <QMouseEvent>
#include <QTimer>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

// Factor from degrees to radians. The settings, the editors and the flatview helpers work in
// degrees, the section and kvl::PanoramaTransform::testConstraints in radians, so values are
// converted on the way in and divided by kDeg on the way back.
constexpr double kDeg = M_PI / 180.0;
// One notch of an ordinary wheel in Qt's angleDelta units. Finer wheels send smaller parts, which
// previewMouseWheel adds up to this amount.
constexpr int kWheelNotch = 120;
constexpr double kWheelFovStep = 2.0;
constexpr double kWheelZoomStep = 2.0;
constexpr double kMinFov = 1.0;
constexpr double kMaxFov = 160.0;
constexpr double kMinZoom = 1.0;
constexpr double kMaxZoom = 100.0;
// A canvas smaller than this on a side is not drawn.
constexpr int kMinCanvasSide = 3;
constexpr QRgb kWhite = 0xffffff;

// Where a view of `view` pixels starts on a canvas of `canvas` pixels for
// the inside test: centred, or at 1 when it fills the canvas.
int viewStart(int canvas, int view)
{
    // A 300 pixel view on a 400 pixel canvas starts at 50. With 400 on 400 the spare is 0 and the
    // result is 1, which is also where renderPreview places a view that fills the canvas.
    const int spare = canvas - view;
    return spare >= -1 && spare <= 1 ? 1 : spare / 2;
}

} // namespace

// Builds a fresh transform for the full target size from the current settings and page. The caller
// owns the returned object. It is separate from previewRender, whose size changes between target
// and canvas, so the size line, the rating and the final render can use it without disturbing the
// preview.
kvl::PanoramaTransform* RectilinearDialog::targetTransform() const
{
    const kvl::_tFOVSection radians{0.0, panoSection.panRight * kDeg, panoSection.tiltTop * kDeg,
                                    panoSection.tiltBottom * kDeg};
    auto* t = new kvl::PanoramaTransform(panorama, kvl::PanoramaTransform::kKindPanoImage, radians,
                                         sphericalPano ? kvl::kTransformSpherical : kvl::kTransformCylindrical,
                                         displayTransform, nullptr, nullptr);
    const kvl::ProjectionSettings& s = projectionSettings;
    t->outWidth = s.maxWidth;
    t->outHeight = s.maxHeight;
    if (onPlanetPage()) {
        t->outputType = flatview::kLittlePlanet;
        flatview::givePlanetView(*t, s.pan, s.planetTilt, s.planetZoom);
    } else {
        t->outputType = planarType();
        t->cropToPanorama = planarValidBox->isChecked();
        flatview::giveView(*t, s.pan, s.tilt, s.hfov);
    }
    return t;
}

// Moves the view in projectionSettings to allowed values, then shows them in all editors, the size
// line and the rating. It leaves previewRender at the target size, while insideView and the mouse
// code expect the canvas size, so callers follow it with renderPreview.
void RectilinearDialog::testConstraints()
{
    if (!previewRender)
        return;
    kvl::ProjectionSettings& s = projectionSettings;
    previewRender->outWidth = s.maxWidth;
    previewRender->outHeight = s.maxHeight;
    flatview::updateViewScale(*previewRender);

    // The tilt field is chosen by the transform's outputType, not by the visible page. The page
    // handler relies on this when it sets a plain planar type just for the length of this call.
    const bool planet = previewRender->outputType == flatview::kLittlePlanet;
    double& tiltField = planet ? s.planetTilt : s.tilt;
    double pan = s.pan * kDeg, tilt = tiltField * kDeg, fov = s.hfov * kDeg;
    kvl::PanoramaTransform::testConstraints(&pan, &tilt, &fov, previewRender);
    // The second pass starts from the values the first one left in the same three variables, so a
    // limit that depends on another changed value is applied again.
    kvl::PanoramaTransform::testConstraints(&pan, &tilt, &fov, previewRender);
    s.pan = pan / kDeg;
    tiltField = tilt / kDeg;
    s.hfov = fov / kDeg;
    flatview::giveView(*previewRender, s.pan, s.tilt, s.hfov);

    // Setting an editor fires its change slot. While locked is set those slots return at once, so
    // the values written here neither restart the edit timer nor start another round of
    // constraints.
    locked = true;
    hfovEdit->setValue(s.hfov);
    panEdit->setValue(s.pan);
    panEdit_2->setValue(s.pan);
    tiltEdit->setValue(s.tilt);
    tiltEdit_2->setValue(s.planetTilt);
    widthEdit->setValue(s.maxWidth);
    heightEdit->setValue(s.maxHeight);
    // The zoom control with whole steps gets the rounded value, 12.6 as 13, while lpZoomEdit gets
    // the fraction too. Without the lock the rounded number would be written back over planetZoom.
    planetZoom->setValue(int(s.planetZoom + 0.5));
    lpZoomEdit->setValue(s.planetZoom);
    // The little planet page can be absent from the widget, in which case the planar page is shown
    // whatever the kind says. A page change here calls on_projectionWidget_currentChanged with
    // locked set, which keeps that handler from calling back into this method.
    const bool wantPlanet = s.kind == flatview::kLittlePlanet && projectionWidget->indexOf(littlePlanetTab) >= 0;
    projectionWidget->setCurrentWidget(wantPlanet ? littlePlanetTab : planarTab);
    SetVertLabel();

    // The rating needs the height that is really written, which a cut to the panorama can make
    // lower than maxHeight, so showResultSize comes first and hands that height on.
    std::unique_ptr<kvl::PanoramaTransform> target(targetTransform());
    const int h = showResultSize(*target);

    double rPan = s.pan * kDeg, rTilt = (s.kind == flatview::kLittlePlanet ? s.planetTilt : s.tilt) * kDeg,
           rFov = s.hfov * kDeg;
    // The target is constrained on copies, and only the rating uses them. The settings keep the
    // values found with previewRender above.
    kvl::PanoramaTransform::testConstraints(&rPan, &rTilt, &rFov, target.get());
    const int cx = s.maxWidth / 2, cy = h / 2;
    // Sends an output pixel and its right neighbour through the transform and returns how far
    // apart they land horizontally. The distance shows how densely the output samples the
    // panorama. It is taken at the centre and at the top left corner because a projection does not
    // stretch evenly across the view.
    auto advance = [&](double x, double y) {
        kvl::_t2DR a{x, y, 0.0}, b{x + 1.0, y, 0.0};
        target->transform(a, rPan, rTilt, rFov, s.maxWidth, h);
        target->transform(b, rPan, rTilt, rFov, s.maxWidth, h);
        return std::fabs(b.x - a.x);
    };
    const double d1 = advance(cx, cy), d2 = advance(0.0, 0.0);
    const QString rating = qo(flatview::ratingText(flatview::ratingIndex(d1, d2)));
    qualityLabel->setText(qo("Qualität der Bildauflösung für\ndiese Ausschnittsgröße: %ls")
                              .replace(QLatin1String("%ls"), rating));

    // Once the view differs from the chosen last-used entry, the box must not go on naming that
    // entry, so its selection is cleared.
    const int selected = lastUsedBox->currentIndex();
    if (selected >= 0 && selected < flatview::kLastUsedCount &&
        !flatview::sameView(s, kvl::globalConfig.projectionLastUsed[selected]))
        lastUsedBox->setCurrentIndex(-1);
    locked = false;
}

// Draws the current view into the preview's canvas and repaints it. It does not check the values,
// so testConstraints has to run first when a setting has changed. It leaves the canvas size of the
// view in previewRender, and insideView reads it from there.
void RectilinearDialog::renderPreview()
{
    if (!previewRender)
        return;
    const kvl::ProjectionSettings& s = projectionSettings;
    if (onPlanetPage()) {
        previewRender->outputType = flatview::kLittlePlanet;
        flatview::givePlanetView(*previewRender, s.pan, s.planetTilt, s.planetZoom);
    } else {
        previewRender->outputType = planarType();
        flatview::giveView(*previewRender, s.pan, s.tilt, s.hfov);
    }

    preview->updateBitmapSize();
    QImage& canvas = preview->image;
    const int cw = preview->width(), ch = preview->height();
    if (cw < kMinCanvasSide || ch < kMinCanvasSide)
        return;
    const QSize view = flatview::previewViewSize(cw, ch, s.maxWidth, s.maxHeight);
    const int W = std::max(1, view.width()), H = std::max(1, view.height());
    previewRender->outWidth = W;
    previewRender->outHeight = H;
    // The scale belongs to the output size, so it is brought up to date after the size is set and
    // before the height is asked for.
    flatview::updateViewScale(*previewRender);
    int first = 0, last = 0, h = 0;
    previewRender->getRenderHeight(first, last, h);
    // The height can be lower than H when the view is cut to the panorama. At least one row is
    // kept so that the frame and the render have an area to work on.
    h = std::clamp(h, 1, H);
    // The division truncates toward zero: 400 - 300 - 1 is 99, halved 49, plus 1 gives 50. With
    // equal sizes -1 / 2 is 0 and the start is 1, which leaves column 0 for the frame.
    const int x0 = (cw - W - 1) / 2 + 1, y0 = (ch - h - 1) / 2 + 1;

    canvas.fill(kWhite);
    // The frame lies one pixel outside the view and can fall off a canvas that the view fills, so
    // each pixel is tested before it is written. The cast relies on a canvas with 32 bits per
    // pixel.
    auto put = [&](int x, int y) {
        if (x >= 0 && y >= 0 && x < canvas.width() && y < canvas.height())
            reinterpret_cast<QRgb*>(canvas.scanLine(y))[x] = shadowColor;
    };
    // The two upright lines include the corners, which is why the horizontal ones below run only
    // from x0 to x0 + W - 1.
    for (int y = y0 - 1; y <= y0 + h; ++y) {
        put(x0 - 1, y);
        put(x0 + W, y);
    }
    for (int x = x0; x <= x0 + W - 1; ++x) {
        put(x, y0 - 1);
        put(x, y0 + h);
    }

    kvl::RenderInQImage destination(&canvas);
    // During a drag speed counts more than quality, so nearest neighbour is used. When the drag
    // ends, refreshTimerTimer clears fastPreview and draws once more with the chosen
    // interpolation.
    const auto mode = kvl::tInterpolationMode(fastPreview ? kvl::ipNearest : s.interpolation);
    // Where the panorama has no data (the corners of a little planet of a
    // partial row) the preview shows what the saved file will hold: white.
    previewRender->renderInto(&destination, std::max(0, x0), std::max(0, y0), W, h, mode, kWhite);
    if (displayTransform)
        kvl::ColorManagement::applyDisplayTransform(displayTransform, &canvas, 0, 0, cw, ch, true);
    // Unlike update, repaint paints before it returns, so a drag shows each step even while the
    // event queue is busy.
    preview->repaint();
}

// Starts the waiting time anew with each change, so a number is committed by editTimerTimer after
// the typing has paused and not at each digit. Changes made by the program arrive with locked set
// and are ignored.
void RectilinearDialog::restartEditTimer()
{
    if (locked)
        return;
    editTimer->stop();
    editTimer->start();
}

void RectilinearDialog::on_hfovEdit_valueChanged(double) { restartEditTimer(); }
void RectilinearDialog::on_panEdit_valueChanged(double) { restartEditTimer(); }
void RectilinearDialog::on_tiltEdit_valueChanged(double) { restartEditTimer(); }
void RectilinearDialog::on_panEdit_2_valueChanged(double) { restartEditTimer(); }
void RectilinearDialog::on_tiltEdit_2_valueChanged(double) { restartEditTimer(); }
void RectilinearDialog::on_widthEdit_valueChanged(int) { restartEditTimer(); }
void RectilinearDialog::on_heightEdit_valueChanged(int) { restartEditTimer(); }

// Takes over the typed values and renders only if one of them differs from the settings. It runs
// when the timer fires and is also called directly after a page change.
void RectilinearDialog::editTimerTimer()
{
    locked = true;
    editTimer->stop();
    kvl::ProjectionSettings& s = projectionSettings;
    bool changed = false;
    auto take = [&changed](double& field, double value) {
        if (field != value) {
            field = value;
            changed = true;
        }
    };
    // Pan and tilt have an editor on each page, and only those of the visible page are read. The
    // other page's editors may hold older numbers.
    if (onPlanetPage()) {
        take(s.pan, panEdit_2->value());
        take(s.planetTilt, tiltEdit_2->value());
        take(s.planetZoom, lpZoomEdit->value());
    } else {
        take(s.pan, panEdit->value());
        take(s.tilt, tiltEdit->value());
    }
    if (s.hfov != hfovEdit->value()) {
        s.hfov = hfovEdit->value();
        changed = true;
        SetVertLabel();
    }
    if (s.maxWidth != widthEdit->value() || s.maxHeight != heightEdit->value()) {
        s.maxWidth = widthEdit->value();
        s.maxHeight = heightEdit->value();
        changed = true;
    }
    if (changed) {
        testConstraints();
        renderPreview();
    }
    locked = false;
}

void RectilinearDialog::on_planetZoom_valueChanged(int value)
{
    // Besides the lock, a value equal to the current zoom is dropped, so nothing is rendered twice
    // for the same setting. Unlike the angles, the zoom is applied at once, without the timer.
    if (locked || value == projectionSettings.planetZoom)
        return;
    projectionSettings.planetZoom = value;
    testConstraints();
    renderPreview();
}

void RectilinearDialog::on_lpZoomEdit_valueChanged(double value)
{
    if (locked || value == projectionSettings.planetZoom)
        return;
    projectionSettings.planetZoom = value;
    testConstraints();
    renderPreview();
}

void RectilinearDialog::on_planarValidBox_stateChanged(int)
{
    // The box concerns planar views only, so on the planet page neither the transform nor the
    // stored option changes. targetTransform reads the box itself.
    if (previewRender && !onPlanetPage()) {
        previewRender->cropToPanorama = planarValidBox->isChecked();
        projectionSettings.validAreaOnly = planarValidBox->isChecked();
    }
    testConstraints();
    renderPreview();
}

void RectilinearDialog::on_keystoningBox_stateChanged(int)
{
    planarValidBox->setVisible(!keystoningBox->isChecked() && !fovChooserMode);
    if (previewRender && !onPlanetPage()) {
        // The transform's type and the stored kind are changed together, because testConstraints
        // picks the tilt by the first and the page by the second.
        previewRender->outputType = planarType();
        projectionSettings.kind = planarType();
    }
    testConstraints();
    renderPreview();
}

// Runs for a click on a tab and also when testConstraints changes the page itself. The kind is
// stored first in both branches, since a later testConstraints selects the page from it and would
// otherwise switch back.
void RectilinearDialog::on_projectionWidget_currentChanged(int)
{
    kvl::ProjectionSettings& s = projectionSettings;
    if (onPlanetPage()) {
        s.kind = flatview::kLittlePlanet;
        // The former state is put back rather than cleared: when the change comes from
        // testConstraints the lock is already set and has to outlive this handler.
        const bool was = locked;
        locked = true;
        panEdit_2->setValue(s.pan);
        tiltEdit_2->setValue(s.planetTilt);
        locked = was;
        if (previewRender)
            previewRender->outputType = flatview::kLittlePlanet;
        qualityLabel->hide();
    } else {
        s.kind = planarType();
        const bool was = locked;
        locked = true;
        panEdit->setValue(s.pan);
        tiltEdit->setValue(s.tilt);
        locked = was;
        if (previewRender) {
            // The planar view is constrained as a plain view inside the
            // valid area, whatever its own options.
            const bool valid = previewRender->cropToPanorama;
            previewRender->outputType = flatview::kPlanar;
            previewRender->cropToPanorama = true;
            if (!locked)
                testConstraints();
            previewRender->outputType = planarType();
            previewRender->cropToPanorama = valid;
        }
        qualityLabel->show();
    }
    // The size line speaks of the page shown: a little planet is written
    // at its full size, a planar view cut to the panorama may be lower.
    std::unique_ptr<kvl::PanoramaTransform> target(targetTransform());
    showResultSize(*target);
    // Under the lock the change came from testConstraints, whose caller renders afterwards. Only a
    // change by the user needs the commit and the drawing here.
    if (!locked) {
        editTimerTimer();
        renderPreview();
    }
}

// Shows the size the output will have and returns its height, which testConstraints uses for the
// rating. A translation has to keep "%d x %d" exactly, as the numbers are put in by replacing that
// text.
int RectilinearDialog::showResultSize(kvl::PanoramaTransform& target)
{
    int first = 0, last = 0, h = 0;
    target.getRenderHeight(first, last, h);
    destLabel->setText(qo("Ergebnis: %d x %d Pixel")
                           .replace(QLatin1String("%d x %d"),
                                    QStringLiteral("%1 x %2").arg(projectionSettings.maxWidth).arg(h)));
    return h;
}

void RectilinearDialog::SetVertLabel()
{
    // isHidden is true only for a label that was hidden explicitly. One whose dialog or page is
    // not on screen yet still gets its text.
    if (vertFOVLabel->isHidden())
        return;
    const double v = flatview::verticalFov(projectionSettings.maxWidth, projectionSettings.maxHeight,
                                           projectionSettings.hfov);
    // The locale supplies the decimal sign, so 53.127 reads "53,13" in German.
    vertFOVLabel->setText(qo("Vert. Bildwinkel (VFOV): %.2f").replace(QLatin1String("%.2f"), QLocale().toString(v, 'f', 2)));
}

// Tells whether a point of the preview lies on the view, using the size renderPreview left in
// previewRender. On a 400 pixel canvas a 300 pixel wide view covers x from 50 to 349. The height
// is the uncut one, so rows cut off by the panorama's edge still count.
bool RectilinearDialog::insideView(int x, int y) const
{
    if (!previewRender)
        return false;
    const int cw = preview->width(), ch = preview->height();
    const int W = previewRender->outWidth, H = previewRender->outHeight;
    const int left = viewStart(cw, W), top = viewStart(ch, H);
    return x >= 0 && x < cw && y >= 0 && y < ch && x >= left && x < left + W && y > top && y < top + H;
}

void RectilinearDialog::setCursorFor(const QPoint& p)
{
    preview->setCursor(insideView(p.x(), p.y()) ? Qt::SizeAllCursor : Qt::ArrowCursor);
}

bool RectilinearDialog::eventFilter(QObject* object, QEvent* event)
{
    if (object == preview) {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
            previewMouseDown(static_cast<QMouseEvent*>(event));
            break;
        case QEvent::MouseButtonRelease:
            previewMouseUp(static_cast<QMouseEvent*>(event));
            break;
        case QEvent::MouseMove:
            previewMouseMove(static_cast<QMouseEvent*>(event));
            break;
        case QEvent::Wheel:
            previewMouseWheel(static_cast<QWheelEvent*>(event));
            break;
        case QEvent::Resize:
            testConstraints();
            renderPreview();
            break;
        default:
            break;
        }
        // The events are only observed, and the preview widget goes on to handle them itself.
        return false;
    }
    if (object == previewArea->viewport()) {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
            previewAreaMouseDown(static_cast<QMouseEvent*>(event));
            break;
        case QEvent::MouseButtonRelease:
            previewAreaMouseUp(static_cast<QMouseEvent*>(event));
            break;
        case QEvent::MouseMove:
            previewAreaMouseMove(static_cast<QMouseEvent*>(event));
            break;
        case QEvent::Wheel:
            previewAreaMouseWheel(static_cast<QWheelEvent*>(event));
            // The wheel zooms the result, so the event is consumed here. Passed on, it would
            // scroll the area as well.
            return true;
        default:
            break;
        }
    }
    return QDialog::eventFilter(object, event);
}

// Starts a joystick drag: the press point stays the centre, and refreshTimer moves the view on
// each tick, even while the pointer rests. The clock starts here so that the first step covers
// just the time since the press.
void RectilinearDialog::previewMouseDown(QMouseEvent* event)
{
    const QPoint p = event->pos();
    if (event->button() != Qt::LeftButton || !insideView(p.x(), p.y()))
        return;
    dragging = true;
    fastPreview = true;
    refreshTimer->start();
    pressPos = p;
    lastPanTime.start();
}

// Ends the drag but leaves refreshTimer running. Its next tick finds the left button up, stops the
// timer and draws the view in full quality, and it sets the cursor after a left release inside the
// view.
void RectilinearDialog::previewMouseUp(QMouseEvent* event)
{
    dragging = false;
    fastPreview = false;
    pressPos = QPoint(INT_MAX, INT_MAX);
    const QPoint p = event->pos();
    if (!insideView(p.x(), p.y()))
        preview->setCursor(Qt::ArrowCursor);
    else if (event->button() != Qt::LeftButton)
        preview->setCursor(Qt::SizeAllCursor);
}

void RectilinearDialog::previewMouseMove(QMouseEvent* event)
{
    // While the left button is down, panStep chooses the cursor by direction.
    if (event->buttons() & Qt::LeftButton)
        return;
    setCursorFor(event->pos());
}

void RectilinearDialog::previewMouseWheel(QWheelEvent* event)
{
    const QPoint p = event->position().toPoint();
    if (!insideView(p.x(), p.y()))
        return;
    // Small deltas add up until a full notch is reached, then the sum starts again at 0. One event
    // changes the value by at most one step: at 90 degrees a notch up gives 88, and a planet zoom
    // of 50 becomes 52.
    wheelDelta += event->angleDelta().y();
    kvl::ProjectionSettings& s = projectionSettings;
    const bool planet = onPlanetPage();
    double& value = planet ? s.planetZoom : s.hfov;
    // Wheel up narrows the planar view and brings the planet nearer.
    const double step = planet ? kWheelZoomStep : -kWheelFovStep;
    if (wheelDelta <= -kWheelNotch) {
        wheelDelta = 0;
        value -= step;
    } else if (wheelDelta >= kWheelNotch) {
        wheelDelta = 0;
        value += step;
    }
    value = planet ? std::clamp(value, kMinZoom, kMaxZoom) : std::clamp(value, kMinFov, kMaxFov);
    testConstraints();
    renderPreview();
}

void RectilinearDialog::refreshTimerTimer()
{
    // The button state is asked from the application, so a drag also ends when its release never
    // reached the preview. The flags are cleared before the last render, or it would again use the
    // fast interpolation.
    if (QApplication::mouseButtons() & Qt::LeftButton) {
        previewPanAction();
        return;
    }
    refreshTimer->stop();
    dragging = false;
    fastPreview = false;
    testConstraints();
    renderPreview();
    setCursorFor(preview->mapFromGlobal(QCursor::pos()));
}

void RectilinearDialog::previewPanAction()
{
    const QPoint p = preview->mapFromGlobal(QCursor::pos());
    if (!dragging) {
        setCursorFor(p);
        return;
    }
    // The step is scaled by the time really passed since the last one, not by the timer's
    // interval, so slow rendering makes the movement coarser but not slower.
    const double ms = lastPanTime.isValid() ? double(lastPanTime.restart()) : 0.0;
    panStep(p, ms);
}

// Turns the distance from the press point into a speed: a pointer held away from it keeps the view
// moving. Offsets beyond kMaxPanOffset count as that limit. Pan wraps around, while tilt stops at
// 90 degrees up or down.
void RectilinearDialog::panStep(const QPoint& pointer, double milliseconds)
{
    const int dx = std::clamp(pointer.x() - pressPos.x(), -flatview::kMaxPanOffset, flatview::kMaxPanOffset);
    const int dy = std::clamp(pointer.y() - pressPos.y(), -flatview::kMaxPanOffset, flatview::kMaxPanOffset);
    if (dx == 0 && dy == 0)
        preview->setCursor(Qt::SizeAllCursor);
    else
        preview->setCursor(panCursor(flatview::panDirection(dx, dy)));
    kvl::ProjectionSettings& s = projectionSettings;
    s.pan = flatview::wrapPan(s.pan + flatview::panDelta(dx, s.hfov, milliseconds));
    const bool planet = previewRender && previewRender->outputType == flatview::kLittlePlanet;
    double& tilt = planet ? s.planetTilt : s.tilt;
    tilt = std::clamp(tilt + flatview::panDelta(dy, s.hfov, milliseconds), -90.0, 90.0);
    testConstraints();
    renderPreview();
}
