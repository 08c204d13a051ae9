// Times one overlap of two 12-megapixel 8-bit photos (4000 x 3000) cut from
// one textured scene, the right one 2600 columns on and displaced by (5, 3)
// more: the details tile search, the warp of both strips through the
// displacement field, the multi-band blend of the strip, the re-warp lookup
// of every overlap pixel at scale 1 and 0.5, and the 8- and 16-bit tone
// tables. Prints seconds and figures. Run by hand:
// build/bin/overlap_bench [rounds] [threads]
#include "bench/support/BestTime.h"
#include "core/DiskStreamImgManager.h"
#include "core/ImageData.h"
#include "core/PanoImage.h"
#include "core/ThreadPool.h"
#include "project/InputImage.h"
#include "project/PanoramaOptions.h"
#include "singlerow/OldSRExposureCorrection.h"
#include "singlerow/Overlap.h"
#include "singlerow/PanoramaRecalc.h"

#include <unistd.h>

#include "bench/common/ValueNoise.h"

#include <cmath>
#include <cstring>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <vector>

using namespace kvl;
using namespace kvl::singlerow;

namespace {

// The right photo starts kStep columns into the left one, which leaves 4000 - 2600 = 1400 shared
// columns. kDx and kDy are the extra displacement that the tile search is expected to find.
constexpr int kW = 4000, kH = 3000, kStep = 2600, kDx = 5, kDy = 3;

std::unique_ptr<PanoImage> cut(const std::vector<float>& grid, int gw, int x0, int y0)
{
    return benchsupport::valueNoiseCut(grid, gw, kW, kH, x0, y0);
}

// The least a document must offer for the lookup test: a blank 8 x 8 photo for any index and a
// single overlap at index 0, with null for the rest. The overlap is borrowed, so it must outlive
// this object.
struct NoPhotos : RewarpDocument {
    Overlap* overlap = nullptr;
    bool prepareRewarp(int, RewarpPhoto& photo) override
    {
        photo.source.reset(new PanoImage(8, 8, pxBGRA8));
        photo.workWidth = 8;
        return true;
    }
    Overlap* overlapAt(int k) override { return k == 0 ? overlap : nullptr; }
    double previewScale() const override { return 1.0; }
    bool isDocument() const override { return true; }
};

} // namespace

