// The tone-curve editor, the low/high bar, the histogram and the gradient
// bar on their own, driven with the mouse at the sizes the dialogs give
// them; and the ".pcv" curve files, sound and hostile.
#include "../dialogs/DialogDriver.h"

#include "filters/CurveFile.h"
#include "filters/TCurveEdit.h"
#include "filters/TGradientBar.h"
#include "filters/THiLoBar.h"
#include "filters/THistogram.h"

#include <QDir>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <cstring>

namespace {

using kvl::tpoint;

// A curve channel with the given points and an identity table.
kvl::_CurveChannel channel(std::vector<tpoint> points)
{
    // The table starts as the identity, so a test that wants to see it rebuilt has to spoil it
    // first.
    kvl::_CurveChannel c;
    c.points = std::move(points);
    for (int k = 0; k < 256; ++k)
        c.lut[k] = c.manualLut[k] = uint8_t(k);
    return c;
}

// Pixel of curve position (x, y) at the editor's size of 258.
QPoint at(int x, int y) { return QPoint(x + 1, 256 - y); }

// sendEvent delivers the event at once and straight to the widget, so the effect can be read on
// the next line without running an event loop. button is the one that changed and held the state
// after the event: a move has no button of its own but the left one held, a release has the left
// button and none held.
void send(QWidget* w, QEvent::Type type, QPoint pos, Qt::MouseButton button, Qt::MouseButtons held)
{
    QMouseEvent e(type, pos, button, held, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}
void press(QWidget* w, QPoint p) { send(w, QEvent::MouseButtonPress, p, Qt::LeftButton, Qt::LeftButton); }
void moveHeld(QWidget* w, QPoint p) { send(w, QEvent::MouseMove, p, Qt::NoButton, Qt::LeftButton); }
void release(QWidget* w, QPoint p) { send(w, QEvent::MouseButtonRelease, p, Qt::LeftButton, Qt::NoButton); }

std::vector<std::pair<int, int>> xy(const kvl::_CurveChannel& c)
{
    std::vector<std::pair<int, int>> out;
    for (const tpoint& p : c.points)
        out.emplace_back(p.x, p.y);
    return out;
}

// Each test gets a new editor of 258 by 258 pixels, which is 256 levels and one pixel more on
// every side: curve (0, 0) is pixel (1, 256) and (255, 255) is pixel (256, 1). The editor writes
// into the channel handed to setCurve, so the tests read points and lut from their own variable
// after a mouse event.
class Editor : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The application object has to exist before the first widget is made.
        dialogtest::application();
        editor = std::make_unique<TCurveEdit>();
        editor->resize(258, 258);
    }
    std::unique_ptr<TCurveEdit> editor;
};

TEST_F(Editor, EndPointsGiveTheIdentityAndASteepCurveItsOvershoot)
{
    for (int mode : {1, 2}) {
        auto c = channel({{0, 0}, {255, 255}});
        // With 7 in every entry the check can only pass if the editor has rebuilt the table.
        std::memset(c.lut, 7, 256);
        editor->setCurve(&c);
        editor->SetMode(mode);
        for (int k = 0; k < 256; ++k)
            ASSERT_EQ(c.lut[k], k) << "mode " << mode << " entry " << k;
    }
    auto steep = channel({{10, 0}, {20, 250}});
    editor->setCurve(&steep);
    editor->SetMode(1);
    // Entry 10 is 12 although the point there has y = 0: the drawn curve need not meet a steep
    // point exactly, and the test pins that. The two end entries take the level of the nearest
    // point, 0 on the left and 250 on the right.
    EXPECT_EQ(steep.lut[10], 12);
    EXPECT_EQ(steep.lut[0], 0);
    EXPECT_EQ(steep.lut[255], 250);
    // A list emptied by a damaged block renders as the identity.
    auto empty = channel({});
    std::memset(empty.lut, 9, 256);
    editor->setCurve(&empty);
    editor->SetMode(1);
    for (int k = 0; k < 256; ++k)
        ASSERT_EQ(empty.lut[k], k);
}

