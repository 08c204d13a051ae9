// The line writers into 8-bit destinations, called directly with coordinate
// lists: the blend methods' worked values, the 8-bit forms of 16-bit, half
// and float samples, layer transparency, the exposure correction by tables
// and by dithering with its vignetting rows, background and forced opacity,
// the span rules (empty spans, positions without a source, samples without
// data, the fill pass) with the raise of lastMappedLine, and the routine
// choice.
#include "render/RenderPath.h"

#include "core/PanoImage.h"
#include "resample/StreamKernelSupport.h"
#include "WriterSource.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

using namespace kvl;
using namespace kvl::test;

namespace {

::testing::Environment* const streamEnvironment = ::testing::AddGlobalTestEnvironment(new StreamEnvironment);

using P8 = std::array<int, 4>;

pixel8 px8(const P8& v)
{
    pixel8 p;
    for (int i = 0; i < 4; ++i)
        p.c[i] = uint8_t(v[size_t(i)]);
    return p;
}
P8 arr(const pixel8& p) { return {p.c[0], p.c[1], p.c[2], p.c[3]}; }

// One 8-bit line that stands for every destination line; counts the line
// fetches and releases and remembers the line asked for.
class CountingDestination : public RenderInByteArray {
public:
    CountingDestination(int w, uint8_t* data) : RenderInByteArray(w, 1, w * 4, data) {}
    uint8_t* getLine(int y, bool readOnly) override
    {
        ++gets;
        lastLine = y;
        EXPECT_FALSE(readOnly);
        return RenderInByteArray::getLine(0, readOnly);
    }
    void unlockLine(int y) override
    {
        ++unlocks;
        EXPECT_EQ(y, lastLine);
    }
    int gets = 0;
    int unlocks = 0;
    int lastLine = -1;
};

// One source image of type Src held by an input image (so that its
// projection and radius image are found), sampled by nearest neighbour,
// written into a one-line 8-bit destination.
template <class Src>
struct Writer {
    InputImage input;
    std::vector<RenderImage> list{1};
    std::vector<pixel8> line;
    CountingDestination dest;
    tmapLineInfo info;

    Writer(int w, int h, int destWidth = 4) : line(size_t(destWidth)), dest(destWidth, reinterpret_cast<uint8_t*>(line.data()))
    {
        zentrel_test::bindNearestSource(input, list, w, h, Src::pixelType);
        info.images = &list;
        info.destination = &dest;
        info.background8 = px8({1, 2, 3, 4});
    }
    Src& at(int x, int y) { return input.image->template line<Src>(y)[x]; }

    // Writes [x0, x1) of render line y with the routine of the line type.
    void write(int lineType, int blend, std::vector<_t2DR> coords, int x0 = 0, int x1 = -1, int y = 0)
    {
        info.blendMethod = blend;
        const RenderPath::LineRoutine routine = RenderPath::pickRoutine(lineType, pxBGRA8, Src::pixelType);
        ASSERT_NE(routine, nullptr);
        routine(0, y, x0, x1 < 0 ? int(coords.size()) : x1, coords.data(), &info);
    }
};

// One sample s written over one destination pixel d.
template <class Src>
P8 writeOne(int lineType, int blend, const Src& s, const P8& d, float transparency = 0.f)
{
    Writer<Src> w(1, 1, 1);
    w.at(0, 0) = s;
    w.input.projection.drawFraction = transparency;
    w.line[0] = px8(d);
    w.write(lineType, blend, {{0.0, 0.0, 0.0}});
    return arr(w.line[0]);
}

pixelFloat pf(float b, float g, float r, float a) { return {{b, g, r, a}}; }
pixelHalf ph(float b, float g, float r, float a) { return {{half(b), half(g), half(r), half(a)}}; }
pixel16 p16(int b, int g, int r, int a) { return {{uint16_t(b), uint16_t(g), uint16_t(r), uint16_t(a)}}; }

} // namespace

