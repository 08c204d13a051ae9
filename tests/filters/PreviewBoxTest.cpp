// The before/after preview box as the filter dialogs embed it, driven inside
// the sharpen dialog opened through the bridge: zoom steps and labels, the fit
// mode, the checkerboard outside the image, panning both views together, the
// wheel, the single/double view and 16-bit images.
#include "FilterDialogHarness.h"

#include <QAction>
#include <QLabel>
#include <QMouseEvent>
#include <QSlider>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

using namespace filterdialogtest;
using dialogtest::child;

namespace {

// Uses EXPECT_NE because gtest's ASSERT macros can only be used in functions returning void. A
// missing action is reported under its object name.
QAction* action(QWidget* w, const char* name)
{
    auto* a = w->findChild<QAction*>(QString::fromLatin1(name));
    EXPECT_NE(a, nullptr) << name;
    return a;
}

// Reads the text the user sees, so the tests check the displayed ratio separately from the slider
// position.
QString label(QWidget* w) { return child<QLabel>(w, "zoomValue")->text(); }

// A flat grey 8-bit image of the given size, as the application stores it.
std::unique_ptr<kvl::tbaseImageData> flat(int width, int height, uint8_t grey)
{
    auto image = std::make_unique<kvl::tbaseImageData>(width, height, kvl::pxBGRA8);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            uint8_t* p = image->line(y) + 4 * x;
            // With equal channels qGray returns exactly this grey, so the tests can compare it
            // without a tolerance.
            p[0] = p[1] = p[2] = grey;
            p[3] = 0;
        }
    return image;
}

