// What the main window and the host table need of the panorama-import
// dialog while it exists: its window, its update and the repaint of its
// horizon editor. The dialog implements it and registers itself with the
// main window (ZentrelQT::panoImportDialog). GUI thread only.
#pragma once

class QWidget;

class PanoImportView {
public:
    virtual ~PanoImportView() = default;

    virtual QWidget* window() = 0;
    virtual void formUpdate() = 0;
    virtual void repaintHorizonEdit() = 0;
};
