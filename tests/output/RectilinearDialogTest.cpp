// The flat-view dialog driven offscreen over synthetic panoramas: opening
// and closing with the project's and the settings' copies, the preview and
// its mouse, the rating, the last-used list, rendering, the result view,
// saving through the real format modules, printing through the poster hook
// and field-of-view mode.
#include "output/RectilinearDialog.h"

#include "core/PanoImage.h"
#include "dialogs/FileDialogs.h"
#include "dialogs/ISaveDialog.h"
#include "imageio/ImageFormats.h"
#include "modules/ModuleHarness.h"
#include "output/FlatViewGeometry.h"
#include "output/FlatViewOpener.h"
#include "output/OutputDialogServices.h"
#include "project/PanoramaProject.h"
#include "render/PanoramaTransform.h"
#include "singlerow/PanoramaSingleRow.h"
#include "support/TempDir.h"
#include "support/Language.h"
#include "tests/dialogs/DialogDriver.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QPushButton>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QScrollBar>
#include <QTest>
#include <QTranslator>
#include <QWheelEvent>

#include <sys/resource.h>

#include <cmath>
#include <memory>

using namespace kvl;
using dialogtest::ModalDriver;

namespace {

// Both colours leave the top byte at 0, which is also how the panoramas store an opaque pixel, so
// they can be compared directly with masked pixels.
constexpr uint32_t kGrey = 0x606060;
constexpr uint32_t kRed = 0xff0000;

// A w x h 8-bit panorama of one colour (opaque: alpha 0 is full opacity).
std::unique_ptr<PanoImage> plainPanorama(int w, int h, uint32_t rgb = kGrey)
{
    // The colour is masked when it is stored, so the fourth byte stays 0 even if a caller passes a
    // value with its top byte set.
    auto image = std::make_unique<PanoImage>(w, h, pxBGRA8);
    for (int y = 0; y < h; ++y) {
        auto* row = image->line<uint32_t>(y);
        for (int x = 0; x < w; ++x)
            row[x] = rgb & 0xffffff;
    }
    return image;
}

void paint(PanoImage& image, int cx, int cy, int radius, uint32_t rgb)
{
    // Fills a square, not a disc: radius 3 gives 7 x 7 pixels. Positions outside the image are
    // skipped, so a mark may reach over the edge.
    for (int y = cy - radius; y <= cy + radius; ++y)
        for (int x = cx - radius; x <= cx + radius; ++x)
            if (x >= 0 && y >= 0 && x < image.width && y < image.height)
                image.line<uint32_t>(y)[x] = rgb & 0xffffff;
}

// Leaves out the fourth byte, so that comparisons look at the colour alone.
uint32_t rgbAt(const PanoImage& image, int x, int y) { return image.line<uint32_t>(y)[x] & 0xffffff; }

// One dialog over a full sphere of 720 x 360 (2 pixels a degree) unless a
// test hands another panorama over; settings and services restored after.
class FlatView : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Comes first, since Qt needs an application object before the first widget is built.
        dialogtest::application();
        // ZENTREL_SCREENSHOT_LANG=en or fr: the dialog in that language, for
        // the pictures a person looks at.
        ASSERT_TRUE(testsupport::installLanguage(words, testsupport::screenshotLanguage()));
        // The configuration, the services and the dialog's settings are shared by the whole
        // program. They are copied before the lines below change them, so that TearDown can put
        // them back.
        savedConfig = globalConfig;
        savedServices = outputDialogServices();
        savedSettings = RectilinearDialog::projectionSettings;
        // Empties the last-used list. The test of that list counts its entries from zero, and
        // views left from elsewhere would add to them.
        for (ProjectionSettings& entry : globalConfig.projectionLastUsed)
            entry.isSet = false;
        globalConfig.projectionInterpolation = 1;
        globalConfig.checkConstraints = 1;
        globalConfig.convergingVerticals = 0;
        RectilinearDialog::projectionSettings = ProjectionSettings{};
        pano = plainPanorama(720, 360);
        doc = new singlerow::PanoramaSingleRow(&project, panoSingleRow, L"/projects/flat.dud");
        project.document = doc;
        // Built last, so that the dialog finds the configuration and settings prepared above.
        dialog = std::make_unique<RectilinearDialog>(nullptr);
    }
    void TearDown() override
    {
        // The dialog goes before the globals are restored. Closing one writes its choices into
        // globalConfig, which would otherwise spoil the values just put back.
        dialog.reset();
        globalConfig = savedConfig;
        installOutputDialogServices(savedServices);
        RectilinearDialog::projectionSettings = savedSettings;
    }
    // A member, so that it lives as long as the test: Qt keeps only a pointer to an installed
    // translator.
    QTranslator words;
    void openSphere(PanoramaBase* owner = nullptr)
    {
        // A whole sphere: 360 degrees round, from -90 to 90, spherical and closed. Without an
        // owner there is no project, so no stored view is read.
        dialog->setPano(pano.get(), 360, -90, 90, true, true, nullptr, owner);
    }
    void showAt(const QSize& size = QSize(900, 700))
    {
        dialog->resize(size);
        dialog->show();
        // Lets the pending layout take place. The preview has its final size only after that, and
        // the mouse and wheel tests compute their positions from it.
        QApplication::processEvents();
    }
    // A reference to the dialog's shared record. Tests write to it behind the controls' back and
    // then call testConstraints, which brings the labels and the list in line.
    ProjectionSettings& settings() { return RectilinearDialog::projectionSettings; }
    // Sends a wheel turn of delta at a point inside the preview's view.
    void wheel(int delta)
    {
        // The middle of the preview lies inside the drawn view whatever its shape. The turn is
        // given as an angle, where 120 stands for one notch.
        const QPointF at(dialog->preview->width() / 2, dialog->preview->height() / 2);
        QWheelEvent event(at, dialog->preview->mapToGlobal(at.toPoint()), QPoint(), QPoint(0, delta), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(dialog->preview, &event);
    }

    _CONFIG savedConfig;
    OutputDialogServices savedServices;
    ProjectionSettings savedSettings;
    // The dialog gets only the raw pointer. A test that wants another panorama replaces this one
    // before it calls setPano.
    std::unique_ptr<PanoImage> pano;
    PanoramaProject project;
    singlerow::PanoramaSingleRow* doc = nullptr;
    std::unique_ptr<RectilinearDialog> dialog;
};

