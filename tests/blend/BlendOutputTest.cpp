// The blend output: a finished stream image copied into an in-memory image
// of any pixel type with a column shift, every pixel opaque; and the batches
// of non-overlapping images that the passes of the generic render take.
#include "blend/DiskBlending.h"
#include "core/DiskStreamImgManager.h"
#include "core/PanoImage.h"
#include "core/StreamImage.h"
#include "support/TempDir.h"
#include "BlendFixtures.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

using namespace kvl;
using namespace kvl::ZTRenderer;

namespace {

class BlendOutputTest : public ::testing::Test {
protected:
    void SetUp() override { DiskStreamImgManager::initialize(temp.wpath()); }
    void TearDown() override { DiskStreamImgManager::shutdown(); }
    testsupport::TempDir temp;
};

// A one-row stream image of `type` whose first pixel holds the given bytes.
std::unique_ptr<StreamImage> onePixel(int type, const void* pixel, int bytes, int width = 1)
{
    std::unique_ptr<StreamImage> img(StreamImage::create(width, 1, type, fillTransparentBlack));
    std::memcpy(img->getLine(0, false), pixel, size_t(bytes));
    img->unlockLine(0);
    return img;
}

TEST_F(BlendOutputTest, ConversionTable)
{
    const half h05(0.5f), hneg(-0.2f), h3(3.0f), hA(0.0f);
    const half halfPx[4] = {h05, hneg, h3, hA};
    const uint16_t px16[4] = {0x1234, 0xFFFF, 0, 65535};
    const uint16_t px16Rounded[4] = {0x12C0, 0xFF80, 0x0080, 0};
    const int16_t px16s[4] = {int16_t(0x1234), int16_t(0xFFFF), 0, -1};
    const uint8_t px8[4] = {0xAB, 0, 255, 255};
    const float pxF[4] = {0.5f, -1.f, 2.f, 0.f};

    struct Case {
        int srcType;
        const void* src;
        int bytes;
        tPixelType dst;
        double expect[3];
    };
    const Case cases[] = {
        {pxBGRAHalf, halfPx, 8, pxBGRA8, {128, 0, 255}},
        {pxBGRAHalf, halfPx, 8, pxBGRA16, {32768, 0, 65535}},
        {pxBGRA16, px16, 8, pxBGRA8, {0x12, 0xFF, 0}},
        {pxBGRA16, px16Rounded, 8, pxBGRA8, {0x13, 0xFF, 0}}, // rounded, at most 255
        {pxBGRA16S, px16s, 8, pxBGRA8, {0x12, 0xFF, 0}}, // signed words taken unsigned
        {pxBGRA16S, px16s, 8, pxBGRA16, {0x1234, 0xFFFF, 0}},
        {pxBGRA8, px8, 4, pxBGRA16, {0xABAB, 0, 0xFFFF}},
        {pxBGRA8, px8, 4, pxBGRAFloat, {0xAB / 255.0, 0, 1}},
        {pxBGRA16, px16, 8, pxBGRAFloat, {0x1234 / 65535.0, 1, 0}},
        {pxBGRAFloat, pxF, 16, pxBGRA8, {128, 0, 255}},
        {pxBGRAFloat, pxF, 16, pxBGRAHalf, {0.5, -1, 2}},
        {pxBGRAHalf, halfPx, 8, pxBGRAFloat, {0.5, double(float(hneg)), 3}},
    };
    for (const Case& c : cases) {
        auto src = onePixel(c.srcType, c.src, c.bytes);
        std::unique_ptr<PanoImage> out(Blender::streamToPanoImage(src.get(), c.dst, 1, nullptr, 0));
        ASSERT_TRUE(out);
        ASSERT_EQ(out->pixelType, c.dst);
        for (int k = 0; k < 3; ++k) {
            double v = 0;
            switch (c.dst) {
            case pxBGRA8: v = out->line<uint8_t>(0)[k]; break;
            case pxBGRA16: v = out->line<uint16_t>(0)[k]; break;
            case pxBGRAHalf: v = float(out->line<half>(0)[k]); break;
            default: v = out->line<float>(0)[k]; break;
            }
            EXPECT_NEAR(v, c.expect[k], 1e-6) << c.srcType << "->" << c.dst << " channel " << k;
        }
        // Opaque whatever the source alpha said.
        switch (c.dst) {
        case pxBGRA8: EXPECT_EQ(out->line<uint8_t>(0)[3], 0); break;
        case pxBGRA16: EXPECT_EQ(out->line<uint16_t>(0)[3], 0); break;
        case pxBGRAHalf: EXPECT_EQ(out->line<half>(0)[3].bits(), 0x3C00); break;
        default: EXPECT_EQ(out->line<float>(0)[3], 1.f); break;
        }
    }
}

TEST_F(BlendOutputTest, ShiftTurnsColumnsAndGivenDestinationKeepsItsType)
{
    const int w = 5;
    std::unique_ptr<StreamImage> src(StreamImage::create(w, 2, pxBGRA16, fillTransparentBlack));
    for (int y = 0; y < 2; ++y) {
        uint16_t* line = reinterpret_cast<uint16_t*>(src->getLine(y, false));
        for (int x = 0; x < w; ++x) line[4 * x] = uint16_t((x + 10 * y) << 8);
        src->unlockLine(y);
    }
    for (int shift : {0, 2, w, 2 * w + 2, -3}) { // outside one turn: taken modulo the width
        std::unique_ptr<PanoImage> out(Blender::streamToPanoImage(src.get(), pxBGRA16, 2, nullptr, shift));
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < w; ++x)
                EXPECT_EQ(out->line<uint16_t>(y)[4 * x], uint16_t((((x - shift % w + w) % w) + 10 * y) << 8))
                    << shift;
    }
    // A given destination of 8-bit type gets 8-bit pixels though 16 were asked.
    PanoImage dest(w, 2, pxBGRA8);
    dest.freeMemory();
    PanoImage* same = Blender::streamToPanoImage(src.get(), pxBGRA16, 2, &dest, 2);
    EXPECT_EQ(same, &dest);
    EXPECT_EQ(dest.pixelType, pxBGRA8);
    EXPECT_EQ(dest.line<uint8_t>(1)[4 * 2], 10); // source column 0 of row 1
    EXPECT_EQ(dest.line<uint8_t>(1)[3], 0);
    // A destination smaller than the source gets only what fits.
    PanoImage small(3, 1, pxBGRA16);
    Blender::streamToPanoImage(src.get(), pxBGRA16, 2, &small, 0);
    EXPECT_EQ(small.line<uint16_t>(0)[4 * 2], uint16_t(2 << 8));
    // A null source returns null and leaves the destination alone.
    EXPECT_EQ(Blender::streamToPanoImage(nullptr, pxBGRA8, 2, &dest, 0), nullptr);
    EXPECT_EQ(dest.line<uint8_t>(1)[4 * 2], 10);
}

