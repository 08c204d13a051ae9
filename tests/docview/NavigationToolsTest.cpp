// The mouse tools' common part and the two navigation tools through the
// canvas of a shown window: the help box takes its clicks before any tool,
// the wheel zooms by whole notches, the scroll tool keeps the pressed point
// under the mouse and tells pan and tilt with a decimal point, the
// selection tool selects, extends and reorders the photos.
#include "ToolWindowFixture.h"

#include "docview/ImgSelectMouseHandler.h"
#include "docview/ScrollMouseHandler.h"
#include "project/PanoramaOptions.h"

#include <QLocale>

#include <clocale>

using namespace kvl;
using namespace tooltest;

namespace {

struct NumbersCase {
    const char* text;
    std::vector<double> values;
    const char* expected;
};

class InsertNumbers : public ::testing::TestWithParam<NumbersCase> {};

TEST_P(InsertNumbers, PutsEachValueWithADecimalPointIntoItsConversion)
{
    const NumbersCase c = GetParam();
    // A comma locale must not reach the status line.
    const std::string saved = std::setlocale(LC_NUMERIC, nullptr);
    std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
    QLocale::setDefault(QLocale(QLocale::German));
    QString out;
    switch (c.values.size()) {
    case 1: out = insertNumbers(QString::fromUtf8(c.text), {c.values[0]}, 2); break;
    case 2: out = insertNumbers(QString::fromUtf8(c.text), {c.values[0], c.values[1]}, 2); break;
    default: out = insertNumbers(QString::fromUtf8(c.text), {}, 2); break;
    }
    std::setlocale(LC_NUMERIC, saved.c_str());
    QLocale::setDefault(QLocale::c());
    EXPECT_EQ(out, QString::fromUtf8(c.expected));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, InsertNumbers,
    ::testing::Values(NumbersCase{"pan: %.2f°, tilt: %.2f°", {12.25, -3.5}, "pan: 12.25°, tilt: -3.50°"},
                      // a translation with the conversions in another form
                      NumbersCase{"Schwenk %5.1f / Neigung %d", {1.5, 2.0}, "Schwenk 1.50 / Neigung 2.00"},
                      // fewer conversions than values: the surplus is dropped
                      NumbersCase{"nur %.2f", {7.0, 8.0}, "nur 7.00"},
                      // more conversions than values: never read, left as text
                      NumbersCase{"%.2f und %.2f und %.2f", {1.0, 2.0}, "1.00 und 2.00 und %.2f"},
                      NumbersCase{"%s %ls %.2f", {4.0}, "%s %ls 4.00"},
                      NumbersCase{"ohne Zahlen", {}, "ohne Zahlen"}));

class Navigation : public ToolWindow {
protected:
    TooltipWindow* help() { return w->renderer->helpWindow(); }
    // The help box folded in the top-right corner, as the canvas shows it.
    QPoint onHelpBox()
    {
        help()->shown = true;
        help()->closed = true;
        help()->rendered = false;
        vp()->repaint();
        return {vp()->width() - 4, 4};
    }
};

TEST_F(Navigation, ALeftClickOnTheHelpBoxTogglesItAndNeverReachesTheTool)
{
    addImages({1000, 1000, 1000}, 900);
    enter(kEditScroll, 0);
    const QPoint box = onHelpBox();
    view()->dragAnchorX = 5;
    globalConfig.overlayTooltip = false;
    const int before = painted.paints;

    press(box);
    EXPECT_FALSE(help()->closed);
    EXPECT_TRUE(globalConfig.overlayTooltip);
    EXPECT_TRUE(help()->pressHeld);
    EXPECT_GT(painted.paints, before); // the box's area is drawn again
    EXPECT_EQ(view()->dragAnchorX, 5); // the scroll tool saw no press
    release(box);
    EXPECT_FALSE(help()->pressHeld);
    EXPECT_EQ(view()->dragAnchorX, 5); // nor the release

    vp()->repaint(); // the open box is larger now
    press(box);
    release(box);
    EXPECT_TRUE(help()->closed);
    EXPECT_FALSE(globalConfig.overlayTooltip);

    // The right button is the tool's.
    press(box, Qt::NoModifier, Qt::RightButton);
    EXPECT_TRUE(help()->closed);
    EXPECT_EQ(view()->dragAnchorX, box.x());
}

TEST_F(Navigation, TheWheelZoomsByWholeNotches)
{
    addImages({100}, 100);
    const struct {
        std::vector<int> deltas;
        int in, out;
    } cases[] = {{{60, 60}, 1, 0}, {{119}, 0, 0}, {{-120}, 0, 1}, {{60, -60}, 0, 0}, {{60, -60, 120}, 1, 0}};
    for (const auto& c : cases) {
        enter(kEditSelect, 0); // a new tool starts with nothing turned
        hostLog.zoomIns = hostLog.zoomOuts = 0;
        for (int d : c.deltas) wheel(d);
        EXPECT_EQ(hostLog.zoomIns, c.in) << c.deltas.size();
        EXPECT_EQ(hostLog.zoomOuts, c.out) << c.deltas.size();
    }
}

TEST_F(Navigation, ADragMovesTheViewSoThatThePressedPointStaysUnderTheMouse)
{
    addImages({1000, 1000, 1000}, 1200);
    enter(kEditScroll, 0);
    w->canvas->horizontalScrollBar()->setValue(200);
    w->canvas->verticalScrollBar()->setValue(100);
    press({300, 300});
    drag({310, 305});
    EXPECT_EQ(w->canvas->horizontalScrollBar()->value(), 190);
    EXPECT_EQ(w->canvas->verticalScrollBar()->value(), 95);
    drag({250, 350});
    EXPECT_EQ(w->canvas->horizontalScrollBar()->value(), 250);
    EXPECT_EQ(w->canvas->verticalScrollBar()->value(), 50);
    release({250, 350});
    EXPECT_EQ(view()->dragAnchorX, kNoAnchor);
    hover({260, 360}); // without a button the view stays
    EXPECT_EQ(w->canvas->horizontalScrollBar()->value(), 250);
}

TEST_F(Navigation, TheStatusTellsPanAndTiltWithADecimalPoint)
{
    // An equirectangular 90-degree row: 3000 pixels for 90 degrees both ways.
    addImages({1000, 1000, 1000}, 900);
    row()->section = {0.0, 90.0, -10.0, 10.0};
    _panoconfig& c = w->project->options.config;
    c.repeatFirst = true;
    c.spherical = true;
    c.verticalCentre = 0.5;
    enter(kEditScroll, 0);
    const std::string saved = std::setlocale(LC_NUMERIC, nullptr);
    std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
    w->canvas->horizontalScrollBar()->setValue(1000);
    hover({500, 630});
    std::setlocale(LC_NUMERIC, saved.c_str());
    ASSERT_FALSE(hostLog.status.empty());
    EXPECT_EQ(hostLog.status.back(), L"pan: 45.00°, tilt: 5.40°");
    EXPECT_EQ(hostLog.cursors.back(), kCursorHand);

    w->ZoomTo(2); // 1000 x 300 window pixels: below it lies nothing
    hover({100, 500});
    EXPECT_EQ(hostLog.status.back(), L"pan: -, tilt: -");

    w->project->document->type = panoDocument;
    hover({100, 100});
    EXPECT_EQ(hostLog.status.back(), L"");
}

class Selection : public ToolWindow {
protected:
    void SetUp() override
    {
        ToolWindow::SetUp();
        // Thumbnails at zoom 0: [4, 104), [120, 220), ... each 100 wide, 80 high.
        addImages({100, 100, 100, 100, 100, 100}, 80);
        for (int i = 0; i < 6; ++i) w->project->document->images[size_t(i)]->workImage->_fileInfo.path =
                                        L"p" + std::to_wstring(i);
        enter(kEditSelect, -1);
    }
    static QPoint thumb(int i, int dx = 50) { return {4 + 116 * i + dx, 40}; }
    std::vector<int> selected() const
    {
        std::vector<int> out;
        const auto& images = w->project->document->images;
        for (size_t i = 0; i < images.size(); ++i)
            if (images[i]->selected) out.push_back(int(i));
        return out;
    }
    std::wstring order() const
    {
        std::wstring s;
        for (const InputImage* image : w->project->document->images) s += image->workImage->_fileInfo.path.substr(1);
        return s;
    }
};

TEST_F(Selection, ClicksSelectToggleAndExtend)
{
    click(thumb(3));
    EXPECT_EQ(selected(), (std::vector<int>{3}));
    EXPECT_EQ(editor()->selectedIndex, 3);
    EXPECT_GT(hostLog.controls, 0);

    click(thumb(1), Qt::ControlModifier);
    EXPECT_EQ(selected(), (std::vector<int>{1, 3}));
    EXPECT_EQ(editor()->selectedIndex, 1);
    click(thumb(3), Qt::ControlModifier);
    EXPECT_EQ(selected(), (std::vector<int>{1}));
    EXPECT_EQ(editor()->selectedIndex, -1);

    click(thumb(2));
    click(thumb(5), Qt::ShiftModifier);
    EXPECT_EQ(selected(), (std::vector<int>{2, 3, 4, 5}));
    EXPECT_EQ(editor()->selectedIndex, 2);

    click({700, 200}); // below the thumbnails
    EXPECT_TRUE(selected().empty());
    EXPECT_EQ(editor()->selectedIndex, -1);
}

TEST_F(Selection, ADragBeyondASixteenthMovesTheSelectionToTheNearestGap)
{
    press(thumb(1));
    drag(thumb(1, 56)); // 6 pixels: 100 / 16 is 6
    EXPECT_EQ(view()->insertIndex, -1);
    drag(thumb(1, 57));
    EXPECT_EQ(view()->insertIndex, 2); // past the middle of thumbnail 1
    EXPECT_EQ(selected(), (std::vector<int>{1}));
    drag(thumb(3, 20));
    EXPECT_EQ(view()->insertIndex, 3);
    drag(thumb(5, 51));
    EXPECT_EQ(view()->insertIndex, 6); // after the last
    release(thumb(5, 51));
    EXPECT_EQ(view()->insertIndex, -1);
    EXPECT_EQ(order(), L"023451");
    EXPECT_EQ(selected(), (std::vector<int>{5}));
}

TEST_F(Selection, AReleaseWithoutADragKeepsTheOrder)
{
    press(thumb(2));
    drag(thumb(2, 53));
    release(thumb(2, 53));
    EXPECT_EQ(order(), L"012345");
    EXPECT_EQ(selected(), (std::vector<int>{2}));
}

} // namespace