TEST_F(FlatView, OpeningStartsFromThePanoramaOrFromTheProjectsStoredView)
{
    struct Case {
        // The view starts in the middle of the panorama, at half its extent, with 90 degrees or
        // the whole extent if that is smaller: 200 gives 100 and 90, but 60 gives 30 and 60.
        double extent;
        double pan, hfov;
    };
    const Case cases[] = {{200, 100, 90}, {60, 30, 60}, {360, 180, 90}};
    for (const Case& c : cases) {
        // Two pixels a degree, as in the fixture, so the width fits the extent.
        auto wide = plainPanorama(int(c.extent * 2), 100);
        RectilinearDialog d(nullptr);
        d.setPano(wide.get(), c.extent, -25, 25, true, false, nullptr, nullptr);
        const ProjectionSettings& s = RectilinearDialog::projectionSettings;
        EXPECT_DOUBLE_EQ(s.pan, c.pan) << c.extent;
        EXPECT_DOUBLE_EQ(s.hfov, c.hfov) << c.extent;
        EXPECT_EQ(s.tilt, 0.0);
        EXPECT_EQ(s.planetTilt, 90.0);
        EXPECT_EQ(s.kind, 1);
        // Nothing was stored, so the record must not pass for a chosen view.
        EXPECT_FALSE(s.isSet);
        EXPECT_EQ(d.previewRender->outputType, 1);
    }

    ProjectionSettings stored;
    // Kind 8 is the little planet; the planar view has 1. The stored kind therefore also decides
    // which page is in front, as checked below.
    stored.kind = 8;
    stored.pan = 33;
    stored.planetTilt = 70;
    stored.planetZoom = 20;
    // Unlike the 3 set in globalConfig below, so that the test can tell which of the two wins.
    stored.interpolation = 12;
    stored.maxWidth = 1000;
    stored.maxHeight = 800;
    stored.isSet = true;
    project.options.flatView = stored;
    globalConfig.projectionInterpolation = 3;
    // Handing over the document is what brings the project's stored view in. The same call without
    // an owner would start from the panorama.
    openSphere(doc);
    const ProjectionSettings& s = settings();
    EXPECT_TRUE(s.isSet);
    EXPECT_EQ(s.kind, 8);
    EXPECT_EQ(s.pan, 33);
    EXPECT_EQ(s.planetTilt, 70);
    EXPECT_EQ(s.planetZoom, 20);
    EXPECT_EQ(s.maxWidth, 1000);
    EXPECT_EQ(s.maxHeight, 800);
    EXPECT_EQ(s.interpolation, 3) << "the interpolation always comes from the settings record";
    EXPECT_EQ(dialog->projectionWidget->currentWidget(), dialog->littlePlanetTab);
    // The box holds positions, not the stored numbers: interpolation 3 is entry 2, and further
    // down entry 7 stands for 12.
    EXPECT_EQ(dialog->interpolationBox->currentIndex(), 2);
    EXPECT_EQ(dialog->widthEdit->value(), 1000);
    EXPECT_EQ(dialog->planetZoom->value(), 20);
}

TEST_F(FlatView, TheMainWindowsCommandOpensItOverTheProjectsPanorama)
{
    // Runs from 0 to 200 degrees, so the view must start at pan 100. The top is the smaller tilt,
    // -25.
    doc->section = {0.0, 200.0, -25.0, 25.0};
    project.options.config.spherical = false;
    project.options.config.repeatFirst = false;
    // The document's field is a plain pointer, hence the release().
    doc->result = plainPanorama(400, 100).release();
    QWidget mainWindow;
    mainWindow.setGeometry(40, 50, 1100, 800);
    bool shown = false;
    // Has to exist before openFlatView is called, because that call returns only once the dialog
    // is closed. All checks on the open dialog are therefore made in here.
    ModalDriver driver([&](QWidget* w) {
        auto* d = qobject_cast<RectilinearDialog*>(w);
        ASSERT_NE(d, nullptr);
        shown = true;
        EXPECT_EQ(d->windowTitle(), QStringLiteral("Projektion erstellen"));
        EXPECT_EQ(d->size(), QSize(1100, 800)) << "sized like the main window";
        EXPECT_EQ(d->panorama, doc->result);
        EXPECT_EQ(d->project, doc);
        EXPECT_FALSE(d->sphericalPano);
        EXPECT_FALSE(d->closedPano);
        EXPECT_DOUBLE_EQ(d->panoSection.panRight, 200.0);
        EXPECT_DOUBLE_EQ(d->panoSection.tiltTop, -25.0);
        EXPECT_DOUBLE_EQ(RectilinearDialog::projectionSettings.pan, 100.0);
        EXPECT_EQ(d->panoramaLabel->text(), QStringLiteral("Ausgangsgröße: 400 x 100 Pixel"));
        // Ends the modal dialog and with it openFlatView. It also triggers the storing of the view
        // that is checked after the call.
        d->close();
    });
    openFlatView(&mainWindow, doc, nullptr);
    EXPECT_TRUE(shown);
    EXPECT_TRUE(project.options.flatView.isSet) << "the view stays with the project";
    EXPECT_EQ(RectilinearDialog::previewRender, nullptr) << "the preview transform went with the dialog";
}

