// HotspotClock: the clock that plays animated (sprite) hotspots in the editor
// while the hotspot panel is open. Each tick advances every sprite of one
// hotspot list by the time passed since the list's last tick, honouring the
// frame rate, the start delay, the iteration limit and the mouse-over rule,
// and points each sprite's picture at the frame it shows now. Drawing is the
// view's business: a tick only reports whether anything changed. The time
// source is injected so that tests can step it. GUI thread only; a list
// without sprites is left alone, nothing fails.
#pragma once

#include <cstdint>
#include <functional>

namespace kvl {
class Hotspots;
class hotSpotv3;
}

// Milliseconds of a monotonic clock; only differences matter.
using HotspotTimeSource = std::function<int64_t()>;
int64_t steadyMilliseconds();

// Puts a sprite back to the start of its animation: no cycles played,
// position 0, nothing gathered, the start delay counting again. The frame
// shown is left to the next tick.
void restartSprite(kvl::hotSpotv3* sprite);

// One tick at time now (milliseconds) over list; hover is the hotspot under
// the pointer (null when none). The list's toolValue holds the previous
// tick; a negative one means none yet, and then this tick only records the
// time. Returns true when some sprite changed its frame (one repaint).
bool advanceSprites(kvl::Hotspots* list, const kvl::hotSpotv3* hover, int64_t now);
