// Edit histories: merging of rotations and flips, copying, the stored form
// (including streams that are not histories), replay on pixels, the crop and
// filter bridges, rotation progress, and EXIF orientations.
#include "core/HostInterface.h"
#include "core/ImageData.h"
#include "project/ImgHistory.h"
#include "imageio/ImgMetadata.h"
#include "core/SingleRowImage.h"

#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <string>
#include <vector>

using namespace kvl;

namespace {

// Turns a history into a list of ints that one comparison can check. A quarter rotation yields its
// stored angle unchecked; another record yields -100 minus its type, so type 5, the flip, becomes
// -105 and type 1, the free rotation, -101.
std::vector<int> quarterAngles(const ImgHistory& h)
{
    std::vector<int> out;
    for (const uint8_t* r : h.records)
        out.push_back(ImgHistory::typeOf(r) == hrQuarterRotation
                          ? reinterpret_cast<const _hrQuarterRotation*>(r)->angle
                          : -100 - ImgHistory::typeOf(r));
    return out;
}

// A w x h 8-bit image whose pixel (x, y) holds x in blue and y in green.
std::unique_ptr<tbaseImageData> coordinates(int w, int h)
{
    // Each coordinate is kept in one byte, so w and h must not exceed 256, or different source
    // pixels would look the same.
    auto img = std::make_unique<tbaseImageData>(w, h, pxBGRA8);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t* p = img->line(y) + 4 * x;
            p[0] = uint8_t(x), p[1] = uint8_t(y), p[2] = 7, p[3] = 0;
        }
    return img;
}

// Source coordinates (x, y) found at each result pixel, row by row.
std::vector<std::pair<int, int>> sourceOf(const tbaseImageData& img)
{
    std::vector<std::pair<int, int>> out;
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x)
            out.emplace_back(img.line(y)[4 * x], img.line(y)[4 * x + 1]);
    return out;
}

} // namespace

TEST(ImgHistory, QuarterRotationsAndFlipsMerge)
{
    // Each step: a quarter rotation angle, or 0 for a flip. Expected: the
    // angles left, a flip shown as -105.
    struct Case {
        std::vector<int> steps;
        std::vector<int> expected;
    };
    // An addition merges with the last record only, and a full turn or a second flip removes that
    // record. 270 + 180 = 450 becomes 90. In 90, flip, flip, 90 the flips cancel first, which
    // makes the rotations neighbours, so they join to 180. In flip, 90, flip the rotation keeps
    // the flips apart.
    const Case cases[] = {
        {{90, 90, 90, 90}, {}},
        {{270, 180}, {90}},
        {{180, 180}, {}},
        {{90, 270, 90}, {90}},
        {{0, 0}, {}},
        {{0, 90, 0}, {-105, 90, -105}},
        {{270, 270, 270}, {90}},
        {{90, 0, 0, 90}, {180}},
    };
    for (const Case& c : cases) {
        ImgHistory h;
        for (int s : c.steps)
            s ? h.addQuarterRotation(s) : h.addFlip();
        EXPECT_EQ(quarterAngles(h), c.expected) << ::testing::PrintToString(c.steps);
    }
}

TEST(ImgHistory, CopyDropsFiltersWithoutMerging)
{
    ImgHistory h;
    h.addQuarterRotation(90);
    const uint8_t params[3] = {1, 2, 3};
    h.addFilter(77, params, 3);
    h.addQuarterRotation(90);
    ImgHistory c;
    c.addFlip(); // replaced, not kept
    // The two turns become neighbours once the filter is dropped. Adding them through
    // addQuarterRotation would give a single 180, so 90, 90 shows that the records are taken over
    // one by one.
    c.copy(h);
    EXPECT_EQ(quarterAngles(c), (std::vector<int>{90, 90}));
    // The copies are separate blocks.
    EXPECT_NE(c.records[0], h.records[0]);
}