TEST_F(FlatView, EveryWayOfClosingStoresTheViewAndTheChoices)
{
    enum How { CloseButton, Escape, WindowClose };
    for (How how : {CloseButton, Escape, WindowClose}) {
        // Clears what the way tried before has stored. Otherwise its view would make the checks
        // pass even if the next way stored nothing.
        project.options.flatView = ProjectionSettings{};
        globalConfig.convergingVerticals = 0;
        dialog = std::make_unique<RectilinearDialog>(nullptr);
        openSphere(doc);
        showAt();
        dialog->interpolationBox->setCurrentIndex(7);
        dialog->keystoningBox->setChecked(true);
        // Switching the box off has two effects that are checked below: the kind becomes 256
        // instead of 1, and checkConstraints is stored as 0.
        dialog->planarValidBox->setChecked(false);
        // Written to the shared record and not through a control, so the closing must copy the
        // record as it stands at that moment.
        settings().pan = 123;
        if (how == CloseButton)
            dialog->closeBox->button(QDialogButtonBox::Close)->click();
        else if (how == Escape)
            QTest::keyClick(dialog.get(), Qt::Key_Escape);
        else
            dialog->close();
        QApplication::processEvents();
        EXPECT_FALSE(dialog->isVisible()) << how;
        const ProjectionSettings& kept = project.options.flatView;
        EXPECT_TRUE(kept.isSet) << how;
        EXPECT_EQ(kept.pan, 123) << how;
        EXPECT_EQ(kept.kind, 256) << how;
        EXPECT_EQ(globalConfig.projectionInterpolation, 12) << how;
        EXPECT_EQ(globalConfig.checkConstraints, 0) << how;
        EXPECT_EQ(globalConfig.convergingVerticals, 1) << how;
    }
}

TEST_F(FlatView, PreviewDrawsTheTargetCentredInAFrame)
{
    openSphere();
    showAt();
    settings().maxWidth = 2400;
    settings().maxHeight = 1500;
    // Nearest neighbour keeps the grey exact at the view's corners.
    settings().interpolation = 12;
    // One pixel on each side belongs to the frame, which leaves 600 x 400. The target is 2400 x
    // 1500, or 1.6 to 1, so the width decides: 600 / 1.6 = 375 rows.
    dialog->preview->resize(602, 402);
    dialog->testConstraints();
    dialog->renderPreview();
    EXPECT_EQ(dialog->previewRender->outWidth, 600);
    EXPECT_EQ(dialog->previewRender->outHeight, 375);
    const QImage& canvas = dialog->preview->image;
    ASSERT_EQ(canvas.size(), QSize(602, 402));
    auto at = [&](int x, int y) { return canvas.pixel(x, y) & 0xffffff; };
    // The frame runs just outside the view, which covers columns 1 to 600 and rows 14 to 388. That
    // puts it on columns 0 and 601 and on rows 13 and 389.
    const QRgb frame = RectilinearDialog::shadowColor & 0xffffff;
    EXPECT_EQ(at(0, 14), frame) << "left frame column";
    EXPECT_EQ(at(601, 14), frame) << "right frame column";
    EXPECT_EQ(at(1, 13), frame) << "top frame row";
    EXPECT_EQ(at(1, 14 + 375), frame) << "bottom frame row";
    EXPECT_EQ(at(1, 14), kGrey) << "the view starts at (1, 14)";
    EXPECT_EQ(at(600, 14 + 374), kGrey);
    EXPECT_EQ(at(300, 5), 0xffffffu) << "white outside the frame";
    EXPECT_EQ(at(300, 395), 0xffffffu);
}

TEST_F(FlatView, WheelNotchesChangeTheFieldOfViewOrTheZoomWithinLimits)
{
    openSphere();
    showAt();
    // A notch of 120 changes the value by 2. Turning forward narrows the field of view but raises
    // the planet's zoom, so the two pages move in opposite directions.
    struct Case {
        bool planet;
        double start;
        std::vector<int> deltas;
        double expected;
    };
    const Case cases[] = {
        {false, 90, {60}, 90},           // half a notch: nothing yet
        {false, 90, {60, 60}, 88},       // one notch in two events
        {false, 90, {-120}, 92},
        {false, 2, {120, 120}, 1},       // never below 1
        {false, 159, {-120}, 160},
        {true, 10, {60, 60}, 12},
        {true, 10, {-120, -120}, 6},
        {true, 99.5, {120}, 100},        // never above 100
        {true, 2, {-120}, 1},
    };
    for (const Case& c : cases) {
        // The page is chosen first, because the wheel acts on the value that belongs to the page
        // in front.
        dialog->projectionWidget->setCurrentWidget(c.planet ? dialog->littlePlanetTab : dialog->planarTab);
        // Drops what is left of a turn. The first case ends with half a notch collected, which
        // would count towards the next one.
        dialog->wheelDelta = 0;
        (c.planet ? settings().planetZoom : settings().hfov) = c.start;
        for (int d : c.deltas)
            wheel(d);
        EXPECT_DOUBLE_EQ(c.planet ? settings().planetZoom : settings().hfov, c.expected)
            << (c.planet ? "planet " : "planar ") << c.start;
    }
}

// Counts the paints of a widget.
struct PaintCounter : QObject {
    int paints = 0;
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::Paint)
            ++paints;
        // False passes the event on, so the widget still paints. Counting must not change what is
        // being counted.
        return false;
    }
};

