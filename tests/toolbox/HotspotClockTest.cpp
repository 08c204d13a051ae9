// The animation clock of sprite hotspots, stepped with its own time: frames
// follow the rest frame, the first tick only records the time, iteration
// limits and start delays hold, mouse-over animations play under the
// pointer, finish their cycle when it leaves and play once on request, and
// late ticks advance several frames. The sprites are the program's own
// built-in sheets, so each frame is a picture of its own.
#include "project/Hotspots.h"
#include "project/InputImage.h"
#include "toolbox/HotspotClock.h"

#include <QGuiApplication>

#include <gtest/gtest.h>

#include <vector>

using namespace kvl;

namespace {

const wchar_t* const kCircles = L":/anims/BMPS/animations/1x/circles.png"; // 23 frames, 0.92 s, rest 0
const wchar_t* const kRings = L":/anims/BMPS/animations/1x/rings.png";     // 32 frames, 1.28 s, rest 9

class HotspotClock : public ::testing::Test {
protected:
    hotSpotv3* sprite(const wchar_t* sheet)
    {
        hotSpotv3* s = Hotspots::createHotspot(0.5, 0.5, 0.1, 0.1, hsSprite, 0, 0, 0, sheet);
        EXPECT_NE(s, nullptr);
        if (!s) return nullptr;
        list.addHotspot(s);
        restartSprite(s);
        return s;
    }
    // The list index of the frame the sprite shows.
    static int shown(const hotSpotv3* s)
    {
        for (size_t i = 0; i < s->frames.size(); ++i)
            if (s->picture->image == s->frames[i]) return int(i);
        return -1;
    }
    // Ticks every 40 ms from now until `until` (ms); returns the number of
    // ticks that reported a change.
    int run(int64_t until, const hotSpotv3* hover = nullptr)
    {
        int changes = 0;
        while (now < until) {
            now += 40;
            changes += advanceSprites(&list, hover, now);
        }
        return changes;
    }

