// Converts a 24-megapixel 8-bit BGRA image from an Adobe-RGB-compatible
// profile to sRGB (and, as a second case, from sRGB to a lookup-table RGB
// profile) with the whole-line evaluators and with the colour library alone,
// on one thread and on the pool, and prints megapixels per second and the
// evaluators' speed-up.
// Then the program's own road, through ColorManagement as a project uses
// it: a 12-megapixel photo with an embedded Adobe RGB profile loaded into an
// sRGB project, and a 1920 x 1080 view repaint through a wide-gamut display
// profile; first as the process-wide colour library stands before the
// program's start-up registers the evaluators, then after it.
#include "bench/support/BestTime.h"
#include "core/ImageData.h"
#include "core/ThreadPool.h"
#include "imageio/ColorManagement.h"
#include "imageio/ColorManagementTestProfiles.h"
#include "imageio/ColorProfile.h"
#include "imageio/LineEvaluatorPlugin.h"

#include <chrono>
#include <cstdio>
#include <functional>
#include <vector>

#include <QImage>

using namespace kvl;
using benchsupport::bestSeconds;
using namespace testprofiles;

namespace {

// A photo-like image: smooth gradients with fine noise, so that neighbouring
// pixels mostly differ (no free runs for the lookup-table evaluator).
void fillPhoto(tbaseImageData& img)
{
    uint32_t s = 1;
    for (int y = 0; y < img.height; ++y) {
        uint8_t* p = img.rows[y];
        for (int x = 0; x < img.width; ++x, p += 4) {
            s = s * 1664525u + 1013904223u;
            p[0] = uint8_t((x * 255 / img.width + (s >> 29)) & 0xFF);
            p[1] = uint8_t((y * 255 / img.height + ((s >> 26) & 7)) & 0xFF);
            p[2] = uint8_t(((x + y) * 255 / (img.width + img.height) + ((s >> 23) & 7)) & 0xFF);
            p[3] = 0;
        }
    }
}

const char* kindName(cmsHTRANSFORM t)
{
    switch (lineEvaluatorOf(t)) {
    case LineEvaluatorKind::MatShaper: return "matshaper";
    case LineEvaluatorKind::Prelin: return "prelin";
    default: return "library";
    }
}

struct RoadTimes {
    double photo = 0, view = 0;
    const char* photoPath = "";
    const char* viewPath = "";
};

// One pass over the program's road with the process-wide colour context as
// it stands: the photo conversion builds its transform per photo, the view
// uses the transform a project builds with its working profile.
RoadTimes programRoad(tbaseImageData& photo, const std::vector<uint8_t>& photoProfile, QImage& view)
{
    RoadTimes t;
    ColorManagement srgbProject;
    srgbProject.setMemoryInputProfile(nullptr, 0);
    ColorProfile embedded;
    t.photo = bestSeconds([&] { embedded.assign(photoProfile.data(), int32_t(photoProfile.size())); },
                          [&] { ColorManagement::applyColorProfile(embedded, &photo, &srgbProject); });
    t.view = bestSeconds([&] {
        ColorManagement::applyDisplayTransform(srgbProject.displayTransform, &view, 0, 0, view.width(),
                                               view.height(), true);
    });
    t.viewPath = kindName(srgbProject.displayTransform);
    // The transform the photo conversion makes for itself, made once more
    // to see which path it takes.
    cmsHPROFILE source = cmsOpenProfileFromMem(photoProfile.data(), cmsUInt32Number(photoProfile.size()));
    cmsHTRANSFORM probe = cmsCreateTransform(source, TYPE_BGRA_8, srgbProject.workingProfile, TYPE_BGRA_8,
                                             INTENT_PERCEPTUAL, 0);
    t.photoPath = kindName(probe);
    if (probe) cmsDeleteTransform(probe);
    cmsCloseProfile(source);
    return t;
}

void benchProgramRoad()
{
    const int pw = 4000, ph = 3000; // 12 MP
    tbaseImageData photo(pw, ph, pxBGRA8);
    fillPhoto(photo);
    const std::vector<uint8_t> adobeBytes = bytesOf(adobeRgb().get());
    // A wide-gamut display (DCI-P3 primaries, D65, gamma 2.2) as the monitor.
    Profile display = rgbProfile({0.3127, 0.3290, 1.0}, {{0.680, 0.320, 1.0}, {0.265, 0.690, 1.0}, {0.150, 0.060, 1.0}},
                                 2.2, L"Wide-gamut display");
    const std::vector<uint8_t> displayBytes = bytesOf(display.get());
    ColorManagement::openMonitorProfile(displayBytes.data(), displayBytes.size());
    QImage view(1920, 1080, QImage::Format_ARGB32);
    for (int y = 0; y < view.height(); ++y) {
        uint8_t* p = view.scanLine(y);
        for (int x = 0; x < view.width(); ++x, p += 4) {
            p[0] = uint8_t(x * 255 / view.width());
            p[1] = uint8_t(y * 255 / view.height());
            p[2] = uint8_t((x ^ y) & 0xFF);
            p[3] = 255;
        }
    }

    const RoadTimes before = programRoad(photo, adobeBytes, view);
    ColorManagement::installLineEvaluators();
    const RoadTimes after = programRoad(photo, adobeBytes, view);
    ColorManagement::shutDown();

    std::printf("\nprogram road, %d pool threads (before: no evaluators registered; after: the start-up's)\n",
                ThreadPool::pool.threadCount());
    std::printf("%-32s %10s %10s %10s %10s %8s\n", "step", "before", "path", "after", "path", "ratio");
    std::printf("%-32s %8.1fms %10s %8.1fms %10s %7.2fx\n", "12 MP Adobe RGB photo -> sRGB", before.photo * 1e3,
                before.photoPath, after.photo * 1e3, after.photoPath, before.photo / after.photo);
    std::printf("%-32s %8.1fms %10s %8.1fms %10s %7.2fx\n", "1920x1080 repaint -> display", before.view * 1e3,
                before.viewPath, after.view * 1e3, after.viewPath, before.view / after.view);
}

} // namespace