TEST_F(FlatView, TypedValuesAreCommittedOnceHalfASecondAfterTheLastChange)
{
    openSphere();
    showAt();
    PaintCounter counter;
    dialog->preview->installEventFilter(&counter);
    // Paints still waiting from the showing are done first and then taken off the count, so that
    // only redraws caused by the typing remain.
    QApplication::processEvents();
    counter.paints = 0;
    dialog->widthEdit->setValue(1200);
    QTest::qWait(100);
    dialog->heightEdit->setValue(600);
    EXPECT_EQ(settings().maxWidth, 2400) << "nothing is taken while typing";
    EXPECT_TRUE(dialog->editTimer->isActive());
    QTest::qWait(300);
    EXPECT_EQ(settings().maxWidth, 2400) << "the second change restarted the delay";
    QElapsedTimer waited;
    waited.start();
    // Waits for the timer itself instead of a fixed time, so a slow machine does not fail the
    // test. The limit of three seconds keeps it from hanging if the timer never stops.
    while (dialog->editTimer->isActive() && waited.elapsed() < 3000)
        QTest::qWait(20);
    // A requested redraw is carried out by the event loop; without this the count could be read
    // too early.
    QApplication::processEvents();
    EXPECT_EQ(settings().maxWidth, 1200);
    EXPECT_EQ(settings().maxHeight, 600);
    EXPECT_EQ(counter.paints, 1) << "one redraw for both values";
    EXPECT_EQ(dialog->destLabel->text(), QStringLiteral("Ergebnis: 1200 x 600 Pixel"));
}

// The size line names what the page shown writes: a planar view cut to a
// low closed row is lower than asked, a little planet is written whole.
TEST_F(FlatView, TheSizeLineShowsTheSizeEachPageWrites)
{
    // A row of only 60 degrees, from -30 to 30, but closed all round. It is low enough for the
    // view chosen below to reach beyond it.
    pano = plainPanorama(720, 120);
    dialog->setPano(pano.get(), 360, -30, 30, false, true, nullptr, nullptr);
    showAt();
    dialog->planarValidBox->setChecked(true);
    settings().maxWidth = 480;
    settings().maxHeight = 300;
    // 90 degrees across 480 pixels need about 64 degrees for 300 pixels in height, since 2 *
    // atan(300 / 480) = 64. The row has only 60, so the planar view is cut lower.
    settings().hfov = 90;
    dialog->testConstraints();
    // Kept as text and compared again at the end. The exact height does not matter here, only that
    // the planar page comes back to the same line.
    const QString planar = dialog->destLabel->text();
    EXPECT_NE(planar, QStringLiteral("Ergebnis: 480 x 300 Pixel")) << "the row is lower than the view asked";

    dialog->projectionWidget->setCurrentWidget(dialog->littlePlanetTab);
    QApplication::processEvents();
    EXPECT_EQ(dialog->destLabel->text(), QStringLiteral("Ergebnis: 480 x 300 Pixel"));
    // Renders for real, to show that the line above promised the size that is then produced.
    dialog->on_renderButton_clicked();
    ASSERT_NE(dialog->resultImage, nullptr);
    EXPECT_EQ(QSize(dialog->resultImage->width, dialog->resultImage->height), QSize(480, 300));
    const QString shots = qEnvironmentVariable("ZENTREL_SCREENSHOT_DIR");
    // Rendering has moved to the result's tab, so the dialog goes back to the first one before the
    // picture is taken.
    dialog->tabWidget->setCurrentIndex(0);
    QApplication::processEvents();
    // Pictures are written only when the variable names a folder; an ordinary run leaves no files.
    if (!shots.isEmpty()) dialog->grab().save(shots + QStringLiteral("/flatview-planet-size.png"));

    dialog->projectionWidget->setCurrentWidget(dialog->planarTab);
    QApplication::processEvents();
    EXPECT_EQ(dialog->destLabel->text(), planar);
}

