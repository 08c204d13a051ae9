// The line writers into 16-bit, half-float and float destinations, called
// directly with coordinate lists: the conversions of every source type, the
// halving of integer samples into 16 bits, the blend rules of each
// destination's arithmetic (with over onto an empty pixel taking the
// sample), the fill pass's no-data tests, backgrounds, transparency, forced
// opacity and exposure correction; then every one of the 128 routines
// against one rule table, and the routine choice of the render path.
#include "render/RenderPath.h"

#include "core/PanoImage.h"
#include "resample/StreamKernelSupport.h"
#include "WriterSource.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <set>
#include <type_traits>
#include <vector>

using namespace kvl;
using namespace kvl::test;

namespace {

::testing::Environment* const streamEnvironment = ::testing::AddGlobalTestEnvironment(new StreamEnvironment);

using V4 = std::array<double, 4>;

inline void setChannel(half& c, double v) { c = half(float(v)); }
template <class C>
void setChannel(C& c, double v)
{
    c = C(v);
}
template <class P>
P make(const V4& v)
{
    P p;
    for (int i = 0; i < 4; ++i)
        setChannel(p.c[i], v[size_t(i)]);
    return p;
}
template <class P>
V4 values(const P& p)
{
    V4 v;
    for (int i = 0; i < 4; ++i)
        v[size_t(i)] = double(float(p.c[i]));
    return v;
}

// One destination line of pixels of type Dst; reports typeCode as its
// pixel type (the signed 16-bit code is served by the 16-bit routines).
template <class Dst>
class LineOf : public RenderDestination {
public:
    LineOf(int w, int typeCode = Dst::pixelType) : pixels(size_t(w)), typeCode(typeCode) {}
    void renderLine(int, int, int) override {}
    int bpp() override { return int(sizeof(Dst)); }
    int pixelType() override { return typeCode; }
    uint8_t* getLine(int, bool) override { return reinterpret_cast<uint8_t*>(pixels.data()); }
    void unlockLine(int) override {}
    int width() override { return int(pixels.size()); }
    int height() override { return 1; }
    std::vector<Dst> pixels;
    int typeCode;
};

const V4 kBackground16{11, 22, 33, 44};
const V4 kBackgroundF{0.25, 0.5, 0.75, 0.125};

// A source image of type Src held by an input image without exposure
// correction, sampled by nearest neighbour, written into a line of Dst.
template <class Src, class Dst>
struct Writer {
    InputImage input;
    std::vector<RenderImage> list{1};
    LineOf<Dst> dest;
    tmapLineInfo info;

