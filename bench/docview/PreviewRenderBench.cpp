// The flat view's render on a 1920 x 1080 canvas panning a large panorama
// (100 megapixels by default, 4:1) at zoom steps -2, 0, 3 and 11: the
// finished result in 8 and 16 bits, the stage-9 preview of ten overlapping
// pictures and the straighten mode's re-projection of one imported picture
// on the worker pool; beside the floor, QPainter::drawImage of the same
// source rectangle into a same-size RGB32 image without smoothing. Prints
// frames per second and each render's ratio to the floor.
// Run by hand: QT_QPA_PLATFORM=offscreen build/bin/preview_render_bench [megapixels] [frames]
#include "bench/support/BestTime.h"
#include "core/EditorColors.h"
#include "core/HostInterface.h"
#include "core/PanoImage.h"
#include "core/ThreadPool.h"
#include "docview/DisplayProps.h"
#include "docview/PanoramaEditorHelper.h"
#include "docview/PreviewRenderer.h"
#include "docview/TooltipWindow.h"
#include "project/PanoramaOptions.h"
#include "project/PanoramaProject.h"
#include "singlerow/PanoramaSingleRow.h"

#include <QApplication>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

using namespace kvl;

namespace {

constexpr int kCanvasW = 1920, kCanvasH = 1080;
constexpr int kPictures = 10;   // pictures of the stage-9 preview
constexpr int kOverlap = 200;   // their overlap, pixels
// The name of the last case spells out this number, so change the two together.
constexpr int kWorkers = 8;

// The scroll state shared by the whole bench: framesPerSecond writes it, and fakeScrollBars and
// the QPainter floor read it, so both sides of a ratio pan over the same places.
int scrollX = 0, scrollY = 0, extentX = 0, extentY = 0;
// Stands in for the host's scroll bars. Command 1 answers the position and command 3 the extent;
// other commands return 0 and change nothing, so only framesPerSecond can move the view.
int fakeScrollBars(void*, int horizontal, int command, int)
{
    if (command == 1) return horizontal ? scrollX : scrollY;
    if (command == 3) return horizontal ? extentX : extentY;
    return 0;
}

// T must match the image's component size, since the row is addressed as four T per pixel and the
// shifted state is cut to T's width. The seed restarts with each call, so runs repeat and pictures
// of equal size are identical.
template <class T>
void fillNoise(PanoImage& p, T alpha)
{
    uint32_t s = 12345;
    for (int y = 0; y < p.height; ++y) {
        T* row = p.line<T>(y);
        for (int x = 0; x < p.width; ++x) {
            s = s * 1664525u + 1013904223u;
            row[4 * x] = T(s >> 8);
            row[4 * x + 1] = T(s >> 12);
            row[4 * x + 2] = T(s >> 16);
            row[4 * x + 3] = alpha;
        }
    }
}

// One project with a single-row panorama, its view, canvas and renderer. The project is declared
// first and so destroyed last, after the members that point to it.
struct Scene {
    PanoramaProject project{1};
    singlerow::PanoramaSingleRow* row = nullptr;
    DisplayProps view;
    QImage canvas{kCanvasW, kCanvasH, QImage::Format_RGB32};
    std::unique_ptr<PreviewRenderer> renderer;

    Scene()
    {
        project.options.initConfig();
        row = new singlerow::PanoramaSingleRow(&project, panoSingleRow, L"Bench");
        project.document = row;
        project.editor = new PanoramaEditorHelper(&project, row);
        view.project = &project;
        view.panorama = row;
        renderer = std::make_unique<PreviewRenderer>(&project, &canvas, nullptr);
        renderer->helpBox->shown = false;
    }
    ~Scene()
    {
        // The renderer goes first because it was given pointers to the project and the canvas. The
        // editor, built on the row, goes before the row itself, and the pointers are cleared so
        // that the project's own destructor finds no stale ones.
        renderer.reset();
        delete project.editor;
        project.editor = nullptr;
        delete project.document;
        project.document = nullptr;
    }
    // The overlap is in pixels and is 0 for the first picture. Adding does not lay out the row;
    // the stage-9 case calls SizeUpdate for that once its pictures are in.
    void add(PanoImage* p, int overlap)
    {
        auto* input = new InputImage;
        input->workImage = p;
        p->srState.overlapX = overlap;
        input->useCount = 1;
        row->images.push_back(input);
    }
};

// Frames per second of draw over frames pans across the zoomed panorama.
double framesPerSecond(int zoom, int W, int H, int frames, const std::function<void()>& draw)
{
    extentX = zoomToWindow(W, zoom);
    extentY = zoomToWindow(H, zoom);
    // At least 1, so that the modulo below never divides by zero when the zoomed panorama fits the
    // canvas. An extent of 20,000 gives a span of 18,080.
    const int spanX = std::max(1, extentX - kCanvasW), spanY = std::max(1, extentY - kCanvasH);
    const double s = benchsupport::bestSeconds([&]() {
        for (int f = 0; f < frames; ++f) {
            // Each frame moves 37 pixels on and wraps at the span: frame 59 stands at 2,183. The
            // 64-bit product cannot overflow for large frame counts.
            scrollX = int(int64_t(f) * 37 % spanX);
            // Around the middle rows, where the straighten view's picture
            // lies as well.
            scrollY = std::clamp(spanY / 2 + int(int64_t(f) * 11 % 400) - 200, 0, spanY);
            // A panorama that fits has nothing to scroll. The clamp above can still leave scrollY
            // at 1 in that case, because the span is kept at 1 or more.
            if (extentX <= kCanvasW) scrollX = 0;
            if (extentY <= kCanvasH) scrollY = 0;
            draw();
        }
    });
    return frames / s;
}

} // namespace

