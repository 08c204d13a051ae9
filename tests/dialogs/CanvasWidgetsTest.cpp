// The canvas widgets and the five-position layout: image sizes of the
// canvas, opaque painting whatever the host wrote, keys taken before the
// scroll bars, the layout's placement and size hints, the clickable label.
#include "dialogs/CLayout.h"
#include "dialogs/ClickableLabel.h"
#include "dialogs/PRenderHost.h"
#include "dialogs/PaintCanvas.h"
#include "dialogs/ScrollCanvasWidget.h"

#include "DialogDriver.h"

#include <QScrollBar>
#include <QSignalSpy>
#include <QSpacerItem>
#include <QTest>

#include <gtest/gtest.h>

namespace {

class CanvasWidgets : public ::testing::Test {
protected:
    void SetUp() override { dialogtest::application(); }
};

// A host that fills the canvas with one colour whose alpha is 0, and
// counts what it was asked.
class ClearHost : public PRenderHost {
public:
    // Records the request and leaves a colour with alpha 0 in the canvas, so the tests can tell
    // whether the canvas makes its pixels opaque afterwards.
    void renderCanvas(QImage* canvas, QRect rect) override
    {
        ++renders;
        lastRect = rect;
        canvasSize = canvas->size();
        canvas->fill(0x00336699u);
    }
    void updateScrollBars() override { ++scrollUpdates; }
    int renders = 0;
    int scrollUpdates = 0;
    QRect lastRect;
    QSize canvasSize;
};

// A canvas that takes the down arrow itself.
class DownTaker : public ScrollCanvasWidget {
public:
    using ScrollCanvasWidget::ScrollCanvasWidget;
    int taken = 0;

protected:
    // True means the key is used up; false passes it on to the scroll area. Only the down arrow is
    // taken, which leaves Page Down to show the other path.
    bool keyPressed(QKeyEvent* event) override
    {
        if (event->key() != Qt::Key_Down)
            return false;
        ++taken;
        return true;
    }
};

TEST_F(CanvasWidgets, ZeroSideOfTheCanvasBecomesTen)
{
    // Only a side of zero is replaced, each on its own: 0 x 40 becomes 10 x 40, not 10 x 10. The
    // image therefore never has an empty side.
    struct Case {
        QSize widget, image;
    } cases[] = {{{0, 0}, {10, 10}}, {{0, 40}, {10, 40}}, {{30, 0}, {30, 10}}, {{64, 48}, {64, 48}}};
    for (const Case& c : cases) {
        PaintCanvas canvas(nullptr);
        canvas.resize(c.widget);
        // Called by hand because Qt holds back the resize event of a widget that has not been
        // shown.
        canvas.updateBitmapSize();
        EXPECT_EQ(canvas.image.size(), c.image) << c.widget.width() << "x" << c.widget.height();
        EXPECT_EQ(canvas.image.format(), QImage::Format_RGB32);
    }
    PaintCanvas canvas(nullptr);
    // With these two attributes Qt does not clear the background before painting, so whatever the
    // canvas leaves out would show as stale pixels. The next two tests depend on the canvas
    // covering everything.
    EXPECT_TRUE(canvas.testAttribute(Qt::WA_NoSystemBackground));
    EXPECT_TRUE(canvas.testAttribute(Qt::WA_OpaquePaintEvent));
}

TEST_F(CanvasWidgets, EveryPixelIsPaintedOpaque)
{
    ScrollCanvasWidget area(nullptr);
    ClearHost host;
    area.host = &host;
    area.resize(120, 80);
    area.show();
    // grab() paints at once, without waiting for the event loop, so the host has certainly been
    // asked by the next line.
    const QImage shot = area.viewport()->grab().toImage();
    ASSERT_GT(host.renders, 0);
    EXPECT_EQ(host.canvasSize, area.viewport()->size());
    // A step of 7 samples the whole area without comparing each pixel.
    for (int y = 0; y < area.canvas->image.height(); y += 7)
        for (int x = 0; x < area.canvas->image.width(); x += 7)
            ASSERT_EQ(area.canvas->image.pixel(x, y), 0xff336699u) << x << "," << y;
    // Compares the colour alone by forcing the alpha; the alpha itself is checked separately on
    // the next line, so a failure tells which of the two is wrong.
    EXPECT_EQ(shot.pixel(5, 5) | 0xff000000u, 0xff336699u);
    EXPECT_EQ(qAlpha(shot.pixel(5, 5)), 255);
}

TEST_F(CanvasWidgets, PaintWithoutHostStillSizesTheCanvas)
{
    // No host is set, so painting has to size and fill the bitmap without calling one.
    ScrollCanvasWidget area(nullptr);
    area.resize(90, 70);
    area.show();
    area.viewport()->grab();
    EXPECT_EQ(area.canvas->image.size(), area.viewport()->size());
    // Nothing drew into the bitmap: it is the widget's background throughout,
    // never the memory it was given.
    const QRgb background = area.canvas->palette().color(area.canvas->backgroundRole()).rgb();
    const QImage& image = area.canvas->image;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            ASSERT_EQ(image.pixel(x, y) | 0xff000000u, background | 0xff000000u) << x << "," << y;
    // The canvas is the scroll area's viewport itself, not a child of it, so both names lead to
    // the same widget.
    EXPECT_EQ(area.viewport(), area.canvas);
    EXPECT_TRUE(area.hasMouseTracking());
    EXPECT_TRUE(area.canvas->hasMouseTracking());
}

TEST_F(CanvasWidgets, ResizeAsksTheHostForScrollBars)
{
    ScrollCanvasWidget area(nullptr);
    ClearHost host;
    area.host = &host;
    area.resize(100, 100);
    area.show();
    // Showing the widget may already have asked the host, so only the increase after the second
    // resize counts.
    const int before = host.scrollUpdates;
    area.resize(150, 120);
    QCoreApplication::processEvents();
    EXPECT_GT(host.scrollUpdates, before);
}

TEST_F(CanvasWidgets, KeysTakenByTheCanvasNeverReachTheScrollBars)
{
    DownTaker area(nullptr);
    area.resize(100, 100);
    // The range is set by hand, as no host does it here. The steps differ so that the value tells
    // which key arrived: a down arrow that got through would leave 10, Page Down leaves 100.
    area.verticalScrollBar()->setRange(0, 1000);
    area.verticalScrollBar()->setPageStep(100);
    area.verticalScrollBar()->setSingleStep(10);
    area.show();

    QTest::keyClick(&area, Qt::Key_Down);
    EXPECT_EQ(area.taken, 1);
    EXPECT_EQ(area.verticalScrollBar()->value(), 0);

    QTest::keyClick(&area, Qt::Key_PageDown);
    EXPECT_EQ(area.verticalScrollBar()->value(), 100) << "other keys scroll";

    // With the flag off, keys the canvas does not take are dropped, so the bar stays at 100
    // instead of reaching 200. The canvas is still asked first, which is why the down arrow raises
    // taken to 2.
    area.keysToScrollArea = false;
    QTest::keyClick(&area, Qt::Key_PageDown);
    EXPECT_EQ(area.verticalScrollBar()->value(), 100) << "dropped";
    QTest::keyClick(&area, Qt::Key_Down);
    EXPECT_EQ(area.taken, 2);
}

TEST_F(CanvasWidgets, LayoutPlacesRowsColumnsAndCentre)
{
    // Items are spacers with a fixed hint, so that their geometry is what
    // the layout set.
    auto item = [](int w, int h) { return new QSpacerItem(w, h, QSizePolicy::Expanding, QSizePolicy::Expanding); };
    // An item's place, its size hint and the rectangle it must receive in an area of 400 x 300. Of
    // the hint, rows use the height, columns the width, and the centre neither.
    struct Placed {
        int position;
        QSize hint;
        QRect expected;
    };
    // With all five, the rows take the full width first: 20 at the top and 30 at the bottom leave
    // 250 of height from y = 20. The columns take 50 and 60 of the width, so the centre gets 400 -
    // 50 - 60 = 290 from x = 50. Items in the same row stack in the order added: the first bottom
    // item lies at 270, the second at 270 - 40 = 230.
    struct Case {
        const char* what;
        std::vector<Placed> items;
    } cases[] = {
        {"centre over a bottom row", {{CLayout::Center, {10, 10}, {0, 0, 400, 270}}, {CLayout::South, {10, 30}, {0, 270, 400, 30}}}},
        {"all five",
         {{CLayout::North, {5, 20}, {0, 0, 400, 20}},
          {CLayout::South, {5, 30}, {0, 270, 400, 30}},
          {CLayout::West, {50, 5}, {0, 20, 50, 250}},
          {CLayout::East, {60, 5}, {340, 20, 60, 250}},
          {CLayout::Center, {5, 5}, {50, 20, 290, 250}}}},
        {"two bottom rows stack upwards",
         {{CLayout::South, {5, 30}, {0, 270, 400, 30}}, {CLayout::South, {5, 40}, {0, 230, 400, 40}}}},
    };
    for (const Case& c : cases) {
        QWidget host;
        auto* layout = new CLayout(&host, 0, 0);
        std::vector<QLayoutItem*> items;
        for (const Placed& p : c.items) {
            items.push_back(item(p.hint.width(), p.hint.height()));
            layout->add(items.back(), p.position);
        }
        // Called directly so that no window has to be shown and no window system can alter the
        // size.
        layout->setGeometry(QRect(0, 0, 400, 300));
        for (size_t i = 0; i < items.size(); ++i)
            EXPECT_EQ(items[i]->geometry(), c.items[i].expected) << c.what << " item " << i;
    }
}

TEST_F(CanvasWidgets, LayoutSizeHintAndItemAccess)
{
    QWidget host;
    auto* layout = new CLayout(&host, 0, 0);
    // The sums start at -1, and this is visible in every later hint: one centre item of 200 x 100
    // gives 199 x 99, and a left item 30 wide makes it 229.
    EXPECT_EQ(layout->sizeHint(), QSize(-1, -1));
    EXPECT_EQ(layout->minimumSize(), QSize(-1, -1));
    auto* centre = new QSpacerItem(200, 100, QSizePolicy::Expanding, QSizePolicy::Expanding);
    layout->add(centre, CLayout::Center);
    EXPECT_EQ(layout->sizeHint(), QSize(199, 99));
    EXPECT_EQ(layout->count(), 1);
    EXPECT_EQ(layout->itemAt(0), centre);
    // Qt walks a layout by index until it gets a null pointer, so an index out of range must give
    // null and not fail. takeAt follows the same rule and leaves the count alone.
    EXPECT_EQ(layout->itemAt(1), nullptr);
    EXPECT_EQ(layout->itemAt(-1), nullptr);
    EXPECT_EQ(layout->takeAt(-1), nullptr);
    EXPECT_EQ(layout->takeAt(1), nullptr);
    EXPECT_EQ(layout->count(), 1);
    EXPECT_EQ(layout->expandingDirections(), Qt::Horizontal | Qt::Vertical);
    EXPECT_FALSE(layout->hasHeightForWidth());
    // addItem puts an item in the left column: it adds its width only.
    layout->addItem(new QSpacerItem(30, 40));
    EXPECT_EQ(layout->sizeHint(), QSize(229, 99));
    // Taking an item out hands it to the caller, so the test deletes it at the end. Only the left
    // item then remains in the layout.
    QLayoutItem* taken = layout->takeAt(0);
    EXPECT_EQ(taken, centre);
    EXPECT_EQ(layout->count(), 1);
    delete taken;
}

TEST_F(CanvasWidgets, LayoutPlacesWidgetsOfAWindow)
{
    QWidget window;
    auto* layout = new CLayout(&window, 0, 0);
    // Created without a parent; adding it to the layout makes it a child of the window, which the
    // last check confirms and which also settles who deletes it.
    auto* view = new QWidget;
    auto* bottom = new QWidget;
    // The fixed height decides the bottom row, so the view gets the remaining 300 - 30 = 270.
    bottom->setFixedHeight(30);
    layout->addWidget(view, CLayout::Center);
    layout->addWidget(bottom, CLayout::South);
    window.resize(400, 300);
    window.show();
    // Lets the events from showing the window be handled, so that the layout has placed its
    // widgets before they are measured.
    QCoreApplication::processEvents();
    EXPECT_EQ(view->geometry(), QRect(0, 0, 400, 270));
    EXPECT_EQ(bottom->geometry(), QRect(0, 270, 400, 30));
    EXPECT_EQ(view->parentWidget(), &window);
}

TEST_F(CanvasWidgets, ClickableLabelSignalsOnPress)
{
    ClickableLabel label;
    label.setText("Klick");
    label.resize(80, 20);
    label.show();
    // Has to be connected before the press, as a spy counts only signals sent after it was made.
    QSignalSpy clicked(&label, &ClickableLabel::clicked);
    QTest::mousePress(&label, Qt::LeftButton);
    EXPECT_EQ(clicked.count(), 1);
    QTest::mouseRelease(&label, Qt::LeftButton);
    EXPECT_EQ(clicked.count(), 1) << "the release does not click again";
}

} // namespace