    Writer(int w, int h, int destWidth) : dest(destWidth)
    {
        zentrel_test::bindNearestSource(input, list, w, h, Src::pixelType);
        info.images = &list;
        info.destination = &dest;
        info.background16 = make<pixel16>(kBackground16);
        info.backgroundHalf = make<pixelHalf>(kBackgroundF);
        info.backgroundFloat = make<pixelFloat>(kBackgroundF);
    }
    Src& at(int x, int y) { return input.image->template line<Src>(y)[x]; }
    void write(int lineType, int blend, std::vector<_t2DR> coords)
    {
        info.blendMethod = blend;
        const RenderPath::LineRoutine routine = RenderPath::pickRoutine(lineType, Dst::pixelType, Src::pixelType);
        ASSERT_NE(routine, nullptr);
        routine(0, 0, 0, int(coords.size()), coords.data(), &info);
    }
};

// One sample s (source type srcType) written over one destination pixel d
// (destination type dstType) at position c; the resulting pixel.
struct One {
    int src, dst, lineType, blend;
    V4 s, d;
    float transparency = 0.f;
    _t2DR c{0.0, 0.0, 0.0};
};

template <class Src, class Dst>
V4 writeTyped(const One& o)
{
    Writer<Src, Dst> w(1, 1, 1);
    w.at(0, 0) = make<Src>(o.s);
    w.input.projection.drawFraction = o.transparency;
    w.dest.pixels[0] = make<Dst>(o.d);
    w.write(o.lineType, o.blend, {o.c});
    return values(w.dest.pixels[0]);
}
template <class Dst>
V4 writeInto(const One& o)
{
    switch (o.src) {
    case pxBGRA8: return writeTyped<pixel8, Dst>(o);
    case pxBGRA16: return writeTyped<pixel16, Dst>(o);
    case pxBGRAHalf: return writeTyped<pixelHalf, Dst>(o);
    default: return writeTyped<pixelFloat, Dst>(o);
    }
}
V4 write(const One& o)
{
    switch (o.dst) {
    case pxBGRA8: return writeInto<pixel8>(o);
    case pxBGRA16: return writeInto<pixel16>(o);
    case pxBGRAHalf: return writeInto<pixelHalf>(o);
    default: return writeInto<pixelFloat>(o);
    }
}

const char* typeName(int t)
{
    switch (t) {
    case pxBGRA8: return "8-bit";
    case pxBGRA16: return "16-bit";
    case pxBGRAHalf: return "half";
    case pxBGRAFloat: return "float";
    default: return "?";
    }
}

struct Expect {
    One in;
    V4 want;
};

void check(const Expect* begin, const Expect* end, double tolerance = 0.0)
{
    for (const Expect* e = begin; e != end; ++e) {
        SCOPED_TRACE(testing::Message() << "case " << (e - begin) << ": " << typeName(e->in.src) << " into "
                                        << typeName(e->in.dst) << ", line type " << e->in.lineType << ", method "
                                        << e->in.blend);
        const V4 got = write(e->in);
        for (int i = 0; i < 4; ++i) {
            if (std::isnan(e->want[size_t(i)]))
                continue; // not asserted
            EXPECT_NEAR(got[size_t(i)], e->want[size_t(i)], tolerance) << "channel " << i;
        }
    }
}
template <size_t N>
void check(const Expect (&cases)[N], double tolerance = 0.0)
{
    check(cases, cases + N, tolerance);
}

constexpr int k8 = pxBGRA8, k16 = pxBGRA16, kH = pxBGRAHalf, kF = pxBGRAFloat;
const double kAny = std::nan("");

} // namespace

TEST(LineWritersWide, ConversionsIntoSixteenBits)
{
    const V4 d{9, 9, 9, 0};
    const Expect cases[] = {
        // 8-bit values in both bytes; line types 2 and 4 halve integer colours.
        {{k8, k16, linePlain, blendCopy, {1, 2, 3, 4}, d}, {257, 514, 771, 1028}},
        {{k8, k16, lineCorrectedHalved, blendCopy, {1, 2, 3, 4}, d}, {128, 257, 385, 1028}},
        {{k8, k16, lineTransparentHalved, blendCopy, {255, 255, 255, 0}, d}, {32767, 32767, 32767, 0}},
        {{k8, k16, lineTransparent, blendCopy, {255, 255, 255, 0}, d}, {65535, 65535, 65535, 0}},
        {{k8, k16, linePlain, blendCopy, {0, 0, 0, 254}, d}, {0, 0, 0, 254 * 257}},
        {{k16, k16, lineTransparentHalved, blendCopy, {65535, 1001, 0, 7}, d}, {32767, 500, 0, 7}},
        {{k16, k16, lineCorrectedHalved, blendFill, {65535, 1001, 0, 7}, {1, 1, 1, 65280}}, {32767, 500, 0, 7}},
        // Floats: colour clamped over 65535, opacity over 65279.
        {{kF, k16, linePlain, blendCopy, {0.5, 1.5, -0.2, 0.5}, d}, {32768, 65535, 0, 32640}},
        {{kF, k16, linePlain, blendCopy, {1, 0, 0, 1.0}, d}, {65535, 0, 0, 0}},
        {{kF, k16, linePlain, blendCopy, {1, 0, 0, 1.5}, d}, {65535, 0, 0, 0}},
        {{kH, k16, linePlain, blendCopy, {0.5, 1.5, -0.2, 0.5}, d}, {32768, 65535, 0, 32640}},
        // Halving never touches floating-point samples.
        {{kF, k16, lineCorrectedHalved, blendCopy, {1, 1, 1, 1}, d}, {65535, 65535, 65535, 0}},
        {{kH, k16, lineTransparentHalved, blendCopy, {1, 1, 1, 1}, d}, {65535, 65535, 65535, 0}},
        // ... nor samples written into floating-point destinations.
        {{k8, kF, lineCorrectedHalved, blendCopy, {255, 0, 0, 0}, {0, 0, 0, 0}}, {1, 0, 0, 1}},
        {{k16, kH, lineTransparentHalved, blendCopy, {65535, 0, 0, 0}, {0, 0, 0, 0}}, {1, 0, 0, 1}},
    };
    check(cases);
}

