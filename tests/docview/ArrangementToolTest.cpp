// The panorama-turning tool in a multi-row window. Nothing in the program
// makes a multi-row document, so the test puts one (the moon360 photos in
// two rows) into a window's project before its first showing; the window
// then makes the 3D renderer and this tool. The 3D navigation runs on an
// injected clock, the thumbnail arrangement selects, reorders and adds an
// unassigned image, the flat view straightens.
#include "ToolWindowFixture.h"

#include "../view3d/MultiRowFixture.h"
#include "core/ImagePicking.h"
#include "docview/Mouse3DHandler.h"
#include "docview/PictureGrab.h"
#include "docview/Renderer2D.h"
#include "project/LayerImages.h"
#include "render/LayerRender.h"
#include "render/Mapper.h"
#include "dialogs/PaintCanvas.h"
#include "view3d/PanoramaMultiRow.h"
#include "view3d/Renderer3D.h"
#include "view3d/Timer.h"

#include <QScrollBar>
#include <QTest>
#include <QTimer>

#include <cmath>

using namespace kvl;
using namespace tooltest;

namespace {

// Records the custom events the tool posts to its window.
class PostedEvents : public QObject {
public:
    std::vector<std::pair<int, std::pair<int, int>>> seen; // type, members
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == KeypointEditorEvent::kType) {
            auto* k = static_cast<KeypointEditorEvent*>(e);
            seen.push_back({int(e->type()), {k->firstImage, k->secondImage}});
        } else if (e->type() == OpenImgAlignEvent::kType) {
            seen.push_back({int(e->type()), {static_cast<OpenImgAlignEvent*>(e)->overlap, 0}});
        }
        return false;
    }
};

class MultiRowWindow : public ToolWindow {
protected:
    void SetUp() override
    {
        dialogtest::application();
        kvl::resetPanoInterface();
        installRecorders();
        area = std::make_unique<MyMDIArea>();
        area->resize(1100, 800);
        area->show();
        w = new MDIChildWin(nullptr, L"Zwei Reihen", panoMultiRow, &host);
        PanoramaProject* project = w->project;
        delete project->editor;
        delete project->document;
        doc = new PanoramaMultiRow(project, L"Zwei Reihen");
        project->document = doc;
        project->editor = new PanoramaEditorHelper(project, nullptr);
        project->editor->selectedIndex = -1;
        project->state.stage = 1;
        for (int k = 0; k < view3dtest::kPhotos; ++k) add(k, 36.0 * k, 0.0);
        for (int k = 0; k < view3dtest::kPhotos; ++k) add(k, 18.0 + 36.0 * k, 40.0);
        doc->panoramaList.assign(doc->images.begin(), doc->images.end());
        w->installEventFilter(&posted);
        area->addSubWindow(w);
        w->showMaximized();
        QCoreApplication::processEvents();
        vp()->installEventFilter(&painted);
        ASSERT_NE(tool(), nullptr);
        tool()->clock = [this] { return clockMs; };
    }

    void add(int k, double yaw, double pitch)
    {
        auto* image = new InputImage;
        image->workImage = view3dtest::picture(view3dtest::photos()[size_t(k % view3dtest::kPhotos)]);
        image->projection.yaw = yaw;
        image->projection.pitch = pitch;
        image->projection.fov = view3dtest::kPhotoFov;
        doc->images.push_back(image);
    }
    Mouse3DHandler* tool() const { return dynamic_cast<Mouse3DHandler*>(w->tool); }
    Renderer3D* r3d() const { return static_cast<Renderer3D*>(w->renderer); }
    void showView(int kind)
    {
        // What the window's tabs will do: the new view's extent, scrolled
        // to its start.
        w->project->state.viewMode = kind;
        doc->SizeUpdate();
        w->view->UpdateScrollBars();
        w->canvas->horizontalScrollBar()->setValue(0);
        w->canvas->verticalScrollBar()->setValue(0);
        vp()->repaint();
        QCoreApplication::processEvents();
    }
    void mouse(QEvent::Type type, QPoint p, Qt::MouseButton b, Qt::MouseButtons held,
               Qt::KeyboardModifiers m = Qt::NoModifier)
    {
        send(type, p, b, held, m);
    }
    bool timerRunning() const { return tool()->renderTimer->timer->isActive(); }
    // The centre of image i's thumbnail in window pixels.
    QPoint thumb(int i) const
    {
        const _trect t = r3d()->thumbnails.getThumbPosition(doc, i, 0);
        return {(t.left + t.right) / 2 - w->canvas->horizontalScrollBar()->value(),
                (t.top + t.bottom) / 2 - w->canvas->verticalScrollBar()->value()};
    }