int main(int argc, char** argv)
{
    // Must precede QApplication, which picks its platform plugin when constructed. It also
    // replaces a value set in the environment.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const double megapixels = argc > 1 ? std::atof(argv[1]) : 100.0;
    const int frames = argc > 2 ? std::atoi(argv[2]) : 60;
    // Width is four times height, so the area is 4 * H * H: 100 megapixels give H = 5,000 and W =
    // 20,000. H is cut to a whole number, which is why the size printed below is worked out again
    // from W and H.
    const int H = int(std::sqrt(megapixels * 1e6 / 4.0)), W = 4 * H;
    ThreadPool::pool.start(kWorkers);
    resetPanoInterface();
    // Set after the reset, so that the reset cannot replace it.
    panoInterface.scrollBars = fakeScrollBars;
    EditorColors::useArea(1);
    std::printf("panorama %d x %d (%.1f MP), canvas %d x %d, %d frames per figure\n", W, H, double(W) * H / 1e6,
                kCanvasW, kCanvasH, frames);
    std::printf("%-26s %6s %10s %10s %8s\n", "case", "zoom", "fps", "floor fps", "ratio");

    const int zooms[] = {-2, 0, 3, 11};
    const auto run = [&](const char* name, Scene& scene, PanoImage* floorSource) {
        // The floor: the same source rectangle drawn by QPainter.
        // A QImage copy: the picture's rows lie in several blocks.
        QImage floorImage;
        // Without a source of 4 bytes per pixel the floor image stays null, and the floor and
        // ratio columns print 0.0, meaning not measured.
        if (floorSource && floorSource->bytesPerPixel == 4) {
            floorImage = QImage(floorSource->width, floorSource->height, QImage::Format_RGB32);
            for (int y = 0; y < floorSource->height; ++y)
                std::memcpy(floorImage.scanLine(y), floorSource->line(y), size_t(floorSource->width) * 4);
        }
        QImage target(kCanvasW, kCanvasH, QImage::Format_RGB32);
        for (int z : zooms) {
            scene.view.zoom = z;
            const double fps = framesPerSecond(z, W, H, frames, [&]() {
                scene.renderer->render(scene.row, &scene.view, &scene.canvas, scene.canvas.rect());
            });
            double floorFps = 0;
            if (!floorImage.isNull()) {
                // Goes through the same function as the render, so both draw the same number of
                // frames at the same scroll positions.
                floorFps = framesPerSecond(z, W, H, frames, [&]() {
                    QPainter p(&target);
                    p.setRenderHint(QPainter::SmoothPixmapTransform, false);
                    const QRect from(zoomToPanorama(scrollX, z), zoomToPanorama(scrollY, z),
                                     zoomToPanorama(kCanvasW, z), zoomToPanorama(kCanvasH, z));
                    p.drawImage(target.rect(), floorImage, from);
                });
            }
            std::printf("%-26s %6d %10.1f %10.1f %8.2f\n", name, z, fps, floorFps,
                        floorFps > 0 ? fps / floorFps : 0.0);
            // Shows each figure as soon as it is measured, even when the output goes to a pipe.
            std::fflush(stdout);
        }
    };

    {
        // Each case has its own block, so one scene is torn down before the next allocates its
        // pictures.
        Scene scene;
        scene.row->result = new PanoImage(W, H, pxBGRA8);
        fillNoise<uint8_t>(*scene.row->result, 0);
        scene.project.state.stage = 12;
        run("result 8 bit", scene, scene.row->result);
    }
    {
        Scene scene;
        scene.row->result = new PanoImage(W, H, pxBGRA16);
        fillNoise<uint16_t>(*scene.row->result, 0);
        scene.project.state.stage = 12;
        run("result 16 bit", scene, nullptr);
    }
    {
        Scene scene;
        // With W = 20,000 each picture is 2,000 + 200 = 2,200 pixels wide, so each one after the
        // first adds 2,000 new columns.
        const int w = W / kPictures + kOverlap;
        for (int k = 0; k < kPictures; ++k) {
            auto* p = new PanoImage(w, H, pxBGRA8);
            fillNoise<uint8_t>(*p, 0);
            scene.add(p, k ? kOverlap : 0);
        }
        scene.row->SizeUpdate();
        scene.project.state.stage = 9;
        run("stage-9 preview", scene, scene.row->images[0]->workImage);
    }
    {
        Scene scene;
        auto* p = new PanoImage(W, H, pxBGRA8);
        fillNoise<uint8_t>(*p, 0);
        scene.add(p, 0);
        scene.row->importedPanoFlag = true;
        // The whole sphere: 360 degrees across and 90 to either side of the horizon.
        scene.row->section = {0.0, 360.0, -90.0, 90.0};
        scene.project.options.config.repeatFirst = true;
        scene.project.options.config.spherical = true;
        scene.project.editor->editMode = kEditStraighten;
        scene.project.state.stage = 10;
        run("mode 7 imported, 8 workers", scene, nullptr);
    }
    ThreadPool::pool.stop();
    return 0;
}