TEST(LineWritersWide, ConversionsIntoFloats)
{
    const V4 d{0, 0, 0, 0.5};
    const Expect cases[] = {
        // 16-bit alphas are read against 65280, colours against 65535.
        {{k16, kF, linePlain, blendCopy, {65535, 0, 32768, 0}, d}, {1.0, 0, double(32768 / 65535.f), 1.0}},
        {{k16, kF, linePlain, blendCopy, {0, 0, 0, 65279}, d}, {0, 0, 0, double(1.f / 65280.f)}},
        {{k8, kF, linePlain, blendCopy, {51, 255, 0, 0}, d}, {double(51 / 255.f), 1, 0, 1}},
        {{k8, kF, linePlain, blendCopy, {0, 0, 0, 254}, d}, {0, 0, 0, double(1 / 255.f)}},
        {{kH, kF, linePlain, blendCopy, {0.1, 2.5, -1, 0.3}, d}, {double(float(half(0.1f))), 2.5, -1, double(float(half(0.3f)))}},
        {{kF, kF, linePlain, blendCopy, {0.1, 2.5, -1, 0.3}, d}, {double(0.1f), 2.5, -1, double(0.3f)}},
        // Into half floats: the nearest half of the float value.
        {{k8, kH, linePlain, blendCopy, {128, 0, 255, 0}, d}, {0.501953125, 0, 1, 1}},
        {{k16, kH, linePlain, blendCopy, {65535, 0, 0, 65279}, d}, {1, 0, 0, double(float(half(1.f / 65280.f)))}},
        {{kF, kH, linePlain, blendCopy, {0.1, 2.5, -1, 0.3}, d}, {double(float(half(0.1f))), 2.5, -1, double(float(half(0.3f)))}},
    };
    check(cases);
}

