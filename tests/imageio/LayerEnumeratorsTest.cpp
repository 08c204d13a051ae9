// The layer enumerators and the two layered exports: the sequence of layers
// a multi-layer writer sees, how often the render stage runs, and real files
// written by the format modules from a source of small synthetic layers,
// read back with ImageMagick.
#include "imageio/ExportLayers.h"

#include "imageio/ImageFormats.h"
#include "modules/ModuleHarness.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

namespace {

using kvl::_FormatLayerRecord;
using kvl::_SimpleImage;

// A rendered document in miniature: n input images side by side on a
// canvas, each a coloured band; the render stage draws one band into a
// canvas-sized layer, transparent elsewhere. Inside its band every layer has
// a small hole without data and one partly transparent pixel, so that a
// writer that stores a layer as the rectangle of its data still has
// transparency to keep.
class SyntheticDocument : public kvl::LayerRenderSource {
public:
    SyntheticDocument(int images, int width, int height, bool sixteenBit, bool inMemory)
        : images_(images), width_(width), height_(height), sixteen_(sixteenBit), inMemory_(inMemory),
          renders_(size_t(images), 0)
    {
        stitched_.assign(size_t(width) * size_t(height) * 4, 0);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                uint8_t* p = &stitched_[(size_t(y) * size_t(width) + size_t(x)) * 4];
                p[0] = uint8_t(x * 3), p[1] = uint8_t(y * 5), p[2] = 200, p[3] = 0; // 0: opaque
            }
    }

    // Band of image k: columns [left, right).
    int left(int k) const { return k * width_ / (images_ + 1); }
    int right(int k) const { return (k + 2) * width_ / (images_ + 1); }
    // The hole of band k: columns [left + 2, left + 4) of rows 1 and 2; the
    // partly transparent pixel (plain alpha kPartAlpha of 255) beside it.
    bool inHole(int k, int x, int y) const { return x >= left(k) + 2 && x < left(k) + 4 && y >= 1 && y < 3; }
    int partX(int k) const { return left(k) + 5; }
    static constexpr int kPartY = 1;
    static constexpr int kPartAlpha = 64;

    void InitRenderToFiles(_SimpleImage* d, int32_t* w, int32_t* h, bool sixteenBit, bool invertAlpha) override
    {
        ++inits;
        EXPECT_EQ(sixteenBit, sixteen_);
        plainAlpha_ = invertAlpha;
        layerType_ = sixteenBit ? 4096 : 4;
        layer_.assign(size_t(width_) * size_t(height_) * (sixteenBit ? 8 : 4), 0);
        if (w)
            *w = width_;
        if (h)
            *h = height_;
        describe(kvl::ExportLayers::render2f);
        if (d)
            describe(*d);
    }

    void RenderToFile(int32_t k, _SimpleImage* d) override
    {
        EXPECT_EQ(inits, exits + 1) << "layer rendered outside the render stage";
        ASSERT_GE(k, 0);
        ASSERT_LT(k, images_);
        ++renders_[size_t(k)];
        for (int y = 0; y < height_; ++y)
            for (int x = 0; x < width_; ++x) {
                bool inside = x >= left(k) && x < right(k);
                int b = inside ? 40 * k + 20 : 0, g = inside ? 100 : 0, r = inside ? 250 - 40 * k : 0;
                // Coverage in plain terms (255 opaque), then in the stage's
                // convention: inverted 16-bit "no data" is 65280.
                int cover = !inside || inHole(k, x, y) ? 0 : x == partX(k) && y == kPartY ? kPartAlpha : 255;
                int a = plainAlpha_ ? cover : 255 - cover;
                size_t i = size_t(y) * size_t(width_) + size_t(x);
                if (layerType_ == 4096) {
                    uint16_t* p = reinterpret_cast<uint16_t*>(layer_.data()) + i * 4;
                    p[0] = uint16_t(b * 257), p[1] = uint16_t(g * 257), p[2] = uint16_t(r * 257);
                    p[3] = uint16_t(plainAlpha_ ? a * 257 : a * 256);
                } else {
                    uint8_t* p = &layer_[i * 4];
                    p[0] = uint8_t(b), p[1] = uint8_t(g), p[2] = uint8_t(r), p[3] = uint8_t(a);
                }
            }
        describe(d ? *d : kvl::ExportLayers::render2f);
    }

