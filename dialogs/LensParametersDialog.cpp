/*
 * Edits the lens values of the images whose lensGroup matches the dialog's. openFromLensGroup
 * fills the working record lens from the project options and the group's first image, the edit
 * handlers change lens, and applyToProject writes it back to the options and to the group's
 * images. Focal length and horizontal field of view are two views of one value, converted through
 * the image size and the film diagonal. While code fills the controls, updating is set so that the
 * value handlers ignore the resulting signals. Editing or loading distortion or vignetting values
 * clears the matching check box, which applyToProject stores inverted as a "fixed" option.
 */
#include "dialogs/LensParametersDialog.h"

#include "core/Config.h"
#include "core/ExposureCorrection.h"
#include "core/ImageDistortion.h"
#include "core/PanoImage.h"
#include "dialogs/DialogShellServices.h"
#include "dialogs/LensDatabaseDialog.h"
#include "project/InputImage.h"
#include "project/PanoramaBase.h"
#include "project/PanoramaOptions.h"
#include "project/PanoramaProject.h"

#include <QCoreApplication>

#include <algorithm>
#include <cmath>

using namespace kvl;

namespace {

// Heights of the fold-out sections and of the boxes around them.
constexpr int kDistortionOpen = 157;
constexpr int kSectionClosed = 19;
constexpr int kFocalBoxOpen = 307;
constexpr int kFocalBoxClosed = 210;
constexpr int kVignettingOpen = 73;
constexpr int kVignettingBoxHeight = 141;
// The first stage at which the project holds an aligned focal length.
constexpr int kStageAligned = 3;

// Prefers workImage; the result is null when the image has neither, so callers test it before
// reading a size.
const PanoImage* pixelsOf(const InputImage* image) { return image->workImage ? image->workImage : image->image; }

// The film diagonal of the project's options in millimetres, at least 1.
double filmDiagonal(const PanoramaBase* panorama)
{
    const _panoconfig& c = panorama->options->config;
    // The lower bound keeps the divisions by this value defined when no film size is set. A 36 x
    // 24 film gives about 43.27.
    return std::max(1.0, std::sqrt(c.filmWidth * c.filmWidth + c.filmHeight * c.filmHeight));
}

// Horizontal field of view in degrees of an image w x h behind a lens of
// focalMm on the film of the given diagonal.
double fieldOfView(double w, double h, double focalMm, double diagonal, bool fisheye)
{
    // f is the focal length in pixels, taking the image diagonal as the film diagonal. For 3000 x
    // 2000 pixels, 35 mm and a 43.27 mm diagonal, f is about 2917; the width then spans about 54.4
    // degrees, or 58.9 for a fisheye, where the angle grows linearly with the distance.
    double f = focalMm * std::sqrt(w * w + h * h) / diagonal;
    // A zero focal length or an empty image would otherwise divide by zero.
    if (f == 0) f = 1;
    return (fisheye ? w / f : 2 * std::atan(w / (2 * f))) * 180 / M_PI;
}

void setFoldHeight(QWidget* section, int height)
{
    // Equal minimum and maximum keep the layout from stretching or squeezing the section; setting
    // the geometry as well applies the height at once.
    section->setMinimumHeight(height);
    section->setMaximumHeight(height);
    const QRect g = section->geometry();
    section->setGeometry(g.x(), g.y(), g.width(), height);
}

QString fixed4(double v) { return QString::asprintf("%.4f", v); }

} // namespace

LensParametersDialog::LensParametersDialog(QWidget* parent, PanoramaBase* project) : QDialog(parent)
{
    initDialogResources();
    setupUi(this);
    setWindowFlags(Qt::Tool | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowSystemMenuHint);
    panorama = project;
    lensGroup = 0;
    shellDpiScale(this);
    const QString indicator = QStringLiteral(
        "QGroupBox::indicator { width: 16px; height: 16px; }"
        "QGroupBox::indicator:unchecked { image: url(:/treeBranch/BMPS/png/branchClosed.png); }"
        "QGroupBox::indicator:unchecked:hover { image: url(:/treeBranch/BMPS/png/branchClosedHover.png); }"
        "QGroupBox::indicator:checked { image: url(:/treeBranch/BMPS/png/branchOpen.png); }"
        "QGroupBox::indicator:checked:hover { image: url(:/treeBranch/BMPS/png/branchOpenHover.png); }");
    distortionBox->setStyleSheet(indicator);
    vignettingParametersBox->setStyleSheet(indicator);
    // Connected before the setChecked calls below, so that a box the form leaves checked is folded
    // by its handler. A box that is already unchecked emits nothing.
    connect(distortionBox, &QGroupBox::toggled, this, &LensParametersDialog::distortionBox_toggled);
    connect(vignettingParametersBox, &QGroupBox::toggled, this, &LensParametersDialog::vignettingParametersBox_toggled);
    distortionBox->setChecked(false);
    vignettingParametersBox->setChecked(false);
    // The summaries show the defaults until a lens group fills the dialog.
    updating = true;
    updateValueControls();
    updating = false;
    Desc->setText(QCoreApplication::translate(
        "QObject", "Ändern oder Laden/Speichern Sie Brennweite, Objektiv- und Vignettierungsparameter.<br/><b>Vorsicht</b>: "
                   "Deaktivieren der Automatischen Ermittlung der Parameter verhindert, dass diese Parameter optimiert "
                   "werden können."));
    shellAddDropShadow(Desc);
    adjustDialogSizes(focalLengthBox, distortionBox);
}