TEST_F(Editor, APressAddsAnActivePointUpToTwenty)
{
    auto c = channel({{0, 0}, {255, 255}});
    editor->setCurve(&c);
    editor->SetMode(1);
    QSignalSpy changed(editor.get(), &TCurveEdit::changed);
    // The new point is sorted in by its x, and press and release together signal once.
    press(editor.get(), at(100, 60));
    release(editor.get(), at(100, 60));
    EXPECT_EQ(xy(c), (std::vector<std::pair<int, int>>{{0, 0}, {100, 60}, {255, 255}}));
    EXPECT_EQ(changed.count(), 1);
    // Within 8 in x and y the point is taken, not a new one added.
    press(editor.get(), at(108, 52));
    // (108, 52) is exactly 8 from (100, 60) in both directions, so the limit itself still counts
    // as a hit.
    EXPECT_EQ(editor->activePoint(), 1);
    EXPECT_EQ(c.points.size(), 3u);
    release(editor.get(), at(108, 52));
    // In y this is 10 from (100, 60) and 18 from (108, 52), so it is out of reach whether or not
    // the last press moved the point.
    press(editor.get(), at(109, 70));
    EXPECT_EQ(c.points.size(), 4u);
    release(editor.get(), at(109, 70));
    // Sixteen presses take the list from 4 to 20 points. Each lies 5 to the right and 9 lower than
    // the one before, and 9 is more than the reach of 8, so none of them takes an existing point.
    for (int i = 0; c.points.size() < 20; ++i) {
        press(editor.get(), at(130 + 5 * (i % 20), 200 - 9 * i));
        release(editor.get(), QPoint());
    }
    // Full: the press only repaints and signals.
    const int before = changed.count();
    const auto full = xy(c);
    press(editor.get(), at(30, 220));
    EXPECT_EQ(xy(c), full);
    EXPECT_EQ(changed.count(), before + 1);
}

TEST_F(Editor, APointDraggedOntoItsNeighbourDropsOutAndComesBack)
{
    auto c = channel({{0, 0}, {100, 100}, {150, 150}, {255, 255}});
    editor->setCurve(&c);
    editor->SetMode(2);
    press(editor.get(), at(100, 100));
    ASSERT_EQ(editor->activePoint(), 1);
    // Column 160 is past the neighbour at 150, so the dragged point leaves the list. The editor
    // still remembers it while the button is held: the next move, back between 0 and 150, puts it
    // in again at index 1.
    moveHeld(editor.get(), at(160, 120));
    EXPECT_EQ(xy(c), (std::vector<std::pair<int, int>>{{0, 0}, {150, 150}, {255, 255}}));
    moveHeld(editor.get(), at(120, 90));
    EXPECT_EQ(xy(c), (std::vector<std::pair<int, int>>{{0, 0}, {120, 90}, {150, 150}, {255, 255}}));
    EXPECT_EQ(editor->activePoint(), 1);
    // Dragged beyond the square it stays inside.
    moveHeld(editor.get(), at(130, 400));
    // Pixel row 256 - 400 = -144 lies above the widget; y is held at 255 while x still follows the
    // mouse.
    EXPECT_EQ(xy(c)[1], std::make_pair(130, 255));
    release(editor.get(), at(130, 400));
    EXPECT_EQ(c.lut[130], 255);

    // Of two points neither goes; at column 0 the moved one stays a level.
    auto two = channel({{0, 0}, {255, 255}});
    editor->setCurve(&two);
    editor->SetMode(1);
    press(editor.get(), at(255, 255));
    moveHeld(editor.get(), at(-20, 10));
    EXPECT_EQ(two.points.size(), 2u);
    for (const tpoint& p : two.points) {
        EXPECT_GE(p.x, 0);
        EXPECT_LE(p.x, 255);
    }
    // A further move with the point already at the edge must not push either one below 0, as x is
    // a column of the 256-entry table.
    moveHeld(editor.get(), at(-40, 12));
    for (const tpoint& p : two.points)
        EXPECT_GE(p.x, 0);
    release(editor.get(), QPoint());
}

TEST_F(Editor, FreehandStrokesFillEveryColumnAndSmoothingSpreadsASpike)
{
    auto c = channel({{0, 0}, {255, 255}});
    editor->setCurve(&c);
    editor->SetMode(0);
    press(editor.get(), at(10, 200));
    // A single move covers 50 columns, as a fast mouse does, and the columns between have to be
    // filled along the line. It falls 100 levels, 2 for each column, so column 35 is expected at
    // 150; the tolerance of 1 leaves room for rounding.
    moveHeld(editor.get(), at(60, 100));
    for (int x = 10; x <= 60; ++x)
        EXPECT_NEAR(c.lut[x], 200 - 2 * (x - 10), 1) << x;
    release(editor.get(), QPoint());

    auto spike = channel({{0, 0}, {255, 255}});
    std::memset(spike.lut, 0, 256);
    spike.lut[128] = 255;
    // Both tables get the spike, so the result doesn't depend on which of them the freehand mode
    // starts from.
    std::memcpy(spike.manualLut, spike.lut, 256);
    editor->setCurve(&spike);
    editor->SetMode(0);
    editor->Smooth();
    // The mean of five neighbours spreads 255 as 255 / 5 = 51 over entries 126 to 130.
    for (int k = 0; k < 256; ++k)
        EXPECT_EQ(spike.lut[k], k >= 126 && k <= 130 ? 51 : 0) << k;
    auto identity = channel({});
    editor->setCurve(&identity);
    editor->SetMode(0);
    // A straight line has to survive smoothing, its ends included. Averaging entry 0 with just its
    // two right-hand neighbours would give (0 + 1 + 2) / 3 = 1 and fail here.
    editor->Smooth();
    for (int k = 0; k < 256; ++k)
        ASSERT_EQ(identity.lut[k], k);
}

