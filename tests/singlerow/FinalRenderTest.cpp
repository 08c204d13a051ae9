#include "singlerow/FinalRender.h"
#include "singlerow/PanoramaSingleRow.h"

#include "core/DiskStreamImgManager.h"
#include "core/HostInterface.h"
#include "core/PanoImage.h"
#include "core/StreamImage.h"
#include "core/ThreadPool.h"
#include "imageio/BmpIO.h"
#include "imageio/FormatRecord.h"
#include "project/InputImage.h"
#include "project/LayerImages.h"
#include "project/PanoramaProject.h"
#include "render/Mapper.h"
#include "render/Renderer.h"
#include "StreamPoolEnvironment.h"
#include "support/TempDir.h"

#include <QImage>
#include <QString>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

using namespace kvl;
using namespace kvl::singlerow;

namespace {

const auto* const renderEnvironment = ::testing::AddGlobalTestEnvironment(new StreamPoolEnvironment);

TEST(RingLayers, EveryPhotoOnceAndNoNeighboursInALayer)
{
    using L = std::vector<std::vector<int>>;
    const std::vector<std::pair<int, L>> cases = {
        {2, {{0}, {1}, {}}},
        {3, {{0, 2}, {1}, {}}},
        {4, {{0, 3}, {1}, {2}}},
        {5, {{0, 4}, {1, 3}, {2}}},
        {6, {{0, 3, 5}, {1, 4}, {2}}},
        {7, {{0, 3, 6}, {1, 4}, {2, 5}}},
        {8, {{0, 3, 7}, {1, 4, 6}, {2, 5}}},
    };
    for (const auto& [n, expected] : cases)
        EXPECT_EQ(ringLayers(n), expected) << n;
    for (int n = 2; n <= 40; ++n) {
        std::vector<int> seen(size_t(n), 0);
        for (const auto& layer : ringLayers(n))
            for (size_t k = 0; k < layer.size(); ++k) {
                ++seen[size_t(layer[k])];
                if (k > 0) EXPECT_GT(layer[k] - layer[k - 1], 1) << n;
            }
        EXPECT_EQ(std::count(seen.begin(), seen.end(), 1), n) << n;
    }
}

TEST(PanColumnShift, AlwaysInsideTheRow)
{
    struct Case {
        int offset;
        double renderScale, workScale;
        int width, expected;
    } cases[] = {
        {10, 1, 1, 1000, 991}, {-10, 1, 1, 1000, 10}, {0, 1, 1, 1000, 0},
        {2500, 1, 1, 1000, 501}, // more than a whole turn still lands inside
        {-2500, 1, 1, 1000, 500}, {10, 2, 0.5, 1000, 961},
    };
    for (const Case& c : cases)
        EXPECT_EQ(panColumnShift(c.offset, c.renderScale, c.workScale, c.width), c.expected) << c.offset;
}

// A photo of the sample row, reduced for speed, as an 8-bit working copy.
PanoImage* samplePhoto(const char* name, int width)
{
    const QImage q = QImage(QString::fromStdString(std::string(ZENTREL_SOURCE_DIR) + "/tests/data/moon360/" + name))
                         .scaledToWidth(width, Qt::SmoothTransformation)
                         .convertToFormat(QImage::Format_ARGB32);
    auto* img = new PanoImage(q.width(), q.height(), pxBGRA8);
    for (int y = 0; y < q.height(); ++y) {
        std::memcpy(img->line(y), q.constScanLine(y), size_t(q.width()) * 4);
        for (int x = 0; x < q.width(); ++x)
            img->line(y)[4 * x + 3] = 0;
    }
    return img;
}

struct Lines {
    std::vector<std::vector<uint8_t>> rows;
    int32_t width = 0, height = 0, type = 0;
    std::string xmp; // the packet the render gave the writer
};
Lines* g_lines = nullptr;
size_t bytesPerLine = 4; // bytes per pixel of the lines the writer keeps

int32_t collectingWriter(int32_t command, void* block, void* result)
{
    auto* r = static_cast<_FormatRecord*>(block);
    if (command != 4 || !g_lines) return -1;
    g_lines->width = r->width;
    g_lines->height = r->height;
    g_lines->type = r->linePixelType;
    g_lines->xmp = r->xmpPacket ? r->xmpPacket : "";
    for (int y = 0; y < r->height; ++y) {
        const uint8_t* line = r->saveGetLine(r->saveLineContext, y);
        g_lines->rows.emplace_back(line, line + size_t(r->width) * bytesPerLine);
    }
    *static_cast<FormatResultSlot*>(result) = 0; // the whole slot, as the modules answer
    return 0;
}

// Renders the document to disk through the writer that keeps every line;
// the render then goes back to the cropped stage.
bool renderToLines(PanoramaSingleRow& doc, Lines& lines, const wchar_t* file = L"/nowhere/pano.tif")
{
    g_lines = &lines;
    _FormatRecord record{};
    record.fileName = file;
    FormatResultSlot out = ~FormatResultSlot(0);
    const bool rendered = doc.renderToDisk(collectingWriter, &record, &out, nullptr, true);
    g_lines = nullptr;
    return rendered && out == 0;
}

struct TwoPhotos : ::testing::Test {
    PanoramaProject project{3};
    std::unique_ptr<PanoramaSingleRow> doc;

