// The whole-line BGRA evaluators against the colour library's own standard
// path (a colour context without the plug-in) on real profiles.
#include "imageio/LineEvaluator.h"
#include "imageio/LineEvaluatorPlugin.h"

#include "core/ThreadPool.h"
#include "imageio/ColorManagementTestProfiles.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

using namespace kvl;
using namespace testprofiles;

namespace {

// cmsHTRANSFORM is a plain void pointer, so unique_ptr<void> needs this deleter to call
// cmsDeleteTransform. Each Transform owns its handle and frees it at scope end, before the suite
// deletes the contexts.
struct TransformDeleter {
    void operator()(void* t) const
    {
        if (t) cmsDeleteTransform(t);
    }
};
using Transform = std::unique_ptr<void, TransformDeleter>;

// All grey levels, the primaries and secondaries at several strengths, and
// a fixed pseudo-random spread of colours; every pixel with its own alpha.
std::vector<uint8_t> testPixels()
{
    std::vector<uint8_t> px;
    auto add = [&](int b, int g, int r, int a) {
        px.insert(px.end(), {uint8_t(b), uint8_t(g), uint8_t(r), uint8_t(a)});
    };
    for (int v = 0; v < 256; ++v) add(v, v, v, 255 - v);
    // Mask bits select channels: 1 is blue, 2 green, 4 red. Masks 0 and 7 are left out because
    // black and white are already among the greys. Example: v = 200 with mask 6 gives bytes 0,
    // 200, 200 and alpha 100.
    for (int v : {1, 64, 128, 200, 255})
        for (int mask = 1; mask < 7; ++mask)
            add(mask & 1 ? v : 0, mask & 2 ? v : 0, mask & 4 ? v : 0, v / 2);
    // The fixed seed and the wrap-around of uint32_t arithmetic make the sequence identical on
    // every run, so a failing pixel index can be reproduced.
    uint32_t s = 12345;
    for (int i = 0; i < 20000; ++i) {
        s = s * 1664525u + 1013904223u;
        add(s >> 24, (s >> 16) & 0xFF, (s >> 8) & 0xFF, s & 0xFF);
    }
    return px;
}

// Returns the largest per-byte distance over blue, green and red. Byte 3 of each pixel is skipped,
// since the two paths may treat alpha differently; callers check alpha on its own. b must be at
// least as long as a; empty input gives 0.
int maxColourDifference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b)
{
    int worst = 0;
    for (size_t i = 0; i < a.size(); ++i)
        if (i % 4 != 3) worst = std::max(worst, std::abs(int(a[i]) - int(b[i])));
    return worst;
}

// Works for formats of four bytes per pixel on both sides, because the pixel count is the input
// size divided by 4 and the output has the input's size.
std::vector<uint8_t> run(cmsHTRANSFORM t, const std::vector<uint8_t>& in)
{
    // The 0xA5 fill makes unwritten bytes visible. Without cmsFLAGS_COPY_ALPHA the library's
    // standard path skips the extra channel, so reference output keeps 0xA5 in its alpha bytes.
    std::vector<uint8_t> out(in.size(), 0xA5);
    cmsDoTransform(t, in.data(), out.data(), cmsUInt32Number(in.size() / 4));
    return out;
}

class LineEvaluatorTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // Both contexts start out the same and only one gets the plug-in. Plug-ins are registered
        // per context, so transforms made in plain stay on the library's standard path and serve
        // as the reference.
        plain = cmsCreateContext(nullptr, nullptr);
        withPlugin = cmsCreateContext(nullptr, nullptr);
        ASSERT_TRUE(registerLineEvaluators(withPlugin));
        ThreadPool::pool.start(4);
    }
    static void TearDownTestSuite()
    {
        cmsDeleteContext(plain);
        cmsDeleteContext(withPlugin);
    }

    // The profiles are only borrowed; the returned Transform owns the new handle. It is empty when
    // the library cannot build the transform, so callers assert on it before use.
    static Transform make(cmsContext ctx, cmsHPROFILE from, cmsHPROFILE to, cmsUInt32Number inFormat = TYPE_BGRA_8,
                          cmsUInt32Number outFormat = TYPE_BGRA_8, cmsUInt32Number flags = 0)
    {
        return Transform(cmsCreateTransformTHR(ctx, from, inFormat, to, outFormat, INTENT_PERCEPTUAL, flags));
    }

    static cmsContext plain;
    static cmsContext withPlugin;
};

