// The tone-curve and levels dialogs opened by command 1 through the bridge on
// a photo of the sample row: lists, modes, the curve editor, curve files
// through the file dialogs (and the error box for a hostile one), the level
// bars and spin boxes, OK, Cancel and Reset.
#include "FilterDialogHarness.h"

#include "filters/CurveBlock.h"
#include "filters/FilterParams.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstring>

using namespace filterdialogtest;
using dialogtest::child;

namespace {

// The tone curve as its block holds it.
kvl::_CurveStruct curve()
{
    // Reads the parameter block afresh on each call, so it shows the edits of an open dialog as
    // well as what is left after it closes.
    const std::vector<uint8_t> b = params(kCurve);
    kvl::_CurveStruct c{};
    EXPECT_TRUE(kvl::readCurveBlock(b.data(), int32_t(b.size()), c));
    return c;
}

kvl::LevelsValues levels()
{
    const std::vector<uint8_t> b = params(kLevels);
    kvl::LevelsValues v{};
    // Copies no more than the smaller of the two sizes; with a shorter block the remaining fields
    // stay zero.
    std::memcpy(&v, b.data(), std::min(sizeof v, b.size()));
    return v;
}

void send(QWidget* w, QEvent::Type type, QPoint pos, Qt::MouseButton button, Qt::MouseButtons held)
{
    QMouseEvent e(type, pos, button, held, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

// A freehand or point stroke on the editor from curve position a to b.
void stroke(QWidget* editor, QPoint a, QPoint b)
{
    // Curve values grow upwards and widget rows downwards, with one pixel of margin. Curve
    // position (0, 255) becomes pixel (1, 1), and (255, 0) becomes (256, 256).
    auto px = [](QPoint c) { return QPoint(c.x() + 1, 256 - c.y()); };
    send(editor, QEvent::MouseButtonPress, px(a), Qt::LeftButton, Qt::LeftButton);
    send(editor, QEvent::MouseMove, px(b), Qt::NoButton, Qt::LeftButton);
    send(editor, QEvent::MouseButtonRelease, px(b), Qt::LeftButton, Qt::NoButton);
}

// Answers the next file dialog with a path (empty: cancels it).
std::unique_ptr<dialogtest::ModalDriver> answerFileDialog(QWidget* outer, const QString& path,
                                                          QString* caption = nullptr, QStringList* filters = nullptr,
                                                          QString* folder = nullptr)
{
    // Create the driver before the click that opens the file dialog, because that click returns
    // only once the dialog is closed. The handler copies the output pointers, so the caller's
    // strings must live until then.
    return std::make_unique<dialogtest::ModalDriver>(
        [=](QWidget* w) {
            auto* fd = qobject_cast<QFileDialog*>(w);
            ASSERT_NE(fd, nullptr);
            if (caption)
                *caption = fd->windowTitle();
            if (folder)
                *folder = fd->directory().absolutePath();
            if (filters)
                *filters = fd->nameFilters();
            if (path.isEmpty()) {
                fd->reject();
                return;
            }
            fd->selectFile(path);
            // Called by name because accept() is protected in QFileDialog.
            QMetaObject::invokeMethod(fd, "accept");
        },
        outer);
}

class CurveDialogs : public ::testing::Test {
protected:
    void SetUp() override
    {
        bridge();
        // The parameter blocks outlast a dialog, so both go back to their defaults before each
        // test.
        reset(kCurve);
        reset(kLevels);
    }
};

TEST_F(CurveDialogs, ToneCurveListsModesAndSmoothing)
{
    // The function runs while the dialog is open, and runDialog returns after it closes: 1 for OK,
    // 0 for Cancel.
    const intptr_t answer = runDialog(kCurve, [](QWidget* w) {
        EXPECT_EQ(w->windowTitle(), QStringLiteral("Tonkurve"));
        auto* channels = child<QComboBox>(w, "channelBox");
        auto* modes = child<QComboBox>(w, "modeBox");
        QStringList c, m;
        for (int i = 0; i < channels->count(); ++i)
            c << channels->itemText(i);
        for (int i = 0; i < modes->count(); ++i)
            m << modes->itemText(i);
        EXPECT_EQ(c, (QStringList{"Rot", "Grün", "Blau", "Grau"}));
        EXPECT_EQ(m, (QStringList{"Manuell", "Kurve", "Linear"}));
        // The defaults are channel 3, "Grau", and mode 1, "Kurve". Smoothing is offered only in
        // mode 0, "Manuell".
        EXPECT_EQ(channels->currentIndex(), 3);
        EXPECT_EQ(modes->currentIndex(), 1);
        auto* smooth = child<QPushButton>(w, "smButton");
        EXPECT_FALSE(smooth->isEnabled());
        modes->setCurrentIndex(2);
        EXPECT_FALSE(smooth->isEnabled());
        modes->setCurrentIndex(0);
        EXPECT_TRUE(smooth->isEnabled());

        // A freehand stroke on red survives a trip through the curve mode.
        channels->setCurrentIndex(0);
        stroke(child<QWidget>(w, "curveEdit"), QPoint(20, 200), QPoint(120, 30));
        const kvl::_CurveStruct drawn = curve();
        // An untouched curve maps 70 to 70. The straight line from (20, 200) to (120, 30) passes
        // 115 there.
        EXPECT_NE(drawn.red.lut[70], 70);
        modes->setCurrentIndex(1);
        // In curve mode the table follows red's points, which the freehand stroke did not touch,
        // so it is the identity again. The drawn table is kept aside and returns with mode 0.
        EXPECT_EQ(curve().red.lut[70], 70);
        modes->setCurrentIndex(0);
        EXPECT_EQ(std::memcmp(curve().red.lut, drawn.red.lut, 256), 0);
        press(w, QDialogButtonBox::Ok);
    });
    EXPECT_EQ(answer, 1);
    // OK keeps the choice of mode and channel along with the curves.
    EXPECT_EQ(curve().mode, 0);
    EXPECT_EQ(curve().channel, 0);
}

TEST_F(CurveDialogs, DeleteResetsTheSelectedCurveAndCancelRestoresAll)
{
    runDialog(kCurve, [](QWidget* w) {
        auto* editor = child<QWidget>(w, "curveEdit");
        // The press lands on the identity curve at 128 and inserts a point, which the move lifts
        // to 200. With the two end points that makes three.
        stroke(editor, QPoint(128, 128), QPoint(128, 200)); // master: a new point dragged up
        child<QComboBox>(w, "channelBox")->setCurrentIndex(1);
        stroke(editor, QPoint(60, 60), QPoint(60, 10)); // green
        EXPECT_EQ(curve().master.points.size(), 3u);
        EXPECT_EQ(curve().green.points.size(), 3u);
        child<QComboBox>(w, "channelBox")->setCurrentIndex(3);
        // Deletes only the selected channel's curve, back to its two end points and the identity.
        // Green, edited but not selected, keeps its third point.
        QTest::mouseClick(child<QPushButton>(w, "delButton"), Qt::LeftButton);
        const kvl::_CurveStruct c = curve();
        EXPECT_EQ(c.master.points.size(), 2u);
        EXPECT_EQ(c.master.lut[128], 128);
        EXPECT_EQ(c.green.points.size(), 3u);
        // The stroke pulled the curve at 60 down to 10, so a value below 30 shows that the table
        // still follows the point.
        EXPECT_LT(c.green.lut[60], 30);
        press(w, QDialogButtonBox::Cancel);
    });
    const kvl::_CurveStruct c = curve();
    // Cancel goes back to the state at opening, so the green edit is undone although the delete
    // button had left it alone.
    EXPECT_EQ(c.green.points.size(), 2u);
    EXPECT_EQ(c.green.lut[60], 60);
    EXPECT_EQ(c.channel, 3);
    EXPECT_EQ(c.mode, 1);
}

TEST_F(CurveDialogs, CurveFilesThroughTheFileDialogs)
{
    QTemporaryDir dir;
    const QString manual = dir.filePath(QStringLiteral("hand.pcv"));
    const QString hostile = dir.filePath(QStringLiteral("mode-3.pcv"));
    {
        QFile f(hostile);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // Four leading bytes and nothing after them, whereas a saved file carries another 1024
        // bytes. The length is given, so no terminating zero is written.
        f.write("PCV\x03", 4);
    }
    kvl::_CurveStruct savedManual{};
    runDialog(kCurve, [&](QWidget* w) {
        child<QComboBox>(w, "modeBox")->setCurrentIndex(0);
        child<QComboBox>(w, "channelBox")->setCurrentIndex(2);
        stroke(child<QWidget>(w, "curveEdit"), QPoint(0, 255), QPoint(255, 0)); // blue inverted
        QString caption;
        QStringList filters;
        auto driver = answerFileDialog(w, manual, &caption, &filters);
        QTest::mouseClick(child<QPushButton>(w, "saveButton"), Qt::LeftButton);
        EXPECT_TRUE(driver->fired());
        EXPECT_EQ(caption, QStringLiteral("Kurve speichern..."));
        EXPECT_EQ(filters, QStringList{QStringLiteral("Tonkurve (*.pcv)")});
        // Taken before Cancel, which puts the old curve back. The next dialog thus starts without
        // the inversion, and the blue table it compares can only come from the file.
        savedManual = curve();
        press(w, QDialogButtonBox::Cancel);
    });
    ASSERT_TRUE(QFile::exists(manual));
    // Four bytes in front, then 1024, which is the size of four 256-byte tables.
    EXPECT_EQ(QFile(manual).size(), 4 + 1024);

    // Loaded in a point mode: the dialog switches to "Manuell" with the
    // file's tables; the point lists stay.
    runDialog(kCurve, [&](QWidget* w) {
        // Counted before loading, to show that the file replaces the tables and not the points.
        const auto pointsBefore = curve().blue.points.size();
        QString caption, folder;
        auto driver = answerFileDialog(w, manual, &caption, nullptr, &folder);
        QTest::mouseClick(child<QPushButton>(w, "openButton"), Qt::LeftButton);
        EXPECT_EQ(caption, QStringLiteral("Kurve laden..."));
        // The dialog starts where the last curve was saved.
        EXPECT_EQ(folder, QFileInfo(manual).absolutePath());
        const kvl::_CurveStruct c = curve();
        EXPECT_EQ(c.mode, 0);
        EXPECT_EQ(child<QComboBox>(w, "modeBox")->currentIndex(), 0);
        EXPECT_TRUE(child<QPushButton>(w, "smButton")->isEnabled());
        EXPECT_EQ(std::memcmp(c.blue.lut, savedManual.blue.lut, 256), 0);
        // The inverted blue curve maps 0 to 255, so a table left at the identity would fail here.
        EXPECT_EQ(c.blue.lut[0], 255);
        EXPECT_EQ(c.blue.points.size(), pointsBefore);

        // A hostile file: the error box, and the curve as it was.
        QString title, text;
        // The error box opens inside the click below, which does not return until the box is
        // closed. The timer keeps firing in the box's own event loop, notes its texts and closes
        // it; the driver only answers the file dialog.
        QTimer poll;
        poll.setInterval(5);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            for (QWidget* t : QApplication::topLevelWidgets())
                if (auto* mb = qobject_cast<QMessageBox*>(t); mb && mb->isVisible()) {
                    title = mb->windowTitle();
                    text = mb->text();
                    // Stopped before closing, so that a later tick does not handle the same box
                    // again.
                    poll.stop();
                    mb->close();
                }
        });
        poll.start();
        auto file = answerFileDialog(w, hostile);
        QTest::mouseClick(child<QPushButton>(w, "openButton"), Qt::LeftButton);
        EXPECT_EQ(title, QStringLiteral("Fehler!"));
        EXPECT_EQ(text, QStringLiteral("Fehler beim Öffnen von '%1'").arg(hostile));
        // The failed load leaves both the table and the mode of the earlier, successful one.
        EXPECT_EQ(std::memcmp(curve().blue.lut, savedManual.blue.lut, 256), 0);
        EXPECT_EQ(curve().mode, 0);
        press(w, QDialogButtonBox::Ok);
    });
}

TEST_F(CurveDialogs, LevelsBarsSpinBoxesGammaAndCancel)
{
    const intptr_t answer = runDialog(kLevels, [](QWidget* w) {
        EXPECT_EQ(w->windowTitle(), QStringLiteral("Ebenenausgleich"));
        auto* channels = child<QComboBox>(w, "channelBox");
        // The list order differs from the storage order here: entry 0, "Grau", edits slot 3 of the
        // value arrays, and entry 1 edits slot 0.
        EXPECT_EQ(channels->currentIndex(), 0);
        EXPECT_EQ(channels->itemText(0), QStringLiteral("Grau"));
        auto* gammaBar = child<QSlider>(w, "gammaBar");
        auto* gammaEdit = child<QDoubleSpinBox>(w, "gammaEdit");
        EXPECT_EQ(gammaBar->value(), 100);
        // Moved away first, because a slider set to the value it already has emits no change.
        // Position 100 must give exactly 1.0.
        gammaBar->setValue(130);
        gammaBar->setValue(100);
        EXPECT_EQ(levels().gamma[3], 1.0);
        gammaEdit->setValue(2.0);
        EXPECT_EQ(gammaBar->value(), 130);
        // The spin box moves the bar to 130, and the bar must not write a rounded gamma back: the
        // value stays exactly 2.0.
        EXPECT_EQ(levels().gamma[3], 2.0);

        // Dragging the input low pointer sets its spin box.
        QWidget* inBar = child<QWidget>(w, "inBar");
        auto* inLow = child<QSpinBox>(w, "inLowEdit");
        // Level 0 lies 5 pixels from the left edge of the bar, so the press at 6 grabs the low
        // pointer and the move to 65 gives 65 - 5 = 60.
        send(inBar, QEvent::MouseButtonPress, QPoint(6, 5), Qt::LeftButton, Qt::LeftButton);
        send(inBar, QEvent::MouseMove, QPoint(5 + 60, 5), Qt::NoButton, Qt::LeftButton);
        send(inBar, QEvent::MouseButtonRelease, QPoint(65, 5), Qt::LeftButton, Qt::NoButton);
        EXPECT_EQ(inLow->value(), 60);
        EXPECT_EQ(levels().inLow[3], 60);
        // A low input above the high one is passed on as it is.
        child<QSpinBox>(w, "inHiEdit")->setValue(40);
        // Neither value is clamped to the other: low stays 60 with high at 40.
        EXPECT_EQ(levels().inLow[3], 60);
        EXPECT_EQ(levels().inHigh[3], 40);
        // Another channel shows its own values and changes none.
        channels->setCurrentIndex(1);
        EXPECT_EQ(inLow->value(), 0);
        child<QSpinBox>(w, "outHiEdit")->setValue(200);
        EXPECT_EQ(levels().outHigh[0], 200);
        EXPECT_TRUE(waitForPreview(w));
        // Reset covers the channels not on show as well, selects entry 0 again and leaves the
        // dialog open.
        press(w, QDialogButtonBox::Reset);
        EXPECT_TRUE(w->isVisible());
        EXPECT_EQ(levels().outHigh[0], 255);
        EXPECT_EQ(levels().inLow[3], 0);
        EXPECT_EQ(channels->currentIndex(), 0);
        // A fresh edit after Reset, so that Cancel has something to undo.
        child<QSpinBox>(w, "outLowEdit")->setValue(30);
        press(w, QDialogButtonBox::Cancel);
    });
    EXPECT_EQ(answer, 0);
    const kvl::LevelsValues v = levels();
    for (int i = 0; i < 4; ++i) {
        // The neutral setting for each slot: input and output run from 0 to 255 with gamma 1.0.
        // Slot 3 would still hold an output low of 30 if Cancel had kept the last edit.
        EXPECT_EQ(v.inLow[i], 0);
        EXPECT_EQ(v.inHigh[i], 255);
        EXPECT_EQ(v.outLow[i], 0);
        EXPECT_EQ(v.outHigh[i], 255);
        EXPECT_EQ(v.gamma[i], 1.0);
    }
    runDialog(kLevels, [](QWidget* w) {
        // The same edit confirmed with OK stays. It lands in slot 3 because the dialog opens on
        // entry 0.
        child<QSpinBox>(w, "outLowEdit")->setValue(30);
        press(w, QDialogButtonBox::Ok);
    });
    EXPECT_EQ(levels().outLow[3], 30);
}

} // namespace