    void ExitRenderToFiles() override
    {
        ++exits;
        layer_.clear();
    }

    int32_t inputImageCount() const override { return images_; }
    int32_t firstImagePixelType() const override { return sixteen_ ? 4096 : 4; }
    bool hasInMemoryResult() const override { return inMemory_; }
    uint8_t* stitchedLine(int32_t y) override
    {
        ++stitchedReads;
        if (!inMemory_ || y < 0 || y >= height_)
            return nullptr;
        return &stitched_[size_t(y) * size_t(width_) * 4];
    }
    int32_t stitchedPixelType() const override { return 4; }
    const uint8_t* workingProfile(int32_t* length) const override
    {
        *length = 0;
        return nullptr;
    }

    int renders(int k) const { return renders_[size_t(k)]; }
    int totalRenders() const
    {
        int n = 0;
        for (int r : renders_)
            n += r;
        return n;
    }

    int inits = 0, exits = 0, stitchedReads = 0;

private:
    static uint8_t* getLine(void* ctx, int32_t y)
    {
        auto* self = static_cast<SyntheticDocument*>(ctx);
        if (y < 0 || y >= self->height_ || self->layer_.empty())
            return nullptr;
        size_t bytes = self->layerType_ == 4096 ? 8 : 4;
        return &self->layer_[size_t(y) * size_t(self->width_) * bytes];
    }
    static void unlockLine(void*, int32_t) {}
    void describe(_SimpleImage& d)
    {
        d = {width_, height_, layerType_, this, getLine, unlockLine};
    }

    int images_, width_, height_;
    bool sixteen_, inMemory_;
    bool plainAlpha_ = false;
    int32_t layerType_ = 4;
    std::vector<int> renders_;
    std::vector<uint8_t> layer_, stitched_;
};

// Puts the export state as the export operations leave it before the module
// is called, with the stage started.
void startEnumeration(SyntheticDocument& doc, int images)
{
    int32_t w = 0, h = 0;
    doc.InitRenderToFiles(nullptr, &w, &h, false, true);
    kvl::cur_pano = &doc;
    kvl::cur_layer = 0;
    kvl::cur_num_imgs = images;
    kvl::cur_round = 0;
    kvl::cur_width = w;
    kvl::cur_height = h;
    kvl::cur_exit = false;
}

// A record full of garbage, so that every field the enumerator leaves alone
// shows up.
_FormatLayerRecord dirtyRecord()
{
    _FormatLayerRecord r;
    std::memset(&r, 0xA5, sizeof r);
    return r;
}

void expectCleanFields(const _FormatLayerRecord& r)
{
    ASSERT_NE(r.layerName, nullptr);
    EXPECT_STREQ(r.layerName, "");
    EXPECT_EQ(r.layerFlags, 0);
    EXPECT_EQ(r.lineCursor, 0u);
    for (uint8_t b : r.layerReserved)
        EXPECT_EQ(b, 0);
}

TEST(LayerEnumerators, MultiPageHandsOutEveryLayerThenAnEndRecordThenStartsAgain)
{
    SyntheticDocument doc(3, 30, 8, false, true);
    startEnumeration(doc, 3);
    const int expected[] = {0, 1, 2, -1, 0};
    for (int call = 0; call < 5; ++call) {
        SCOPED_TRACE(call);
        _FormatLayerRecord r = dirtyRecord();
        kvl::NextMultilayerImg(&r);
        expectCleanFields(r);
        if (expected[call] < 0) {
            EXPECT_EQ(r.lineProc, nullptr);
            EXPECT_EQ(r.lineContext, nullptr);
            EXPECT_EQ(kvl::cur_layer, 0);
            continue;
        }
        ASSERT_NE(r.lineProc, nullptr);
        EXPECT_EQ(r.width, 30);
        EXPECT_EQ(r.height, 8);
        // The layer's lines are those of the image just rendered.
        const uint8_t* line = r.lineProc(r.lineContext, 0);
        ASSERT_NE(line, nullptr);
        int k = expected[call];
        EXPECT_EQ(line[4 * doc.left(k) + 0], 40 * k + 20);
        EXPECT_EQ(line[4 * doc.left(k) + 3], 255) << "plain alpha: the maximum is opaque";
    }
    EXPECT_EQ(doc.renders(0), 2);
    EXPECT_EQ(doc.renders(1), 1);
    EXPECT_EQ(doc.renders(2), 1);
    EXPECT_EQ(doc.exits, 0) << "the multi-page export ends the stage itself";
    doc.ExitRenderToFiles();
}