TEST(SmallWidgets, LowHighBarPointers)
{
    dialogtest::application();
    THiLoBar bar;
    bar.resize(265, 12);
    EXPECT_EQ(bar.columnOf(0), 5);
    EXPECT_EQ(bar.columnOf(255), 259);
    QSignalSpy changed(&bar, &THiLoBar::changed);
    bar.SetPositionLo(-3);
    bar.SetPositionHi(300);
    EXPECT_EQ(bar.low, 0);
    EXPECT_EQ(bar.high, 255);
    EXPECT_EQ(changed.count(), 0);
    // More than 5 levels from both: nothing.
    press(&bar, QPoint(bar.columnOf(100), 5));
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(bar.low, 0);
    // Near both: the low pointer, dragged past the high one and beyond the end.
    bar.SetPositionLo(120);
    bar.SetPositionHi(122);
    // Level 118 is 2 from the low pointer at 120 and 4 from the high one at 122, both within
    // reach.
    press(&bar, QPoint(123, 5)); // v = 123 - 5
    EXPECT_EQ(bar.low, 118);
    EXPECT_EQ(bar.high, 122);
    // The pointers may cross: low stops at the last level, 255, and high stays at 122.
    moveHeld(&bar, QPoint(400, 5));
    EXPECT_EQ(bar.low, 255);
    EXPECT_EQ(bar.high, 122);
    // One signal for the press and one for the move; positions set from code send none.
    EXPECT_EQ(changed.count(), 2);
    release(&bar, QPoint(400, 5));
}

TEST(SmallWidgets, HistogramAndGradientLineUpLevelForLevel)
{
    dialogtest::application();
    THistogram h;
    h.resize(258, 64);
    h.SetGray(true);
    // Without counts only the black edge and the grey ground are painted. Grabbing paints the
    // widget without showing it.
    QImage empty = h.grab().toImage();
    EXPECT_EQ(empty.pixel(0, 10), qRgb(0, 0, 0));
    EXPECT_EQ(empty.pixel(100, 0), qRgb(0, 0, 0));
    EXPECT_EQ(empty.pixel(100, 30), qRgb(128, 128, 128));
    // One bin per column: red bin b holds b, so column b + 1 rises with b.
    for (int b = 0; b < 256; ++b)
        h.counts()[b] = b * 10;
    h.SetGreen(false);
    h.SetBlue(false);
    h.SetGray(false);
    h.SetRed(true);
    const QImage red = h.grab().toImage();
    for (int b : {10, 100, 200, 255}) {
        // The tallest bin, 2550, fills the 62 rows inside the edge. Bin 100 gives 1000 * 62 / 2550
        // = 24, so its top pixel is in row 63 - 24 = 39 and row 38 is ground again.
        const int v = int(int64_t(b) * 10 * 62 / 2550);
        EXPECT_EQ(red.pixel(b + 1, 63 - v), qRgb(b, 0, 0)) << b;
        // Bin 255 reaches v = 62, where the row above it is the black edge and not ground.
        if (v < 61)
            EXPECT_EQ(red.pixel(b + 1, 62 - v), qRgb(128, 128, 128)) << b;
    }

    TGradientBar g;
    g.resize(258, 18);
    const QImage ramp = g.grab().toImage();
    // Level i - 1 stands in column i, the same shift by one as in the histogram.
    for (int i : {1, 2, 100, 256})
        EXPECT_EQ(qRed(ramp.pixel(i, 9)), i - 1) << i;
}

// ".pcv" files.

std::vector<uint8_t> pointsFile(int mode, const std::vector<std::vector<std::pair<int, int>>>& lists)
{
    // After the magic and the mode byte comes each list as a 32-bit count, low byte first, and one
    // byte each for x and y. Four lists of two points make 4 + 4 * (4 + 4) = 36 bytes.
    std::vector<uint8_t> f{'P', 'C', 'V', uint8_t(mode)};
    for (const auto& l : lists) {
        const uint32_t n = uint32_t(l.size());
        for (int b = 0; b < 4; ++b)
            f.push_back(uint8_t(n >> (8 * b)));
        for (auto [x, y] : l) {
            f.push_back(uint8_t(x));
            f.push_back(uint8_t(y));
        }
    }
    return f;
}

