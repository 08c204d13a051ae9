// The straighten-horizon tool on a real imported panorama: the moon360
// photos stitched as a closed row and rendered, the result written as a
// JPEG and taken into a fresh window as an imported panorama, as the
// import does. A left drag turns every image by the pan it covers, the
// horizontal-only setting keeps pitch and roll, a press outside the
// panorama turns nothing, a right drag scrolls.
// With ZENTREL_SCREENSHOT_DIR set (run under a real X server, e.g.
//   xvfb-run -a -s "-screen 0 1920x1080x24" env QT_QPA_PLATFORM=xcb \
//     ZENTREL_SCREENSHOT_DIR=/tmp/shots build/bin/docview_StraightenToolTest)
// the turned panorama is written there as a PNG file to be looked at.
#include "ToolWindowFixture.h"

#include "app/ImportedPanoProperties.h"
#include "core/PathUtils.h"
#include "docview/Mouse3DHandler.h"
#include "docview/Renderer2D.h"
#include "dialogs/PaintCanvas.h"
#include "imageio/ImageFormats.h"
#include "project/PanoramaOptions.h"
#include "support/TempDir.h"
#include "../singlerow/StreamPoolEnvironment.h"

#include <QImage>
#include <QTest>
#include <QTimer>

#include <cmath>

using namespace kvl;
using namespace tooltest;

namespace {

const auto* const poolEnvironment = ::testing::AddGlobalTestEnvironment(new StreamPoolEnvironment);

constexpr double kPi = 3.14159265358979323846;
constexpr int kPhotos = 10;

std::wstring tempFolder;
const wchar_t* testTempPath() { return tempFolder.c_str(); }

// The difference of two angles in degrees, brought into [-180, 180).
double angleDiff(double a, double b)
{
    double d = std::fmod(a - b, 360.0);
    if (d < -180.0) d += 360.0;
    if (d >= 180.0) d -= 360.0;
    return d;
}

// A picture of the document as an 8-bit RGB image.
QImage toQImage(const PanoImage& p)
{
    int bytes = 0, channels = 0;
    getPixelProperties(tPixelType(p.pixelType), bytes, channels);
    QImage out(p.width, p.height, QImage::Format_RGB888);
    const int step = bytes / std::max(1, channels); // bytes per sample
    for (int y = 0; y < p.height; ++y) {
        const uint8_t* in = p.line(y);
        uchar* o = out.scanLine(y);
        for (int x = 0; x < p.width; ++x) {
            const uint8_t* px = in + size_t(x) * size_t(bytes);
            // Blue, green, red; the high byte of a 16-bit sample.
            for (int c = 0; c < 3; ++c) o[3 * x + 2 - c] = px[c * step + step - 1];
        }
    }
    return out;
}

class Straighten : public ToolWindow {
protected:
    // The moon360 row stitched closed and rendered once per run.
    static void SetUpTestSuite()
    {
        dialogtest::application();
        folder = new testsupport::TempDir;
    }
    static void TearDownTestSuite()
    {
        delete folder;
        folder = nullptr;
    }

    void SetUp() override
    {
        ToolWindow::SetUp();
        tempFolder = folder->wpath();
        panoInterface.panoTempPath = testTempPath;
        panoInterface.messageBoxError = [](const wchar_t*, const wchar_t*) { return kAnswerOk; };
        ASSERT_TRUE(formats.setup(Utf8ToWString(std::string(ZENTREL_BINARY_DIR) + "/bin/io/")).ok());
        if (panoramaFile.empty()) ASSERT_NO_FATAL_FAILURE(renderPanorama());
        ASSERT_NO_FATAL_FAILURE(importPanorama());
    }
    void TearDown() override
    {
        globalConfig.horizonToolState = 0;
        ToolWindow::TearDown();
        Formats = nullptr;
    }