    void SetUp() override
    {
        doc = std::make_unique<PanoramaSingleRow>(&project, panoDocument, L"two");
        project.document = nullptr;
        project.options.workScale = 1.0;
        project.options.renderScale = 1.0;
        project.options.pixelType = 4;
        project.options.fillGaps = 0;
        const char* names[2] = {"img01.jpg", "img02.jpg"};
        for (int i = 0; i < 2; ++i) {
            auto* in = new InputImage();
            in->useCount = 1;
            in->workImage = samplePhoto(names[i], 200);
            SingleRowState& s = in->workImage->srState;
            const double w = in->workImage->width - 1, h = in->workImage->height - 1;
            const double c[4][2] = {{0, 0}, {w, 0}, {w, h}, {0, h}};
            std::memcpy(s.outline[0], c, sizeof c);
            if (i == 1) s.overlapX = 40;
            doc->images.push_back(in);
        }
        ASSERT_TRUE(doc->startStitch()); // the backups the render reloads from
        doc->SizeUpdate();
        ASSERT_TRUE(doc->calcCrop(false));
        project.state.stage = kStageStitched;
    }
};

// Renders to memory, then to disk through a writer that keeps every line;
// returns both as rows of bytes.
void renderBothWays(PanoramaSingleRow& doc, PanoramaProject& project, std::vector<std::vector<uint8_t>>& memory,
                    Lines& lines, int bytesPerPixel)
{
    ASSERT_TRUE(doc.render());
    ASSERT_NE(doc.result, nullptr);
    EXPECT_EQ(project.state.stage, kStageRendered);
    PanoImage& r = *doc.result;
    EXPECT_EQ(int(r.width), 360 - 1);
    EXPECT_EQ(int(r.height), 150 - 1);
    for (int y = 0; y < int(r.height); ++y)
        memory.emplace_back(r.line(y), r.line(y) + size_t(r.width) * size_t(bytesPerPixel));

    g_lines = &lines;
    _FormatRecord record{};
    record.fileName = L"/nowhere/pano.tif";
    FormatResultSlot out = ~FormatResultSlot(0);
    EXPECT_TRUE(doc.renderToDisk(collectingWriter, &record, &out, nullptr, true));
    g_lines = nullptr;
    EXPECT_EQ(out, 0);
    EXPECT_EQ(record.xResolution, 72 * 65536);
    // The disk render keeps no result and goes back to the cropped stage.
    EXPECT_EQ(doc.result, nullptr);
    EXPECT_EQ(project.state.stage, kStageStitched);
    ASSERT_EQ(lines.rows.size(), memory.size());
    ASSERT_EQ(size_t(lines.width) * size_t(bytesPerPixel), memory[0].size());
}

TEST_F(TwoPhotos, SixteenBitRenderToMemoryAndToDiskGiveIdenticalPixels)
{
    doc->highBitDepth = true;
    project.options.pixelType = pxBGRA16;
    std::vector<std::vector<uint8_t>> memory;
    Lines lines;
    bytesPerLine = 8;
    renderBothWays(*doc, project, memory, lines, 8);
    EXPECT_EQ(lines.type, int32_t(pxBGRA16));
    for (size_t y = 0; y < memory.size(); ++y) {
        const auto d = std::mismatch(lines.rows[y].begin(), lines.rows[y].end(), memory[y].begin());
        ASSERT_TRUE(d.first == lines.rows[y].end()) << "row " << y << " byte " << (d.first - lines.rows[y].begin());
    }
    bytesPerLine = 4;
}

// A closed row whose start column was moved: the panorama written to disk
// starts at the same column as the one kept in memory.
TEST_F(TwoPhotos, PanOffsetTurnsTheDiskRenderLikeTheMemoryRender)
{
    doc->highBitDepth = true;
    project.options.pixelType = pxBGRA16;
    project.options.config.repeatFirst = true;
    doc->panOffset = 40;
    bytesPerLine = 8;
    std::vector<std::vector<uint8_t>> memory;
    Lines lines;
    renderBothWays(*doc, project, memory, lines, 8);
    EXPECT_EQ(doc->renderedPanOffset, 40);
    for (size_t y = 0; y < memory.size(); ++y)
        ASSERT_TRUE(lines.rows[y] == memory[y]) << "row " << y;
    bytesPerLine = 4;
}

// What the direct output hands on after the file (to the web page's tile
// writer): the rendered stream image as it lies, and the shift the file was
// written with; the image turned by it is the panorama the file and the
// in-memory render show.
struct HandedOn {
    std::vector<std::vector<uint8_t>> turnedRows;
    int calls = 0, kind = -1, shift = -1, bytesPerPixel = 0;
};
HandedOn* g_handedOn = nullptr;

void keepTurnedImage(void* image, int32_t kind, int32_t shift)
{
    HandedOn& h = *g_handedOn;
    ++h.calls;
    h.kind = kind;
    h.shift = shift;
    auto* stream = static_cast<ZTRenderer::StreamImage*>(image);
    const int w = int(stream->width);
    const size_t bpp = size_t(stream->bytesPerPixel);
    h.bytesPerPixel = int(bpp);
    for (int y = 0; y < int(stream->height); ++y) {
        const uint8_t* line = stream->getLine(y, true);
        std::vector<uint8_t> row(size_t(w) * bpp);
        for (int x = 0; x < w; ++x)
            std::memcpy(row.data() + size_t(x) * bpp, line + size_t((w - shift + x) % w) * bpp, bpp);
        stream->unlockLine(y);
        h.turnedRows.push_back(std::move(row));
    }
}

TEST_F(TwoPhotos, DirectOutputHandsOnTheShiftItsFileWasWrittenWith)
{
    doc->highBitDepth = true;
    project.options.pixelType = pxBGRA16;
    project.options.config.repeatFirst = true;
    doc->panOffset = 40;
    ASSERT_TRUE(doc->render());
    std::vector<std::vector<uint8_t>> memory;
    for (int y = 0; y < int(doc->result->height); ++y)
        memory.emplace_back(doc->result->line(y), doc->result->line(y) + size_t(doc->result->width) * 8);

    // With an image file, and a page alone (no file written).
    for (const wchar_t* file : {L"/nowhere/pano.tif", L""}) {
        const bool withFile = file[0] != 0;
        SCOPED_TRACE(withFile);
        // A render goes back to the cropped stage with the crop worked out
        // anew; the render panel takes the last render's crop and start
        // again, as here.
        ASSERT_TRUE(doc->lastRender.hasRender);
        doc->cropQuad = doc->lastRender.crop;
        doc->panOffset = doc->lastRender.panOffset;
        HandedOn handed;
        g_handedOn = &handed;
        Lines lines;
        g_lines = &lines;
        bytesPerLine = 8;
        _FormatRecord record{};
        record.fileName = file;
        FormatResultSlot out = ~FormatResultSlot(0);
        EXPECT_TRUE(doc->renderToDisk(collectingWriter, &record, &out, keepTurnedImage, true));
        g_lines = nullptr;
        g_handedOn = nullptr;
        bytesPerLine = 4;
        ASSERT_EQ(handed.calls, 1);
        EXPECT_EQ(handed.kind, 1);
        EXPECT_EQ(handed.shift, panColumnShift(40, 1.0, 1.0, int(memory[0].size() / 8)));
        EXPECT_NE(handed.shift, 0);
        ASSERT_EQ(handed.bytesPerPixel, 8);
        ASSERT_EQ(handed.turnedRows.size(), memory.size());
        ASSERT_EQ(lines.rows.size(), withFile ? memory.size() : 0u);
        for (size_t y = 0; y < memory.size(); ++y) {
            ASSERT_TRUE(handed.turnedRows[y] == memory[y]) << "row " << y;
            if (withFile) ASSERT_TRUE(lines.rows[y] == memory[y]) << "row " << y;
        }
    }
}

TEST_F(TwoPhotos, EightBitRenderShowsBothPhotosAndTheDiskLinesRoundTheSamePixels)
{
    std::vector<std::vector<uint8_t>> memory;
    Lines lines;
    renderBothWays(*doc, project, memory, lines, 4);
    EXPECT_EQ(lines.type, int32_t(pxBGRA8));
    // The left end is photo 0 as loaded.
    const QImage a = QImage(QString::fromStdString(std::string(ZENTREL_SOURCE_DIR) + "/tests/data/moon360/img01.jpg"))
                         .scaledToWidth(200, Qt::SmoothTransformation)
                         .convertToFormat(QImage::Format_ARGB32);
    int close = 0;
    for (int x = 5; x < 100; ++x)
        close += std::abs(int(memory[70][4 * size_t(x) + 1]) - int(a.constScanLine(70)[4 * x + 1])) <= 3;
    EXPECT_GT(close, 90);
    // Every pixel is opaque, and the written lines hold the same pixels: both
    // round the render's 16-bit levels alike.
    for (size_t y = 0; y < memory.size(); ++y)
        for (size_t k = 0; k < memory[y].size(); ++k) {
            if (k % 4 == 3) ASSERT_EQ(memory[y][k], 0) << y;
            ASSERT_EQ(int(lines.rows[y][k]), int(memory[y][k])) << "row " << y << " byte " << k;
        }
}

// An opaque picture of pure red, as an overlay layer's record.
InputImage* redPicture(int width, int height)
{
    auto* in = new InputImage();
    in->image = new PanoImage(width, height, pxBGRA8);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            uint8_t* p = in->image->line(y) + 4 * x;
            p[0] = 0, p[1] = 0, p[2] = 255, p[3] = 0; // alpha 0 is opaque
        }
    return in;
}

