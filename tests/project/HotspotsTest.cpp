/*
 * Checks how hotspots are created, cut into animation frames, copied, replaced, measured, moved,
 * hit and placed in a panorama. The fixture resets the global host callbacks around each test and
 * records error messages. Many test pictures store their own coordinates as pixel values, so a
 * frame or a copy shows which part of the source it came from. A heap hotspot passed to addHotspot
 * is freed by its list, while the tests delete the outlines of stack hotspots themselves. For
 * embedded pictures the path is longer: getOrientation3D turns a position into a projection, and
 * the renderer's mapper turns that back into a panorama pixel for comparison.
 */
#include "project/Hotspots.h"

#include "core/HostInterface.h"
#include "core/MappingTransform.h"
#include "core/PanoImage.h"
#include "imageio/ImageFormats.h"
#include "project/InputImage.h"
#include "render/Mapper.h"
#include "support/TempDir.h"

#include <QImage>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>

using namespace kvl;

namespace {

constexpr double kPi = 3.141592653589793;

// Kept outside the fixture because the recorder is a free function without an object to store its
// results in; SetUp clears both before each test.
std::wstring lastError;
int errorCalls = 0;
int recordError(const wchar_t* text, const wchar_t*)
{
    lastError = text;
    ++errorCalls;
    return kAnswerOk;
}

class HotspotsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The reset comes before the recorder is installed, so that it cannot replace the recorder
        // again.
        resetPanoInterface();
        panoInterface.messageBoxError = recordError;
        lastError.clear();
        errorCalls = 0;
    }
    // Some tests install their own callbacks and do not restore them, so the cleanup here keeps
    // them from leaking into the next test.
    void TearDown() override { resetPanoInterface(); }
};

// A picture of w x h whose pixel (x, y) holds (x, y, frame number) in B, G, R.
PanoImage* pattern(int w, int h)
{
    // The caller takes ownership of the new picture, normally by wrapping it in a picture record.
    auto* p = new PanoImage(w, h, pxBGRA8);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t* px = p->rows[y] + x * 4;
            // Alpha is stored inverted, so 0 is fully opaque. The coordinates are cut to one byte,
            // which keeps them exact up to 255; pictures compared by coordinate must stay within
            // that.
            px[0] = uint8_t(x), px[1] = uint8_t(y), px[2] = 0, px[3] = 0;
        }
    return p;
}

// The position is a fraction of the panorama and marks the picture's centre, whereas w and h are
// the picture's size in pixels. The result belongs to the caller until a list takes it.
hotSpotv3* pictureHotspot(double x, double y, int w, int h)
{
    auto* hs = new hotSpotv3;
    hs->type = hs->originalType = hsBitmap;
    hs->x = x;
    hs->y = y;
    hs->picture = Hotspots::pictureRecord(pattern(w, h));
    return hs;
}

TEST_F(HotspotsTest, ConstructionFillsShapeTablesAndSpriteSheets)
{
    // The shape and animation tables are static, but constructing an object is what fills them, so
    // this has to come before the lookups.
    Hotspots h;
    // Entry 3 is the arrow's tip. Shapes live in a unit square with y growing downwards, so up
    // means y = 0 and down means y = 1.
    EXPECT_DOUBLE_EQ(Hotspots::ArrowUpPoly[3].x, 0.5);
    EXPECT_DOUBLE_EQ(Hotspots::ArrowUpPoly[3].y, 0.0);
    EXPECT_DOUBLE_EQ(Hotspots::ArrowLeftPoly[3].x, 0.0);
    EXPECT_DOUBLE_EQ(Hotspots::ArrowDownPoly[3].y, 1.0);
    EXPECT_DOUBLE_EQ(Hotspots::ArrowRightPoly[3].x, 1.0);
    // The circle touches the right edge at point 0, the bottom at 16 and the left at 32, so a full
    // turn takes 64 steps. Point 32 needs a tolerance because the sine and cosine are rounded.
    EXPECT_DOUBLE_EQ(Hotspots::CirclePoly[0].x, 1.0);
    EXPECT_DOUBLE_EQ(Hotspots::CirclePoly[16].y, 1.0);
    EXPECT_NEAR(Hotspots::CirclePoly[32].x, 0.0, 1e-12);
    ASSERT_EQ(Hotspots::animProperties.size(), 10u);
    // Using at() makes a missing name throw; operator[] would insert an empty entry and change the
    // shared table.
    const spriteSheetProperties& rings = Hotspots::animProperties.at(L":/anims/BMPS/animations/2x/rings_2x.png");
    EXPECT_EQ(rings.frameWidth, 128);
    EXPECT_EQ(rings.startFrame, 9);
    EXPECT_EQ(rings.frameCount, 32);
    EXPECT_DOUBLE_EQ(rings.duration, 1.28);
    EXPECT_EQ(Hotspots::animProperties.at(L":/anims/BMPS/animations/1x/perspectiveArrow.png").frameHeight, 42);
    EXPECT_EQ(h.current, nullptr);
    EXPECT_EQ(h.toolValue, -1);
}

