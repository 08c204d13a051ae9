// The application's filter bridge over the real plug-in: loading, strips of
// 16 rows, the stored alpha convention, edit-history records and the replay
// through the host slots.
#include "../filters/FilterPlugin.h"

#include "core/HostInterface.h"
#include "core/ImageData.h"
#include "core/Pixel.h"
#include "output/PFilters.h"
#include "project/ImgHistory.h"
#include "project/PanoramaBase.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

using namespace filtertest;

namespace {

// Runs images through a filter bridge that loads the built plug-in once per process, and compares
// the outcome with the same plug-in driven directly by the harness. A harness picture is turned
// into the stored form by stored(), filtered in place by applyFilter() and turned back by normal()
// for comparison. Parameter blocks set through plugin() belong to the loaded plug-in, so they also
// govern what the bridge computes. The fixture therefore resets the blocks before a test and the
// host interface after it. Two tests build a PFilters of their own, so that a failed load or a
// recording entry does not touch the shared one.
const QString kPlugin = QString::fromUtf8(ZENTREL_BINARY_PATH("/bin/")) + QLatin1String(kvl::kFilterPluginFile);

// Loads on the first call and hands out the same object afterwards; it lives until the process
// ends. The lambda runs once, so a load that fails is reported in the first test that asks, and
// later tests notice it through the count checked in SetUp().
PFilters& bridge()
{
    static PFilters* fx = [] {
        auto* f = new PFilters;
        QString error;
        EXPECT_EQ(f->load(kPlugin, nullptr, &error), 6) << error.toStdString();
        // The global FX and bridge() name the same object, so code that reaches the filters
        // through either works on one set of entries.
        FX = f;
        return f;
    }();
    return *fx;
}

// An image as the application stores it (inverted alpha) from a harness
// picture with normal alpha.
std::unique_ptr<kvl::tbaseImageData> stored(const Picture& p)
{
    auto image = std::make_unique<kvl::tbaseImageData>(p.width, p.height, p.is16 ? kvl::pxBGRA16 : kvl::pxBGRA8);
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x)
            for (int c = 0; c < 4; ++c) {
                unsigned v = p.get(x, y, c);
                // Colour channels 0 to 2 pass unchanged. For 8 bits an opaque 255 is stored as 0
                // and a third, 85, as 170; for 16 bits the same is done from 65535.
                if (c == 3)
                    v = (p.is16 ? 65535 : 255) - v;
                if (p.is16)
                    image->line<uint16_t>(y)[4 * x + c] = uint16_t(v);
                else
                    image->line(y)[4 * x + c] = uint8_t(v);
            }
    return image;
}

// Back to a harness picture with normal alpha.
Picture normal(const kvl::tbaseImageData& image, bool is16)
{
    // is16 must match the image's own format, because it picks the element type the rows are read
    // with.
    Picture p(image.width, image.height, is16);
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x)
            for (int c = 0; c < 4; ++c) {
                unsigned v = is16 ? image.line<uint16_t>(y)[4 * x + c] : image.line(y)[4 * x + c];
                // Subtracting from the maximum undoes itself, so the 170 that stored() wrote for
                // 85 becomes 85 again and a round trip loses nothing.
                if (c == 3)
                    v = (is16 ? 65535 : 255) - v;
                p.set(x, y, c, v);
            }
    return p;
}

// The progress callback carries no context argument, so its calls are collected at namespace
// scope; the strip test clears the list before each depth.
std::vector<std::pair<int, int>> hostProgress;
void recordHostProgress(int done, int total) { hostProgress.emplace_back(done, total); }

// A stand-in entry that records what each strip call was given.
struct StripCall {
    // The row bounds are inclusive and the column end is exclusive: the first strip of a 9-wide
    // image is rows 0 to 15 and columns 0 to 9.
    int x0, y0, x1, y1, height, width, is16;
    void* context;
    bool lines;
};
std::vector<StripCall> stripCalls;
void recordingEntry(unsigned cmd, kvl::_EffectRecord* r, intptr_t* io)
{
    // Other commands are answered with 0 as well but leave no entry, so stripCalls counts apply
    // calls alone.
    if (cmd == kvl::fxApply)
        stripCalls.push_back({r->areaX0, r->areaY0, r->areaX1, r->areaY1, r->imageHeight, r->imageWidth, r->is16Bit,
                              r->colorContext, r->srcLineFn && r->dstLineFn});
    *io = 0;
}

class FilterBridge : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp() makes googletest skip the test body, so no test goes on to
        // use entries that were not loaded.
        ASSERT_EQ(bridge().count, 6);
        plugin().resetAll();
    }
    // Tests put their own functions into the host slots; resetting them here keeps one test's
    // slots out of the next.
    void TearDown() override { kvl::resetPanoInterface(); }
};