// Static members need a definition outside the class. They stay null until SetUpTestSuite fills
// them, once for all tests in the suite.
cmsContext LineEvaluatorTest::plain = nullptr;
cmsContext LineEvaluatorTest::withPlugin = nullptr;

// Holds factories instead of open profiles, so each case opens its own pair inside the loop and
// closes it at the end of the iteration. kind is the evaluator the plug-in is expected to choose
// for the pair.
struct PairCase {
    const char* name;
    std::function<Profile()> from;
    std::function<Profile()> to;
    LineEvaluatorKind kind;
};

TEST_F(LineEvaluatorTest, MatchesTheLibraryOnRealProfiles)
{
    // Declared first so that the directory outlives the loop below: the fromFile lambda opens the
    // saved path only when its case runs.
    testsupport::TempDir dir;
    const std::string saved = dir.file("adobe-compatible.icc");
    {
        Profile a = adobeRgb();
        ASSERT_TRUE(cmsSaveProfileToFile(a.get(), saved.c_str()));
    }
    auto fromFile = [&] { return Profile(cmsOpenProfileFromFile(saved.c_str(), "r")); };
    const char* packaged = "/usr/share/color/icc/ghostscript/rommrgb.icc";
    auto packagedProfile = [&] { return Profile(cmsOpenProfileFromFile(packaged, "r")); };

    // Pairs of matrix profiles are expected to take the matrix-shaper form. As soon as lutRgb is
    // on either side, the lookup-table form is expected.
    const PairCase cases[] = {
        {"adobe to sRGB", adobeRgb, srgb, LineEvaluatorKind::MatShaper},
        {"sRGB to adobe", srgb, adobeRgb, LineEvaluatorKind::MatShaper},
        {"prophoto to sRGB", proPhoto, srgb, LineEvaluatorKind::MatShaper},
        {"sRGB to prophoto", srgb, proPhoto, LineEvaluatorKind::MatShaper},
        {"adobe to prophoto", adobeRgb, proPhoto, LineEvaluatorKind::MatShaper},
        {"saved file to sRGB", fromFile, srgb, LineEvaluatorKind::MatShaper},
        {"packaged file to sRGB", packagedProfile, srgb, LineEvaluatorKind::MatShaper},
        {"sRGB to table profile", srgb, lutRgb, LineEvaluatorKind::Prelin},
        {"table profile to adobe", lutRgb, adobeRgb, LineEvaluatorKind::Prelin},
    };
    const std::vector<uint8_t> in = testPixels();
    for (const PairCase& c : cases) {
        SCOPED_TRACE(c.name);
        Profile from = c.from(), to = c.to();
        if (!from) {
            // The saved file was written by this test itself, so failing to open it is an error
            // and not a reason to skip.
            ASSERT_STRNE(c.name, "saved file to sRGB");
            continue; // the packaged profile is optional
        }
        ASSERT_TRUE(to);
        Transform fast = make(withPlugin, from.get(), to.get());
        Transform reference = make(plain, from.get(), to.get());
        ASSERT_TRUE(fast && reference);
        // Checked before any pixels are compared. If the plug-in had declined the pair, both
        // transforms would run the standard path and the comparison would pass without testing an
        // evaluator.
        ASSERT_EQ(lineEvaluatorOf(fast.get()), c.kind);
        ASSERT_EQ(lineEvaluatorOf(reference.get()), LineEvaluatorKind::None);

        // Example for the tolerance below: the 16-bit value 0x12FF has the high byte 18, while
        // rounding 4863 / 257 = 18.9 gives 19, a difference of 1.
        std::vector<uint8_t> got = run(fast.get(), in), want = run(reference.get(), in);
        // The matrix-shaper tables are the library's own arithmetic; the
        // lookup-table evaluator takes the high byte where the library rounds.
        const int tolerance = c.kind == LineEvaluatorKind::MatShaper ? 0 : 1;
        EXPECT_LE(maxColourDifference(got, want), tolerance);
        EXPECT_GT(maxColourDifference(got, in), 2) << "the pair must actually change colours";
        for (size_t i = 3; i < in.size(); i += 4) ASSERT_EQ(got[i], in[i]) << "alpha of pixel " << i / 4;

        // With source and destination in the same buffer, an evaluator has to read a pixel before
        // it overwrites it. The result must equal the two-buffer run in every byte, alpha
        // included.
        std::vector<uint8_t> inPlace = in;
        cmsDoTransform(fast.get(), inPlace.data(), inPlace.data(), cmsUInt32Number(in.size() / 4));
        EXPECT_EQ(inPlace, got);
    }
}