    void renderPanorama()
    {
        globalConfig.defaultFocalLength = 40.0;
        globalConfig.defaultFilmWidth = 36.0;
        globalConfig.defaultFilmHeight = 24.0;
        globalConfig.maxOverlap = 85;
        w->project->options.initConfig();
        std::vector<std::wstring> paths;
        for (int i = 1; i <= kPhotos; ++i) {
            char name[16];
            std::snprintf(name, sizeof name, "img%02d.jpg", i);
            paths.push_back(Utf8ToWString(std::string(ZENTREL_SOURCE_DIR) + "/tests/data/moon360/" + name));
        }
        ASSERT_TRUE(row()->loadImages(paths, false, nullptr, 12, true));
        ASSERT_TRUE(row()->Stitch(true, false, nullptr, nullptr, true));
        w->project->options.pixelType = 4;
        ASSERT_TRUE(row()->calcCrop(true));
        ASSERT_TRUE(row()->render());
        ASSERT_NE(row()->result, nullptr);
        const QImage picture = toQImage(*row()->result);
        const QString path = QString::fromStdWString(folder->wpath()) + "/moon360-panorama.jpg";
        ASSERT_TRUE(picture.save(path, "JPEG", 92));
        panoramaFile = path.toStdWString();
        // The next window starts empty.
        delete w;
        w = new MDIChildWin(nullptr, L"Begradigen", panoSingleRow, &host);
        area->addSubWindow(w);
        w->showMaximized();
        QCoreApplication::processEvents();
        vp()->installEventFilter(&painted);
    }

    // The panorama file taken in as the import does: a closed cylindrical
    // row whose tilt limits follow from its aspect.
    void importPanorama()
    {
        w->project->options.initConfig();
        row()->importedPanoFlag = true;
        ASSERT_TRUE(row()->loadImages({panoramaFile}, false, nullptr, -1, true));
        ASSERT_EQ(row()->images.size(), 1u);
        const PanoImage* p = image(0);
        const double tilt = std::atan(p->height / 2.0 * 2.0 * kPi / p->width) * 180.0 / kPi;
        ImportedPanoProperties props;
        props.complete = true;
        props.minPan = 0.0;
        props.maxPan = 360.0;
        props.minTilt = -tilt;
        props.maxTilt = tilt;
        props.spherical = false;
        ASSERT_TRUE(applyImportedPanoProperties(*row(), props));
        ASSERT_TRUE(row()->Stitch(true, false, nullptr, nullptr, true));
        // The photo faces the middle of the section, as the straighten command puts it.
        row()->images[0]->projection.yaw = 180.0;
        editor()->enterEditMode(kEditStraighten, 0);
        w->EditMode(kEditStraighten);
        w->ZoomTo(0);
        QCoreApplication::processEvents();
        ASSERT_NE(tool<Mouse3DHandler>(), nullptr);
        ASSERT_EQ(tool<Mouse3DHandler>()->toolMode, 7);
    }

    struct Angles {
        double yaw, pitch, roll;
    };
    // The imported picture's view angles.
    Angles pose() const
    {
        const tImageProjection& p = row()->images[0]->projection;
        return {p.yaw, p.pitch, p.roll};
    }
    // The panorama's width at zoom 0: one turn.
    int turnWidth() const { return row()->width; }
    // The window row of the horizon and a column in the middle.
    QPoint horizonPoint(int dx = 0) const
    {
        const double top = row()->section.tiltTop, bottom = row()->section.tiltBottom;
        const int h = std::min(vp()->height(), row()->height - w->canvas->verticalScrollBar()->value());
        return {vp()->width() / 2 + dx, int(h * -top / (bottom - top))};
    }
    // Drags with the left button from a to b in n equal steps.
    void leftDrag(QPoint a, QPoint b, int n, Qt::KeyboardModifiers m = Qt::NoModifier)
    {
        press(a, m);
        for (int k = 1; k <= n; ++k) drag(a + (b - a) * k / n, m);
        release(b, m);
    }
    bool timerIdle() const { return !tool<Mouse3DHandler>()->renderTimer->timer->isActive(); }

