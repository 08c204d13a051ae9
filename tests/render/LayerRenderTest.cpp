// Overlay layers drawn into a destination: a 2D layer's placement, rotation,
// clipping, transparency and its second drawing across a 360-degree border;
// a 3D layer placed in the panorama by its record's projection model.
#include "render/LayerRender.h"

#include "core/PanoImage.h"
#include "core/ThreadPool.h"
#include "project/InputImage.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

using namespace kvl;

namespace {

constexpr int kW = 400, kH = 200;
constexpr uint8_t kGrey = 90;

// A picture whose left half is red and right half blue, with inverted alpha a.
InputImage* picture(int w, int h, uint8_t a = 0)
{
    auto* record = new InputImage;
    record->image = new PanoImage(w, h, pxBGRA8);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t* p = record->image->line(y) + 4 * x;
            const bool left = x < w / 2;
            p[0] = left ? 0 : 255;
            p[1] = 0;
            p[2] = left ? 255 : 0;
            p[3] = a;
        }
    return record;
}

struct Canvas {
    std::vector<uint8_t> bytes = std::vector<uint8_t>(size_t(kW) * kH * 4, kGrey);
    Canvas()
    {
        for (size_t i = 3; i < bytes.size(); i += 4)
            bytes[i] = 0; // opaque grey
    }
    const uint8_t* at(int x, int y) const { return &bytes[(size_t(y) * kW + x) * 4]; }
    bool grey(int x, int y) const { return at(x, y)[0] == kGrey && at(x, y)[2] == kGrey; }
    // The 3D path's dithered exposure correction may move a value by one.
    bool red(int x, int y) const { return at(x, y)[2] >= 254 && at(x, y)[0] <= 1; }
    bool blue(int x, int y) const { return at(x, y)[0] >= 254 && at(x, y)[2] <= 1; }
};

Canvas draw(std::vector<_LayerImage>& layers, bool useRenderSet, _trect clip = {0, 0, kW, kH}, bool wrap = false)
{
    Canvas c;
    RenderInByteArray dest(kW, kH, kW * 4, c.bytes.data());
    const _tFOVSection section{0, 360, -90, 90};
    LayerRender::renderLayers(layers, &dest, ipNearest, kW, kH, useRenderSet, &section, kTransformSpherical, 0, clip,
                              wrap, false);
    return c;
}

struct Layers {
    std::vector<_LayerImage> list;
    ~Layers()
    {
        for (_LayerImage& l : list)
            delete l.image;
    }
    _LayerImage& add(InputImage* image, double x, double y, double width, double angle)
    {
        _LayerImage l;
        l.image = image;
        l.renderX = x;
        l.renderY = y;
        l.renderWidth = width;
        l.renderAngle = angle;
        list.push_back(l);
        return list.back();
    }
};

class LayerRenderTest : public ::testing::Test {
protected:
    void SetUp() override { ThreadPool::pool.start(3); }
    void TearDown() override { ThreadPool::pool.stop(); }
};

} // namespace

TEST_F(LayerRenderTest, FlatLayerPlacedRotatedAndClipped)
{
    Layers layers;
    layers.add(picture(40, 20), 0.5, 0.5, 0.2, 0); // 80 x 40 about (200, 100)
    Canvas c = draw(layers.list, true);
    EXPECT_TRUE(c.red(170, 100));
    EXPECT_TRUE(c.blue(230, 100));
    EXPECT_TRUE(c.red(165, 85));
    EXPECT_TRUE(c.grey(200, 125));
    EXPECT_TRUE(c.grey(245, 100));
    EXPECT_EQ(c.at(200, 100)[3], 0);

    // The view set is a placement of its own.
    layers.list[0].viewX = 0.25;
    layers.list[0].viewY = 0.5;
    layers.list[0].viewWidth = 0.1;
    c = draw(layers.list, false);
    EXPECT_TRUE(c.red(90, 100));
    EXPECT_TRUE(c.blue(110, 100));
    EXPECT_TRUE(c.grey(170, 100));

    // A quarter turn: the drawn width runs down the destination.
    layers.list[0].renderAngle = M_PI / 2;
    c = draw(layers.list, true);
    EXPECT_TRUE(c.red(200, 65));
    EXPECT_TRUE(c.blue(200, 135));
    EXPECT_TRUE(c.grey(170, 100));
    EXPECT_TRUE(c.grey(200, 145));

    // Clipped to the clip rectangle and to the destination.
    layers.list[0].renderAngle = 0;
    c = draw(layers.list, true, {0, 0, 190, kH});
    EXPECT_TRUE(c.red(180, 100));
    EXPECT_TRUE(c.grey(195, 100));
    layers.list[0].renderX = 0.98;
    layers.list[0].renderY = 0.02;
    c = draw(layers.list, true);
    EXPECT_TRUE(c.red(370, 0));
    EXPECT_TRUE(c.blue(399, 10));
}