TEST_F(LineEvaluatorTest, OtherTransformsKeepTheStandardPath)
{
    Profile adobe = adobeRgb(), s = srgb();
    // The handles are borrowed from adobe and s above, which must stay open until the loop ends.
    struct Case {
        const char* name;
        cmsHPROFILE from, to;
        cmsUInt32Number inFormat, outFormat, flags;
    };
    // Each entry departs from the accepted setup in one respect: the profile pair, the output
    // format, the channel order, the bit depth or a flag. The plug-in must decline all of them.
    const Case cases[] = {
        {"identity (joined curves)", s.get(), s.get(), TYPE_BGRA_8, TYPE_BGRA_8, 0},
        {"8-bit BGRA to RGB", adobe.get(), s.get(), TYPE_BGRA_8, TYPE_RGB_8, 0},
        {"8-bit RGBA", adobe.get(), s.get(), TYPE_RGBA_8, TYPE_RGBA_8, 0},
        {"16-bit BGRA", adobe.get(), s.get(), TYPE_BGRA_16, TYPE_BGRA_16, 0},
        {"no optimisation", adobe.get(), s.get(), TYPE_BGRA_8, TYPE_BGRA_8, cmsFLAGS_NOOPTIMIZE},
        {"forced lookup table", adobe.get(), s.get(), TYPE_BGRA_8, TYPE_BGRA_8, cmsFLAGS_FORCE_CLUT},
    };
    std::vector<uint8_t> in = testPixels();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Transform fast = make(withPlugin, c.from, c.to, c.inFormat, c.outFormat, c.flags);
        Transform reference = make(plain, c.from, c.to, c.inFormat, c.outFormat, c.flags);
        ASSERT_TRUE(fast && reference);
        EXPECT_EQ(lineEvaluatorOf(fast.get()), LineEvaluatorKind::None);
        // Same path, same bytes: compare whole buffers of the larger format.
        const size_t pixels = in.size() / 8;
        // The pixel count is sized for 16-bit BGRA at 8 bytes per pixel: 81144 input bytes give
        // 10143 pixels. Narrower formats read and write less. Both buffers start at zero, so bytes
        // that neither transform writes compare equal.
        std::vector<uint8_t> a(in.size() * 2, 0), b(in.size() * 2, 0);
        cmsDoTransform(fast.get(), in.data(), a.data(), cmsUInt32Number(pixels));
        cmsDoTransform(reference.get(), in.data(), b.data(), cmsUInt32Number(pixels));
        EXPECT_EQ(a, b);
    }

    // The gamut check needs a per-pixel decision on top of the colour conversion, so this
    // transform must not get a line evaluator. Only the choice is tested here; no pixels are
    // converted.
    Transform gamut(cmsCreateProofingTransformTHR(withPlugin, s.get(), TYPE_BGRA_8, s.get(), TYPE_BGRA_8,
                                                  adobe.get(), INTENT_PERCEPTUAL, INTENT_RELATIVE_COLORIMETRIC,
                                                  cmsFLAGS_SOFTPROOFING | cmsFLAGS_GAMUTCHECK));
    ASSERT_TRUE(gamut);
    EXPECT_EQ(lineEvaluatorOf(gamut.get()), LineEvaluatorKind::None);
}

