// HotspotPlacement: what the hotspot panel needs of the view's hotspot mouse
// tool to place a new hotspot in two steps. The panel arms the tool (a
// pending-placement request with a kind and a graphic file); the tool's next
// left click in the view places it with placeHotspot. HotspotToolLink
// implements it for the program; without one the panel finds no hotspot
// tool and arms nothing. GUI thread only.
#pragma once

#include "docview/HotspotPanelLink.h"

class MDIChildWin;

class HotspotPlacement {
public:
    // The pending request of the window's mouse tool when that tool is the
    // hotspot tool; null otherwise.
    virtual PendingHotspot* pending(MDIChildWin* window) = 0;

protected:
    ~HotspotPlacement() = default;
};