// What a Photoshop writer sees when it enumerates a number of full passes.
struct PassCase {
    int images;
    int passes;
    int rendersPerImage;
    int exits;       // ended by the enumerator
    bool exitFlag;   // cur_exit afterwards
};

void PrintTo(const PassCase& c, std::ostream* os) { *os << c.images << " images, " << c.passes << " passes"; }

class PhotoshopPasses : public ::testing::TestWithParam<PassCase> {};

TEST_P(PhotoshopPasses, RenderStageRunsInPassesOneAndTwoOnly)
{
    const PassCase c = GetParam();
    SyntheticDocument doc(c.images, 24, 6, false, true);
    startEnumeration(doc, c.images);
    uint8_t fake[24 * 4] = {};
    kvl::exp_fakeline = fake;

    for (int pass = 0; pass < c.passes; ++pass) {
        SCOPED_TRACE(pass);
        for (int k = 0; k <= c.images; ++k) {
            _FormatLayerRecord r = dirtyRecord();
            kvl::NextMultilayerPSD(&r);
            expectCleanFields(r);
            if (k == c.images) {
                EXPECT_EQ(r.lineProc, nullptr) << "every pass ends with an end record";
                EXPECT_EQ(r.lineContext, nullptr);
                continue;
            }
            ASSERT_NE(r.lineProc, nullptr);
            EXPECT_EQ(r.width, 24);
            EXPECT_EQ(r.height, 6);
            if (pass == 1 || pass == 2) {
                EXPECT_NE(r.lineContext, nullptr);
                const uint8_t* line = r.lineProc(r.lineContext, 2);
                EXPECT_EQ(line[4 * doc.left(k)], 40 * k + 20);
            } else if (pass == 3) {
                EXPECT_EQ(r.lineContext, nullptr);
                EXPECT_EQ(r.lineProc, kvl::fakeGetStitchedLine);
                EXPECT_EQ(r.lineProc(nullptr, 2), doc.stitchedLine(2));
            } else {
                EXPECT_EQ(r.lineContext, nullptr);
                EXPECT_EQ(r.lineProc(nullptr, 5), fake) << "placeholders deliver empty lines";
            }
        }
    }
    for (int k = 0; k < c.images; ++k)
        EXPECT_EQ(doc.renders(k), c.rendersPerImage) << "image " << k;
    EXPECT_EQ(doc.exits, c.exits);
    EXPECT_EQ(kvl::cur_exit, c.exitFlag);
    EXPECT_EQ(kvl::cur_round, c.passes);
    if (!kvl::cur_exit)
        doc.ExitRenderToFiles();
    kvl::exp_fakeline = nullptr;
}

INSTANTIATE_TEST_SUITE_P(Passes, PhotoshopPasses,
                         ::testing::Values(PassCase{3, 4, 2, 1, true},  // the full four passes
                                           PassCase{1, 4, 2, 1, true},
                                           PassCase{3, 2, 1, 0, false}, // writer stopped after pass 1
                                           PassCase{2, 5, 2, 1, true})); // a fifth pass ends nothing twice

// ---------------------------------------------------------------------------
// End to end through the real modules.

struct Registry {
    FormatFilterList open, save;
    ImageFormats formats{&open, &save};
    bool ok = false;
    Registry() { ok = formats.setup(harness::moduleFolder()).ok(); }
};

bool haveIdentify() { return std::system("identify -version >/dev/null 2>&1") == 0; }