TEST_F(LineEvaluatorTest, BlackIsEvaluatedWhenItDoesNotMapToBlack)
{
    // A link that lifts black to 10 % grey: the run memory must not claim
    // black -> black for a line that starts with black.
    Profile link = deviceLink([](const double in[3], double out[3]) {
        for (int k = 0; k < 3; ++k) out[k] = 0.1 + 0.8 * in[k];
    });
    ASSERT_TRUE(link);
    // A device link holds the whole conversion from input to output, so a chain of one profile is
    // a complete transform.
    cmsHPROFILE links[] = {link.get()};
    Transform fast(cmsCreateMultiprofileTransformTHR(withPlugin, links, 1, TYPE_BGRA_8, TYPE_BGRA_8,
                                                     INTENT_PERCEPTUAL, 0));
    Transform reference(cmsCreateMultiprofileTransformTHR(plain, links, 1, TYPE_BGRA_8, TYPE_BGRA_8,
                                                          INTENT_PERCEPTUAL, 0));
    ASSERT_TRUE(fast && reference);
    ASSERT_EQ(lineEvaluatorOf(fast.get()), LineEvaluatorKind::Prelin);

    // Four pixels: black, black, white, black, with alphas 7, 9, 0 and 3. The first tests the
    // state at the start of a line, the second a repeated colour, and the last a return to black
    // after another colour.
    const std::vector<uint8_t> line = {0, 0, 0, 7, 0, 0, 0, 9, 255, 255, 255, 0, 0, 0, 0, 3};
    std::vector<uint8_t> got = run(fast.get(), line), want = run(reference.get(), line);
    EXPECT_LE(maxColourDifference(got, want), 1);
    // Black maps to 0.1, and 0.1 * 255 = 25.5, hence 26 with a margin of 1. An evaluator that
    // assumed black stays black would give 0.
    EXPECT_NEAR(got[0], 26, 1);
    EXPECT_EQ(got[0], got[4]);
    EXPECT_EQ(got[0], got[12]);
    EXPECT_EQ(std::vector<uint8_t>({got[3], got[7], got[11], got[15]}), std::vector<uint8_t>({7, 9, 0, 3}));
}

TEST_F(LineEvaluatorTest, RedStaysInByteTwo)
{
    // Scaling only red must change byte 2 of a pure red pixel and leave
    // bytes 0 and 1 alone, on both evaluator forms.
    Profile link = deviceLink([](const double in[3], double out[3]) {
        // Channel 0 of the link is red, while BGRA stores red in byte 2. Full red becomes 0.5 *
        // 255 = 127.5, so byte 2 must be close to 128. Swapped channels would leave it at 255.
        out[0] = 0.5 * in[0];
        out[1] = in[1];
        out[2] = in[2];
    });
    cmsHPROFILE links[] = {link.get()};
    Transform viaLink(cmsCreateMultiprofileTransformTHR(withPlugin, links, 1, TYPE_BGRA_8, TYPE_BGRA_8,
                                                        INTENT_PERCEPTUAL, 0));
    ASSERT_TRUE(viaLink);
    ASSERT_NE(lineEvaluatorOf(viaLink.get()), LineEvaluatorKind::None);
    std::vector<uint8_t> red = {0, 0, 255, 255};
    std::vector<uint8_t> out = run(viaLink.get(), red);
    EXPECT_NEAR(out[2], 128, 1);
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(out[1], 0);

    // The second half calls the matrix-shaper evaluator directly with hand-made tables, so the
    // channel order is tested without the library choosing the form.
    auto tables = std::make_unique<MatShaperTables>();
    for (int c = 0; c < 3; ++c) {
        // The first curve turns a byte into fixed point with 16384 as 1.0: 0 gives 0, 128 gives
        // 8224 and 255 gives 16384.
        for (int i = 0; i < 256; ++i) tables->shaper1[c][i] = int32_t(std::lround(i * 16384.0 / 255.0));
        // The second curve goes from fixed point back to a byte and repeats it in both halves of a
        // 16-bit value. Entry 8192 gives 127.5, rounded to 128, and 128 * 257 = 0x8080, whose high
        // byte is again 128.
        for (int j = 0; j < kShaper2Entries; ++j)
            tables->shaper2[c][j] = uint16_t(std::lround(j * 255.0 / 16384.0) * 257);
        tables->offset[c] = 0;
        for (int k = 0; k < 3; ++k) tables->matrix[c][k] = c == k ? 16384 : 0;
    }
    // Halves red only. Input 255 becomes 16384, the matrix makes it 8192, and the second curve
    // returns 128, which is the exact byte expected below.
    tables->matrix[0][0] = 8192;
    MatShaperEval16forBGRA(red.data(), out.data(), 1, tables.get());
    EXPECT_EQ(out, std::vector<uint8_t>({0, 0, 128, 255}));
}