// The red columns of row y of the written 8-bit lines: first and last, or -1.
std::pair<int, int> redSpan(const Lines& lines, int y)
{
    int first = -1, last = -1;
    for (int x = 0; x < lines.width; ++x) {
        const uint8_t* p = lines.rows[size_t(y)].data() + 4 * x;
        if (p[2] > 200 && p[1] < 60 && p[0] < 60) {
            if (first < 0) first = x;
            last = x;
        }
    }
    return {first, last};
}

// The graphics inserted on the panorama are drawn into the rendered
// panorama where they were placed: at their share of the panorama, moved
// with the crop's left edge, and at the render scale. A layer placed by
// viewing angles keeps the placement it has.
TEST_F(TwoPhotos, InsertedGraphicsLandInTheRenderWhereTheyWerePlaced)
{
    doc->layers = new LayerImages;
    _LayerImage flat;
    flat.image = redPicture(40, 20);
    flat.viewX = 0.5;
    flat.viewY = 0.5;
    flat.viewWidth = 0.1;
    doc->layers->layers.push_back(flat);
    _LayerImage angular;
    angular.is3D = true;
    angular.renderX = 0.25;
    doc->layers->layers.push_back(angular); // no picture: draws nothing

    struct Case {
        double cropShift, renderScale;
        int centreX, centreY, width; // where the red patch lies in the output
    } cases[] = {
        {0, 1.0, 180, 75, 36},
        {30, 1.0, 150, 75, 36},  // the crop's left edge 30 columns further right
        {0, 0.5, 90, 37, 18},
    };
    const _tRotatedRect uncut = doc->cropQuad;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "shift " << c.cropShift << ", scale " << c.renderScale);
        doc->cropQuad = uncut;
        doc->cropQuad.p[0].x += c.cropShift;
        doc->cropQuad.p[3].x += c.cropShift;
        project.options.renderScale = c.renderScale;
        // Written to disk the render goes back to the cropped stage, ready for the next case.
        Lines lines;
        ASSERT_TRUE(renderToLines(*doc, lines));
        ASSERT_EQ(int(lines.rows.size()), lines.height);
        const auto [first, last] = redSpan(lines, c.centreY);
        EXPECT_NEAR((first + last) / 2.0, c.centreX, 1.5);
        EXPECT_NEAR(last - first + 1, c.width, 1.5);
        EXPECT_EQ(redSpan(lines, 2).first, -1) << "the patch keeps its picture's shape";
        EXPECT_DOUBLE_EQ(doc->layers->layers[1].renderX, 0.25);
        EXPECT_DOUBLE_EQ(doc->layers->layers[0].viewX, 0.5) << "the panorama placement stays";
    }
}