    PanoramaMultiRow* doc = nullptr;
    PostedEvents posted;
    int64_t clockMs = 100000;
};

TEST_F(MultiRowWindow, TheWindowKeepsTheToolInEveryMode)
{
    Mouse3DHandler* first = tool();
    const struct {
        tPanoEditMode mode;
        int toolMode;
    } cases[] = {{kEditAlign, 3}, {kEditBrightness, 4}, {kEditCrop, 5}, {kEditHotspots, 0},
                 {kEditStraighten, 7}, {kEditGraphics, 8}, {kEditScroll, 0}, {kEditBlending, 0}};
    for (const auto& c : cases) {
        w->EditMode(c.mode);
        EXPECT_EQ(tool(), first) << c.mode;
        EXPECT_EQ(first->toolMode, c.toolMode) << c.mode;
    }
}

TEST_F(MultiRowWindow, TheNavigationTurnsTheViewByATenthDegreePerPixelAndSecond)
{
    showView(mrView3D);
    VirtualCamera& camera = r3d()->camera;
    camera.yaw = 100.0;
    camera.pitch = 0.0;
    const QPoint p(400, 300);

    // Held still: the size-all cursor and no turn.
    mouse(QEvent::MouseButtonPress, p, Qt::RightButton, Qt::RightButton);
    EXPECT_TRUE(timerRunning());
    EXPECT_EQ(hostLog.cursors.back(), kCursorSizeAll);
    clockMs += 1000;
    tool()->timerStep();
    EXPECT_DOUBLE_EQ(camera.yaw, 100.0);

    // 100 pixels to the right for one second: ten degrees of pan.
    mouse(QEvent::MouseMove, p + QPoint(100, 0), Qt::NoButton, Qt::RightButton);
    EXPECT_EQ(hostLog.cursors.back(), 10) << "the cursor points right";
    clockMs += 1000;
    tool()->timerStep();
    EXPECT_NEAR(camera.yaw, 110.0, 1e-9);
    EXPECT_DOUBLE_EQ(camera.pitch, 0.0);
    mouse(QEvent::MouseButtonRelease, p + QPoint(100, 0), Qt::RightButton, Qt::NoButton);
    EXPECT_FALSE(timerRunning());
    EXPECT_EQ(hostLog.cursors.back(), kCursorArrow);

    // The pan wraps past 360, the tilt stops at 90 (a left drag navigates
    // in the straighten mode).
    w->EditMode(kEditStraighten);
    camera.yaw = 355.0;
    mouse(QEvent::MouseButtonPress, p, Qt::LeftButton, Qt::LeftButton);
    EXPECT_TRUE(timerRunning());
    mouse(QEvent::MouseMove, p + QPoint(100, -200), Qt::NoButton, Qt::LeftButton);
    EXPECT_EQ(hostLog.cursors.back(), 14) << "right and up";
    clockMs += 1000;
    tool()->timerStep();
    EXPECT_NEAR(camera.yaw, 5.0, 1e-9);
    EXPECT_NEAR(camera.pitch, 20.0, 1e-9);
    clockMs += 10000;
    tool()->timerStep();
    EXPECT_DOUBLE_EQ(camera.pitch, 90.0);
    _trect dirty{};
    tool()->Deactivate(dirty);
    EXPECT_FALSE(timerRunning()) << "losing the focus stops the navigation";
}

TEST_F(MultiRowWindow, TheWheelScalesTheFieldOfViewWithinItsLimits)
{
    showView(mrView3D);
    VirtualCamera& camera = r3d()->camera;
    camera.fovMin = 10.0;
    camera.fovMax = 120.0;
    const struct {
        double before;
        int delta;
        double after;
    } cases[] = {{60.0, -250, 66.0}, {60.0, 250, 60.0 / 1.1}, {115.0, -250, 120.0}, {10.5, 500, 10.0},
                 {60.0, 0, 60.0}};
    for (const auto& c : cases) {
        camera.fov = c.before;
        wheel(c.delta);
        EXPECT_NEAR(camera.fov, c.after, 1e-9) << c.before << " " << c.delta;
    }
    EXPECT_EQ(hostLog.zoomIns + hostLog.zoomOuts, 0) << "the 3D view does not zoom the window";
}