TEST(LineWriters8, BlendMethods)
{
    struct Case {
        int method;
        P8 d, s, want;
    };
    const Case cases[] = {
        // The more opaque wins, cross-faded within 16 steps.
        {4, {100, 100, 100, 40}, {200, 200, 200, 30}, {183, 183, 183, 32}},
        {4, {100, 100, 100, 0}, {200, 200, 200, 20}, {100, 100, 100, 0}},
        {4, {100, 100, 100, 20}, {200, 200, 200, 0}, {200, 200, 200, 0}},
        {4, {100, 100, 100, 30}, {200, 200, 200, 46}, {102, 102, 102, 30}},
        {4, {100, 100, 100, 45}, {200, 200, 200, 30}, {199, 199, 199, 30}}, // k = 15: 3 and 252
        {4, {100, 100, 100, 255}, {200, 150, 50, 60}, {200, 150, 50, 60}},
        // Over, by the sample's opacity.
        {3, {100, 100, 100, 40}, {200, 200, 200, 128}, {150, 150, 150, 40}},
        {3, {100, 100, 100, 200}, {200, 200, 200, 128}, {150, 150, 150, 128}},
        {3, {100, 100, 100, 200}, {200, 10, 20, 0}, {200, 10, 20, 0}},
        // Average; a destination without data takes the sample.
        {2, {255, 128, 1, 16}, {0, 129, 3, 0}, {127, 128, 1, 16}},
        {2, {255, 128, 1, 255}, {0, 129, 3, 9}, {0, 129, 3, 9}},
        {1, {9, 9, 9, 0}, {1, 2, 3, 77}, {1, 2, 3, 77}},
        // Fill touches only pixels without data.
        {0, {9, 9, 9, 255}, {1, 2, 3, 77}, {1, 2, 3, 77}},
        {0, {9, 9, 9, 254}, {1, 2, 3, 77}, {9, 9, 9, 254}},
        // Unknown methods combine nothing.
        {7, {9, 9, 9, 0}, {1, 2, 3, 0}, {9, 9, 9, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "method " << c.method << " d.A " << c.d[3] << " s.A " << c.s[3]);
        EXPECT_EQ(writeOne<pixel8>(linePlain, c.method, px8(c.s), c.d), c.want);
    }
}

TEST(LineWriters8, EightBitFormsOfWiderSamples)
{
    const P8 d{9, 9, 9, 0};
    EXPECT_EQ(writeOne(linePlain, blendCopy, p16(0x1234, 0xFFFF, 0x00FF, 0x0100), d), (P8{0x12, 0xFF, 0x00, 0x01}));
    EXPECT_EQ(writeOne(linePlain, blendCopy, pf(1.2f, -0.1f, 0.5f, 0.25f), d), (P8{255, 0, 128, 191}));
    EXPECT_EQ(writeOne(linePlain, blendCopy, ph(1.2f, -0.1f, 0.5f, 0.25f), d), (P8{255, 0, 128, 190}));
    EXPECT_EQ(writeOne(linePlain, blendCopy, pf(0, 0, 0, 0.5f), d)[3], 127);
    EXPECT_EQ(writeOne(linePlain, blendCopy, ph(0, 0, 0, 0.5f), d)[3], 127);
    EXPECT_EQ(writeOne(linePlain, blendCopy, pf(0, 0, 0, 1.0f), d)[3], 0);
    EXPECT_EQ(writeOne(linePlain, blendCopy, ph(0, 0, 0, 1.0f), d)[3], 0);

    // Every blend method works on the 8-bit form, whatever the source type.
    struct Case {
        int method;
        P8 d, want;
    };
    // The float sample (0.8, 0.4, 0.2, 0.88) has the 8-bit form (204, 102, 51, 30).
    const Case cases[] = {
        {blendCopy, {1, 1, 1, 40}, {204, 102, 51, 30}},    {blendAverage, {100, 100, 100, 40}, {152, 101, 75, 40}},
        {blendOver, {100, 100, 100, 40}, {192, 102, 57, 30}}, {blendOpaqueWins, {100, 100, 100, 40}, {186, 102, 59, 32}},
        {blendFill, {1, 1, 1, 255}, {204, 102, 51, 30}},
    };
    const pixelFloat f = pf(0.8f, 0.4f, 0.2f, 0.88f);
    const pixel16 w16 = p16(204 * 256 + 7, 102 * 256 + 200, 51 * 256, 30 * 256 + 255);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.method);
        EXPECT_EQ(writeOne(linePlain, c.method, f, c.d), c.want);
        EXPECT_EQ(writeOne(linePlain, c.method, ph(0.8f, 0.4f, 0.2f, 0.88f), c.d),
                  writeOne(linePlain, c.method, px8({204, 102, 51, 30}), c.d));
        EXPECT_EQ(writeOne(linePlain, c.method, w16, c.d), c.want);
    }
}

