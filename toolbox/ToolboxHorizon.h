// ToolboxHorizon: the tool-box page of straightening the horizon of an
// imported panorama. Beside the straighten mouse tool it offers quarter and
// half turns of the panorama, taking the pose stored in the panorama's own
// XMP metadata (GPano pitch and roll) until the straightening has been
// applied, and a switch that lets the mouse tool shift the panorama only
// sideways. GUI thread only; without an active document window the turns
// and the metadata pose do nothing; nothing reports an error.
#pragma once

#include "toolbox/ToolboxBase.h"

#include "ui_ToolboxHorizon.h"

#include <string>

namespace kvl {
class PanoramaBase;
}

class ToolboxHorizon : public ToolboxBase {
    Q_OBJECT
public:
    explicit ToolboxHorizon(ToolboxDialog* owner);

    QWidget* getWidget() override { return page; }
    void formUpdate(kvl::PanoramaProject* project) override;
    void onShow() override;

    // The GPano pitch and roll of the panorama's XMP packet; false when
    // the document is no imported panorama or the packet lacks either.
    static bool metadataPose(kvl::PanoramaBase* document, double& pitch, double& roll);

    Ui::horizonWidget ui;

public slots:
    void horMoveHorizontallyBoxClicked();
    void horRot90ItemClicked() { turn(90); }
    void horRot180ItemClicked() { turn(180); }
    void horRot270ItemClicked() { turn(270); }
    void horRotAutoItemClicked();
    void horMetadataItemClicked();

private:
    // Turns the panorama by k degrees clockwise (90, 180, 270).
    void turn(int k);
    // The renderer told, the canvas repainted, the overview refreshed.
    void refreshView();

    QWidget* page = nullptr;
};
