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
// A photo given twice (by name or by content) stops the tool before any
// work, and so does a damaged photo or, on the engine path, photos that
// share too little overlap (the program's question is answered No).
// Environment: STITCH_WORKERS (the pool's workers; default one per core, at
// most eight); for the program's pipeline also STITCH_DEBUG (the row's geometry),
// STITCH_BUDGET_MB (caps the memory the streamed images keep),
// STITCH_FOCAL_MM (a known focal length, 35 mm film, taken as fixed),
// STITCH_START_FOCAL_MM (the focal length to start the search from, 35 mm
// film, in place of the EXIF value),
// STITCH_HORIZON (the horizon preset: its row as a fraction of the photo
// height from the top; the program starts from the middle),
// STITCH_AUTO_CORRECT=0 (the row's levels are not applied, as with the
// automatic exposure correction turned off in the preferences),
// STITCH_RENDER_SCALE (the output size as a fraction of the full one, for
// rows whose panorama is wider than a JPEG holds).
#include "align/RegistrationConfig.h"
#include "bench/stitch/EngineStitch.h"
#include "bench/stitch/PhotoFiles.h"
#include "core/ThreadPool.h"
#include "imageio/ColorManagement.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QHash>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include <sys/resource.h>

namespace stitchtool {

// The most workers STITCH_WORKERS asks for.
constexpr int kMaxWorkers = 256;

namespace {
// User and system seconds of the whole process (every thread) so far.
double cpuSeconds()
{
    rusage u{};
    if (getrusage(RUSAGE_SELF, &u) != 0) return 0;
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) * 1e-6;
}
} // namespace

StageClock::StageClock() : cpuStart(cpuSeconds()) { clock.start(); }

double StageClock::seconds() const { return clock.nsecsElapsed() * 1e-9; }

void StageClock::lap(const char* what)
{
    // The CPU seconds say what a stage costs when other work shares the machine.
    const double cpu = cpuSeconds();
    std::printf("stage %-12s %8.3f s   cpu %8.3f s   peak so far %6.0f MB\n", what, seconds(), cpu - cpuStart,
                peakMegabytes());
    std::fflush(stdout);
    cpuStart = cpu;
    clock.restart();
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

QString repeatedPhoto(const QStringList& files)
{
    // The same file under two names, or two files with the same bytes:
    // either way one photo. Sizes first, so that only files of equal size
    // are read and hashed.
    QHash<QString, int> byPath;
    QMultiHash<qint64, int> bySize;
    QHash<int, QByteArray> digests;
    auto digestOf = [&](int i) {
        auto it = digests.find(i);
        if (it != digests.end()) return *it;
        QFile file(files[i]);
        QCryptographicHash hash(QCryptographicHash::Sha256);
        if (file.open(QIODevice::ReadOnly)) hash.addData(&file);
        return *digests.insert(i, hash.result());
    };
    for (int i = 0; i < files.size(); ++i) {
        const QFileInfo info(files[i]);
        const QString path = info.canonicalFilePath().isEmpty() ? info.absoluteFilePath() : info.canonicalFilePath();
        const auto same = byPath.constFind(path);
        if (same != byPath.constEnd())
            return files[i] + QStringLiteral(" (the same file as ") + files[*same] + QLatin1Char(')');
        byPath.insert(path, i);
        if (!info.exists()) continue;
        for (auto it = bySize.constFind(info.size()); it != bySize.constEnd() && it.key() == info.size(); ++it)
            if (digestOf(*it) == digestOf(i))
                return files[i] + QStringLiteral(" (the same bytes as ") + files[*it] + QLatin1Char(')');
        bySize.insert(info.size(), i);
    }
    return {};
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
    if (args.size() > stitchtool::kMaxPhotos)
        return stitchtool::fail("too many photos");
    // A photo given twice would match itself perfectly and close the row
    // into a full turn that was never shot.
    const QString repeated = stitchtool::repeatedPhoto(args);
    if (!repeated.isEmpty())
        return stitchtool::fail(qPrintable(QStringLiteral("photo given twice: ") + repeated));
    if (!QDir().mkpath(outDir))
        return stitchtool::fail("cannot create the output folder");

    // The workers of the program's pool: one per core, at most eight;
    // STITCH_WORKERS sets another count (1..kMaxWorkers).
    unsigned workers = std::max(1u, std::min(8u, std::thread::hardware_concurrency()));
    if (const char* w = std::getenv("STITCH_WORKERS"))
        workers = unsigned(std::clamp(std::atoi(w), 1, stitchtool::kMaxWorkers));
    kvl::ThreadPool::pool.start(int(workers));
    kvl::InitRegistrationConfig();
    // The photos' embedded profiles are converted as the program converts
    // them, through the whole-line evaluators.
    kvl::ColorManagement::installLineEvaluators();
    // Both paths read the photos through the program's format modules.
    int status = 0;
    if (!stitchtool::setupImageFormats())
        status = stitchtool::fail("cannot load the image format modules");
    else
        status = features ? stitchtool::stitchByFeatures(outDir, args) : stitchtool::stitchWithEngine(outDir, args);
    stitchtool::closeImageFormats();
    kvl::ThreadPool::pool.stop();
    return status;
}