TEST(LineWriters8, LayerTransparency)
{
    struct Case {
        float t;
        int alpha, want;
    };
    const Case cases[] = {{0.5f, 0, 128}, {0.5f, 100, 178}, {0.25f, 0, 64}, {0.f, 100, 100}, {1.f, 17, 255}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.t << " on " << c.alpha);
        for (int type : {lineTransparent, lineTransparentHalved})
            EXPECT_EQ(writeOne(type, blendCopy, px8({5, 6, 7, c.alpha}), {0, 0, 0, 0}, c.t)[3], c.want);
        // Line types without the flag ignore it.
        EXPECT_EQ(writeOne(linePlain, blendCopy, px8({5, 6, 7, c.alpha}), {0, 0, 0, 0}, c.t)[3], c.alpha);
    }
    EXPECT_EQ(writeOne(lineTransparent, blendCopy, px8({5, 6, 7, 0}), {0, 0, 0, 0}, 0.5f)[3], 128);
    EXPECT_EQ(writeOne(lineTransparent, blendCopy, p16(0, 0, 0, 0), {0, 0, 0, 0}, 0.5f)[3], 128);
    EXPECT_EQ(writeOne(lineTransparent, blendCopy, pf(0, 0, 0, 1), {0, 0, 0, 0}, 0.5f)[3], 127);
    EXPECT_EQ(writeOne(lineTransparent, blendCopy, ph(0, 0, 0, 1), {0, 0, 0, 0}, 0.5f)[3], 127);

    // Transparency 1 leaves no sample with data; it is combined all the same.
    const pixel8 s = px8({50, 60, 70, 0});
    const P8 d{100, 100, 100, 10};
    EXPECT_EQ(writeOne(lineTransparent, blendOver, s, d, 1.f), d);
    EXPECT_EQ(writeOne(lineTransparent, blendOpaqueWins, s, d, 1.f), d);
    EXPECT_EQ(writeOne(lineTransparent, blendCopy, s, d, 1.f), (P8{50, 60, 70, 255}));
    EXPECT_EQ(writeOne(lineTransparent, blendFill, s, {1, 1, 1, 255}, 1.f), (P8{50, 60, 70, 255}));
    EXPECT_EQ(writeOne(lineTransparent, blendAverage, s, d, 1.f), (P8{75, 80, 85, 10}));
    EXPECT_EQ(writeOne(lineTransparent, blendAverage, s, {1, 1, 1, 255}, 1.f), (P8{50, 60, 70, 255}));
}

TEST(LineWriters8, BackgroundAndForcedOpacity)
{
    Writer<pixel8> w(2, 1);
    w.at(0, 0) = px8({10, 20, 30, 100});
    w.at(1, 0) = px8({0, 0, 0, 255}); // no data
    const std::vector<_t2DR> coords{{0, 0, 0}, {-1, 0, 0}, {1, 0, 0}, {std::nan(""), 0, 0}};
    for (auto& p : w.line)
        p = px8({9, 9, 9, 0});
    w.write(lineBackground, blendCopy, coords);
    EXPECT_EQ(arr(w.line[0]), (P8{10, 20, 30, 100}));
    for (int x : {1, 2, 3})
        EXPECT_EQ(arr(w.line[size_t(x)]), (P8{1, 2, 3, 4})) << x;

    // An unknown method writes only the background.
    for (auto& p : w.line)
        p = px8({9, 9, 9, 0});
    w.write(lineBackground, 7, coords);
    EXPECT_EQ(arr(w.line[0]), (P8{9, 9, 9, 0}));
    EXPECT_EQ(arr(w.line[1]), (P8{1, 2, 3, 4}));
    EXPECT_EQ(arr(w.line[2]), (P8{1, 2, 3, 4}));

    // The fill pass writes the background only where the pixel has no data.
    w.line[1] = px8({9, 9, 9, 255});
    w.line[2] = px8({9, 9, 9, 0});
    w.write(lineBackground, blendFill, coords);
    EXPECT_EQ(arr(w.line[1]), (P8{1, 2, 3, 4}));
    EXPECT_EQ(arr(w.line[2]), (P8{9, 9, 9, 0}));

    // Forced opacity: over becomes a copy, the more-opaque rule compares
    // with 0 (cross-fade below 16).
    EXPECT_EQ(writeOne(lineOpaqueBackground, blendOver, px8({200, 200, 200, 128}), {100, 100, 100, 40}),
              (P8{200, 200, 200, 0}));
    for (int a : {0, 5, 15, 16, 200}) {
        SCOPED_TRACE(a);
        const int wd = 123 - 8 * a, ws = 255 - wd;
        const P8 got = writeOne(lineOpaqueBackground, blendOpaqueWins, px8({200, 200, 200, 128}), {100, 100, 100, a});
        if (a < 16)
            EXPECT_EQ(got, (P8{(wd * 100 + ws * 200 + 127) / 255, (wd * 100 + ws * 200 + 127) / 255,
                               (wd * 100 + ws * 200 + 127) / 255, (wd * a + 127) / 255}));
        else
            EXPECT_EQ(got, (P8{200, 200, 200, 0}));
    }
    EXPECT_EQ(writeOne(lineOpaqueBackground, blendCopy, pf(1, 1, 1, 0.3f), {0, 0, 0, 0}), (P8{255, 255, 255, 0}));
}