TEST(LineWritersWide, SixteenBitBlendRules)
{
    const Expect cases[] = {
        // Over by the high byte w of the sample's alpha; the low byte drops.
        {{k16, k16, linePlain, blendOver, {1000, 1000, 1000, 16384}, {3000, 3000, 3000, 32768}}, {1502, 1502, 1502, 16384}},
        {{k16, k16, linePlain, blendOver, {1000, 1000, 1000, 16384 + 255}, {3000, 3000, 3000, 32768}}, {1502, 1502, 1502, 16384}},
        {{k16, k16, linePlain, blendOver, {1000, 1000, 1000, 40000}, {3000, 3000, 3000, 32768}}, {kAny, kAny, kAny, 32768}},
        {{k16, k16, linePlain, blendOver, {1000, 2000, 3000, 255}, {9, 9, 9, 32768}}, {1000, 2000, 3000, 0}},
        {{k8, k16, linePlain, blendOver, {10, 10, 10, 255 - 191}, {3000, 3000, 3000, 32768}},
         {(191 * 2570 + 64 * 3000 + 127) / 255, kAny, kAny, 64 * 256}},
        {{kF, k16, linePlain, blendOver, {0.5, 0.5, 0.5, 1.0}, {9, 9, 9, 32768}}, {32768, 32768, 32768, 0}},
        // An empty pixel takes the sample rather than mixing its colour in.
        {{k16, k16, linePlain, blendOver, {1000, 2000, 3000, 16384}, {65535, 65535, 65535, 65535}}, {1000, 2000, 3000, 16384}},
        {{k16, k16, linePlain, blendOver, {1000, 2000, 3000, 16384}, {7, 7, 7, 65280}}, {1000, 2000, 3000, 16384}},
        {{k16, k8, linePlain, blendOver, {1000, 2000, 3000, 16384}, {7, 7, 7, 255}}, {3, 7, 11, 64}},
        {{kF, k8, linePlain, blendOver, {0.2, 0.4, 0.6, 0.5}, {7, 7, 7, 255}}, {51, 102, 153, 127}},
        // The more opaque wins; cross-faded while the high bytes of the
        // alphas are within 16 (the destination weighs 132 at equality).
        {{k16, k16, linePlain, blendOpaqueWins, {1000, 1000, 1000, 30 * 256}, {3000, 3000, 3000, 30 * 256}},
         {2035, 2035, 2035, 30 * 256}},
        {{k16, k16, linePlain, blendOpaqueWins, {1000, 1000, 1000, 45 * 256}, {3000, 3000, 3000, 30 * 256}},
         {(1000 * 3 + 3000 * 252 + 127) / 255, kAny, kAny, (45 * 256 * 3 + 30 * 256 * 252 + 127) / 255}},
        {{k16, k16, linePlain, blendOpaqueWins, {1000, 1000, 1000, 46 * 256}, {3000, 3000, 3000, 30 * 256}},
         {3000, 3000, 3000, 30 * 256}},
        {{k16, k16, linePlain, blendOpaqueWins, {1000, 1000, 1000, 14 * 256}, {3000, 3000, 3000, 30 * 256}},
         {(1000 * 251 + 3000 * 4 + 127) / 255, kAny, kAny, (14 * 256 * 251 + 30 * 256 * 4 + 127) / 255}},
        {{k16, k16, linePlain, blendOpaqueWins, {1000, 1000, 1000, 13 * 256}, {3000, 3000, 3000, 30 * 256}},
         {1000, 1000, 1000, 13 * 256}},
        {{k16, k16, linePlain, blendOpaqueWins, {1000, 1000, 1000, 60000}, {3000, 3000, 3000, 65280}},
         {1000, 1000, 1000, 60000}},
        // Average: the 32-bit sum shifted, not the sum of the halves.
        {{k16, k16, linePlain, blendAverage, {65535, 1, 0, 100}, {65535, 2, 7, 500}}, {65535, 1, 3, 500}},
        {{k16, k16, linePlain, blendAverage, {65535, 1, 0, 100}, {5, 5, 5, 65300}}, {65535, 1, 0, 100}},
        {{k8, k16, lineCorrectedHalved, blendAverage, {255, 255, 255, 0}, {65535, 0, 0, 500}}, {49151, 16383, 16383, 500}},
        // Methods outside 0..4 combine nothing.
        {{k16, k16, linePlain, 5, {1, 2, 3, 4}, {9, 9, 9, 0}}, {9, 9, 9, 0}},
        {{k16, k16, linePlain, -1, {1, 2, 3, 4}, {9, 9, 9, 0}}, {9, 9, 9, 0}},
    };
    check(cases);
}

