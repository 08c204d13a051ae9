// HotspotPlacement: what the hotspot panel needs of the view's hotspot mouse
// tool to place a new hotspot in two steps. The panel arms the tool (a
// pending-placement request with a kind and a graphic file); the tool's next
// left click in the view places it with placeHotspot. The mouse tool side
// implements HotspotPlacement and is set on the panel by the program's
// wiring; until then the panel finds no hotspot tool and arms nothing.
// GUI thread only; placeHotspot reports failure with null (the project
// model has told the user why).
#pragma once

#include <cstdint>
#include <string>

class MDIChildWin;

namespace kvl {
class PanoramaProject;
class hotSpotv3;
}

// What the next click in the view creates.
struct PendingHotspot {
    // 1 after one of the panel's new-hotspot buttons was pressed: the next
    // menu choice arms a new hotspot instead of changing the selected one.
    int32_t request = 0;
    // The kind to place (kvl::tHotspotType); -1: nothing to place.
    int32_t kind = -1;
    // Its graphic file; empty: the file dialog comes when it is placed.
    std::wstring file;

    void arm()
    {
        request = 1;
        kind = -1;
        file.clear();
    }
    void disarm()
    {
        kind = -1;
        file.clear();
    }
};

class HotspotPlacement {
public:
    // The pending request of the window's mouse tool when that tool is the
    // hotspot tool; null otherwise.
    virtual PendingHotspot* pending(MDIChildWin* window) = 0;

protected:
    ~HotspotPlacement() = default;
};

// A new hotspot of 128 x 128 panorama pixels (at most the whole panorama)
// centred at panorama pixel (x, y), of the pending kind and file, with the
// remembered fill colour, border colour and opening effect; it is added to
// the project's list and selected, and the request is cleared. Null (and
// the request kept) when nothing is pending or the picture is refused.
kvl::hotSpotv3* placeHotspot(kvl::PanoramaProject& project, PendingHotspot& pending, double x, double y);