void LensParametersDialog::adjustDialogSizes(QWidget* box, QWidget* section)
{
    adjustSize();
    mainWidget->adjustSize();
    box->adjustSize();
    section->adjustSize();
    // The outer widgets are sized a second time because the box and its section may have changed
    // height since the first pass.
    mainWidget->adjustSize();
    adjustSize();
}

void LensParametersDialog::openFromLensGroup()
{
    // Stays null when the project has no options or the group has no image; the field of view
    // handlers then do nothing.
    currentImage = nullptr;
    if (!panorama || !panorama->options) return;
    for (InputImage* image : panorama->images)
        if (image->lensGroup == lensGroup) {
            currentImage = image;
            break;
        }
    if (!currentImage) return;
    const PanoramaOptions& options = *panorama->options;
    updating = true;
    // The options store "fixed" while the boxes show "determine automatically", hence the negation
    // here and in applyToProject.
    distortionCheck->setChecked(!options.lensFixed);
    vignettingCheck->setChecked(!options.vignettingFixed);
    lens.reserved1 = lens.reserved2 = 0;
    lens.name.clear();
    const int stage = panorama->state ? panorama->state->stage : 0;
    // Before the aligned stage, or without a positive value, the stored focal length is not used
    // and 35 mm stands in.
    lens.focalLengthMm = stage < kStageAligned || options.config.focalLength <= 0 ? 35.0 : options.config.focalLength;
    const int stored = lensModeToStored(options.lensMode);
    // Stored modes 3 and 4 are the two fisheyes and become combo indices 1 and 2; any other mode
    // is shown as rectilinear, index 0. applyToProject reverses this.
    lens.lensType = stored == 4 ? 2 : stored == 3 ? 1 : 0;
    lens.a = lens.b = lens.c = lens.d = lens.xShift = lens.yShift = 0;
    if (const ZTRegistration::ImageDistortion* model = currentImage->projection.distortion) {
        lens.a = model->a;
        lens.b = model->b;
        lens.c = model->c;
        lens.d = model->d;
        const PanoImage* size = pixelsOf(currentImage);
        // The model keeps one shift per orientation. A square image, or one without pixels, counts
        // as portrait; applyToProject uses the same test, so a shift returns to the orientation it
        // came from.
        const bool landscape = size && size->width > size->height;
        const double* shift = landscape ? model->shiftLandscape : model->shiftPortrait;
        lens.xShift = shift[0];
        lens.yShift = shift[1];
    }
    lens.v1 = lens.v2 = lens.v3 = 0;
    if (const ZTRegistration::ExposureCorrection* ec = currentImage->projection.exposure; ec && ec->vignetting) {
        lens.v1 = ec->vig1;
        lens.v2 = ec->vig2;
        lens.v3 = ec->vig3;
    }
    updateValueControls();
    updating = false;
}

