// Converts a 24-megapixel 8-bit BGRA image from an Adobe-RGB-compatible
// profile to sRGB (and, as a second case, from sRGB to a lookup-table RGB
// profile) with the whole-line evaluators and with the colour library alone,
// on one thread and on the pool, and prints megapixels per second and the
// evaluators' speed-up.
#include "bench/support/BestTime.h"
#include "core/ImageData.h"
#include "core/ThreadPool.h"
#include "imageio/ColorManagementTestProfiles.h"
#include "imageio/LineEvaluatorPlugin.h"

#include <chrono>
#include <cstdio>
#include <functional>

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
    return 0;
}