TEST_F(FilterBridge, LoadingMapsParameterIdsToMenuIds)
{
    const wchar_t* names[6] = {L"Schärfen", L"Unscharfmaske", L"Helligkeit/Kontrast",
                               L"Tonkurve", L"Ebenenausgleich", L"Farbausgleich"};
    // Listed in entry order: entry i has menu id 1801 + i, so parameter id 13 leads to 1801 and
    // 100 to 1806.
    const int ids[6] = {13, 12, 6, 102, 101, 100};
    for (int i = 0; i < 6; ++i) {
        FXStruct* e = bridge().entryOf(1801 + i);
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->name, QString::fromWCharArray(names[i]));
        EXPECT_EQ(bridge().menuIdOf(ids[i]), 1801 + i);
    }
    // 1807 would be a seventh entry and gives null, while a parameter id that no filter has gives
    // 0, which is no menu id.
    EXPECT_EQ(bridge().entryOf(1807), nullptr);
    EXPECT_EQ(bridge().menuIdOf(7), 0);

    PFilters missing;
    QString error;
    EXPECT_EQ(missing.load(QStringLiteral("/nonexistent/libfilters.so.1"), nullptr, &error), 0);
    EXPECT_FALSE(error.isEmpty());
}

TEST_F(FilterBridge, ImagesGoInStripsOfSixteenRows)
{
    // A bridge without a plug-in: its first entry is the recorder, so menu id 1801 leads straight
    // to recordingEntry().
    PFilters fx;
    auto entry = std::make_unique<FXStruct>();
    entry->fn = recordingEntry;
    fx.entries[0] = std::move(entry);
    kvl::panoInterface.setProgress = recordHostProgress;
    for (bool is16 : {false, true}) {
        stripCalls.clear();
        hostProgress.clear();
        kvl::tbaseImageData image(9, 40, is16 ? kvl::pxBGRA16 : kvl::pxBGRA8);
        // Each byte of a row holds the row number. With 40 rows that fits a byte, and the check at
        // the end can go byte by byte for both depths.
        for (int y = 0; y < 40; ++y)
            std::memset(image.line(y), y, size_t(9) * image.bytesPerPixel);
        ASSERT_TRUE(fx.applyFilter(nullptr, &image, nullptr, 1801));
        ASSERT_EQ(stripCalls.size(), 3u);
        // 40 rows split into 16 + 16 + 8, so the last strip is short and ends at row 39.
        const int firsts[3] = {0, 16, 32}, lasts[3] = {15, 31, 39};
        for (int s = 0; s < 3; ++s) {
            EXPECT_EQ(stripCalls[s].x0, 0);
            EXPECT_EQ(stripCalls[s].y0, firsts[s]);
            EXPECT_EQ(stripCalls[s].x1, 9);
            EXPECT_EQ(stripCalls[s].y1, lasts[s]);
            EXPECT_EQ(stripCalls[s].height, 40);
            EXPECT_EQ(stripCalls[s].width, 9);
            EXPECT_EQ(stripCalls[s].is16, is16 ? 1 : 0);
            EXPECT_EQ(stripCalls[s].context, nullptr);
            EXPECT_TRUE(stripCalls[s].lines);
        }
        // Progress is reported once per strip with the strip's first row, so the last report is 32
        // of 40 and there is no closing 40 of 40.
        EXPECT_EQ(hostProgress, (std::vector<std::pair<int, int>>{{0, 40}, {16, 40}, {32, 40}}));
        // An entry that writes nothing leaves the image as it was.
        for (int y = 0; y < 40; ++y)
            for (int b = 0; b < 9 * image.bytesPerPixel; ++b)
                ASSERT_EQ(image.line(y)[b], y) << y;
    }
}

