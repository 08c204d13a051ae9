// MainToolboxHost: the main window's side of the tool box: the active
// document window of its MDI area, the main window's controls, the
// progress facade as the busy indicator and the screen scaling. Built with
// the tool box by the program's wiring; it lives as long as the main window.
// GUI thread only.
#pragma once

#include "toolbox/ToolboxWindowHost.h"

class ZentrelQT;

class MainToolboxHost : public ToolboxWindowHost {
public:
    explicit MainToolboxHost(ZentrelQT& main);
    ~MainToolboxHost() override;

    MDIChildWin* activeWindow() override;
    // No document of this program has the multi-row kind.
    MultiRowArrangement* arrangement(MDIChildWin*) override { return nullptr; }
    QWidget* mainWindow() override;
    void disableAll() override;
    void enableAll() override;
    void updateControls() override;
    void showBusy() override;
    void closeBusy() override;
    void scaleForScreen(QWidget* widget) override;
    void stitchPartial() override;
    void renderPanorama() override;
    void formatLimitNotice() override;
    std::wstring nameFromSource(kvl::PanoramaBase& panorama) override;

private:
    ZentrelQT& main;
};
