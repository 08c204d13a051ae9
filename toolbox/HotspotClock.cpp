#include "toolbox/HotspotClock.h"

#include "project/Hotspots.h"
#include "project/InputImage.h"

#include <chrono>
#include <cmath>

using namespace kvl;

namespace {

// Points the sprite's picture at frame k of its cycle (k = 0: the rest frame).
void showFrame(hotSpotv3* s)
{
    if (!s->picture || s->frames.empty() || s->frameCount <= 0) return;
    const int64_t k = (int64_t(s->startFrame) + s->currentFrame) % s->frameCount;
    s->picture->image = s->frames[size_t(k < 0 ? k + s->frameCount : k) % s->frames.size()];
}

// Advances one sprite by dt seconds; true when its frame changed.
bool step(hotSpotv3* s, bool underPointer, double dt)
{
    if (s->type != hsSprite || s->frames.empty() || s->frameCount <= 0 || !(s->frameTime > 0.0)) return false;
    // A regular animation that has played its cycles rests until restarted.
    if (s->cycleCount > 0 && s->cyclesDone >= s->cycleCount && !s->mouseOver) return false;
    // A mouse-over animation at rest waits for the pointer (or a play-once).
    if (s->mouseOver && !underPointer && s->currentFrame == 0) return false;
    if (!s->mouseOver && s->delayLeft >= 0.0) {
        s->delayLeft -= dt;
        showFrame(s);
        return false;
    }
    s->elapsed += dt;
    if (s->elapsed < s->frameTime) {
        showFrame(s);
        return false;
    }
    const int64_t n = int64_t(std::floor(s->elapsed / s->frameTime));
    const int64_t target = s->currentFrame + n;
    if (target >= s->frameCount) {
        if (!s->mouseOver) ++s->cyclesDone;
        const bool before = s->currentFrame > 0;
        const bool finished = s->cycleCount > 0 && s->cyclesDone >= s->cycleCount && !s->mouseOver;
        const bool stop = finished || (underPointer && (!s->mouseOver || before)) ||
                          (!underPointer && s->mouseOver && before);
        if (stop) {
            // The time gathered stays: the next step goes on from the rest
            // frame by all of it.
            s->currentFrame = 0;
            showFrame(s);
            return true;
        }
    }
    s->currentFrame = int32_t(target % s->frameCount);
    s->elapsed -= double(n) * s->frameTime;
    showFrame(s);
    return true;
}

} // namespace

int64_t steadyMilliseconds()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

void restartSprite(hotSpotv3* s)
{
    if (!s) return;
    s->cyclesDone = 0;
    s->currentFrame = 0;
    s->elapsed = 0.0;
    s->delayLeft = s->delay;
}

bool advanceSprites(Hotspots* list, const hotSpotv3* hover, int64_t now)
{
    if (!list) return false;
    if (list->toolValue < 0 || list->list.empty()) {
        list->toolValue = now;
        return false;
    }
    const double dt = double(now - list->toolValue) * 0.001;
    bool changed = false;
    const size_t count = list->list.size();
    for (size_t i = 0; i < count; ++i)
        if (hotSpotv3* s = list->list[i]) changed |= step(s, s == hover, dt);
    list->toolValue = now;
    return changed;
}
