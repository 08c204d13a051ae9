// The overlap alignment, blend and multi-row panels on a real document
// window with photo records of chosen sizes: the ranges and values they
// show, what typing and sliding write into the project, the delayed
// re-blend, the blend-method question and the multi-row boxes and focus.
#include "ToolboxFixture.h"

#include "core/Config.h"
#include "singlerow/Overlap.h"
#include "singlerow/PanoramaSingleRow.h"
#include "toolbox/ToolboxAlign.h"
#include "toolbox/ToolboxAlignMr.h"
#include "toolbox/ToolboxBlend.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <functional>

using namespace kvl;
using singlerow::Overlap;

namespace {

// ---------------------------------------------------------------- alignment

struct AlignCase {
    // The generator at the end of the suite returns this as the test's suffix, so each row needs
    // its own name made of letters, digits or underscores.
    const char* name;
    int leftWidth, leftHeight, rightWidth, rightHeight;
    // Expected limits of the two boxes. For "narrow", 10 % of 100 is 10, plus one gives 11, and 85
    // would exceed the half, so 50 stays. For "tiny", 10 % of 8 truncates to 0: the overlap still
    // starts at 1, but the vertical range shrinks to 0..0. For "taller", the 40 extra rows lower
    // the upper limit from 60 to 20 and leave -60 alone.
    int minimumX, maximumX, minimumY, maximumY;
};

class AlignRanges : public ToolboxTest, public ::testing::WithParamInterface<AlignCase> {};

TEST_P(AlignRanges, FollowThePhotosAndTheSettings)
{
    const AlignCase c = GetParam();
    addPhotos({{c.leftWidth, c.leftHeight}, {c.rightWidth, c.rightHeight}});
    editor().editMode = kEditAlign;
    editor().selectedIndex = 0;
    toolbox->SetMode(kEditAlign, kToolboxStitchPartial);
    // The panel takes its ranges from the photos of the selected pair during this call, so photos,
    // mode and index must all be in place before it.
    toolbox->FormUpdate();
    ToolboxAlign& panel = *toolbox->align;
    EXPECT_EQ(panel.xBox()->minimum(), c.minimumX);
    EXPECT_EQ(panel.xBox()->maximum(), c.maximumX);
    EXPECT_EQ(panel.yBox()->minimum(), c.minimumY);
    EXPECT_EQ(panel.yBox()->maximum(), c.maximumY);
    EXPECT_EQ(toolbox->findChild<QLabel*>(QStringLiteral("ovStatus"))->text(), QStringLiteral("Bild 1 und 2:"));
}

// 10 % of 1000 is capped at 16 (plus one); 85 % of the narrower photo, but
// never more than its half; 10 % of the lower photo up and down around the
// difference of the heights.
INSTANTIATE_TEST_SUITE_P(
    Photos, AlignRanges,
    ::testing::Values(AlignCase{"equal", 1000, 600, 1000, 600, 17, 500, -60, 60},
                      AlignCase{"taller", 1000, 600, 1000, 640, 17, 500, -60, 20},
                      AlignCase{"narrow", 100, 80, 120, 80, 11, 50, -8, 8},
                      AlignCase{"tiny", 8, 8, 8, 8, 1, 4, 0, 0}),
    [](const ::testing::TestParamInfo<AlignCase>& info) { return std::string(info.param.name); });

// A closed row ends on a copy of its first photo: its last pair is named by
// the photos the user knows, not by a fourth photo of three.
TEST_F(ToolboxTest, AlignNamesTheClosingPairOfAClosedRowByItsFirstPhoto)
{
    // The fourth record plays the closing copy while repeatFirst is set and an ordinary photo when
    // it is not. Pair 2 therefore reads "3 und 1" in one case and "3 und 4" in another with the
    // same images; pair 1 touches no end and keeps its plain numbers.
    addPhotos({{1000, 600}, {1000, 600}, {1000, 600}, {1000, 600}});
    editor().editMode = kEditAlign;
    toolbox->SetMode(kEditAlign, kToolboxStitchPartial);
    const struct {
        bool closed;
        int pair;
        const char* shown;
    } cases[] = {{true, 2, "Bild 3 und 1:"}, {true, 1, "Bild 2 und 3:"}, {false, 2, "Bild 3 und 4:"}};
    for (const auto& c : cases) {
        // Flag and index change before each FormUpdate; the caption is worked out anew there, so
        // SetMode need not be repeated.
        project().options.config.repeatFirst = c.closed;
        editor().selectedIndex = c.pair;
        toolbox->FormUpdate();
        EXPECT_EQ(toolbox->findChild<QLabel*>(QStringLiteral("ovStatus"))->text(), QString::fromLatin1(c.shown))
            << c.closed << " " << c.pair;
    }
}

TEST_F(ToolboxTest, AlignShowsAStoredOverlapClampedAndTypingMovesTheImage)
{
    addPhotos({{1000, 600}, {1000, 600}, {1000, 600}});
    // A pair's offset is stored in its right image, so pair 1 reads and writes image 2.
    PanoImage* right = project().document->images[2]->workImage;
    right->srState.overlapX = 5; // below the minimum of 17
    right->srState.overlapY = 3;
    editor().editMode = kEditAlign;
    editor().selectedIndex = 1;
    toolbox->SetMode(kEditAlign, kToolboxStitchPartial);
    toolbox->show();
    toolbox->FormUpdate();
    ToolboxAlign& panel = *toolbox->align;
    EXPECT_EQ(toolbox->findChild<QLabel*>(QStringLiteral("ovStatus"))->text(), QStringLiteral("Bild 2 und 3:"));
    // The box can't hold 5 and settles on 17. That change comes from the display, not from the
    // user, and must not be written back, or merely looking at a pair would move its photo.
    EXPECT_EQ(panel.xBox()->value(), 17);
    EXPECT_EQ(panel.yBox()->value(), 3);
    EXPECT_EQ(right->srState.overlapX, 5); // stays until typed over

    int invalidations = 0;
    // Installed after the first FormUpdate, so the count starts at zero for the typing below and
    // is not raised by the earlier display.
    window->setRenderer(new CountingRenderer(&invalidations));
    // With everything selected, the first digit replaces the old value. The keys arrive one by
    // one, so values such as 20 can be applied on the way to 200; hence at least one invalidation
    // is expected, not exactly one.
    panel.xBox()->selectAll();
    QTest::keyClicks(panel.xBox(), QStringLiteral("200"));
    EXPECT_EQ(right->srState.overlapX, 200);
    EXPECT_GE(invalidations, 1); // the view draws the new placement
    // The two photos before it are 1000 wide and do not overlap each other, so the third would
    // start at 2000 and moves left by its own overlap of 200.
    EXPECT_EQ(right->srState.placeX, 2000 - 200); // laid out again at once
    panel.yBox()->selectAll();
    QTest::keyClicks(panel.yBox(), QStringLiteral("-12"));
    EXPECT_EQ(right->srState.overlapY, -12);
    EXPECT_EQ(project().document->images[1]->workImage->srState.overlapX, 0); // the left image stays
    toolbox->hide();
}

TEST_F(ToolboxTest, AlignWithoutItsImagesLeavesTheBoxesAlone)
{
    addPhotos({{1000, 600}});
    editor().editMode = kEditAlign;
    editor().selectedIndex = 0; // no image 1
    ToolboxAlign& panel = *toolbox->align;
    // A marker value: if formUpdate went on without a right image, it would set a new range or
    // value and 42 would be lost.
    panel.xBox()->setValue(42);
    panel.formUpdate(&project());
    EXPECT_EQ(panel.xBox()->value(), 42);
    host.window = nullptr;
    // The slot is called directly, because it has to cope with a missing window itself, whatever
    // the box last emitted.
    panel.ovXEditValueChanged(30); // no window: nothing to write
    EXPECT_EQ(project().document->images[0]->workImage->srState.overlapX, 0);
}

struct FormatCase {
    const char* format;
    // Both numbers are passed every time; a format with a single conversion ignores the second.
    int first, second;
    const char* expected;
};

class StatusFormat : public ::testing::TestWithParam<FormatCase> {};

// A text whose conversions are one or two %d is filled in, and %% becomes a single percent sign.
// Anything else, such as %s or a third %d, is left as it is with both numbers appended, so "%d %d
// %d" with 1 and 2 gives "%d %d %d 1 2".
TEST_P(StatusFormat, FillsOnlyWholeNumberConversions)
{
    const FormatCase c = GetParam();
    EXPECT_EQ(latin1Format(QString::fromUtf8(c.format), c.first, c.second), QString::fromUtf8(c.expected));
}

// A translation with other conversions must not read missing arguments.
INSTANTIATE_TEST_SUITE_P(Translations, StatusFormat,
                         ::testing::Values(FormatCase{"Bild %d und %d:", 3, 4, "Bild 3 und 4:"},
                                           FormatCase{"Image %d:", 7, 0, "Image 7:"},
                                           FormatCase{"100%% %d", 5, 0, "100% 5"},
                                           FormatCase{"Bild %s und %d:", 1, 2, "Bild %s und %d: 1 2"},
                                           FormatCase{"%d %d %d", 1, 2, "%d %d %d 1 2"}));

// ---------------------------------------------------------------- blend

class BlendPanel : public ToolboxTest {
protected:
    // Two photos with one overlap of strip width W and the band [start, end).
    Overlap* makeOverlap(int W, int start, int end)
    {
        // The photos come first because the overlap points at their work images. The overlap is
        // built by hand so that its strip width can be chosen freely, including 0 or 3,
        // independent of the photos' sizes.
        addPhotos({{400, 300}, {400, 300}});
        auto* row = editor().singleRow();
        auto& images = project().document->images;
        auto* o = new Overlap(images[0]->workImage, images[1]->workImage, false, 0, 1);
        o->width = W;
        o->setBlendZone(start, end);
        row->overlaps.push_back(o);
        editor().editMode = kEditBlending;
        editor().selectedIndex = 0;
        toolbox->SetMode(kEditBlending, kToolboxStitchPartial);
        // Comes last: the panel looks up the overlap at the selected index here and sets its
        // sliders from the band, so the overlap must already be in the row.
        toolbox->FormUpdate();
        return o;
    }
    Ui::blendWidget& ui() { return toolbox->blend->ui; }
};

struct ShowCase {
    int W, start, end;
    // Slider percentages. Width is the band's share of the strip; position is the start's share of
    // the room the band leaves free. For strip 200 and band 150 to 200, the width is 50 / 200 = 25
    // and the position 150 / (200 - 50) = 100.
    int width, position;
    // False when the band fills the strip: no room is left to move in, and the position's divisor
    // would be zero.
    bool positionEnabled;
};

class BlendShows : public BlendPanel, public ::testing::WithParamInterface<ShowCase> {};

TEST_P(BlendShows, TheBandAsWidthAndPosition)
{
    const ShowCase c = GetParam();
    makeOverlap(c.W, c.start, c.end);
    EXPECT_EQ(ui().blendWidthBar->value(), c.width);
    EXPECT_EQ(ui().blendPosBar->value(), c.position);
    EXPECT_EQ(ui().blendWidthLabel->text(), QString::number(c.width));
    EXPECT_EQ(ui().blendPosLabel->text(), QString::number(c.position));
    EXPECT_EQ(ui().blendPosBar->isEnabled(), c.positionEnabled);
    EXPECT_EQ(ui().blendStatus->text(), QStringLiteral("Bild 1 und 2:"));
}

INSTANTIATE_TEST_SUITE_P(Bands, BlendShows,
                         ::testing::Values(ShowCase{200, 30, 130, 50, 30, true}, ShowCase{200, 0, 200, 100, 0, false},
                                           ShowCase{200, 150, 200, 25, 100, true},
                                           ShowCase{3, 1, 2, 33, 50, true})); // 33.3 and 1 / 2 halves up

// With a strip width of 0 neither percentage can be computed, so the panel shows zeros and
// disables both sliders. Its slots are called directly here to show that they also refuse to write
// or to start the re-blend timer.
TEST_F(BlendPanel, AStripNotYetLaidOutShowsZeroAndStoresNothing)
{
    Overlap* o = makeOverlap(0, 0, 0);
    EXPECT_FALSE(ui().blendWidthBar->isEnabled());
    EXPECT_FALSE(ui().blendPosBar->isEnabled());
    EXPECT_EQ(ui().blendWidthLabel->text(), QStringLiteral("0"));
    EXPECT_EQ(ui().blendPosLabel->text(), QStringLiteral("0"));
    toolbox->blend->blendWidthBarValueChanged(50);
    toolbox->blend->blendPosBarValueChanged(50);
    EXPECT_EQ(o->blendStart(), 0);
    EXPECT_EQ(o->blendEnd(), 0);
    EXPECT_FALSE(toolbox->blend->blendTimer->isActive());
}

struct SlideCase {
    int W;
    int width, position; // slider values, set in this order
    // The band expected afterwards. For strip 200, width 20 and position 100, the band is 40
    // columns, 160 are free, and it lies at 160 to 200. The band never shrinks to nothing in these
    // cases: 10 % of 3 columns still leaves one.
    int start, end;
    bool positionEnabled;
};

class BlendSlides : public BlendPanel, public ::testing::WithParamInterface<SlideCase> {};

TEST_P(BlendSlides, WriteTheBandIntoTheOverlap)
{
    const SlideCase c = GetParam();
    Overlap* o = makeOverlap(c.W, 0, c.W / 2);
    // The position moves first, on a band covering the left half, and the width second, so the
    // second step must keep the position while it computes a new start. A slider set to the value
    // it already has emits nothing: in the first case the width is already 50, and the position
    // alone writes the band.
    ui().blendPosBar->setValue(c.position);
    ui().blendWidthBar->setValue(c.width);
    EXPECT_EQ(o->blendStart(), c.start);
    EXPECT_EQ(o->blendEnd(), c.end);
    EXPECT_EQ(ui().blendPosBar->isEnabled(), c.positionEnabled);
    EXPECT_EQ(ui().blendWidthLabel->text(), QString::number(c.width));
    EXPECT_TRUE(toolbox->blend->blendTimer->isActive());
}

INSTANTIATE_TEST_SUITE_P(Sliders, BlendSlides,
                         ::testing::Values(SlideCase{200, 50, 50, 50, 150, true}, SlideCase{200, 100, 50, 0, 200, false},
                                           SlideCase{3, 10, 0, 0, 1, true}, // 0.3 + 0.5 truncates: 1 column
                                           SlideCase{200, 20, 100, 160, 200, true}));

TEST_F(BlendPanel, MovingThePositionKeepsTheWidth)
{
    Overlap* o = makeOverlap(200, 30, 130);
    // The band is 100 of 200 columns, so 100 are free and 80 % puts the start at 80; the end
    // follows at 180.
    ui().blendPosBar->setValue(80);
    EXPECT_EQ(o->blendStart(), 80);
    EXPECT_EQ(o->blendEnd(), 180);
    EXPECT_EQ(ui().blendPosLabel->text(), QStringLiteral("80"));
}

TEST_F(BlendPanel, ABurstOfMovesReblendsOnceAfterTheLastRest)
{
    makeOverlap(200, 30, 130);
    QTimer* timer = toolbox->blend->blendTimer;
    // Read after the panel is set up, so that re-blends are counted from here on.
    const int before = documentHost.events.overview;
    QElapsedTimer clock;
    clock.start();
    qint64 lastMove = 0, longestGap = 0;
    // The band starts at a width of 50, and each value differs from the one before; a repeated
    // value would emit no change and would not restart the timer.
    for (int v : {40, 45, 55}) {
        ui().blendWidthBar->setValue(v);
        if (lastMove) longestGap = std::max(longestGap, clock.elapsed() - lastMove);
        lastMove = clock.elapsed();
        // Every move starts the rest again.
        EXPECT_TRUE(timer->isActive());
        // The 50 ms allow for the time between the restart and this reading.
        EXPECT_GT(timer->remainingTime(), ToolboxBlend::kReblendDelayMs - 50);
        // The wait runs the event loop, so a timer that had not been restarted would get its
        // chance to fire during the burst.
        QTest::qWait(100);
    }
    // A machine too busy to move three times within the rest would blend in
    // between, rightly; only a quick burst must wait for its end.
    if (longestGap < ToolboxBlend::kReblendDelayMs - 50) EXPECT_EQ(documentHost.events.overview, before);
    while (timer->isActive() && clock.elapsed() < 5000) QTest::qWait(5);
    EXPECT_FALSE(timer->isActive());
    const int after = documentHost.events.overview;
    EXPECT_GE(after, before + 1);
    if (longestGap < ToolboxBlend::kReblendDelayMs - 50) EXPECT_EQ(after, before + 1);
    // The clock reads whole milliseconds, sampled just after the last move.
    EXPECT_GE(clock.elapsed() - lastMove, ToolboxBlend::kReblendDelayMs - 5);
    QTest::qWait(ToolboxBlend::kReblendDelayMs + 100);
    EXPECT_EQ(documentHost.events.overview, after); // it fires once per burst
}

TEST_F(BlendPanel, APendingChangeIsAppliedAtOnceWhenItMustTakeEffect)
{
    makeOverlap(200, 30, 130);
    ToolboxBlend& panel = *toolbox->blend;
    int expected = documentHost.events.overview;
    // The overlap changes, Ready is pressed, the tool box goes: each re-blends
    // a pending change at once, and nothing without one.
    for (const auto& apply : std::vector<std::function<void()>>{[&] { panel.setOverlap(1, true); },
                                                                [&] { panel.readyClicked(); },
                                                                [&] { panel.onHide(); }}) {
        // Switching between 60 and 70 guarantees a real change in every round, and with it a
        // pending re-blend.
        ui().blendWidthBar->setValue(ui().blendWidthBar->value() == 60 ? 70 : 60);
        ASSERT_TRUE(panel.blendTimer->isActive());
        apply();
        // No event loop runs between the call and this check, so the re-blend must happen inside
        // the call and can't come from the timer.
        EXPECT_EQ(documentHost.events.overview, ++expected);
        EXPECT_FALSE(panel.blendTimer->isActive());
        // The same call again with nothing pending: stopping the timer must also clear the work,
        // or closing the panel would blend twice.
        apply();
        EXPECT_EQ(documentHost.events.overview, expected);
    }
}

TEST_F(BlendPanel, AnsweringNoLeavesTheMethodAsItWas)
{
    makeOverlap(200, 30, 130);
    project().options.adaptiveBlending = false;
    // Must exist before the index changes: the question is modal and blocks inside setCurrentIndex
    // until the driver answers it.
    dialogtest::ModalDriver no([](QWidget* box) {
        auto* message = qobject_cast<QMessageBox*>(box);
        ASSERT_NE(message, nullptr);
        EXPECT_EQ(message->windowTitle(), QStringLiteral("Hinweis"));
        EXPECT_EQ(message->text(),
                  QStringLiteral("Soll das Überblend-Verfahren für alle Bildüberlappungen geändert werden?"));
        // Yes is the default, so the refusal needs an explicit click on No.
        EXPECT_EQ(message->defaultButton(), message->button(QMessageBox::Yes));
        message->button(QMessageBox::No)->click();
    });
    ui().blendMultibandBox->setCurrentIndex(1);
    EXPECT_TRUE(no.fired());
    // The box had already moved to entry 1 when the question appeared; No has to put it back as
    // well as leave the option untouched.
    EXPECT_EQ(ui().blendMultibandBox->currentIndex(), 0);
    EXPECT_FALSE(project().options.adaptiveBlending);
    EXPECT_EQ(host.busyShown, 0);
}

TEST_F(BlendPanel, FormUpdateShowsTheMethodWithoutAsking)
{
    makeOverlap(200, 30, 130);
    project().options.adaptiveBlending = true;
    toolbox->FormUpdate(); // a question here would hang: the driver is absent
    EXPECT_EQ(ui().blendMultibandBox->currentIndex(), 1);
}

// ---------------------------------------------------------------- multi-row

class ArrangementInReverse : public MultiRowArrangement {
public:
    // Image 0 is last at position 2 and image 2 first at position 0. Index and place differ for
    // the ends, so a panel that mixed them up would show the wrong number or enable the wrong
    // button.
    int orderPosition(int image) const override { return image >= 0 && image < 3 ? 2 - image : -1; }
    int previousConnected(int image) const override { return image < 2 ? image + 1 : -1; }
    int getNextConnected(int image) const override { return image > 0 ? image - 1 : -1; }
    // Repeated indices are kept, so the tests can check how often an image was reported as well as
    // which one.
    void imageChanged(int image) override { changed.push_back(image); }
    void keepArrangement() override {}
    void restoreArrangement() override {}
    std::vector<int> changed;
};

class MultiRowPanel : public ToolboxTest {
protected:
    void SetUp() override
    {
        // The base set-up runs first; the lines after it already use the host and the project.
        ToolboxTest::SetUp();
        host.multiRow = &arrangement;
        project().document->type = panoMultiRow;
        addPhotos({{400, 300}, {400, 300}, {400, 300}});
        // Eight different values reveal two swapped boxes. Their fractions are exact in binary, so
        // comparing them for equality is reliable.
        tImageProjection& p = project().document->images[0]->projection;
        p.yaw = 120.5;
        p.pitch = -30.25;
        p.roll = 2;
        p.vpYaw = 1.5;
        p.vpPitch = -2.5;
        p.vpX = 0.125;
        p.vpY = -0.25;
        p.vpZ = 0.5;
        editor().editMode = kEditAlign;
        editor().selectedIndex = 0;
        toolbox->SetMode(kEditAlign, kToolboxStitchPartial);
        ui().displacementBox->setChecked(true); // a closed group disables its boxes
        toolbox->FormUpdate();
    }
    Ui::alignMrWidget& ui() { return toolbox->alignMr->ui; }
    // The order is part of the contract: three angles, then five viewpoint values. The expected
    // list and the control numbers, less one, index into it.
    std::vector<QDoubleSpinBox*> boxes()
    {
        return {ui().mrYawEdit, ui().mrPitchEdit, ui().mrRollEdit, ui().vpYawEdit,
                ui().vpPitchEdit, ui().vpXEdit, ui().vpYEdit, ui().vpZEdit};
    }

