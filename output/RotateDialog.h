// RotateDialog ("Bild drehen"): chooses the angle by which the selected
// input image of a project is turned, with a live preview of the turned
// image, an optional dotted grid and the dashed rectangle that automatic
// cropping would keep. The rotate action creates it for one use, runs it
// modally and, when it is accepted, turns the image by `angle` with the
// crop choice (cropChoice). The preview is drawn line by line on the
// preview's worker (RotatePreview.h); showing starts it, hiding stops and
// joins it. GUI thread only; nothing is reported.
#pragma once

#include "ui_RotateDialog.h"

#include <QDialog>

class CallbackPreview;

namespace kvl {
class PanoramaBase;
}

// Which image the dialog shows: a project and the index of its selected
// input image; set by the rotate action from its project window. An index
// out of range shows nothing.
struct RotateSource {
    kvl::PanoramaBase* project = nullptr;
    int index = -1;
};

class RotateDialog : public QDialog, public Ui::RotateDialog {
    Q_OBJECT

public:
    explicit RotateDialog(QWidget* parent, RotateSource source = {});
    ~RotateDialog() override;

    CallbackPreview* preview = nullptr;
    // Degrees; both angle controls show it.
    double angle = 0.0;
    RotateSource source;

    // Asks the preview for a new pass.
    void Render();
    // What the rotate action applies: crop only while the box is enabled.
    bool cropChoice() const { return cropBox->isEnabled() && cropBox->isChecked(); }

public slots:
    void on_degEdit_valueChanged(double value);
    void on_degControl_valueChanged(int position);
    void on_cropBox_stateChanged(int state);
    void on_rasterBox_stateChanged(int state);
    void on_buttonBox_accepted();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void customEvent(QEvent* event) override;

private:
    void setAngle(double degrees);
};