// The copy of a row range, block by block in any order with every block
// dropped once copied, gives what the whole copy gives; rows outside the
// range, or outside either image, are left alone.
TEST_F(BlendOutputTest, RowRangesCopiedBlockByBlockGiveTheWholeCopy)
{
    const int w = 6, h = 10;
    // Blocks of 3 rows (the last one shorter), so that rows cross blocks.
    std::unique_ptr<StreamImage> src(StreamImage::create(w, h, pxBGRA16, fillTransparentBlack, 3 * w * 8));
    ASSERT_GT(src->numBlocks, 2);
    for (int y = 0; y < h; ++y) {
        uint16_t* line = reinterpret_cast<uint16_t*>(src->getLine(y, false));
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < 3; ++c) line[4 * x + c] = uint16_t(1000 * y + 100 * x + 37 * c);
        src->unlockLine(y);
    }
    std::unique_ptr<PanoImage> whole(Blender::streamToPanoImage(src.get(), pxBGRA8, h, nullptr, 2));

    PanoImage pieces(w, h, pxBGRA8);
    for (int y = 0; y < h; ++y) std::memset(pieces.line(y), 0x5A, size_t(w) * 4);
    // Rows 4..6 only: the others keep their bytes.
    Blender::streamRowsToPanoImage(src.get(), &pieces, 4, 7, 2);
    for (int y = 0; y < h; ++y) {
        const bool copied = y >= 4 && y < 7;
        EXPECT_EQ(std::memcmp(pieces.line(y), copied ? whole->line(y) : std::vector<uint8_t>(w * 4, 0x5A).data(),
                              size_t(w) * 4),
                  0)
            << "row " << y;
    }
    // Every block from the last to the first, each dropped once copied, and
    // ranges reaching past either end.
    for (int b = src->numBlocks - 1; b >= 0; --b) {
        const int first = b * src->linesPerBlock;
        const int last = b == src->numBlocks - 1 ? h + 7 : first + src->linesPerBlock;
        Blender::streamRowsToPanoImage(src.get(), &pieces, b == 0 ? -5 : first, last, 2);
        src->discardBlock(b);
    }
    for (int y = 0; y < h; ++y) EXPECT_EQ(std::memcmp(pieces.line(y), whole->line(y), size_t(w) * 4), 0) << y;
    // A destination without memory is left alone.
    PanoImage empty(w, h, pxBGRA8);
    empty.freeMemory();
    Blender::streamRowsToPanoImage(src.get(), &empty, 0, h, 0);
    EXPECT_FALSE(empty.hasMemory());
}

