// Tiled projection: batch sizes, drawing order, covered areas, progress
// values, exact against approximate mapping (also across a 360-degree
// source's seam), and one thread against the pool.
#include "render/Projection.h"

#include "core/ImageProjection.h"
#include "core/PanoImage.h"

#include <gtest/gtest.h>

#include <cmath>
#include <mutex>
#include <set>
#include <vector>

using namespace kvl;
using namespace kvl::ZTRenderer;

namespace {

mappingTransform sphere(int w, int h)
{
    mappingTransform m;
    m.width = w;
    m.height = h;
    m.type = kTransformSpherical;
    m.panMax = 2 * kPi;
    m.tiltMin = -kPi / 2;
    m.tiltMax = kPi / 2;
    m.setCommonDerived();
    return m;
}

// Keeps the coordinates every image received per output pixel, the order of
// the images per (row, first column), and the stripe callbacks.
class RecordingLines : public ILineWriters {
public:
    RecordingLines(int images, int w, int h) : w(w), h(h), coords(size_t(images), std::vector<_t2DR>(size_t(w) * h))
    {
        for (auto& c : coords)
            for (auto& p : c)
                p = {-7, -7, -7};
    }

    void writeLine(int image, int y, int x0, int x1, _t2DR* line) override
    {
        for (int x = x0; x < x1; ++x)
            coords[size_t(image)][size_t(y) * w + x] = line[x];
        std::lock_guard<std::mutex> lock(mutex);
        ++writes;
        writers.insert(threadPoolSlot);
        if (y == 0 && x0 == 0)
            firstOrder.push_back(image);
    }
    void stripeFinished(int top) override { stripes.push_back(top); }

    const _t2DR& at(int image, int x, int y) const { return coords[size_t(image)][size_t(y) * w + x]; }

    int w, h;
    std::vector<std::vector<_t2DR>> coords;
    std::vector<int> firstOrder;
    std::vector<int> stripes;
    int writes = 0;
    std::set<int> writers; // pool slots that wrote
    std::mutex mutex;
};

// Sources given as ready records covering the whole output, mapping every
// pixel to itself.
void updateWhole(Projection& p, int count, int w, int h)
{
    std::vector<std::vector<_t2DR>> outlines(static_cast<size_t>(count));
    std::vector<mappingTransform> records(static_cast<size_t>(count));
    p.update(unsigned(count), outlines, records, records, w, h, mappingTransform(), mappingTransform(), true, false);
}

// An input image with a pixel buffer of its size, for the geometry only.
struct Photo {
    InputImage input;
    Photo(int w, int h) { input.image = new PanoImage(w, h, pxBGRA8); }
};

} // namespace

TEST(Projection, BatchCapacity)
{
    Projection p(false, 129, 65, 8);
    updateWhole(p, 1, 300, 200);
    EXPECT_EQ(p.batchCapacity, 12);
    updateWhole(p, 1, 20000, 30000);
    EXPECT_EQ(p.batchCapacity, 8096);
    updateWhole(p, 1, 0, 0);
    EXPECT_EQ(p.batchCapacity, 1); // never an empty batch to index
}

TEST(Projection, DrawingOrderPutsTheLastImageLast)
{
    for (bool reverse : {false, true}) {
        Projection p;
        updateWhole(p, 4, 300, 200);
        RecordingLines lines(4, 300, 200);
        _trect area{0, 0, 300, 200};
        p.map(area, &lines, 2, reverse, nullptr, nullptr, nullptr);
        const std::vector<int> want = reverse ? std::vector<int>{2, 3, 1, 0} : std::vector<int>{0, 1, 3, 2};
        EXPECT_EQ(lines.firstOrder, want);
        EXPECT_EQ(lines.stripes, (std::vector<int>{0, 65, 130, 195}));
    }
}