TEST(LineWriters8, ExposureCorrection)
{
    Writer<pixel8> w(8, 8, 1);
    auto* ec = new ZTRegistration::ExposureCorrection();
    w.input.projection.exposure = ec;
    // Tables that say what was looked up: B inverted, G halved, R kept.
    for (int v = 0; v < 256; ++v) {
        ec->lut8B[v] = uint8_t(255 - v);
        ec->lut8G[v] = uint8_t(v / 2);
        ec->lut8R[v] = uint8_t(v);
    }
    w.at(4, 4) = px8({10, 100, 200, 30});
    w.write(lineCorrectedTables, blendCopy, {{4, 4, 0.3}});
    EXPECT_EQ(arr(w.line[0]), (P8{245, 50, 200, 30}));
    // Line type 5 corrects nothing.
    w.write(linePlain, blendCopy, {{4, 4, 0.3}});
    EXPECT_EQ(arr(w.line[0]), (P8{10, 100, 200, 30}));

    // With vignetting the ring of the radius is looked up (here written
    // into the blue table); a negative radius is measured from the centre
    // of the radius image: (0, 4) lies 4 / 5.657 = 0.707 out, ring 181.
    ec->vignetting = true;
    ec->updateLUTs();
    for (int ring = 0; ring < ZTRegistration::ExposureCorrection::kRings; ++ring)
        for (int v = 0; v < 256; ++v) {
            ec->lut8vB[ring * 256 + v] = uint8_t(std::min(ring, 255));
            ec->lut8vG[ring * 256 + v] = uint8_t(v);
            ec->lut8vR[ring * 256 + v] = uint8_t(v);
        }
    w.at(0, 4) = w.at(4, 4);
    const struct {
        _t2DR c;
        int ring;
    } rings[] = {{{4, 4, 0.0}, 0},   {{4, 4, 0.5}, 128},  {{4, 4, 0.999}, 255}, {{4, 4, 1.0}, 255},
                 {{4, 4, 7.0}, 255}, {{4, 4, -1.0}, 0},   {{0, 4, -1.0}, 181},  {{4, 4, std::nan("")}, 0}};
    for (const auto& c : rings) {
        SCOPED_TRACE(c.c.r);
        w.write(lineCorrectedTables, blendCopy, {c.c});
        EXPECT_EQ(arr(w.line[0]), (P8{c.ring, 100, 200, 30}));
    }

    // Dithered correction: the sample corrected as apply8bit_dithered does
    // it from the same dither state.
    for (int type : {lineCorrected, lineCorrectedHalved, lineTransparent}) {
        SCOPED_TRACE(type);
        pixel8 want = px8({10, 100, 200, 30});
        ZTRegistration::ExposureCorrection::ditherState() = 777;
        ec->apply8bit_dithered(want, 4.0 * w.input.image->invHalfDiagonal);
        ZTRegistration::ExposureCorrection::ditherState() = 777;
        w.write(type, blendCopy, {{0, 4, -1.0}});
        EXPECT_EQ(arr(w.line[0]), arr(want));
    }
}