TEST_F(MultiRowWindow, TheFlatViewStraightensWithTheSidewaysCursorWhenRestricted)
{
    w->project->state.stage = 5;
    w->EditMode(kEditStraighten);
    showView(mrViewFlat);
    globalConfig.horizonToolState = 1;
    const double pitch = doc->images[3]->projection.pitch;
    const double yaw = doc->images[3]->projection.yaw;
    const QPoint p(vp()->width() / 2, vp()->height() / 3);
    press(p);
    EXPECT_EQ(hostLog.cursors.back(), kCursorSizeHor);
    drag(p + QPoint(40, 20));
    EXPECT_EQ(hostLog.cursors.back(), kCursorSizeHor);
    release(p + QPoint(40, 20));
    EXPECT_NE(doc->images[3]->projection.yaw, yaw);
    EXPECT_NEAR(doc->images[3]->projection.pitch, pitch, 1e-9);
    globalConfig.horizonToolState = 0;
    press(p);
    drag(p + QPoint(40, 20));
    EXPECT_EQ(hostLog.cursors.back(), kCursorSizeAll);
    release(p + QPoint(40, 20));
}

TEST_F(MultiRowWindow, TheCropBandsEdgesAreGrabbedWithinThreePixelsAndFollowTheMouse)
{
    w->project->state.stage = 5; // arranged: the flat view shows the panorama
    editor()->editMode = kEditCrop;
    w->EditMode(kEditCrop);
    showView(mrViewFlat);
    doc->cropLimits = {60.0, 300.0, -30.0, 40.0};
    w->ZoomTo(1);
    w->view->UpdateScrollBars();
    vp()->repaint();
    QCoreApplication::processEvents();
    const int vw = w->canvas->paintCanvas->image.width(), vh = w->canvas->paintCanvas->image.height();
    _tpointd a, b;
    ASSERT_TRUE(Renderer2D::getCropBand(doc, view(), vw, vh, &a, &b, 0));
    const int left = int(std::lround(a.x)), right = int(std::lround(b.x)), top = int(std::lround(a.y));
    ASSERT_TRUE(Renderer2D::getCropBand(doc, view(), vw, vh, &a, &b, 2));
    const int bottom = int(std::lround(a.y));
    ASSERT_TRUE(0 < left && left < right && right < vw && 0 < top && top < bottom && bottom < vh)
        << left << " " << right << " " << top << " " << bottom;
    const int midY = (top + bottom) / 2, midX = (left + right) / 2;
    // The band lies where the flat view shows those angles, within a pixel.
    const double* l = ZTRenderer::Mapper::maxCylindricalViewDeg;
    const _tFOVSection shown{l[0], l[1], l[2], l[3]};
    const double pixel = 360.0 / zoomToWindow(int(doc->pixelsPerTurn()), 1);
    double tilt = 0, pan = 0;
    Renderer2D::getAngleAt(false, view(), left, midY, vw, vh, &tilt, &pan, &shown);
    EXPECT_NEAR(pan * 180.0 / 3.14159265358979323846, 60.0, pixel);

    const struct {
        QPoint at;
        int cursor;
    } hovers[] = {{{left + 3, midY}, kCursorSizeHor}, {{right - 2, midY}, kCursorSizeHor},
                  {{midX, top - 3}, kCursorSizeVer},  {{midX, bottom + 1}, kCursorSizeVer},
                  {{left + 5, midY}, kCursorArrow},   {{midX, midY}, kCursorArrow}};
    for (const auto& c : hovers) {
        hover(c.at);
        EXPECT_EQ(hostLog.cursors.back(), c.cursor) << c.at.x() << " " << c.at.y();
        EXPECT_EQ(QString::fromStdWString(hostLog.status.back()),
                  QString::fromUtf8("Sie können an den Kanten die Größe des auszuschneidenden Bereichs ändern."));
    }

    // The left edge follows the mouse to the pan under it.
    press({left + 2, midY});
    EXPECT_EQ(tool()->cropSide, 0);
    drag({left + 50, midY});
    EXPECT_EQ(hostLog.cursors.back(), kCursorSizeHor);
    release({left + 50, midY});
    Renderer2D::getAngleAt(false, view(), left + 50, midY, vw, vh, &tilt, &pan, &shown);
    EXPECT_NEAR(doc->cropLimits.panLeft, pan * 180.0 / 3.14159265358979323846, pixel);
    EXPECT_EQ(tool()->cropSide, -1);

    // The top edge to the tilt under the mouse.
    press({midX, top});
    EXPECT_EQ(tool()->cropSide, 2);
    drag({midX, top + 30});
    EXPECT_EQ(hostLog.cursors.back(), kCursorSizeVer);
    release({midX, top + 30});
    Renderer2D::getAngleAt(false, view(), midX, top + 30, vw, vh, &tilt, &pan, &shown);
    EXPECT_NEAR(doc->cropLimits.tiltTop, -tilt * 180.0 / 3.14159265358979323846, pixel);

    // A press off the edges moves nothing.
    const _tFOVSection before = doc->cropLimits;
    press({midX, midY});
    EXPECT_EQ(tool()->cropSide, -1);
    drag({midX + 40, midY + 40});
    EXPECT_EQ(hostLog.cursors.back(), kCursorArrow);
    release({midX + 40, midY + 40});
    EXPECT_EQ(doc->cropLimits.panLeft, before.panLeft);
    EXPECT_EQ(doc->cropLimits.tiltTop, before.tiltTop);
    const QString shots = qEnvironmentVariable("ZENTREL_SCREENSHOT_DIR");
    if (!shots.isEmpty()) {
        vp()->repaint();
        QTest::qWait(50);
        EXPECT_TRUE(w->grab().save(shots + "/multirow-crop.png"));
    }
}