TEST_F(FlatView, TheDragTurnsThePanAndStopsTheTiltAtThePoles)
{
    openSphere();
    showAt();
    QWidget* canvas = dialog->preview;
    const QPoint press(canvas->width() / 2, canvas->height() / 2);
    QMouseEvent down(QEvent::MouseButtonPress, press, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(canvas, &down);
    // The checks that follow all rest on a running drag, so the test stops here if the press was
    // not taken up.
    ASSERT_TRUE(dialog->dragging);
    EXPECT_TRUE(dialog->fastPreview) << "nearest neighbour while dragging";
    EXPECT_TRUE(dialog->refreshTimer->isActive());
    // 33 ms are about 30 pictures a second.
    EXPECT_EQ(dialog->refreshTimer->interval(), 33);

    // Set after the press, so that the steps start from known numbers.
    settings().pan = 300;
    settings().tilt = 0;
    settings().hfov = 90;
    // The offset from the pressed point acts as a speed: 200 pixels turn by the whole field of
    // view in a second, and larger offsets count as 200. With 90 degrees, 50 pixels give 22.5.
    struct Step {
        QPoint offset;
        double pan, tilt;
    };
    // Each step goes on from the result of the one before. In the last, both offsets count as 200:
    // the pan goes from 75 to -15, which wraps to 345, and the tilt from 90 to 0.
    const Step steps[] = {
        {{100, 0}, 345, 0},   // half the field of view in a second
        {{300, 0}, 75, 0},    // 300 px counts as 200; 345 + 90 wraps to 75
        {{0, 50}, 75, 22.5},
        {{0, 300}, 75, 90},   // stops at the pole
        {{0, 300}, 75, 90},
        {{-200, -400}, 345, 0},
    };
    for (const Step& s : steps) {
        // The step is called directly with 1000 ms, so the expected angles do not depend on how
        // fast the machine runs.
        dialog->panStep(press + s.offset, 1000);
        EXPECT_NEAR(settings().pan, s.pan, 1e-6) << s.offset.x() << "," << s.offset.y();
        EXPECT_NEAR(settings().tilt, s.tilt, 1e-6) << s.offset.x() << "," << s.offset.y();
    }
    // The tick finds the button released (no real button is down here):
    // the drag ends and the preview is drawn once more at full quality.
    PaintCounter counter;
    canvas->installEventFilter(&counter);
    dialog->refreshTimerTimer();
    EXPECT_FALSE(dialog->refreshTimer->isActive());
    EXPECT_FALSE(dialog->fastPreview);
    // No event loop runs between the tick and this line, so the last picture has to be drawn
    // within the call itself.
    EXPECT_EQ(counter.paints, 1);
    canvas->removeEventFilter(&counter);

    // The tick has stopped the timer already. The release that arrives later must still clear the
    // drag flag and leave the full quality on.
    QMouseEvent up(QEvent::MouseButtonRelease, press, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(canvas, &up);
    EXPECT_FALSE(dialog->dragging);
    EXPECT_FALSE(dialog->fastPreview);

    // The corner of the widget belongs to the frame or the white margin, not to the picture.
    QMouseEvent outside(QEvent::MouseButtonPress, QPoint(0, 0), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(canvas, &outside);
    EXPECT_FALSE(dialog->dragging) << "a press outside the view does not drag";
}

TEST_F(FlatView, TheRatingFollowsTheResolutionAndHidesOnTheLittlePlanetPage)
{
    openSphere();
    showAt();
    struct Case {
        // What counts is the ratio of target to source. 90 degrees of this panorama are 180
        // pixels: a result of 100 needs less than there is, while one of 4000 is enlarged about 22
        // times.
        int width, height;
        const char* rating;
    };
    const Case cases[] = {
        {100, 75, "Sehr gut"},
        {4000, 2400, "Schlecht (stark interpoliert bzw. vergrößert)"},
    };
    for (const Case& c : cases) {
        settings().maxWidth = c.width;
        settings().maxHeight = c.height;
        settings().hfov = 90;
        // The record was changed directly, and this call is what makes the label follow.
        dialog->testConstraints();
        EXPECT_EQ(dialog->qualityLabel->text(),
                  QStringLiteral("Qualität der Bildauflösung für\ndiese Ausschnittsgröße: ") + QString::fromUtf8(c.rating));
    }
    EXPECT_TRUE(dialog->qualityLabel->isVisible());
    // Changing the page also changes the kind in the record, to 8 and back to 1, so the rating and
    // the kind must move together.
    dialog->projectionWidget->setCurrentWidget(dialog->littlePlanetTab);
    EXPECT_FALSE(dialog->qualityLabel->isVisible());
    EXPECT_EQ(settings().kind, 8);
    dialog->projectionWidget->setCurrentWidget(dialog->planarTab);
    EXPECT_TRUE(dialog->qualityLabel->isVisible());
    EXPECT_EQ(settings().kind, 1);
}

TEST_F(FlatView, RenderingPutsTheChosenDirectionAtTheResultsCentre)
{
    // A red mark at pan 100 degrees on the horizon (column 200, row 180).
    paint(*pano, 200, 180, 3, kRed);
    openSphere();
    showAt();
    settings().pan = 100;
    settings().tilt = 0;
    // 40 degrees on 200 pixels are about 5 pixels a degree. The mark of 3.5 degrees is then
    // roughly 17 pixels wide in the middle, far from the two grey points near the corners.
    settings().hfov = 40;
    settings().maxWidth = 200;
    settings().maxHeight = 150;
    dialog->testConstraints();
    dialog->on_renderButton_clicked();
    ASSERT_NE(dialog->resultImage, nullptr);
    ASSERT_EQ(dialog->resultImage->width, 200);
    ASSERT_EQ(dialog->resultImage->height, 150);
    EXPECT_EQ(rgbAt(*dialog->resultImage, 100, 75), kRed);
    EXPECT_EQ(rgbAt(*dialog->resultImage, 10, 10), kGrey);
    EXPECT_EQ(rgbAt(*dialog->resultImage, 190, 140), kGrey);

    // The result's page is put in second place and brought to the front by the rendering.
    EXPECT_EQ(dialog->tabWidget->indexOf(dialog->resultSheet), 1);
    EXPECT_EQ(dialog->tabWidget->tabText(1), QStringLiteral("Ergebnis"));
    EXPECT_EQ(dialog->tabWidget->currentWidget(), dialog->resultSheet);
    EXPECT_EQ(dialog->zoomLabel->text(), QStringLiteral("Ansicht: 1:1"));
    EXPECT_TRUE(dialog->saveButton->isEnabled());

    // Each click lowers zoomStep by one. Step 0 is 1:1 and -6 is 7:1, so the six clicks reach the
    // end of the range.
    for (int i = 0; i < 6; ++i)
        dialog->zoomInButton->click();
    EXPECT_EQ(dialog->zoomLabel->text(), QStringLiteral("Ansicht: 7:1"));
    dialog->zoomInButton->click();
    EXPECT_EQ(dialog->zoomStep, -6) << "a seventh step changes nothing";
    dialog->rSizeButton->click();
    EXPECT_EQ(dialog->zoomLabel->text(), QStringLiteral("Ansicht: 1:1"));
    // Upwards the steps mean reduction: step 9 is 1:10. Nine clicks get there from 1:1, and the
    // tenth must have no effect.
    for (int i = 0; i < 10; ++i)
        dialog->zoomOutButton->click();
    EXPECT_EQ(dialog->zoomLabel->text(), QStringLiteral("Ansicht: 1:10"));
    EXPECT_EQ(dialog->zoomStep, 9);
}

// A little planet of a partial row has corners without data: the preview
// shows them as the saved result holds them.
TEST_F(FlatView, TheLittlePlanetsPreviewShowsWhereNoDataIsAsTheResultDoes)
{
    pano = plainPanorama(360, 180);
    // Spherical but not closed: 180 degrees round and 45 up and down, so parts of the planet have
    // nothing to show.
    dialog->setPano(pano.get(), 180, -45, 45, true, false, nullptr, nullptr);
    showAt();
    dialog->projectionWidget->setCurrentWidget(dialog->littlePlanetTab);
    settings().maxWidth = 200;
    settings().maxHeight = 200;
    // Takes single pixels without mixing them, so the colour at the corner is not blended with
    // neighbours.
    settings().interpolation = 12;
    // The frame takes one pixel on each side, which leaves 200 x 200. That is the size of the
    // result, so both pictures can be compared at the same scale.
    dialog->preview->resize(202, 202);
    dialog->testConstraints();
    dialog->renderPreview();
    const QImage& canvas = dialog->preview->image;
    // The view starts at (1, 1) inside the frame, so this is one pixel in from its corner.
    const QRgb previewCorner = canvas.pixel(2, 2) & 0xffffff;
    dialog->on_renderButton_clicked();
    ASSERT_NE(dialog->resultImage, nullptr);
    const uint32_t resultCorner = rgbAt(*dialog->resultImage, 0, 0);
    // First makes sure that the corner really holds no data. If it were the panorama's grey, the
    // comparison that follows would prove nothing about such places.
    ASSERT_NE(resultCorner, kGrey) << "the corner lies outside the partial row";
    EXPECT_EQ(previewCorner, resultCorner);
    const QString shots = qEnvironmentVariable("ZENTREL_SCREENSHOT_DIR");
    if (!shots.isEmpty()) {
        dialog->tabWidget->setCurrentIndex(0);
        QApplication::processEvents();
        // An empty name means that no language was asked for; the file is then marked "de".
        const QString language = testsupport::screenshotLanguage();
        dialog->grab().save(shots + QStringLiteral("/flatview-planet-%1.png").arg(language.isEmpty() ? QStringLiteral("de") : language));
    }
}

TEST_F(FlatView, RenderingFillsTheLastUsedListWhichRestoresViews)
{
    openSphere();
    showAt();
    settings().pan = 100;
    settings().tilt = 0;
    settings().hfov = 90;
    settings().maxWidth = 120;
    settings().maxHeight = 80;
    dialog->testConstraints();
    dialog->on_renderButton_clicked();
    ASSERT_EQ(dialog->lastUsedBox->count(), 1);
    EXPECT_EQ(dialog->lastUsedBox->itemText(0), QStringLiteral("Planar, 100°/0°, FoV: 90°"));
    EXPECT_EQ(dialog->lastUsedBox->itemData(0, Qt::ToolTipRole).toString(),
              QStringLiteral("Planar, 100°/0°, FoV: 90°, 120x80 Pixel"));
    // The new entry is listed but not selected. That leaves room for a later selection to count as
    // a change.
    EXPECT_EQ(dialog->lastUsedBox->currentIndex(), -1);
    dialog->on_renderButton_clicked();
    EXPECT_EQ(dialog->lastUsedBox->count(), 1) << "the same view is listed once";

    // Rendering has switched to the result, so the test goes back to the preview before it changes
    // the projection.
    dialog->tabWidget->setCurrentWidget(dialog->previewSheet);
    dialog->projectionWidget->setCurrentWidget(dialog->littlePlanetTab);
    settings().planetZoom = 30;
    dialog->testConstraints();
    dialog->on_renderButton_clicked();
    ASSERT_EQ(dialog->lastUsedBox->count(), 2);
    // The newest view comes first and moves the older one to place 1. The little planet has its
    // own tilt, so the line shows 90 degrees and not the planar 0.
    EXPECT_EQ(dialog->lastUsedBox->itemText(0), QStringLiteral("LittlePlanet, 100°/90°, Zoom: 30"));
    EXPECT_TRUE(globalConfig.projectionLastUsed[1].isSet);

    // Goes to the other page first, so that choosing the entry has a page to switch.
    dialog->projectionWidget->setCurrentWidget(dialog->planarTab);
    dialog->lastUsedBox->setCurrentIndex(0);
    EXPECT_EQ(dialog->projectionWidget->currentWidget(), dialog->littlePlanetTab)
        << "a little-planet entry switches the page";
    EXPECT_EQ(settings().planetZoom, 30);
    EXPECT_EQ(dialog->lastUsedBox->currentIndex(), 0);
    // One step away from the stored 30 is enough: the entry stays selected only as long as the
    // view equals it.
    settings().planetZoom = 31;
    dialog->testConstraints();
    EXPECT_EQ(dialog->lastUsedBox->currentIndex(), -1) << "a changed view is no longer the entry";
}

TEST_F(FlatView, TheResultViewScrollsByZoomAndShowsTheHighBytesOf16Bits)
{
    openSphere();
    showAt();
    // The page is put in by hand, since nothing is rendered here and the result is made up below.
    dialog->tabWidget->insertTab(1, dialog->resultSheet, QStringLiteral("Ergebnis"));
    dialog->tabWidget->setCurrentWidget(dialog->resultSheet);
    QApplication::processEvents();
    auto* wide = new PanoImage(1000, 800, pxBGRA16);
    for (int y = 0; y < 800; ++y) {
        auto* row = wide->line<uint16_t>(y);
        for (int x = 0; x < 1000; ++x) {
            // The high and low bytes all differ, so a mix-up of bytes or channels would show. The
            // expected colour 0x9a5612 takes the high byte of each, with blue stored first.
            row[4 * x + 0] = 0x1234; // blue
            row[4 * x + 1] = 0x5678; // green
            row[4 * x + 2] = 0x9abc; // red
            row[4 * x + 3] = 0;
        }
    }
    dialog->resultImage = wide;
    // Step 1 is 1:2, so the 1000 x 800 result is shown as 500 x 400. A bar covers what does not
    // fit in the viewport, and has nothing to scroll when all of it fits.
    dialog->zoomStep = 1;
    dialog->updateScrollBars();
    const QSize viewport = dialog->previewArea->viewport()->size();
    EXPECT_EQ(dialog->previewArea->horizontalScrollBar()->maximum(), std::max(0, 500 - viewport.width()));
    EXPECT_EQ(dialog->previewArea->verticalScrollBar()->maximum(), std::max(0, 400 - viewport.height()));
    EXPECT_EQ(dialog->previewArea->horizontalScrollBar()->pageStep(), viewport.width());

    dialog->zoomStep = 0;
    dialog->updateScrollBars();
    // Scrolled to the corner, so that canvas point (0, 0) is the first pixel of the result.
    dialog->previewArea->horizontalScrollBar()->setValue(0);
    dialog->previewArea->verticalScrollBar()->setValue(0);
    // Wider than the 1000 pixels of the result, so that column 1100 lies beyond it.
    QImage canvas(1200, 20, QImage::Format_RGB32);
    dialog->renderCanvas(&canvas, canvas.rect());
    EXPECT_EQ(canvas.pixel(0, 0) & 0xffffff, 0x9a5612u);
    EXPECT_EQ(canvas.pixel(1100, 0) & 0xffffff, 0xffffffu) << "white beyond the result";
}

TEST_F(FlatView, PrintingHandsTheResultToThePosterDialogOnePageWide)
{
    // Static, because the lambdas below capture nothing and could not reach ordinary locals.
    static int pages = 0;
    static PanoImage* printed = nullptr;
    OutputDialogServices services;
    services.printerExists = [] { return true; };
    services.printPoster = [](QWidget*, PanoImage* image, int pagesWide, void*, const uint8_t*, int32_t) {
        printed = image;
        pages = pagesWide;
        return int(QDialog::Accepted);
    };
    installOutputDialogServices(services);
    openSphere();
    showAt();
    settings().maxWidth = 100;
    settings().maxHeight = 60;
    // The print button gets its state during rendering. The two later parts of the test therefore
    // install changed services and render again before they look at it.
    dialog->on_renderButton_clicked();
    ASSERT_TRUE(dialog->printButton->isEnabled());
    dialog->printButton->click();
    EXPECT_EQ(pages, 1);
    // The same object is expected, so the result is handed over without a copy.
    EXPECT_EQ(printed, dialog->resultImage);

    services.printerExists = [] { return false; };
    installOutputDialogServices(services);
    dialog->on_renderButton_clicked();
    EXPECT_FALSE(dialog->printButton->isEnabled()) << "no printer, no printing";
    // The printer is back, so the missing poster dialog is the only reason left for the button to
    // be off.
    services.printerExists = [] { return true; };
    services.printPoster = nullptr;
    installOutputDialogServices(services);
    dialog->on_renderButton_clicked();
    EXPECT_FALSE(dialog->printButton->isEnabled()) << "no poster dialog, no printing";
}

TEST_F(FlatView, AnAllocationTheRenderCannotGetKeepsThePreviousResult)
{
#if defined(__SANITIZE_ADDRESS__)
    // The address sanitizer's shadow memory does not fit under an
    // address-space limit; the plain build runs this test.
    GTEST_SKIP() << "an address-space limit cannot be set under the address sanitizer";
#endif
    openSphere();
    showAt();
    settings().maxWidth = 100;
    settings().maxHeight = 60;
    dialog->on_renderButton_clicked();
    // Only the address is noted. The failed rendering must leave this very image in place.
    PanoImage* previous = dialog->resultImage;
    ASSERT_NE(previous, nullptr);

    // 32000 x 32000 at 8 bits is 4 GB; the address space is capped below.
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_AS, &saved), 0);
    // Starts as a copy, so the hard limit stays as it is. Lowering that one could not be undone by
    // an ordinary process.
    rlimit capped = saved;
    // The cast comes before the shift because 3 << 30 does not fit in a 32-bit int. 3 GiB lie
    // below the 4,096,000,000 bytes the image needs, yet leave room for the program itself.
    capped.rlim_cur = rlim_t(3) << 30;
    // A soft limit above the hard one would be refused, and there would be nothing to test.
    if (saved.rlim_max != RLIM_INFINITY && saved.rlim_max < capped.rlim_cur)
        GTEST_SKIP() << "the address space is already capped lower";
    settings().maxWidth = 32000;
    settings().maxHeight = 32000;
    QString shown;
    // Set up before the limit, as the rendering reports the failure in a modal box. The text is
    // read before the box is closed.
    ModalDriver driver([&shown](QWidget* w) {
        if (auto* box = qobject_cast<QMessageBox*>(w))
            shown = box->text();
        w->close();
    });
    ASSERT_EQ(setrlimit(RLIMIT_AS, &capped), 0);
    dialog->on_renderButton_clicked();
    // Lifted straight after the rendering, so that the checks and their messages have memory
    // again.
    setrlimit(RLIMIT_AS, &saved);
    EXPECT_TRUE(driver.fired());
    EXPECT_TRUE(shown.startsWith(QStringLiteral("Nicht ausreichend Speicher im System verfügbar!"))) << shown.toStdString();
    EXPECT_EQ(dialog->resultImage, previous) << "the previous result stays";
    EXPECT_EQ(QApplication::overrideCursor(), nullptr) << "the wait cursor is gone";
}

TEST_F(FlatView, FieldOfViewModeChoosesTheViewersStartingView)
{
    // Called before the panorama is set; the planar page is then the only one left.
    dialog->hideLittlePlanetTab();
    EXPECT_EQ(dialog->projectionWidget->count(), 1);
    openSphere();
    dialog->enterFovChooserMode(1000, 500);
    // Closing the dialog normally stores its own keystoning choice. The 1 set here must survive,
    // which shows that this mode skips that part.
    globalConfig.convergingVerticals = 1;
    settings().pan = 45;
    settings().tilt = 10;
    settings().hfov = 80;
    dialog->testConstraints();
    dialog->renderPreview();
    bool accepted = false;
    // Created before exec(), which returns only after the click on OK inside this lambda.
    ModalDriver driver([&](QWidget* w) {
        EXPECT_EQ(w, dialog.get());
        EXPECT_TRUE(dialog->okCancelBox->isVisible());
        EXPECT_TRUE(dialog->vertFOVLabel->isVisible());
        // The casts give the list a single type; the widgets are of different classes.
        for (QWidget* hidden : {static_cast<QWidget*>(dialog->renderButton), static_cast<QWidget*>(dialog->destBox),
                                static_cast<QWidget*>(dialog->closeBox), static_cast<QWidget*>(dialog->lastUsedGroup),
                                static_cast<QWidget*>(dialog->keystoningBox),
                                static_cast<QWidget*>(dialog->qualityLabel)})
            EXPECT_FALSE(hidden->isVisible()) << hidden->objectName().toStdString();
        // The expected angle comes from the geometry function with the same size and field of
        // view. What is tested here is that the label uses these values and shows two decimals.
        const double v = flatview::verticalFov(1000, 500, 80);
        EXPECT_EQ(dialog->vertFOVLabel->text(), QStringLiteral("Vert. Bildwinkel (VFOV): %1").arg(v, 0, 'f', 2));
        dialog->okCancelBox->button(QDialogButtonBox::Ok)->click();
        accepted = true;
    });
    EXPECT_EQ(dialog->exec(), QDialog::Accepted);
    EXPECT_TRUE(accepted);
    // The caller reads the chosen view from the shared record, so accepting the dialog must leave
    // the three numbers as they were.
    EXPECT_DOUBLE_EQ(settings().pan, 45);
    EXPECT_DOUBLE_EQ(settings().tilt, 10);
    EXPECT_DOUBLE_EQ(settings().hfov, 80);
    EXPECT_EQ(globalConfig.convergingVerticals, 1) << "field-of-view mode leaves the keystoning choice alone";
}

TEST_F(FlatView, SavingWritesAFileThatReadsBackEqual)
{
    testsupport::TempDir folder;
    FormatFilterList open;
    ISaveDialog save(false);
    ImageFormats formats(&open, &save);
    ASSERT_TRUE(formats.setup(harness::moduleFolder()).ok());
    // The two globals are pointed at objects of this test. They are put back at the end, since
    // these objects are gone once the test returns.
    ISaveDialog* savedDialog = SaveDialog;
    ImageFormats* savedFormats = Formats;
    SaveDialog = &save;
    Formats = &formats;
    globalConfig.lastSaveFormat = formats.pngId;
    globalConfig.keepExif = false;
    // With this set, saving suggests the import folder. The two folders below are different, so
    // the test can tell which of them was used.
    globalConfig.useImportAsExportDir = true;
    globalConfig.importDir = folder.wpath() + L"import";
    globalConfig.ownFilesDir = folder.wpath() + L"own";
    // Both folders must exist before the dialog offers them.
    QDir().mkpath(QString::fromStdWString(globalConfig.importDir));
    QDir().mkpath(QString::fromStdWString(globalConfig.ownFilesDir));

    // A mark at column 360 is at pan 180, the centre of the view chosen below, so the saved
    // picture is not of one plain colour.
    paint(*pano, 360, 180, 20, kRed);
    openSphere();
    showAt();
    settings().pan = 180;
    settings().maxWidth = 120;
    settings().maxHeight = 90;
    dialog->testConstraints();
    dialog->on_renderButton_clicked();
    ASSERT_NE(dialog->resultImage, nullptr);

    // Saving must leave the program's working folder alone, whether it is cancelled or carried
    // out. It is compared after both.
    const QString before = QDir::currentPath();
    // Cancelled: nothing written, the folders stay.
    {
        ModalDriver driver([](QWidget* w) { qobject_cast<QDialog*>(w)->reject(); });
        dialog->on_saveButton_clicked();
        EXPECT_TRUE(driver.fired());
    }
    EXPECT_EQ(globalConfig.ownFilesDir, folder.wpath() + L"own");
    EXPECT_EQ(QDir::currentPath(), before);

    QString shownPath;
    {
        ModalDriver driver([&shownPath](QWidget* w) {
            auto* form = qobject_cast<QDialog*>(w);
            // The suggested name is read before the click, while the dialog still exists.
            shownPath = form->findChild<QLineEdit*>(QStringLiteral("filenameEdit"))->text();
            form->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"))->button(QDialogButtonBox::Save)->click();
        });
        dialog->on_saveButton_clicked();
        EXPECT_TRUE(driver.fired());
    }
    const QString importDir = QString::fromStdWString(globalConfig.importDir);
    EXPECT_TRUE(shownPath.startsWith(importDir)) << shownPath.toStdString();
    // No project was handed over, so the file gets the general name and the extension of the
    // format chosen before.
    const QString written = importDir + QStringLiteral("/unbenannt.png");
    ASSERT_TRUE(QFileInfo::exists(written)) << written.toStdString();
    EXPECT_EQ(QString::fromStdWString(globalConfig.ownFilesDir), importDir) << "the folder of the saved file";
    EXPECT_EQ(globalConfig.lastSaveFormat, formats.pngId);
    EXPECT_EQ(QDir::currentPath(), before);
    QImage back(written);
    // Stops here if the size is wrong, because the loop reads both pictures at the same positions.
    ASSERT_EQ(back.size(), QSize(120, 90));
    int differing = 0;
    // Counts the differences and checks once, where a check for each of the 10800 pixels could
    // flood the output. PNG keeps pixels exactly, so not one may differ.
    for (int y = 0; y < 90; ++y)
        for (int x = 0; x < 120; ++x)
            differing += (back.pixel(x, y) & 0xffffff) != rgbAt(*dialog->resultImage, x, y);
    EXPECT_EQ(differing, 0);

    SaveDialog = savedDialog;
    Formats = savedFormats;
}

} // namespace