// An image beside the area horizontally but within its rows is considered
// for the stripe and yields no pieces; no image inside a covered area means
// nothing at all is rendered, not even a stripe callback.
TEST(Projection, CoveredAreaAndImagesBesideTheStripe)
{
    Projection p;
    updateWhole(p, 1, 300, 200);
    p.imageRects[0] = {{250, 0, 300, 200}};
    RecordingLines lines(1, 300, 200);
    _trect area{0, 0, 200, 200};
    p.map(area, &lines, -1, false, nullptr, nullptr, nullptr);
    EXPECT_EQ(p.drawOrder, std::vector<int>{0});
    EXPECT_EQ(lines.writes, 0);
    EXPECT_EQ(lines.stripes.size(), 4u);

    RecordingLines none(1, 300, 200);
    _trect covered;
    area = {0, 0, 200, 200};
    p.map(area, &none, -1, false, &covered, nullptr, nullptr);
    EXPECT_EQ(covered.left, -1);
    EXPECT_EQ(covered.right, -1);
    EXPECT_TRUE(none.stripes.empty());

    area = {0, 0, 300, 120};
    p.map(area, &none, -1, false, &covered, nullptr, nullptr);
    EXPECT_EQ(covered.left, 250);
    EXPECT_EQ(covered.bottom, 120);
    EXPECT_EQ(area.left, 250);
}

// 1000 tiles reported as the part from 20 to 80 of 100: the scale is 1667
// and the first report of the first batch is 333.
TEST(Projection, ProgressRange)
{
    Projection p;
    updateWhole(p, 1, 129 * 40, 65 * 25);
    p.imageRects[0] = {{0, 0, 129 * 40, 65 * 25}};
    // A writer that does nothing keeps this quick.
    struct Quiet : ILineWriters {
        void writeLine(int, int, int, int, _t2DR*) override {}
        void stripeFinished(int) override {}
    } quiet;
    std::vector<std::pair<int, int>> reports;
    const _tprogress_info info{20, 80, 100};
    _trect area{0, 0, 129 * 40, 65 * 25};
    p.map(area, &quiet, -1, false, nullptr, [&](int done, int total) { reports.push_back({done, total}); }, &info);
    ASSERT_FALSE(reports.empty());
    EXPECT_EQ(reports.front().first, 333);
    EXPECT_EQ(reports.front().second, 1667);
    EXPECT_LE(reports.back().first, 333 + 1000);
}

namespace {
mappingTransform section(int w, int h, double panMin, double panMax, double tiltMin, double tiltMax)
{
    mappingTransform m = sphere(w, h);
    m.panMin = panMin;
    m.panMax = panMax;
    m.tiltMin = tiltMin;
    m.tiltMax = tiltMax;
    return m;
}

// Renders an image into a spherical output exactly and approximately and
// compares the source coordinates pixel by pixel; returns how many output
// pixels the exact mapping took from inside the image.
int compareModes(Projection& exact, Projection& approx, tImageProjection& model, int srcW, int srcH,
                 const mappingTransform& target, bool wholeArea)
{
    Photo photo(srcW, srcH);
    photo.input.projection.copy(model);
    const int outW = int(target.width), outH = int(target.height);
    const tImageDimension dim = makeImageDimension(srcW, srcH);
    RecordingLines a(1, outW, outH), b(1, outW, outH);
    for (auto* run : {&exact, &approx}) {
        if (wholeArea) {
            // As the re-projection of a whole panorama prepares its source.
            std::vector<std::vector<_t2DR>> outlines(1);
            const std::vector<mappingTransform> fwd = {photo.input.projection.getMapping(dim)};
            const std::vector<mappingTransform> inv = {photo.input.projection.getInverseMapping(dim, 0, true)};
            run->update(1, outlines, fwd, inv, outW, outH, target, target, true, true);
        } else {
            run->update({{&photo.input, inputFull}}, outW, outH, target, target, identity4x4(), false, false);
        }
        _trect area{0, 0, outW, outH};
        run->map(area, run == &exact ? &a : &b, -1, false, nullptr, nullptr, nullptr);
    }
    int compared = 0;
    for (int y = 0; y < outH; ++y)
        for (int x = 0; x < outW; ++x) {
            const _t2DR& e = a.at(0, x, y);
            const _t2DR& p = b.at(0, x, y);
            if (!(e.x >= 0 && e.y >= 0 && e.x <= srcW - 1 && e.y <= srcH - 1))
                continue;
            ++compared;
            EXPECT_GT(p.x, -1) << x << ", " << y;
            EXPECT_NEAR(p.x, e.x, 1.0) << x << ", " << y;
            EXPECT_NEAR(p.y, e.y, 1.0) << x << ", " << y;
            if (std::fabs(p.x - e.x) > 1.0 || std::fabs(p.y - e.y) > 1.0)
                return compared;
        }
    return compared;
}
} // namespace