TEST_F(HotspotsTest, ShapeAndOutlineKindsAreNotCreated)
{
    for (int type = 0; type <= 5; ++type) EXPECT_EQ(Hotspots::createHotspot(0.1, 0.2, 0.1, 0.1, type, 0, 0, 0, L""), nullptr);
}

TEST_F(HotspotsTest, LensFlaresCarryTheIconInBgraWithInvertedAlpha)
{
    Hotspots list;
    for (int type = hsLensFlareFirst; type <= hsLensFlareLast; ++type) {
        hotSpotv3* hs = Hotspots::createHotspot(0.25, 0.5, 0.1, 0.1, type, 0x112233, 0x445566, 2, L"");
        ASSERT_NE(hs, nullptr);
        ASSERT_NE(hs->picture, nullptr);
        PanoImage* img = hs->picture->image;
        ASSERT_NE(img, nullptr);
        EXPECT_EQ(img->width, 64);
        EXPECT_EQ(img->pixelType, pxBGRA8);
        // First, a middle and last pixel of the 64 x 64 icon; a row or stride mistake would shift
        // the later two even if the first were right.
        for (int k : {0, 31 * 64 + 31, 64 * 64 - 1}) {
            // The embedded icon is stored as R, G, B, A, so red and blue change places on the way
            // to the BGRA picture and alpha becomes 255 minus its value.
            const uint8_t* src = g_image.pixels + k * 4;
            const uint8_t* dst = img->rows[k / 64] + (k % 64) * 4;
            EXPECT_EQ(dst[0], src[2]);
            EXPECT_EQ(dst[1], src[1]);
            EXPECT_EQ(dst[2], src[0]);
            EXPECT_EQ(dst[3], 255 - src[3]);
        }
        EXPECT_EQ(hs->type, type);
        EXPECT_EQ(hs->originalType, type);
        EXPECT_FLOAT_EQ(hs->embeddedWidth, 0.1f);
        EXPECT_EQ(hs->colour2, 0x445566);
        EXPECT_EQ(hs->openEffect, 2);
        EXPECT_EQ(hs->picture->optimizeMask, 7);
        EXPECT_DOUBLE_EQ(hs->picture->metadata.dpi, 72.0);
        // The list takes each hotspot over and frees it at the end of the test, pictures included.
        list.addHotspot(hs);
    }
    EXPECT_EQ(list.list.size(), 7u);
}

TEST_F(HotspotsTest, DeclinedFileChoiceCreatesNothing)
{
    // Returning 0 plays a user who cancels the file dialog. That is no failure, so no error
    // message may appear either.
    panoInterface.getHotspotBitmapFilename = [](wchar_t*) { return 0; };
    EXPECT_EQ(Hotspots::createHotspot(0, 0, 0, 0, hsBitmap, 0, 0, 0, L""), nullptr);
    EXPECT_EQ(errorCalls, 0);
}

TEST_F(HotspotsTest, ResourcePicturesAreBgraWithInvertedAlpha)
{
    testsupport::TempDir dir;
    QImage img(3, 2, QImage::Format_ARGB32);
    // Clears the new image, whose pixels are otherwise undefined, to fully transparent; this is
    // what the check on the second row relies on.
    img.fill(0);
    // ARGB32 is not premultiplied and PNG is lossless, so the colour survives an alpha of 200
    // exactly. The stored alpha is then 255 - 200 = 55.
    img.setPixel(1, 0, qRgba(10, 20, 30, 200));
    const std::string path = dir.file("pic.png");
    ASSERT_TRUE(img.save(QString::fromStdString(path)));
    PanoImage* p = Hotspots::loadPanoImageFromResource(std::wstring(path.begin(), path.end()));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->width, 3);
    // Four bytes further on is pixel 1 of the row, the one painted above.
    const uint8_t* px = p->rows[0] + 4;
    EXPECT_EQ(px[0], 30);
    EXPECT_EQ(px[1], 20);
    EXPECT_EQ(px[2], 10);
    EXPECT_EQ(px[3], 55);
    EXPECT_EQ(p->rows[1][3], 255); // transparent: no data
    delete p;
    EXPECT_EQ(Hotspots::loadPanoImageFromResource(L":/no/such/picture.png"), nullptr);
}