TEST(ImgHistory, StoredFormRoundTripsAndMerges)
{
    ImgHistory h;
    h.addQuarterRotation(270);
    h.addFreeRotation(0.25, true);
    const int32_t corners[8] = {256, 512, 1024, 512, 256, 2048, 1024, 2048};
    h.addCrop(corners);
    h.addResize(640, 480);
    const uint8_t params[5] = {9, 8, 7, 6, 5};
    h.addFilter(1234, params, 5);
    h.addFlip();
    std::stringstream s;
    h.write(s);
    const std::string bytes = s.str();
    // A 4-byte record count leads, and each record puts a 4-byte type before its payload. The flip
    // has no payload; the filter has 8 bytes of fields before its 5 parameter bytes, which are not
    // padded. The sum is 105.
    EXPECT_EQ(bytes.size(), 4u + (4 + 4) + (4 + 20) + (4 + 32) + (4 + 8) + (4 + 8 + 5) + 4);

    ImgHistory back;
    back.read(s);
    ASSERT_EQ(back.records.size(), h.records.size());
    for (size_t i = 0; i < h.records.size(); ++i) {
        ASSERT_EQ(ImgHistory::recordSize(back.records[i]), ImgHistory::recordSize(h.records[i]));
        EXPECT_EQ(std::memcmp(back.records[i], h.records[i], ImgHistory::recordSize(h.records[i])), 0) << i;
    }

    // Reading onto a history merges with its last record.
    ImgHistory merged;
    merged.addQuarterRotation(90);
    std::stringstream again(bytes);
    merged.read(again);
    EXPECT_EQ(quarterAngles(merged).front(), -101); // 90 + 270 vanished; the free rotation leads
}

TEST(ImgHistory, ReadStopsOnStreamsThatAreNotHistories)
{
    auto stream = [](std::vector<int32_t> words, std::string tail = "") {
        std::string s(reinterpret_cast<const char*>(words.data()), words.size() * 4);
        return std::stringstream(s + tail);
    };
    struct Case {
        const char* name;
        std::stringstream in;
        std::vector<int> expected;
    };
    // The first word is the record count, then come types and payloads. 3, 0, 90, 0 holds one
    // rotation of 90 and a second without its angle, so only the first is kept. After the unknown
    // 9 the next word is read as a type again. In the last case the data ends long before the
    // count: two flips cancel and the third stays.
    Case cases[] = {
        {"truncated after one record", stream({3, 0, 90, 0}), {90}},
        {"unknown type consumes nothing", stream({3, 9, 0, 180, 5}), {180, -105}},
        {"zero count", stream({0, 0, 90}), {}},
        {"negative count", stream({-4, 0, 90}), {}},
        {"filter length beyond any block", stream({2, 0, 90, 4, 0x7ffffff0, 1}), {90}},
        {"negative filter length", stream({1, 4, -8, 1}), {}},
        {"filter bytes missing", stream({1, 4, 16, 1}, "abc"), {}},
        {"huge count of flips", stream({0x7fffffff, 5, 5, 5}), {-105}},
    };
    for (Case& c : cases) {
        ImgHistory h;
        h.read(c.in);
        EXPECT_EQ(quarterAngles(h), c.expected) << c.name;
    }
}