TEST_F(MultiRowWindow, ThumbnailsAreMarkedDraggedWithTheirCursorsAndReordered)
{
    showView(mrViewArrangement);
    ASSERT_EQ(w->project->state.stage, 1);
    click(thumb(2));
    EXPECT_TRUE(doc->images[2]->selected);
    EXPECT_EQ(editor()->selectedIndex, 2);
    click(thumb(5), Qt::ControlModifier);
    EXPECT_TRUE(doc->images[2]->selected && doc->images[5]->selected);
    click(thumb(4), Qt::ShiftModifier);
    for (int i = 0; i < int(doc->images.size()); ++i)
        EXPECT_EQ(doc->images[size_t(i)]->selected, i == 4 || i == 5) << i;

    // Drag image 7 onto image 1: the cursors from nine pixels on.
    click(thumb(7));
    InputImage* seventh = doc->images[7];
    press(thumb(7));
    drag(thumb(7) + QPoint(8, 8));
    EXPECT_EQ(hostLog.cursors.back(), kCursorArrow2) << "shorter than nine pixels";
    drag(thumb(7) + QPoint(9, 0));
    EXPECT_EQ(hostLog.cursors.back(), 21) << "over the dragged thumbnail";
    drag(thumb(1));
    EXPECT_EQ(hostLog.cursors.back(), 19) << "over another one";
    drag(QPoint(vp()->width() - 5, vp()->height() - 5));
    EXPECT_EQ(hostLog.cursors.back(), 20) << "over no thumbnail";
    drag(thumb(1));
    release(thumb(1));
    EXPECT_EQ(doc->images[1], seventh);
    EXPECT_EQ(tool()->dragThumb, -1);
    EXPECT_EQ(hostLog.cursors.back(), kCursorArrow);
}

TEST_F(MultiRowWindow, AnUnassignedImageDroppedOnAnArrangedOneJoinsTheArrangement)
{
    // Image 19 is not arranged; the rest are.
    doc->panoramaList.pop_back();
    w->project->state.stage = 5;
    showView(mrViewArrangement);
    r3d()->thumbnails.updateCloudThumbPositions(doc);
    vp()->repaint();
    QCoreApplication::processEvents();
    InputImage* loose = doc->images[19];
    InputImage* target = doc->images[3];
    target->projection.roll = 7.0;
    press(thumb(19));
    EXPECT_EQ(editor()->selectedIndex, 19);
    drag(thumb(3));
    release(thumb(3));
    EXPECT_DOUBLE_EQ(loose->projection.yaw, target->projection.yaw);
    EXPECT_DOUBLE_EQ(loose->projection.pitch, target->projection.pitch);
    EXPECT_DOUBLE_EQ(loose->projection.roll, 7.0);
    EXPECT_EQ(doc->listPosition(loose), 19);
    QCoreApplication::processEvents();
    ASSERT_FALSE(posted.seen.empty());
    EXPECT_EQ(posted.seen.back().first, 1751);
    EXPECT_EQ(posted.seen.back().second.first, 19);
    EXPECT_EQ(host.alignOpened, 19) << "the window opens the alignment of the image";

    // A double click asks for the keypoint editor, which nothing opens.
    posted.seen.clear();
    send(QEvent::MouseButtonDblClick, thumb(6), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::processEvents();
    ASSERT_EQ(posted.seen.size(), 1u);
    EXPECT_EQ(posted.seen[0].first, 1750);
    EXPECT_EQ(posted.seen[0].second, (std::pair<int, int>{6, -1}));
}

// --- placing images and layers by hand (tool modes 3, 4 and 8) ---

// The arranged images as the camera picks them.
std::vector<PickableImage> picks(PanoramaMultiRow* doc)
{
    std::vector<PickableImage> out;
    for (InputImage* image : doc->panoramaList) out.push_back(image->pickable(inputWork));
    return out;
}

// A picture of w x h for a layer, one colour (B, G, R), opaque.
InputImage* layerPicture(int w, int h, uint8_t b, uint8_t g, uint8_t r)
{
    auto* image = new InputImage;
    image->image = new PanoImage(w, h, pxBGRA8);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t* p = image->image->line(y) + 4 * x;
            p[0] = b;
            p[1] = g;
            p[2] = r;
            p[3] = 0;
        }
    image->useCount = 1;
    return image;
}