    ArrangementInReverse arrangement;
};

TEST_F(MultiRowPanel, ShowsTheImageAtItsPlaceInTheArrangement)
{
    // The number comes from the arrangement, position 2 plus one, while the file name still
    // belongs to image 0.
    EXPECT_EQ(ui().alignMRLabel->text(), QStringLiteral("Bild 3:   img1.jpg"));
    const std::vector<double> expected = {120.5, -30.25, 2, 1.5, -2.5, 0.125, -0.25, 0.5};
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_DOUBLE_EQ(boxes()[i]->value(), expected[i]) << i;
        EXPECT_TRUE(boxes()[i]->isEnabled()) << i;
    }
    EXPECT_FALSE(ui().alignMrBox->isHidden());
    EXPECT_TRUE(toolbox->prevButton->isEnabled()); // image 1 comes before it
    EXPECT_FALSE(toolbox->nextButton->isEnabled());
}

TEST_F(MultiRowPanel, NoSelectionHidesTheGroupAndZeroesTheBoxes)
{
    editor().selectedIndex = -1;
    toolbox->FormUpdate();
    EXPECT_TRUE(ui().alignMrBox->isHidden());
    // Zeroing the boxes changes their values and could look like an edit; the last check makes
    // sure that it does not reach image 0.
    for (QDoubleSpinBox* box : boxes()) {
        EXPECT_EQ(box->value(), 0.0);
        EXPECT_FALSE(box->isEnabled());
    }
    for (QLabel* caption : {static_cast<QLabel*>(ui().mrYawLabel), static_cast<QLabel*>(ui().vpZLabel)})
        EXPECT_FALSE(caption->isEnabled());
    EXPECT_EQ(project().document->images[0]->projection.yaw, 120.5); // nothing written
}