TEST_F(HotspotsTest, SpriteSheetsAreCutRowByRow)
{
    struct Case {
        // The last case has 25 / 10 = 2 whole columns and leaves the remaining 5 pixels unused,
        // while its height of 9 still yields one row of frames that are only 9 high.
        int sheetW, sheetH, frameW, frameH, frameCount, startFrame;
        int expectFrames;
    } cases[] = {
        {40, 20, 10, 10, 8, 0, 8},  // 4 x 2 frames, all used
        {40, 20, 10, 10, 5, 7, 5},  // fewer asked than fit
        {40, 20, 10, 10, 12, 3, 8}, // the sheet runs out: frameCount lowered
        {25, 9, 10, 10, 3, 1, 2},   // one short row, columns by integer division
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frameCount);
        auto* hs = new hotSpotv3;
        hs->type = hsSprite;
        hs->picture = Hotspots::pictureRecord(pattern(c.sheetW, c.sheetH));
        hs->frameWidth = c.frameW;
        hs->frameHeight = c.frameH;
        hs->frameCount = c.frameCount;
        hs->startFrame = c.startFrame;
        hs->duration = 2.0;
        hs->delay = 0.5;
        Hotspots::initSpriteSheet(hs);
        ASSERT_NE(hs->sheet, nullptr);
        EXPECT_EQ(int(hs->frames.size()), c.expectFrames);
        EXPECT_EQ(hs->frameCount, c.expectFrames);
        // The frame time divides by the count that was asked for, not by the lowered one: the
        // third case runs at 2 / 12 seconds a frame although only 8 frames exist.
        EXPECT_DOUBLE_EQ(hs->frameTime, 2.0 / c.frameCount);
        EXPECT_DOUBLE_EQ(hs->delayLeft, 0.5);
        // At least one column, so that a frame wider than the sheet does not lead to a division by
        // zero below.
        const int columns = std::max(1, c.sheetW / c.frameW);
        for (int k = 0; k < int(hs->frames.size()); ++k) {
            const PanoImage* f = hs->frames[k];
            EXPECT_EQ(f->width, std::min(c.frameW, c.sheetW - (k % columns) * c.frameW));
            // The frame's first pixel is the sheet pixel at its corner.
            EXPECT_EQ(f->rows[0][0], (k % columns) * c.frameW);
            // Frame 5 of the first sheet sits in column 5 % 4 = 1 and row 5 / 4 = 1, so its first
            // pixel must hold (10, 10).
            EXPECT_EQ(f->rows[0][1], (k / columns) * c.frameH);
        }
        ASSERT_NE(hs->picture, nullptr);
        // The shown picture is one of the frames, not a copy, so it must not be freed separately
        // from them. A start frame past the end wraps around: 7 % 5 = 2.
        EXPECT_EQ(hs->picture->image, hs->frames[c.startFrame % hs->frameCount]);
        Hotspots owner;
        owner.addHotspot(hs); // frees the frames, the sheet and the picture record
    }
}