class Placing : public MultiRowWindow {
protected:
    void SetUp() override
    {
        MultiRowWindow::SetUp();
        w->project->state.stage = 5;
    }
    void mode(tPanoEditMode m)
    {
        editor()->editMode = m;
        w->EditMode(m);
    }
    // The 3D camera looking straight at image k with a field of view.
    void lookAt(int k, double fov)
    {
        VirtualCamera& c = r3d()->camera;
        c.yaw = doc->images[size_t(k)]->projection.yaw;
        c.pitch = doc->images[size_t(k)]->projection.pitch;
        c.roll = 0.0;
        c.fov = fov;
        vp()->repaint();
    }
    int W() const { return w->canvas->paintCanvas->image.width(); }
    int H() const { return w->canvas->paintCanvas->image.height(); }
    // What lies under window point p: in the 3D view the camera's pick, in
    // the flat view the flat view's; the hit in the picture's pixels.
    int imageAt(QPoint p, double* u, double* v)
    {
        double u2, v2;
        if (doc->viewMode() == mrView3D) {
            const std::vector<PickableImage> list = picks(doc);
            return r3d()->camera.getImageAt(list, p.x(), p.y(), u, v, &u2, &v2, W(), H());
        }
        const double* l = ZTRenderer::Mapper::maxCylindricalViewDeg;
        const _tFOVSection section{l[0], l[1], l[2], l[3]};
        return Renderer2D::getImageAt(doc->panoramaList, inputWork, kTransformCylindrical, view(), p.x(), p.y(), u,
                                      v, &u2, &v2, W(), H(), true, &section);
    }
    int layerAt(QPoint p, double* u, double* v)
    {
        double u2, v2;
        if (doc->viewMode() == mrView3D)
            return LayerRender::getImageAt3D(*doc->layers, r3d()->camera, p.x(), p.y(), u, v, &u2, &v2, W(), H(),
                                             doc->spherical, false, false, doc->spherical ? 2.0 : 1.1434462140960577);
        return Renderer2D::getLayerImageAt2D(doc, view(), p.x(), p.y(), u, v, &u2, &v2, W(), H());
    }
    // A window point over picture k (image or layer) whose hit lies in the
    // zone, nearest to the picture point (tu, tv); found by scanning.
    bool find(bool layer, int k, int zone, double tu, double tv, QPoint* at, double pw, double ph)
    {
        double best = 1e9;
        for (int y = 1; y < H(); y += 3)
            for (int x = 1; x < W(); x += 3) {
                double u = -1, v = -1;
                const int hit = layer ? layerAt({x, y}, &u, &v) : imageAt({x, y}, &u, &v);
                if (hit != k || pictureGrabArea(u, v, pw, ph) != zone) continue;
                const double d = std::hypot(u - tu, v - tv);
                if (d < best) {
                    best = d;
                    *at = {x, y};
                }
            }
        return best < 1e9;
    }
    // p turned by a degrees about c.
    static QPoint turned(QPoint p, QPoint c, double a)
    {
        const double r = a * 3.14159265358979323846 / 180.0;
        const double dx = p.x() - c.x(), dy = p.y() - c.y();
        return {c.x() + int(std::lround(dx * std::cos(r) - dy * std::sin(r))),
                c.y() + int(std::lround(dx * std::sin(r) + dy * std::cos(r)))};
    }
    void addLayer(bool is3D)
    {
        doc->layers = new LayerImages;
        _LayerImage layer;
        layer.image = layerPicture(64, 32, 0, 0, 255);
        layer.is3D = is3D;
        layer.viewX = 100.0 / 360.0;
        layer.viewY = 0.5;
        layer.viewWidth = 0.05;
        if (is3D) {
            layer.image->projection.yaw = 100.0;
            layer.image->projection.pitch = 0.0;
            layer.image->projection.fov = 18.0;
        }
        doc->layers->layers.push_back(layer);
    }
};

const double kW = view3dtest::kWorkWidth, kH = view3dtest::kWorkHeight;

