// Render destinations: their size and format answers, and lines written by
// several workers at once landing where one worker puts them.
#include "core/DiskStreamImgManager.h"
#include "core/ImageData.h"
#include "core/RenderDestination.h"
#include "core/StreamImage.h"
#include "core/ThreadPool.h"
#include "support/StreamManagerFixture.h"
#include "support/TempDir.h"
#include "support/PoolEnvironment.h"

#include <gtest/gtest.h>

#include <QImage>

#include <functional>
#include <memory>
#include <vector>

using namespace kvl;
using namespace kvl::ZTRenderer;

namespace {

// Fills a destination with a known byte pattern through getLine, renderLine and unlockLine, then
// reads it back with the same lock and unlock pairs, so content checks compare plain byte vectors.
// The other tests ask each kind of destination for its geometry, its pixel type and its line
// addresses, including null for a line outside the image or with no target set. Stream images add
// a rule of their own: a locked line pins its block, and each lock needs one unlock. The pool
// environment is registered during static initialization, before the tests run.
const auto* const poolEnvironment = ::testing::AddGlobalTestEnvironment(new testsupport::PoolEnvironment(4));

// Wraps modulo 256: value(7, 5) is 203 + 15 + 1 = 219. As 29 is odd, the same byte position
// repeats only after 256 lines, so two swapped lines of a 90-line image cannot go unnoticed.
uint8_t value(int y, int i) { return uint8_t(y * 29 + i * 3 + 1); }

// Writes every line through the destination on `threads` workers and
// returns the destination's content read back through it.
std::vector<uint8_t> renderAndRead(RenderDestination& dest, int threads)
{
    // Pixel bytes only, without the padding a line's stride may add; padding is neither written
    // nor compared.
    const int lineBytes = dest.width() * dest.bpp();
    ComputeParallel::forInterleaved(0, dest.height(), threads, [&dest, lineBytes](int y, void*) {
        uint8_t* line = dest.getLine(y, false);
        for (int i = 0; i < lineBytes; ++i) line[i] = value(y, i);
        dest.renderLine(y, 0, 0);
        dest.unlockLine(y);
    });
    std::vector<uint8_t> out;
    for (int y = 0; y < dest.height(); ++y) {
        // The bytes are copied before the unlock, because a stream image may evict the block once
        // nothing pins it.
        const uint8_t* line = dest.getLine(y, true);
        out.insert(out.end(), line, line + lineBytes);
        dest.unlockLine(y);
    }
    return out;
}

} // namespace

TEST(RenderInQImage, AnswersDepthAndFormat)
{
    RenderInQImage none;
    EXPECT_EQ(none.bpp(), 0);
    EXPECT_EQ(none.pixelType(), 4);
    EXPECT_EQ(none.width(), 0);
    EXPECT_EQ(none.getLine(0, false), nullptr);

    // The pixel type does not follow from the depth: RGB888 has 3 bytes per pixel but answers 1,
    // and RGBA64 has 8 but answers 4096.
    struct Case { QImage::Format format; int bpp, pixelType; } cases[] = {
        {QImage::Format_ARGB32, 4, 4},     {QImage::Format_RGB32, 4, 4},
        {QImage::Format_RGBA64, 8, 4096},  {QImage::Format_Indexed8, 1, 1},
        {QImage::Format_RGB888, 3, 1},     {QImage::Format_Grayscale8, 1, 1},
    };
    for (const Case& c : cases) {
        QImage image(5, 3, c.format);
        RenderInQImage dest(&image);
        EXPECT_EQ(dest.bpp(), c.bpp) << c.format;
        EXPECT_EQ(dest.pixelType(), c.pixelType) << c.format;
        EXPECT_EQ(dest.width(), 5);
        EXPECT_EQ(dest.height(), 3);
        EXPECT_EQ(dest.getLine(2, false), image.scanLine(2));
        EXPECT_EQ(dest.getLine(3, false), nullptr);
    }
}

TEST(RenderInQImage, WritesLandInTheImageNotInASharedCopy)
{
    QImage image(16, 8, QImage::Format_ARGB32);
    image.fill(0);
    QImage earlierCopy = image; // shares the pixels until one side detaches
    RenderInQImage dest(&image);
    renderAndRead(dest, 4);
    // constScanLine never detaches, so these reads leave the sharing as the destination left it.
    // Had the workers written into shared pixels, the copy would show 219 here too.
    EXPECT_EQ(image.constScanLine(7)[5], value(7, 5));
    EXPECT_EQ(earlierCopy.constScanLine(7)[5], 0);
}