TEST_F(HotspotsTest, CopyIsDeepAndSpritesShowTheirOwnFrame)
{
    Hotspots h;
    hotSpotv3* a = pictureHotspot(0.3, 0.4, 8, 6);
    a->text = "Tipp";
    a->outline = new HotspotOutline{{{0.1, 0.2}, {0.3, 0.4}}};
    h.addHotspot(a);
    auto* s = new hotSpotv3;
    s->type = hsSprite;
    s->picture = Hotspots::pictureRecord(pattern(30, 10));
    s->frameWidth = s->frameHeight = 10;
    s->frameCount = 3;
    s->startFrame = 2;
    Hotspots::initSpriteSheet(s);
    h.addHotspot(s);
    h.current = s;

    Hotspots copy(&h);
    ASSERT_EQ(copy.list.size(), 2u);
    // The selection points into the original's list, so carrying it over would leave the copy
    // selecting an object it does not own.
    EXPECT_EQ(copy.current, nullptr);
    const hotSpotv3* ca = copy.list[0];
    EXPECT_EQ(ca->text, "Tipp");
    ASSERT_NE(ca->outline, nullptr);
    EXPECT_NE(ca->outline, a->outline);
    EXPECT_EQ(ca->outline->count(), 2);
    ASSERT_NE(ca->picture, nullptr);
    EXPECT_NE(ca->picture->image, a->picture->image);
    EXPECT_EQ(ca->picture->image->width, 8);
    const hotSpotv3* cs = copy.list[1];
    ASSERT_EQ(cs->frames.size(), 3u);
    EXPECT_NE(cs->frames[2], s->frames[2]);
    // A sprite's picture is an alias for a frame. The copy has to point it at its own frame 2; the
    // original's pointer would dangle after the clear below.
    EXPECT_EQ(cs->picture->image, cs->frames[2]);
    EXPECT_NE(cs->sheet, s->sheet);
    // Deleting the original leaves the copy intact.
    h.clear();
    // Frame 2 starts at sheet column 2 x 10 = 20, so this value proves that the copied frame still
    // has its pixels.
    EXPECT_EQ(cs->picture->image->rows[0][0], 20);
}

TEST_F(HotspotsTest, ReplaceKeepsPlaceIndexAndSelection)
{
    Hotspots h;
    hotSpotv3* first = pictureHotspot(0.1, 0.1, 4, 4);
    hotSpotv3* old = pictureHotspot(0.6, 0.7, 4, 4);
    old->embedded = 1;
    old->embeddedWidth = 0.3f;
    old->rotate = 12.0f;
    old->href = "next.html";
    old->opacity2 = 40;
    old->w = 0.2;
    h.addHotspot(first);
    h.addHotspot(old);
    h.current = old;
    // Without a new picture, replace() returns -1 and must not have given up the old hotspot or
    // its slot.
    EXPECT_EQ(h.replace(old, hsBitmap, L""), -1) << "no picture chosen: the old one stays";
    EXPECT_EQ(h.list[1], old);
    EXPECT_EQ(h.replace(nullptr, hsLensFlareFirst, L""), -1);
    // This one lives on the stack and is in no list, so replace() has to refuse it without trying
    // to free it.
    hotSpotv3 stranger;
    EXPECT_EQ(h.replace(&stranger, hsLensFlareFirst, L""), -1);

    // Success returns the slot index. From here on the checks use literal values and the new
    // object, not the pointer that was replaced.
    EXPECT_EQ(h.replace(old, hsLensFlareFirst + 2, L""), 1);
    hotSpotv3* n = h.list[1];
    EXPECT_EQ(h.current, n);
    EXPECT_EQ(n->type, hsLensFlareFirst + 2);
    EXPECT_DOUBLE_EQ(n->x, 0.6);
    EXPECT_DOUBLE_EQ(n->w, 0.2);
    EXPECT_EQ(n->embedded, 1);
    EXPECT_FLOAT_EQ(n->embeddedWidth, 0.3f);
    EXPECT_FLOAT_EQ(n->rotate, 12.0f);
    EXPECT_EQ(n->href, "next.html");
    EXPECT_EQ(n->opacity2, 40);
    EXPECT_EQ(h.list[0], first);
}