    static testsupport::TempDir* folder;
    static std::wstring panoramaFile;
    FormatFilterList openList, saveList;
    ImageFormats formats{&openList, &saveList};
};

testsupport::TempDir* Straighten::folder = nullptr;
std::wstring Straighten::panoramaFile;

TEST_F(Straighten, ALeftDragTurnsEveryImageByThePanItCovers)
{
    ASSERT_GT(w->canvas->horizontalScrollBar()->maximum(), 0) << "the panorama is wider than the view";
    const struct {
        const char* name;
        int dx, steps;
    } cases[] = {{"right in one step", 40, 1}, {"right in many", 120, 12}, {"left", -75, 5}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Angles before = pose();
        hostLog.thumbnails = 0;
        leftDrag(horizonPoint(), horizonPoint(c.dx), c.steps);
        EXPECT_NEAR(angleDiff(pose().yaw, before.yaw), c.dx * 360.0 / turnWidth(), 0.01);
        EXPECT_EQ(hostLog.thumbnails, 1);
        EXPECT_TRUE(timerIdle());
    }
    // The content under the press follows the mouse: a drag back returns it.
    const Angles before = pose();
    leftDrag(horizonPoint(), horizonPoint(90), 3);
    leftDrag(horizonPoint(90), horizonPoint(), 3);
    EXPECT_NEAR(angleDiff(pose().yaw, before.yaw), 0.0, 1e-6);
    EXPECT_NEAR(angleDiff(pose().pitch, before.pitch), 0.0, 1e-6);
    EXPECT_NEAR(angleDiff(pose().roll, before.roll), 0.0, 1e-6);
}

TEST_F(Straighten, HorizontalOnlyKeepsPitchAndRoll)
{
    const QPoint a = horizonPoint(-60) + QPoint(0, -30), b = horizonPoint(50) + QPoint(0, 25);
    // Free, a slanted drag tilts the panorama too.
    Angles before = pose();
    leftDrag(a, b, 4);
    EXPECT_GT(std::fabs(angleDiff(pose().pitch, before.pitch)) + std::fabs(angleDiff(pose().roll, before.roll)), 0.5);

    globalConfig.horizonToolState = 1;
    before = pose();
    leftDrag(a, b, 4);
    EXPECT_GT(std::fabs(angleDiff(pose().yaw, before.yaw)), 5.0);
    EXPECT_NEAR(angleDiff(pose().pitch, before.pitch), 0.0, 1e-9);
    EXPECT_NEAR(angleDiff(pose().roll, before.roll), 0.0, 1e-9);
}

TEST_F(Straighten, APressOutsideThePanoramaOrWithoutMovingTurnsNothing)
{
    // Below the panorama's lower tilt limit, where the view shows no panorama.
    w->ZoomTo(2);
    w->canvas->verticalScrollBar()->setValue(0);
    QCoreApplication::processEvents();
    const int below = zoomToWindow(row()->height, 2) + 20;
    ASSERT_LT(below, vp()->height());
    const QPoint off(vp()->width() / 2, below);
    double tilt = 0, pan = 0;
    ASSERT_FALSE(Renderer2D::getAngleAt(false, view(), off.x(), off.y(), w->canvas->paintCanvas->image.width(),
                                        w->canvas->paintCanvas->image.height(), &tilt, &pan, &row()->section));
    const Angles before = pose();
    hostLog = HostLog();
    press(off);
    EXPECT_EQ(hostLog.cursors.back(), kCursorArrow2);
    drag(QPoint(off.x() + 40, below / 3)); // onto the panorama
    EXPECT_EQ(hostLog.cursors.back(), kCursorArrow2);
    drag(QPoint(off.x() + 80, below / 3));
    release(QPoint(off.x() + 80, below / 3));
    EXPECT_EQ(pose().yaw, before.yaw);
    EXPECT_EQ(pose().pitch, before.pitch);
    EXPECT_EQ(pose().roll, before.roll);
    EXPECT_EQ(hostLog.thumbnails, 0);

    // On the panorama, press and release without a move: a repaint, no turn.
    w->ZoomTo(0);
    QCoreApplication::processEvents();
    const int paints = painted.paints;
    press(horizonPoint());
    EXPECT_EQ(hostLog.cursors.back(), kCursorHand);
    EXPECT_GT(painted.paints, paints);
    release(horizonPoint());
    EXPECT_EQ(hostLog.cursors.back(), kCursorArrow);
    EXPECT_EQ(pose().yaw, before.yaw);
    EXPECT_EQ(pose().pitch, before.pitch);
    EXPECT_EQ(pose().roll, before.roll);
    EXPECT_EQ(hostLog.thumbnails, 0);
    EXPECT_TRUE(timerIdle());
}

TEST_F(Straighten, ARightDragScrollsAndTheWheelZooms)
{
    QScrollBar* hb = w->canvas->horizontalScrollBar();
    QScrollBar* vb = w->canvas->verticalScrollBar();
    w->ZoomTo(-1);
    QCoreApplication::processEvents();
    hb->setValue(200);
    vb->setValue(100);
    const Angles before = pose();
    hostLog = HostLog();
    const QPoint a(300, 200);
    send(QEvent::MouseButtonPress, a, Qt::RightButton, Qt::RightButton, Qt::NoModifier);
    EXPECT_EQ(hostLog.cursors.back(), kCursorHand);
    send(QEvent::MouseMove, a + QPoint(10, 5), Qt::NoButton, Qt::RightButton, Qt::NoModifier);
    EXPECT_EQ(hb->value(), 190);
    EXPECT_EQ(vb->value(), 95);
    send(QEvent::MouseMove, a + QPoint(4, 9), Qt::NoButton, Qt::RightButton, Qt::NoModifier);
    EXPECT_EQ(hb->value(), 196) << "each step scrolls from the last";
    EXPECT_EQ(vb->value(), 91);
    send(QEvent::MouseButtonRelease, a + QPoint(4, 9), Qt::RightButton, Qt::NoButton, Qt::NoModifier);
    EXPECT_EQ(pose().yaw, before.yaw);
    EXPECT_EQ(hostLog.thumbnails, 0);
    EXPECT_TRUE(timerIdle());

    const struct {
        int first, second, ins, outs;
    } wheels[] = {{60, 60, 1, 0}, {60, -60, 0, 0}, {-120, 0, 0, 1}};
    for (const auto& c : wheels) {
        hostLog.zoomIns = hostLog.zoomOuts = 0;
        wheel(c.first);
        wheel(c.second);
        EXPECT_EQ(hostLog.zoomIns, c.ins) << c.first << " " << c.second;
        EXPECT_EQ(hostLog.zoomOuts, c.outs) << c.first << " " << c.second;
    }
}

TEST_F(Straighten, HoverShowsTheHandOverThePanoramaAndClearsTheStatus)
{
    w->ZoomTo(2);
    w->canvas->verticalScrollBar()->setValue(0);
    QCoreApplication::processEvents();
    hostLog = HostLog();
    hover(QPoint(vp()->width() / 2, zoomToWindow(row()->height, 2) / 2));
    EXPECT_EQ(hostLog.cursors.back(), kCursorHand);
    ASSERT_FALSE(hostLog.status.empty());
    EXPECT_TRUE(hostLog.status.back().empty());
    hover(QPoint(vp()->width() / 2, zoomToWindow(row()->height, 2) + 20));
    EXPECT_EQ(hostLog.cursors.back(), kCursorArrow2);
}

TEST_F(Straighten, TheTurnedPanoramaIsDrawnWithItsGrid)
{
    w->ZoomFullView();
    QCoreApplication::processEvents();
    const QImage before = w->canvas->paintCanvas->image.copy();
    const QPoint a(vp()->width() / 3, zoomToWindow(row()->height, view()->zoom) / 2);
    leftDrag(a, a + QPoint(60, 25), 6);
    vp()->repaint();
    QCoreApplication::processEvents();
    const QImage after = w->canvas->paintCanvas->image;
    EXPECT_NE(before, after);
    const QString shots = qEnvironmentVariable("ZENTREL_SCREENSHOT_DIR");
    if (!shots.isEmpty()) {
        QTest::qWait(50);
        EXPECT_TRUE(before.save(shots + "/straighten-before.png"));
        EXPECT_TRUE(w->grab().save(shots + "/straighten-turned.png"));
    }
}

} // namespace
