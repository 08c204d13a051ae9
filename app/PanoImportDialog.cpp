/*
 * Keeps pan range, tilt range, projection and horizon of an imported panorama consistent while the
 * user edits one of them. A value slot gets the panorama from editable(), writes its value,
 * derives the dependent ones and ends in valueTail. verticalFromHorizon leads from pan range and
 * horizon to the tilts, tiltsChanged the other way. The horizon is stored as the fraction of the
 * image height above it, and tilts above it are negative. Showing the dialog sets defaults and
 * disables the main window; closing_ and inClose_ decide whether the close or the hide handler
 * enables it again.
 */
#include "app/PanoImportDialog.h"

#include "app/ZentrelQT.h"
#include "core/GeometryMath.h"
#include "core/PanoImage.h"
#include "core/TransformType.h"
#include "dialogs/DialogShellServices.h"
#include "docview/DisplayProps.h"
#include "docview/MDIChildWin.h"
#include "docview/PanoScrollCanvas.h"
#include "docview/PanoramaEditorHelper.h"
#include "project/InputImage.h"
#include "project/PanoramaProject.h"
#include "singlerow/PanoramaSingleRow.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QGraphicsDropShadowEffect>
#include <QSignalBlocker>

#include <algorithm>
#include <cmath>

using kvl::singlerow::PanoramaSingleRow;

namespace {

constexpr double kPi = 3.141592653589793;
constexpr double kDeg = 180.0 / kPi;

// Width and height of the imported image's working copy.
bool imageSize(const kvl::PanoramaBase& p, double& w, double& h)
{
    // On this early return w and h stay untouched, so callers must test the result or have gone
    // through editable() before dividing by them.
    if (p.images.empty() || !p.images[0] || !p.images[0]->workImage) return false;
    w = p.images[0]->workImage->width;
    h = p.images[0]->workImage->height;
    return w > 0 && h > 0;
}

} // namespace

PanoImportDialog::PanoImportDialog(ZentrelQT* mainWindow) : QDialog(mainWindow), main_(mainWindow)
{
    setupUi(this);
    setWindowFlags(Qt::Tool | Qt::WindowTitleHint | Qt::CustomizeWindowHint | Qt::WindowCloseButtonHint);
    // The order counts: index 0 is cylindrical and 1 spherical, as FormUpdate and the projection
    // slot read it.
    projectionBox->addItem(QCoreApplication::translate("QObject", "Zylindrisch"));
    projectionBox->addItem(QCoreApplication::translate("QObject", "Sphärisch"));
    QPalette text = textLabel->palette();
    text.setColor(QPalette::Active, QPalette::WindowText, Qt::white);
    text.setColor(QPalette::Inactive, QPalette::WindowText, Qt::white);
    text.setColor(QPalette::Disabled, QPalette::WindowText, QColor(118, 116, 108));
    textLabel->setPalette(text);
    shellDpiScale(this);
    shellAddDropShadow(textLabel);
}

PanoramaSingleRow* PanoImportDialog::editable() const
{
    auto* p = dynamic_cast<PanoramaSingleRow*>(project);
    double w, h;
    // Once this passes, the slots may use options and the image size without checking them again.
    if (!p || !p->importedPano() || !imageSize(*p, w, h) || !p->options) return nullptr;
    return p;
}

// The vertical range that the horizon position gives at the current
// horizontal field of view.
void PanoImportDialog::verticalFromHorizon(PanoramaSingleRow& p)
{
    double W = 0.0, H = 0.0;
    if (!imageSize(p, W, H)) return;
    const double d = p.options->config.verticalCentre;
    // f is the number of image pixels per radian of pan, which is also the cylinder's radius. An
    // image 4000 wide over 360° gives about 636.6.
    const double f = W / ((p.section.panRight - p.section.panLeft) / kDeg);
    if (p.options->config.spherical) {
        // On a sphere the rows are evenly spaced in angle, so the height converts directly: 2000
        // rows at f = 636.6 are 180°, and with d = 0.5 the tilts become -90 and 90. Both ends are
        // held at the poles.
        const double V = H / f * kDeg;
        p.section.tiltTop = d * V > 90.0 ? -90.0 : -d * V;
        p.section.tiltBottom = std::min(90.0, (1.0 - d) * V);
    } else {
        // On a cylinder a row's height above the horizon is the tangent of its tilt times f. An
        // image of 4000 x 1000 over 180° has f of about 1273, so d = 0.5 gives about -21.4 and
        // 21.4.
        p.section.tiltTop = -std::atan(d * H / f) * kDeg;
        p.section.tiltBottom = std::atan((1.0 - d) * H / f) * kDeg;
    }
}