// Mode 3 in the 3D view: a press picks the image under the mouse; dragged
// from inside, its grabbed pixel follows the mouse; grabbed at a corner, it
// turns about its centre with the mouse.
TEST_F(Placing, TheThreeDViewMovesAndTurnsTheGrabbedImage)
{
    showView(mrView3D);
    mode(kEditAlign);
    lookAt(3, 90.0);
    QPoint at;
    ASSERT_TRUE(find(false, 3, kGrabInside, kW / 2 + 10, kH / 2 + 5, &at, kW, kH));
    double u0, v0;
    ASSERT_EQ(imageAt(at, &u0, &v0), 3);
    press(at);
    EXPECT_EQ(editor()->selectedIndex, 3);
    EXPECT_TRUE(doc->images[3]->selected);
    EXPECT_EQ(std::count_if(doc->images.begin(), doc->images.end(), [](InputImage* i) { return i->selected; }), 1);
    EXPECT_EQ(tool()->grabZone, kGrabInside);
    EXPECT_EQ(hostLog.cursors.back(), kCursorSizeAll);
    EXPECT_EQ(hostLog.currents.back(), 3);
    EXPECT_DOUBLE_EQ(tool()->dragImagePose[0], doc->images[3]->projection.yaw);
    const int updates = hostLog.toolboxUpdates;
    for (QPoint to : {at + QPoint(60, 25), at + QPoint(-40, 70)}) {
        drag(to);
        double u, v;
        ASSERT_EQ(imageAt(to, &u, &v), 3);
        EXPECT_NEAR(u, u0, 0.5);
        EXPECT_NEAR(v, v0, 0.5);
    }
    EXPECT_GT(hostLog.toolboxUpdates, updates);
    const int thumbnails = hostLog.thumbnails;
    release(at + QPoint(-40, 70));
    EXPECT_EQ(hostLog.thumbnails, thumbnails + 1) << "the overview follows the new place";

    // Turned at a corner: the camera looks along the image's axis, so the
    // picture turns about the view's centre.
    lookAt(3, 90.0);
    ASSERT_TRUE(find(false, 3, kGrabCorner, 2, 2, &at, kW, kH));
    ASSERT_EQ(imageAt(at, &u0, &v0), 3);
    const double roll = doc->images[3]->projection.roll;
    press(at);
    EXPECT_EQ(tool()->grabZone, kGrabCorner);
    EXPECT_EQ(hostLog.cursors.back(), kCursorRotate);
    const QPoint centre(W() / 2, H() / 2);
    const QPoint to = turned(at, centre, 25.0);
    drag(to);
    EXPECT_EQ(hostLog.cursors.back(), kCursorRotate);
    double turn = doc->images[3]->projection.roll - roll;
    if (turn < 0) turn += 360.0;
    EXPECT_NEAR(turn, 25.0, 0.5);
    double u, v;
    ASSERT_EQ(imageAt(to, &u, &v), 3);
    EXPECT_NEAR(u, u0, 1.5);
    EXPECT_NEAR(v, v0, 1.5);
    release(to);
}

// Mode 4 picks and hovers but never moves an image; mode 3 hovers with the
// cursor of the zone under the mouse.
TEST_F(Placing, BrightnessPicksWithoutMovingAndHoversShowTheZone)
{
    showView(mrView3D);
    mode(kEditBrightness);
    lookAt(2, 90.0);
    QPoint at;
    ASSERT_TRUE(find(false, 2, kGrabInside, kW / 2, kH / 2, &at, kW, kH));
    const double yaw = doc->images[2]->projection.yaw, pitch = doc->images[2]->projection.pitch;
    press(at);
    EXPECT_EQ(editor()->selectedIndex, 2);
    EXPECT_EQ(hostLog.cursors.back(), kCursorHand);
    drag(at + QPoint(50, 50));
    EXPECT_EQ(hostLog.cursors.back(), kCursorHand);
    release(at + QPoint(50, 50));
    EXPECT_EQ(doc->images[2]->projection.yaw, yaw);
    EXPECT_EQ(doc->images[2]->projection.pitch, pitch);

    mode(kEditAlign);
    const int paints = painted.paints;
    hover(at);
    EXPECT_EQ(doc->panoramaList[size_t(view()->hoverImage)], doc->images[2]);
    EXPECT_EQ(hostLog.cursors.back(), kCursorSizeAll);
    EXPECT_GT(painted.paints, paints) << "a new hovered image repaints";
    // A marked image wins the pick where others overlap its corner.
    doc->images[2]->selected = true;
    QPoint corner;
    ASSERT_TRUE(find(false, 2, kGrabCorner, kW - 2, kH - 2, &corner, kW, kH));
    hover(corner);
    EXPECT_EQ(hostLog.cursors.back(), kCursorRotate);
    // Off every image: nothing hovered, the arrow.
    r3d()->camera.pitch = -89.0;
    vp()->repaint();
    hover({W() / 2, H() / 2});
    EXPECT_EQ(view()->hoverImage, -1);
    EXPECT_EQ(hostLog.cursors.back(), kCursorArrow2);
}