TEST(LineWritersWide, FloatAndHalfBlendRules)
{
    for (int dst : {kF, kH}) {
        // Half destinations hold their operands as half floats, compute in
        // float and narrow each channel.
        const auto n = [dst](double v) { return dst == kH ? double(float(half(float(v)))) : double(float(v)); };
        const auto mean = [&](double x, double y) { return n((float(n(x)) + float(n(y))) * 0.5f); };
        const float a = 0.25f, da = 0.5f;
        const double over = n(float(n(0.2)) * (1.f - a) + float(n(0.6)) * a);
        const Expect cases[] = {
            {{kF, dst, linePlain, blendAverage, {0.6, 0.2, 1, a}, {0.2, 0.4, 0, da}}, {mean(0.6, 0.2), mean(0.2, 0.4), 0.5, da}},
            {{kF, dst, linePlain, blendAverage, {0.6, 0.2, 1, a}, {0.2, 0.4, 0, 0}}, {n(0.6f), n(0.2f), 1, n(a)}},
            {{kF, dst, linePlain, blendOver, {0.6, 0.6, 0.6, a}, {0.2, 0.2, 0.2, da}}, {over, over, over, n(da)}},
            {{kF, dst, linePlain, blendOver, {0.6, 0.6, 0.6, 0.75}, {0.2, 0.2, 0.2, da}}, {kAny, kAny, kAny, n(0.75)}},
            {{kF, dst, linePlain, blendOver, {0.6, 0.6, 0.6, 1.5}, {0.2, 0.2, 0.2, da}}, {n(0.6f), n(0.6f), n(0.6f), 1.5}},
            // An empty pixel (alpha -1 or 0) takes the sample.
            {{kF, dst, linePlain, blendOver, {0.6, 0.6, 0.6, a}, {0.2, 0.2, 0.2, -1}}, {n(0.6f), n(0.6f), n(0.6f), n(a)}},
            {{kF, dst, linePlain, blendOver, {0.6, 0.6, 0.6, a}, {0.2, 0.2, 0.2, 0}}, {n(0.6f), n(0.6f), n(0.6f), n(a)}},
            // The more opaque wins within a window of +-0.0625; equal
            // alphas give the mean of all four channels.
            {{kF, dst, linePlain, blendOpaqueWins, {0.6, 0.2, 1, da}, {0.2, 0.4, 0, da}}, {mean(0.6, 0.2), mean(0.2, 0.4), 0.5, da}},
            {{kF, dst, linePlain, blendOpaqueWins, {0.6, 0.2, 1, 0.5625}, {0.2, 0.4, 0, da}}, {n(0.6f), n(0.2f), 1, 0.5625}},
            {{kF, dst, linePlain, blendOpaqueWins, {0.6, 0.2, 1, 0.4375}, {0.2, 0.4, 0, da}}, {n(0.2f), n(0.4f), 0, da}},
            {{kF, dst, linePlain, blendOpaqueWins, {1, 1, 1, 0.53125}, {0, 0, 0, da}}, {0.75, 0.75, 0.75, n(0.5234375)}},
            {{kF, dst, linePlain, blendOpaqueWins, {0.6, 0.2, 1, 0.1}, {0.2, 0.4, 0, -1}}, {n(0.6f), n(0.2f), 1, n(0.1f)}},
            // An 8-bit sample is converted first: alpha 0 is opacity 1.
            {{k8, dst, linePlain, blendOver, {255, 0, 0, 0}, {0.2, 0.2, 0.2, da}}, {1, 0, 0, 1}},
        };
        SCOPED_TRACE(typeName(dst));
        check(cases, 1e-7);
    }
}

TEST(LineWritersWide, FillPassTestsTheDestinationForData)
{
    struct Case {
        int dst;
        double alpha;
        bool filled;
    };
    const Case cases[] = {
        {k16, 65280, true}, {k16, 65535, true}, {k16, 65300, true}, {k16, 65279, false}, {k16, 0, false},
        {kF, 0.0, true},    {kF, -1.0, true},   {kF, std::nan(""), true}, {kF, 0.001, false}, {kF, 1.0, false},
        {kH, 0.0, true},    {kH, -1.0, true},   {kH, 0.001, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << typeName(c.dst) << " alpha " << c.alpha);
        const V4 d{0, 0, 0, c.alpha};
        const V4 got = write({k8, c.dst, linePlain, blendFill, {255, 255, 255, 0}, d});
        const double white = c.dst == k16 ? 65535 : 1;
        EXPECT_EQ(got[0], c.filled ? white : 0);
    }
}