// A render is the same whichever field of view the project last worked in
// (the finishing step sets the crop's, an opened project or a batch run
// starts with the whole stitched row's): the same pixels, a picture placed
// by angles included, and the metadata of the crop it shows, which the
// panorama import reads back.
TEST_F(TwoPhotos, ARenderIsTheSameWhicheverFieldOfViewWasSetLast)
{
    doc->type = panoSingleRow;
    doc->cropQuad.p[0].y += 20;
    doc->cropQuad.p[1].y += 20;
    const _tRotatedRect crop = doc->cropQuad;
    doc->layers = new LayerImages;
    _LayerImage angular;
    angular.is3D = true;
    angular.image = redPicture(40, 20);
    ASSERT_TRUE(doc->CalcFOV(kEditModeRenderCrop));
    char expected[160];
    std::snprintf(expected, sizeof expected, "-minpan %.4f -maxpan %.4f -mintilt %.4f -maxtilt %.4f", 0.0,
                  doc->section.panRight, doc->section.tiltTop, doc->section.tiltBottom);
    angular.image->projection.yaw = doc->section.panRight / 2.0;
    angular.image->projection.pitch = 0.0;
    angular.image->projection.fov = doc->section.panRight / 6.0;
    doc->layers->layers.push_back(angular);

    std::vector<Lines> renders(2);
    for (int k = 0; k < 2; ++k) {
        SCOPED_TRACE(k == 0 ? "the finishing step's" : "the whole row's");
        doc->cropQuad = crop;
        ASSERT_TRUE(doc->CalcFOV(k == 0 ? kEditModeRenderCrop : tPanoEditMode(0)));
        ASSERT_TRUE(renderToLines(*doc, renders[size_t(k)]));
        EXPECT_NE(renders[size_t(k)].xmp.find(expected), std::string::npos) << renders[size_t(k)].xmp;
    }
    const auto [first, last] = redSpan(renders[0], renders[0].height / 2);
    EXPECT_GT(last - first, 20) << "the picture is drawn";
    EXPECT_TRUE(renders[0].rows == renders[1].rows);
}

