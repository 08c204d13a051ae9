// ToolboxAlignMr: the tool-box panel of image alignment in a multi-row
// project: the selected image's place in the arrangement, its yaw, pitch
// and roll and, in a collapsible group, its five viewpoint values, each a
// spin box with a link caption that pops up a slider. The values live in
// the image's projection record; the order comes from the window's
// MultiRowArrangement. GUI thread only; without an active window nothing
// happens.
#pragma once

#include "toolbox/ToolboxBase.h"

#include "ui_ToolboxAlignMr.h"

#include <array>

class QAbstractSpinBox;
class QDoubleSpinBox;

class ToolboxAlignMr : public ToolboxBase {
    Q_OBJECT
public:
    explicit ToolboxAlignMr(ToolboxDialog* owner);

    QWidget* getWidget() override { return page; }
    void updateStyle() override;
    void formUpdate(kvl::PanoramaProject* project) override;

    // The box of a control (yaw 1 .. VP-Z 8), its group opened or closed to
    // show it; null for other controls.
    QAbstractSpinBox* focusBox(int control);

    Ui::alignMrWidget ui;

public slots:
    void mrYawEditValueChanged(double value);
    void mrPitchEditValueChanged(double value);
    void mrRollEditValueChanged(double value);
    void valEditValueChanged(double value);
    void displacementBox_toggled(bool open);

private:
    std::array<QDoubleSpinBox*, 8> boxes() const;
    std::array<SliderPopupLabel*, 8> captions() const;
    // Writes one box's value into the selected image.
    void store(QDoubleSpinBox* box);

    QWidget* page = nullptr;
    bool updating = true;
};