// The strip-wise result equals one call over the whole image, also for the
// unsharp mask's longest reach, and the stored alpha comes back as it was.
TEST_F(FilterBridge, StripsEqualOnePassAndKeepAlpha)
{
    struct Case {
        int filter;
        int height;
        bool is16;
    };
    // The heights leave short last strips of different sizes: 40 leaves 8 rows, 100 leaves 4, 77
    // leaves 13, 33 leaves a single row, 50 leaves 2 and 21 leaves 5.
    const Case cases[] = {{kUnsharp, 40, false}, {kUnsharp, 100, false}, {kUnsharp, 77, true},
                          {kSharpen, 33, false}, {kBrightness, 50, true}, {kBalance, 21, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "filter " << c.filter << " height " << c.height << (c.is16 ? " 16" : ""));
        // With a long reach, rows near a strip's edge depend on rows of the neighbouring strips. A
        // strip computed without them, or from neighbours already filtered, would differ from the
        // single pass.
        const kvl::UnsharpValues far{30.0f, 1};
        plugin().setBlock(kUnsharp, kvl::fxIdUnsharpMask, &far, sizeof far);
        int strong = 2;
        plugin().setBlock(kSharpen, kvl::fxIdSharpen, &strong, 4);
        const kvl::BrightnessValues bcg{-20, 35, 1.4f};
        plugin().setBlock(kBrightness, kvl::fxIdBrightnessContrast, &bcg, sizeof bcg);
        kvl::BalanceValues balance{};
        balance.midtones[0] = 70;
        plugin().setBlock(kBalance, kvl::fxIdColorBalance, &balance, sizeof balance);

        Picture src = texture(31, c.height, c.is16, unsigned(c.height));
        const unsigned max = c.is16 ? 65535 : 255;
        // Mixes transparent, partly opaque and opaque pixels. In row 0 at 8 bits, x = 0 gets 0, x
        // = 1 gets 85 and x = 2 gets 255.
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < 31; ++x)
                src.set(x, y, 3, (x * 7 + y) % 5 == 0 ? 0 : (x + y) % 5 == 1 ? max / 3 : max);
        // The reference comes from one direct call with the same parameter blocks still set, and
        // src itself is kept for the alpha comparison below.
        const Picture expected = plugin().apply(c.filter, src);
        auto image = stored(src);
        ASSERT_TRUE(bridge().applyFilter(nullptr, image.get(), nullptr, 1801 + c.filter));
        const Picture got = normal(*image, c.is16);
        EXPECT_TRUE(got.bytes == expected.bytes);
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < 31; ++x) {
                ASSERT_EQ(got.get(x, y, 3), src.get(x, y, 3));
                if (src.get(x, y, 3) == 0)
                    for (int k = 0; k < 3; ++k)
                        ASSERT_EQ(got.get(x, y, k), src.get(x, y, k)) << "a transparent pixel keeps its colour";
            }
    }
}

TEST_F(FilterBridge, HistoryReceivesTheFilterRecord)
{
    int strength = 1;
    plugin().setBlock(kSharpen, kvl::fxIdSharpen, &strength, 4);
    auto image = stored(texture(5, 5, false));
    kvl::ImgHistory history;
    ASSERT_TRUE(bridge().applyFilter(nullptr, image.get(), &history, 1801));
    ASSERT_EQ(history.records.size(), 1u);
    // The last two values are the sharpen filter's parameter id 13 and the strength 1 set above;
    // four 32-bit values make the 16 bytes that recordSize() reports.
    const int32_t expected[4] = {4, 4, 13, 1};
    EXPECT_EQ(std::memcmp(history.records[0], expected, sizeof expected), 0);
    EXPECT_EQ(kvl::ImgHistory::recordSize(history.records[0]), 16u);
}

TEST_F(FilterBridge, UnusableRequestsLeaveTheImageAlone)
{
    auto image = stored(texture(6, 4, false));
    const Picture before = normal(*image, false);
    kvl::ImgHistory history;
    // Menu ids start at 1801, so 1799 lies below the first entry and 1807 just past the sixth.
    EXPECT_FALSE(bridge().applyFilter(nullptr, image.get(), &history, 1799)) << "no such menu id";
    EXPECT_FALSE(bridge().applyFilter(nullptr, image.get(), &history, 1807));
    EXPECT_TRUE(normal(*image, false).bytes == before.bytes);
    EXPECT_TRUE(history.records.empty());

    kvl::tbaseImageData empty;
    EXPECT_FALSE(bridge().applyFilter(nullptr, &empty, &history, 1801));
    EXPECT_FALSE(bridge().applyFilter(nullptr, nullptr, &history, 1801));
    // Three bytes per pixel without alpha is refused too. Nine bytes fill the first row of three
    // pixels, so a changed first byte would show that the filter had run.
    kvl::tbaseImageData rgb(3, 3, kvl::pxBGR8);
    std::memset(rgb.line(0), 9, 9);
    EXPECT_FALSE(bridge().applyFilter(nullptr, &rgb, &history, 1801));
    EXPECT_EQ(rgb.line(0)[0], 9);
    EXPECT_TRUE(history.records.empty());

    kvl::RawFilterParams params{};
    EXPECT_FALSE(bridge().getParams(1807, &params));
    EXPECT_TRUE(bridge().getParams(1804, &params));
    EXPECT_EQ(params.identifier, 102);
    EXPECT_EQ(params.length, 2144);
}