// An identity lookup table of two nodes per axis.
std::unique_ptr<PrelinTables> identityPrelin()
{
    auto t = std::make_unique<PrelinTables>();
    // Strides count 16-bit entries, not bytes or nodes. A node holds three outputs, so z steps by
    // 3, y by 2 * 3 = 6 and x by 2 * 6 = 12. The loops below must keep z fastest to match.
    t->stride[0] = 12;
    t->stride[1] = 6;
    t->stride[2] = 3;
    for (int x = 0; x < 2; ++x)
        for (int y = 0; y < 2; ++y)
            for (int z = 0; z < 2; ++z)
                t->lut.insert(t->lut.end(), {uint16_t(x * 65535), uint16_t(y * 65535), uint16_t(z * 65535)});
    for (int c = 0; c < 3; ++c)
        for (int i = 0; i < 256; ++i) {
            // Widens the byte to 16 bits and stretches 65535 to 65536, so that full input lands
            // exactly on the last node. Input 255 gives v = 65536: node 1, fraction 0. Input 128
            // gives d = 32896 and v = 32897: node 0, fraction 32897.
            int32_t d = i * 257, v = d + (d + 32767) / 65535;
            // The node index is multiplied by the stride here, so the stored value is a ready
            // offset into lut. For x, input 255 stores 12 and every smaller input stores 0.
            t->nodeOffset[c][i] = (v >> 16) * t->stride[c];
            t->fraction[c][i] = uint16_t(v & 0xFFFF);
        }
    return t;
}

TEST_F(LineEvaluatorTest, EvaluatorsKeepAlphaAndCounts)
{
    auto prelin = identityPrelin();
    auto matShaper = std::make_unique<MatShaperTables>();
    for (int c = 0; c < 3; ++c) {
        for (int i = 0; i < 256; ++i) matShaper->shaper1[c][i] = int32_t(std::lround(i * 16384.0 / 255.0));
        for (int j = 0; j < kShaper2Entries; ++j)
            matShaper->shaper2[c][j] = uint16_t(std::lround(j * 255.0 / 16384.0) * 257);
        matShaper->offset[c] = 0;
        for (int k = 0; k < 3; ++k) matShaper->matrix[c][k] = c == k ? 16384 : 0;
    }
    // The tables travel as an untyped pointer, so each evaluator must be paired with its own table
    // type; the compiler cannot catch a mix-up.
    struct Case {
        const char* name;
        BGRALineEvaluator evaluate;
        const void* tables;
    };
    const Case cases[] = {{"matrix-shaper", MatShaperEval16forBGRA, matShaper.get()},
                          {"lookup table", PrelinEval8forBGRA, prelin.get()}};
    const std::vector<uint8_t> in = testPixels();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Identity tables: every colour comes back, within the high-byte truncation.
        std::vector<uint8_t> out(in.size(), 0xEE);
        c.evaluate(in.data(), out.data(), uint32_t(in.size() / 4), c.tables);
        EXPECT_LE(maxColourDifference(out, in), 1);
        for (size_t i = 3; i < in.size(); i += 4) ASSERT_EQ(out[i], in[i]);

        std::vector<uint8_t> inPlace = in;
        c.evaluate(inPlace.data(), inPlace.data(), uint32_t(in.size() / 4), c.tables);
        EXPECT_EQ(inPlace, out);

        // A count of zero must write nothing, so the fill has to survive complete.
        std::vector<uint8_t> untouched(16, 0xEE);
        c.evaluate(in.data(), untouched.data(), 0, c.tables);
        EXPECT_EQ(untouched, std::vector<uint8_t>(16, 0xEE));

        // A run of one colour with changing alpha: one colour, each its own alpha.
        std::vector<uint8_t> runIn, runOut(400);
        // Alpha changes on each pixel while the colour stays the same. An evaluator that reused
        // the first pixel's alpha along with its remembered colour would return 0 instead of 1 at
        // pixel 1.
        for (int i = 0; i < 100; ++i) runIn.insert(runIn.end(), {10, 200, 90, uint8_t(i)});
        c.evaluate(runIn.data(), runOut.data(), 100, c.tables);
        for (int i = 0; i < 100; ++i) {
            ASSERT_EQ(runOut[i * 4 + 3], i);
            ASSERT_EQ(std::vector<uint8_t>(runOut.begin() + i * 4, runOut.begin() + i * 4 + 3),
                      std::vector<uint8_t>(runOut.begin(), runOut.begin() + 3));
        }
    }
}