int main()
{
    const int w = 6000, h = 4000; // 24 MP
    const double mp = double(w) * h / 1e6;
    ThreadPool::pool.start(idealThreadCount());
    cmsContext plain = cmsCreateContext(nullptr, nullptr);
    cmsContext fast = cmsCreateContext(nullptr, nullptr);
    registerLineEvaluators(fast);

    tbaseImageData src(w, h, pxBGRA8), dst(w, h, pxBGRA8);
    fillPhoto(src);

    Profile adobe = adobeRgb(), s = srgb(), table = lutRgb();
    struct Pair {
        const char* name;
        cmsHPROFILE from, to;
    };
    const Pair pairs[] = {{"adobe -> sRGB", adobe.get(), s.get()}, {"sRGB -> table RGB", s.get(), table.get()}};

    std::printf("24 MP 8-bit BGRA, %d pool threads\n", ThreadPool::pool.threadCount());
    std::printf("%-18s %-9s %-10s %10s %10s %9s\n", "conversion", "threads", "evaluator", "ms", "MP/s", "speed-up");
    for (const Pair& pair : pairs) {
        cmsHTRANSFORM library = cmsCreateTransformTHR(plain, pair.from, TYPE_BGRA_8, pair.to, TYPE_BGRA_8,
                                                      INTENT_PERCEPTUAL, 0);
        cmsHTRANSFORM whole = cmsCreateTransformTHR(fast, pair.from, TYPE_BGRA_8, pair.to, TYPE_BGRA_8,
                                                    INTENT_PERCEPTUAL, 0);
        const char* kind = lineEvaluatorOf(whole) == LineEvaluatorKind::MatShaper ? "matshaper"
                           : lineEvaluatorOf(whole) == LineEvaluatorKind::Prelin  ? "prelin"
                                                                                  : "none";
        for (int threads : {1, 0}) {
            auto convert = [&](cmsHTRANSFORM t) {
                ComputeParallel::forInterleaved(0, h, threads == 1 ? 1 : ThreadPool::pool.threadCount(),
                                                [&](int y, void*) { cmsDoTransform(t, src.rows[y], dst.rows[y], w); });
            };
            double tl = bestSeconds([&] { convert(library); });
            double tf = bestSeconds([&] { convert(whole); });
            const char* label = threads == 1 ? "1" : "pool";
            std::printf("%-18s %-9s %-10s %10.1f %10.1f %9s\n", pair.name, label, "library", tl * 1e3, mp / tl, "");
            std::printf("%-18s %-9s %-10s %10.1f %10.1f %8.2fx\n", pair.name, label, kind, tf * 1e3, mp / tf, tl / tf);
        }
        cmsDeleteTransform(library);
        cmsDeleteTransform(whole);
    }
    cmsDeleteContext(plain);
    cmsDeleteContext(fast);
    benchProgramRoad();
    return 0;
}