TEST(LineWritersWide, BackgroundTransparencyAndOpacity)
{
    for (int dst : {k16, kH, kF}) {
        SCOPED_TRACE(typeName(dst));
        const V4 bg = dst == k16 ? kBackground16 : kBackgroundF;
        const V4 held = dst == k16 ? V4{5, 5, 5, 0} : V4{0.5, 0.5, 0.5, 1};
        const V4 empty = dst == k16 ? V4{5, 5, 5, 65535} : V4{0.5, 0.5, 0.5, -1};
        const _t2DR none{-1.0, 0, 0};
        const Expect cases[] = {
            // No position, or a sample without data: the background, whole.
            {{k8, dst, lineBackground, blendCopy, {1, 2, 3, 4}, held, 0.f, none}, bg},
            {{k16, dst, lineBackground, blendCopy, {1, 2, 3, 65280}, held}, bg},
            {{kF, dst, lineBackground, blendCopy, {1, 2, 3, 0}, held}, bg},
            {{kF, dst, lineOpaqueBackground, blendAverage, {1, 2, 3, -1}, held}, bg},
            // The fill pass keeps a pixel with data even without a position.
            {{k8, dst, lineBackground, blendFill, {1, 2, 3, 4}, held, 0.f, none}, held},
            {{k8, dst, lineBackground, blendFill, {1, 2, 3, 4}, empty, 0.f, none}, bg},
            // Without the flag nothing is written.
            {{k8, dst, linePlain, blendCopy, {1, 2, 3, 4}, held, 0.f, none}, held},
        };
        check(cases);
    }
    const Expect cases[] = {
        // Transparency lowers the opacity before the conversion.
        {{k8, k16, lineTransparent, blendCopy, {5, 6, 7, 0}, {0, 0, 0, 0}, 0.5f}, {5 * 257, 6 * 257, 7 * 257, 128 * 257}},
        {{k16, k16, lineTransparentHalved, blendCopy, {5, 6, 7, 0}, {0, 0, 0, 0}, 0.5f}, {2, 3, 3, 32768}},
        {{kF, kF, lineTransparent, blendCopy, {1, 1, 1, 1}, {0, 0, 0, 0}, 0.25f}, {1, 1, 1, 0.75}},
        {{kH, kF, lineTransparentHalved, blendCopy, {1, 1, 1, 1}, {0, 0, 0, 0}, 0.25f}, {1, 1, 1, 0.75}},
        {{kF, k16, lineTransparent, blendCopy, {1, 1, 1, 1}, {0, 0, 0, 0}, 0.5f}, {65535, 65535, 65535, 32640}},
        {{kF, kF, linePlain, blendCopy, {1, 1, 1, 1}, {0, 0, 0, 0}, 0.25f}, {1, 1, 1, 1}},
        // A transparency of 1 leaves no data: over and the more-opaque
        // rule keep a pixel with data.
        {{k16, k16, lineTransparent, blendOver, {5, 6, 7, 0}, {9, 9, 9, 100}, 1.f}, {9, 9, 9, 100}},
        {{kF, kF, lineTransparent, blendOpaqueWins, {1, 1, 1, 1}, {0.5, 0.5, 0.5, 0.5}, 1.f}, {0.5, 0.5, 0.5, 0.5}},
        // Forced opacity: every sample with data becomes opaque.
        {{kF, kF, lineOpaqueBackground, blendCopy, {0.2, 0.2, 0.2, 0.3}, {0, 0, 0, 0}}, {double(0.2f), double(0.2f), double(0.2f), 1}},
        {{kF, k16, lineOpaqueBackground, blendOver, {1, 1, 1, 0.3}, {0, 0, 0, 500}}, {65535, 65535, 65535, 0}},
        {{k16, kH, lineOpaqueBackground, blendCopy, {65535, 0, 0, 60000}, {0, 0, 0, 0}}, {1, 0, 0, 1}},
    };
    check(cases);
}

