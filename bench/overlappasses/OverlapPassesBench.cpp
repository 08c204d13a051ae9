// Times the passes over all overlaps of a row of eight 3-megapixel photos
// (2000 x 1500, 700 columns of overlap, each displaced 3 rows against its
// left neighbour): the details alignment with one overlap per worker and the
// warp and blend with the histogram warp on four workers, each against the
// same overlaps done one after another on the calling thread. Prints seconds
// and the ratio. Run by hand: build/bin/overlappasses_bench [rounds] [threads]
#include "bench/support/BestTime.h"
#include "core/DiskStreamImgManager.h"
#include "core/PanoImage.h"
#include "core/ThreadPool.h"
#include "singlerow/Overlap.h"
#include "singlerow/OverlapPasses.h"

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

using namespace kvl;
using namespace kvl::singlerow;

namespace {

// Photo i starts at scene column i * 1300 and row i * 3, so neighbours share 2000 - 1300 = 700
// columns.
constexpr int kPhotos = 8, kW = 2000, kH = 1500, kStep = 1300, kShift = 3;

// The scene's colour at a position, computed from the coordinates alone, so two photos agree
// exactly wherever they show the same point. The waves add up to at most 100 around 128, which
// keeps values between 28 and 228, inside the clamp.
uint8_t texture(int x, int y, int c)
{
    const double v = 128 + 50 * std::sin(x * 0.021 + c) * std::cos(y * 0.017) + 30 * std::sin((x + 2 * y) * 0.05) +
                     20 * std::cos(x * 0.09 - y * 0.06 + c);
    return uint8_t(std::max(0, std::min(255, int(v))));
}

// Owns the photos and overlaps of one row, with raw pointer lists beside them in the form
// OverlapPasses takes. Members are destroyed in reverse order, so the overlaps go before the
// photos they were built on.
struct Row {
    std::vector<std::unique_ptr<PanoImage>> photos;
    std::vector<std::unique_ptr<Overlap>> owned;
    std::vector<PanoImage*> images;
    std::vector<Overlap*> overlaps;

    Row()
    {
        for (int i = 0; i < kPhotos; ++i) {
            std::unique_ptr<PanoImage> p(new PanoImage(kW, kH, pxBGRA8));
            for (int y = 0; y < kH; ++y) {
                uint8_t* line = p->line(y);
                for (int x = 0; x < kW; ++x) {
                    for (int c = 0; c < 3; ++c)
                        line[4 * x + c] = texture(x + i * kStep, y + i * kShift, c);
                    line[4 * x + 3] = 0;
                }
            }
            // The first photo has no left neighbour and keeps its default.
            if (i > 0)
                p->srState.overlapX = kW - kStep;
            // The raw pointer is taken before the move, which leaves p null.
            images.push_back(p.get());
            photos.push_back(std::move(p));
        }
        // Eight photos give seven overlaps, each between photo i and photo i + 1.
        for (int i = 0; i + 1 < kPhotos; ++i) {
            owned.emplace_back(new Overlap(images[size_t(i)], images[size_t(i) + 1], false, i, kPhotos - 1));
            overlaps.push_back(owned.back().get());
        }
    }
};

} // namespace

int main(int argc, char** argv)
{
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    const int threads = argc > 2 ? std::max(1, std::atoi(argv[2])) : 4;
    ThreadPool::pool.start(threads);
    const std::string tmp = "/tmp/overlappasses_bench_" + std::to_string(getpid()) + "/";
    std::system(("mkdir -p " + tmp).c_str());
    ZTRenderer::DiskStreamImgManager::initialize(std::wstring(tmp.begin(), tmp.end()));

    std::unique_ptr<Row> row;
    // The new row is built before reset frees the old one, so two rows are briefly in memory.
    auto fresh = [&] { row.reset(new Row); };
    const double detailsPool = benchsupport::bestSeconds(fresh, [&] {
        OverlapPasses(row->images, row->overlaps, {}).AlignDetailsAll(nullptr, nullptr);
    }, rounds);
    // Must be read here, while row still holds the pooled result; the serial measurement replaces
    // it.
    size_t tiles = 0;
    for (Overlap* o : row->overlaps)
        tiles += o->tiles.size();
    const double detailsSerial = benchsupport::bestSeconds(fresh, [&] {
        for (Overlap* o : row->overlaps)
            o->alignDetails(false);
    }, rounds);

    // Blending starts from aligned overlaps, so this prepares a new row and aligns it. Both blend
    // measurements use it and therefore begin from the same state.
    auto aligned = [&] {
        fresh();
        OverlapPasses(row->images, row->overlaps, {}).AlignDetailsAll(nullptr, nullptr);
    };
    const double blendPool = benchsupport::bestSeconds(aligned, [&] {
        OverlapPasses(row->images, row->overlaps, {}).WarpNBlendAll();
    }, rounds);
    const double blendSerial = benchsupport::bestSeconds(aligned, [&] {
        for (Overlap* o : row->overlaps)
            o->WarpNBlend();
    }, rounds);

    std::printf("row of %d photos %d x %d, %d overlaps of %d columns, %d pool threads\n", kPhotos, kW, kH,
                kPhotos - 1, kW - kStep, threads);
    // The ratio is serial time over pool time: 2.0 s against 0.5 s prints x4.00, so values above 1
    // mean that the pool is faster.
    std::printf("details alignment: %.3f s on the pool, %.3f s one by one (x%.2f), %zu tiles\n", detailsPool,
                detailsSerial, detailsSerial / detailsPool, tiles);
    std::printf("warp and blend:    %.3f s on the pool, %.3f s one by one (x%.2f)\n", blendPool, blendSerial,
                blendSerial / blendPool);
    // Frees the photos and overlaps while the stream manager and the pool are still running; the
    // folder goes last.
    row.reset();
    ZTRenderer::DiskStreamImgManager::shutdown();
    ThreadPool::pool.stop();
    std::system(("rm -rf " + tmp).c_str());
    return 0;
}