void LensParametersDialog::applyToProject()
{
    if (!panorama || !panorama->options) return;
    PanoramaOptions& options = *panorama->options;
    options.lensFixed = !distortionCheck->isChecked();
    options.vignettingFixed = !vignettingCheck->isChecked();
    const int stored = lensModeToStored(options.lensMode);
    // The dialog knows one rectilinear type but several stored modes map to it, so a mode below 3
    // is kept: type 0 with stored mode 2 stays 2, while a former fisheye mode 4 becomes 1.
    const int type = lens.lensType == 2 ? 4 : lens.lensType == 1 ? 3 : stored < 3 ? stored : 1;
    options.lensMode = lensModeFromStored(type);
    // Lens mode and focal length go to the project's options, whatever the group; the loop below
    // is limited to the group.
    options.config.focalLength = lens.focalLengthMm;
    const bool fisheye = type == 3 || type == 4;
    const double diagonal = filmDiagonal(panorama);
    for (InputImage* image : panorama->images) {
        if (image->lensGroup != lensGroup) continue;
        const PanoImage* size = pixelsOf(image);
        // Computed per image because orientation matters: at 35 mm on 36 x 24 film a 3000 x 2000
        // image gets about 54.4 degrees, a 2000 x 3000 one about 37.8. Without a size the old
        // value stays.
        if (size && size->width > 0 && size->height > 0)
            image->projection.fov = fieldOfView(size->width, size->height, lens.focalLengthMm, diagonal, fisheye);
        if (image->projection.distortion) {
            const bool landscape = size && size->width > size->height;
            const _tpointd shift{lens.xShift, lens.yShift};
            const _tpointd none{0, 0};
            // The shift goes into the pair for the image's orientation, and the other pair is
            // passed as zero.
            image->setLens(lens.a, lens.b, lens.c, lens.d, landscape ? none : shift, landscape ? shift : none, type,
                           false);
        }
        if (ZTRegistration::ExposureCorrection* ec = image->projection.exposure; ec && ec->vignetting) {
            ec->vig1 = lens.v1;
            ec->vig2 = lens.v2;
            ec->vig3 = lens.v3;
            // Called after all three coefficients are set, so that it works from the new values.
            ec->updateLUTs();
        }
    }
}

void LensParametersDialog::updateValueControls()
{
    // Callers set updating first. Otherwise these setValue calls would run the edit handlers,
    // which clear the check boxes and write the controls' rounded values back into lens.
    focalLength->setValue(lens.focalLengthMm);
    lensCombo->setCurrentIndex(lens.lensType);
    // Reads the focal length and lens type from the controls, not from lens, so both must be set
    // before this call.
    updateHFovEdit();
    aEdit->setValue(lens.a);
    bEdit->setValue(lens.b);
    cEdit->setValue(lens.c);
    dEdit->setValue(lens.d);
    xShiftEdit->setValue(lens.xShift);
    yShiftEdit->setValue(lens.yShift);
    const bool dark = globalConfig.darkTheme;
    const QString labelRow = dark ? QStringLiteral("<table><tr><td align=\"left\" style=\"color: #bbbbbb;\">")
                                  : QStringLiteral("<table><tr><td align=\"left\" style=\"color: #444444;\">");
    const QString valueRow = dark ? QStringLiteral("</td></tr><tr><td align=\"left\" style=\"color: #d0d0d0;\">")
                                  : QStringLiteral("</td></tr><tr><td align=\"left\" style=\"color: #303030;\">");
    const QString end = QStringLiteral("</td></tr></table>");
    // The summary is built from lens, not from the controls, and is visible while the section is
    // folded.
    distortionLabel->setText(labelRow + tr("Objektiv-Parameter [a, b, c, d, x-Shift, y-Shift]:") + valueRow +
                             QStringList{fixed4(lens.a), fixed4(lens.b), fixed4(lens.c), fixed4(lens.d),
                                         fixed4(lens.xShift), fixed4(lens.yShift)}
                                 .join(QStringLiteral(", ")) +
                             end);
    v1Edit->setValue(lens.v1);
    v2Edit->setValue(lens.v2);
    v3Edit->setValue(lens.v3);
    vignettingLabel->setText(labelRow + tr("Vignettierung [v1, v2, v3]:") + valueRow +
                             QStringList{fixed4(lens.v1), fixed4(lens.v2), fixed4(lens.v3)}.join(QStringLiteral(", ")) +
                             end);
}

void LensParametersDialog::updateHFovEdit()
{
    if (!panorama || !panorama->options || !currentImage) return;
    const PanoImage* size = pixelsOf(currentImage);
    if (!size) return;
    const bool fisheye = lensCombo->currentIndex() == 1 || lensCombo->currentIndex() == 2;
    // Callers hold updating here too; otherwise the rounded angle would be converted back and
    // shift the focal length.
    hfovEdit->setValue(
        fieldOfView(size->width, size->height, focalLength->value(), filmDiagonal(panorama), fisheye));
}

void LensParametersDialog::on_databaseButton_clicked()
{
    // The database dialog shows a nameless record as the unnamed new entry. On cancel, lens keeps
    // its other values.
    lens.name.clear();
    lensDBEntry chosen;
    if (!LensDatabaseDialog::run(this, lens, chosen)) return;
    lens = chosen;
    updating = true;
    updateValueControls();
    updating = false;
    // Loaded values count as entered by the user: alignment keeps them.
    distortionCheck->setChecked(false);
    vignettingCheck->setChecked(false);
}

