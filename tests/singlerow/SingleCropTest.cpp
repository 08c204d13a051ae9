// The single-image crop: straightened rectangles against the same cut taken
// by hand with the bilinear kernel, the scaled second image, refused
// rectangles, and crop records of an edit history replaying through the
// crop every document is given at start-up.
#include "TexturedRow.h"
#include "core/HostInterface.h"
#include "core/ImageScale.h"
#include "core/PanoImage.h"
#include "project/PanoramaBase.h"
#include "singlerow/EngineStart.h"
#include "singlerow/SingleCrop.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <sstream>

using namespace kvl;
using namespace kvl::singlerow;

namespace {

std::wstring tempFolder;
const wchar_t* testTempPath() { return tempFolder.c_str(); }

class Crop : public ::testing::Test {
protected:
    testsupport::TempDir temp;
    void SetUp() override
    {
        startEngine();
        tempFolder = temp.wpath();
        panoInterface.panoTempPath = testTempPath;
    }
    void TearDown() override { resetPanoInterface(); }
};

using zentrel_test::gradient;

_tRotatedRect rectangle(double x0, double y0, double x1, double y1, double x2, double y2, double x3, double y3)
{
    _tRotatedRect r;
    const double v[8] = {x0, y0, x1, y1, x2, y2, x3, y3};
    for (int i = 0; i < 4; ++i) {
        r.p[i].x = v[2 * i];
        r.p[i].y = v[2 * i + 1];
    }
    return r;
}

// The cut done by hand: the mapping's corners blended bilinearly, sampled
// with the bilinear kernel.
void expectHandCut(PanoImage& source, const _tmapping& m, const PanoImage& result)
{
    ASSERT_EQ(result.width, m.width);
    ASSERT_EQ(result.height, m.height);
    source.interpolationMode = ipBilinear;
    int differing = 0;
    for (int y = 0; y < m.height; ++y)
        for (int x = 0; x < m.width; ++x) {
            const double u = double(x) / m.width, v = double(y) / m.height;
            const double sx = m.p[0].x + u * (m.p[1].x - m.p[0].x) + v * (m.p[2].x - m.p[0].x) +
                              u * v * (m.p[3].x - m.p[2].x - m.p[1].x + m.p[0].x);
            const double sy = m.p[0].y + u * (m.p[1].y - m.p[0].y) + v * (m.p[2].y - m.p[0].y) +
                              u * v * (m.p[3].y - m.p[2].y - m.p[1].y + m.p[0].y);
            pixel8 want;
            source.remapPixel<pixel8>(sx, sy, want);
            const uint8_t* got = result.line(y) + 4 * x;
            for (int c = 0; c < 4; ++c)
                if (std::abs(int(got[c]) - int(want.c[c])) > 0)
                    ++differing;
        }
    EXPECT_EQ(differing, 0);
}

TEST_F(Crop, AxisAlignedRectangleIsThatRegion)
{
    auto img = gradient(200, 120);
    const _tRotatedRect r = rectangle(10, 20, 110, 20, 110, 70, 10, 70);
    ASSERT_TRUE(SingleCrop(img.get(), nullptr, r));
    ASSERT_EQ(img->width, 100);
    ASSERT_EQ(img->height, 50);
    for (int y : {0, 17, 49})
        for (int x : {0, 55, 99}) {
            const uint8_t* p = img->line(y) + 4 * x;
            EXPECT_EQ(p[0], 10 + x);
            EXPECT_EQ(p[1], 20 + y);
            EXPECT_EQ(p[3], 0);
        }
}

TEST_F(Crop, RotatedRectangleMatchesTheHandCutAndScalesTheSecondImage)
{
    auto img = gradient(200, 160);
    auto original = gradient(200, 160);
    auto second = gradient(100, 80);
    auto secondOriginal = gradient(100, 80);
    // A square of side 70.7 turned by 45 degrees.
    const _tRotatedRect r = rectangle(100, 20, 150, 70, 100, 120, 50, 70);
    _tmapping m;
    ASSERT_TRUE(cropMapping(r, m));
    EXPECT_EQ(m.width, 71);
    EXPECT_EQ(m.height, 71);
    EXPECT_EQ(m.p[2].x, 50) << "third mapping corner is the bottom left";
    EXPECT_EQ(m.p[3].y, 120) << "fourth is the bottom right";

    ASSERT_TRUE(SingleCrop(img.get(), second.get(), r));
    expectHandCut(*original, m, *img);

    _tmapping half = m;
    half.width = 36;
    half.height = 36;
    for (auto& p : half.p) {
        p.x /= 2;
        p.y /= 2;
    }
    expectHandCut(*secondOriginal, half, *second);
}

TEST_F(Crop, RefusedRectanglesLeaveTheImageAlone)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const _tRotatedRect refused[] = {
        rectangle(10, 10, 0, 10, 0, 20, 10, 20),      // P1.x and P2.x both 0: empty
        rectangle(nan, 0, 10, 0, 10, 10, 0, 10),      // not a number
        rectangle(0, 0, 1e8, 0, 1e8, 10, 0, 10),      // a side far beyond any image
        rectangle(5, 5, 5, 5, 5, 9, 5, 9),            // no width
    };
    for (const auto& r : refused) {
        auto img = gradient(40, 30);
        EXPECT_FALSE(SingleCrop(img.get(), nullptr, r));
        EXPECT_EQ(img->width, 40);
        EXPECT_EQ(img->height, 30);
    }
    EXPECT_FALSE(SingleCrop(nullptr, nullptr, rectangle(0, 0, 10, 0, 10, 10, 0, 10)));
}