TEST_F(MultiRowPanel, AnglesGoInSevenHundredMillisecondsAfterTheLastEdit)
{
    // Both values differ from what their boxes can show. Writing back all boxes when the timer
    // fires would turn -5 into 0 and cut the yaw's decimals, so only edited boxes may be written.
    project().document->images[0]->projection.roll = -5; // shows clamped to 0
    project().document->images[0]->projection.yaw = 120.123456; // shows rounded
    toolbox->FormUpdate();
    QTimer* timer = toolbox->alignMr->intTimer;
    EXPECT_TRUE(timer->isSingleShot());
    EXPECT_EQ(timer->interval(), 700);
    const tImageProjection& p = project().document->images[0]->projection;
    ui().mrPitchEdit->setValue(12.0);
    EXPECT_TRUE(timer->isActive());
    EXPECT_EQ(p.pitch, -30.25); // not yet
    QTest::qWait(100);
    ui().mrPitchEdit->setValue(14.0); // starts the delay again
    // Without a restart about 600 ms at most would remain after the wait of 100; a fresh delay is
    // close to 700.
    EXPECT_GT(timer->remainingTime(), 600);
    EXPECT_EQ(p.pitch, -30.25);
    EXPECT_TRUE(QTest::qWaitFor([timer] { return !timer->isActive(); }, 5000));
    EXPECT_EQ(p.pitch, 14.0);
    // The untouched boxes did not overwrite the exact or the clamped value.
    EXPECT_EQ(p.yaw, 120.123456);
    EXPECT_EQ(p.roll, -5);
    // Two edits of the same box end in one write and one report.
    EXPECT_EQ(arrangement.changed, (std::vector<int>{0}));

    // Two angles edited within the delay: each goes in, each refreshes the
    // view once.
    arrangement.changed.clear();
    ui().mrYawEdit->setValue(10.0);
    ui().mrRollEdit->setValue(3.0);
    EXPECT_TRUE(QTest::qWaitFor([timer] { return !timer->isActive(); }, 5000));
    EXPECT_EQ(p.yaw, 10.0);
    EXPECT_EQ(p.roll, 3.0);
    EXPECT_EQ(p.pitch, 14.0);
    EXPECT_EQ(arrangement.changed, (std::vector<int>{0, 0}));
}