TEST(ImgHistory, ReplayTurnsAFreshImage)
{
    // 270 + 180 merge into one quarter turn of 90: the replay turns the
    // image once, clockwise, and the second image with it.
    ImgHistory h;
    h.addQuarterRotation(270);
    h.addQuarterRotation(180);
    // Separate turns of 270 and 180 would give the same pixels, so the merge has to be checked on
    // the records.
    ASSERT_EQ(quarterAngles(h), std::vector<int>{90});
    auto img = coordinates(3, 2);
    auto second = coordinates(3, 2);
    EXPECT_TRUE(h.apply(img.get(), second.get(), 1.0));
    ASSERT_EQ(img->width, 2);
    ASSERT_EQ(img->height, 3);
    // Clockwise: the top row of the result is the left column read bottom-up.
    const std::vector<std::pair<int, int>> expected = {{0, 1}, {0, 0}, {1, 1}, {1, 0}, {2, 1}, {2, 0}};
    EXPECT_EQ(sourceOf(*img), expected);
    EXPECT_EQ(sourceOf(*second), expected);

    // A flip mirrors both; an empty history leaves the image alone.
    ImgHistory flip;
    flip.addFlip();
    EXPECT_TRUE(flip.apply(img.get(), second.get(), 1.0));
    EXPECT_EQ(sourceOf(*img).front(), (std::pair<int, int>{0, 0}));
    EXPECT_EQ(sourceOf(*second).front(), (std::pair<int, int>{0, 0}));
    ImgHistory empty;
    EXPECT_TRUE(empty.apply(img.get(), nullptr, 1.0));
}

namespace {
std::vector<double> seenCorners;
// Shared by the tests and not reset between them. The crop test leaves it false, so a test sets it
// before a replay uses recordingCropTool.
bool cropSucceeds = true;
// Notes the corners and leaves both images as they are, so a change in the pixels comes from the
// other records.
bool recordingCrop(tbaseImageData*, tbaseImageData*, const double corners[8])
{
    seenCorners.assign(corners, corners + 8);
    return cropSucceeds;
}

struct RecordingCrop : RotatedCrop {
    bool cropRotated(tbaseImageData* image, tbaseImageData* second, const double corners[8]) override
    {
        return recordingCrop(image, second, corners);
    }
} recordingCropTool;
} // namespace

TEST(ImgHistory, CropReplaysThroughTheStitcherAndStopsOnFailure)
{
    const int32_t corners[8] = {1024, 512, 2048, 512, 1024, 1536, 2048, 1536};
    ImgHistory h;
    h.addCrop(corners);
    h.addFlip();
    auto img = coordinates(3, 2);

    // Without the stitcher's crop the replay cannot go on.
    EXPECT_FALSE(h.apply(img.get(), nullptr, 0.5));
    EXPECT_EQ(sourceOf(*img).front(), (std::pair<int, int>{0, 0})) << "records after the crop ran";

    HistoryReplayTools tools;
    tools.crop = &recordingCropTool;
    cropSucceeds = true;
    EXPECT_TRUE(h.apply(img.get(), nullptr, 0.5, tools));
    // Corners are stored in 1/256 pixel and follow the replay scale: 1024 / 256 * 0.5 = 2.0 and
    // 1536 / 256 * 0.5 = 3.0.
    EXPECT_EQ(seenCorners, (std::vector<double>{2.0, 1.0, 4.0, 1.0, 2.0, 3.0, 4.0, 3.0}));
    EXPECT_EQ(sourceOf(*img).front(), (std::pair<int, int>{2, 0}));

    cropSucceeds = false;
    // The image is still mirrored from the replay before, so an unwanted second flip would show as
    // (0, 0).
    EXPECT_FALSE(h.apply(img.get(), nullptr, 1.0, tools));
    EXPECT_EQ(sourceOf(*img).front(), (std::pair<int, int>{2, 0})) << "the flip ran after a failed crop";
}

TEST(ImgHistory, ResizeScalesStoredSizeAndFailedRotationStops)
{
    ImgHistory h;
    h.addResize(8, 6);
    auto img = coordinates(4, 3);
    // The stored size refers to full scale. At 0.5 the target 8 x 6 becomes 4 x 3, the size the
    // image already has.
    EXPECT_TRUE(h.apply(img.get(), nullptr, 0.5));
    EXPECT_EQ(img->width, 4);
    EXPECT_EQ(img->height, 3);
    EXPECT_TRUE(h.apply(img.get(), nullptr, 1.0));
    EXPECT_EQ(img->width, 8);
    EXPECT_EQ(img->height, 6);

    // A stored angle no quarter turn takes stops the replay before the flip.
    std::stringstream s;
    // Two records: type 0 with an angle of 45, then type 5, a flip. Reading accepts the angle; it
    // is the replay that refuses it.
    const int32_t words[] = {2, 0, 45, 5};
    s.write(reinterpret_cast<const char*>(words), sizeof words);
    ImgHistory odd;
    odd.read(s);
    auto small = coordinates(3, 2);
    EXPECT_FALSE(odd.apply(small.get(), nullptr, 1.0));
    EXPECT_EQ(sourceOf(*small).front(), (std::pair<int, int>{0, 0}));
}

