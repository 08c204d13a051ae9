// ToolboxBlend: the tool-box panel of blend editing in a single-row
// panorama. For the selected overlap it shows the blend band (the columns of
// the overlap strip in which the two photos are blended) as a width and a
// position in percent, and the blend method of all overlaps. A slider change
// is written into the overlap at once; the strip is blended again only when
// the sliders have rested for 400 ms, or at once when the change must take
// effect (hide, another overlap, Ready). GUI thread only; a missing window,
// document or overlap makes every operation do nothing.
#pragma once

#include "toolbox/ToolboxBase.h"

#include "ui_ToolboxBlend.h"

class QTimer;

namespace kvl::singlerow {
class Overlap;
}

class ToolboxBlend : public ToolboxBase {
    Q_OBJECT
public:
    // The rest after the last slider move before the strip is blended again.
    static constexpr int kReblendDelayMs = 400;

    explicit ToolboxBlend(ToolboxDialog* owner);
    ~ToolboxBlend() override;

    QWidget* getWidget() override { return page; }
    void formUpdate(kvl::PanoramaProject* project) override;
    void onHide() override { flushPendingBlend(); }
    void readyClicked() override { flushPendingBlend(); }
    void setOverlap(int, bool) override { flushPendingBlend(); }

    Ui::blendWidget ui;
    QTimer* blendTimer = nullptr;

public slots:
    void blendMultibandBoxIndexChanged(int index);
    void blendWidthBarValueChanged(int value);
    void blendPosBarValueChanged(int value);
    void blendTimerUpdate();

private:
    kvl::singlerow::Overlap* currentOverlap(MDIChildWin* window) const;
    void flushPendingBlend();
    void storeBand(kvl::singlerow::Overlap* overlap, int width, int position);
    void showMethod(bool adaptive);

    QWidget* page = nullptr;
    bool updating = false;
};