// Sends a complete left-button drag straight to the view, in the view's own coordinates. The first
// move repeats the press position and adds no distance; the second carries the whole displacement.
// As in real Qt events, a move names no changed button but lists the left one as held, and the
// release lists none as held.
void drag(QWidget* view, QPoint from, QPoint to)
{
    QMouseEvent press(QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view, &press);
    for (QPoint p : {from, to}) {
        QMouseEvent move(QEvent::MouseMove, p, Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(view, &move);
    }
    QMouseEvent release(QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(view, &release);
}

// Sends one wheel event. A delta of 120 is one notch of an ordinary mouse wheel, positive when
// turned away from the user. The held buttons are a parameter so that a test can turn the wheel in
// the middle of a drag.
void wheel(QWidget* view, int delta, Qt::MouseButtons buttons)
{
    QWheelEvent e(QPointF(10, 10), view->mapToGlobal(QPoint(10, 10)), QPoint(), QPoint(0, delta), buttons,
                  Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(view, &e);
}

// gtest builds a new fixture for each test, so the sharpen filter is reset before every one of
// them.
class PreviewBox : public ::testing::Test {
protected:
    void SetUp() override
    {
        bridge();
        reset(kSharpen);
    }
};

TEST_F(PreviewBox, SliderPositionsGiveTheirRatios)
{
    // Below 15 a position p means (16 - p):1, above it 1:(p - 14). Position 14 thus gives 2:1 and
    // 29 gives 1:15. The cases cover both ends and the steps around 1:1, where the formula changes
    // sides.
    const struct {
        int position;
        const char* text;
    } cases[] = {{0, "16:1"}, {1, "15:1"}, {14, "2:1"}, {15, "1:1"}, {16, "1:2"}, {29, "1:15"}, {30, "1:16"}};
    runDialog(kSharpen, [&](QWidget* w) {
        auto* bar = child<QSlider>(w, "zoomBar");
        EXPECT_EQ(bar->value(), 15);
        EXPECT_EQ(label(w), QStringLiteral("1:1"));
        for (const auto& c : cases) {
            bar->setValue(c.position);
            EXPECT_EQ(label(w), QString::fromLatin1(c.text)) << c.position;
        }
        // At 2:1 every source pixel covers two view pixels.
        bar->setValue(14);
        ASSERT_TRUE(waitForPreview(w));
        const QImage v = afterPicture(w);
        for (int x = 0; x + 1 < v.width(); x += 2)
            ASSERT_EQ(v.pixel(x, 20), v.pixel(x + 1, 20)) << x;
        // Zoom in stops at 16:1, zoom out at 1:16; both leave the fit mode.
        action(w, "zoomAllAction")->trigger();
        EXPECT_TRUE(action(w, "zoomAllAction")->isChecked());
        action(w, "zoomInAction")->trigger();
        EXPECT_FALSE(action(w, "zoomAllAction")->isChecked());
        // Position 0 is the largest magnification, so zooming in lowers the slider value and must
        // stop here.
        bar->setValue(0);
        action(w, "zoomInAction")->trigger();
        EXPECT_EQ(bar->value(), 0);
        EXPECT_EQ(label(w), QStringLiteral("16:1"));
        bar->setValue(30);
        action(w, "zoomOutAction")->trigger();
        EXPECT_EQ(bar->value(), 30);
        action(w, "zoom11Action")->trigger();
        EXPECT_EQ(label(w), QStringLiteral("1:1"));
        press(w, QDialogButtonBox::Cancel);
    });
}

TEST_F(PreviewBox, FitModeNeverMagnifiesAndSmallImagesSitOnACheckerboard)
{
    // Measured in a first run of the dialog, because the test images below are sized relative to
    // the view.
    QSize view;
    runDialog(kSharpen, [&](QWidget* w) {
        ASSERT_TRUE(waitForPreview(w));
        view = child<QWidget>(w, "after")->size();
        press(w, QDialogButtonBox::Cancel);
    });
    // An ASSERT inside the lambda leaves only the lambda, so the size could still be the invalid
    // default of -1 here. The lower bound also leaves a margin beside the half-size image: a view
    // 200 wide shows 100 image columns with 50 free on each side.
    ASSERT_GT(view.width(), 64);

    auto large = flat(view.width() * 2, view.height() * 2, 90);
    runDialog(kSharpen, [&](QWidget* w) {
        ASSERT_TRUE(waitForPreview(w));
        action(w, "zoomAllAction")->trigger();
        // The fit mode shows its reduction with a decimal, unlike the plain "1:2" of the slider
        // step, while the slider moves to the matching position 16.
        EXPECT_EQ(label(w), QStringLiteral("1:2.0"));
        EXPECT_EQ(child<QSlider>(w, "zoomBar")->value(), 16);
        press(w, QDialogButtonBox::Cancel);
    }, large.get());

    // Filling the view would take 2:1 here, so the 1:1 below proves that fitting does not enlarge.
    auto small = flat(view.width() / 2, view.height() / 2, 90);
    runDialog(kSharpen, [&](QWidget* w) {
        ASSERT_TRUE(waitForPreview(w));
        action(w, "zoomAllAction")->trigger();
        EXPECT_EQ(label(w), QStringLiteral("1:1"));
        EXPECT_EQ(child<QSlider>(w, "zoomBar")->value(), 15);
        ASSERT_TRUE(waitForPreview(w));
        // Centred, unmagnified, squares of 16 view pixels outside it.
        const QImage v = afterPicture(w);
        // One square to the right the shade changes, and one further down it changes back, so
        // these three points tell a checkerboard from stripes or a plain fill.
        EXPECT_EQ(qGray(v.pixel(0, 0)), 204);
        EXPECT_EQ(qGray(v.pixel(16, 0)), 255);
        EXPECT_EQ(qGray(v.pixel(16, 16)), 204);
        EXPECT_EQ(qGray(v.pixel(v.width() / 2, v.height() / 2)), 90);
        const QImage b = child<QWidget>(w, "before")->grab().toImage();
        EXPECT_EQ(qGray(b.pixel(0, 0)), 204);
        EXPECT_EQ(qGray(b.pixel(b.width() / 2, b.height() / 2)), 90);
        press(w, QDialogButtonBox::Cancel);
    }, small.get());
}

TEST_F(PreviewBox, DraggingOneViewMovesBothAndTheWheelZooms)
{
    runDialog(kSharpen, [&](QWidget* w) {
        QWidget* before = child<QWidget>(w, "before");
        QWidget* after = child<QWidget>(w, "after");
        ASSERT_TRUE(waitForPreview(w));
        const QImage a0 = afterPicture(w);
        drag(before, QPoint(100, 100), QPoint(110, 104));
        ASSERT_TRUE(waitForPreview(w));
        const QImage a1 = afterPicture(w);
        // The image follows the mouse: what was at (x, y) is now at (x + 10, y + 4).
        int differ = 0;
        // The border of 20 keeps the shifted position inside the picture: x ends at width - 21, so
        // x + 10 reaches at most width - 11. Counting the differences gives one failure message
        // instead of one per pixel.
        for (int y = 20; y < a1.height() - 20; ++y)
            for (int x = 20; x < a1.width() - 20; ++x)
                differ += a1.pixel(x + 10, y + 4) != a0.pixel(x, y);
        EXPECT_EQ(differ, 0);
        // Taken before the second drag as its reference. Converting both grabs to RGB32 makes the
        // comparison depend on colour alone.
        const QImage b1 = before->grab().toImage().convertToFormat(QImage::Format_RGB32);
        // Now the other view is dragged, by (-10, -4), so what was at (x + 10, y + 4) moves to (x,
        // y).
        drag(after, QPoint(50, 50), QPoint(40, 46));
        ASSERT_TRUE(waitForPreview(w));
        const QImage b2 = before->grab().toImage().convertToFormat(QImage::Format_RGB32);
        differ = 0;
        for (int y = 20; y < b2.height() - 20; ++y)
            for (int x = 20; x < b2.width() - 20; ++x)
                differ += b2.pixel(x, y) != b1.pixel(x + 10, y + 4);
        EXPECT_EQ(differ, 0);

        // With the left button held the wheel must leave the zoom alone; the same notch without a
        // button then goes one step to 2:1.
        wheel(after, 120, Qt::LeftButton);
        EXPECT_EQ(label(w), QStringLiteral("1:1"));
        wheel(after, 120, Qt::NoButton);
        EXPECT_EQ(label(w), QStringLiteral("2:1"));
        wheel(before, -120, Qt::NoButton);
        EXPECT_EQ(label(w), QStringLiteral("1:1"));
        press(w, QDialogButtonBox::Cancel);
    });
}

TEST_F(PreviewBox, ExactlyOneViewModeAndItCarriesToTheNextDialog)
{
    runDialog(kSharpen, [&](QWidget* w) {
        QAction* single = action(w, "singlePrevAction");
        QAction* both = action(w, "doublePrevAction");
        EXPECT_TRUE(both->isChecked());
        EXPECT_FALSE(single->isChecked());
        single->trigger();
        EXPECT_TRUE(single->isChecked());
        EXPECT_FALSE(both->isChecked());
        EXPECT_FALSE(child<QWidget>(w, "leftWidget")->isVisible());
        press(w, QDialogButtonBox::Ok);
    });
    runDialog(kBalance, [&](QWidget* w) {
        // Nothing has been clicked in this dialog yet, so the checked state can only come from the
        // previous one.
        QAction* single = action(w, "singlePrevAction");
        QAction* both = action(w, "doublePrevAction");
        EXPECT_TRUE(single->isChecked());
        EXPECT_FALSE(child<QWidget>(w, "leftWidget")->isVisible());
        ASSERT_TRUE(waitForPreview(w));
        single->trigger(); // clicking the checked "Nachher" goes back to the double view
        EXPECT_TRUE(both->isChecked());
        EXPECT_FALSE(single->isChecked());
        EXPECT_TRUE(child<QWidget>(w, "leftWidget")->isVisible());
        press(w, QDialogButtonBox::Cancel);
    });
}

TEST_F(PreviewBox, SixteenBitImagesShowTheirHighBytes)
{
    kvl::tbaseImageData image(300, 200, kvl::pxBGRA16);
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) {
            uint16_t* p = image.line<uint16_t>(y) + 4 * x;
            // The low bytes are 0xFF to tell taking the high byte from rounding: 0x40FF / 257 is
            // about 64.7 and would round to 0x41, not 0x40.
            p[0] = uint16_t(0x40FF);
            p[1] = uint16_t(0x80FF);
            p[2] = uint16_t(0xC0FF);
            p[3] = 0;
        }
    runDialog(kSharpen, [&](QWidget* w) {
        ASSERT_TRUE(waitForPreview(w));
        const QImage b = child<QWidget>(w, "before")->grab().toImage();
        const QImage a = afterPicture(w);
        for (const QImage& v : {b, a}) {
            const QRgb c = v.pixel(v.width() / 2, v.height() / 2);
            EXPECT_EQ(qBlue(c), 0x40);
            EXPECT_EQ(qGreen(c), 0x80);
            EXPECT_EQ(qRed(c), 0xC0);
        }
        press(w, QDialogButtonBox::Cancel);
    }, &image);
}

// Positions on wide images are computed in 64 bits: at 1:1 the centre of an
// image over a million pixels wide lies beyond 2^31 / 4096.
TEST_F(PreviewBox, ImagesWiderThanHalfAMillionPixelsShowTheRightColumns)
{
    const int width = 1100000;
    kvl::tbaseImageData image(width, 4, kvl::pxBGRA8);
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < width; ++x) {
            uint8_t* p = image.line(y) + 4 * size_t(x);
            // The column number is spread over blue, green and red, so each pixel names its own
            // column. Column 550000 is 0x086470 and gets blue 0x70, green 0x64 and red 0x08.
            p[0] = uint8_t(x);
            p[1] = uint8_t(x >> 8);
            p[2] = uint8_t(x >> 16);
            p[3] = 0;
        }
    runDialog(kSharpen, [&](QWidget* w) {
        ASSERT_TRUE(waitForPreview(w));
        QWidget* after = child<QWidget>(w, "after");
        const QImage v = afterPicture(w);
        // Source column at the left edge of the view. For a view 300 wide it is 549850, so view
        // column 150 shows column 550000.
        const int ox = (width - after->width()) / 2;
        const int row = (after->height() - image.height) / 2 + 1; // the image is centred vertically
        int checked = 0;
        for (int k = 0; k < v.width(); ++k) {
            const int x = ox + k;
            if ((x & 255) == 0 || (x & 255) == 255)
                continue; // where the pattern wraps, sharpening changes it
            ++checked;
            ASSERT_EQ(v.pixel(k, row), qRgb((x >> 16) & 255, (x >> 8) & 255, x & 255)) << k;
        }
        // Guards against a loop that compared next to nothing. Only 2 of every 256 columns are
        // skipped, so far more than half must have been checked.
        EXPECT_GT(checked, v.width() / 2);
        press(w, QDialogButtonBox::Cancel);
    }, &image);
}

} // namespace
