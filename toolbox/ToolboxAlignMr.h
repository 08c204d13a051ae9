// ToolboxAlignMr: the tool-box panel of image alignment in a multi-row
// project: the selected image's place in the arrangement, its yaw, pitch
// and roll and, in a collapsible group, its five viewpoint values, each a
// spin box with a link caption that pops up a slider. The values live in
// the image's projection record: yaw, pitch and roll go in a moment after
// the last edit, the viewpoint values at once; the order comes from the
// window's MultiRowArrangement. Only a multi-row project is edited. GUI
// thread only; without an active window nothing happens.
#pragma once

#include "toolbox/ToolboxBase.h"

#include "ui_ToolboxAlignMr.h"

#include <QPointer>

#include <array>

class QAbstractSpinBox;
class QDoubleSpinBox;
class QTimer;
class MDIChildWin;

namespace kvl {
class InputImage;
}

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
    // Yaw, pitch and roll go into the image this long after the last edit,
    // so that typing or a pop-up slider's run moves the image once.
    static constexpr int kUpdateDelayMs = 700;
    // The panel's fixed height with the viewpoint group open and closed.
    static constexpr int kOpenHeight = 418;
    static constexpr int kClosedHeight = 216;
    QTimer* intTimer = nullptr;

public slots:
    void mrYawEditValueChanged(double value);
    void mrPitchEditValueChanged(double value);
    void mrRollEditValueChanged(double value);
    void valEditValueChanged(double value);
    // Stores the yaw, pitch and roll edited since the timer started.
    void intTimerUpdate();
    void displacementBox_toggled(bool open);

private:
    std::array<QDoubleSpinBox*, 8> boxes() const;
    std::array<SliderPopupLabel*, 8> captions() const;
    // Starts (again) the delay for yaw, pitch or roll (0, 1, 2).
    void angleEdited(int which);
    // The image the pending edits belong to; null when it is gone.
    kvl::InputImage* pendingImage() const;
    void refresh(MDIChildWin* window, int image);

    QWidget* page = nullptr;
    bool updating = true;
    // The edits the timer will store: which of yaw, pitch and roll were
    // edited, for which window and image.
    std::array<bool, 3> anglesEdited{};
    QPointer<MDIChildWin> pendingWindow;
    int pendingIndex = -1;
};
