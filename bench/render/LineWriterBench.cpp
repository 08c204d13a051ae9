// The 8-bit line writers on one thread: a 2000 x 1500 photo sampled along
// rotated, scaled coordinate lists into a 2048-wide 8-bit panorama line by
// line, for several line types, blend methods, kernels and source types,
// in memory and from a disk-streamed copy; beside a hand-written loop that
// calls the bilinear kernel directly and copies samples with data (the
// least a line writer can do). Prints megapixels of output per second and
// the ratio to the hand-written loop.
// Run by hand: build/bin/line_writer_bench [rounds]
#include "bench/support/BestTime.h"
#include "core/DiskStreamImgManager.h"
#include "core/PanoImage.h"
#include "core/ThreadPool.h"
#include "render/RenderPath.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

using namespace kvl;

namespace {

// Measures line writers that sample a photo along precomputed coordinates into an 8-bit output of
// 2048 x 1024 pixels. A hand-written bilinear loop runs first and sets the baseline; each case
// then builds its own render image and line info, picks a routine for its line type and pixel
// types, and runs it over the same coordinates. The disk stream manager has to be up before the
// streamed cases and is shut down after the last one. Ratios above 1 mean slower than the hand
// loop.
constexpr int kSrcW = 2000, kSrcH = 1500;
constexpr int kLineW = 2048, kLines = 1024;

// Source positions of every output line: a rotation by 10 degrees and a
// scale of 0.9, so that kernels walk across rows.
std::vector<_t2DR> makeCoords()
{
    std::vector<_t2DR> c(size_t(kLineW) * kLines);
    const double a = 10 * 3.141592653589793 / 180, s = 0.9;
    for (int y = 0; y < kLines; ++y)
        for (int x = 0; x < kLineW; ++x) {
            // Offsets from the output's centre, so x = 1024, y = 512 lands on the photo's centre
            // (1000, 750). The first pixel lands near (172, 136); the other corners also stay
            // inside the photo, so each sample has a position.
            const double u = (x - kLineW / 2) * s, v = (y - kLines / 2) * s;
            _t2DR& p = c[size_t(y) * kLineW + x];
            p.x = kSrcW / 2 + u * std::cos(a) - v * std::sin(a);
            p.y = kSrcH / 2 + u * std::sin(a) + v * std::cos(a);
            p.r = -1;
        }
    return c;
}

template <class PX>
void fillSource(tbaseImageData& img)
{
    uint32_t state = 1;
    for (int y = 0; y < img.height; ++y) {
        PX* row = img.line<PX>(y);
        for (int x = 0; x < img.width; ++x) {
            // Restarts from the same state for each image, so all source types get the same
            // picture, converted from 8 bit where needed.
            state = state * 1664525u + 1013904223u;
            pixel8 p;
            std::memcpy(p.c, &state, 4);
            // Replaces the random alpha: 255, no data, when the top four bits are zero, about one
            // pixel in 16, otherwise 0. The writers thus meet scattered holes and not just opaque
            // input.
            p.c[3] = (state >> 28) == 0 ? 255 : 0;
            if constexpr (std::is_same_v<PX, pixel8>)
                row[x] = p;
            else
                convert(p, row[x]);
        }
    }
}

// One measured combination. The name is only the printed label and must be kept in step with the
// other fields by hand.
struct Case {
    const char* name;
    int lineType;
    int blend;
    tInterpolationMode mode;
    bool streamed;
};

// PX is the source's pixel type; the output stays 8-bit. The baseline is the hand loop's time in
// seconds, always from an 8-bit source, so ratios for wide types include the cost of reading wider
// pixels.
template <class PX>
void runCases(const std::vector<_t2DR>& coords, const Case* cases, int count, int rounds, double baseline,
              const char* typeName)
{
    InputImage input;
    input.image = new PanoImage(kSrcW, kSrcH, PX::pixelType);
    fillSource<PX>(*input.image);
    std::vector<pixel8> out(size_t(kLineW) * kLines);
    // Writes straight into out, with rows of 2048 * 4 bytes and no padding, so out must stay alive
    // and keep its size while dest is used.
    RenderInByteArray dest(kLineW, kLines, kLineW * 4, reinterpret_cast<uint8_t*>(out.data()));
    for (int i = 0; i < count; ++i) {
        const Case& c = cases[i];
        // A new list for each case, so no interpolator or streaming setting carries over.
        std::vector<RenderImage> list(1);
        list[0].inputImage = &input;
        list[0].imageData = input.image;
        list[0].streamed = c.streamed;
        list[0].setInterpolator(c.mode, false);
        tmapLineInfo info;
        info.images = &list;
        info.destination = &dest;
        info.blendMethod = c.blend;
        const RenderPath::LineRoutine routine = RenderPath::pickRoutine(c.lineType, pxBGRA8, PX::pixelType);
        // The first callable marks all output pixels as empty, the second writes the lines.
        // Without the reset, a blend method that looks at the destination would find the previous
        // round's pixels there.
        const double s = benchsupport::bestSeconds(
            [&] {
                for (pixel8& p : out)
                    setInvalid(p);
            },
            [&] {
                // The routine takes a non-const list, hence the cast. All cases share these
                // coordinates, so a routine that changed them would alter the input of later
                // rounds.
                for (int y = 0; y < kLines; ++y)
                    routine(0, y, 0, kLineW, const_cast<_t2DR*>(coords.data()) + size_t(y) * kLineW, &info);
            },
            rounds);
        // The output is about 2.1 megapixels, so 0.02 s prints as roughly 105 Mpix/s.
        const double mpix = double(kLineW) * kLines / 1e6 / s;
        std::printf("%-6s %-34s %8.1f Mpix/s  %5.2fx the hand loop's time\n", typeName, c.name, mpix,
                    s / baseline);
    }
}

} // namespace

