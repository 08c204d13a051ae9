// ToolboxExposure: the tool-box page of brightness editing. Its tab
// "Belichtung" shows the panorama's automatic exposure correction with its
// strength, the overall brightness in EV, the automatic matching of the
// single photos with its strength and the current photo's own brightness;
// the tab "Weißabgleich" (multi-row projects only) the white balance of the
// panorama and of the current photo. Sliders count in 1/80 EV, boxes in EV.
// Every control writes its value into the project at once, rebuilds the tone
// tables and refreshes the view and the overview. GUI thread only; without an
// active document window every slot does nothing.
#pragma once

#include "toolbox/ToolboxBase.h"

#include "ui_ToolboxExposure.h"

namespace kvl {
class InputImage;
}

class QDoubleSpinBox;
class QSlider;

class ToolboxExposure : public ToolboxBase {
    Q_OBJECT
public:
    explicit ToolboxExposure(ToolboxDialog* owner);

    QWidget* getWidget() override { return page; }
    void formUpdate(kvl::PanoramaProject* project) override;
    void onShow() override;

    // The photo at the editor's selected index of the active window; null
    // without a window or a selection.
    kvl::InputImage* currentImage() const;
    // The correction the page shows for a photo, in EV: -log2 of the divisor
    // the tone model applies to it.
    static double correctionEV(kvl::PanoramaProject* project, const kvl::InputImage& image);

    Ui::exposureWidget ui;

public slots:
    void expCorrCheckClicked();
    void expMatchCheckClicked();
    void exposureNoBandBoxClicked();
    void expCorrAmBarValueChanged(int value);
    void expCorrAmBoxValueChanged(int value);
    void manualOverallEVBarValueChanged(int value);
    void manualOverallEVBoxValueChanged(double value);
    void expMatchAmBarValueChanged(int value);
    void expMatchAmBoxValueChanged(int value);
    void expMatchBrightBarValueChanged(int value);
    void expMatchBrightBoxValueChanged(double value);
    void wbMatchCheckClicked();
    void wbGlobalRedBarValueChanged(int value);
    void wbGlobalRedBoxValueChanged(double value);
    void wbGlobalBlueBarValueChanged(int value);
    void wbGlobalBlueBoxValueChanged(double value);
    void wbImgRedBarValueChanged(int value);
    void wbImgRedBoxValueChanged(double value);
    void wbImgBlueBarValueChanged(int value);
    void wbImgBlueBoxValueChanged(double value);

private:
    // What a change touched: every photo's switch, a panorama-wide value, or
    // the current photo (the tone tables are rebuilt accordingly).
    enum class Changed { Switch, Panorama, Image };
    // Rebuilds the tables, redraws the view, refreshes the page (with the
    // partner slider of a box quiet) and tells the main window.
    void refreshAfter(Changed what, QSlider* quiet = nullptr);
    // The brightness factor of the current photo (and of its copy at the
    // other end of a closed row).
    void setBrightness(double factor);
    // The white balance of the current photo, channel 0 red, 2 blue.
    void setImageWhiteBalance(int channel, double factor);
    // Shows an EV value in a box with "+" before positive values.
    static void showEV(QDoubleSpinBox* box, double ev);

    QWidget* page = nullptr;
    QWidget* whiteBalancePage = nullptr;
    bool updating = false;
};
