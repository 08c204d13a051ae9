/*
 * Takes masks and hotspots from their in-memory form to the stored form, through the project
 * file's bytes and back, then compares the two ends. Each test writes to an output stream, reads
 * the same bytes with a new input stream, and converts the result to the in-memory type again.
 * What the file format has no room for must come back as a default, not as the value that was set.
 */
#include "project/ProjectFileDocument.h"

#include <gtest/gtest.h>

using namespace kvl;

TEST(ProjectFileDocument, MaskThroughTheFileKeepsEveryBit)
{
    // Widths 1, 13 and 1001 are not multiples of 8, so the last byte of a row is only partly used;
    // 8 and 64 fill it exactly.
    for (int32_t width : {1, 8, 13, 64, 1001}) {
        Mask mask;
        mask.set(Mask::newBitmap(width, 7));
        for (int32_t y = 0; y < 7; ++y)
            for (int32_t x = 0; x < width; ++x)
                if ((x * 3 + y) % 5 == 0 || x > width / 2)
                    Mask::setBit(*mask.bitmap, x, y);
        StoredMask stored;
        ASSERT_TRUE(storedMaskOf(mask, stored));
        ProjectOutStream out;
        writeMask(out, &stored);
        ProjectInStream in(out.bytes().data(), out.size());
        StoredMask read;
        bool present = false;
        ASSERT_TRUE(readMask(in, read, present));
        ASSERT_TRUE(present);
        Mask back;
        setMaskFromStored(read, back);
        ASSERT_NE(back.bitmap, nullptr);
        ASSERT_EQ(back.bitmap->width, width);
        ASSERT_EQ(back.bitmap->height, 7);
        for (int32_t y = 0; y < 7; ++y)
            for (int32_t x = 0; x < width; ++x)
                ASSERT_EQ(Mask::bit(*back.bitmap, x, y), Mask::bit(*mask.bitmap, x, y)) << width << " " << x << "," << y;
    }
    Mask none;
    StoredMask untouched;
    // The 3 is a marker: a mask without a bitmap must give false and leave the output as it was.
    untouched.width = 3;
    EXPECT_FALSE(storedMaskOf(none, untouched));
    EXPECT_EQ(untouched.width, 3);
}

TEST(ProjectFileDocument, HotspotsThroughTheFile)
{
    hotSpotv3 outline;
    outline.type = kHotspotFreeOutline;
    outline.x = 0.1;
    outline.w = 0.2;
    outline.text = "Brücke";
    outline.href = "pano2.html";
    outline.target = "myself";
    outline.extra = "not stored";
    outline.colour1 = 0x123456;
    outline.openEffect = 2;
    outline.bitmapPath = L"/bilder/Straße.png";
    outline.outline = new HotspotOutline;
    outline.outline->points = {{0.1, 0.1}, {0.3, 0.1}, {0.3, 0.2}, {0.1, 0.2}};
    hotSpotv3 sprite;
    sprite.type = 14;
    sprite.frameWidth = 64;
    sprite.frameCount = 23;
    sprite.duration = 0.92;
    sprite.mouseOver = true;
    sprite.startFrame = 9;

    ProjectOutStream out;
    writeHotspots(out, {storedHotspotOf(outline), storedHotspotOf(sprite)});
    ProjectInStream in(out.bytes().data(), out.size());
    std::vector<StoredHotspot> read;
    ASSERT_TRUE(readHotspots(in, 46, read));
    ASSERT_EQ(read.size(), 2u);

    hotSpotv3 a, b;
    fillHotspotFromStored(read[0], a);
    fillHotspotFromStored(read[1], b);
    EXPECT_EQ(a.text, "Brücke");
    EXPECT_EQ(a.target, "myself");
    EXPECT_EQ(a.bitmapPath, L"/bilder/Straße.png");
    EXPECT_EQ(a.openEffect, 2);
    // Doubles pass through the file as their eight raw bytes, so an exact comparison holds even
    // for 0.1.
    EXPECT_EQ(a.x, 0.1);
    ASSERT_NE(a.outline, nullptr);
    ASSERT_EQ(a.outline->count(), 4);
    EXPECT_EQ(a.outline->points[2].x, 0.3);
    // The block holds neither shape colours nor extra.
    EXPECT_EQ(a.colour1, 0xFFA040);
    EXPECT_EQ(a.colour2, 0xFFFF00);
    EXPECT_TRUE(a.extra.empty());
    EXPECT_EQ(b.outline, nullptr);
    EXPECT_EQ(b.frameCount, 23);
    EXPECT_EQ(b.duration, 0.92);
    EXPECT_TRUE(b.mouseOver);
    EXPECT_EQ(b.startFrame, 9);
    // The outline read back is a separate object, so both need their own delete.
    delete outline.outline;
    delete a.outline;
}