// The red pixels of the lines: the centre of their box and the width of
// their middle row; false when there are none.
bool redBox(const Lines& lines, double& cx, double& cy, int& width)
{
    int top = -1, bottom = -1;
    for (int y = 0; y < lines.height; ++y)
        if (redSpan(lines, y).first >= 0) {
            if (top < 0) top = y;
            bottom = y;
        }
    if (top < 0) return false;
    cy = (top + bottom) / 2.0;
    const auto [first, last] = redSpan(lines, int(cy));
    cx = (first + last) / 2.0;
    width = last - first + 1;
    return true;
}

// Where the editor shows a picture placed by angles: its centre and width in
// a picture of W x H at 1:1 showing `shown`.
void shownAt(InputImage& picture, const _tFOVSection& shown, int W, int H, double& cx, double& cy, double& width)
{
    const PanoImage& p = *picture.image;
    const ZTRenderer::Mapper m(false, picture.projection.getMapping(makeImageDimension(p.width, p.height)),
                               Renderer::getMapping(W, H, &shown, kTransformCylindrical));
    _t2DR centre{p.width / 2.0, p.height / 2.0, 0.0}, left{0.0, p.height / 2.0, 0.0},
        right{double(p.width), p.height / 2.0, 0.0};
    m.transform(centre);
    m.transform(left);
    m.transform(right);
    cx = centre.x;
    cy = centre.y;
    width = right.x - left.x;
}