// Every output pixel that the exact mapping takes from inside the image gets
// a source within a pixel of it from the approximate mapping: a photo into a
// panorama, a section 128 columns wide (a width that is a multiple of the
// step leaves the last column off the sampling grid), and a 360-degree
// source whose seam runs through the output.
TEST(Projection, ApproximateAgreesWithExact)
{
    tImageProjection model;
    model.yaw = 30;
    model.pitch = 20;
    model.roll = 5;
    model.fov = 70;
    {
        Projection exact(false), approx(true);
        EXPECT_GT(compareModes(exact, approx, model, 400, 300, sphere(900, 450), false), 10000);
    }
    {
        Projection exact(false), approx(true);
        EXPECT_GT(compareModes(exact, approx, model, 400, 300, section(128, 64, 0.2, 0.7, -0.5, -0.25), false),
                  4000);
    }
    model.projectionType = kTransformSpherical;
    model.fov = 360;
    // Turned about the vertical axis only: the source's seam runs down the
    // output at pan 280 degrees and its poles are the output's.
    model.yaw = 100;
    model.pitch = 0;
    model.roll = 0;
    {
        Projection exact(false);
        ProjectionWrap360 approx(true);
        EXPECT_GT(compareModes(exact, approx, model, 720, 360, sphere(600, 300), true), 100000);
    }
    {
        // Without the seam rule the interpolation runs through the whole
        // source row where the seam passes.
        Projection exact(false), approx(true);
        Projection* e = &exact;
        Projection* a = &approx;
        Photo photo(720, 360);
        photo.input.projection.copy(model);
        const tImageDimension dim = makeImageDimension(720, 360);
        std::vector<std::vector<_t2DR>> outlines(1);
        const std::vector<mappingTransform> fwd = {photo.input.projection.getMapping(dim)};
        const std::vector<mappingTransform> inv = {photo.input.projection.getInverseMapping(dim, 0, true)};
        RecordingLines ra(1, 600, 300), rb(1, 600, 300);
        for (auto* run : {e, a}) {
            run->update(1, outlines, fwd, inv, 600, 300, sphere(600, 300), sphere(600, 300), true, true);
            _trect area{0, 0, 600, 300};
            run->map(area, run == e ? &ra : &rb, -1, false, nullptr, nullptr, nullptr);
        }
        int far = 0;
        for (size_t i = 0; i < ra.coords[0].size(); ++i)
            far += std::fabs(ra.coords[0][i].x - rb.coords[0][i].x) > 100;
        EXPECT_GT(far, 100);
    }
}

// One thread and the pool give the same coordinates. Starts the pool, so it
// runs last in this program.
TEST(Projection, ZPoolMatchesOneThread)
{
    tImageProjection model;
    model.yaw = 10;
    model.fov = 80;
    Photo photo(400, 300);
    photo.input.projection.copy(model);
    const std::vector<SourceGeometry> sources = {{&photo.input, inputFull}};
    const mappingTransform target = sphere(1200, 600);
    auto render = [&](bool approx, RecordingLines& lines) {
        Projection p(approx);
        p.update(sources, 1200, 600, target, target, identity4x4(), false, false);
        _trect area{0, 0, 1200, 600};
        p.map(area, &lines, -1, false, nullptr, nullptr, nullptr);
    };
    RecordingLines single[2] = {{1, 1200, 600}, {1, 1200, 600}};
    RecordingLines pooled[2] = {{1, 1200, 600}, {1, 1200, 600}};
    render(false, single[0]);
    render(true, single[1]);
    ThreadPool::pool.start(4);
    // On a busy machine one worker can take every tile of a render; a few
    // tries show the tiles do spread when the workers get the time.
    render(false, pooled[0]);
    render(true, pooled[1]);
    size_t workers = pooled[0].writers.size();
    for (int attempt = 0; attempt < 20 && workers < 2; ++attempt) {
        RecordingLines again(1, 1200, 600);
        render(false, again);
        workers = again.writers.size();
    }
    EXPECT_EQ(single[0].writers, std::set<int>{0});
    EXPECT_GT(workers, 1u); // the tiles ran on several workers
    for (int mode = 0; mode < 2; ++mode)
        for (size_t i = 0; i < single[mode].coords[0].size(); ++i) {
            ASSERT_EQ(single[mode].coords[0][i].x, pooled[mode].coords[0][i].x) << mode << " " << i;
            ASSERT_EQ(single[mode].coords[0][i].y, pooled[mode].coords[0][i].y) << mode << " " << i;
        }
    ThreadPool::pool.stop();
}
