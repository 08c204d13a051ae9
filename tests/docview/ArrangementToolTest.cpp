// The panorama-turning tool in a multi-row window. Nothing in the program
// makes a multi-row document, so the test puts one (the moon360 photos in
// two rows) into a window's project before its first showing; the window
// then makes the 3D renderer and this tool. The 3D navigation runs on an
// injected clock, the thumbnail arrangement selects, reorders and adds an
// unassigned image, the flat view straightens.
#include "ToolWindowFixture.h"

#include "../view3d/MultiRowFixture.h"
#include "docview/Mouse3DHandler.h"
#include "docview/Renderer2D.h"
#include "render/Mapper.h"
#include "dialogs/PaintCanvas.h"
#include "view3d/PanoramaMultiRow.h"
#include "view3d/Renderer3D.h"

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

} // namespace