TEST(LineWriters8, ExposureCorrectionOfOtherSources)
{
    Writer<pixel16> w(8, 8, 1);
    auto* ec = new ZTRegistration::ExposureCorrection();
    ec->exposure = 2.0;
    ec->updateLUTs();
    w.input.projection.exposure = ec;
    w.at(2, 3) = p16(9000, 20000, 30000, 0);
    pixel16 want = w.at(2, 3);
    ec->apply16bit_i(want, 0.4);
    pixel8 want8;
    convert(want, want8);
    for (int type : {lineCorrectedTables, lineCorrected, lineTransparent}) {
        w.write(type, blendCopy, {{2, 3, 0.4}});
        EXPECT_EQ(arr(w.line[0]), arr(want8)) << type;
    }

    // Floating-point sources are not corrected.
    Writer<pixelFloat> f(2, 2, 1);
    f.input.projection.exposure = new ZTRegistration::ExposureCorrection();
    f.input.projection.exposure->exposure = 2.0;
    f.input.projection.exposure->updateLUTs();
    f.at(1, 1) = pf(0.2f, 0.4f, 0.6f, 1.f);
    f.write(lineCorrectedTables, blendCopy, {{1, 1, 0.4}});
    EXPECT_EQ(arr(f.line[0]), (P8{51, 102, 153, 0}));
}

TEST(LineWriters8, SpansAndLastMappedLine)
{
    // A streamed source with the caller's stream image.
    const auto img = makeImage<pixel8>(4, 4, [](int x, int y) {
        return x == 3 ? px8({0, 0, 0, 255}) : px8({uint8_t(10 * x), uint8_t(10 * y), 7, 0});
    });
    const auto stream = streamCopy<pixel8>(*img);
    Writer<pixel8> w(4, 4, 4);
    RenderImage& r = w.list[0];
    r.streamed = true;
    r.streamImage = stream.get();
    r.setInterpolator(ipNearest, false);
    r.lastMappedLine = -100;
    const P8 keep{9, 9, 9, 0};
    auto reset = [&] {
        for (auto& p : w.line)
            p = px8(keep);
        w.dest.gets = w.dest.unlocks = 0;
    };

    // Empty span: the line is fetched and released, nothing else.
    reset();
    w.write(lineBackground, blendCopy, {{0, 0, 0}, {1, 0, 0}}, 2, 2, 5);
    EXPECT_EQ(w.dest.gets, 1);
    EXPECT_EQ(w.dest.unlocks, 1);
    EXPECT_EQ(arr(w.line[2]), keep);
    EXPECT_EQ(r.lastMappedLine, -100);

    // No position has a source: nothing sampled, the line not counted.
    reset();
    w.write(linePlain, blendCopy, {{-1, 0, 0}, {-1, 0, 0}, {-1, 0, 0}, {-1, 0, 0}}, 0, 4, 6);
    EXPECT_EQ(r.lastMappedLine, -100);
    EXPECT_EQ(arr(w.line[0]), keep);

    // A sample without data leaves the pixel but counts the line.
    w.write(linePlain, blendCopy, {{-1, 0, 0}, {-1, 0, 0}, {-1, 0, 0}, {3, 1, 0}}, 0, 4, 7);
    EXPECT_EQ(arr(w.line[3]), keep);
    EXPECT_EQ(r.lastMappedLine, 7);
    // Only ever raised.
    w.write(linePlain, blendCopy, {{1, 1, 0}, {1, 1, 0}, {1, 1, 0}, {1, 1, 0}}, 0, 4, 3);
    EXPECT_EQ(r.lastMappedLine, 7);
    EXPECT_EQ(arr(w.line[0]), (P8{10, 10, 7, 0}));

    // The fill pass over pixels that all have data samples nothing.
    reset();
    r.lastMappedLine = -100;
    w.write(linePlain, blendFill, {{1, 1, 0}, {1, 1, 0}, {1, 1, 0}, {1, 1, 0}}, 0, 4, 9);
    EXPECT_EQ(r.lastMappedLine, -100);
    EXPECT_EQ(arr(w.line[1]), keep);

    // Offsets: render column x, line y land at x + xOffset, y + yOffset;
    // the coordinate list is indexed by render column.
    reset();
    w.info.xOffset = -2;
    w.info.yOffset = -10;
    w.write(linePlain, blendCopy, {{0, 0, 0}, {0, 0, 0}, {2, 0, 0}, {1, 2, 0}, {0, 1, 0}}, 2, 5, 10);
    EXPECT_EQ(arr(w.line[0]), (P8{20, 0, 7, 0}));
    EXPECT_EQ(arr(w.line[1]), (P8{10, 20, 7, 0}));
    EXPECT_EQ(arr(w.line[2]), (P8{0, 10, 7, 0}));
    EXPECT_EQ(arr(w.line[3]), keep);
    EXPECT_EQ(w.dest.lastLine, 0);
    EXPECT_EQ(r.lastMappedLine, 10);
    EXPECT_TRUE(allPinsReleased(*stream));
}

