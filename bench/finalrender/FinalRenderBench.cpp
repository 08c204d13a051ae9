// Times the final render of n sample photos (800 x 600 each, 200 columns of
// overlap) of a document row: to memory and to a writer that reads every
// line. Prints seconds and output megapixels per second. Run by hand:
//   finalrender_bench [photos=2..9] [repeats]
#include "core/DiskStreamImgManager.h"
#include "core/PanoImage.h"
#include "core/ThreadPool.h"
#include "imageio/FormatRecord.h"
#include "project/InputImage.h"
#include "project/PanoramaProject.h"
#include "singlerow/PanoramaSingleRow.h"

#include <QImage>
#include <QString>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <unistd.h>

using namespace kvl;
using namespace kvl::singlerow;

namespace {

// Lays sample photos out as a row with fixed outlines and overlaps, stitches them, and times the
// same panorama rendered to memory and then to a writer. The writer is this callback, which pulls
// the lines one by one through the record. The pool and the disk image manager are started before
// the project exists; the project and document live in an inner block, so they are gone before
// both are shut down.
int32_t readAllLines(int32_t command, void* block, void* result)
{
    auto* r = static_cast<_FormatRecord*>(block);
    if (command != 4) return -1;
    // Volatile keeps the compiler from dropping the reads; the sum itself is not used.
    volatile uint8_t sink = 0;
    for (int y = 0; y < r->height; ++y)
        sink = sink + r->saveGetLine(r->saveLineContext, y)[0];
    *static_cast<FormatResultSlot*>(result) = 0;
    return 0;
}

double seconds(std::chrono::steady_clock::time_point t0)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

} // namespace

int main(int argc, char** argv)
{
    // Clamped to 2 to 9 photos; text that is not a number reads as 0 and becomes 2.
    const int n = argc > 1 ? std::max(2, std::min(9, std::atoi(argv[1]))) : 4;
    const int repeats = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
    // A writable array, because mkdtemp replaces the X characters in place.
    char folder[] = "/tmp/finalrenderXXXXXX";
    if (!mkdtemp(folder)) return 1;
    const std::string tempPath = std::string(folder) + "/";
    ThreadPool::pool.start(idealThreadCount());
    // Widening byte by byte is enough here because the path is plain ASCII.
    ZTRenderer::DiskStreamImgManager::initialize(std::wstring(tempPath.begin(), tempPath.end()));
    {
        PanoramaProject project(1);
        PanoramaSingleRow doc(&project, panoDocument, L"bench");
        for (int i = 0; i < n; ++i) {
            char name[64];
            std::snprintf(name, sizeof name, "/tests/data/moon360/img%02d.jpg", i + 1);
            const QImage q =
                QImage(QString::fromStdString(std::string(ZENTREL_SOURCE_DIR) + name)).convertToFormat(QImage::Format_ARGB32);
            auto* in = new InputImage();
            in->useCount = 1;
            in->workImage = new PanoImage(q.width(), q.height(), pxBGRA8);
            for (int y = 0; y < q.height(); ++y) {
                std::memcpy(in->workImage->line(y), q.constScanLine(y), size_t(q.width()) * 4);
                // The photo's alpha comes from Qt as 255; opaque is stored as 0 in this program.
                for (int x = 0; x < q.width(); ++x)
                    in->workImage->line(y)[4 * x + 3] = 0;
            }
            SingleRowState& s = in->workImage->srState;
            const double w = q.width() - 1, h = q.height() - 1;
            // Corners clockwise from the top left, as the first and last pixel positions: 800 x
            // 600 gives 799 and 599. The copy below needs the outline to hold four x, y pairs of
            // doubles in this order.
            const double c[4][2] = {{0, 0}, {w, 0}, {w, h}, {0, h}};
            std::memcpy(s.outline[0], c, sizeof c);
            // The overlap is with the photo before, so the first has none. Four photos of 800
            // columns laid flat span 3200 - 600 = 2600 columns.
            if (i > 0) s.overlapX = 200;
            doc.images.push_back(in);
        }
        doc.startStitch();
        doc.SizeUpdate();
        doc.calcCrop(false);
        for (int r = 0; r < repeats; ++r) {
            // Puts the project back to the stitched stage so that every repeat starts from the
            // same state.
            project.state.stage = kStageStitched;
            auto t0 = std::chrono::steady_clock::now();
            if (!doc.render()) {
                std::printf("render failed\n");
                return 1;
            }
            const double mem = seconds(t0);
            // Read after render, which provides the result; the same size serves for both rates.
            const double mp = double(doc.result->width) * doc.result->height / 1e6;
            _FormatRecord record{};
            record.fileName = L"bench.tif";
            FormatResultSlot out = 0;
            t0 = std::chrono::steady_clock::now();
            doc.renderToDisk(readAllLines, &record, &out, nullptr, true);
            const double disk = seconds(t0);
            std::printf("%d photos, %.2f MP: render %.3f s (%.2f MP/s), to writer %.3f s (%.2f MP/s)\n", n, mp, mem,
                        mp / mem, disk, mp / disk);
        }
    }
    ZTRenderer::DiskStreamImgManager::shutdown();
    ThreadPool::pool.stop();
    // rmdir removes only an empty folder, so it comes after the manager's shutdown.
    rmdir(folder);
    return 0;
}
