// The exposure page on a real document window: what it shows of the
// project's exposure settings and the current photo, that showing stores
// nothing, and what each control writes back.
#include "ToolboxFixture.h"

#include "core/Config.h"
#include "core/ExposureCorrection.h"
#include "toolbox/ToolboxExposure.h"

#include <QLocale>
#include <QTest>

#include <cmath>

using namespace kvl;

namespace {

// Opens the exposure page on a single-row project of three photos with the first one current.
// Tests change the project or the photos, call refresh() and read the controls, or move a control
// and read the project.
class ExposurePage : public ToolboxTest {
protected:
    void SetUp() override
    {
        // The base class comes first: window, editor and toolbox are used right below.
        ToolboxTest::SetUp();
        // This setting is global to the process, so it is reset both before and after each test;
        // otherwise one test's click would show up in the next.
        globalConfig.exposureViewMode = 0;
        addPhotos({{400, 300}, {400, 300}, {400, 300}});
        // The renderer counts into the fixture's own member, which lets a test tell whether the
        // picture was asked to redraw.
        window->setRenderer(new CountingRenderer(&invalidations));
        editor().editMode = kEditBrightness;
        editor().selectedIndex = 0;
        toolbox->SetMode(kEditBrightness, kToolboxStitchPartial);
    }
    void TearDown() override
    {
        globalConfig.exposureViewMode = 0;
        ToolboxTest::TearDown();
    }
    // The dialog holds the page as its base type. The cast relies on the exposure member being a
    // ToolboxExposure.
    ToolboxExposure& page() { return *static_cast<ToolboxExposure*>(toolbox->exposure); }
    Ui::exposureWidget& ui() { return page().ui; }
    _panoconfig& config() { return project().options.config; }
    // No range check: the index must be that of a photo in the document, here 0 to 2.
    ZTRegistration::ExposureCorrection& exposureOf(int i) { return *project().document->images[size_t(i)]->projection.exposure; }
    // Goes through the dialog and not straight to the page, so the page gets the project the way
    // it does in the program.
    void refresh() { toolbox->FormUpdate(); }

