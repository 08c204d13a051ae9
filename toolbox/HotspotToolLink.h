// HotspotToolLink: joins the hotspot panel of the tool box and the hotspot
// tools of the document windows. Each window in hotspot mode has a tool of
// its own; the panel arms the one of the active window, and a tool's placed
// pictures and finished placements come back to the panel. It outlives both
// sides: a tool withdraws when it goes, the panel when the tool box goes.
#pragma once

#include "docview/HotspotPanelLink.h"
#include "toolbox/HotspotPlacement.h"

#include <vector>

class ToolboxHotspots;

class HotspotToolLink : public kvl::HotspotPanelLink, public HotspotPlacement {
public:
    void setPanel(ToolboxHotspots* panel) { panel_ = panel; }

    void attachTool(kvl::HotspotsMouseHandler* tool) override;
    void detachTool(kvl::HotspotsMouseHandler* tool) override;
    void addLastUsed(kvl::hotSpotv3* hotspot) override;
    void restoreHint() override;
    bool holdsFocus() const override;
    PendingHotspot* pending(MDIChildWin* window) override;

private:
    ToolboxHotspots* panel_ = nullptr;
    std::vector<kvl::HotspotsMouseHandler*> tools_;
};
