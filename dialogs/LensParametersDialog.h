// "Objektiv-Parameter und Vignettierung": the lens model shared by the images
// of one lens group (focal length, the field of view it gives the group's
// first image, lens type, distortion a-d with the centre shift, vignetting
// v1-v3) and whether alignment may still optimise them ("Automatisch
// ermitteln"). The image list builds it, calls openFromLensGroup, runs it
// modally and calls applyToProject after OK; the lens database loads and
// stores named lenses. GUI thread only; it reports nothing.
#pragma once

#include "dialogs/LensDBEntry.h"
#include "ui_LensParametersDialog.h"

#include <QDialog>

namespace kvl {
class PanoramaBase;
class InputImage;
} // namespace kvl

class LensParametersDialog : public QDialog, public Ui::LensParametersDialog {
    Q_OBJECT
public:
    // Builds the form with both sections folded in; panorama may be null.
    LensParametersDialog(QWidget* parent, kvl::PanoramaBase* panorama);

    // Fills the dialog from the project's lens group lensGroup: its first
    // image, the options' fixed flags, focal length and lens type, the
    // image's lens and vignetting. Without such an image the defaults stay.
    void openFromLensGroup();
    // Writes the dialog's values to the project: fixed flags, lens type and
    // focal length in the options, and field of view, lens and vignetting of
    // every image of the group. Call only after OK.
    void applyToProject();

    // Shows the working record in every editor and both summaries.
    void updateValueControls();
    // Recomputes the field of view from the focal length and the lens type.
    void updateHFovEdit();

    kvl::PanoramaBase* panorama = nullptr;
    kvl::InputImage* currentImage = nullptr;
    int lensGroup = 0;
    bool updating = false;
    lensDBEntry lens;

private slots:
    void on_databaseButton_clicked();
    void on_distortionCheck_toggled(bool checked);
    void on_vignettingCheck_toggled(bool checked);
    void on_focalLength_valueChanged(double d);
    void on_hfovEdit_valueChanged(double d);
    void on_aEdit_valueChanged(double d);
    void on_bEdit_valueChanged(double d);
    void on_cEdit_valueChanged(double d);
    void on_dEdit_valueChanged(double d);
    void on_xShiftEdit_valueChanged(double d);
    void on_yShiftEdit_valueChanged(double d);
    void on_v1Edit_valueChanged(double d);
    void on_v2Edit_valueChanged(double d);
    void on_v3Edit_valueChanged(double d);
    void on_lensCombo_currentIndexChanged(int index);
    void distortionBox_toggled(bool on);
    void vignettingParametersBox_toggled(bool on);

private:
    void adjustDialogSizes(QWidget* box, QWidget* section);
    void distortionEdited(double& field, double d);
    void vignettingEdited(double& field, double d);
};
