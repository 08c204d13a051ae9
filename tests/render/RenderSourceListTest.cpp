// The render source list made from a document's inputs, called again over
// a list that held streamed copies: dropped and refilled entries give their
// copies back, refilled entries are in-memory and never wrap, and any size
// variant other than full and work takes the thumbnail.
#include "render/RenderImage.h"

#include "core/DiskStreamImgManager.h"
#include "core/PanoImage.h"
#include "resample/StreamKernelSupport.h"

#include <gtest/gtest.h>

#include <vector>

using namespace kvl;
using namespace kvl::test;

namespace {

::testing::Environment* const streamEnvironment = ::testing::AddGlobalTestEnvironment(new StreamEnvironment);

PanoImage* greyImage(int w, int h, uint8_t value)
{
    auto* img = new PanoImage(w, h, pxBGRA8);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t* p = img->line(y) + 4 * x;
            p[0] = p[1] = p[2] = value;
            p[3] = 0;
        }
    return img;
}

pixel8 sample(RenderImage& r, double x, double y)
{
    pixel8 p;
    setInvalid(p);
    (r.*(r.interpolators.p8))(x, y, p);
    return p;
}

} // namespace

TEST(RenderSourceList, RefillsAndDropsEntriesWithoutKeepingCopies)
{
    InputImage a, b;
    a.image = greyImage(8, 8, 10);
    b.image = greyImage(8, 8, 20);
    b.thumbnail = greyImage(4, 4, 30);
    std::vector<RenderImage> list;
    RenderImage::getRenderImages({&a, &b}, list, inputFull, false, false, ipBilinear, nullptr);
    ASSERT_EQ(list.size(), 2u);

    // Both entries streamed, wrapped and converted into copies of their own.
    const int copies = DiskStreamImgManager::numberOfImages.load();
    for (RenderImage& r : list) {
        r.streamed = true;
        r.lastMappedLine = 50;
        r.boundingRect = {0, 0, 9, 9};
        r.setInterpolator(ipBilinear, true);
        r.swapInImgData();
        ASSERT_TRUE(r.ownsStreamImage);
    }
    EXPECT_EQ(DiskStreamImgManager::numberOfImages.load(), copies + 2);

    // One input, its thumbnail by any variant other than full and work: the
    // dropped entry and the refilled one give their copies back.
    RenderImage::getRenderImages({&b}, list, tInputSize(0), false, false, ipNearest, nullptr);
    EXPECT_EQ(DiskStreamImgManager::numberOfImages.load(), copies);
    ASSERT_EQ(list.size(), 1u);
    RenderImage& r = list[0];
    EXPECT_EQ(r.inputImage, &b);
    EXPECT_EQ(r.imageData, b.thumbnail);
    EXPECT_FALSE(r.streamed || r.wrap || r.ownsStreamImage);
    EXPECT_EQ(r.streamImage.load(), nullptr);
    EXPECT_EQ(r.lastMappedLine, -1);
    EXPECT_EQ(r.boundingRect.bottom, -1);
    EXPECT_EQ(r.projection, &RenderImage::emptyProjection);
    EXPECT_EQ(sample(r, 1, 1).c[0], 30);
    // Never wrapping: past the right edge there is nothing to sample.
    EXPECT_FALSE(isValid(sample(r, 4.2, 1)));

    // An empty input list empties the source list.
    RenderImage::getRenderImages({}, list, inputFull, false, false, ipBilinear, nullptr);
    EXPECT_TRUE(list.empty());
}