TEST_F(LayerRenderTest, FlatLayerAcrossTheBorderShowsOnBothSides)
{
    Layers layers;
    layers.add(picture(40, 20), 0.98, 0.5, 0.2, 0); // centre at x 392
    Canvas once = draw(layers.list, true);
    EXPECT_TRUE(once.red(380, 100));
    EXPECT_TRUE(once.grey(10, 100));
    Canvas both = draw(layers.list, true, {0, 0, kW, kH}, true);
    EXPECT_TRUE(both.red(380, 100));
    EXPECT_TRUE(both.blue(10, 100)); // the right part, one turn to the left
    EXPECT_TRUE(both.grey(40, 100));

    // Empty entries and records without a picture draw nothing.
    std::vector<_LayerImage> empty(2);
    empty[1].image = new InputImage;
    Canvas none = draw(empty, true, {0, 0, kW, kH}, true);
    delete empty[1].image;
    EXPECT_EQ(none.bytes, Canvas().bytes);
}

TEST_F(LayerRenderTest, TransparentLayerIsLaidOver)
{
    Layers layers;
    layers.add(picture(40, 20, 128), 0.5, 0.5, 0.2, 0);
    Canvas c = draw(layers.list, true);
    // (sample (255 - a) + 127 + destination a) / 255
    EXPECT_EQ(c.at(170, 100)[2], (255 * 127 + 127 + kGrey * 128) / 255);
    EXPECT_EQ(c.at(170, 100)[0], (0 * 127 + 127 + kGrey * 128) / 255);
    EXPECT_EQ(c.at(170, 100)[3], 0); // the more opaque of the two
}

TEST_F(LayerRenderTest, SphereLayerIsPlacedByItsProjection)
{
    Layers layers;
    _LayerImage& l = layers.add(picture(40, 40), 0, 0, 0, 0);
    l.is3D = true;
    l.image->projection.yaw = 90;
    l.image->projection.pitch = 0;
    l.image->projection.fov = 20;
    // 400 x 200 over 360 x 180 degrees: pan 90 is column 100.
    Canvas c = draw(layers.list, true);
    EXPECT_TRUE(c.red(93, 100));
    EXPECT_TRUE(c.blue(107, 100));
    EXPECT_TRUE(c.grey(125, 100));
    EXPECT_TRUE(c.grey(300, 100));
    EXPECT_TRUE(c.grey(100, 120));
}

namespace {

// A camera looking at pan 90 on the horizon, 60 degrees wide, 300 x 200.
VirtualCamera lookingEast()
{
    return VirtualCamera{0.0, 90.0, 0.0, 60.0, 1.0, 160.0, 1.0, 1e7, 300, 200};
}

int hitAt(const LayerImages& list, int x, int y, double* u = nullptr, double* v = nullptr)
{
    return LayerRender::getImageAt3D(list, lookingEast(), x, y, u, v, nullptr, nullptr, 300, 200, true, false, false,
                                     0.5);
}

} // namespace

TEST_F(LayerRenderTest, HitTestInTheSphereView)
{
    LayerImages list;
    _LayerImage sphere;
    sphere.image = picture(40, 40);
    sphere.is3D = true;
    sphere.image->projection.yaw = 90;
    sphere.image->projection.fov = 20;
    list.layers.push_back(sphere);
    _LayerImage flat;
    flat.image = picture(40, 20);
    flat.viewX = 0.25; // pan 90
    flat.viewY = 0.5;
    flat.viewWidth = 0.05; // 18 degrees
    list.layers.push_back(flat);
    list.layers.push_back(_LayerImage{});

    double u = 0, v = 0;
    // Both under the centre: the one whose hit lies nearer its picture's
    // centre wins.
    list.layers[1].viewX = 0.252;
    EXPECT_EQ(hitAt(list, 150, 100, &u, &v), 0);
    EXPECT_NEAR(u, 19.5, 1.0);
    list.layers[0].image->projection.yaw = 93;
    list.layers[1].viewX = 0.25;
    EXPECT_EQ(hitAt(list, 150, 100, &u, &v), 1);
    EXPECT_NEAR(u, 20, 1.0);
    EXPECT_NEAR(v, 10, 1.0);
    // A selected 3D layer wins over a nearer 2D layer.
    list.layers[0].image->selected = true;
    EXPECT_EQ(hitAt(list, 150, 100), 0);
    list.layers[0].image->selected = false;
    // Only the 3D layer reaches that far right; nothing at the top.
    EXPECT_EQ(hitAt(list, 185, 100), 0);
    EXPECT_EQ(hitAt(list, 150, 5, &u), -1);
    EXPECT_EQ(u, -1);
}

TEST(LayerImagesScale, DraggingScalesTheFieldOfView)
{
    const double d = M_PI / 180;
    struct Case {
        int w, h;
        double startFov, from, to, want; // pointer offsets from the centre, degrees
    } cases[] = {
        {40, 40, 20, 5, 10, 40},         // twice as far: twice the field of view
        {40, 40, 20, 5, 2.5, 10},
        {40, 40, 100, 5, 50, 165},       // held at 165 across
        {20, 40, 100, 5, 8, 2 * std::atan(std::tan(82.5 * d) / 2) / d}, // and down
    };
    for (const Case& c : cases) {
        _LayerImage l;
        l.image = picture(c.w, c.h);
        l.is3D = true;
        l.image->projection.yaw = 90;
        l.image->projection.fov = c.startFov;
        LayerImages::Layer3DIn2DScale((90 + c.to) * d, 0, (90 + c.from) * d, 0, l, c.startFov, true);
        EXPECT_NEAR(l.image->projection.fov, c.want, 1e-9) << c.to;
        delete l.image;
    }
}