TEST_F(MultiRowPanel, AnEditPendingWhenAnotherImageIsShownGoesIntoItsOwnImage)
{
    ui().mrYawEdit->setValue(200.0);
    editor().selectedIndex = 1;
    // The index already points to image 1 when the pending yaw is written, so the panel must
    // remember which image the edit belongs to instead of asking for the selection. The write also
    // has to come before the boxes are refilled, or 200 would be lost.
    toolbox->FormUpdate();
    const auto& images = project().document->images;
    EXPECT_EQ(images[0]->projection.yaw, 200.0);
    EXPECT_EQ(images[1]->projection.yaw, 0.0);
    EXPECT_EQ(ui().mrYawEdit->value(), 0.0); // the boxes show image 2
    EXPECT_FALSE(toolbox->alignMr->intTimer->isActive());
}

TEST_F(MultiRowPanel, ViewpointValuesGoInAtOnce)
{
    project().document->images[0]->projection.vpY = -0.2501234; // shows rounded
    project().document->images[0]->projection.vpZ = 3.5;        // shows clamped to 2
    toolbox->FormUpdate();
    // Unlike the angles, this needs no timer, yet the same rule holds: the neighbours' rounded
    // -0.25 and clamped 2 must not replace the stored values.
    ui().vpXEdit->setValue(-1.0);
    const tImageProjection& p = project().document->images[0]->projection;
    EXPECT_EQ(p.vpX, -1.0);
    EXPECT_EQ(p.vpYaw, 1.5);
    EXPECT_EQ(p.vpY, -0.2501234);
    EXPECT_EQ(p.vpZ, 3.5);
    EXPECT_EQ(arrangement.changed, (std::vector<int>{0}));
    EXPECT_FALSE(toolbox->alignMr->intTimer->isActive());
}

