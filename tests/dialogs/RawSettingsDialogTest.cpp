// The RAW import settings dialog on a DNG developed by the real RAW module:
// the preview centred in its black frame, the controls shown from and stored
// into the RAW block, the brightness pair without drift, Reset, the zoom
// steps and the wheel, and the RAW question of the open dialog running it
// (Cancel puts the block back).
#include "dialogs/RawSettingsDialog.h"

#include "core/Config.h"
#include "core/EditorColors.h"
#include "dialogs/IOpenDialog.h"
#include "imageio/ColorManagement.h"
#include "imageio/ImageFormats.h"
#include "modules/ModuleHarness.h"
#include "support/DngWriter.h"
#include "support/TempDir.h"
#include "tests/dialogs/DialogDriver.h"
#include "tests/dialogs/Screenshot.h"

#include <QAbstractScrollArea>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollBar>
#include <QSlider>
#include <QTest>
#include <QToolBar>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <fstream>

namespace {

using dialogtest::child;

class RawDialog : public ::testing::Test {
protected:
    void SetUp() override
    {
        dialogtest::application();
        // A fatal failure in SetUp skips the test body but not TearDown, so the globals are
        // restored in that case too.
        ASSERT_TRUE(formats.setup(harness::moduleFolder()).ok());
        // The size matters to the tests below: the fit zoom, the scroll range and the sampled
        // pixels are all worked out from 96 x 64.
        dng = testsupport::writeDng(dir.file("probe.dng"), 96, 64);
        ASSERT_FALSE(dng.empty());
        setBlock(1, 1, 1, 1.0f, 1);
        kvl::ColorManagement::cmsEnabled = true;
    }
    void TearDown() override
    {
        // Puts back the copies made when the fixture was constructed, before setBlock touched
        // anything. The RAW block is global, and both OK and Reset write to it.
        kvl::globalConfig = saved;
        kvl::ColorManagement::cmsEnabled = savedCms;
        // The registry is a member and dies with the fixture, so the global pointer must not go on
        // pointing at it.
        Formats = nullptr;
    }
    static void setBlock(int sixteen, int camera, int automatic, float brightness, int profile)
    {
        kvl::_CONFIG& c = kvl::globalConfig;
        c.raw16Bit = sixteen, c.rawCameraWB = camera, c.rawAutoWB = automatic, c.rawBrightness = brightness;
        // rawOption starts at 0 so that the 1 found after OK, Preview or Reset proves that the
        // dialog stored the block.
        c.rawColorProfile = profile, c.rawOption = 0;
    }
    std::unique_ptr<RawSettingsDialog> shown()
    {
        // The path is widened character by character, which holds for plain ASCII paths.
        auto d = std::make_unique<RawSettingsDialog>(nullptr, std::wstring(dng.begin(), dng.end()));
        // The fixed size determines the viewport and with it the fit zoom. ZoomStepsAndStops needs
        // that zoom to lie between 4 and 8, so changing these numbers can break it.
        d->resize(802, 504);
        d->show();
        // Lets the pending layout and resize events run before a test reads the viewport or the
        // zoom.
        QCoreApplication::processEvents();
        return d;
    }
    // The actions are addressed by their position in the toolbar: 0 fits the picture, 1 shows it
    // 1:1, 2 zooms in and 3 zooms out. A new action in front of them would shift the numbers.
    static QAction* action(RawSettingsDialog& d, int i) { return d.findChild<QToolBar*>()->actions().at(i); }
    static QImage canvasOf(RawSettingsDialog& d)
    {
        QWidget* viewport = child<QAbstractScrollArea>(&d, "preview")->viewport();
        // The canvas has the size of the viewport, so a pixel position in it is a viewport
        // position. The result is a snapshot and has to be taken anew after each change of zoom.
        QImage canvas(viewport->size(), QImage::Format_RGB32);
        d.renderCanvas(&canvas, canvas.rect());
        return canvas;
    }