void PanoImportDialog::valueTail(PanoramaSingleRow& p, QObject* sender)
{
    // The project recomputes before the controls are filled from it and the preview is drawn.
    p.CalcFOV(kvl::tPanoEditMode(0));
    FormUpdate(sender);
    if (projectWindow && projectWindow->canvas) projectWindow->canvas->viewport()->repaint();
}

void PanoImportDialog::showEvent(QShowEvent* event)
{
    // Arms the close steps again for this show; left set from the last one, closeEvent would
    // return early and the main window would stay disabled.
    closing_ = false;
    auto* p = dynamic_cast<PanoramaSingleRow*>(project);
    double W = 0.0, H = 0.0;
    if (p && p->options && imageSize(*p, W, H)) {
        if (main_) main_->DisableAll();
        straightenNext = false;
        const double a = W / H;
        // A full sphere covers 360° by 180°, so an image twice as wide as high, such as 8000 x
        // 4000, is taken as spherical and closed; other shapes start as a cylindrical half turn.
        const bool sphere = a > 1.999 && a < 2.001;
        kvl::_panoconfig& cfg = p->options->config;
        cfg.repeatFirst = cfg.spherical = sphere;
        p->section.panLeft = 0.0;
        p->section.panRight = sphere ? 360.0 : 180.0;
        cfg.verticalCentre = 0.5;
        p->section.tiltTop = p->section.tiltBottom = 0.0;
        p->importedPanoFlag = true;
        p->importedFov = p->section.panRight - p->section.panLeft;
        p->importedHorizon = cfg.verticalCentre;
        // Closedness follows from the pan range, with a small tolerance for rounding; for the two
        // defaults it agrees with the value set above.
        cfg.repeatFirst = p->section.panRight - p->section.panLeft >= 359.9999;
        // Replaces the zero tilts; it needs the pan range, projection and horizon set before it.
        verticalFromHorizon(*p);
        p->CalcFOV(kvl::tPanoEditMode(0));
        FormUpdate(nullptr);
        textLabel->setText(QCoreApplication::translate(
            "QObject", "Die folgenden Eingaben sind für die korrekte Darstellung als HTML5-Panorama nötig.\nWenn das "
                       "Panorama nur als Bild oder für den Druck weiterverarbeitet werden soll, sind diese Daten nicht "
                       "von Bedeutung."));
        if (projectWindow) projectWindow->update();
    }
    QDialog::showEvent(event);
}

void PanoImportDialog::FormUpdate(QObject* sender)
{
    auto* p = dynamic_cast<PanoramaSingleRow*>(project);
    if (!p || !p->importedPano() || !p->options) return;
    // setValue and setCurrentIndex would otherwise emit their change signals and run the value
    // slots again, which would write rounded control values back into the project.
    const QSignalBlocker b1(typeButton1), b2(typeButton2), b3(projectionBox), b4(hfovEdit), b5(vfovEdit),
        b6(minTiltEdit), b7(maxTiltEdit), b8(horizonEdit);
    const kvl::_panoconfig& cfg = p->options->config;
    typeButton1->setChecked(cfg.repeatFirst);
    typeButton2->setChecked(!cfg.repeatFirst);
    // A closed row is fixed at 360°, so its horizontal field cannot be typed.
    hfovEdit->setEnabled(!cfg.repeatFirst);
    projectionBox->setCurrentIndex(cfg.spherical ? 1 : 0);
    const kvl::_tFOVSection& s = p->section;
    if (sender != hfovEdit) hfovEdit->setValue(s.panRight - s.panLeft);
    if (sender != vfovEdit) vfovEdit->setValue(s.tiltBottom - s.tiltTop);
    if (sender != minTiltEdit) minTiltEdit->setValue(s.tiltTop);
    if (sender != maxTiltEdit) maxTiltEdit->setValue(s.tiltBottom);
    // The editor counts in percent from the bottom of the image, while verticalCentre counts from
    // the top: 0.25 shows as 75. Adding 0.5 rounds to the nearest whole number.
    if (sender != horizonEdit) horizonEdit->setValue(int(100.0 - 100.0 * cfg.verticalCentre + 0.5));
}