// A picture placed by angles in the editor lands in the rendered panorama
// over the scenery it was shown on, whichever crop the user chose: before
// the render the editor shows the whole stitched row, which reaches past the
// crop (a closed row's crop is one turn of it), after the render the result,
// which a closed row starts at the seam the user chose.
struct PlacementCase {
    bool closed;
    double left, top; // how far the crop's edges lie inside the automatic crop's
    int seam;         // the closed row's start column
};
std::ostream& operator<<(std::ostream& out, const PlacementCase& c)
{
    return out << (c.closed ? "closed" : "open") << " row, crop " << c.left << ", " << c.top << ", seam " << c.seam;
}
class AngularPlacement : public TwoPhotos, public ::testing::WithParamInterface<PlacementCase> {};

TEST_P(AngularPlacement, LandsWhereTheEditorShowedIt)
{
    const PlacementCase& c = GetParam();
    doc->type = panoSingleRow;
    doc->layers = new LayerImages;
    _LayerImage angular;
    angular.is3D = true;
    angular.image = redPicture(40, 20);
    doc->layers->layers.push_back(angular);
    InputImage& picture = *doc->layers->layers[0].image;
    project.options.config.repeatFirst = c.closed;
    _tRotatedRect crop = doc->cropQuad;
    crop.p[0].x += c.left;
    crop.p[3].x += c.left;
    crop.p[0].y += c.top;
    crop.p[1].y += c.top;
    doc->cropQuad = crop;
    doc->panOffset = c.seam;
    ASSERT_TRUE(doc->CalcFOV(tPanoEditMode(0)));
    const _tFOVSection shown = doc->shownSection();
    picture.projection.yaw = 0.55 * shown.panRight;
    picture.projection.pitch = 2.0;
    picture.projection.fov = 0.12 * shown.panRight;
    double ex, ey, ew;
    shownAt(picture, shown, int(doc->width), int(doc->height), ex, ey, ew);

    // Written to disk, the render goes back to the stitched stage and the
    // automatic crop; the finishing step puts the user's back.
    Lines lines;
    ASSERT_TRUE(renderToLines(*doc, lines));
    double rx, ry;
    int rw;
    ASSERT_TRUE(redBox(lines, rx, ry, rw));
    // The written panorama starts at the seam too.
    EXPECT_NEAR(rx, std::fmod(ex - crop.p[0].x - c.seam + lines.width, lines.width), 1.5);
    EXPECT_NEAR(ry, ey - crop.p[0].y, 1.5);
    EXPECT_NEAR(rw, ew, 2.0);

    doc->cropQuad = crop;
    doc->panOffset = c.seam;
    ASSERT_TRUE(doc->render());
    const PanoImage& r = *doc->result;
    Lines result;
    result.width = r.width;
    result.height = r.height;
    for (int y = 0; y < int(r.height); ++y)
        result.rows.emplace_back(r.line(y), r.line(y) + size_t(r.width) * 4);
    shownAt(picture, doc->shownSection(), int(r.width), int(r.height), ex, ey, ew);
    ASSERT_TRUE(redBox(result, rx, ry, rw));
    EXPECT_NEAR(rx, ex, 1.5);
    EXPECT_NEAR(ry, ey, 1.5);
    EXPECT_NEAR(rw, ew, 2.0);
}

INSTANTIATE_TEST_SUITE_P(OpenAndClosedRows, AngularPlacement,
                         ::testing::Values(PlacementCase{false, 0, 0, 0}, PlacementCase{false, 30, 12, 0},
                                           PlacementCase{true, 0, 0, 0}, PlacementCase{true, 30, 12, 50}));