    // Declared before formats, which keeps pointers to them from its construction and is destroyed
    // first.
    FormatFilterList openList, saveList;
    ImageFormats formats{&openList, &saveList};
    testsupport::TempDir dir;
    std::string dng;
    // Filled while the fixture is constructed, which is before SetUp changes the configuration.
    kvl::_CONFIG saved = kvl::globalConfig;
    bool savedCms = kvl::ColorManagement::cmsEnabled;
};

// The developed picture at the fit zoom, centred, a one-pixel black frame
// around it, the working-area colour beyond.
TEST_F(RawDialog, PreviewShowsTheDevelopedPictureCentredInABlackFrame)
{
    auto d = shown();
    ASSERT_TRUE(d->hasPreview());
    EXPECT_EQ(d->previewSize(), QSize(96, 64));
    QWidget* viewport = child<QAbstractScrollArea>(d.get(), "preview")->viewport();
    // Two pixels are taken off each side for the frame, then the tighter side decides. A viewport
    // of 578 x 450 would give min(576 / 96, 448 / 64) = min(6, 7) = 6. The picture is then 576 x
    // 384 and starts at (1, 33).
    const double fit = std::min((viewport->width() - 2) / 96.0, (viewport->height() - 2) / 64.0);
    EXPECT_DOUBLE_EQ(d->zoom(), fit);
    QImage canvas = canvasOf(*d);
    int zw = int(96 * fit), zh = int(64 * fit);
    int ox = (viewport->width() - zw) / 2, oy = (viewport->height() - zh) / 2;
    // Only the low 24 bits of the colour count. The alpha is set to opaque because pixel() on an
    // RGB32 image returns it that way.
    const QRgb background = 0xFF000000u | (uint32_t(kvl::EditorColors::editor_background) & 0xFFFFFFu);
    // The samples lie at a quarter and three quarters of the width, well away from the edge
    // between the halves. The margins of 40 in the checks leave room for what developing does to
    // the colours.
    const QRgb dark = canvas.pixel(ox + zw / 4, oy + zh / 2);
    const QRgb bright = canvas.pixel(ox + 3 * zw / 4, oy + zh / 2);
    const QRgb stripe = canvas.pixel(ox + zw / 2, oy + 1);
    EXPECT_LT(qGray(dark) + 40, qGray(bright)) << "left half dark, right half bright";
    EXPECT_GT(qRed(stripe), qGreen(stripe) + 40) << "the red stripe at the top";
    EXPECT_EQ(canvas.pixel(ox - 1, oy + zh / 2), qRgb(0, 0, 0)) << "left frame";
    EXPECT_EQ(canvas.pixel(ox + zw / 2, oy - 1), qRgb(0, 0, 0)) << "top frame";
    // The fitting side leaves one pixel for the frame; the other has room.
    if (ox >= 2) EXPECT_EQ(canvas.pixel(ox - 2, oy + zh / 2), background);
    if (oy >= 2) EXPECT_EQ(canvas.pixel(ox + zw / 2, oy - 2), background);
    // The two checks above are skipped when their side has no room. This makes sure that at least
    // one of them really looked at the background.
    EXPECT_TRUE(ox >= 2 || oy >= 2);
    // At 1:1 every side has its frame right beside the picture.
    action(*d, 1)->trigger();
    canvas = canvasOf(*d);
    zw = 96, zh = 64;
    ox = (viewport->width() - zw) / 2, oy = (viewport->height() - zh) / 2;
    // The picture covers ox to ox + zw - 1, so the frame columns are ox - 1 and ox + zw, and
    // likewise for the rows. The last two points are corners, where the frame must be closed.
    for (const QPoint& p : {QPoint(ox - 1, oy + 10), QPoint(ox + zw, oy + 10), QPoint(ox + 10, oy - 1),
                            QPoint(ox + 10, oy + zh), QPoint(ox - 1, oy - 1), QPoint(ox + zw, oy + zh)})
        EXPECT_EQ(canvas.pixel(p), qRgb(0, 0, 0)) << p.x() << "," << p.y();
    for (const QPoint& p : {QPoint(ox - 2, oy + 10), QPoint(ox + zw + 1, oy + 10), QPoint(ox + 10, oy - 2),
                            QPoint(ox + 10, oy + zh + 1)})
        EXPECT_EQ(canvas.pixel(p), background) << p.x() << "," << p.y();
    EXPECT_NE(canvas.pixel(ox, oy + 10), qRgb(0, 0, 0)) << "the picture starts at the frame";
    EXPECT_NE(canvas.pixel(ox + zw - 1, oy + zh - 1), qRgb(0, 0, 0));
    // Back to the fit zoom for the label, which shows the factor as a percentage with two
    // decimals: a zoom of 6 reads 600.00%.
    action(*d, 0)->trigger();
    EXPECT_EQ(child<QLabel>(d.get(), "zoomLabel")->text(), QString::asprintf(" Ansicht: %.2f%%", fit * 100));
}

TEST_F(RawDialog, AFileThatDoesNotDevelopLeavesOnlyTheBackground)
{
    std::ofstream(dir.file("kaputt.dng")) << "II*\0 not a camera file";
    RawSettingsDialog d(nullptr, dir.wpath() + L"kaputt.dng");
    d.show();
    EXPECT_FALSE(d.hasPreview());
    const QImage canvas = canvasOf(d);
    const QRgb background = 0xFF000000u | (uint32_t(kvl::EditorColors::editor_background) & 0xFFFFFFu);
    EXPECT_EQ(canvas.pixel(0, 0), background);
    // The centre is where a picture would be. Background there means that neither a picture nor an
    // empty frame was drawn.
    EXPECT_EQ(canvas.pixel(canvas.width() / 2, canvas.height() / 2), background);
}

// The controls shown from the block, and what OK stores back.
TEST_F(RawDialog, ShowsAndStoresTheBlock)
{
    struct Case {
        int sixteen, camera, automatic;
        float brightness;
        int profile;
        const char* depthText;
        const char* colourText;
        int storedProfile;
    };
    // Only the profiles 1, 2 and 4 have an entry of their own. The values 3 and -5 are shown as
    // sRGB and stored back as 1. A bit depth of 7 counts as 16 bit and is stored as 1.
    const Case cases[] = {
        {0, 0, 1, 0.5f, 2, "8 Bit/Kanal", "kompatibel zu AdobeRGB (1998)", 2},
        {7, 1, 0, 1.5f, 4, "16 Bit/Kanal", "ProPhoto RGB", 4},
        {1, 1, 1, 1.0f, 3, "16 Bit/Kanal", "sRGB", 1},
        {1, 1, 1, 2.0f, -5, "16 Bit/Kanal", "sRGB", 1},
    };
    for (const Case& c : cases) {
        setBlock(c.sixteen, c.camera, c.automatic, c.brightness, c.profile);
        auto d = shown();
        EXPECT_EQ(child<QComboBox>(d.get(), "depthBox")->currentText(), QString::fromUtf8(c.depthText));
        EXPECT_EQ(child<QCheckBox>(d.get(), "cameraWBBox")->isChecked(), c.camera != 0);
        EXPECT_EQ(child<QCheckBox>(d.get(), "autoWBBox")->isChecked(), c.automatic != 0);
        // The brightness values in the table are exact in binary, so the truncation to int loses
        // nothing here: 1.5 gives 150.
        EXPECT_EQ(child<QSlider>(d.get(), "brightBar")->value(), int(c.brightness * 100));
        EXPECT_DOUBLE_EQ(child<QDoubleSpinBox>(d.get(), "brightEdit")->value(), c.brightness);
        EXPECT_EQ(child<QComboBox>(d.get(), "colorModeBox")->currentText(), QString::fromUtf8(c.colourText));
        child<QPushButton>(d.get(), "okButton")->click();
        // A reference to the global block and not a copy, so the checks see what the click has
        // just stored.
        const kvl::_CONFIG& s = kvl::globalConfig;
        EXPECT_EQ(s.raw16Bit, c.sixteen != 0 ? 1 : 0);
        EXPECT_EQ(s.rawCameraWB, c.camera);
        EXPECT_EQ(s.rawAutoWB, c.automatic);
        EXPECT_FLOAT_EQ(s.rawBrightness, c.brightness);
        EXPECT_EQ(s.rawColorProfile, c.storedProfile);
        EXPECT_EQ(s.rawOption, 1);
        EXPECT_EQ(d->result(), QDialog::Accepted);
    }
}

// Slider and edit show the same hundredths both ways: 29 stays 29 and is
// stored as 0.29, and showing 0.29 again and again never drifts down.
TEST_F(RawDialog, BrightnessKeepsItsHundredths)
{
    // Several of these suffer from truncation. In double arithmetic 0.29 * 100 is
    // 28.999999999999996, which a plain cast would turn into 28, so the conversion has to round.
    for (int position : {29, 57, 58, 113, 199, 0, 200}) {
        auto d = shown();
        auto* bar = child<QSlider>(d.get(), "brightBar");
        auto* edit = child<QDoubleSpinBox>(d.get(), "brightEdit");
        bar->setValue(position);
        EXPECT_EQ(bar->value(), position);
        EXPECT_NEAR(edit->value(), position / 100.0, 1e-9);
        child<QPushButton>(d.get(), "okButton")->click();
        EXPECT_FLOAT_EQ(kvl::globalConfig.rawBrightness, position / 100.0f) << position;
        // Each round reads the stored value, shows it and stores it again. Losing one hundredth
        // per round would show 28, 27 and 26 for a start at 29.
        for (int show = 0; show < 3; ++show) {
            auto again = shown();
            EXPECT_EQ(child<QSlider>(again.get(), "brightBar")->value(), position) << position;
            child<QPushButton>(again.get(), "okButton")->click();
        }
    }
    // The other direction: a value typed into the edit must reach the slider without losing a
    // hundredth.
    auto d = shown();
    child<QDoubleSpinBox>(d.get(), "brightEdit")->setValue(0.29);
    EXPECT_EQ(child<QSlider>(d.get(), "brightBar")->value(), 29);
}

// The preview button stores the controls and develops the file anew; the
// controls alone change nothing stored.
TEST_F(RawDialog, PreviewButtonStoresAndDevelopsAnew)
{
    setBlock(1, 1, 0, 0.25f, 1);
    auto d = shown();
    const QImage before = canvasOf(*d);
    child<QSlider>(d.get(), "brightBar")->setValue(200);
    // Index 1 is the 8-bit entry and index 0 the 16-bit one, so this has to end up as raw16Bit 0.
    child<QComboBox>(d.get(), "depthBox")->setCurrentIndex(1);
    EXPECT_FLOAT_EQ(kvl::globalConfig.rawBrightness, 0.25f);
    child<QPushButton>(d.get(), "previewButton")->click();
    EXPECT_FLOAT_EQ(kvl::globalConfig.rawBrightness, 2.0f);
    EXPECT_EQ(kvl::globalConfig.raw16Bit, 0);
    EXPECT_EQ(kvl::globalConfig.rawOption, 1);
    ASSERT_TRUE(d->hasPreview());
    const QImage after = canvasOf(*d);
    QWidget* viewport = child<QAbstractScrollArea>(d.get(), "preview")->viewport();
    // One eighth of the viewport width to the left of the centre, at half height. In a viewport
    // 578 wide that is x = 217, which lies in the dark left half of the picture at the fit zoom.
    const QPoint dark(viewport->width() / 2 - viewport->width() / 8, viewport->height() / 2);
    EXPECT_GT(qGray(after.pixel(dark)), qGray(before.pixel(dark)) + 20) << "developed with the new brightness";
}

// Reset stores the defaults at once, even when the dialog is then cancelled.
TEST_F(RawDialog, ResetStoresTheDefaultsAtOnce)
{
    // Each value differs from its default, so the checks after Reset cannot pass on leftovers.
    setBlock(0, 0, 0, 0.4f, 4);
    auto d = shown();
    child<QPushButton>(d.get(), "resetButton")->click();
    const kvl::_CONFIG& s = kvl::globalConfig;
    EXPECT_EQ(s.raw16Bit, 1);
    EXPECT_EQ(s.rawCameraWB, 1);
    EXPECT_EQ(s.rawAutoWB, 1);
    EXPECT_FLOAT_EQ(s.rawBrightness, 1.0f);
    EXPECT_EQ(s.rawColorProfile, 1);
    EXPECT_EQ(s.rawOption, 1);
    EXPECT_EQ(child<QSlider>(d.get(), "brightBar")->value(), 100);
    EXPECT_DOUBLE_EQ(child<QDoubleSpinBox>(d.get(), "brightEdit")->value(), 1.0);
    EXPECT_EQ(child<QComboBox>(d.get(), "depthBox")->currentIndex(), 0);
    EXPECT_EQ(child<QComboBox>(d.get(), "colorModeBox")->currentIndex(), 0);
    // Cancel in the dialog itself does not take the reset back. The old block returns only when
    // the dialog is run through the open dialog, as TheOpenDialogRunsItAndRestoresOnCancel shows.
    child<QPushButton>(d.get(), "cancelButton")->click();
    EXPECT_EQ(d->result(), QDialog::Rejected);
    EXPECT_EQ(s.raw16Bit, 1);
}

TEST_F(RawDialog, ColourSpaceShowsOnlyWithColourManagement)
{
    for (bool on : {true, false}) {
        kvl::ColorManagement::cmsEnabled = on;
        // Profile 4 and not the default 1, so that a hidden box falling back to its first entry
        // would be noticed when OK stores it.
        setBlock(1, 1, 1, 1.0f, 4);
        auto d = shown();
        EXPECT_EQ(child<QComboBox>(d.get(), "colorModeBox")->isVisible(), on);
        EXPECT_EQ(child<QLabel>(d.get(), "colorModeLabel")->isVisible(), on);
        child<QPushButton>(d.get(), "okButton")->click();
        EXPECT_EQ(kvl::globalConfig.rawColorProfile, 4) << "stored hidden or not";
    }
}

// Zoom steps by powers of two, from a fit zoom first snapped to one; in
// stops at 16 and out at 0.0625.
TEST_F(RawDialog, ZoomStepsAndStops)
{
    auto d = shown();
    // 96 x 64 fits the viewport at a zoom between 4 and 8: in snaps down to
    // 4 and doubles, out snaps up to 8 and halves.
    const double fit = d->zoom();
    // The steps below hold only for a fit zoom strictly between these two powers of two, so a
    // different viewport stops the test here and not with puzzling numbers later.
    ASSERT_GT(fit, 4.0);
    ASSERT_LT(fit, 8.0);
    action(*d, 2)->trigger();
    EXPECT_DOUBLE_EQ(d->zoom(), 8.0);
    // Stepping leaves the fit mode, so its action must no longer be checked. Triggering it again
    // then goes back to the fit zoom.
    EXPECT_FALSE(action(*d, 0)->isChecked());
    action(*d, 0)->trigger();
    EXPECT_DOUBLE_EQ(d->zoom(), fit);
    action(*d, 3)->trigger();
    EXPECT_DOUBLE_EQ(d->zoom(), 4.0);

    action(*d, 1)->trigger(); // 1:1
    EXPECT_DOUBLE_EQ(d->zoom(), 1.0);
    EXPECT_EQ(child<QLabel>(d.get(), "zoomLabel")->text(), QStringLiteral(" Ansicht: 100.00%"));
    // The last value stands twice: the step after 16 must change nothing. The list for zooming out
    // ends in the same way.
    const double in[] = {2, 4, 8, 16, 16};
    for (double z : in) {
        action(*d, 2)->trigger();
        EXPECT_DOUBLE_EQ(d->zoom(), z);
    }
    // The steps out start from 1:1 again, not from the 16 reached above.
    action(*d, 1)->trigger();
    const double out[] = {0.5, 0.25, 0.125, 0.0625, 0.0625};
    for (double z : out) {
        action(*d, 3)->trigger();
        EXPECT_DOUBLE_EQ(d->zoom(), z);
    }
}

// A wheel turn below one notch only accumulates; turning with the left
// button held neither zooms nor keeps the turn.
TEST_F(RawDialog, WheelTurnsUnderANotchAccumulate)
{
    auto d = shown();
    action(*d, 1)->trigger();
    QWidget* viewport = child<QAbstractScrollArea>(d.get(), "preview")->viewport();
    const auto turn = [&](int delta, Qt::MouseButtons buttons) {
        const QPointF at(10, 10);
        // The turn is passed as the angle delta, where 120 is one notch. The pixel delta stays
        // empty.
        QWheelEvent wheel(at, viewport->mapToGlobal(at.toPoint()), QPoint(), QPoint(0, delta), buttons,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(viewport, &wheel);
    };
    // Half a notch leaves the zoom at 1. The full notch with the button held is dropped, so the
    // next 60 completes 120 and gives one step to 2. Had the dropped turn been kept, the zoom
    // would have gone further.
    turn(60, Qt::NoButton);
    EXPECT_DOUBLE_EQ(d->zoom(), 1.0);
    turn(120, Qt::LeftButton);
    EXPECT_DOUBLE_EQ(d->zoom(), 1.0) << "left button held";
    turn(60, Qt::NoButton);
    EXPECT_DOUBLE_EQ(d->zoom(), 2.0);
    // The step up must have used up the whole turn. Only then do -100 and -20 add up to exactly
    // one notch back, with nothing happening after the first.
    turn(-100, Qt::NoButton);
    EXPECT_DOUBLE_EQ(d->zoom(), 2.0);
    turn(-20, Qt::NoButton);
    EXPECT_DOUBLE_EQ(d->zoom(), 1.0);
}

// Dragging with the left button moves both scroll bars against the mouse.
TEST_F(RawDialog, DraggingScrollsTheZoomedPreview)
{
    auto d = shown();
    action(*d, 1)->trigger();
    for (int i = 0; i < 3; ++i) action(*d, 2)->trigger(); // 8: larger than the viewport
    auto* area = child<QAbstractScrollArea>(d.get(), "preview");
    QWidget* viewport = area->viewport();
    // At zoom 8 the picture is 768 wide, and the range is just what does not fit into the
    // viewport. The one-pixel frame adds nothing to it.
    EXPECT_EQ(area->horizontalScrollBar()->maximum(), 96 * 8 - viewport->width());
    QTest::mousePress(viewport, Qt::LeftButton, Qt::NoModifier, QPoint(100, 100));
    // A move carries no button of its own and names the left one as held. From (100, 100) to (70,
    // 80) the mouse goes 30 left and 20 up, so the bars go to 30 and 20.
    QMouseEvent move(QEvent::MouseMove, QPointF(70, 80), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(viewport, &move);
    EXPECT_EQ(area->horizontalScrollBar()->value(), 30);
    EXPECT_EQ(area->verticalScrollBar()->value(), 20);
    QTest::mouseRelease(viewport, Qt::LeftButton, Qt::NoModifier, QPoint(70, 80));
    // After the release a move without a held button must not scroll any more.
    QMouseEvent after(QEvent::MouseMove, QPointF(10, 10), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(viewport, &after);
    EXPECT_EQ(area->horizontalScrollBar()->value(), 30);
}

// The RAW question of the open dialog runs this dialog: OK keeps its values,
// Cancel (also after Reset) puts the block back.
TEST_F(RawDialog, TheOpenDialogRunsItAndRestoresOnCancel)
{
    // The hook is static and so shared by all open dialogs. It is taken out again at the end of
    // the test.
    IOpenDialog::rawSettings = &RawSettingsDialog::run;
    struct Case {
        const char* what;
        const char* button;
        bool reset;
        float expectedBrightness;
    };
    // OK keeps the slider's 150 as 1.5, while both cancelled runs return to the 0.7 set before.
    // After Reset the block holds 1.0 for a moment, so 0.7 there proves a real restore.
    const Case cases[] = {{"ok", "okButton", false, 1.5f},
                          {"cancel", "cancelButton", false, 0.7f},
                          {"reset then cancel", "cancelButton", true, 0.7f}};
    for (const Case& c : cases) {
        setBlock(0, 0, 0, 0.7f, 2);
        IOpenDialog open;
        open.chosenFiles << QString::fromStdString(dng);
        // Declared outside the handler because it has to outlive it: the settings dialog appears
        // only after the message box has been answered.
        std::unique_ptr<dialogtest::ModalDriver> settings;
        dialogtest::ModalDriver question([&](QWidget* w) {
            auto* box = qobject_cast<QMessageBox*>(w);
            ASSERT_NE(box, nullptr);
            // Must exist before Yes is clicked, since the settings dialog that follows blocks
            // until something closes it.
            settings = std::make_unique<dialogtest::ModalDriver>(
                [&c](QWidget* dialog) {
                    ASSERT_NE(qobject_cast<RawSettingsDialog*>(dialog), nullptr);
                    child<QSlider>(dialog, "brightBar")->setValue(150);
                    if (c.reset) child<QPushButton>(dialog, "resetButton")->click();
                    child<QPushButton>(dialog, c.button)->click();
                },
                box);
            box->button(QMessageBox::Yes)->click();
        });
        open.checkRaw();
        EXPECT_TRUE(question.fired()) << c.what;
        // The pointer is tested first: it is still null when the question never came.
        ASSERT_TRUE(settings && settings->fired()) << c.what;
        EXPECT_FLOAT_EQ(kvl::globalConfig.rawBrightness, c.expectedBrightness) << c.what;
        // Two different reasons lead to 2: OK stores the profile it was shown, and Cancel restores
        // it. A reset that was not undone would leave 1.
        EXPECT_EQ(kvl::globalConfig.rawColorProfile, 2) << c.what;
    }
    IOpenDialog::rawSettings = nullptr;
}

TEST_F(RawDialog, ScreenshotWithPreview)
{
    // Replaces the small probe before shown() reads the path, so the picture in the screenshot
    // comes from a larger file.
    dng = testsupport::writeDng(dir.file("gross.dng"), 480, 320);
    auto d = shown();
    ASSERT_TRUE(d->hasPreview());
    dialogtest::screenshot(d.get(), "raw-settings");
}

} // namespace
