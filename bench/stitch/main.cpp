// stitch [--engine | --features] OUT_FOLDER PHOTO...: a row of photos
// stitched headless with the default settings into OUT_FOLDER/pano.jpg and
// OUT_FOLDER/cams.txt (one CAM line per photo, DROPPED for a photo left
// out, and the PANO_MAP line of the panorama's geometry). --engine runs the
// program's own pipeline (project, stitch driver, final render), --features
// the feature-placement path (the default). Exit 0 only when a
// panorama was written; otherwise one line on stderr says why. Per-stage
// times go to stdout. A benchmark driver, not part of the program.
#include "align/RegistrationConfig.h"
#include "bench/stitch/EngineStitch.h"
#include "core/ThreadPool.h"

#include <QCoreApplication>
#include <QDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace stitchtool {

// The most workers STITCH_WORKERS asks for.
constexpr int kMaxWorkers = 256;

int fail(const char* why)
{
    std::fprintf(stderr, "stitch: %s\n", why);
    return 1;
}

} // namespace stitchtool

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    bool features = true;
    if (!args.isEmpty() && (args.first() == QStringLiteral("--features") || args.first() == QStringLiteral("--engine"))) {
        features = args.first() == QStringLiteral("--features");
        args.removeFirst();
    }
    if (args.size() < 2)
        return stitchtool::fail("usage: stitch [--engine | --features] OUT_FOLDER PHOTO...");
    const QString outDir = args.takeFirst();
    if (!QDir().mkpath(outDir))
        return stitchtool::fail("cannot create the output folder");

    // The workers of the program's pool: one per core, at most eight;
    // STITCH_WORKERS sets another count (1..kMaxWorkers).
    unsigned workers = std::max(1u, std::min(8u, std::thread::hardware_concurrency()));
    if (const char* w = std::getenv("STITCH_WORKERS"))
        workers = unsigned(std::clamp(std::atoi(w), 1, stitchtool::kMaxWorkers));
    kvl::ThreadPool::pool.start(int(workers));
    kvl::InitRegistrationConfig();
    const int status =
        features ? stitchtool::stitchByFeatures(outDir, args) : stitchtool::stitchWithEngine(outDir, args);
    kvl::ThreadPool::pool.stop();
    return status;
}