TEST(LineWriters8, SourceBeingConvertedElsewhereWritesNothing)
{
    // Another thread holds the conversion: the stream member writes no
    // sample, which must read as a sample without data - also in the first
    // column, where no earlier sample exists.
    InputImage input;
    input.image = new PanoImage(4, 4, pxBGRA8);
    std::vector<RenderImage> list(1);
    RenderImage& r = list[0];
    r.inputImage = &input;
    r.imageData = input.image;
    r.streamed = true;
    r.setInterpolator(ipBilinear, false);
    r.streamClaimed = true;
    std::vector<pixel8> line(3, px8({9, 9, 9, 0}));
    RenderInByteArray dest(3, 1, 12, reinterpret_cast<uint8_t*>(line.data()));
    tmapLineInfo info;
    info.images = &list;
    info.destination = &dest;
    info.background8 = px8({1, 2, 3, 4});
    std::vector<_t2DR> coords{{1, 1, 0}, {2, 2, 0}, {1, 2, 0}};
    for (int blend : {blendCopy, blendAverage, blendOver, blendOpaqueWins}) {
        info.blendMethod = blend;
        RenderPath::pickRoutine(linePlain, pxBGRA8, pxBGRA8)(0, 0, 0, 3, coords.data(), &info);
        for (const pixel8& p : line)
            EXPECT_EQ(arr(p), (P8{9, 9, 9, 0})) << blend;
    }
    RenderPath::pickRoutine(lineBackground, pxBGRA8, pxBGRA8)(0, 0, 0, 3, coords.data(), &info);
    for (const pixel8& p : line)
        EXPECT_EQ(arr(p), (P8{1, 2, 3, 4}));
    EXPECT_EQ(r.streamImage.load(), nullptr);
    r.streamClaimed = false;
}

TEST(LineWriters8, RoutineChoice)
{
    for (int type = 0; type < 8; ++type)
        for (int src : {pxBGRA8, pxBGRA16, pxBGRA16S, pxBGRAHalf, pxBGRAFloat})
            EXPECT_NE(RenderPath::pickRoutine(type, pxBGRA8, src), nullptr) << type << " " << src;
    EXPECT_EQ(RenderPath::pickRoutine(8, pxBGRA8, pxBGRA8), nullptr);
    EXPECT_EQ(RenderPath::pickRoutine(-1, pxBGRA8, pxBGRA8), nullptr);
    EXPECT_EQ(RenderPath::pickRoutine(5, pxBGRA8, pxBGR8), nullptr);
    EXPECT_EQ(RenderPath::pickRoutine(5, pxBGR8, pxBGRA8), nullptr);
    EXPECT_EQ(RenderPath::pickRoutine(5, pxBGRA8, pxBGRA16S), RenderPath::pickRoutine(5, pxBGRA8, pxBGRA16));
    // Line types 2 and 4 write 8 bits as 1 and 3 do, but are their own routines.
    EXPECT_NE(RenderPath::pickRoutine(2, pxBGRA8, pxBGRA8), RenderPath::pickRoutine(1, pxBGRA8, pxBGRA8));

    // The path picks by each source's pixel type and installs the callback.
    tbaseImageData a(2, 2, pxBGRA16S), b(2, 2, pxBGRAFloat);
    std::vector<RenderImage> list(3);
    list[0].imageData = &a;
    list[1].imageData = &b;
    std::vector<pixel8> line(2);
    RenderInByteArray dest(2, 1, 8, reinterpret_cast<uint8_t*>(line.data()));
    tmapLineInfo info;
    const RenderPath path(list, &dest, lineOpaqueBackground, stripeReleaseFmb, &info);
    EXPECT_EQ(path.lineWriters[0], RenderPath::pickRoutine(7, pxBGRA8, pxBGRA16));
    EXPECT_EQ(path.lineWriters[1], RenderPath::pickRoutine(7, pxBGRA8, pxBGRAFloat));
    EXPECT_EQ(path.lineWriters[2], RenderPath::pickRoutine(7, pxBGRA8, pxBGRA8));
    EXPECT_EQ(path.stripeCallback, &RenderPath::stripeFinishedFmb_cb);
    EXPECT_EQ(RenderPath(list, &dest, linePlain, tstripeAction(5), &info).stripeCallback, nullptr);
}