// One line per image of the file: "width height pageWidth pageHeight x y".
std::vector<std::string> identify(const std::string& path)
{
    std::string command = "identify -format '%w %h %W %H %X %Y\\n' '" + path + "' 2>/dev/null";
    std::vector<std::string> lines;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return lines;
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, pipe)) {
        std::string line(buffer);
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
            line.pop_back();
        if (!line.empty())
            lines.push_back(line);
    }
    pclose(pipe);
    return lines;
}

// One channel ('r', 'g', 'b' or 'a'; 0 .. 1) of one pixel of one image of
// the file, as ImageMagick reads it; -1 when it cannot.
double channelAt(const std::string& path, int image, char channel, int x, int y)
{
    std::ostringstream command;
    command << "identify -format '%[fx:p{" << x << "," << y << "}." << channel << "]' '" << path << "[" << image
            << "]' 2>/dev/null";
    FILE* pipe = popen(command.str().c_str(), "r");
    if (!pipe)
        return -1;
    char buffer[64] = {};
    const bool read = std::fgets(buffer, sizeof buffer, pipe) != nullptr;
    pclose(pipe);
    return read ? std::atof(buffer) : -1;
}

struct ExportCase {
    const char* name;
    bool photoshop;
    int images;
    bool sixteenBit;
};

void PrintTo(const ExportCase& c, std::ostream* os) { *os << c.name; }

class LayeredExport : public ::testing::TestWithParam<ExportCase> {};

TEST_P(LayeredExport, WritesOneLayerPerImageAtPanoramaSize)
{
    const ExportCase c = GetParam();
    Registry reg;
    ASSERT_TRUE(reg.ok);
    testsupport::TempDir dir;
    const int width = 48, height = 20;
    SyntheticDocument doc(c.images, width, height, c.sixteenBit, true);
    std::string path = dir.file(c.photoshop ? "layers.psd" : "pages.tif");
    std::wstring wpath(path.begin(), path.end());

    kvl::ExportLayers::ExportResult result =
        c.photoshop ? kvl::ExportLayers::exportLayeredPSD(reg.formats, doc, wpath)
                    : kvl::ExportLayers::exportMultipageTIFF(reg.formats, doc, wpath);
    ASSERT_EQ(result, kvl::ExportLayers::ExportResult::ok);
    EXPECT_EQ(doc.inits, 1);
    EXPECT_EQ(doc.exits, 1) << "the render stage is ended exactly once";
    EXPECT_EQ(doc.totalRenders(), c.images * (c.photoshop ? 2 : 1));
    EXPECT_EQ(kvl::exp_fakeline, nullptr);
    ASSERT_TRUE(std::filesystem::exists(path));
    if (c.photoshop)
        EXPECT_GT(doc.stitchedReads, 0) << "the merged image comes from the in-memory panorama";

    if (!haveIdentify())
        GTEST_SKIP() << "ImageMagick identify not found; file written but not read back";
    std::vector<std::string> images = identify(path);
    // A Photoshop file lists its merged image first, then its layers; a
    // multi-page TIFF one entry per page.
    ASSERT_EQ(int(images.size()), c.images + (c.photoshop ? 1 : 0)) << path;
    std::ostringstream canvas;
    canvas << width << " " << height;
    EXPECT_EQ(images[0].substr(0, canvas.str().size()), canvas.str());
    for (size_t i = c.photoshop ? 1 : 0; i < images.size(); ++i) {
        SCOPED_TRACE(images[i]);
        int w = 0, h = 0;
        std::istringstream in(images[i]);
        in >> w >> h;
        if (c.photoshop) {
            // A Photoshop layer is stored as the rectangle of its pixels,
            // which lies inside the canvas.
            EXPECT_GT(w, 0);
            EXPECT_LE(w, width);
            EXPECT_EQ(h, height) << "the bands span the full height";
        } else {
            EXPECT_EQ(w, width) << "pages are panorama-sized";
            EXPECT_EQ(h, height);
        }
    }
    if (c.photoshop) {
        // The merged image is the in-memory panorama (8-bit rows, read as
        // 16-bit lines in the 16-bit case): blue 3x, green 5y, red 200.
        EXPECT_NEAR(channelAt(path, 0, 'r', 10, 4), 200 / 255.0, 1.5 / 255);
        EXPECT_NEAR(channelAt(path, 0, 'g', 10, 4), 20 / 255.0, 1.5 / 255);
        EXPECT_NEAR(channelAt(path, 0, 'b', 10, 4), 30 / 255.0, 1.5 / 255);
    }
}