TEST_F(TwoPhotos, RestoreFromTheWarpedBackupsGivesTheCroppedColumnsBack)
{
    // The warped backups as the stitch leaves them; then the overlap checks
    // cut columns off both ends of both photos.
    testsupport::TempDir d;
    const int cuts[2][2] = {{0, 6}, {8, 5}};
    for (int i = 0; i < 2; ++i) {
        PanoImage* w = doc->images[size_t(i)]->workImage;
        const std::string path = d.file("warped" + std::to_string(i) + ".bmp");
        ASSERT_TRUE(BmpIO::saveAsRGBBMP(w, std::wstring(path.begin(), path.end()).c_str()));
        w->secondBackup.path = std::wstring(path.begin(), path.end());
        w->secondBackup.isSourceFile = false;
        w->secondBackup.width = int32_t(w->width);
        w->secondBackup.height = int32_t(w->height);
        if (cuts[i][0]) w->crop_left(cuts[i][0]);
        w->crop_right(cuts[i][1]);
        w->srState.cropLeft = cuts[i][0];
        w->srState.cropRight = cuts[i][1];
        w->srState.blended = true;
        w->freeMemory();
    }
    project.state.stage = kStageBlended;
    EXPECT_TRUE(doc->restoreGAligned());
    EXPECT_EQ(project.state.stage, kStageWarped);
    for (int i = 0; i < 2; ++i) {
        const PanoImage* w = doc->images[size_t(i)]->workImage;
        EXPECT_EQ(int(w->width), 200) << i;
        EXPECT_TRUE(w->hasMemory());
        EXPECT_FALSE(w->srState.blended);
        EXPECT_EQ(w->srState.cropLeft + w->srState.cropRight, 0);
    }
    // Photo 1 overlaps photo 0 again by what both had cut off between them;
    // photo 1's right cut has no neighbour to go to.
    EXPECT_EQ(doc->images[1]->workImage->srState.overlapX, 40 + 6 + 8);
    EXPECT_EQ(doc->images[0]->workImage->srState.overlapX, 0);
}

TEST_F(TwoPhotos, DiskRenderGivesTheStitchedWorkingCopiesBackAsTheyWere)
{
    // Blended pixels of the stitched row, which no checkpoint holds.
    std::vector<std::vector<uint8_t>> before;
    for (InputImage* in : doc->images) {
        PanoImage* w = in->workImage;
        for (int y = 0; y < int(w->height); y += 3)
            w->line(y)[4 * (y % int(w->width))] ^= 0x5A;
        for (int y = 0; y < int(w->height); ++y)
            before.emplace_back(w->line(y), w->line(y) + size_t(w->width) * 4);
    }
    Lines lines;
    EXPECT_TRUE(renderToLines(*doc, lines, L"/nowhere/pano.jpg"));
    EXPECT_EQ(project.state.stage, kStageStitched);
    size_t row = 0;
    for (size_t i = 0; i < doc->images.size(); ++i) {
        const PanoImage* w = doc->images[i]->workImage;
        ASSERT_TRUE(w->hasMemory()) << i;
        for (int y = 0; y < int(w->height); ++y, ++row)
            ASSERT_EQ(std::vector<uint8_t>(w->line(y), w->line(y) + size_t(w->width) * 4), before[row])
                << "photo " << i << " row " << y;
        EXPECT_FALSE(FileExists(doc->checkpointName() + L"stash_" + std::to_wstring(i) + L".bmp")) << i;
    }
}

TEST_F(TwoPhotos, UnsetCropRendersNothing)
{
    doc->cropQuad = {};
    EXPECT_FALSE(doc->render());
    FormatResultSlot out = 5;
    _FormatRecord record{};
    EXPECT_FALSE(doc->renderToDisk(collectingWriter, &record, &out, nullptr, true));
    EXPECT_EQ(out, 5);
    EXPECT_EQ(project.state.stage, kStageStitched);
}

// The bar only moves forward while the render runs, from its start to
// its last mark; the reset after the render ends is the one step back.
TEST_F(TwoPhotos, TheRendersBarOnlyMovesForward)
{
    static std::vector<double> shown;
    shown.clear();
    panoInterface.setProgress = [](int done, int total) {
        if (total > 0) shown.push_back(double(done) / total);
    };
    ASSERT_TRUE(doc->render());
    resetPanoInterface();
    ASSERT_GE(shown.size(), 3u);
    EXPECT_EQ(shown.back(), 0.0) << "the bar is reset at the end";
    shown.pop_back();
    EXPECT_EQ(shown.front(), 0.0);
    EXPECT_GE(shown.back(), 0.95);
    for (size_t i = 1; i < shown.size(); ++i)
        EXPECT_GE(shown[i], shown[i - 1] - 0.01) << "step " << i << ": " << shown[i - 1] << " to " << shown[i];
}

TEST_F(TwoPhotos, CancelledRenderLeavesNoResultAndStageTen)
{
    panoInterface.canceled = [] { return 1; };
    EXPECT_FALSE(doc->render()); // nothing was rendered: the caller must not save
    resetPanoInterface();
    EXPECT_EQ(doc->result, nullptr);
    EXPECT_EQ(project.state.stage, kStageStitched);
}

} // namespace