    Hotspots list;
    int64_t now = 100000;
};

TEST_F(HotspotClock, TheFirstTickOnlyRecordsTheTime)
{
    hotSpotv3* s = sprite(kCircles);
    ASSERT_TRUE(s);
    s->delayLeft = -1.0; // no waiting: only the missing tick holds it back
    EXPECT_EQ(list.toolValue, -1);
    EXPECT_FALSE(advanceSprites(&list, nullptr, now));
    EXPECT_EQ(list.toolValue, now);
    EXPECT_EQ(s->currentFrame, 0);
    EXPECT_DOUBLE_EQ(s->elapsed, 0.0);
    // The next tick measures from the recorded time.
    EXPECT_TRUE(advanceSprites(&list, nullptr, now + 80));
    EXPECT_EQ(s->currentFrame, 2);
}

TEST_F(HotspotClock, FramesRunFromTheRestFrameAround)
{
    hotSpotv3* s = sprite(kRings);
    ASSERT_TRUE(s);
    ASSERT_EQ(s->frameCount, 32);
    EXPECT_EQ(shown(s), 9);
    advanceSprites(&list, nullptr, now); // records the time
    s->delayLeft = -1.0;
    std::vector<int> seen;
    // One frame time (40 ms at 25 fps) per tick: one frame per tick.
    for (int k = 0; k < 32; ++k) {
        now += 40;
        advanceSprites(&list, nullptr, now);
        seen.push_back(shown(s));
    }
    std::vector<int> expected;
    for (int k = 1; k <= 32; ++k) expected.push_back((9 + k) % 32);
    EXPECT_EQ(seen, expected);
}

TEST_F(HotspotClock, AnIterationLimitEndsAtTheRestFrame)
{
    hotSpotv3* s = sprite(kCircles);
    ASSERT_TRUE(s);
    s->cycleCount = 2;
    restartSprite(s);
    advanceSprites(&list, nullptr, now);
    const int64_t start = now;
    // Two cycles of 0.92 s, plus the tick that ends the delay of 0.
    run(start + 1800);
    EXPECT_LT(s->cyclesDone, 2);
    EXPECT_NE(s->currentFrame, 0);
    run(start + 1920);
    EXPECT_EQ(s->cyclesDone, 2);
    EXPECT_EQ(s->currentFrame, 0);
    EXPECT_EQ(shown(s), 0);
    // It stays there: nothing changes any more.
    EXPECT_EQ(run(start + 5000), 0);
    EXPECT_EQ(shown(s), 0);
    EXPECT_EQ(s->cyclesDone, 2);
}

TEST_F(HotspotClock, AStartDelayHoldsTheFirstFrameChange)
{
    hotSpotv3* s = sprite(kCircles);
    ASSERT_TRUE(s);
    s->delay = 1.5;
    restartSprite(s);
    advanceSprites(&list, nullptr, now);
    const int64_t start = now;
    int64_t firstChange = -1;
    while (firstChange < 0 && now < start + 5000) {
        now += 40;
        if (advanceSprites(&list, nullptr, now)) firstChange = now - start;
    }
    // The delay, one frame time (40 ms), and the tick that takes the
    // countdown below zero.
    EXPECT_GE(firstChange, 1500 + 40);
    EXPECT_LE(firstChange, 1500 + 40 + 80);
}

TEST_F(HotspotClock, ALateTickAdvancesSeveralFrames)
{
    hotSpotv3* s = sprite(kRings);
    ASSERT_TRUE(s);
    advanceSprites(&list, nullptr, now);
    s->delayLeft = -1.0;
    now += 40;
    advanceSprites(&list, nullptr, now);
    ASSERT_EQ(s->currentFrame, 1);
    now += 1000;
    EXPECT_TRUE(advanceSprites(&list, nullptr, now));
    EXPECT_EQ(s->currentFrame, 26);
    EXPECT_EQ(shown(s), (9 + 26) % 32);
    EXPECT_NEAR(s->elapsed, 0.0, 1e-9);
    // One more second passes the last frame: the cycle ends, counted.
    now += 1000;
    EXPECT_TRUE(advanceSprites(&list, nullptr, now));
    EXPECT_EQ(s->cyclesDone, 1);
    EXPECT_EQ(s->currentFrame, (26 + 25) % 32);
}

TEST_F(HotspotClock, AMouseOverAnimationRestsUntilAskedOrPointedAt)
{
    hotSpotv3* s = sprite(kCircles);
    ASSERT_TRUE(s);
    s->mouseOver = true;
    s->delay = 1.0; // ignored by mouse-over animations
    restartSprite(s);
    advanceSprites(&list, nullptr, now);
    EXPECT_EQ(run(now + 3000), 0);
    EXPECT_EQ(shown(s), 0);

    // Play once: one cycle without the pointer, then rest; no cycles count.
    s->currentFrame = 1;
    const int changes = run(now + 3000);
    EXPECT_EQ(changes, 23 - 1);
    EXPECT_EQ(s->currentFrame, 0);
    EXPECT_EQ(shown(s), 0);
    EXPECT_EQ(s->cyclesDone, 0);
}

TEST_F(HotspotClock, AMouseOverAnimationFinishesItsCycleWhenThePointerLeaves)
{
    hotSpotv3* s = sprite(kCircles);
    ASSERT_TRUE(s);
    s->mouseOver = true;
    restartSprite(s);
    advanceSprites(&list, s, now);
    // Under the pointer it plays at once.
    run(now + 400, s);
    const int reached = s->currentFrame;
    EXPECT_GT(reached, 5);
    // The pointer leaves: the rest of the cycle, then the rest frame.
    EXPECT_EQ(run(now + 3000, nullptr), 23 - reached);
    EXPECT_EQ(s->currentFrame, 0);
    EXPECT_EQ(shown(s), 0);
}

TEST_F(HotspotClock, ARegularAnimationUnderThePointerShowsItsRestFrameAtEachCycleEnd)
{
    hotSpotv3* s = sprite(kCircles);
    ASSERT_TRUE(s);
    advanceSprites(&list, s, now);
    s->delayLeft = -1.0;
    int rests = 0;
    for (int k = 0; k < 60; ++k) {
        now += 40;
        advanceSprites(&list, s, now);
        rests += s->currentFrame == 0;
    }
    // 60 ticks of one frame each: the rest frame after 23 steps, twice.
    EXPECT_EQ(rests, 2);
    EXPECT_EQ(s->cyclesDone, 2);
}

TEST_F(HotspotClock, OnlySpritesWithFramesMove)
{
    hotSpotv3* s = sprite(kCircles);
    ASSERT_TRUE(s);
    auto* bitmap = Hotspots::createHotspot(0.2, 0.2, 0.1, 0.1, hsBitmap, 0, 0, 0,
                                           L":/hotspots/BMPS/hotspots/1x/marker_red.png");
    ASSERT_NE(bitmap, nullptr);
    list.addHotspot(bitmap);
    InputImage* picture = bitmap->picture;
    PanoImage* image = picture->image;
    s->frameTime = 0.0; // a sprite whose rate was never set
    advanceSprites(&list, nullptr, now);
    EXPECT_EQ(run(now + 2000), 0);
    EXPECT_EQ(bitmap->picture, picture);
    EXPECT_EQ(bitmap->picture->image, image);
}

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