TEST_F(LineEvaluatorTest, OneTransformServesManyThreads)
{
    Profile adobe = adobeRgb(), table = lutRgb();
    // The two targets cover both evaluator forms: adobe leads to the matrix-shaper, the table
    // profile to the lookup table.
    for (cmsHPROFILE to : {adobe.get(), table.get()}) {
        Profile s = srgb();
        Transform t = make(withPlugin, s.get(), to);
        ASSERT_NE(lineEvaluatorOf(t.get()), LineEvaluatorKind::None);
        const int width = 509, height = 300;
        std::vector<uint8_t> image(size_t(width) * height * 4);
        uint32_t seed = 99;
        // The assignment inside the expression advances the generator for each byte, and the top 8
        // bits are kept. The fixed seed gives the same image for both targets.
        for (auto& b : image) b = uint8_t((seed = seed * 1103515245u + 12345u) >> 24);
        std::vector<uint8_t> serial = image, parallel = image;
        for (int y = 0; y < height; ++y) {
            uint8_t* row = serial.data() + size_t(y) * width * 4;
            cmsDoTransform(t.get(), row, row, width);
        }
        // All workers share the one transform, but each y touches only its own row, so the pixel
        // data never overlaps. A difference from the serial result would therefore point to state
        // shared between calls.
        ComputeParallel::forInterleaved(0, height, 4, [&](int y, void*) {
            uint8_t* row = parallel.data() + size_t(y) * width * 4;
            cmsDoTransform(t.get(), row, row, width);
        });
        EXPECT_EQ(serial, parallel);

        // The strided entry point follows its line steps.
        const int stride = width * 4 + 12;
        std::vector<uint8_t> padded(size_t(stride) * 3, 0), strided(size_t(stride) * 3, 0);
        // Copies the first three rows to their padded positions. A row has 509 * 4 = 2036 bytes
        // and the stride is 2048, so row 1 moves from byte 2036 to byte 2048.
        for (int y = 0; y < 3; ++y) std::copy_n(image.data() + size_t(y) * width * 4, width * 4, padded.data() + y * stride);
        // The strides are in bytes per line for input and output. The two final zeros are the
        // plane strides, which interleaved pixels do not use.
        cmsDoTransformLineStride(t.get(), padded.data(), strided.data(), width, 3, stride, stride, 0, 0);
        // Compares only the 2036 pixel bytes of each row and ignores the 12 bytes of padding. The
        // serial rows serve as reference because they came from the same transform.
        for (int y = 0; y < 3; ++y)
            EXPECT_TRUE(std::equal(strided.begin() + y * stride, strided.begin() + y * stride + width * 4,
                                   serial.begin() + size_t(y) * width * 4));
    }
}

} // namespace