TEST_F(HotspotsTest, RectanglesOfPicturesAndOutlines)
{
    hotSpotv3* p = pictureHotspot(0.5, 0.25, 40, 20);
    _trect r{1, 2, 3, 4};
    // At a zoom of 2 the 40 x 20 picture covers 20 x 10 panorama pixels. Half a pixel is added on
    // each side before truncation: 500 - 10 - 0.5 = 489.5 gives 489, and 500 + 10 + 0.5 = 510.5
    // gives 510.
    Hotspots::getRect(1000, 400, p, r, 2.0);
    // Centre (500, 100), half sizes 10 and 5.
    EXPECT_EQ(r.left, 489);
    EXPECT_EQ(r.right, 510);
    EXPECT_EQ(r.top, 94);
    EXPECT_EQ(r.bottom, 105);
    _trectd d;
    // Without an outline the box is in the picture's own unit square, not at its place in the
    // panorama.
    Hotspots::getDRect(p, &d);
    EXPECT_DOUBLE_EQ(d.left, 0.0);
    EXPECT_DOUBLE_EQ(d.right, 1.0);

    hotSpotv3 o;
    // Both points coincide, which would give a box of zero size; each side is widened to 0.0001
    // instead.
    o.outline = new HotspotOutline{{{0.2, 0.3}, {0.2, 0.3}}};
    Hotspots::getDRect(&o, &d);
    EXPECT_DOUBLE_EQ(d.left, 0.2);
    EXPECT_NEAR(d.right - d.left, 0.0001, 1e-12);
    EXPECT_NEAR(d.bottom - d.top, 0.0001, 1e-12);
    o.outline->points = {{0.1, 0.2}, {0.4, 0.25}, {0.3, 0.6}};
    Hotspots::getDRect(&o, &d);
    EXPECT_DOUBLE_EQ(d.left, 0.1);
    EXPECT_DOUBLE_EQ(d.right, 0.4);
    EXPECT_DOUBLE_EQ(d.bottom, 0.6);
    // In panorama pixels the outline's box covers its points.
    Hotspots::getRect(1000, 500, &o, r, 1.0);
    // The left and top edges get one pixel of margin: 0.1 x 1000 = 100 becomes 99, while the right
    // edge stays at 0.4 x 1000 = 400.
    EXPECT_EQ(r.left, 99);
    EXPECT_EQ(r.right, 400);
    EXPECT_EQ(r.top, 99);
    EXPECT_EQ(r.bottom, 300);
    // An outline without points is an empty box.
    o.outline->points.clear();
    Hotspots::getRect(1000, 500, &o, r, 1.0);
    // An inverted box contains no point, so code that tests left <= x <= right needs no special
    // case for it.
    EXPECT_GT(r.left, r.right);
    delete o.outline;
    o.outline = nullptr;

    hotSpotv3 none;
    // With neither outline nor picture there is nothing to measure, and the caller's rectangle has
    // to keep its old values. A null hotspot must be accepted as well.
    r = {1, 2, 3, 4};
    Hotspots::getRect(100, 100, &none, r, 1.0);
    EXPECT_EQ(r.left, 1);
    Hotspots::getRect(100, 100, nullptr, r, 1.0);
    Hotspots owner;
    owner.addHotspot(p);
}

TEST_F(HotspotsTest, DeltaMoveClampsOnlyEmbeddedPictures)
{
    // The drag of 50 pixels on a width of 200 adds 0.25, taking x from 0.9 to 1.15; embedded
    // bitmaps and sprites stop at 1. Vertically 0.5 - 100 / 100 = -0.5 stops at 0 for the same
    // two. A lens flare is not clamped even when embedded.
    struct Case {
        int type, embedded;
        double expectX;
    } cases[] = {{hsBitmap, 0, 1.15}, {hsBitmap, 1, 1.0}, {hsSprite, 1, 1.0}, {hsLensFlareFirst, 1, 1.15}};
    for (const Case& c : cases) {
        hotSpotv3 hs;
        hs.type = c.type;
        hs.embedded = c.embedded;
        hs.x = 0.9;
        hs.y = 0.5;
        Hotspots::deltaMove(50, -100, 200, 100, &hs);
        EXPECT_NEAR(hs.x, c.expectX, 1e-12) << c.type << "/" << c.embedded;
        EXPECT_NEAR(hs.y, c.embedded && c.type != hsLensFlareFirst ? 0.0 : -0.5, 1e-12);
    }
    hotSpotv3 o;
    o.type = hsOutline;
    o.outline = new HotspotOutline{{{0.1, 0.1}, {0.3, 0.2}}};
    // The drag shifts each point by (0.1, 0.2), giving (0.2, 0.3) and (0.4, 0.4). Position and
    // size are then taken from the points' box, so x and y are its top left corner here, not a
    // centre.
    Hotspots::deltaMove(10, 20, 100, 100, &o);
    EXPECT_NEAR(o.outline->points[0].x, 0.2, 1e-12);
    EXPECT_NEAR(o.x, 0.2, 1e-12);
    EXPECT_NEAR(o.y, 0.3, 1e-12);
    EXPECT_NEAR(o.w, 0.2, 1e-12);
    EXPECT_NEAR(o.h, 0.1, 1e-12);
    delete o.outline;
    o.outline = nullptr;
}