// ---------------------------------------------------------------------------
// Passes of the generic render

class PassBlender : public DiskBlending {
public:
    explicit PassBlender(BlenderOptions* o, int n) : DiskBlending(o)
    {
        update({0, 360, -90, 90}, kTransformSpherical, 3600, 1800);
        pendingImages = n;
        imageDone.assign(size_t(n), 0);
    }
};

blendtest::FunctionSource chain(int n)
{
    // Image i overlaps i - 1 and i + 1; images 1 and 3 overlap too.
    blendtest::FunctionSource s;
    s.images.resize(size_t(n));
    s.overlap.assign(size_t(n), std::vector<bool>(size_t(n), false));
    for (int i = 0; i + 1 < n; ++i) s.overlap[size_t(i)][size_t(i + 1)] = s.overlap[size_t(i + 1)][size_t(i)] = true;
    if (n > 4) s.overlap[1][3] = s.overlap[3][1] = true;
    return s;
}

TEST_F(BlendOutputTest, SingleImagePassesInListOrder)
{
    BlenderOptions opts;
    PassBlender blender(&opts, 4);
    auto source = chain(4);
    std::vector<int> pass;
    for (int i = 0; i < 4; ++i) {
        blender.fillRenderPipeline(pass, source, false);
        EXPECT_EQ(pass, std::vector<int>{i});
    }
    EXPECT_EQ(blender.pendingImages, 0);
}

TEST_F(BlendOutputTest, MultiImagePassesTakeNonOverlappingImages)
{
    BlenderOptions opts;
    opts.multiImagePass = true;
    opts.maxImagesPerPass = 100;
    PassBlender blender(&opts, 6);
    auto source = chain(6);
    std::vector<int> pass;
    blender.fillRenderPipeline(pass, source, false);
    EXPECT_EQ(pass, (std::vector<int>{0, 2, 4}));
    blender.fillRenderPipeline(pass, source, false);
    EXPECT_EQ(pass, (std::vector<int>{1, 5}));
    blender.fillRenderPipeline(pass, source, false);
    EXPECT_EQ(pass, (std::vector<int>{3}));
    EXPECT_EQ(blender.pendingImages, 0);

    // Most connected first: images 1 and 3 have three partners each, the
    // earlier opens the pass; with one image per pass the first image free
    // of it joins.
    opts.maxImagesPerPass = 1;
    PassBlender connected(&opts, 6);
    connected.fillRenderPipeline(pass, source, true);
    EXPECT_EQ(pass, (std::vector<int>{1, 4}));
}

} // namespace