TEST(LineWritersWide, ExposureCorrection)
{
    auto* ec = new ZTRegistration::ExposureCorrection();
    ec->exposure = 2.0;
    ec->updateLUTs();
    // A 16-bit sample is corrected by apply16bit_i, whether dithered or not,
    // then halved where the line type asks for it.
    for (int type : {lineCorrectedTables, lineCorrected, lineCorrectedHalved, lineTransparent}) {
        SCOPED_TRACE(type);
        Writer<pixel16, pixel16> w(1, 1, 1);
        w.input.projection.exposure = ec;
        w.at(0, 0) = make<pixel16>({1000, 20000, 40000, 300});
        w.write(type, blendCopy, {{0, 0, 0.4}});
        w.input.projection.exposure = nullptr;
        pixel16 want = make<pixel16>({1000, 20000, 40000, 300});
        ec->apply16bit_i(want, 0.4);
        ASSERT_NE(values(want), (V4{1000, 20000, 40000, 300}));
        if (type == lineCorrectedHalved)
            shiftRightRGB(want);
        EXPECT_EQ(values(w.dest.pixels[0]), values(want));
    }
    // 8-bit samples are corrected in 8 bits before the conversion.
    {
        Writer<pixel8, pixelFloat> w(1, 1, 1);
        w.input.projection.exposure = ec;
        w.at(0, 0) = make<pixel8>({10, 100, 200, 30});
        w.write(lineCorrectedTables, blendCopy, {{0, 0, 0.4}});
        w.input.projection.exposure = nullptr;
        EXPECT_EQ(values(w.dest.pixels[0]), (V4{double(ec->lut8B[10] / 255.f), double(ec->lut8G[100] / 255.f),
                                                double(ec->lut8R[200] / 255.f), double(225 / 255.f)}));
    }
    // Floating-point samples keep their values.
    for (int type : {lineCorrectedTables, lineCorrected, lineCorrectedHalved}) {
        Writer<pixelHalf, pixelFloat> w(1, 1, 1);
        w.input.projection.exposure = ec;
        w.at(0, 0) = make<pixelHalf>({0.25, 0.5, 0.75, 1});
        w.write(type, blendCopy, {{0, 0, 0.4}});
        w.input.projection.exposure = nullptr;
        EXPECT_EQ(values(w.dest.pixels[0]), (V4{0.25, 0.5, 0.75, 1})) << type;
    }
    delete ec;
}

// Every routine against one rule: an opaque mid-grey sample combined by any
// method with an empty pixel gives the sample's converted value (halved for integer
// samples into 16 bits where the line type halves), a position without a
// source the background exactly where the line type fills it, and a sample
// without data leaves the pixel or writes the background likewise.
TEST(LineWritersWide, EveryRoutineByOneTable)
{
    const int types[] = {k8, k16, kH, kF};
    std::set<RenderPath::LineRoutine> routines;
    for (int lineType = 0; lineType < 8; ++lineType)
        for (int dst : types)
            for (int src : types) {
                SCOPED_TRACE(testing::Message() << "line type " << lineType << ", " << typeName(src) << " into "
                                                << typeName(dst));
                routines.insert(RenderPath::pickRoutine(lineType, dst, src));
                const bool halves = (lineType == 2 || lineType == 4) && dst == k16 && (src == k8 || src == k16);
                const bool fills = lineType == 6 || lineType == 7;
                // Grey 0.8 in each source's scale, opaque.
                const V4 s = src == k8 ? V4{204, 204, 204, 0} : src == k16 ? V4{52428, 52428, 52428, 0} : V4{0.8, 0.8, 0.8, 1};
                const V4 noData = src == k8 ? V4{204, 204, 204, 255} : src == k16 ? V4{52428, 52428, 52428, 65535} : V4{0.8, 0.8, 0.8, -1};
                // The grey in floats as each source holds it.
                const double f = src == k8 ? double(204 / 255.f)
                                 : src == k16 ? double(52428 / 65535.f)
                                 : src == kH  ? double(float(half(0.8f)))
                                              : double(0.8f);
                V4 want, empty, bg;
                if (dst == k16) {
                    const double c = src == k8 || src == k16 ? (halves ? 26214 : 52428) : std::trunc(f * 65535 + 0.5);
                    want = {c, c, c, 0};
                    empty = {1, 1, 1, 65535};
                    bg = kBackground16;
                } else if (dst == k8) {
                    want = {204, 204, 204, 0};
                    empty = {1, 1, 1, 255};
                    bg = {0, 0, 0, 0}; // tmapLineInfo's default 8-bit background
                } else {
                    const double c = dst == kH ? double(float(half(float(f)))) : f;
                    want = {c, c, c, 1};
                    empty = {0.5, 0.5, 0.5, -1};
                    bg = kBackgroundF;
                }
                const Expect cases[] = {
                    {{src, dst, lineType, blendCopy, s, empty}, want},
                    {{src, dst, lineType, blendFill, s, empty}, want},
                    {{src, dst, lineType, blendAverage, s, empty}, want},
                    {{src, dst, lineType, blendOver, s, empty}, want},
                    {{src, dst, lineType, blendOpaqueWins, s, empty}, want},
                    {{src, dst, lineType, blendCopy, s, empty, 0.f, {-1.0, 0, 0}}, fills ? bg : empty},
                    {{src, dst, lineType, blendCopy, noData, empty}, fills ? bg : empty},
                };
                check(cases);
            }
    // 128 routines, each of its own, none missing.
    EXPECT_EQ(routines.size(), 128u);
    EXPECT_EQ(routines.count(nullptr), 0u);
}