TEST_F(HotspotsTest, HitTestFindsTheTopmostPicture)
{
    Hotspots h;
    hotSpotv3* below = pictureHotspot(0.5, 0.5, 20, 20);
    // Same place and size as the one below. The later entry lies on top, so the search has to
    // prefer the end of the list.
    hotSpotv3* above = pictureHotspot(0.5, 0.5, 20, 20);
    hotSpotv3* outlined = pictureHotspot(0.1, 0.1, 20, 20);
    outlined->outline = new HotspotOutline{{{0.0, 0.0}, {0.2, 0.2}}};
    h.addHotspot(below);
    h.addHotspot(above);
    h.addHotspot(outlined);
    // Being last, it is met first by a search from the top, which must step over it without
    // touching its missing picture.
    h.addHotspot(new hotSpotv3); // neither outline nor picture
    _tFOVSection s{0, 360, -90, 90};
    // Values that no hit would produce by accident, so a write to them in the picture branch is
    // noticed.
    double ox = 5, oy = 6;
    EXPECT_EQ(h.getHotspotAt(&s, kTransformSpherical, nullptr, 100, 50, 200, 100, 800, 600, 1.0, &ox, &oy), above);
    EXPECT_EQ(ox, 5) << "picture hits report no picture point";
    // Half sizes 10: from trunc(89.5) = 89 to trunc(110.5) = 110.
    EXPECT_EQ(h.getHotspotAt(&s, kTransformSpherical, nullptr, 110, 40, 200, 100, 800, 600, 1.0, &ox, &oy), above);
    EXPECT_EQ(h.getHotspotAt(&s, kTransformSpherical, nullptr, 111, 40, 200, 100, 800, 600, 1.0, &ox, &oy), nullptr);
    EXPECT_EQ(h.getHotspotAt(&s, kTransformSpherical, nullptr, 20, 10, 200, 100, 800, 600, 1.0, &ox, &oy), nullptr)
        << "outline hotspots are not hit here";
    // Zoomed out by 2, a picture covers twice as many panorama pixels.
    EXPECT_EQ(h.getHotspotAt(&s, kTransformSpherical, nullptr, 118, 50, 200, 100, 800, 600, 0.5, &ox, &oy), above);
}

// The 2D view's lookup, as a recording stand-in.
struct LookupCall {
    int calls = 0;
    int viewX = 0, viewY = 0;
    size_t listSize = 0;
    int inputSize = -1;
} lookup;

TEST_F(HotspotsTest, EmbeddedPicturesAskTheViewsLookup)
{
    Hotspots h;
    hotSpotv3* e = pictureHotspot(0.25, 0.5, 20, 20);
    // The embedded flag sends the hit test through the view instead of the flat rectangle test,
    // since the picture is warped with the panorama.
    e->embedded = 1;
    e->embeddedWidth = 0.5f;
    h.addHotspot(e);
    _tFOVSection s{0, 360, -90, 90};
    double ox = 0, oy = 0;
    // Without the view nothing embedded is hit.
    EXPECT_EQ(h.getHotspotAt(&s, kTransformSpherical, nullptr, 90, 50, 360, 180, 800, 600, 1.0, &ox, &oy), nullptr);
    // Placing it happened all the same: fov = min(140, 360 x 0.5).
    EXPECT_DOUBLE_EQ(e->picture->projection.fov, 140.0);
    EXPECT_DOUBLE_EQ(e->picture->projection.yaw, 90.0);

    lookup = LookupCall{};
    // A local class cannot use the test's own automatic variables, which is why the calls are
    // recorded in a namespace-scope object.
    struct View : HotspotViewAccess {
        int zoomLevel(const DisplayProps*) override { return 1; }
        void* window(const DisplayProps*) override { return nullptr; }
        int getImageAt(std::vector<InputImage*>& list, int inputSize, tTransformType, const DisplayProps*, int vx,
                       int vy, double*, double*, double* u2, double* v2, int, int, bool, bool,
                       _tFOVSection*) override
        {
            ++lookup.calls;
            lookup.viewX = vx;
            lookup.viewY = vy;
            lookup.listSize = list.size();
            lookup.inputSize = inputSize;
            *u2 = 3.5;
            *v2 = 4.5;
            // Returns the index of the picture hit in the list passed in, or -1 for none. Panorama
            // x 300 becomes view x 300 / 2 - 7 = 143 and misses.
            return vx < 100 ? 0 : -1;
        }
    } view;
    h.viewAccess = &view;
    panoInterface.scrollBars = [](void*, int horizontal, int, int) { return horizontal ? 7 : 3; };
    EXPECT_EQ(h.getHotspotAt(&s, kTransformSpherical, nullptr, 91, 51, 360, 180, 800, 600, 1.0, &ox, &oy), e);
    // Zoom level 1 halves the panorama position in integer arithmetic, then the scroll offset
    // comes off: 45 - 7 = 38 across and 25 - 3 = 22 down.
    EXPECT_EQ(lookup.viewX, 91 / 2 - 7);
    EXPECT_EQ(lookup.viewY, 51 / 2 - 3);
    EXPECT_EQ(lookup.listSize, 1u);
    EXPECT_EQ(lookup.inputSize, 2);
    // The picture point handed back is the lookup's second pair of outputs, passed on unchanged.
    EXPECT_DOUBLE_EQ(ox, 3.5);
    EXPECT_DOUBLE_EQ(oy, 4.5);
    EXPECT_EQ(h.getHotspotAt(&s, kTransformSpherical, nullptr, 300, 51, 360, 180, 800, 600, 1.0, &ox, &oy), nullptr);
}