TEST_F(MultiRowPanel, EditsDoNothingOnOtherKindsOfProject)
{
    for (tPanoramaType kind : {panoSingleRow, panoDocument}) {
        project().document->type = kind;
        toolbox->alignMr->formUpdate(&project());
        ui().mrYawEdit->setValue(33.0);
        ui().vpXEdit->setValue(1.5);
        EXPECT_FALSE(toolbox->alignMr->intTimer->isActive()) << kind;
        // Runs the timer's slot by hand, so the project kind is checked there too and not just
        // when an edit starts the delay.
        toolbox->alignMr->intTimerUpdate();
        EXPECT_EQ(project().document->images[0]->projection.yaw, 120.5) << kind;
        EXPECT_EQ(project().document->images[0]->projection.vpX, 0.125) << kind;
    }
    EXPECT_TRUE(arrangement.changed.empty());
}

TEST_F(MultiRowPanel, TheViewpointGroupFixesThePanelHeight)
{
    toolbox->show();
    QWidget* page = toolbox->alignMr->getWidget();
    ui().displacementBox->setChecked(false);
    // Minimum and maximum equal the height, so no layout can stretch or squeeze the page; both
    // limits must change together when the group opens.
    EXPECT_EQ(page->height(), 216);
    EXPECT_EQ(page->minimumHeight(), 216);
    EXPECT_EQ(page->maximumHeight(), 216);
    EXPECT_TRUE(ui().displacementContents->isHidden());
    const int closedDialog = toolbox->height();
    ui().displacementBox->setChecked(true);
    EXPECT_EQ(page->height(), 418);
    EXPECT_EQ(page->maximumHeight(), 418);
    EXPECT_FALSE(ui().displacementContents->isHidden());
    // The dialog has to grow by exactly the 202 pixels the page gains.
    EXPECT_EQ(toolbox->height() - closedDialog, 418 - 216); // the tool box follows
    toolbox->hide();
}