int main(int argc, char** argv)
{
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    ThreadPool::pool.start(1);
    ZTRenderer::DiskStreamImgManager::initialize(L"/tmp/");
    const std::vector<_t2DR> coords = makeCoords();

    // The hand-written loop: bilinear kernel, copy where the sample has data.
    PanoImage src(kSrcW, kSrcH, pxBGRA8);
    fillSource<pixel8>(src);
    std::vector<pixel8> out(size_t(kLineW) * kLines);
    const double baseline = benchsupport::bestSeconds(
        [&] {
            for (pixel8& p : out)
                setInvalid(p);
        },
        [&] {
            for (int y = 0; y < kLines; ++y) {
                const _t2DR* c = coords.data() + size_t(y) * kLineW;
                pixel8* row = out.data() + size_t(y) * kLineW;
                for (int x = 0; x < kLineW; ++x) {
                    // The same test for a missing position that also catches NaN; the coordinates
                    // used here all pass it.
                    if (!(c[x].x > -1.0))
                        continue;
                    pixel8 p;
                    src.bilinearInterpolator<pixel8, false>(c[x].x, c[x].y, p);
                    if (p.c[3] != 255)
                        row[x] = p;
                }
            }
        },
        rounds);
    std::printf("hand loop, bilinear, copy               %8.1f Mpix/s\n", double(kLineW) * kLines / 1e6 / baseline);

    // The last two cases repeat the bilinear and bicubic copies from a disk-streamed source, so
    // each pair shows what streaming costs.
    const Case cases8[] = {
        {"line 5, copy, bilinear", linePlain, blendCopy, ipBilinear, false},
        {"line 5, fill, bilinear", linePlain, blendFill, ipBilinear, false},
        {"line 5, opaque wins, bilinear", linePlain, blendOpaqueWins, ipBilinear, false},
        {"line 7, over, bilinear", lineOpaqueBackground, blendOver, ipBilinear, false},
        {"line 3, copy, bilinear (dithered)", lineTransparent, blendCopy, ipBilinear, false},
        {"line 0, copy, bilinear (tables)", lineCorrectedTables, blendCopy, ipBilinear, false},
        {"line 5, copy, nearest", linePlain, blendCopy, ipNearest, false},
        {"line 5, copy, bicubic", linePlain, blendCopy, ipBicubic, false},
        {"line 5, copy, sinc36", linePlain, blendCopy, ipSinc36, false},
        {"line 5, copy, bilinear, streamed", linePlain, blendCopy, ipBilinear, true},
        {"line 5, copy, bicubic, streamed", linePlain, blendCopy, ipBicubic, true},
    };
    runCases<pixel8>(coords, cases8, int(std::size(cases8)), rounds, baseline, "8-bit");
    const Case casesWide[] = {
        {"line 5, copy, bilinear", linePlain, blendCopy, ipBilinear, false},
        {"line 5, opaque wins, bilinear", linePlain, blendOpaqueWins, ipBilinear, false},
    };
    runCases<pixel16>(coords, casesWide, int(std::size(casesWide)), rounds, baseline, "16-bit");
    runCases<pixelFloat>(coords, casesWide, int(std::size(casesWide)), rounds, baseline, "float");
    ZTRenderer::DiskStreamImgManager::shutdown();
    ThreadPool::pool.stop();
    return 0;
}
