// HotspotPanelLink: what the hotspot tool of a document window and the
// hotspot panel of the tool box offer each other. The panel arms a placement
// on the tool of the window in hotspot mode (armPlacement) and takes it back
// (cancelPlacement); the tool hands the panel a placed bitmap or sprite for
// its last-used list and gives the tool box's hint label its stored text back
// when a placement ends. The main window returns the panel's link through
// DocumentHost::hotspotPanel; a tool announces itself there when it is
// installed and withdraws before it goes. GUI thread only.
#pragma once

#include <cstdint>
#include <string>

namespace kvl {

class HotspotsMouseHandler;
class PanoramaProject;
class hotSpotv3;

class HotspotPanelLink {
public:
    // The tool of a window entering hotspot mode, and that tool going away
    // (mode change, window closed): from then on the panel must not reach it.
    virtual void attachTool(HotspotsMouseHandler* tool) = 0;
    virtual void detachTool(HotspotsMouseHandler* tool) = 0;
    // A bitmap (kind 6) or sprite (kind 14) hotspot was placed: it joins the
    // four last-used graphics ("HotspotsLastUsed1" .. "HotspotsLastUsed4").
    virtual void addLastUsed(hotSpotv3* hotspot) = 0;
    // A pending placement was placed or failed: the tool box's hint label
    // shows its stored text again.
    virtual void restoreHint() = 0;
    // The keyboard focus is in the panel: a focus the view loses to it is
    // the user picking there, not leaving the view.
    virtual bool holdsFocus() const { return false; }

protected:
    ~HotspotPanelLink() = default;
};

} // namespace kvl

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

// A new hotspot of 128 x 128 panorama pixels (at most the whole panorama)
// at panorama pixel (x, y), of the pending kind and file, with the
// remembered fill colour, border colour and opening effect; it is added to
// the project's list and selected, and the request is cleared. Null (and
// the request kept) when nothing is pending or the picture is refused.
kvl::hotSpotv3* placeHotspot(kvl::PanoramaProject& project, PendingHotspot& pending, double x, double y);

// Takes a picture file out of the four last-used graphics, the others
// moving up in their order; an empty name takes nothing out.
void forgetLastUsedPicture(const std::wstring& file);