TEST_F(MultiRowPanel, ThemeSwapsTheLinkColour)
{
    // The flag is set before the event, since the captions are rebuilt from it while the event is
    // handled.
    globalConfig.darkTheme = true;
    QEvent styleChange(QEvent::StyleChange);
    QApplication::sendEvent(toolbox.get(), &styleChange); // reaches the current panel
    EXPECT_EQ(ui().vpYLabel->text(), QStringLiteral("<a style=\"color: #d0d0d0;\" href=\"#vpy\">VP-Y:</a>"));
    EXPECT_FALSE(ui().mrYawLabel->text().contains(QStringLiteral("#303030")));
    // The caption of a closed group comes back in the theme's colour.
    ui().displacementBox->setChecked(false);
    ui().displacementBox->setChecked(true);
    EXPECT_TRUE(ui().vpZLabel->text().contains(QStringLiteral("#d0d0d0")));
    // The flag is global and would outlive this test, so it goes back to light; the direct call
    // then checks the way back without an event.
    globalConfig.darkTheme = false;
    toolbox->alignMr->updateStyle();
    EXPECT_EQ(ui().mrYawLabel->text(), QStringLiteral("<a style=\"color: #303030;\" href=\"#yaw\">Yaw:</a>"));
}

TEST_F(MultiRowPanel, ControlsFocusTheirBoxAndOpenOrCloseTheViewpointGroup)
{
    toolbox->show();
    toolbox->activateWindow();
    // A widget reports focus only inside the active window, so the tool box is shown and activated
    // before the loop.
    QApplication::setActiveWindow(toolbox.get());
    // Relies on the control numbers running without gaps from 1 for yaw to 8 for the last
    // viewpoint value.
    for (int control = kControlYaw; control <= kControlVpZ; ++control) {
        toolbox->SetOverlap(0, false, control);
        QDoubleSpinBox* box = boxes()[size_t(control - 1)];
        EXPECT_TRUE(box->hasFocus()) << control;
        // The group starts open, so the first angle has to close it and the first viewpoint
        // control, number 4, has to open it again before its box can take the focus.
        EXPECT_EQ(ui().displacementBox->isChecked(), control > kControlRoll) << control;
        // The whole number is selected, so typing replaces it at once.
        EXPECT_EQ(box->findChild<QLineEdit*>()->selectedText(), box->cleanText()) << control;
    }
    toolbox->hide();
}

} // namespace
