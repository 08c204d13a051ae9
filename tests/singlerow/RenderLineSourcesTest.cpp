// The line sources of the streamed and layered saves: conversions between
// the stream image's pixels and the writer's format, and the block pins they
// leave behind.
#include "core/DiskStreamImgManager.h"
#include "core/StreamImage.h"
#include "core/ThreadPool.h"
#include "singlerow/RenderLineSources.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <memory>
#include <vector>

using namespace kvl;
using namespace kvl::ZTRenderer;

namespace {

// The temporary folder is a member, so it outlives TearDown, and the manager is running before a
// test body creates its first stream image. Images are locals of the test body, so they are gone
// before shutdown.
class LineSources : public ::testing::Test {
protected:
    testsupport::TempDir temp;
    void SetUp() override { DiskStreamImgManager::initialize(temp.wpath()); }
    void TearDown() override { DiskStreamImgManager::shutdown(); }

    // A one-line stream image of the given type holding the given pixels.
    template <class C>
    std::unique_ptr<StreamImage> line(tPixelType type, std::initializer_list<std::array<C, 4>> pixels)
    {
        std::unique_ptr<StreamImage> s(StreamImage::create(int(pixels.size()), 2, type));
        C* row = reinterpret_cast<C*>(s->getLine(0, false));
        int i = 0;
        for (const auto& p : pixels)
            std::memcpy(row + 4 * i++, p.data(), 4 * sizeof(C));
        // Without this unlock the image would start with a pinned block, and the pin counts
        // checked later could not reach 0.
        s->unlockLine(0);
        return s;
    }
};

TEST_F(LineSources, PanoramaLinesConvertBetweenEightAndSixteenBits)
{
    // 8-bit source, 16-bit writer: 255 -> 65280, alpha opaque.
    auto eight = line<uint8_t>(pxBGRA8, {{255, 1, 0, 255}});
    // Widening multiplies by 256, so 1 gives 256. The source's alpha of 255 comes out as 0, which
    // is opaque for the writer.
    singlerow::DiskRenderLines wide(eight.get(), 1, pxBGRA16);
    const auto* w = reinterpret_cast<const uint16_t*>(singlerow::_srdisk_render_get_line(&wide, 0));
    EXPECT_EQ(w[0], 65280);
    EXPECT_EQ(w[1], 256);
    EXPECT_EQ(w[2], 0);
    EXPECT_EQ(w[3], 0);

    // 16-bit source, 8-bit writer: min((c + 127) / 256, 255).
    const struct {
        // The inputs sit on both sides of each rounding edge: 128 + 127 = 255 gives 0, 129 + 127 =
        // 256 gives 1, 384 gives 511 / 256 = 1 and 385 gives 512 / 256 = 2. 65408 is the largest
        // input that reaches 255 without the clamp; 65535 would give 256.
        uint16_t in;
        uint8_t out;
    } cases[] = {{65535, 255}, {128, 0}, {129, 1}, {384, 1}, {385, 2}, {0, 0}, {65408, 255}};
    for (const auto& c : cases) {
        auto sixteen = line<uint16_t>(pxBGRA16, {{c.in, c.in, c.in, 65535}});
        singlerow::DiskRenderLines narrow(sixteen.get(), 1, pxBGRA8);
        const uint8_t* n = singlerow::_srdisk_render_get_line(&narrow, 0);
        EXPECT_EQ(n[0], c.out) << c.in;
        EXPECT_EQ(n[2], c.out) << c.in;
        EXPECT_EQ(n[3], 0) << "alpha always opaque";
    }

    // Same depth: colours copied.
    auto same = line<uint16_t>(pxBGRA16, {{1, 2, 3, 7}});
    // The source alpha of 7 must not pass through: even without a depth change it is replaced by
    // 0.
    singlerow::DiskRenderLines copy(same.get(), 1, pxBGRA16);
    const auto* c = reinterpret_cast<const uint16_t*>(singlerow::_srdisk_render_get_line(&copy, 0));
    EXPECT_EQ(c[0], 1);
    EXPECT_EQ(c[2], 3);
    EXPECT_EQ(c[3], 0);
}

TEST_F(LineSources, LayerLinesScaleFifteenBitColoursAndInvertAlphaOnRequest)
{
    // Colours double for a 16-bit writer (32767 to 65534) and are divided by 128 for an 8-bit one
    // (32767 to 255). Alpha already spans 16 bits, so 65535 becomes 65535 or 255, and inversion
    // swaps the two ends.
    auto layer = line<uint16_t>(pxBGRA16S, {{32767, 128, 0, 0}, {100, 255, 256, 65535}});
    const struct {
        bool sixteen, inv;
        int colour0, colour1, alpha0, alpha1;
    } cases[] = {
        {true, false, 65534, 256, 0, 65535},
        {true, true, 65534, 256, 65535, 0},
        {false, false, 255, 1, 0, 255},
        {false, true, 255, 1, 255, 0},
    };
    for (const auto& c : cases) {
        Render2FileProcs::LayerLines lines(layer.get(), 2, c.sixteen, c.inv);
        const uint8_t* out = Render2FileProcs::layerGetLine(&lines, 0);
        // The row is read after this unlock, so the converted pixels have to stay readable without
        // the block being held.
        Render2FileProcs::layerUnlockLine(&lines, 0);
        if (c.sixteen) {
            const auto* o = reinterpret_cast<const uint16_t*>(out);
            EXPECT_EQ(o[0], c.colour0);
            EXPECT_EQ(o[1], c.colour1);
            EXPECT_EQ(o[3], c.alpha0);
            EXPECT_EQ(o[7], c.alpha1);
        } else {
            EXPECT_EQ(out[0], c.colour0);
            EXPECT_EQ(out[1], c.colour1);
            EXPECT_EQ(out[3], c.alpha0);
            EXPECT_EQ(out[7], c.alpha1);
            EXPECT_EQ(out[5], 1) << "255 / 128";
        }
    }
}

TEST_F(LineSources, EveryLineLeavesItsBlockUnpinnedAndOutsideLinesChangeNothing)
{
    auto img = line<uint8_t>(pxBGRA8, {{9, 9, 9, 0}});
    singlerow::DiskRenderLines lines(img.get(), 1, pxBGRA8);
    Render2FileProcs::LayerLines layer(img.get(), 1, false, false);
    for (int y : {-1, 0, 1, 2, 1000}) {
        singlerow::_srdisk_render_get_line(&lines, y);
        Render2FileProcs::layerGetLine(&layer, y);
        // No unlock call precedes this check, so both getters must have dropped their pins before
        // returning.
        EXPECT_EQ(img->pinCount(0), 0) << y;
    }
    EXPECT_EQ(singlerow::_srdisk_render_get_line(&lines, 0)[0], 9);
}

TEST_F(LineSources, LinesReadAheadEqualTheWritersOwnInAnyOrder)
{
    // A panorama of eight blocks under a budget of two: the bands read back
    // swapped blocks on the pool while the writer asks for lines, in order,
    // skipping ahead, going back and outside the image.
    ThreadPool::pool.start(4);
    DiskStreamImgManager::limitBudget(2);
    const int w = 53, h = 301;
    // Each block holds 40 lines of 53 * 8 bytes, so 301 lines make seven full blocks and one of 21
    // lines.
    std::unique_ptr<StreamImage> img(StreamImage::create(w, h, pxBGRA16, fillBlack, w * 8 * 40));
    for (int y = 0; y < h; ++y) {
        auto* row = reinterpret_cast<uint16_t*>(img->getLine(y, false));
        for (int i = 0; i < 4 * w; ++i)
            row[i] = uint16_t(i * 977 + y * 131 + (i % 4) * 7919);
        img->unlockLine(y);
    }
    std::vector<int> order;
    for (int y = 0; y < 100; ++y) order.push_back(y);
    for (int y = 200; y < 211; ++y) order.push_back(y);
    // 150 was skipped earlier, 5 lies far back and 210 repeats a line already served; 211 then
    // resumes the forward run.
    order.insert(order.end(), {150, 5, 210});
    for (int y = 211; y < h; ++y) order.push_back(y);
    order.insert(order.end(), {-1, h, 0, h - 1});

    for (tPixelType type : {pxBGRA8, pxBGRA16}) {
        const size_t lineBytes = size_t(w) * (type == pxBGRA16 ? 8 : 4);
        singlerow::DiskRenderLines plain(img.get(), w, type, 17);
        singlerow::DiskRenderLines ahead(img.get(), w, type, 17);
        // The amount is in bytes of the writer's format: nine lines are 1908 bytes at 8 bits and
        // 3816 at 16.
        ahead.readAhead(lineBytes * 9);
        for (int y : order) {
            const uint8_t* p = singlerow::_srdisk_render_get_line(&plain, y);
            // A full line is copied even for -1 and h, so the getter must return a readable row
            // there too, though its contents are not compared.
            const std::vector<uint8_t> want(p, p + lineBytes);
            const uint8_t* got = singlerow::_srdisk_render_get_line(&ahead, y);
            if (y >= 0 && y < h)
                EXPECT_EQ(std::memcmp(got, want.data(), lineBytes), 0) << "line " << y << " type " << type;
        }
    }
    // Both sources are destroyed by now, so a pin still held would have leaked from a line request
    // or from reading ahead.
    for (int b = 0; b < img->numBlocks; ++b)
        EXPECT_EQ(img->pinCount(b), 0) << b;
    // Both sources read the same image, so a failed swap could spoil them alike and still compare
    // equal; this flag would show it.
    EXPECT_FALSE(img->ioError);
    // The image is released while the pool still runs. Budget and pool are shared by the whole
    // process, so they are reset for later tests.
    img.reset();
    DiskStreamImgManager::limitBudget(0);
    ThreadPool::pool.stop();
}

} // namespace