TEST_F(Crop, StoredCropRecordReplaysThroughTheDocumentsCrop)
{
    // A stored history: one crop record (corners in 1/256 pixels, in the
    // order P0 P1 P2 P3), as a project file carries it.
    const int32_t corners[8] = {10 * 256, 20 * 256, 110 * 256, 20 * 256, 110 * 256, 70 * 256, 10 * 256, 70 * 256};
    std::ostringstream stored;
    {
        ImgHistory written;
        written.addCrop(corners);
        written.write(stored);
    }
    ImgHistory history;
    std::istringstream in(stored.str());
    history.read(in);
    ASSERT_EQ(history.records.size(), 1u);

    DocumentHooks hooks;
    auto img = gradient(200, 120);
    EXPECT_FALSE(history.apply(img.get(), nullptr, 1.0, hooks.replayTools())) << "no crop: the replay stops";
    EXPECT_EQ(img->width, 200);

    fillDocumentHooks(hooks);
    ASSERT_NE(hooks.crop, nullptr);
    auto thumb = gradient(100, 60);
    ASSERT_TRUE(history.apply(img.get(), thumb.get(), 1.0, hooks.replayTools()));
    EXPECT_EQ(img->width, 100);
    EXPECT_EQ(img->height, 50);
    EXPECT_EQ(img->line(0)[0], 10);
    EXPECT_EQ(img->line(0)[1], 20);
    EXPECT_EQ(thumb->width, 50);
    EXPECT_EQ(thumb->height, 25);
    EXPECT_EQ(thumb->line(0)[0], 5);

    // At half scale the record cuts the half-size photo at halved corners.
    auto small = gradient(100, 60);
    ASSERT_TRUE(history.apply(small.get(), nullptr, 0.5, hooks.replayTools()));
    EXPECT_EQ(small->width, 50);
    EXPECT_EQ(small->line(0)[0], 5);
    EXPECT_EQ(small->line(0)[1], 10);

    // A document's own crop is kept.
    struct Other : RotatedCrop {
        bool cropRotated(tbaseImageData*, tbaseImageData*, const double*) override { return false; }
    } other;
    DocumentHooks own;
    own.crop = &other;
    fillDocumentHooks(own);
    EXPECT_EQ(own.crop, &other);
}

} // namespace