// Mode 3 in the flat view: the grabbed pixel follows the mouse, the corner
// turns; a press off every image picks nothing.
TEST_F(Placing, TheFlatViewMovesAndTurnsTheGrabbedImage)
{
    mode(kEditAlign);
    showView(mrViewFlat);
    QPoint at;
    ASSERT_TRUE(find(false, 3, kGrabInside, kW / 2, kH / 2, &at, kW, kH));
    double u0, v0;
    ASSERT_EQ(imageAt(at, &u0, &v0), 3);
    press(at);
    EXPECT_EQ(editor()->selectedIndex, 3);
    EXPECT_EQ(hostLog.cursors.back(), kCursorSizeAll);
    const QPoint to = at + QPoint(23, 11);
    drag(to);
    vp()->repaint();
    double u, v;
    ASSERT_EQ(imageAt(to, &u, &v), 3);
    EXPECT_NEAR(u, u0, 1.0);
    EXPECT_NEAR(v, v0, 1.0);
    release(to);

    ASSERT_TRUE(find(false, 3, kGrabCorner, 2, kH - 2, &at, kW, kH));
    const double roll = doc->images[3]->projection.roll;
    press(at);
    EXPECT_EQ(tool()->grabZone, kGrabCorner);
    drag(at + QPoint(0, -15));
    release(at + QPoint(0, -15));
    EXPECT_NE(doc->images[3]->projection.roll, roll);

    press({W() / 2, H() - 2});
    EXPECT_EQ(editor()->selectedIndex, -1);
    EXPECT_EQ(hostLog.cursors.back(), kCursorArrow2);
}

// The window sets the views' blend rule: the alignment and the grid
// arrangement average the images, the other modes lay the hovered one on
// top; the crop keeps the rule; a changed rule renders the flat view anew.
TEST_F(Placing, TheWindowSetsTheBlendRuleByMode)
{
    const struct {
        tPanoEditMode mode;
        bool blend;
    } cases[] = {{kEditAlign, true}, {kEditCrop, true}, {kEditBrightness, false}, {kEditAlign, true},
                 {kEditGraphics, false}, {kEditStraighten, false}, {kEditHorizon, false}, {kEditScroll, false}};
    for (const auto& c : cases) {
        mode(c.mode);
        EXPECT_EQ(r3d()->blend, c.blend) << c.mode;
        EXPECT_EQ(r3d()->flat.blend, c.blend) << c.mode;
    }
    doc->alignment.enabled = true;
    mode(kEditHorizon);
    EXPECT_TRUE(r3d()->blend);

    r3d()->flat.valid = true;
    w->gridAlignChanged(false);
    EXPECT_FALSE(r3d()->blend);
    EXPECT_FALSE(r3d()->flat.valid);
    r3d()->flat.valid = true;
    w->gridAlignChanged(false);
    EXPECT_TRUE(r3d()->flat.valid) << "an unchanged rule keeps the flat view's pictures";
    w->gridAlignChanged(true);
    EXPECT_TRUE(r3d()->blend);
    EXPECT_EQ(w->DisplayModeTab->currentWidget(), w->View2DTab);

    // The 3D view renders with the rule: averaged, the images differ.
    showView(mrView3D);
    lookAt(0, 90.0);
    const std::vector<uint32_t> averaged = r3d()->buffer3D;
    w->setViewBlend(false);
    vp()->repaint();
    EXPECT_NE(r3d()->buffer3D, averaged);
}

// Layers placed by panorama coordinates are pictures in the 3D view, where
// their outline is; the render is timed.
TEST_F(Placing, LayersArePicturesInTheThreeDView)
{
    addLayer(false);
    showView(mrView3D);
    mode(kEditGraphics);
    VirtualCamera& c = r3d()->camera;
    c.yaw = 100.0;
    c.pitch = 0.0;
    c.fov = 60.0;
    Timer::start_t = Timer::stop_t = 0;
    vp()->repaint();
    EXPECT_GT(Timer::start_t, 0);
    EXPECT_GE(Timer::stop_t, Timer::start_t);
    const auto at = [&](int x, int y) { return r3d()->buffer3D[size_t(y) * W() + x] & 0xffffffu; };
    // 18 of 60 degrees wide: about 0.3 of the view, centred.
    const uint32_t red = 0xff0000u;
    EXPECT_EQ(at(W() / 2, H() / 2), red);
    EXPECT_EQ(at(W() / 2 - W() / 10, H() / 2), red);
    EXPECT_EQ(at(W() / 2 + W() / 10, H() / 2 + W() / 40), red);
    EXPECT_NE(at(W() / 2 - W() / 4, H() / 2), red);
    EXPECT_NE(at(W() / 2, H() / 2 - W() / 8), red);
    // Outside the graphics mode the layers are not drawn.
    mode(kEditBrightness);
    vp()->repaint();
    EXPECT_NE(at(W() / 2, H() / 2), red);

    const QString shots = qEnvironmentVariable("ZENTREL_SCREENSHOT_DIR");
    if (!shots.isEmpty()) {
        mode(kEditGraphics);
        c.fov = 90.0;
        doc->layers->layers[0].viewAngle = 0.3;
        doc->layers->selected = 0; // hovered: its outline is drawn over it
        vp()->repaint();
        QTest::qWait(50);
        EXPECT_TRUE(w->grab().save(shots + "/multirow-3d-layer.png"));
    }
}

