// stitch [--features] OUT_FOLDER PHOTO...: a row of photos stitched
// headless with the default settings into OUT_FOLDER/pano.jpg and
// OUT_FOLDER/cams.txt (one CAM line per photo, DROPPED for a photo left
// out, and the PANO_MAP line of the panorama's geometry). By default the
// program's own pipeline runs (project, stitch driver, final render; also
// named by --engine); --features runs the feature-placement path, kept to
// measure the pipeline against. Exit 0 only when a
// panorama was written; otherwise one line on stderr says why. Per-stage
// times go to stdout, with the peak memory so far. A benchmark driver, not
// part of the program.
// Environment: STITCH_WORKERS (the pool's workers; default one per core, at
// most eight); for the program's pipeline also STITCH_DEBUG (the row's geometry),
// STITCH_BUDGET_MB (caps the memory the streamed images keep),
// STITCH_FOCAL_MM (a known focal length, 35 mm film, taken as fixed),
// STITCH_HORIZON (the horizon preset: its row as a fraction of the photo
// height from the top; the program starts from the middle).
#include "align/RegistrationConfig.h"
#include "bench/stitch/EngineStitch.h"
#include "core/ThreadPool.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace stitchtool {

// The most workers STITCH_WORKERS asks for.
constexpr int kMaxWorkers = 256;

StageClock::StageClock() { clock.start(); }

double StageClock::seconds() const { return clock.nsecsElapsed() * 1e-9; }

void StageClock::lap(const char* what)
{
    std::printf("stage %-12s %8.3f s   peak so far %6.0f MB\n", what, seconds(), peakMegabytes());
    std::fflush(stdout);
    clock.restart();
}

double peakMegabytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:")) return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return 0;
}

void writeCamLine(FILE* out, int i, const QString& file, double yaw, double pitch, double roll, double focal,
                  double hfov)
{
    std::fprintf(out, "CAM %d %s %.6f %.6f %.6f %.4f %.6f\n", i, QFileInfo(file).fileName().toLocal8Bit().constData(),
                 yaw, pitch, roll, focal, hfov);
}

void writeDroppedLine(FILE* out, int i, const QString& file)
{
    std::fprintf(out, "CAM %d %s DROPPED\n", i, QFileInfo(file).fileName().toLocal8Bit().constData());
}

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
    bool features = false;
    if (!args.isEmpty() && (args.first() == QStringLiteral("--features") || args.first() == QStringLiteral("--engine"))) {
        features = args.first() == QStringLiteral("--features");
        args.removeFirst();
    }
    if (args.size() < 2)
        return stitchtool::fail("usage: stitch [--features] OUT_FOLDER PHOTO...");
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