INSTANTIATE_TEST_SUITE_P(Formats, LayeredExport,
                         ::testing::Values(ExportCase{"Psd3", true, 3, false}, ExportCase{"Psd16", true, 2, true},
                                           ExportCase{"Tiff3", false, 3, false},
                                           ExportCase{"Tiff16", false, 2, true}),
                         [](const ::testing::TestParamInfo<ExportCase>& info) { return info.param.name; });

TEST(LayeredExport, PhotoshopExportOfADiskRenderedPanoramaIsRefusedBeforeAnythingStarts)
{
    Registry reg;
    ASSERT_TRUE(reg.ok);
    testsupport::TempDir dir;
    SyntheticDocument doc(3, 32, 10, false, false);
    std::string path = dir.file("refused.psd");
    EXPECT_EQ(kvl::ExportLayers::exportLayeredPSD(reg.formats, doc, std::wstring(path.begin(), path.end())),
              kvl::ExportLayers::ExportResult::noInMemoryResult);
    EXPECT_EQ(doc.inits, 0);
    EXPECT_EQ(doc.exits, 0);
    EXPECT_EQ(doc.totalRenders(), 0);
    EXPECT_FALSE(std::filesystem::exists(path));
    // The merged-line getter itself answers null instead of reading through
    // a missing image.
    kvl::cur_pano = &doc;
    EXPECT_EQ(kvl::fakeGetStitchedLine(nullptr, 0), nullptr);
    kvl::cur_pano = nullptr;
    EXPECT_EQ(kvl::fakeGetStitchedLine(nullptr, 0), nullptr);
}

TEST(LayeredExport, FailuresAreReportedAndTheStageIsStillEnded)
{
    Registry reg;
    ASSERT_TRUE(reg.ok);
    SyntheticDocument doc(2, 16, 4, false, true);
    // A folder that does not exist: the module cannot create the file.
    // Each names its file with the reason the temporary could not be made.
    const std::wstring nowhere = L"/nonexistent-folder/x/layers";
    std::vector<kvl::FailedWrite> failed;
    EXPECT_EQ(kvl::ExportLayers::exportLayeredPSD(reg.formats, doc, nowhere + L".psd", &failed),
              kvl::ExportLayers::ExportResult::writeFailed);
    EXPECT_EQ(doc.exits, doc.inits);
    EXPECT_EQ(kvl::ExportLayers::exportMultipageTIFF(reg.formats, doc, nowhere + L".tif", &failed),
              kvl::ExportLayers::ExportResult::writeFailed);
    EXPECT_EQ(doc.inits, 2);
    EXPECT_EQ(doc.exits, 2);
    ASSERT_EQ(failed.size(), 2u);
    EXPECT_EQ(failed[0].path, "/nonexistent-folder/x/layers.psd");
    EXPECT_EQ(failed[1].path, "/nonexistent-folder/x/layers.tif");
    for (const kvl::FailedWrite& f : failed) EXPECT_EQ(f.known, ENOENT) << f.path;

    SyntheticDocument empty(0, 16, 4, false, true);
    EXPECT_EQ(kvl::ExportLayers::exportMultipageTIFF(reg.formats, empty, L"/tmp/never.tif"),
              kvl::ExportLayers::ExportResult::nothingToExport);
    EXPECT_EQ(empty.inits, 0);

    FormatFilterList open, save;
    ImageFormats unset(&open, &save);
    EXPECT_EQ(kvl::ExportLayers::exportLayeredPSD(unset, doc, L"/tmp/never.psd"),
              kvl::ExportLayers::ExportResult::noFormatEntry);
}

} // namespace