void LensParametersDialog::on_distortionCheck_toggled(bool checked)
{
    // Not guarded by updating, so openFromLensGroup can fold the section this way as well.
    // Unchecking leaves it as it is.
    if (checked) distortionBox->setChecked(false);
}

void LensParametersDialog::on_vignettingCheck_toggled(bool checked)
{
    if (checked) vignettingParametersBox->setChecked(false);
}

void LensParametersDialog::on_focalLength_valueChanged(double d)
{
    if (updating) return;
    lens.focalLengthMm = d;
    updating = true;
    updateHFovEdit();
    updating = false;
}

void LensParametersDialog::on_hfovEdit_valueChanged(double d)
{
    if (updating || !panorama || !panorama->options || !currentImage) return;
    const PanoImage* size = pixelsOf(currentImage);
    // An angle of zero would divide by zero below.
    if (!size || d <= 0) return;
    updating = true;
    const double w = size->width, h = size->height;
    const double pixelsPerMm = std::sqrt(w * w + h * h) / filmDiagonal(panorama);
    const bool fisheye = lensCombo->currentIndex() == 1 || lensCombo->currentIndex() == 2;
    // The inverse of fieldOfView. For 3000 x 2000 pixels on 36 x 24 film there are 83.33 pixels
    // per mm, so 90 degrees give 1500 pixels or 18 mm; a fisheye gives about 1910 pixels or 22.9
    // mm.
    const double f = fisheye ? (w * 180 / (d * M_PI)) / pixelsPerMm : (w / (2 * std::tan(d * M_PI / 360))) / pixelsPerMm;
    // lens takes the unrounded value. The focal length handler is held off by updating, so the
    // control's rounded number does not replace it.
    lens.focalLengthMm = f;
    focalLength->setValue(f);
    updating = false;
}

// field refers to a member of lens, so one body serves six controls. A change by the user turns
// automatic determination off before the value is stored.
void LensParametersDialog::distortionEdited(double& field, double d)
{
    if (updating) return;
    distortionCheck->setChecked(false);
    field = d;
}

// The same for the three vignetting coefficients, with their own check box: editing them leaves
// the distortion setting alone.
void LensParametersDialog::vignettingEdited(double& field, double d)
{
    if (updating) return;
    vignettingCheck->setChecked(false);
    field = d;
}

void LensParametersDialog::on_aEdit_valueChanged(double d) { distortionEdited(lens.a, d); }
void LensParametersDialog::on_bEdit_valueChanged(double d) { distortionEdited(lens.b, d); }
void LensParametersDialog::on_cEdit_valueChanged(double d) { distortionEdited(lens.c, d); }
void LensParametersDialog::on_dEdit_valueChanged(double d) { distortionEdited(lens.d, d); }
void LensParametersDialog::on_xShiftEdit_valueChanged(double d) { distortionEdited(lens.xShift, d); }
void LensParametersDialog::on_yShiftEdit_valueChanged(double d) { distortionEdited(lens.yShift, d); }
void LensParametersDialog::on_v1Edit_valueChanged(double d) { vignettingEdited(lens.v1, d); }
void LensParametersDialog::on_v2Edit_valueChanged(double d) { vignettingEdited(lens.v2, d); }
void LensParametersDialog::on_v3Edit_valueChanged(double d) { vignettingEdited(lens.v3, d); }

void LensParametersDialog::on_lensCombo_currentIndexChanged(int index)
{
    if (updating) return;
    updating = true;
    // The focal length is kept and the angle recalculated, since the same lens length covers a
    // different angle as a fisheye. The combo already holds the new index, which is what this call
    // reads.
    updateHFovEdit();
    updating = false;
    lens.lensType = index;
}

void LensParametersDialog::distortionBox_toggled(bool on)
{
    setFoldHeight(distortionBox, on ? kDistortionOpen : kSectionClosed);
    // Unfolding adds 138 pixels to the section but 97 to the box's minimum, while the summary
    // label is hidden. The sizes are adjusted last, once all three changes are made.
    focalLengthBox->setMinimumHeight(on ? kFocalBoxOpen : kFocalBoxClosed);
    distortionLabel->setVisible(!on);
    adjustDialogSizes(focalLengthBox, distortionBox);
}

void LensParametersDialog::vignettingParametersBox_toggled(bool on)
{
    setFoldHeight(vignettingParametersBox, on ? kVignettingOpen : kSectionClosed);
    vignettingLabel->setVisible(!on);
    // This box keeps one minimum height in both states, unlike the focal length box.
    vignettingBox->setMinimumHeight(kVignettingBoxHeight);
    adjustDialogSizes(vignettingBox, vignettingParametersBox);
}
