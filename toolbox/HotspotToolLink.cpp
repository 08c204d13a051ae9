#include "toolbox/HotspotToolLink.h"

#include "docview/HotspotsMouseHandler.h"
#include "docview/MDIChildWin.h"
#include "toolbox/ToolboxDialog.h"
#include "toolbox/ToolboxHotspots.h"

#include <QApplication>
#include <QLabel>

#include <algorithm>

using namespace kvl;

void HotspotToolLink::attachTool(HotspotsMouseHandler* tool)
{
    if (tool && std::find(tools_.begin(), tools_.end(), tool) == tools_.end()) tools_.push_back(tool);
}

void HotspotToolLink::detachTool(HotspotsMouseHandler* tool)
{
    tools_.erase(std::remove(tools_.begin(), tools_.end(), tool), tools_.end());
}

void HotspotToolLink::addLastUsed(hotSpotv3* hotspot) { ToolboxHotspots::addLastUsed(hotspot); }

void HotspotToolLink::restoreHint()
{
    if (panel_) panel_->restoreHint();
}

bool HotspotToolLink::holdsFocus() const
{
    const QWidget* focus = QApplication::focusWidget();
    return panel_ && focus && focus->window() == panel_->toolbox;
}

PendingHotspot* HotspotToolLink::pending(MDIChildWin* window)
{
    // Only the tool the window is using right now: a window that left
    // hotspot mode has deleted its tool, which has withdrawn already.
    for (HotspotsMouseHandler* tool : tools_)
        if (window && tool->window == window && window->tool == tool) return &tool->placing;
    return nullptr;
}