TEST(CurveFiles, RoundTripInEveryMode)
{
    for (int mode : {0, 1, 2}) {
        kvl::_CurveStruct curve{};
        curve.mode = mode;
        int i = 0;
        for (kvl::_CurveChannel* c : {&curve.red, &curve.green, &curve.blue, &curve.master}) {
            // Each channel gets its own points and table, so two channels swapped on the way would
            // show. The last one, i = 3, has (0, 9), (43, 90) and (255, 247).
            c->points = {{0, 3 * i}, {40 + i, 90}, {255, 250 - i}};
            for (int k = 0; k < 256; ++k)
                c->lut[k] = uint8_t((k * (i + 2)) & 255);
            ++i;
        }
        const std::string path = QDir::tempPath().toStdString() + "/roundtrip-" + std::to_string(mode) + ".pcv";
        ASSERT_TRUE(kvl::writeCurveFile(path.c_str(), curve));
        kvl::CurveFileData file;
        ASSERT_TRUE(kvl::readCurveFile(path.c_str(), file));
        EXPECT_EQ(file.mode, mode);
        kvl::_CurveStruct back{};
        kvl::takeCurveFile(file, back);
        for (int ch = 0; ch < 4; ++ch) {
            const kvl::_CurveChannel* a = kvl::fileChannel(curve, ch);
            const kvl::_CurveChannel* b = kvl::fileChannel(back, ch);
            // A file of mode 0 carries the tables and no points, and the table read goes into both
            // lut and manualLut. The other modes carry the points alone, so only these are
            // compared.
            if (mode == 0) {
                EXPECT_EQ(std::memcmp(a->lut, b->lut, 256), 0);
                EXPECT_EQ(std::memcmp(a->lut, b->manualLut, 256), 0);
                EXPECT_TRUE(b->points.empty());
            } else {
                EXPECT_EQ(xy(*a), xy(*b));
            }
        }
    }
}

TEST(CurveFiles, HostileFilesAreRefused)
{
    const std::vector<std::pair<int, int>> two{{0, 0}, {255, 255}};
    std::vector<uint8_t> hugeCount = pointsFile(1, {two, two, two, two});
    // Bytes 4 to 7 are the count of the first list, here 4294967295 with only a few bytes behind
    // it.
    hugeCount[4] = hugeCount[5] = hugeCount[6] = hugeCount[7] = 0xFF;
    std::vector<uint8_t> shortList = pointsFile(2, {two, two, two, two});
    shortList.pop_back();
    std::vector<uint8_t> shortTable{'P', 'C', 'V', 0};
    // Four tables of 256 entries need 1024 bytes after the header; this is one short.
    shortTable.resize(4 + 1023);
    std::vector<std::pair<int, int>> many;
    // One point more than the 20 the editor allows.
    for (int i = 0; i < 21; ++i)
        many.emplace_back(i * 10, i);
    const struct {
        const char* fault;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"mode-3", {'P', 'C', 'V', 3}},
        {"ends-after-magic", {'P', 'C', 'V'}},
        {"wrong-magic", {'P', 'C', 'X', 1}},
        {"empty-list", pointsFile(1, {two, {}, two, two})},
        {"21-points", pointsFile(1, {two, two, many, two})},
        {"count-4G", hugeCount},
        {"short-list", shortList},
        {"short-table", shortTable},
        {"missing-lists", pointsFile(1, {two, two})},
    };
    for (const auto& c : cases) {
        kvl::CurveFileData file;
        // No accepted file has mode 9, so finding it afterwards shows that a refused file left the
        // mode alone.
        file.mode = 9;
        EXPECT_FALSE(kvl::parseCurveFile(c.bytes.data(), c.bytes.size(), file)) << c.fault;
        EXPECT_EQ(file.mode, 9) << c.fault;
    }
    // Unordered lists come back ordered by x.
    kvl::CurveFileData file;
    const auto unordered = pointsFile(1, {{{200, 1}, {0, 0}, {90, 5}}, two, two, two});
    ASSERT_TRUE(kvl::parseCurveFile(unordered.data(), unordered.size(), file));
    EXPECT_EQ(file.points[0][0].x, 0);
    EXPECT_EQ(file.points[0][2].x, 200);
}

} // namespace