namespace {

TEST(SeriesExport, FileNamesNumberTheLayersBeforeTheExtension)
{
    struct Case {
        const wchar_t* path;
        int number;
        const wchar_t* name;
    };
    const Case cases[] = {
        {L"/x/pano.tif", 1, L"/x/pano01.tif"},
        {L"/x/pano", 2, L"/x/pano02.tif"},
        {L"/x/pano.final.tiff", 12, L"/x/pano.final12.tif"},
        {L"/x/pano.tif", 100, L"/x/pano100.tif"},
        // A dot in a folder name is no extension: the files stay in /x.y.
        {L"/x.y/pano", 3, L"/x.y/pano03.tif"},
        // A name that is only an extension keeps its dot.
        {L"/x/.tif", 1, L"/x/.tif01.tif"},
        {L"a.tif", 1, L"a01.tif"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(kvl::ExportLayers::seriesFileName(c.path, c.number), c.name) << std::string(c.path, c.path + std::wcslen(c.path));
}

TEST(SeriesExport, WritesOneFilePerImageAndGoesOnAfterAFailure)
{
    Registry reg;
    ASSERT_TRUE(reg.ok);
    testsupport::TempDir dir;
    SyntheticDocument doc(3, 40, 12, false, false);
    std::string base = dir.file("series.tif");
    std::vector<kvl::FailedWrite> failed;
    ASSERT_EQ(kvl::ExportLayers::exportTIFFSeries(reg.formats, doc, std::wstring(base.begin(), base.end()), &failed),
              kvl::ExportLayers::ExportResult::ok);
    EXPECT_TRUE(failed.empty());
    EXPECT_EQ(doc.inits, 1);
    EXPECT_EQ(doc.exits, 1);
    EXPECT_EQ(doc.totalRenders(), 3);
    EXPECT_EQ(kvl::renderFileNum, 3);
    for (const char* name : {"series01.tif", "series02.tif", "series03.tif"}) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(std::filesystem::exists(dir.file(name)));
        if (!haveIdentify())
            continue;
        std::vector<std::string> pages = identify(dir.file(name));
        ASSERT_EQ(pages.size(), 1u);
        EXPECT_EQ(pages[0].substr(0, 5), "40 12");
    }
    EXPECT_FALSE(std::filesystem::exists(dir.file("series04.tif")));

    // A folder that does not exist: every file fails, each is named, and the
    // stage is still ended once.
    SyntheticDocument other(2, 16, 4, false, false);
    failed.clear();
    EXPECT_EQ(kvl::ExportLayers::exportTIFFSeries(reg.formats, other, L"/nonexistent-folder/s.tif", &failed),
              kvl::ExportLayers::ExportResult::writeFailed);
    ASSERT_EQ(failed.size(), 2u);
    EXPECT_EQ(failed[1].path, "/nonexistent-folder/s02.tif");
    EXPECT_EQ(failed[1].known, ENOENT) << "the reason is kept for the box";
    EXPECT_EQ(other.totalRenders(), 2) << "the series goes on after a failed file";
    EXPECT_EQ(other.exits, 1);
}

} // namespace

namespace {

// Channels of one image of the file, as ImageMagick reads it placed on the
// width x height canvas (a Photoshop layer is stored as the rectangle of its
// data, with its offset as page geometry): one fx expression per point, e.g.
// "p{3,4}.a"; empty when the tool fails.
std::vector<double> channelsOnCanvas(const std::string& path, int image, int width, int height,
                                     const std::vector<std::string>& points)
{
    std::ostringstream command;
    command << "convert '" << path << "[" << image << "]' -background none -repage " << width << "x" << height
            << " -flatten -format '";
    for (const std::string& p : points)
        command << "%[fx:" << p << "] ";
    command << "' info: 2>/dev/null";
    std::vector<double> values;
    FILE* pipe = popen(command.str().c_str(), "r");
    if (!pipe)
        return values;
    char buffer[1024] = {};
    const bool read = std::fgets(buffer, sizeof buffer, pipe) != nullptr;
    pclose(pipe);
    if (!read)
        return values;
    std::istringstream in(buffer);
    for (double v; in >> v;)
        values.push_back(v);
    return values;
}

std::string at(int x, int y, char channel)
{
    std::ostringstream s;
    s << "p{" << x << "," << y << "}." << channel;
    return s.str();
}

// The layers of the single-file exports carry plain alpha (the render stage
// is started with invertAlpha), so each page is opaque on its image's band
// and transparent elsewhere.
TEST(LayeredExport, PagesAreOpaqueOnTheirImageOnly)
{
    if (!haveIdentify())
        GTEST_SKIP() << "ImageMagick identify not found";
    Registry reg;
    ASSERT_TRUE(reg.ok);
    testsupport::TempDir dir;
    SyntheticDocument doc(3, 48, 8, false, true);
    std::string path = dir.file("pages.tif");
    ASSERT_EQ(kvl::ExportLayers::exportMultipageTIFF(reg.formats, doc, std::wstring(path.begin(), path.end())),
              kvl::ExportLayers::ExportResult::ok);
    for (int k = 0; k < 3; ++k) {
        SCOPED_TRACE(k);
        const int outside = k == 0 ? 47 : 0;
        EXPECT_EQ(channelAt(path, k, 'a', doc.left(k), 4), 1.0);
        EXPECT_EQ(channelAt(path, k, 'a', outside, 4), 0.0);
    }
}

// The same for the Photoshop layers, which are stored as the rectangle of
// their data, and for 16-bit pages: opaque where the image has data,
// transparent in its hole inside that rectangle and outside its band, a
// partly covered pixel still partly covered. The merged image of the
// Photoshop file is the in-memory panorama in the program's inverted
// convention and stays opaque.
class LayerTransparency : public ::testing::TestWithParam<ExportCase> {};

TEST_P(LayerTransparency, LayersAreOpaqueOnTheirImageOnly)
{
    const ExportCase c = GetParam();
    if (!haveIdentify())
        GTEST_SKIP() << "ImageMagick not found";
    Registry reg;
    ASSERT_TRUE(reg.ok);
    testsupport::TempDir dir;
    SyntheticDocument doc(c.images, 48, 8, c.sixteenBit, true);
    std::string path = dir.file(c.photoshop ? "layers.psd" : "pages.tif");
    const std::wstring wpath(path.begin(), path.end());
    ASSERT_EQ(c.photoshop ? kvl::ExportLayers::exportLayeredPSD(reg.formats, doc, wpath)
                          : kvl::ExportLayers::exportMultipageTIFF(reg.formats, doc, wpath),
              kvl::ExportLayers::ExportResult::ok);
    const int first = c.photoshop ? 1 : 0; // a Photoshop file lists its merged image first
    for (int k = 0; k < c.images; ++k) {
        SCOPED_TRACE(k);
        const int outside = k == 0 ? 47 : 0;
        std::vector<double> v = channelsOnCanvas(
            path, first + k, 48, 8,
            {at(doc.left(k), 4, 'a'), at(doc.left(k) + 2, 1, 'a'), at(outside, 4, 'a'),
             at(doc.partX(k), SyntheticDocument::kPartY, 'a'), at(doc.left(k), 4, 'r')});
        ASSERT_EQ(v.size(), 5u) << path;
        EXPECT_EQ(v[0], 1.0) << "opaque where the image has data";
        EXPECT_EQ(v[1], 0.0) << "transparent in the hole inside the layer";
        EXPECT_EQ(v[2], 0.0) << "transparent outside the image";
        EXPECT_NEAR(v[3], SyntheticDocument::kPartAlpha / 255.0, 1.0 / 255) << "partly covered";
        EXPECT_NEAR(v[4], (250 - 40 * k) / 255.0, 1.0 / 255) << "the band's own colour";
    }
    if (c.photoshop) {
        std::vector<double> merged = channelsOnCanvas(path, 0, 48, 8, {at(10, 4, 'a'), at(40, 1, 'a')});
        ASSERT_EQ(merged.size(), 2u);
        EXPECT_EQ(merged[0], 1.0) << "the merged panorama is opaque";
        EXPECT_EQ(merged[1], 1.0);
    }
}

INSTANTIATE_TEST_SUITE_P(Formats, LayerTransparency,
                         ::testing::Values(ExportCase{"Psd8", true, 3, false}, ExportCase{"Psd16", true, 3, true},
                                           ExportCase{"Tiff16", false, 3, true}),
                         [](const ::testing::TestParamInfo<ExportCase>& info) { return info.param.name; });

} // namespace