    int invalidations = 0;
};

// Inputs and the texts they must produce. strength is a percentage, and overallEV counts 80 to the
// stop. brightness is the photo's gain2, which works inversely: half the value means one stop
// brighter, so 0.5 gives +1.00 EV and the slider 80, while 2 gives -1.00 EV and -80.
struct LineCase {
    const char* name;
    bool autoCorrection;
    double strength, autoFactor, overallEV, brightness;
    const char* line;
    int brightBar;
    const char* brightPrefix;
};

class ExposureLine : public ExposurePage, public ::testing::WithParamInterface<LineCase> {};

// In the case halfAutomatic a strength of 50 mixes the factor 2 evenly with 1, giving 1.5, and
// -log2(1.5) is -0.58. Halving the stops instead would give -0.50. The photo's own slider stays at
// 0, since the automatic part isn't its setting.
TEST_P(ExposureLine, ShowsTheCorrectionOfTheCurrentPhoto)
{
    const LineCase c = GetParam();
    config().expCorr = c.autoCorrection;
    config().expCorrAmount = c.strength;
    config().autoExposureFactor = c.autoFactor;
    config().overallEV = c.overallEV;
    exposureOf(0).gain2 = c.brightness;
    refresh();
    EXPECT_EQ(ui().expImageLabel->text(), QString::fromLatin1(c.line));
    EXPECT_EQ(ui().expMatchBrightBar->value(), c.brightBar);
    EXPECT_EQ(ui().expMatchBrightBox->prefix(), QString::fromLatin1(c.brightPrefix));
    EXPECT_TRUE(ui().expMatchBrightBar->isEnabled());
    EXPECT_TRUE(ui().Label2->isEnabled());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ExposureLine,
    ::testing::Values(LineCase{"neutral", false, 100, 1, 0, 1, "Bild 1: 0.00 EV", 0, ""},
                      LineCase{"halfAutomatic", true, 50, 2, 0, 1, "Bild 1: -0.58 EV", 0, ""},
                      LineCase{"oneStopBrighter", false, 100, 1, 80, 1, "Bild 1: +1.00 EV", 0, ""},
                      LineCase{"photoHalfBright", false, 100, 1, 0, 0.5, "Bild 1: +1.00 EV", 80, "+"},
                      LineCase{"photoTwiceBright", false, 100, 1, 0, 2, "Bild 1: -1.00 EV", -80, ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ExposurePage, TheOverallBrightnessShowsInSliderAndSignedBox)
{
    config().overallEV = 80;
    refresh();
    EXPECT_EQ(ui().manualOverallEVBar->value(), 80);
    EXPECT_DOUBLE_EQ(ui().manualOverallEVBox->value(), 1.0);
    // The plus is a prefix because a spin box writes only the minus by itself. It has to be
    // removed again for the negative value that follows, or the old plus would stand before the
    // minus.
    EXPECT_EQ(ui().manualOverallEVBox->prefix(), QStringLiteral("+"));
    EXPECT_EQ(ui().manualOverallEVBox->text(), QStringLiteral("+1.00 EV"));
    config().overallEV = -40;
    refresh();
    EXPECT_EQ(ui().manualOverallEVBox->prefix(), QString());
}

TEST_F(ExposurePage, ThePhotosLineUsesTheLanguagesDecimalSeparator)
{
    // A default-constructed QLocale is a copy of the current default. It is put back at the end
    // because the default applies to the whole process.
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::French));
    config().overallEV = 80;
    refresh();
    EXPECT_EQ(ui().expImageLabel->text(), QStringLiteral("Bild 1: +1,00 EV"));
    QLocale::setDefault(QLocale(QLocale::English));
    refresh();
    EXPECT_EQ(ui().expImageLabel->text(), QStringLiteral("Bild 1: +1.00 EV"));
    QLocale::setDefault(before);
}

TEST_F(ExposurePage, WithoutACurrentPhotoTheBrightnessIsZeroAndOff)
{
    // Gives the slider a value other than zero first, so that the zero expected below must come
    // from clearing it.
    exposureOf(0).gain2 = 0.5;
    refresh();
    editor().selectedIndex = -1;
    refresh();
    EXPECT_TRUE(ui().expImageLabel->text().isEmpty());
    EXPECT_EQ(ui().expMatchBrightBar->value(), 0);
    EXPECT_DOUBLE_EQ(ui().expMatchBrightBox->value(), 0.0);
    EXPECT_EQ(ui().expMatchBrightBox->prefix(), QString());
    EXPECT_FALSE(ui().expMatchBrightBar->isEnabled());
    EXPECT_FALSE(ui().expMatchBrightBox->isEnabled());
    EXPECT_FALSE(ui().Label2->isEnabled());
    // Clearing the controls must not be stored: a zero written back would have turned the photo's
    // 0.5 into 1.
    EXPECT_DOUBLE_EQ(exposureOf(0).gain2, 0.5);
}

TEST_F(ExposurePage, ASingleRowProjectHasTheExposureTabAlone)
{
    refresh();
    // Refreshed twice, so a tab added or removed on each update would show in the count.
    refresh();
    ASSERT_EQ(ui().tabWidget->count(), 1);
    EXPECT_EQ(ui().tabWidget->tabText(0), QStringLiteral("Belichtung"));
}

TEST_F(ExposurePage, ShowingStoresNothing)
{
    // A match strength between slider steps and, in a closed row, a last
    // photo whose brightness differs from the first's: neither changes by
    // being shown, whichever photo is current.
    config().expMatch = true;
    project().options.expMatchAmount = 0.335;
    config().repeatFirst = true;
    exposureOf(2).gain2 = 0.25;
    // The last, the first and the middle photo in turn. If showing were stored, the mirroring of a
    // closed row would copy 0.25 to the first photo or 1.0 to the last.
    for (int i : {2, 0, 1}) {
        editor().selectedIndex = i;
        refresh();
    }
    // 0.335 is 33.5 percent and shows as 34. A slider that stored what it shows would turn the
    // project's value into 0.34.
    EXPECT_EQ(ui().expMatchAmBar->value(), 34);
    EXPECT_EQ(ui().expMatchAmBox->value(), 34);
    EXPECT_DOUBLE_EQ(project().options.expMatchAmount, 0.335);
    EXPECT_DOUBLE_EQ(exposureOf(0).gain2, 1.0);
    EXPECT_DOUBLE_EQ(exposureOf(2).gain2, 0.25);
    EXPECT_EQ(invalidations, 0);
}

TEST_F(ExposurePage, SwitchesAndStrengthsEnableTheirControls)
{
    refresh();
    EXPECT_FALSE(ui().expCorrAmBar->isEnabled());
    EXPECT_FALSE(ui().expMatchAmBox->isEnabled());
    QTest::mouseClick(ui().expCorrCheck, Qt::LeftButton);
    EXPECT_TRUE(config().expCorr);
    EXPECT_TRUE(ui().expCorrAmBar->isEnabled());
    EXPECT_TRUE(ui().expAmLabel2->isEnabled());
    QTest::mouseClick(ui().expMatchCheck, Qt::LeftButton);
    EXPECT_TRUE(config().expMatch);
    EXPECT_TRUE(ui().expMatchAmBox->isEnabled());
    ui().expCorrAmBox->setValue(30);
    // The two strengths are kept in different units: the correction as a percentage, 30 for 30,
    // the matching as a fraction, 0.25 for 25.
    EXPECT_DOUBLE_EQ(config().expCorrAmount, 30.0);
    EXPECT_EQ(ui().expCorrAmBar->value(), 30);
    ui().expMatchAmBar->setValue(25);
    EXPECT_DOUBLE_EQ(project().options.expMatchAmount, 0.25);
    EXPECT_EQ(ui().expMatchAmBox->value(), 25);
}

// Moves one control and states both stored values afterwards, so a control that writes to the
// other setting as well fails. act is a plain function pointer, so the lambdas must not capture
// anything.
struct StoreCase {
    const char* name;
    void (*act)(Ui::exposureWidget&);
    double overallEV, brightness;
};

class ExposureStore : public ExposurePage, public ::testing::WithParamInterface<StoreCase> {};

TEST_P(ExposureStore, EachControlStoresItsValueAndRefreshes)
{
    const StoreCase c = GetParam();
    refresh();
    const int events = documentHost.events.overview;
    c.act(ui());
    EXPECT_DOUBLE_EQ(config().overallEV, c.overallEV);
    EXPECT_DOUBLE_EQ(exposureOf(0).gain2, c.brightness);
    EXPECT_GE(invalidations, 1);
    // Exactly one event, although box and slider set each other: the echo from the partner must
    // not be announced as a second change.
    EXPECT_EQ(documentHost.events.overview, events + 1);
}

INSTANTIATE_TEST_SUITE_P(
    Controls, ExposureStore,
    ::testing::Values(
        StoreCase{"overallSlider", [](Ui::exposureWidget& u) { u.manualOverallEVBar->setValue(-40); }, -40, 1},
        StoreCase{"overallBoxAtItsEnd", [](Ui::exposureWidget& u) { u.manualOverallEVBox->setValue(2.5); }, 200, 1},
        StoreCase{"overallBoxKeepsPrecision", [](Ui::exposureWidget& u) { u.manualOverallEVBox->setValue(0.33); },
                  80 * 0.33, 1},
        StoreCase{"photoSliderOneStopDarker", [](Ui::exposureWidget& u) { u.expMatchBrightBar->setValue(-80); }, 0,
                  2},
        StoreCase{"photoBoxOneStopBrighter", [](Ui::exposureWidget& u) { u.expMatchBrightBox->setValue(1.0); }, 0,
                  0.5}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ExposurePage, TheBoxesSignOnlyPositiveValues)
{
    refresh();
    ui().expMatchBrightBox->setValue(0.5);
    EXPECT_EQ(ui().expMatchBrightBox->prefix(), QStringLiteral("+"));
    ui().expMatchBrightBox->setValue(0.0);
    EXPECT_EQ(ui().expMatchBrightBox->prefix(), QString());
    ui().manualOverallEVBox->setValue(-0.5);
    EXPECT_EQ(ui().manualOverallEVBox->prefix(), QString());
    // The slider beside a typed box shows whole steps; the value keeps its own.
    ui().expMatchBrightBox->setValue(0.33);
    // 0.33 * 80 is 26.4, shown as 26. Were the value taken back from the slider, 26 / 80 = 0.325
    // stops would give a gain of about 0.798 instead of 0.795.
    EXPECT_EQ(ui().expMatchBrightBar->value(), 26);
    EXPECT_NEAR(exposureOf(0).gain2, std::pow(2.0, -0.33), 1e-12);
}

TEST_F(ExposurePage, TheEndsOfAClosedRowKeepOneBrightness)
{
    // With this set, the first and last photo share one brightness, whichever of the two is
    // changed. The middle photo neither receives a copy nor passes its own on.
    config().repeatFirst = true;
    refresh();
    ui().expMatchBrightBar->setValue(-80);
    EXPECT_DOUBLE_EQ(exposureOf(0).gain2, 2.0);
    EXPECT_DOUBLE_EQ(exposureOf(2).gain2, 2.0);
    EXPECT_DOUBLE_EQ(exposureOf(1).gain2, 1.0);

    editor().selectedIndex = 2;
    refresh();
    ui().expMatchBrightBox->setValue(1.0);
    EXPECT_DOUBLE_EQ(exposureOf(0).gain2, 0.5);
    EXPECT_DOUBLE_EQ(exposureOf(2).gain2, 0.5);

    editor().selectedIndex = 1;
    refresh();
    ui().expMatchBrightBar->setValue(40);
    EXPECT_DOUBLE_EQ(exposureOf(0).gain2, 0.5);
    EXPECT_DOUBLE_EQ(exposureOf(2).gain2, 0.5);

    // The white balance of a photo is its own, also at the ends.
    editor().selectedIndex = 0;
    refresh();
    // Called directly because a single-row project has no white balance tab. The direction is
    // opposite to that of gain2: +80 stores 2.0 here, while the brightness slider stores 2.0 at
    // -80.
    page().wbImgRedBarValueChanged(80);
    EXPECT_DOUBLE_EQ(exposureOf(0).whiteBalance[0], 2.0);
    EXPECT_DOUBLE_EQ(exposureOf(2).whiteBalance[0], 1.0);
}

TEST_F(ExposurePage, AnOpenRowMirrorsNothing)
{
    config().repeatFirst = false;
    refresh();
    ui().expMatchBrightBar->setValue(-80);
    EXPECT_DOUBLE_EQ(exposureOf(0).gain2, 2.0);
    EXPECT_DOUBLE_EQ(exposureOf(2).gain2, 1.0);
}

TEST_F(ExposurePage, HidingTheFramesBelongsToTheProgramRun)
{
    refresh();
    QTest::mouseClick(ui().exposureNoBandBox, Qt::LeftButton);
    EXPECT_EQ(globalConfig.exposureViewMode, 1);
    // Another project shows the same setting.
    project().options.config.overallEV = 12;
    // The check box writes to the global setting and not to the project, so it has to work without
    // a window too.
    host.window = nullptr;
    page().formUpdate(&project());
    EXPECT_TRUE(ui().exposureNoBandBox->isChecked());
    QTest::mouseClick(ui().exposureNoBandBox, Qt::LeftButton);
    EXPECT_EQ(globalConfig.exposureViewMode, 0);
}

TEST_F(ExposurePage, WithoutAWindowTheControlsWriteNothing)
{
    // Brings the sliders to 0 while the window is still there. setValue signals only a real
    // change, so the start values must differ from the 100 and -80 set below.
    refresh();
    host.window = nullptr;
    ui().manualOverallEVBar->setValue(100);
    ui().expMatchBrightBar->setValue(-80);
    page().wbGlobalRedBoxValueChanged(1.0);
    EXPECT_DOUBLE_EQ(config().overallEV, 0.0);
    EXPECT_DOUBLE_EQ(exposureOf(0).gain2, 1.0);
    EXPECT_DOUBLE_EQ(project().options.wbGlobal[0], 1.0);
}

TEST_F(ExposurePage, TheWhiteBalanceTabComesWithAMultiRowProject)
{
    project().document->type = panoMultiRow;
    // Index 0 is red and index 2 is blue. 2.0 reads as +1.00 EV or 80 on the slider, 0.5 as -1.00
    // EV, whose box therefore carries no plus.
    exposureOf(0).whiteBalance[0] = 2.0;
    exposureOf(0).whiteBalance[2] = 0.5;
    refresh();
    ASSERT_EQ(ui().tabWidget->count(), 2);
    EXPECT_EQ(ui().tabWidget->tabText(1), QStringLiteral("Weißabgleich"));
    EXPECT_EQ(ui().wbImageLabel->text(), QStringLiteral("Bild 1: R/B +1.00/ -1.00 EV"));
    EXPECT_EQ(ui().wbImgRedBar->value(), 80);
    EXPECT_EQ(ui().wbImgBlueBox->prefix(), QString());

    ui().wbGlobalBlueBar->setValue(-80);
    EXPECT_DOUBLE_EQ(project().options.wbGlobal[2], 0.5);
    ui().wbImgBlueBox->setValue(1.0);
    EXPECT_DOUBLE_EQ(exposureOf(0).whiteBalance[2], 2.0);
    // The blue value went to the current photo alone.
    EXPECT_DOUBLE_EQ(exposureOf(1).whiteBalance[2], 1.0);
    QTest::mouseClick(ui().wbMatchCheck, Qt::LeftButton);
    EXPECT_TRUE(project().options.wbMatch);

    // Moves away from the first tab so that the return to it by onShow() can be seen.
    ui().tabWidget->setCurrentIndex(1);
    page().onShow();
    EXPECT_EQ(ui().tabWidget->currentIndex(), 0);

    // Back to a single row, the tab has to go again and its label must be emptied, not left with
    // the last photo's text.
    project().document->type = panoSingleRow;
    refresh();
    EXPECT_EQ(ui().tabWidget->count(), 1);
    EXPECT_TRUE(ui().wbImageLabel->text().isEmpty());
}

} // namespace