// An edit history replays a filter through the host slots and the bridge:
// the stored parameters for the run, the filter's own ones afterwards.
TEST_F(FilterBridge, HistoryReplayReappliesTheFilter)
{
    fillFilterSlots(kvl::panoInterface);
    EXPECT_EQ(kvl::panoInterface.filterGetID(101), 1805);
    EXPECT_EQ(kvl::panoInterface.filterGetID(55), 0);

    const Picture src = texture(20, 37, false, 4);
    kvl::LevelsValues levels{};
    // Neutral levels first, full range and gamma 1, then two values moved so that the filter
    // changes the picture and a replay that did nothing would be noticed.
    for (int i = 0; i < 4; ++i) {
        levels.inHigh[i] = 255;
        levels.outHigh[i] = 255;
        levels.gamma[i] = 1.0;
    }
    levels.inLow[3] = 60;
    levels.gamma[1] = 0.7;
    plugin().setBlock(kLevels, kvl::fxIdLevels, &levels, kvl::kLevelsBlockBytes);
    auto filtered = stored(src);
    kvl::ImgHistory history;
    ASSERT_TRUE(bridge().applyFilter(nullptr, filtered.get(), &history, 1805));
    ASSERT_EQ(history.records.size(), 1u);

    plugin().resetAll(); // the filter's own parameters are now the defaults
    // Taken after the reset, so it differs from the levels in the record; the replay has to use
    // the recorded ones and then put this block back.
    const std::vector<uint8_t> own = plugin().block(kLevels);
    auto replayed = stored(src);
    kvl::HistoryReplayTools tools;
    tools.filters = bridge().historyBridge();
    kvl::HistoryReplayFault fault;
    EXPECT_TRUE(history.apply(replayed.get(), nullptr, 1.0, tools, &fault));
    EXPECT_FALSE(fault.any());
    EXPECT_TRUE(normal(*replayed, false).bytes == normal(*filtered, false).bytes);
    EXPECT_EQ(plugin().block(kLevels), own);

    // Without the plug-in's bridge the step is reported as not applied.
    auto untouched = stored(src);
    // apply() still returns true when the filter step cannot be run. The caller learns of it from
    // fault, which names record 0 and its type, and the image stays as it was.
    EXPECT_TRUE(history.apply(untouched.get(), nullptr, 1.0, {}, &fault));
    EXPECT_EQ(fault.record, 0);
    EXPECT_EQ(fault.type, kvl::hrFilter);
    EXPECT_TRUE(normal(*untouched, false).bytes == src.bytes);
}

// The record as the filter dialog gets it, and the dialog's answer while the
// plug-in has none: neither accepted nor rejected.
TEST_F(FilterBridge, DialogFillAndHooks)
{
    kvl::tbaseImageData image(7, 5, kvl::pxBGRA16);
    bridge().dialogFill(nullptr, &image);
    const kvl::_EffectRecord& r = bridge().record;
    EXPECT_EQ(r.imageWidth, 7);
    EXPECT_EQ(r.imageHeight, 5);
    EXPECT_EQ(r.areaX0, 0);
    EXPECT_EQ(r.areaY0, 0);
    EXPECT_EQ(r.areaX1, 7);
    // Here the end row is the height, 5 for rows 0 to 4, whereas the strip calls pass the last row
    // itself.
    EXPECT_EQ(r.areaY1, 5);
    EXPECT_EQ(r.is16Bit, 1);
    EXPECT_EQ(r.dstLineFn, nullptr);
    ASSERT_NE(r.srcLineFn, nullptr);
    // The callback hands out the image's own row, not a copy, and null for a row past the end.
    EXPECT_EQ(r.srcLineFn(4), image.line(4));
    EXPECT_EQ(r.srcLineFn(5), nullptr);
    ASSERT_NE(r.getDpiScaleFn, nullptr);
    EXPECT_EQ(r.getDpiScaleFn(), 1.2);
    EXPECT_NE(r.progressFn, nullptr);
    EXPECT_NE(r.displayCmsLineFn, nullptr);
    for (int i = 0; i < 6; ++i) {
        intptr_t io = 0;
        bridge().entryOf(1801 + i)->fn(kvl::fxAvailable, &bridge().record, &io);
        // io keeps this 1 going into the next call, so the dialog's answer below must have been
        // written by that call.
        EXPECT_EQ(io, 1);
        bridge().entryOf(1801 + i)->fn(kvl::fxDialog, &bridge().record, &io);
        EXPECT_EQ(io, kvl::kFilterDialogMissing);
    }
}

} // namespace