int main(int argc, char** argv)
{
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    const int threads = argc > 2 ? std::max(1, std::atoi(argv[2])) : idealThreadCount();
    ThreadPool::pool.start(threads);
    const std::string temp = "/tmp/overlap_bench_" + std::to_string(getpid()) + "/";
    // The folder is created before the manager is given its path, and the process id in the name
    // keeps simultaneous runs apart.
    std::system(("mkdir -p " + temp).c_str());
    ZTRenderer::DiskStreamImgManager::initialize(std::wstring(temp.begin(), temp.end()));
    std::printf("%d pool threads\n", threads);

    // Sized to reach the far edge of the right cut, with a node every 16 pixels and some to spare:
    // 6605 / 16 + 3 = 415 across and 3003 / 16 + 3 = 190 down, three values per node.
    const int gw = (kW + kStep + kDx) / 16 + 3, gh = (kH + kDy) / 16 + 3;
    std::vector<float> grid(size_t(gw) * gh * 3);
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> u(20, 235);
    for (float& g : grid)
        g = u(rng);
    const auto left0 = cut(grid, gw, 0, 0), right0 = cut(grid, gw, kStep + kDx, kDy);
    std::unique_ptr<PanoImage> left, right;
    // Replaces both photos with copies of the untouched cuts, so changes made by one measurement
    // do not reach the next. The overlap width is set again on each new right photo.
    auto fresh = [&] {
        left.reset(new PanoImage(left0.get()));
        right.reset(new PanoImage(right0.get()));
        right->srState.overlapX = kW - kStep;
    };
    fresh();
    const double mp = double(kW - kStep) * kH / 1e6;
    std::printf("overlap %d x %d (%.1f MP)\n", kW - kStep, kH, mp);

    // Kept from the last search round, because the warp and the lookup below reuse these tiles
    // instead of searching again.
    std::vector<_tileoffset> tiles;
    double t = benchsupport::bestSeconds(fresh, [&] {
        Overlap o(left.get(), right.get(), true, 0, 1);
        o.alignDetails(false);
        tiles = o.tiles;
    }, rounds);
    // Each comparison adds 1 or 0, so this counts the tiles whose offset is exactly (5, 3).
    int exact = 0;
    for (const _tileoffset& tile : tiles)
        exact += tile.offset.x == kDx && tile.offset.y == kDy;
    std::printf("%-36s %7.3f s  %zu tiles, %d at the true offset\n", "tile search (one thread)", t, tiles.size(),
                exact);

    t = benchsupport::bestSeconds(fresh, [&] {
        Overlap o(left.get(), right.get(), true, 0, 1);
        o.tiles = tiles;
        o.makeBlendBuffers();
    }, rounds);
    // Both strips are warped, so the rate counts the 4.2 MP overlap twice.
    std::printf("%-36s %7.3f s  %6.1f MP/s\n", "warp of both strips (one thread)", t, 2 * mp / t);

    for (bool adaptive : {false, true}) {
        t = benchsupport::bestSeconds(fresh, [&] {
            Overlap o(left.get(), right.get(), adaptive, 0, 1);
            o.multiband_overlap_blend();
        }, rounds);
        std::printf("%-36s %7.3f s  %6.1f MP/s\n", adaptive ? "blend with seam pass (pool)" : "blend (pool)", t,
                    mp / t);
    }

    fresh();
    // doc keeps a raw pointer to this overlap and recalc works through doc, hence the order of the
    // declarations.
    Overlap o(left.get(), right.get(), true, 0, 1);
    o.tiles = tiles;
    NoPhotos doc;
    doc.overlap = &o;
    PanoramaRecalc recalc(doc);
    recalc.init_rewarp(0, ipBilinear);
    for (double scale : {1.0, 0.5}) {
        double sink = 0;
        t = benchsupport::bestSeconds([&] {
            for (int y = 0; y < kH - 1; ++y)
                for (int x = 0; x < kW - kStep - 1; ++x) {
                    double ox = 0, oy = 0;
                    // Coordinates are divided by the scale while the loops stay the same, so both
                    // scales visit the same overlap pixels: column 0 asks for x = 2600 at scale 1
                    // and for 5200 at 0.5.
                    getDetailsCoord(&recalc, (x + kStep) / scale, y / scale, &ox, &oy, scale);
                    // Summing the results, and printing a figure that depends on the sum, keeps
                    // the compiler from dropping the lookups as unused.
                    sink += ox;
                }
        }, rounds);
        std::printf("re-warp lookup at scale %.1f            %7.3f s  %6.1f Mlookups/s (%g)\n", scale, t, mp / t,
                    sink > 0 ? 1.0 : 0.0);
    }

    InputImage img;
    img.workImage = new PanoImage(1, 1, pxBGRA8);
    _panoconfig c;
    c.expCorr = true;
    c.expCorrAmount = 80;
    c.autoExposureFactor = 1.3;
    c.autoWhiteLevel = 250;
    std::vector<InputImage*> list{&img};
    // One entry for each possible 16-bit value.
    std::vector<uint16_t> table(65536);
    t = benchsupport::bestSeconds([&] { OldSRExposureCorrection::updateImgLUTsOld({&c, 1.0}, list); }, rounds);
    std::printf("%-36s %7.6f s\n", "8-bit tone table", t);
    t = benchsupport::bestSeconds([&] { OldSRExposureCorrection::fillImgLUT_16({&c, 1.0}, &img, table.data()); },
                                  rounds);
    std::printf("%-36s %7.6f s\n", "16-bit tone table", t);
    std::vector<_matchinfo> records(1);
    t = benchsupport::bestSeconds([&] {
        // The conversion receives a pointer to the settings, so every round gets its own copy and
        // starts from the same values.
        _panoconfig k = c;
        OldSRExposureCorrection::convertOldGammaToEmoRExposure({&k, 1.0}, list, records);
    }, rounds);
    std::printf("%-36s %7.6f s\n", "conversion of one photo", t);

    // The manager is shut down before its folder is deleted.
    ZTRenderer::DiskStreamImgManager::shutdown();
    std::system(("rm -rf " + temp).c_str());
    return 0;
}
