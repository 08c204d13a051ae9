// The canvas and the zoom commands of a document window offscreen: the zoom
// rule of the view state, the flags word, dirty repaints, the overview
// events, tool tips, rubber lines, drops of real files, and zooming to a
// step, to the whole view, to the height and to an overlap.
#include "docview/PanoScrollCanvas.h"

#include "FakeDocumentHost.h"
#include "core/Config.h"
#include "core/HostInterface.h"
#include "core/PanoImage.h"
#include "core/PathUtils.h"
#include "dialogs/PaintCanvas.h"
#include "docview/DisplayProps.h"
#include "docview/MDIChildWin.h"
#include "docview/MyMDIArea.h"
#include "docview/PanoramaEditorHelper.h"
#include "docview/PreviewRenderer.h"
#include "docview/TooltipWindow.h"
#include "docview/ViewParts.h"
#include "imageio/ImageFormats.h"
#include "project/PanoramaProject.h"
#include "project/ProjectFile.h"
#include "singlerow/Overlap.h"
#include "support/TempDir.h"
#include "../dialogs/DialogDriver.h"

#include <QFile>
#include <QMimeData>
#include <QScrollBar>
#include <QTest>
#include <QToolTip>

#include <gtest/gtest.h>

#include <fstream>
#include <memory>

using namespace kvl;

namespace {

// What the window's tool received, and the dirty area it reports.
class RecordingTool : public ViewTool {
public:
    // Whatever a test puts here is copied into the rectangle that the canvas passes in, so it
    // plays the dirty area the tool claims. It stays in force for each later event until the test
    // changes it.
    _trect report;
    std::vector<std::string> calls;
    // note() overwrites flags and button on each call, and -1 marks a value that the event does
    // not carry. After a wheel event lastButton is therefore -1, which keeps it apart from button
    // 0, the number the middle button arrives with.
    int lastFlags = -1, lastButton = -1, lastDelta = 0;
    void ButtonDown(int, int, _trect& d, int flags, int button) override { note("down", d, flags, button); }
    void ButtonUp(int, int, _trect& d, int flags, int button) override { note("up", d, flags, button); }
    void ButtonDblClick(int, int, _trect& d) override { note("double", d, -1, -1); }
    void MouseMove(int, int, _trect& d, int flags) override { note("move", d, flags, -1); }
    void Wheel(int, int, _trect& d, int flags, int delta) override
    {
        // Stored here because note() has no parameter for the delta. lastDelta keeps its value
        // through other kinds of events.
        lastDelta = delta;
        note("wheel", d, flags, -1);
    }
    void Deactivate(_trect& d) override { note("deactivate", d, -1, -1); }
    void MouseEnter(_trect& d) override { note("enter", d, -1, -1); }
    void MouseLeave(_trect& d) override { note("leave", d, -1, -1); }
    // This call carries no dirty rectangle, so it bypasses note() and leaves no entry in calls;
    // tests look in modes for it.
    void EditMode(int mode) override { modes.push_back(mode); }
    std::vector<int> modes;

private:
    // Shared end of the event methods that carry a rectangle. It first checks that the rectangle
    // came in cleared, then replaces it with report, so the check has to stay ahead of the
    // assignment.
    void note(const char* what, _trect& d, int flags, int button)
    {
        // The bitwise OR is zero only if all four sides are zero; adding them up would let -5 and
        // 5 cancel out.
        EXPECT_EQ(d.left | d.top | d.right | d.bottom, 0); // handed over cleared
        d = report;
        calls.push_back(what);
        lastFlags = flags;
        lastButton = button;
    }
};

// Counts renderings in place of real drawing. The plain black fill ignores the requested rectangle
// and the document, so two renderings of the same canvas give equal pixels and image comparisons
// do not depend on photo contents.
class CountingRenderer : public ViewRenderer {
public:
    int renders = 0;
    void render(PanoramaBase*, DisplayProps*, QImage* canvas, QRect) override
    {
        ++renders;
        canvas->fill(Qt::black);
    }
    void setInvalid() override {}
    bool helpClosed() const override { return true; }
    void setHelpClosed(bool) override {}
};

class Canvas : public ::testing::Test {
protected:
    // The window is shown first and gets its tool and renderer afterwards. The final
    // processEvents() lets waiting events run before the test body starts. Tests still compare
    // counters as differences, because the setup itself may already have raised them.
    void SetUp() override
    {
        dialogtest::application();
        resetPanoInterface();
        panoInterface.scrollBars = PanoScrollCanvas::scrollBarsOf;
        area = std::make_unique<MyMDIArea>();
        area->resize(1000, 700);
        area->show();
        w = new MDIChildWin(nullptr, L"Berge", panoSingleRow, &host);
        area->addSubWindow(w);
        w->show();
        tool = new RecordingTool;
        renderer = new CountingRenderer;
        w->setTool(tool);
        w->setRenderer(renderer);
        QCoreApplication::processEvents();
    }
    void TearDown() override
    {
        // Set before the area is destroyed, so the flag already holds while the window goes down.
        // The host is declared ahead of the area and so outlives it, which matters because the
        // window was given a pointer to the host.
        host.quit = true;
        area.reset();
        resetPanoInterface();
    }
    // One photo per width, h high, laid out side by side without overlap.
    void addImages(std::initializer_list<int> widths, int h)
    {
        for (int width : widths) {
            auto* image = new InputImage;
            image->workImage = new PanoImage(width, h, pxBGR8);
            // The number is the list size before this photo is added, so the first is /photos/p0,
            // and a second call of addImages() carries on counting. The tool tip test relies on
            // these paths.
            image->workImage->_fileInfo.path = L"/photos/p" + std::to_wstring(w->project->document->images.size());
            image->useCount = 1;
            w->project->document->images.push_back(image);
        }
        // Runs after the whole list is filled, so that the layout covers all the photos added, not
        // just the first ones.
        w->project->document->SizeUpdate();
    }
    // Read afresh at each call, since frame, style and scroll bars decide how much of the window
    // is left. Tests derive photo sizes and expected positions from it instead of using fixed
    // pixel numbers.
    QSize viewport() const { return w->canvas->viewport()->size(); }