void PanoImportDialog::repaintHorizonEdit() { horizonEdit->repaint(); }

// A closed 360° row or a wide angle of half a turn.
void PanoImportDialog::chooseType(bool closed)
{
    PanoramaSingleRow* p = editable();
    if (!p) return;
    p->options->config.repeatFirst = closed;
    p->section.panLeft = 0.0;
    p->section.panRight = p->importedFov = closed ? 360.0 : 180.0;
    // The tilts depend on the pan range: going from 360° to 180° doubles f and so narrows the
    // vertical range.
    verticalFromHorizon(*p);
    valueTail(*p, nullptr);
}

void PanoImportDialog::on_typeButton1_clicked() { chooseType(true); }

void PanoImportDialog::on_typeButton2_clicked() { chooseType(false); }

void PanoImportDialog::on_projectionBox_currentIndexChanged(int index)
{
    PanoramaSingleRow* p = editable();
    if (!p || sender() != projectionBox) return;
    p->options->config.spherical = index == 1;
    verticalFromHorizon(*p);
    valueTail(*p, nullptr);
}

void PanoImportDialog::on_hfovEdit_valueChanged(double value)
{
    PanoramaSingleRow* p = editable();
    if (!p) return;
    p->section.panLeft = 0.0;
    p->section.panRight = p->importedFov = value;
    verticalFromHorizon(*p);
    valueTail(*p, hfovEdit);
}

void PanoImportDialog::on_vfovEdit_valueChanged(double value)
{
    PanoramaSingleRow* p = editable();
    if (!p) return;
    double W = 0.0, H = 0.0;
    // The result needs no test, since editable() has already required a valid size.
    imageSize(*p, W, H);
    const double d = p->options->config.verticalCentre;
    const double v = value / kDeg;
    double f;
    if (p->options->config.spherical) {
        f = H / v;
    } else {
        // The f for which atan(d H / f) + atan((1 - d) H / f) = v.
        const double t = std::tan(v);
        // The tangent sum formula turns the condition into f² - (H / t) f - d (1 - d) H² = 0, and
        // this is its positive root. At v = 90° and d = 0.5, H / t is practically 0 and f becomes
        // H / 2: two halves of 45° each. Beyond 90° t is negative, but the root stays positive.
        f = (std::sqrt((1.0 - d) * 4.0 * H * H * d + H * H / (t * t)) + H / t) / 2.0;
    }
    p->section.panLeft = 0.0;
    // The horizontal field follows from the same f, so typing a vertical field changes the
    // horizontal one too while the horizon stays put.
    p->section.panRight = p->importedFov = W / f * kDeg;
    verticalFromHorizon(*p);
    valueTail(*p, vfovEdit);
}

// Field of view and horizon from the two tilt limits.
void PanoImportDialog::tiltsChanged(PanoramaSingleRow& p, QObject* sender)
{
    double W = 0.0, H = 0.0;
    imageSize(p, W, H);
    // A reference into the config, so the horizon found from the tilts lands in the project
    // directly.
    double& d = p.options->config.verticalCentre;
    kvl::tMath::hFovAndHorizonFromTilts(p.section, d, W, H,
                                        p.options->config.spherical ? kvl::kTransformSpherical
                                                                     : kvl::kTransformCylindrical);
    p.importedHorizon = d;
    // The right edge equals the field's width because the pan range starts at 0.
    p.importedFov = p.section.panRight;
    valueTail(p, sender);
}

