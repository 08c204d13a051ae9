// focalrefine_bench ROW_FOLDER [WORK_WIDTH] [RUNS] [LENS_MODEL]: the feature-based focal
// length and lens estimate of the single-row aligner over every photo of the
// folder (img*.jpg in name order), on working images WORK_WIDTH wide (the
// photos' own width when 0 or absent), with the pool's 8 workers. Prints the
// wall time of each run (each starts again from the same field of view, with
// no lens and no features), the focal length against truth.json's, and the
// fitted lens (LENS_MODEL as the project's lens setting, 1 when absent; 0
// fits no distortion).
#include "bench/common/PanoFromQImage.h"
#include "core/PanoImage.h"
#include "core/ThreadPool.h"
#include "project/InputImage.h"
#include "project/PanoramaOptions.h"
#include "singlerow/SingleRowAlign.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QCoreApplication>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

using namespace kvl;
using namespace kvl::singlerow;

namespace {

// Bounds on the command line.
constexpr int kMaxPhotos = 1000;
constexpr int kMaxRuns = 100;
constexpr int kMaxWidth = 65535;

using benchsupport::toPano;

// Nothing is warped on the feature path; the older estimate is not timed here.
struct NoReload : UnwarpedSource {
    bool reloadUnwarped(PanoImage*) override { return false; }
};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: focalrefine_bench ROW_FOLDER [WORK_WIDTH] [RUNS] [LENS_MODEL]\n");
        return 2;
    }
    const QString dir = QString::fromLocal8Bit(argv[1]) + "/";
    const int workWidth = argc > 2 ? std::clamp(std::atoi(argv[2]), 0, kMaxWidth) : 0;
    const int runs = argc > 3 ? std::clamp(std::atoi(argv[3]), 1, kMaxRuns) : 3;
    FocalRefineSettings refine;
    refine.lensModel = argc > 4 ? std::atoi(argv[4]) : 1;
    const QStringList files = QDir(dir).entryList({"img*.jpg"}, QDir::Files, QDir::Name);
    if (files.isEmpty() || files.size() > kMaxPhotos) {
        std::fprintf(stderr, "focalrefine_bench: no photos (or too many) in %s\n", argv[1]);
        return 1;
    }
    double trueFocal = 0.0, trueWidth = 0.0;
    QFile truth(dir + "truth.json");
    if (truth.open(QIODevice::ReadOnly)) {
        const QJsonObject p = QJsonDocument::fromJson(truth.readAll()).object().value("photos").toArray()[0].toObject();
        trueFocal = p.value("focal_px").toDouble();
        trueWidth = p.value("width").toDouble();
    }

    std::vector<std::unique_ptr<InputImage>> owned;
    InputImages row;
    std::vector<PanoImage*> work;
    for (const QString& f : files) {
        QImage q(dir + f);
        if (q.isNull()) {
            std::fprintf(stderr, "focalrefine_bench: cannot read %s\n", qPrintable(f));
            return 1;
        }
        if (workWidth > 0 && workWidth != q.width())
            q = q.scaledToWidth(workWidth, Qt::SmoothTransformation);
        auto image = std::make_unique<InputImage>();
        image->workImage = toPano(q).release();
        image->useCount = 1;
        row.push_back(image.get());
        work.push_back(image->workImage);
        owned.push_back(std::move(image));
    }
    ThreadPool::pool.start(8);
    NoReload reload;
    std::printf("%d photos, working images %d x %d\n", int(row.size()), work[0]->width, work[0]->height);
    for (int r = 0; r < runs; ++r) {
        for (auto& image : owned) {
            image->projection.fov = 45.0;
            delete image->projection.distortion;
            image->projection.distortion = nullptr;
            image->features.clearAll();
        }
        _panoconfig cfg;
        cfg.focalLength = 40.0;
        cfg.focalRange = 30;
        cfg.filmWidth = 36.0;
        cfg.filmHeight = 24.0;
        SingleRowAlign aligner(OldAlignSettings{}, reload, row, refine);
        aligner.init(true, &cfg, false, false);
        QElapsedTimer t;
        t.start();
        aligner.RefineFocalLength(work, 0, int(work.size()) - 1, true, false);
        const double seconds = t.nsecsElapsed() * 1e-9;
        const double perMm = std::hypot(work[0]->width, work[0]->height) / std::hypot(36.0, 24.0);
        const double focalPx = cfg.focalLength * perMm;
        const double truthPx = trueWidth > 0 ? trueFocal * work[0]->width / trueWidth : 0.0;
        std::printf("run %d: %.3f s, accepted %d, set error %.4f, focal %.3f mm = %.2f px", r + 1, seconds,
                    int(aligner.lastEstimateAccepted()), aligner.lastSetError(), cfg.focalLength, focalPx);
        if (truthPx > 0)
            std::printf(" (truth %.2f px, %+.3f %%)", truthPx, 100.0 * (focalPx / truthPx - 1.0));
        std::printf("\n");
        if (const auto* lens = row[0]->projection.distortion)
            std::printf("  lens a %.5f b %.5f c %.5f d %.5f\n", lens->a, lens->b, lens->c, lens->d);
    }
    ThreadPool::pool.stop();
    return 0;
}