    FakeDocumentHost host;
    std::unique_ptr<MyMDIArea> area;
    MDIChildWin* w = nullptr;
    RecordingTool* tool = nullptr;
    CountingRenderer* renderer = nullptr;
};

// window and panorama are two separate results for the same input value, one per direction. They
// are not a round trip: 7 at zoom 2 gives 7 / 3 = 2 in the window, and converting that 2 back
// would give 6.
struct ZoomRuleCase {
    int value, zoom, window, panorama;
};

class ZoomRule : public ::testing::TestWithParam<ZoomRuleCase> {};

TEST_P(ZoomRule, IsIntegerAndTruncatesTowardZero)
{
    const ZoomRuleCase c = GetParam();
    EXPECT_EQ(zoomToWindow(c.value, c.zoom), c.window);
    EXPECT_EQ(zoomToPanorama(c.value, c.zoom), c.panorama);
}

// From zoom 0 upwards the divisor is zoom + 1: 1000 at 11 gives 1000 / 12 = 83. Below zero the
// factor is 1 - zoom: 10 at -6 gives 70. The two rows with -5 tell truncation from rounding down,
// as -5 / 2 has to be -2 and not -3.
INSTANTIATE_TEST_SUITE_P(Cases, ZoomRule,
                         ::testing::Values(ZoomRuleCase{100, 0, 100, 100}, ZoomRuleCase{10, -6, 70, 1},
                                           ZoomRuleCase{1000, 11, 83, 12000}, ZoomRuleCase{-5, 1, -2, -10},
                                           ZoomRuleCase{-5, -1, -10, -2}, ZoomRuleCase{7, 2, 2, 21}));

// Steps -6 to 11 are the valid range. A step outside it, such as -7, gets the label of the last
// step and not a computed 8:1.
TEST(ZoomLabel, NamesStepsAndEverythingElseIsOneToTwelve)
{
    EXPECT_EQ(zoomLabel(-6), L"7:1");
    EXPECT_EQ(zoomLabel(0), L"1:1");
    EXPECT_EQ(zoomLabel(10), L"1:11");
    EXPECT_EQ(zoomLabel(11), L"1:12");
    EXPECT_EQ(zoomLabel(-7), L"1:12");
}

struct TileCase {
    _tileoffset tile;
    int width;
    _trect expected;
};

class TileExtent : public ::testing::TestWithParam<TileCase> {};

// The output starts with -9 in each field so that an untouched rectangle can be recognised. The
// origin is passed with the vertical part first: 100 is added to rows and 1000 to columns, which
// turns left 10 into 1010 and top 20 into 120.
TEST_P(TileExtent, HoldsTheTileAndBothDisplacedCentres)
{
    const TileCase c = GetParam();
    _trect out{-9, -9, -9, -9};
    DisplayProps::getTileOffsetExtent(&c.tile, c.width, 100, 1000, &out);
    EXPECT_EQ(out.left, c.expected.left);
    EXPECT_EQ(out.top, c.expected.top);
    EXPECT_EQ(out.right, c.expected.right);
    EXPECT_EQ(out.bottom, c.expected.bottom);
}

// Third case: the centre (20, 30) moves by 0.8 of (-50, -40) to (-20, -2), which with the origin
// gives left 980 and top 98. The opposite point lands on (30, 38), inside the tile, so right and
// bottom stay 1030 and 140. With width 0 there is no fraction to form, and the output must stay
// untouched.
INSTANTIATE_TEST_SUITE_P(
    Cases, TileExtent,
    ::testing::Values(TileCase{{{10, 20, 30, 40}, {0, 0}}, 100, {1010, 120, 1030, 140}},
                      // centre 20 of 100: f = 0.2, the first point moves 0.8 of dx, the
                      // second 0.2 of it the other way
                      TileCase{{{10, 20, 30, 40}, {50, 0}}, 100, {1009, 120, 1060, 140}},
                      TileCase{{{10, 20, 30, 40}, {-50, -40}}, 100, {980, 98, 1030, 140}},
                      TileCase{{{10, 20, 30, 40}, {50, 0}}, 0, {-9, -9, -9, -9}}));

// Columns count from the right photo's placeX, so left is (10 + 500) / 2 = 255 at zoom 1. Rows
// count from 4 and not from the right photo's 2: (20 + 4) / 2 = 12, where 2 would give 11. Passing
// the same tile twice makes the union of both extents equal to one of them.
TEST_F(Canvas, TileClipRectOfEqualTilesIsOneExtentInWindowPixels)
{
    auto left = std::make_unique<PanoImage>(10, 10, pxBGR8);
    auto right = std::make_unique<PanoImage>(10, 10, pxBGR8);
    left->srState.placeY = 4;
    right->srState.placeX = 500;
    right->srState.placeY = 2;
    singlerow::Overlap overlap(left.get(), right.get(), false, 0, 1);
    overlap.width = 100;
    w->view->zoom = 1;
    const _tileoffset t{{10, 20, 30, 40}, {0, 0}};
    _trect out;
    DisplayProps::tileClipRect(w->view, left.get(), right.get(), &overlap, &out, t, t);
    EXPECT_EQ(out.left, 255);
    EXPECT_EQ(out.top, 12);
    EXPECT_EQ(out.right, 265);
    EXPECT_EQ(out.bottom, 22);
}

struct FlagsCase {
    Qt::KeyboardModifiers modifiers;
    Qt::MouseButtons buttons;
    int flags;
};

class Flags : public ::testing::TestWithParam<FlagsCase> {};

TEST_P(Flags, WordOfModifiersAndButtons)
{
    const FlagsCase c = GetParam();
    EXPECT_EQ(PanoScrollCanvas::flagsOf(c.modifiers, c.buttons), c.flags);
}

// The bits are Shift 1, Control 2, left button 4 and right button 8, so Shift with the right
// button is 9 and all four make 15. Alt and the middle button add nothing to the word.
INSTANTIATE_TEST_SUITE_P(Cases, Flags,
                         ::testing::Values(FlagsCase{Qt::NoModifier, Qt::LeftButton, 4},
                                           FlagsCase{Qt::ShiftModifier, Qt::RightButton, 9},
                                           FlagsCase{Qt::ControlModifier, Qt::MiddleButton, 2},
                                           FlagsCase{Qt::NoModifier, Qt::MiddleButton, 0},
                                           FlagsCase{Qt::AltModifier, Qt::NoButton, 0},
                                           FlagsCase{Qt::ShiftModifier | Qt::ControlModifier,
                                                     Qt::LeftButton | Qt::RightButton, 15}));

TEST_F(Canvas, MouseReachesTheToolWithFlagsAndButton)
{
    QWidget* vp = w->canvas->viewport();
    QTest::mousePress(vp, Qt::RightButton, Qt::ShiftModifier, QPoint(20, 30));
    EXPECT_EQ(tool->calls.back(), "down");
    EXPECT_EQ(tool->lastButton, 2);
    EXPECT_EQ(tool->lastFlags, 9);
    // In a release event Qt no longer lists the released button among those held, so bit 8 drops
    // out and only Shift is left, giving 1.
    QTest::mouseRelease(vp, Qt::RightButton, Qt::ShiftModifier, QPoint(20, 30));
    EXPECT_EQ(tool->calls.back(), "up");
    EXPECT_EQ(tool->lastFlags, 1);
    QTest::mousePress(vp, Qt::MiddleButton, Qt::NoModifier, QPoint(20, 30));
    EXPECT_EQ(tool->lastButton, 0);
    EXPECT_EQ(tool->lastFlags, 0);

    // Both mouse buttons are held on purpose: the expected word is 3, Shift plus Control, so the
    // wheel path must leave the button bits out. The delta has to arrive with its sign.
    QWheelEvent wheel(QPointF(10, 10), vp->mapToGlobal(QPoint(10, 10)), QPoint(), QPoint(0, -120),
                      Qt::LeftButton | Qt::RightButton, Qt::ShiftModifier | Qt::ControlModifier, Qt::NoScrollPhase,
                      false);
    QCoreApplication::sendEvent(vp, &wheel);
    EXPECT_EQ(tool->calls.back(), "wheel");
    EXPECT_EQ(tool->lastFlags, 3);
    EXPECT_EQ(tool->lastDelta, -120);
}

TEST_F(Canvas, DirtyAreaRepaintsOnlyWhenLargerThanAPixel)
{
    QWidget* vp = w->canvas->viewport();
    struct Case {
        _trect dirty;
        int renders;
    };
    // One side longer than a pixel is enough, even if the other is 0: 2 x 0 and 0 x 5 repaint,
    // while 1 x 1 does not. A test on the area would miss both of these thin rectangles.
    for (const Case& c : {Case{{0, 0, 1, 1}, 0}, Case{{0, 0, 2, 0}, 1}, Case{{0, 0, 0, 5}, 1}}) {
        tool->report = c.dirty;
        const int before = renderer->renders;
        QTest::mouseMove(vp, QPoint(40, 40));
        QMouseEvent move(QEvent::MouseMove, QPointF(41, 41), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(vp, &move);
        EXPECT_EQ(renderer->renders - before, c.renders);
    }
}

TEST_F(Canvas, ScrollingSendsOneViewEventPerPaint)
{
    // The document is empty here, so the range is set by hand; without it both setValue() calls
    // would be clamped to 0. The second argument 1 picks the horizontal bar, and the third sets
    // the range with 2 and reads it with 3.
    PanoScrollCanvas::scrollBarsOf(w->hostHandle(), 1, 2, 5000);
    // Uses up any view change still waiting from the setup, so that the count below starts clean.
    // repaint() paints at once, without the event loop.
    w->canvas->viewport()->repaint();
    const int before = host.events.viewChanged;
    w->canvas->horizontalScrollBar()->setValue(100);
    w->canvas->horizontalScrollBar()->setValue(200);
    w->canvas->viewport()->repaint();
    EXPECT_EQ(host.events.viewChanged - before, 1);
    w->canvas->viewport()->repaint();
    EXPECT_EQ(host.events.viewChanged - before, 1);
    EXPECT_EQ(w->lastScrollX, 200);
}

TEST_F(Canvas, ResizeSetsTheBarsAndRefreshesTheOverview)
{
    addImages({3000}, 200);
    const int before = host.events.overview;
    w->canvas->resize(500, 300);
    QCoreApplication::processEvents();
    EXPECT_GT(host.events.overview, before);
    EXPECT_EQ(PanoScrollCanvas::scrollBarsOf(w->hostHandle(), 1, 3, 0), 3000);
    // The bar's maximum is the content extent less one visible page. The viewport is measured
    // after the resize, because its earlier size would give the wrong page.
    EXPECT_EQ(w->canvas->horizontalScrollBar()->maximum(), 3000 - viewport().width());
}

TEST_F(Canvas, ScrollRangeFollowsTheZoomAndTheThumbnailRowInSelectionMode)
{
    addImages({1000}, 100);
    w->view->zoom = 11;
    w->view->UpdateScrollBars();
    EXPECT_EQ(PanoScrollCanvas::scrollBarsOf(w->hostHandle(), 1, 3, 0), 83);

    w->project->editor->editMode = kEditSelect;
    w->view->zoom = 1;
    w->view->UpdateScrollBars();
    // 4 + 1000 / 2 + 4; the margins are not zoomed.
    EXPECT_EQ(PanoScrollCanvas::scrollBarsOf(w->hostHandle(), 1, 3, 0), 508);
    EXPECT_EQ(PanoScrollCanvas::scrollBarsOf(w->hostHandle(), 0, 3, 0), 58);
}

// The tip names the thumbnail drawn under the mouse, from its left to its
// right edge, enlarged and scrolled; the margins and the gaps between the
// thumbnails name nothing. The help event takes Qt's road: to the viewport,
// which passes it on to the canvas.
TEST_F(Canvas, ToolTipNamesTheThumbnailUnderTheMouse)
{
    addImages({200, 300, 100}, 100);
    w->project->editor->editMode = kEditSelect;
    w->imageTooltips = true;
    w->view->zoom = -1; // twice the size: 400, 600 and 200 wide, 200 high
    w->view->UpdateScrollBars();
    w->canvas->horizontalScrollBar()->setValue(100);
    // setValue() clamps silently. If the view were wide enough to hold nearly the whole row, the
    // bar would stop short of 100 and all the coordinates below would be shifted, so the test
    // stops here instead.
    ASSERT_EQ(w->canvas->horizontalScrollBar()->value(), 100);
    // Content columns 4..404, 420..1020 and 1036..1236, rows 4..204; the
    // view starts at content column 100.
    struct Hover {
        int x, y;
        int photo; // -1: none
    };
    // x is the content column minus 100. The second photo, columns 420 to 1020, thus answers from
    // 320 to 919, and 920 is already the gap: right and bottom edges are exclusive. The column -96
    // lies outside the viewport but can be sent because the event is built by hand.
    const Hover hovers[] = {
        {0, 100, 0},    {-96, 4, 0},    {303, 203, 0},  {304, 100, -1}, {319, 100, -1},
        {320, 4, 1},    {620, 100, 1},  {919, 203, 1},  {920, 100, -1}, {935, 100, -1},
        {936, 100, 2},  {1000, 50, 2},  {1135, 203, 2}, {1136, 100, -1}, {500, 204, -1},
        {500, 3, -1},
    };
    QWidget* vp = w->canvas->viewport();
    for (const Hover& h : hovers) {
        SCOPED_TRACE(testing::Message() << "at " << h.x << ", " << h.y);
        QHelpEvent over(QEvent::ToolTip, QPoint(h.x, h.y), vp->mapToGlobal(QPoint(h.x, h.y)));
        QCoreApplication::sendEvent(vp, &over);
        if (h.photo < 0) {
            EXPECT_FALSE(over.isAccepted());
        } else {
            EXPECT_TRUE(over.isAccepted());
            EXPECT_EQ(QToolTip::text(), QString("/photos/p%1").arg(h.photo));
        }
    }
    // Row 300 is below the thumbnails, which end at 204. The tip left by the earlier hits must
    // vanish as well, not merely be left without a new text.
    QHelpEvent outside(QEvent::ToolTip, QPoint(500, 300), vp->mapToGlobal(QPoint(500, 300)));
    QCoreApplication::sendEvent(vp, &outside);
    QTest::qWait(600); // the tip fades out
    EXPECT_FALSE(QToolTip::isVisible());
}

TEST_F(Canvas, RubberLinesDrawnTwiceLeaveNoMark)
{
    addImages({200}, 100);
    w->canvas->viewport()->repaint();
    const QImage before = w->canvas->paintCanvas->image.copy();
    int lines[2][4] = {{10, 10, 100, 10}, {-1, -1, -1, -1}};
    std::memcpy(w->canvas->rubberLines, lines, sizeof lines);
    w->canvas->rubberPending = true;
    w->canvas->viewport()->repaint();
    EXPECT_FALSE(w->canvas->rubberPending);
    const QImage& marked = w->canvas->paintCanvas->image;
    // The line runs along row 10 from column 10 to 100, so column 50 must be inverted. The mask
    // drops the alpha byte, which the comparison leaves open.
    EXPECT_EQ(marked.pixel(50, 10) & 0xFFFFFF, (before.pixel(50, 10) ^ 0xFFFFFF) & 0xFFFFFF);
    EXPECT_EQ(marked.pixel(50, 11), before.pixel(50, 11));
    // Painting cleared the flag, so it is set again while the lines stay as they are. Inverting
    // twice restores each pixel, provided nothing is rendered in between: a fresh black picture
    // would wipe the first inversion, and the second would then draw the line.
    w->canvas->rubberPending = true;
    w->canvas->viewport()->repaint();
    EXPECT_EQ(w->canvas->paintCanvas->image, before);
}

struct NamesCase {
    std::vector<QUrl> urls;
    std::vector<std::wstring> names;
};

class DroppedNames : public ::testing::TestWithParam<NamesCase> {};

TEST_P(DroppedNames, LocalFilesSortedByCharacterCode)
{
    const NamesCase c = GetParam();
    EXPECT_EQ(PanoScrollCanvas::droppedNames(QList<QUrl>(c.urls.begin(), c.urls.end())), c.names);
}

// Whole paths are compared, so z.pano comes first because of its folder /a/. Addresses that are
// not local files drop out, which can leave the list empty.
INSTANTIATE_TEST_SUITE_P(
    Cases, DroppedNames,
    ::testing::Values(NamesCase{{QUrl::fromLocalFile("/b/img2.jpg"), QUrl::fromLocalFile("/b/Img1.jpg"),
                                 QUrl::fromLocalFile("/a/z.pano")},
                                {L"/a/z.pano", L"/b/Img1.jpg", L"/b/img2.jpg"}},
                      NamesCase{{QUrl("https://example.org/a.jpg"), QUrl("ftp://host/b.jpg")}, {}}));

TEST_F(Canvas, ZoomToKeepsTheCentreAndIgnoresStepsOutsideTheRange)
{
    addImages({4000}, 3000);
    w->view->UpdateScrollBars();
    w->canvas->horizontalScrollBar()->setValue(1000);
    w->canvas->verticalScrollBar()->setValue(500);
    const QSize v = viewport();
    const int cx = 1000 + v.width() / 2, cy = 500 + v.height() / 2;

    // These are the nearest steps on either side of the valid range -6 to 11.
    for (int step : {12, -7}) {
        w->ZoomTo(step);
        EXPECT_EQ(w->view->zoom, 0);
    }
    const int events = host.events.viewChanged;
    w->ZoomTo(1);
    EXPECT_EQ(w->view->zoom, 1);
    // The entry in the zoom list is 14 minus the step, so step 1 is entry 13, -6 is 20 and 11 is
    // 3.
    EXPECT_EQ(host.zoom.currentIndex(), 13);
    EXPECT_GT(host.events.viewChanged, events);
    // The point in the middle has half its old coordinate at step 1. The tolerance of one pixel
    // covers the halves lost in the integer divisions. At 2000 x 1500 the content still exceeds
    // the view, so the position is not clamped.
    EXPECT_NEAR(w->canvas->horizontalScrollBar()->value() + v.width() / 2, cx / 2, 1);
    EXPECT_NEAR(w->canvas->verticalScrollBar()->value() + v.height() / 2, cy / 2, 1);
    EXPECT_TRUE(w->windowTitle().isEmpty() || w->windowTitle().startsWith("Berge"));

    w->ZoomTo(-6);
    EXPECT_EQ(host.zoom.currentIndex(), 20);
    w->ZoomTo(11);
    EXPECT_EQ(host.zoom.currentIndex(), 3);
}

struct FitCase {
    double timesWidth;
    int step;
};

class FullView : public Canvas, public ::testing::WithParamInterface<FitCase> {};

TEST_P(FullView, SmallestReductionThatFits)
{
    const FitCase c = GetParam();
    const QSize v = viewport();
    addImages({int(c.timesWidth * v.width())}, v.height() / 2);
    w->ZoomFullView();
    EXPECT_EQ(w->view->zoom, c.step);
    if (c.step != 0) EXPECT_EQ(host.zoom.currentIndex(), 14 - c.step); // 0 was the step already
    EXPECT_EQ(w->canvas->horizontalScrollBar()->value(), 0);

    // A second call changes nothing, not even the title.
    w->setWindowTitle("unverändert");
    const int events = host.events.viewChanged;
    w->ZoomFullView();
    EXPECT_EQ(w->windowTitle(), QString::fromUtf8("unverändert"));
    EXPECT_EQ(host.events.viewChanged, events);
}

// A step fits only if the reduced width is strictly smaller than the view: three widths at step 2
// fill it exactly, so step 3 is expected, while 2.9 widths fit at step 2. Thirteen widths would
// need more than the range offers and end at 11. The photo is half the view's height, so the width
// decides.
INSTANTIATE_TEST_SUITE_P(Cases, FullView,
                         ::testing::Values(FitCase{0.5, 0}, FitCase{3.0, 3}, FitCase{2.9, 2}, FitCase{13.0, 11}));

// The grid arrangement switched on or off: the help box goes, the tool
// leaves its mode, and with the grid the whole panorama comes into view.
TEST_F(Canvas, GridArrangementFitsThePanoramaIntoTheView)
{
    const QSize v = viewport();
    addImages({3 * v.width()}, v.height() / 2);
    w->setRenderer(new PreviewRenderer(w->project, &w->canvas->paintCanvas->image, w->canvas));
    TooltipWindow* help = w->renderer->helpWindow();
    ASSERT_NE(help, nullptr);
    for (bool grid : {false, true}) {
        SCOPED_TRACE(grid);
        help->shown = true;
        tool->modes.clear();
        // Reset in each round, so that step 3 can only come from this call. The photo is three
        // views wide, which by the strict fit rule needs step 3; without the grid the zoom must
        // stay at 0.
        w->view->zoom = 0;
        w->gridAlignChanged(grid);
        EXPECT_FALSE(help->shown);
        EXPECT_EQ(tool->modes, std::vector<int>{0});
        EXPECT_EQ(w->view->zoom, grid ? 3 : 0);
    }
}

TEST_F(Canvas, FullViewBeforeLayoutDoesNothing)
{
    addImages({5000}, 100);
    // With an empty viewport no reduction could fit, and a plain search would run through to the
    // last step. The zoom has to stay at 0 instead.
    w->canvas->viewport()->setFixedSize(0, 0);
    w->ZoomFullView();
    w->ZoomFullHeight();
    EXPECT_EQ(w->view->zoom, 0);
}

TEST_F(Canvas, FullHeightFitsTheCanvasHeight)
{
    const int hc = w->canvas->height();
    // The extra 5 rows make step 2 miss clearly: (3 * hc + 5) / 3 is hc + 1, one row too many.
    // Step 3 divides by 4 and fits. The measure is the height of the canvas, not of its viewport.
    addImages({300}, 3 * hc + 5);
    w->ZoomFullHeight();
    EXPECT_EQ(w->view->zoom, 3);
    EXPECT_EQ(host.zoom.currentIndex(), 11);
}

TEST_F(Canvas, ScrollToOverlapPutsTheNextPhotoNearTheLeft)
{
    addImages({3000, 3000, 3000}, 2000);
    w->view->UpdateScrollBars();
    w->canvas->verticalScrollBar()->setValue(300);
    w->ScrollToOverlap(1);
    EXPECT_EQ(w->canvas->verticalScrollBar()->value(), 0);
    // Overlap 1 joins the second and third photo, and the third begins at 2 * 3000 = 6000. The
    // view stops a tenth of its width before that, and the vertical bar goes back to the top.
    EXPECT_EQ(w->canvas->horizontalScrollBar()->value(), 6000 - viewport().width() / 10);
    w->canvas->horizontalScrollBar()->setValue(10);
    w->ScrollToOverlap(2); // the last photo has no overlap
    w->ScrollToOverlap(-1);
    EXPECT_EQ(w->canvas->horizontalScrollBar()->value(), 10);
}

// Drops of real files onto the window.
class Drop : public Canvas {
protected:
    void SetUp() override
    {
        Canvas::SetUp();
        // If this fails, googletest skips the test body but still runs TearDown().
        ASSERT_TRUE(formats.setup(Utf8ToWString(std::string(ZENTREL_BINARY_DIR) + "/bin/io/")).ok());
        // A marker value, set anew for each test because the configuration is global. It shows
        // whether a drop changed the import folder.
        globalConfig.importDir = L"/unchanged/";
    }
    void TearDown() override
    {
        // The object is a member and dies with the fixture after this method, so the global
        // pointer is cleared first.
        Formats = nullptr;
        Canvas::TearDown();
    }
    // Sends the enter and the drop event that Qt would deliver in a real drag. The enter event
    // must be accepted for remote addresses too, as they are filtered out only at the drop. The
    // events do not own the mime data, so it is deleted after both.
    void drop(const QList<QUrl>& urls)
    {
        auto* mime = new QMimeData;
        mime->setUrls(urls);
        QWidget* vp = w->canvas->viewport();
        QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(vp, &enter);
        EXPECT_TRUE(enter.isAccepted());
        QDropEvent event(QPointF(10, 10), Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(vp, &event);
        delete mime;
    }
    static QUrl moon(int i)
    {
        return QUrl::fromLocalFile(QString("%1/tests/data/moon360/img0%2.jpg").arg(ZENTREL_SOURCE_DIR).arg(i));
    }

    FormatFilterList openList, saveList;
    // Holds pointers to the two lists, which are declared before it and therefore outlive it.
    ImageFormats formats{&openList, &saveList};
    testsupport::TempDir temp;
};

TEST_F(Drop, PhotosAreImportedIntoThisWindowAndFitted)
{
    // Dropped out of order on purpose: sorting must make moon(1) the first image.
    drop({moon(3), moon(1), moon(2)});
    PanoramaBase* p = w->project->document;
    ASSERT_EQ(p->images.size(), 3u);
    EXPECT_EQ(QString::fromStdWString(p->images[0]->image ? p->images[0]->image->_fileInfo.path
                                                          : p->images[0]->workImage->_fileInfo.path),
              moon(1).toLocalFile());
    EXPECT_EQ(w->project->state.stage, kStageImagesLoaded);
    EXPECT_EQ(w->project->editor->editMode, kEditSelect);
    EXPECT_EQ(w->project->editor->selectedIndex, -1);
    EXPECT_EQ(globalConfig.importDir, Utf8ToWString(std::string(ZENTREL_SOURCE_DIR) + "/tests/data/moon360/"));
    EXPECT_TRUE(host.loadedProjects.empty());
    EXPECT_TRUE(w->windowTitle().contains("3 Einzelbilder"));
}

TEST_F(Drop, ProjectSortingFirstOpensAloneOtherwiseAllGoToTheLoader)
{
    // A project header: signature and a version the reader knows.
    const QString project = QString::fromStdString(temp.path()) + "/a.pano";
    {
        // The inner block closes the stream, so the header is on disk before isProject() reads the
        // file.
        std::ofstream f(project.toStdString(), std::ios::binary);
        std::string header("PAPF\x01", 5);
        header.resize(512, '\0');
        f << header;
    }
    ASSERT_TRUE(ProjectFile::isProject(project.toStdWString()));
    // Names sort as whole paths, so both files live in one folder: the
    // order must not hang on where the checkout happens to be.
    const QString dir = QString::fromStdString(temp.path());
    ASSERT_TRUE(QFile::copy(moon(1).toLocalFile(), dir + "/b.jpg"));
    ASSERT_TRUE(QFile::copy(moon(1).toLocalFile(), dir + "/0.jpg"));
    // The project is given second but sorts first, a.pano before b.jpg. It alone is opened, and
    // the photo must not reach this window.
    drop({QUrl::fromLocalFile(dir + "/b.jpg"), QUrl::fromLocalFile(project)});
    ASSERT_EQ(host.loadedProjects.size(), 1u);
    EXPECT_EQ(host.loadedProjects[0], project.toStdWString());
    EXPECT_FALSE(host.loadQuiet);
    EXPECT_TRUE(w->project->document->images.empty());

    // A photo sorting before the project: everything goes to the loader,
    // which takes the photo and refuses the project file.
    drop({QUrl::fromLocalFile(project), QUrl::fromLocalFile(dir + "/0.jpg")});
    // The digit 0 sorts before the letter a, so the photo leads. The count of opened projects
    // stays at the 1 from the first drop.
    EXPECT_EQ(host.loadedProjects.size(), 1u);
    EXPECT_EQ(w->project->document->images.size(), 1u);
}

TEST_F(Drop, RemoteUrlsLoadNothingAndKeepTheImportFolder)
{
    drop({QUrl("https://example.org/a.jpg")});
    EXPECT_TRUE(w->project->document->images.empty());
    EXPECT_TRUE(host.loadedProjects.empty());
    EXPECT_EQ(globalConfig.importDir, L"/unchanged/");
}

} // namespace