// The panorama pixel the centre of an embedded picture lands on, mapped with
// the render pipeline's own panorama geometry.
_t2DR landing(hotSpotv3& hs, const _tFOVSection& s, tTransformType type, int W, int H)
{
    InputImage picture;
    picture.image = pattern(64, 32);
    // A copy, because the section arrives as const while getOrientation3D takes a pointer it could
    // write through.
    _tFOVSection section = s;
    Hotspots::getOrientation3D(&picture, inputFull, &hs, &section, type, tpoint{W, H});
    tP4D d;
    // Yields the picture centre as a three-dimensional direction, which is independent of the
    // panorama's geometry and can therefore serve as the mapper's input.
    picture.projection.getImgCenter(makeImageDimension(64, 32), d);
    ZTRenderer::mappingTransform from{};
    from.type = kTransformDirection;
    from.width = from.height = 1;
    ZTRenderer::mappingTransform to{};
    to.type = type;
    to.width = W;
    to.height = H;
    // Sections are kept in degrees, but the mapper expects radians.
    to.panMin = s.panLeft * kPi / 180;
    to.panMax = s.panRight * kPi / 180;
    to.tiltMin = s.tiltTop * kPi / 180;
    to.tiltMax = s.tiltBottom * kPi / 180;
    ZTRenderer::Mapper m(false, from, to);
    _t2DR p{d.x, d.y, d.z};
    // Works in place: the direction goes in through all three components, and x and y come out as
    // the panorama pixel.
    m.transform(p);
    return p;
}

// Upper rows of the panorama look up: an embedded picture placed at a
// fraction y of the height must land on that row, for the spherical and the
// cylindrical geometry alike.
TEST_F(HotspotsTest, EmbeddedPicturesLandWhereTheyArePlaced)
{
    // Tilt grows downwards in a section, so the top edge carries the smaller value. With a
    // mirrored tilt the first case would land at 0.8 instead of 0.2, and the uneven sections
    // expose an offset measured from the wrong edge.
    struct Case {
        tTransformType type;
        _tFOVSection section;
        double x, y;
    } cases[] = {
        {kTransformSpherical, {0, 360, -90, 90}, 0.25, 0.2},
        {kTransformSpherical, {0, 360, -90, 90}, 0.7, 0.9},
        {kTransformSpherical, {-60, 60, -30, 50}, 0.5, 0.1},
        {kTransformCylindrical, {0, 360, -40, 40}, 0.3, 0.15},
        {kTransformCylindrical, {0, 360, -30, 40}, 0.6, 0.8},
        {kTransformCylindrical, {-90, 90, -20, 35}, 0.5, 0.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.type << " y " << c.y);
        const int W = 3600;
        // The panorama's height as its geometry implies it.
        const double ppr = W / ((c.section.panRight - c.section.panLeft) * kPi / 180);
        // Spherical rows are evenly spaced in angle, so 180 degrees give 1800 rows. Cylindrical
        // rows are evenly spaced in the tangent, so -40 to 40 degrees give 2 x 0.8391 x 573, about
        // 962 rows.
        const int H = c.type == kTransformSpherical
                          ? int(std::lround((c.section.tiltBottom - c.section.tiltTop) * kPi / 180 * ppr))
                          : int(std::lround((std::tan(c.section.tiltBottom * kPi / 180) -
                                             std::tan(c.section.tiltTop * kPi / 180)) * ppr));
        hotSpotv3 hs;
        hs.type = hsBitmap;
        hs.embedded = 1;
        hs.embeddedWidth = 0.05f;
        hs.x = c.x;
        hs.y = c.y;
        const _t2DR p = landing(hs, c.section, c.type, W, H);
        // Pixel coordinates count from pixel centres, so 0.25 x 3600 = 900 corresponds to about
        // 899.5; adding a half brings both to the same scale.
        EXPECT_NEAR(p.x + 0.5, c.x * W, 0.5);
        EXPECT_NEAR(p.y + 0.5, c.y * H, 0.5);
    }
}