namespace {
std::vector<std::pair<int, int>> progressSeen;
void recordProgress(int done, int total) { progressSeen.emplace_back(done, total); }

std::vector<uint8_t> bridgeParams = {1, 1, 1};
std::vector<std::vector<uint8_t>> paramsSet;
std::vector<int> filtersApplied;
// Hands out a pointer into bridgeParams, not a copy. The next setParams overwrites those bytes, so
// whoever wants to restore them later has to save the contents first and not just the structure.
int getParams(int, RawFilterParams* p)
{
    p->identifier = 42;
    p->length = int32_t(bridgeParams.size());
    p->bytes = bridgeParams.data();
    return 1;
}
int filterIndex(int identifier) { return identifier == 42 ? 3 : -1; }
void setParams(RawFilterParams* p)
{
    paramsSet.emplace_back(p->bytes, p->bytes + p->length);
    // p->bytes must not point into bridgeParams itself, because assign does not allow a range from
    // its own vector.
    bridgeParams.assign(p->bytes, p->bytes + p->length); // the bridge keeps its own copy
}
void applyFilter(tbaseImageData* image, int index)
{
    filtersApplied.push_back(index);
    // The settings are put back after a replay, so this red byte is what remains to show which set
    // was in force while the filter ran: 200 for the stored one, 1 for the live one.
    image->line(0)[2] = bridgeParams[0];
}

// The :: in the member is needed: without it the name would find the member itself and recurse
// without end.
struct Bridge : FilterBridge {
    void applyFilter(tbaseImageData* image, int index) override { ::applyFilter(image, index); }
} bridgeTool;
} // namespace

TEST(ImgHistory, FilterReplayUsesStoredParametersAndRestoresTheFilters)
{
    panoInterface.filterGetParams = getParams;
    panoInterface.filterGetID = filterIndex;
    panoInterface.filterSetParams = setParams;
    ImgHistory h;
    const uint8_t stored[2] = {200, 201};
    h.addFilter(42, stored, 2);
    auto img = coordinates(2, 2);

    // no plug-in: skipped, not a failure
    EXPECT_TRUE(h.apply(img.get(), nullptr, 1.0));
    EXPECT_TRUE(filtersApplied.empty());

    HistoryReplayTools tools;
    tools.filters = &bridgeTool;
    EXPECT_TRUE(h.apply(img.get(), nullptr, 1.0, tools));
    EXPECT_EQ(filtersApplied, std::vector<int>{3});
    EXPECT_EQ(img->line(0)[2], 200);
    // One call puts the stored bytes in, the other puts the earlier ones back. The replay without
    // a plug-in must not have added a call.
    ASSERT_EQ(paramsSet.size(), 2u);
    EXPECT_EQ(paramsSet[0], (std::vector<uint8_t>{200, 201}));
    EXPECT_EQ(paramsSet[1], (std::vector<uint8_t>{1, 1, 1}));
    EXPECT_EQ(bridgeParams, (std::vector<uint8_t>{1, 1, 1}));
    resetPanoInterface();
}

