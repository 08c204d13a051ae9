// ToolboxAlign: the tool-box panel of image alignment in a single-row
// panorama or a document: which overlap is edited ("Bild s+1 und s+2:") and
// the right image's placement against the left one, as its horizontal
// overlap and vertical offset in preview pixels. Typing a value moves the
// image at once; the alignment tool drags the same two values and the tool
// box's FormUpdate brings the boxes up to date. GUI thread only; a missing
// window or image leaves everything as it was.
#pragma once

#include "toolbox/ToolboxBase.h"

#include "ui_ToolboxAlign.h"

class QSpinBox;

class ToolboxAlign : public ToolboxBase {
    Q_OBJECT
public:
    explicit ToolboxAlign(ToolboxDialog* owner);

    QWidget* getWidget() override { return page; }
    void formUpdate(kvl::PanoramaProject* project) override;

    QSpinBox* xBox() const { return ui.ovXEdit; }
    QSpinBox* yBox() const { return ui.ovYEdit; }

public slots:
    void ovXEditValueChanged(int value);
    void ovYEditValueChanged(int value);

private:
    void store(bool horizontal, int value);

    QWidget* page = nullptr;
    Ui::alignWidget ui;
    bool updating = false;
};