TEST(LineWritersWide, RoutineChoice)
{
    for (int lineType = 0; lineType < 8; ++lineType) {
        // Signed 16 bits count as unsigned, on either side.
        EXPECT_EQ(RenderPath::pickRoutine(lineType, pxBGRA16S, kF), RenderPath::pickRoutine(lineType, k16, kF));
        EXPECT_EQ(RenderPath::pickRoutine(lineType, kH, pxBGRA16S), RenderPath::pickRoutine(lineType, kH, k16));
        // Other pixel types have no routine.
        EXPECT_EQ(RenderPath::pickRoutine(lineType, pxGrey8, k8), nullptr);
        EXPECT_EQ(RenderPath::pickRoutine(lineType, kF, pxBGR8), nullptr);
        EXPECT_EQ(RenderPath::pickRoutine(lineType, pxBGR8, kF), nullptr);
    }
    for (int lineType : {-1, 8, 100})
        EXPECT_EQ(RenderPath::pickRoutine(lineType, kF, kF), nullptr);

    // The render path picks per source, by its image's type; a source
    // without an image counts as 8-bit, one of another type gets none.
    PanoImage i8(1, 1, pxBGRA8), i16(1, 1, pxBGRA16), iH(1, 1, pxBGRAHalf), iF(1, 1, pxBGRAFloat), iG(1, 1, pxGrey8);
    std::vector<RenderImage> list(6);
    list[0].imageData = &i8;
    list[1].imageData = &i16;
    list[2].imageData = &iH;
    list[3].imageData = &iF;
    list[4].imageData = &iG;
    for (int dstType : {k16, int(pxBGRA16S), kH, kF}) {
        SCOPED_TRACE(dstType);
        LineOf<pixel16> dest(1, dstType);
        tmapLineInfo info;
        const RenderPath path(list, &dest, lineTransparentHalved, stripeNone, &info);
        ASSERT_EQ(path.lineWriters.size(), list.size());
        const int want = dstType == pxBGRA16S ? k16 : dstType;
        EXPECT_EQ(path.lineWriters[0], RenderPath::pickRoutine(lineTransparentHalved, want, k8));
        EXPECT_EQ(path.lineWriters[1], RenderPath::pickRoutine(lineTransparentHalved, want, k16));
        EXPECT_EQ(path.lineWriters[2], RenderPath::pickRoutine(lineTransparentHalved, want, kH));
        EXPECT_EQ(path.lineWriters[3], RenderPath::pickRoutine(lineTransparentHalved, want, kF));
        EXPECT_EQ(path.lineWriters[4], nullptr);
        EXPECT_EQ(path.lineWriters[5], RenderPath::pickRoutine(lineTransparentHalved, want, k8));
        EXPECT_EQ(path.stripeCallback, nullptr);
    }
    LineOf<pixel16> grey(1, pxGrey8);
    tmapLineInfo info;
    const RenderPath none(list, &grey, linePlain, stripeReleaseDB, &info);
    for (const RenderPath::LineRoutine r : none.lineWriters)
        EXPECT_EQ(r, nullptr);
    EXPECT_NE(none.stripeCallback, nullptr);

    // A path over the shared empty list draws nothing and writes nothing.
    const RenderPath empty(RenderPath::emptyInput, &grey, linePlain, stripeNone, &info);
    EXPECT_TRUE(empty.lineWriters.empty());
    EXPECT_TRUE(RenderPath::emptyInput.empty());
}