void PanoImportDialog::on_minTiltEdit_valueChanged(double value)
{
    PanoramaSingleRow* p = editable();
    if (!p) return;
    p->section.tiltTop = value;
    // The limits stay at least 1° apart: a top of 10 with a bottom of 8 moves the bottom to 11.
    // The blocker keeps the other slot from recomputing before both limits are in place.
    if (p->section.tiltBottom < value + 1.0) {
        const QSignalBlocker block(maxTiltEdit);
        maxTiltEdit->setValue(value + 1.0);
        p->section.tiltBottom = value + 1.0;
    }
    tiltsChanged(*p, minTiltEdit);
}

void PanoImportDialog::on_maxTiltEdit_valueChanged(double value)
{
    PanoramaSingleRow* p = editable();
    if (!p) return;
    p->section.tiltBottom = value;
    // The mirror case: a bottom of -5 with a top of -3 moves the top to -6.
    if (p->section.tiltTop > value - 1.0) {
        const QSignalBlocker block(minTiltEdit);
        minTiltEdit->setValue(value - 1.0);
        p->section.tiltTop = value - 1.0;
    }
    tiltsChanged(*p, maxTiltEdit);
}

void PanoImportDialog::on_horizonEdit_valueChanged(int value)
{
    PanoramaSingleRow* p = editable();
    if (!p) return;
    p->options->config.verticalCentre = p->importedHorizon = (100.0 - value) / 100.0;
    verticalFromHorizon(*p);
    valueTail(*p, horizonEdit);
}

void PanoImportDialog::on_closeButton_clicked() { close(); }

void PanoImportDialog::on_horizonButton_clicked()
{
    // Must be set before close(), whose close event hands it to the main window.
    straightenNext = true;
    close();
}

void PanoImportDialog::closeEvent(QCloseEvent* event)
{
    // The base class hides the dialog inside this call, which runs hideEvent. Without the flag,
    // hideEvent would set closing_, and the steps below would be skipped.
    inClose_ = true;
    QDialog::closeEvent(event); // hides the dialog
    inClose_ = false;
    // A refused close leaves the dialog open, and a repeated close of a hidden dialog must not run
    // the steps twice.
    if (!event->isAccepted() || closing_) return;
    closing_ = true;
    if (main_) main_->EnableAll();
    if (!projectWindow) return;
    auto* p = dynamic_cast<PanoramaSingleRow*>(projectWindow->project ? projectWindow->project->document : nullptr);
    if (p) {
        p->CalcFOV(kvl::tPanoEditMode(0));
        if (!p->images.empty() && p->images[0]) {
            kvl::tImageProjection& first = p->images[0]->projection;
            // Puts the image's centre in the middle of a pan range that starts at 0: 180 for a
            // closed row, 90 for a half turn.
            first.yaw = (p->section.panRight - p->section.panLeft) / 2.0;
            first.pitch = 0.0;
            first.roll = 0.0;
        }
        if (projectWindow->project->editor) projectWindow->project->editor->enterEditMode(kvl::tPanoEditMode(0), 0);
        projectWindow->EditMode(kvl::tPanoEditMode(0));
        if (projectWindow->view) projectWindow->view->UpdateScrollBars();
        projectWindow->UpdateTitle();
    }
    if (main_) main_->UpdateControls();
    if (p) {
        if (projectWindow->canvas) projectWindow->canvas->viewport()->repaint();
        // Comes last, when the edit mode, title and controls already match the final geometry.
        if (main_) main_->continueImportedPanorama(straightenNext);
    }
}

// Escape hides the dialog without a close event: the main window must not
// stay disabled.
void PanoImportDialog::hideEvent(QHideEvent* event)
{
    QDialog::hideEvent(event);
    // Setting closing_ here also makes a later close event return early, so after Escape the
    // import does not go on to its next step.
    if (!inClose_ && !closing_ && main_) {
        closing_ = true;
        main_->EnableAll();
        main_->UpdateControls();
    }
}