TEST_F(HotspotsTest, FlatDocumentsPlaceThePictureInThePlane)
{
    InputImage picture;
    picture.image = pattern(50, 20);
    hotSpotv3 hs;
    hs.x = 1.5; // clamped
    hs.y = 0.25;
    hs.embeddedWidth = 0.2f;
    hs.rotate = 30.0f;
    _tFOVSection s{0, 1000, 0, 400};
    Hotspots::getOrientation3D(&picture, inputFull, &hs, &s, kTransformFlat, tpoint{1000, 400});
    const tImageProjection& p = picture.projection;
    EXPECT_EQ(p.projectionType, kTransformFlat);
    // The clamp is written back into the hotspot itself, not merely applied to the projection.
    EXPECT_DOUBLE_EQ(hs.x, 1.0);
    // In a flat document yaw and pitch hold a position in the plane instead of angles, shifted by
    // half a unit.
    EXPECT_DOUBLE_EQ(p.yaw, 1.0 * 20 - 0.5);
    EXPECT_DOUBLE_EQ(p.pitch, 0.25 * 20 - 0.5);
    // The width is a float, and 0.2f is not exactly 0.2, so this needs a tolerance where the
    // neighbouring checks do not.
    EXPECT_NEAR(p.fov, 0.2 * 20, 1e-6);
    // The hotspot's rotation and the projection's roll have opposite signs.
    EXPECT_DOUBLE_EQ(p.roll, -30.0);
}

} // namespace

namespace {

// Every built-in animation is a sheet with at least its frames, so each
// creates a sprite with all its frames, showing its start frame.
TEST_F(HotspotsTest, BuiltInAnimationsHaveTheirFrames)
{
    // Must stand before the loop, as constructing a list is what fills the static animation table.
    Hotspots list;
    ASSERT_EQ(Hotspots::animProperties.size(), 10u);
    for (const auto& [name, p] : Hotspots::animProperties) {
        SCOPED_TRACE(std::string(name.begin(), name.end()));
        hotSpotv3* hs = Hotspots::createHotspot(0.5, 0.5, 0.1, 0.1, hsSprite, 0, 0, 0, name);
        ASSERT_NE(hs, nullptr);
        // Handed over before the further checks, so that a failing assertion, which leaves the
        // test at once, does not leak the sprite.
        list.addHotspot(hs);
        EXPECT_EQ(hs->frameCount, p.frameCount);
        // The full count is asserted because the lines below index frame 0 and the start frame. A
        // sheet too small for its table entry would have had its count lowered.
        ASSERT_EQ(int(hs->frames.size()), p.frameCount);
        EXPECT_EQ(hs->frames[0]->width, p.frameWidth);
        EXPECT_EQ(hs->frames[0]->height, p.frameHeight);
        EXPECT_EQ(hs->picture->image, hs->frames[size_t(p.startFrame % p.frameCount)]);
        // For the rings sheet this is 1.28 / 32 = 0.04 seconds a frame.
        EXPECT_DOUBLE_EQ(hs->frameTime, p.duration / p.frameCount);
        // Some pixel of the sheet is drawn (alpha below 255: not transparent).
        int drawn = 0;
        const PanoImage* sheet = hs->sheet->image;
        // Counts the pixels that are more than half opaque, a low stored value meaning opaque. A
        // sheet that loaded with the right size but blank would pass the checks above and fail
        // here.
        for (int y = 0; y < sheet->height; ++y)
            for (int x = 0; x < sheet->width; ++x) drawn += sheet->rows[y][x * 4 + 3] < 128;
        EXPECT_GT(drawn, 0);
    }
}

} // namespace