// Mode 8 in the 3D view: a layer placed by panorama coordinates moves with
// its grabbed point under the mouse, turns at a corner and grows at an edge.
TEST_F(Placing, TheThreeDViewPlacesALayer)
{
    addLayer(false);
    showView(mrView3D);
    mode(kEditGraphics);
    VirtualCamera& c = r3d()->camera;
    c.yaw = 100.0;
    c.pitch = 0.0;
    c.fov = 60.0;
    vp()->repaint();
    QPoint at;
    ASSERT_TRUE(find(true, 0, kGrabInside, 40, 20, &at, 64, 32));
    double u0, v0;
    ASSERT_EQ(layerAt(at, &u0, &v0), 0);
    press(at);
    EXPECT_EQ(editor()->selectedIndex, 0);
    EXPECT_TRUE(doc->layers->layers[0].image->selected);
    EXPECT_EQ(tool()->grabZone, kGrabInside);
    EXPECT_EQ(hostLog.cursors.back(), kCursorSizeAll);
    const QPoint to = at + QPoint(80, -30);
    drag(to);
    release(to);
    double u, v;
    ASSERT_EQ(layerAt(to, &u, &v), 0);
    EXPECT_NEAR(u, u0, 1.0);
    EXPECT_NEAR(v, v0, 1.0);

    // Turned at a corner about its centre.
    _LayerImage& layer = doc->layers->layers[0];
    c.yaw = layer.viewX * 360.0;
    c.pitch = LayerImages::latitudeOf(layer.viewY, doc->spherical) * 180.0 / 3.14159265358979323846;
    vp()->repaint();
    ASSERT_TRUE(find(true, 0, kGrabCorner, 63, 31, &at, 64, 32));
    const double angle = layer.viewAngle;
    press(at);
    EXPECT_EQ(tool()->grabZone, kGrabCorner);
    EXPECT_EQ(hostLog.cursors.back(), kCursorRotate);
    drag(turned(at, {W() / 2, H() / 2}, 20.0));
    release(turned(at, {W() / 2, H() / 2}, 20.0));
    EXPECT_NEAR(layer.viewAngle - angle, 20.0 * 3.14159265358979323846 / 180.0, 0.03);

    // Grown at an edge: half as far again from the centre, half as wide again.
    layer.viewAngle = 0.0;
    vp()->repaint();
    ASSERT_TRUE(find(true, 0, kGrabEdge, 63, 16, &at, 64, 32));
    const double width = layer.viewWidth;
    press(at);
    EXPECT_EQ(tool()->grabZone, kGrabEdge);
    const QPoint out(W() / 2 + (at.x() - W() / 2) * 3 / 2, at.y());
    drag(out);
    release(out);
    EXPECT_NEAR(layer.viewWidth / width, 1.5, 0.05);
}

// A layer placed in the sphere (3D) moves with its grabbed point too.
TEST_F(Placing, TheThreeDViewMovesASphereLayer)
{
    addLayer(true);
    showView(mrView3D);
    mode(kEditGraphics);
    VirtualCamera& c = r3d()->camera;
    c.yaw = 100.0;
    c.pitch = 0.0;
    c.fov = 60.0;
    vp()->repaint();
    QPoint at;
    ASSERT_TRUE(find(true, 0, kGrabInside, 30, 14, &at, 64, 32));
    double u0, v0;
    ASSERT_EQ(layerAt(at, &u0, &v0), 0);
    press(at);
    const QPoint to = at + QPoint(-70, 40);
    drag(to);
    release(to);
    double u, v;
    ASSERT_EQ(layerAt(to, &u, &v), 0);
    EXPECT_NEAR(u, u0, 1.0);
    EXPECT_NEAR(v, v0, 1.0);
}

} // namespace