// The first record not applied is reported: a stop wins over a filter passed
// over before it, and a plug-in that does not know the filter counts as
// missing.
TEST(ImgHistory, ReplayFaultNamesTheFirstRecordNotApplied)
{
    const uint8_t stored[2] = {200, 201};
    const int32_t corners[8] = {0, 0, 512, 0, 512, 512, 0, 512};
    HistoryReplayTools withFilters;
    withFilters.filters = &bridgeTool;
    HistoryReplayTools withCrop;
    withCrop.crop = &recordingCropTool;
    cropSucceeds = true;
    struct Case {
        const char* name;
        bool crop;                  // the history holds a crop after a flip and a filter
        HistoryReplayTools tools;
        int (*filterId)(int);       // the plug-in's lookup, null when none is loaded
        bool result;
        int record;
        int32_t type;
        bool stopped;
    };
    const auto unknown = [](int) { return -1; };
    const auto unregistered = [](int) { return 0; }; // the host's answer for an id no filter registered
    // Records count from 0: the flip is 0, the filter 1, the crop 2. A skipped filter alone leaves
    // the result true and stopped false. If the crop is missing as well, its entry replaces the
    // filter's, so record is 2 instead of 1 and stopped is true.
    const Case cases[] = {
        {"all applied", false, withFilters, filterIndex, true, -1, -1, false},
        {"no plug-in", false, {}, nullptr, true, 1, hrFilter, false},
        {"unknown filter", false, withFilters, unknown, true, 1, hrFilter, false},
        {"unregistered filter", false, withFilters, unregistered, true, 1, hrFilter, false},
        {"no crop", true, withFilters, filterIndex, false, 2, hrCrop, true},
        {"no crop after a skipped filter", true, {}, nullptr, false, 2, hrCrop, true},
        {"crop and filter", true, {&recordingCropTool, &bridgeTool}, filterIndex, true, -1, -1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        panoInterface.filterGetParams = getParams;
        panoInterface.filterGetID = c.filterId;
        panoInterface.filterSetParams = setParams;
        ImgHistory h;
        h.addFlip();
        h.addFilter(42, stored, 2);
        if (c.crop)
            h.addCrop(corners);
        auto img = coordinates(3, 2);
        // record and type start with values no case expects, so a replay that leaves them
        // untouched on success is caught.
        HistoryReplayFault fault{7, 7, true};
        EXPECT_EQ(h.apply(img.get(), nullptr, 1.0, c.tools, &fault), c.result);
        EXPECT_EQ(fault.record, c.record);
        EXPECT_EQ(fault.type, c.type);
        EXPECT_EQ(fault.stopped, c.stopped);
        // any() also holds when a filter was passed over and apply still returned true, so the
        // result alone does not tell.
        EXPECT_EQ(fault.any(), c.record >= 0);
        resetPanoInterface();
    }
    // The filter replay test counts its entries from empty lists, so what this test added is taken
    // out again.
    filtersApplied.clear();
    paramsSet.clear();

    HistoryReplayFault crop;
    crop.record = 2;
    crop.type = hrCrop;
    const std::wstring message = ImgHistory::replayFaultMessage(L"/fotos/gipfel.jpg", crop);
    EXPECT_NE(message.find(L"/fotos/gipfel.jpg"), std::wstring::npos);
    EXPECT_NE(message.find(L"3"), std::wstring::npos) << "steps count from 1";
    EXPECT_NE(message.find(L"Zuschnitt"), std::wstring::npos);
}

TEST(ImgHistory, RotationProgressSkipsMultiplesOfTen)
{
    panoInterface.setProgress = recordProgress;
    struct Case {
        int done, total, pos;
        std::vector<std::pair<int, int>> expected;
    };
    // The value tested is 100 * done / total, cut to an integer, plus rot_pos: 1 of 2 at position
    // 3 gives 50 + 3 = 53. The check for tens applies to the sum, so 33 + 7 = 40 stays silent. A
    // total of 0 reports nothing.
    const Case cases[] = {
        {50, 100, 0, {}},
        {51, 100, 0, {{51, 100}}},
        {1, 2, 3, {{53, 100}}},
        {5, 0, 0, {}},
        {1, 3, 7, {}}, // 33 + 7
    };
    for (const Case& c : cases) {
        progressSeen.clear();
        RotationProgress::rot_all = 100;
        RotationProgress::rot_pos = c.pos;
        RotationProgress::rot_progress(c.done, c.total);
        EXPECT_EQ(progressSeen, c.expected) << c.done << "/" << c.total;
    }
    RotationProgress::rot_pos = 0;
    resetPanoInterface();
}

TEST(ImgMetadata, OrientationsTurnAndRecord)
{
    // For a 3 x 2 image: size after, source pixel at the result's top-left
    // and top-right, and the history recorded (flip shown as -105).
    struct Case {
        int orientation;
        int width, height;
        std::pair<int, int> topLeft, topRight;
        std::vector<int> history;
    };
    // The turn comes first, then the flip. For orientation 5 the turn by 90 gives the top row (0,
    // 1), (0, 0), and the flip makes it (0, 0), (0, 1). For 7 the turn by 270 gives (2, 0), (2,
    // 1), then (2, 1), (2, 0). 9 lies outside the EXIF range 1 to 8 and changes nothing, yet the
    // result is true.
    const Case cases[] = {
        {1, 3, 2, {0, 0}, {2, 0}, {}},
        {2, 3, 2, {2, 0}, {0, 0}, {-105}},
        {3, 3, 2, {2, 1}, {0, 1}, {180}},
        {4, 3, 2, {0, 1}, {2, 1}, {180, -105}},
        {5, 2, 3, {0, 0}, {0, 1}, {90, -105}},
        {6, 2, 3, {0, 1}, {0, 0}, {90}},
        {7, 2, 3, {2, 1}, {2, 0}, {270, -105}},
        {8, 2, 3, {2, 0}, {2, 1}, {270}},
        {9, 3, 2, {0, 0}, {2, 0}, {}},
    };
    for (const Case& c : cases) {
        auto img = coordinates(3, 2);
        ImgHistory h;
        EXPECT_TRUE(ImgMetadata::orientationRotate(img.get(), c.orientation, &h));
        ASSERT_EQ(img->width, c.width) << c.orientation;
        ASSERT_EQ(img->height, c.height) << c.orientation;
        auto src = sourceOf(*img);
        EXPECT_EQ(src.front(), c.topLeft) << c.orientation;
        EXPECT_EQ(src[size_t(c.width - 1)], c.topRight) << c.orientation;
        EXPECT_EQ(quarterAngles(h), c.history) << c.orientation;

        // Replaying the recorded history on a fresh image gives the same pixels.
        auto fresh = coordinates(3, 2);
        EXPECT_TRUE(h.apply(fresh.get(), nullptr, 1.0));
        EXPECT_EQ(sourceOf(*fresh), src) << c.orientation;
    }
}

TEST(ImgMetadata, HalfTurnOfSixteenBitImage)
{
    tbaseImageData img(2, 2, pxBGRA16);
    for (int i = 0; i < 4; ++i)
        for (int c = 0; c < 4; ++c)
            img.line<uint16_t>(i / 2)[4 * (i % 2) + c] = uint16_t(1000 * i + c);
    EXPECT_TRUE(ImgMetadata::orientationRotate(&img, 3, nullptr));
    // Pixel i comes from 3 - i, so the first holds 3001 in channel 1. A plain reversal of the
    // 16-bit values would put channel 2 there, 3002.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(img.line<uint16_t>(i / 2)[4 * (i % 2) + 1], uint16_t(1000 * (3 - i) + 1));
}

TEST(ImgMetadata, ClearAndSwap)
{
    ImgMetadata a, b;
    a.text = "note";
    a.dpi = 300;
    a.swap(b);
    EXPECT_EQ(b.text, "note");
    EXPECT_EQ(b.dpi, 300);
    // b was fresh, so a now holds its default of 72 dpi and not 0.
    EXPECT_EQ(a.dpi, 72.0);
    b.clear();
    EXPECT_TRUE(b.text.empty());
    EXPECT_EQ(b.dpi, 72.0);
    EXPECT_EQ(b.exif, nullptr);
}