TEST(RenderInByteArray, AnswersFourAndAddressesLinesByStride)
{
    std::vector<uint8_t> buffer(3 * 100);
    RenderInByteArray dest(20, 3, 100, buffer.data());
    EXPECT_EQ(dest.bpp(), 4);
    EXPECT_EQ(dest.pixelType(), 4);
    EXPECT_EQ(dest.getLine(2, true), buffer.data() + 200);
    EXPECT_EQ(dest.getLine(3, true), nullptr);
    // Depth is fixed at 4 even without a buffer, unlike the image-backed destinations, which
    // answer 0 when they have no image.
    EXPECT_EQ(RenderInByteArray().bpp(), 4);
    EXPECT_EQ(RenderInByteArray().getLine(0, true), nullptr);
}

TEST(RenderInImgData, ReadsTheImagesProperties)
{
    RenderInImgData none;
    EXPECT_EQ(none.bpp(), 0);
    EXPECT_EQ(none.pixelType(), 4);
    tbaseImageData image(7, 4, pxBGRA16);
    RenderInImgData dest(&image);
    EXPECT_EQ(dest.bpp(), 8);
    EXPECT_EQ(dest.pixelType(), pxBGRA16);
    EXPECT_EQ(dest.width(), 7);
    EXPECT_EQ(dest.height(), 4);
    EXPECT_EQ(dest.getLine(3, false), image.rows[3]);
}

class StreamDestinationTest : public testsupport::StreamManagerFixture {};

TEST_F(StreamDestinationTest, UnlockOutsideTheImageChangesNoCounter)
{
    std::unique_ptr<StreamImage> image(StreamImage::create(8, 6, pxBGRAFloat));
    RenderInStreamImage dest(image.get());
    EXPECT_EQ(dest.bpp(), 16);
    EXPECT_EQ(dest.pixelType(), pxBGRAFloat);
    EXPECT_EQ(dest.width(), 8);
    EXPECT_EQ(dest.height(), 6);
    ASSERT_NE(dest.getLine(0, false), nullptr);
    EXPECT_EQ(image->pinCount(0), 1);
    dest.unlockLine(-1);
    dest.unlockLine(6);
    EXPECT_EQ(image->pinCount(0), 1);
    dest.unlockLine(0);
    EXPECT_EQ(image->pinCount(0), 0);
}

// Every destination: one worker and several write the same content.
TEST_F(StreamDestinationTest, SeveralWorkersWriteWhatOneWrites)
{
    DiskStreamImgManager::limitBudget(2);
    const int w = 24, h = 90;
    struct Target {
        const char* name;
        std::function<std::vector<uint8_t>(int threads)> run;
    } targets[] = {
        {"QImage", [&](int threads) {
             QImage image(w, h, QImage::Format_ARGB32);
             RenderInQImage dest(&image);
             return renderAndRead(dest, threads);
         }},
        {"in-memory image", [&](int threads) {
             tbaseImageData image(w, h, pxBGRA8);
             RenderInImgData dest(&image);
             return renderAndRead(dest, threads);
         }},
        {"stream image", [&](int threads) {
             // Blocks of 5 lines under a budget of 2: lines are evicted
             // while other workers write.
             std::unique_ptr<StreamImage> image(StreamImage::create(w, h, pxBGRA8, fillBlack, w * 4 * 5));
             RenderInStreamImage dest(image.get());
             std::vector<uint8_t> out = renderAndRead(dest, threads);
             EXPECT_FALSE(image->ioError);
             // Pins are counted per block, so a single missed unlock in any worker leaves a count
             // above zero.
             for (int b = 0; b < image->numBlocks; ++b) EXPECT_EQ(image->pinCount(b), 0);
             return out;
         }},
        {"byte buffer", [&](int threads) {
             std::vector<uint8_t> buffer(size_t(w) * 4 * h);
             RenderInByteArray dest(w, h, w * 4, buffer.data());
             return renderAndRead(dest, threads);
         }},
    };
    // Computed without any destination, so an error shared by the one-worker and four-worker runs
    // still shows.
    std::vector<uint8_t> expected;
    for (int y = 0; y < h; ++y)
        for (int i = 0; i < w * 4; ++i) expected.push_back(value(y, i));
    for (const Target& t : targets) {
        // Each run builds a new target, so nothing left by one worker can make the run with four
        // pass.
        EXPECT_EQ(t.run(1), expected) << t.name;
        EXPECT_EQ(t.run(4), expected) << t.name;
    }
}
