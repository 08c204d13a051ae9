// The lens page of the tool box on a real document window: which rows the
// camera type and the lens kind show, the field of view, the camera lines
// and the EXIF focal length, the one-time strong-distortion preset, the
// controls writing the options, and OK and Cancel leaving the step or
// resuming the stitch that opened it.
#include "ToolboxFixture.h"

#include "../dialogs/DialogDriver.h"
#include "core/Config.h"
#include "dialogs/CamEditDialog.h"
#include "imageio/CamDB.h"
#include "support/TempDir.h"
#include "imageio/PanoramaMetadata.h"
#include "project/PanoramaOptions.h"
#include "toolbox/ToolboxFocal.h"
#include "toolbox/ToolboxGridAlign.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QPushButton>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMessageBox>
#include <QTest>

#include <clocale>

using namespace kvl;

namespace {

// Stands in for the stitch commands the lens page calls when it is left. Each call is kept by name
// and in order, so FocalFinish can compare the whole list: an unexpected second stitch fails the
// test just as a missing one does.
class RecordingStitch : public StitchCommands {
public:
    void stitchPartial() override { calls.push_back("partial"); }
    void stitchClosedRow() override { calls.push_back("closed"); }
    std::vector<std::string> calls;
};

// Base of the lens page tests. It starts from a known lens and film and a project at stage 1 in
// horizon mode. A test sets its options and metadata first and then calls open(), because the page
// takes its state from them when it is shown. The tool box itself stays hidden unless a test shows
// it.
class FocalPage : public ToolboxTest {
protected:
    void SetUp() override
    {
        // The base set-up builds the tool box, so the page pointer taken below exists only after
        // it.
        ToolboxTest::SetUp();
        globalConfig.autoStrongDistortion = false;
        globalConfig.useExifFocalLength = true; // no question unless a test asks for it
        globalConfig.askForExifFocalLength = false;
        focal = toolbox->focalPage;
        ASSERT_NE(focal, nullptr);
        // Leaving the page now lands in the record instead of running a real stitch. The record is
        // a member of this fixture, and the base TearDown deletes the tool box before the members
        // go, so the page does not outlive it.
        focal->stitchCommands = &stitch;
        ui = &focal->form();
        // Photos and film share the ratio 3:2 (3000 x 2000 and 36 x 24), so the field of view
        // comes out the same whether it is worked out from the sides or from the diagonals.
        addPhotos({{3000, 2000}, {3000, 2000}});
        config().focalLength = 35.0;
        config().filmWidth = 36.0;
        config().filmHeight = 24.0;
        project().state.stage = 1;
        editor().editMode = kEditHorizon;
    }

    _panoconfig& config() { return project().options.config; }
    PanoramaMetadata& meta() { return project().metadata; }
    // Shows the page as the tool box does for a step: mode and action first, then the page's own
    // refresh. It may be called again within a test to see what a second showing restores or
    // leaves alone.
    void open(int action = kToolboxStitchPartial)
    {
        toolbox->SetMode(kEditHorizon, action);
        focal->onShow();
    }

    ToolboxFocal* focal = nullptr;
    Ui::focalWidget* ui = nullptr;
    RecordingStitch stitch;
};

// --- film types ---------------------------------------------------------

struct FilmCase {
    // One camera type and the rows it must show. The number is both the stored option and the
    // index in the camera type box.
    int type;
    const char* title;
    bool filmVisible, filmEnabled, cameraLines;
};

// Showing the page must pick the title, the film size fields and the camera line from the camera
// type alone. Without an EXIF focal length it must also withdraw a useExif option that was set.
class FocalFilmTypes : public FocalPage, public ::testing::WithParamInterface<FilmCase> {};

TEST_P(FocalFilmTypes, ShowTheirRows)
{
    const FilmCase c = GetParam();
    meta().focalLength35 = 0; // no EXIF focal length: the button hides and the option drops
    config().useExif = true;
    config().cameraType = c.type;
    open();
    EXPECT_EQ(ui->focalBox->title(), QString::fromUtf8(c.title));
    EXPECT_EQ(ui->camTypeBox->currentIndex(), c.type);
    // The two fields go through one loop as plain widgets; the casts give the initializer list a
    // single type.
    for (QWidget* w : {static_cast<QWidget*>(ui->filmWidth), static_cast<QWidget*>(ui->filmHeight)}) {
        // isHidden() reads the widget's own flag and so works while the tool box is not on screen.
        // isVisible() would be false for every control here.
        EXPECT_EQ(!w->isHidden(), c.filmVisible);
        EXPECT_EQ(w->isEnabled(), c.filmEnabled);
    }
    EXPECT_EQ(!ui->camLabel1->isHidden(), c.cameraLines);
    EXPECT_TRUE(ui->exifButton->isHidden());
    EXPECT_FALSE(config().useExif);
    if (c.type == 0) {
        EXPECT_DOUBLE_EQ(ui->converterEdit->value(), 1.0);
        EXPECT_FALSE(ui->converterEdit->isEnabled());
    }
}

INSTANTIATE_TEST_SUITE_P(Types, FocalFilmTypes,
                         ::testing::Values(FilmCase{0, "Brennweite (35mm-Kleinbild-Äquivalent)", false, false, true},
                                           FilmCase{1, "Brennweite", true, false, false},
                                           FilmCase{4, "Brennweite", true, false, false},
                                           FilmCase{5, "Brennweite", true, true, false}));

// The counterpart to the film types above: with a 35 mm focal length in the metadata the button
// appears and useExif survives. The converter factor is stored in thousandths, so 1500 shows as
// 1.5.
TEST_F(FocalPage, TheExifButtonOnlyWithA35mmFocalLength)
{
    meta().exifMake = "Maker";
    meta().exifModel = "Cam";
    meta().focalLength35 = 38.4;
    meta().focalLength = 24;
    config().cameraType = 0;
    config().useExif = true;
    config().useConverter = true;
    config().converterFactor = 1500;
    open();
    EXPECT_FALSE(ui->exifButton->isHidden());
    EXPECT_TRUE(ui->converterEdit->isEnabled());
    EXPECT_DOUBLE_EQ(ui->converterEdit->value(), 1.5);
    EXPECT_FALSE(ui->focalLengthMode->isEnabled()) << "the EXIF value decides the mode";
}

// --- lens kinds ---------------------------------------------------------

struct LensCase {
    // The stored lens kind and the index the combo shows for it are separate fields because they
    // can differ: kLensStrongDistortion is shown as entry 1.
    int32_t stored;
    int shown;
    bool cropButton, converterRow, projectionRow;
};

// Each lens kind has its own set of rows. The projection row and the advanced box exclude each
// other, so one expected flag covers both.
class FocalLensKinds : public FocalPage, public ::testing::WithParamInterface<LensCase> {};

TEST_P(FocalLensKinds, ShowTheirRows)
{
    const LensCase c = GetParam();
    project().options.lensMode = c.stored;
    // Switched on beforehand so that the test can see the page clear it. Kinds 3 and 4 have no
    // converter row, and a converter left on there would be an option the user cannot see.
    config().useConverter = true;
    open();
    EXPECT_EQ(ui->lensCombo->currentIndex(), c.shown);
    EXPECT_EQ(focal->lensIndex, c.shown);
    EXPECT_EQ(!ui->cropImgButton->isHidden(), c.cropButton);
    EXPECT_EQ(!ui->converterBox->isHidden(), c.converterRow);
    EXPECT_EQ(config().useConverter, c.converterRow);
    EXPECT_EQ(!ui->projHorWidget->isHidden(), c.projectionRow);
    EXPECT_EQ(!ui->advancedBox->isHidden(), !c.projectionRow);
}

INSTANTIATE_TEST_SUITE_P(Kinds, FocalLensKinds,
                         ::testing::Values(LensCase{0, 0, false, true, true}, LensCase{2, 2, false, true, true},
                                           LensCase{3, 3, false, false, false}, LensCase{4, 4, true, false, false},
                                           // the older files' kind shows as slight distortion
                                           LensCase{kLensStrongDistortion, 1, false, true, false}));

// The option is a fraction and the control a percentage counted from the other end: 0.25 shows as
// (1 - 0.25) * 100 = 75. With the option off, the control shows a disabled 50, but the stored
// fraction must stay for when it is switched on again.
TEST_F(FocalPage, TheHorizonShowsItsHeightOrFiftyWhenOff)
{
    config().verticalCentreSet = true;
    config().verticalCentre = 0.25;
    open();
    EXPECT_EQ(ui->horizonEdit->value(), 75);
    EXPECT_TRUE(ui->horizonEdit->isEnabled());
    config().verticalCentreSet = false;
    // Refreshes the open page from the options without going through the tool box's mode change
    // again.
    focal->parentFormUpdate();
    EXPECT_EQ(ui->horizonEdit->value(), 50);
    EXPECT_FALSE(ui->horizonEdit->isEnabled());
    EXPECT_DOUBLE_EQ(config().verticalCentre, 0.25) << "showing changes nothing";
}

TEST_F(FocalPage, TheFieldOfViewHasADecimalPointInEveryLocale)
{
    // A default-built QLocale is a copy of the current default, so it has to be taken before the
    // default changes. Both the Qt locale and the C locale are switched, since number formatting
    // can follow either one.
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    // setlocale returns null when the system lacks this locale. The C locale is then unchanged and
    // needs no reset at the end, while the Qt part of the test still runs.
    const char* numeric = std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
    open();
    // Shown with no break inside its brackets.
    EXPECT_EQ(ui->hfovLabel1->text(), QStringLiteral("(\u00a0HFoV: 54.43°\u00a0)"));
    // The caption checked above comes from the rectilinear formula: 2 * atan(36 / (2 * 35)) =
    // 54.43°. A fisheye needs another one, worked out below.
    project().options.lensMode = 3; // a fisheye maps angles linearly
    focal->updateHFovLabel();
    // The focal length in pixels, scaled by the diagonals: 3605.55 / 43.27 is 83.33 pixels per
    // millimetre, times 35 gives 2916.67. The angle is then 3000 / 2916.67 = 1.0286 radians, or
    // 58.93°.
    const double f = std::hypot(3000.0, 2000.0) / std::hypot(36.0, 24.0) * 35.0;
    EXPECT_EQ(ui->hfovLabel1->text(), QString::asprintf("(\u00a0HFoV: %.2f°\u00a0)", 3000.0 / f * 180.0 / M_PI));
    // The page's fields show the same mark as its captions, not the comma
    // of a German desktop beside them.
    config().focalLength = 33.0;
    focal->parentFormUpdate();
    EXPECT_TRUE(ui->focalLength->text().startsWith(QStringLiteral("33.00"))) << ui->focalLength->text().toStdString();
    ui->converterEdit->setValue(1.4);
    EXPECT_TRUE(ui->converterEdit->text().contains(QStringLiteral("1.4"))) << ui->converterEdit->text().toStdString();
    if (numeric) std::setlocale(LC_NUMERIC, "C");
    QLocale::setDefault(before);
}

// --- the strong-distortion preset ----------------------------------------

TEST_F(FocalPage, AWideAngleGetsStrongDistortionOncePerProjectAndAFisheyeKeepsItsKind)
{
    // 15.99 lies just under the 16 mm limit that the typed lengths further down also test. The
    // first showing changes slight distortion (1) to strong (2) and records that in
    // strongLensApplied.
    globalConfig.autoStrongDistortion = true;
    config().focalLength = 15.99;
    project().options.lensMode = 1;
    open();
    EXPECT_EQ(project().options.lensMode, 2);
    EXPECT_EQ(ui->lensCombo->currentText(), QStringLiteral("Regulär  (starke Verzeichnung)"));
    EXPECT_TRUE(project().state.strongLensApplied);

    // The flag is still set, so showing the page again with the same short focal length must not
    // override this choice.
    project().options.lensMode = 0; // the user's choice stands afterwards
    open();
    EXPECT_EQ(project().options.lensMode, 0);

    // With the flag cleared the preset could act again, but a fisheye is left alone. The flag
    // stays clear too, because it records a preset that was really applied, not merely a page that
    // was shown.
    project().state.strongLensApplied = false;
    project().options.lensMode = 4;
    open();
    EXPECT_EQ(project().options.lensMode, 4);
    EXPECT_FALSE(project().state.strongLensApplied);
}

// --- camera lines -------------------------------------------------------

struct CameraCase {
    // The name becomes the suffix of the test's name, where GoogleTest accepts only letters,
    // digits and underscores, and it must be unique within the suite.
    const char* name;
    const char *dbMake, *dbModel, *exifMake, *exifModel;
    double focal, focal35;
    const char *line1, *line2;
    bool useExif;
    // Starting from type 1, a camera named in the metadata moves the project to type 0, even when
    // its focal length is missing. Only a photo without camera data keeps type 1.
    int typeAfter; // from film type 1
};

// Which text the page shows depends on how much is known. A database entry gives the camera's
// name, EXIF data alone gives an unknown camera with make and model, and nothing at all gives a
// plain notice. useExif survives only where a 35 mm focal length exists.
class FocalCameraLines : public FocalPage, public ::testing::WithParamInterface<CameraCase> {};

TEST_P(FocalCameraLines, NameTheCameraAndItsFocalLengths)
{
    const CameraCase c = GetParam();
    meta().cameraMake = c.dbMake;
    meta().cameraModel = c.dbModel;
    meta().exifMake = c.exifMake;
    meta().exifModel = c.exifModel;
    meta().focalLength = c.focal;
    meta().focalLength35 = c.focal35;
    config().cameraType = 1;
    config().useExif = true;
    open();
    EXPECT_EQ(ui->camLabel1->text(), QString::fromUtf8(c.line1));
    EXPECT_EQ(ui->camLabel2->text(), QString::fromUtf8(c.line2));
    EXPECT_EQ(config().useExif, c.useExif);
    EXPECT_EQ(config().cameraType, c.typeAfter);
}

// The database case is a crop factor of 1.6: 24 mm * 1.6 = 38.4 mm. The exifWith35 case has the
// same kind of value without a database entry, so the option stays on although the camera is
// unknown.
INSTANTIATE_TEST_SUITE_P(
    Cameras, FocalCameraLines,
    ::testing::Values(CameraCase{"database", "Canon", "EOS 300D", "Canon", "Canon EOS 300D DIGITAL", 24, 38.4,
                                 "Kamera: Canon EOS 300D", "Brennweite: 24.00mm ( = 38.40mm im KB-Format)", true, 0},
                      CameraCase{"exifWithout35", "", "", "NIKON", "D70", 18, 0, "Unbekannte Kamera: NIKON; D70",
                                 "Brennweite: 18.00mm ( = ?? im 35mm-Format)", false, 0},
                      CameraCase{"exifWithoutFocal", "", "", "NIKON", "D70", 0, 0, "Unbekannte Kamera: NIKON; D70",
                                 "Exif-Daten nicht ausreichend!", false, 0},
                      CameraCase{"exifWith35", "", "", "SONY", "A7", 28, 42,
                                 "Unbekannte Kamera: SONY; A7", "Brennweite: 28.00mm ( = 42.00mm im 35mm-Format)",
                                 true, 0},
                      CameraCase{"none", "", "", "", "", 0, 0, "Keine EXIF-Information", "", false, 1}),
    [](const ::testing::TestParamInfo<CameraCase>& info) { return std::string(info.param.name); });

// Two limits meet here. A text is shortened until it fits 140 pixels, but never to fewer than four
// characters, the two dots included.
TEST_F(FocalPage, ALongModelIsCutTo140PixelsEndingInTwoDotsAShortOneNever)
{
    QLabel label;
    // Measured with the label's original font, before the font is enlarged below, because the 140
    // pixel check belongs to the first string.
    const QFontMetrics metrics(label.font());
    const QString cut = ToolboxFocal::shortenString(&label, QString(80, QLatin1Char('W')));
    EXPECT_TRUE(cut.endsWith(QStringLiteral(".."))) << cut.toStdString();
    EXPECT_LE(metrics.horizontalAdvance(cut), 140);
    EXPECT_GT(cut.size(), 4);
    EXPECT_EQ(ToolboxFocal::shortenString(&label, QStringLiteral("D70")), QStringLiteral("D70"));
    // At this size even four letters are far wider than 140 pixels, so only the lower limit
    // counts: WWWW comes back whole, and five letters become two letters and two dots.
    QFont huge = label.font();
    huge.setPixelSize(200);
    label.setFont(huge);
    EXPECT_EQ(ToolboxFocal::shortenString(&label, QStringLiteral("WWWW")), QStringLiteral("WWWW"));
    EXPECT_EQ(ToolboxFocal::shortenString(&label, QStringLiteral("WWWWW")), QStringLiteral("WW.."));
}

// --- the EXIF button ----------------------------------------------------

struct ExifCase {
    // The focal length from EXIF, an optional converter in thousandths, and what the button must
    // set. With a converter of 700, 28 mm becomes 28 * 0.7 = 19.6 mm.
    double focal35;
    uint16_t converter; // 0: none fitted
    double focal;
    int range;
};

// Pressing the button must switch to search mode 1 with the EXIF focal length as its start and a
// range that is wider for the 12 mm lens. Mode and length are also written to the project's
// settings, not only to the working configuration.
class FocalExifButton : public FocalPage, public ::testing::WithParamInterface<ExifCase> {};

TEST_P(FocalExifButton, TakesTheFocalLengthAndItsSearchRange)
{
    const ExifCase c = GetParam();
    meta().exifMake = "Maker";
    meta().exifModel = "Cam";
    meta().focalLength = c.focal35 / 1.5;
    meta().focalLength35 = c.focal35;
    config().cameraType = 0;
    config().useConverter = c.converter != 0;
    // 1000 stands for a factor of one, so the stored value stays meaningful while no converter is
    // used.
    config().converterFactor = c.converter ? c.converter : 1000;
    config().focalSearch = 0;
    open();
    // Unchecked first so that the click below switches the button on whatever state the page
    // opened in. setChecked sends no clicked signal, hence the direct call of the handler; the
    // mouse click needs no such help.
    ui->exifButton->setChecked(false);
    focal->exifButtonClicked();
    EXPECT_FALSE(config().useExif);
    QTest::mouseClick(ui->exifButton, Qt::LeftButton);
    EXPECT_TRUE(config().useExif);
    EXPECT_EQ(config().focalSearch, 1);
    EXPECT_EQ(project().options.focalSearchSetting, 1);
    EXPECT_NEAR(config().focalLength, c.focal, 1e-9);
    EXPECT_NEAR(project().options.focalLengthSetting, c.focal, 1e-9);
    EXPECT_EQ(config().focalRange, c.range);
    EXPECT_EQ(ui->focalLengthMode->currentIndex(), 1);
}

INSTANTIATE_TEST_SUITE_P(Values, FocalExifButton,
                         ::testing::Values(ExifCase{12, 0, 12, 20}, ExifCase{18, 0, 18, 15}, ExifCase{50, 0, 50, 15},
                                           ExifCase{28, 700, 19.6, 15}));

// The stitch commands press the button while the tool box is hidden: the
// page is not refreshed, and its mode combo still shows the automatic
// search it was built with. The estimate must stand all
// the same, or the window stitches with another focal search than a batch.
TEST_F(FocalPage, TheExifButtonEstimatesAlsoWhileThePageIsHidden)
{
    meta().exifMake = "Maker";
    meta().exifModel = "Cam";
    meta().focalLength = 22;
    meta().focalLength35 = 33;
    config().cameraType = 0;
    config().focalSearch = 0;
    // These two checks pin down the situation the test is about. If the page were visible, or its
    // combo already stood at mode 1, the test would pass without proving anything.
    ASSERT_FALSE(toolbox->isVisible());
    ASSERT_EQ(ui->focalLengthMode->currentIndex(), 0);

    // The same two steps the stitched page test uses in load(): check the button, then call its
    // handler directly.
    ui->exifButton->setChecked(true);
    focal->exifButtonClicked();
    EXPECT_TRUE(config().useExif);
    EXPECT_EQ(config().focalSearch, 1);
    EXPECT_EQ(project().options.focalSearchSetting, 1);
    EXPECT_NEAR(config().focalLength, 33.0, 1e-9);
    EXPECT_EQ(config().focalRange, 15);
}

// Switching the EXIF focal length on by hand asks once whether this should be the default. Despite
// its name, askForExifFocalLength set to true means the question has been dealt with: the answer
// sets it, and from then on the question stays away.
TEST_F(FocalPage, TheDefaultQuestionComesOncePerInstallation)
{
    meta().exifMake = "Maker";
    meta().exifModel = "Cam";
    meta().focalLength = 24;
    meta().focalLength35 = 36;
    config().cameraType = 0;
    open();
    ui->exifButton->setChecked(false);
    focal->exifButtonClicked();
    // Set only now, after the page has opened and the button has been switched off, so that the
    // question can come from the click below and from nothing before it.
    globalConfig.useExifFocalLength = false;
    globalConfig.askForExifFocalLength = false;

    QString asked;
    // Must exist before the click, because the message box runs its own event loop and click()
    // does not return until the box is closed.
    dialogtest::ModalDriver yes([&](QWidget* w) {
        auto* box = qobject_cast<QMessageBox*>(w);
        ASSERT_NE(box, nullptr);
        asked = box->text();
        box->button(QMessageBox::Yes)->click();
    });
    ui->exifButton->click();
    EXPECT_EQ(asked, QStringLiteral("Soll diese Auswahl künftig immer voreingestellt sein?"));
    EXPECT_TRUE(globalConfig.useExifFocalLength);
    EXPECT_TRUE(globalConfig.askForExifFocalLength);

    // Asked once: switching the default off again brings no second question.
    globalConfig.useExifFocalLength = false;
    ui->exifButton->setChecked(false);
    focal->exifButtonClicked();
    // Had the question come up again and been answered with Yes, the default checked below would
    // have turned true.
    ui->exifButton->click();
    EXPECT_TRUE(config().useExif);
    EXPECT_FALSE(globalConfig.useExifFocalLength);
}

// --- the controls -------------------------------------------------------

TEST_F(FocalPage, ANewCameraIsEnteredIntoTheDatabaseAndSaved)
{
    testsupport::TempDir temp;
    CamDB db;
    db.programDbPath = temp.wpath() + L"program/camdb.dat"; // a folder that is not there: only the user's is written
    db.userDbPath = temp.wpath() + L"camdb.dat";
    CamDB* const before = Digicams;
    Digicams = &db;
    meta().exifMake = "NIKON";
    meta().exifModel = "D70";
    meta().focalLength = 18;
    // An EXIF camera with no 35 mm focal length is what makes the page offer to define the camera.
    meta().focalLength35 = 0;
    config().cameraType = 0;
    open();
    ASSERT_FALSE(ui->defineButton->isHidden());

    // Set up before the click for the same reason as the message box above: the dialog is modal.
    // It must open already filled with the make from the EXIF data, after which the test picks
    // entry by crop factor and confirms.
    dialogtest::ModalDriver editor([](QWidget* w) {
        auto* dialog = qobject_cast<CamEditDialog*>(w);
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->form().eMakeEdit->text(), QStringLiteral("NIKON"));
        dialog->form().inputBox->setCurrentIndex(1);
        dialog->form().factorEdit->setValue(1.5);
        dialog->form().buttonBox->button(QDialogButtonBox::Ok)->click();
    });
    ui->defineButton->click();
    // An assertion rather than an expectation, because the lines below index into the list.
    ASSERT_EQ(db.cameras.size(), 1u);
    EXPECT_EQ(db.cameras[0].exifModel, "D70");
    EXPECT_EQ(db.cameras[0].conversionMode, camExtensionFactor);
    EXPECT_DOUBLE_EQ(db.cameras[0].cropFactor, 1.5);
    EXPECT_TRUE(QFileInfo::exists(QString::fromStdWString(db.userDbPath)));
    Digicams = before;
}

// A typed focal length with the lens kind and the preset flag before it, and the kind expected
// afterwards.
struct FocalTyped {
    double typed;
    int32_t lensBefore;
    bool appliedBefore;
    int32_t lensAfter;
};

// Typing a focal length adjusts the lens kind as showing the page does, but in both directions:
// short lengths may bring strong distortion, longer ones bring slight distortion.
class FocalLengthTyped : public FocalPage, public ::testing::WithParamInterface<FocalTyped> {};

TEST_P(FocalLengthTyped, SetsTheLensKindOfWideAndLongLenses)
{
    const FocalTyped c = GetParam();
    config().focalSearch = 2;
    open();
    // Switched on only after the page is open, so the preset made on showing cannot act and the
    // result comes from the typed value alone.
    globalConfig.autoStrongDistortion = true;
    project().options.lensMode = c.lensBefore;
    project().state.strongLensApplied = c.appliedBefore;
    ui->focalLength->setValue(c.typed);
    EXPECT_DOUBLE_EQ(config().focalLength, c.typed);
    EXPECT_EQ(project().options.lensMode, c.lensAfter);
}

// The limit is 16 mm. Just below it, kind 1 becomes 2 unless the preset was applied before. At
// exactly 16.0 the kind becomes 1 whether or not the flag is set, so the flag holds back only the
// change to strong distortion.
INSTANTIATE_TEST_SUITE_P(Lengths, FocalLengthTyped,
                         ::testing::Values(FocalTyped{15.99, 1, false, 2}, FocalTyped{15.99, 0, true, 0},
                                           FocalTyped{16.0, 2, true, 1}, FocalTyped{16.0, 0, false, 1},
                                           // a fisheye keeps its kind either way
                                           FocalTyped{15.0, 4, false, 4}, FocalTyped{50.0, 3, false, 3}));

// useExif says that the focal length is the one from the metadata. It therefore holds for 36.0,
// which equals focalLength35, and falls as soon as the field says something else.
TEST_F(FocalPage, TypingTheExifValueKeepsItAnyOtherDropsIt)
{
    meta().exifMake = "Maker";
    meta().exifModel = "Cam";
    meta().focalLength = 24;
    meta().focalLength35 = 36;
    config().cameraType = 0;
    config().useExif = true;
    config().focalSearch = 1;
    open();
    ASSERT_TRUE(config().useExif);
    ui->focalLength->setValue(36.0);
    EXPECT_TRUE(config().useExif);
    ui->focalLength->setValue(37.0);
    EXPECT_FALSE(config().useExif);
}

// The factor applies to the EXIF focal length: 36 * 1.5 = 54, stored as 1500 thousandths. The page
// itself writes 54 into the focal length field, and this must not count as typing another value,
// which would drop useExif as in the test above.
TEST_F(FocalPage, AConverterMultipliesTheExifFocalLength)
{
    meta().exifMake = "Maker";
    meta().exifModel = "Cam";
    meta().focalLength = 24;
    meta().focalLength35 = 36;
    config().cameraType = 0;
    config().useExif = true;
    config().useConverter = true;
    config().focalSearch = 1;
    open();
    ui->converterEdit->setValue(1.5);
    EXPECT_EQ(config().converterFactor, 1500);
    EXPECT_DOUBLE_EQ(config().focalLength, 54.0);
    EXPECT_DOUBLE_EQ(project().options.focalLengthSetting, 54.0);
    EXPECT_DOUBLE_EQ(ui->focalLength->value(), 54.0);
    EXPECT_TRUE(config().useExif);
}

// A camera type and the film size in millimetres that choosing it must set.
struct CameraType {
    int type;
    double width, height;
};

class FocalCameraTypes : public FocalPage, public ::testing::WithParamInterface<CameraType> {};

TEST_P(FocalCameraTypes, SetTheirFilmSize)
{
    const CameraType c = GetParam();
    // A start that differs from the target, since a combo box sends no change signal when it is
    // set to the entry it already shows.
    config().cameraType = c.type == 0 ? 5 : 0;
    // No camera type listed below has a side of 50, so the expected size cannot be left over from
    // before.
    config().filmWidth = config().filmHeight = 50;
    open();
    ui->camTypeBox->setCurrentIndex(c.type);
    EXPECT_EQ(config().cameraType, c.type);
    EXPECT_DOUBLE_EQ(config().filmWidth, c.width);
    EXPECT_DOUBLE_EQ(config().filmHeight, c.height);
}

INSTANTIATE_TEST_SUITE_P(Types, FocalCameraTypes,
                         ::testing::Values(CameraType{0, 36, 24}, CameraType{1, 36, 24}, CameraType{2, 30.2, 10},
                                           CameraType{3, 30.2, 16.7}, CameraType{4, 25.2, 16.7},
                                           CameraType{5, 36, 24}));

// Goes through the remaining controls one by one and checks that each writes its option at once,
// without waiting for OK.
TEST_F(FocalPage, TheOtherControlsWriteTheirOptions)
{
    config().verticalCentreSet = true;
    config().verticalCentre = 0.5;
    config().focalSearch = 1;
    open();
    // The same reversal as when showing: 40 percent is stored as 1 - 0.4 = 0.6.
    ui->horizonEdit->setValue(40);
    EXPECT_DOUBLE_EQ(config().verticalCentre, 0.6);
    ui->estEdit->setValue(33);
    EXPECT_EQ(config().focalRange, 33);
    ui->focalLengthMode->setCurrentIndex(2);
    EXPECT_EQ(config().focalSearch, 2);
    // The mode is kept twice, as the working value in the configuration and as the user's setting.
    // The end of this test relies on the second copy, which outlives a change to the first.
    EXPECT_EQ(project().options.focalSearchSetting, 2);
    ui->projComboBox->setCurrentIndex(1);
    EXPECT_TRUE(config().spherical);
    EXPECT_EQ(ui->projComboBox->toolTip(), QStringLiteral("Panorama wird auf eine Kugelform projiziert"));
    ui->lensCombo->setCurrentIndex(4);
    EXPECT_EQ(project().options.lensMode, 4);
    EXPECT_FALSE(ui->cropImgButton->isHidden());
    ui->vignettingBox->click();
    // Compared with the box's own state after the click, so the test does not depend on whether it
    // started checked.
    EXPECT_EQ(project().options.falloffMode, ui->vignettingBox->isChecked() ? 1 : 0);
    ui->detectionBox->setCurrentIndex(3);
    EXPECT_EQ(project().options.detection, 3);

    // The saved mode comes back when the page is shown again.
    config().focalSearch = 0;
    open();
    EXPECT_EQ(config().focalSearch, 2);
}

// The lens page and the grid page share one place in the tool box. The buttons must change both
// the current tool and the request flag, or the two would disagree about which page is wanted.
TEST_F(FocalPage, TheGridButtonSwapsInTheGridPageAndItsButtonSwapsBack)
{
    open();
    ui->advancedBox->setChecked(true);
    EXPECT_EQ(ui->advancedBox->height(), 169);
    ui->gridAlignButton->click();
    EXPECT_EQ(toolbox->currentTool, toolbox->gridAlign);
    EXPECT_TRUE(toolbox->gridAlignRequested);
    toolbox->focalPage->gridPage->form().presetsButton->click();
    EXPECT_EQ(toolbox->currentTool, toolbox->focal);
    EXPECT_FALSE(toolbox->gridAlignRequested);
}

// --- OK and Cancel ------------------------------------------------------

struct FinishCase {
    // One way of leaving the page. A pending stitch means that a stitch command opened the page
    // and waits for it; the action then says which command has to be resumed.
    const char* name;
    bool ok;
    int stage;
    bool pending;
    int action;
    std::vector<std::string> stitched;
    int modeAfter;
    bool lensFixedAfter;
};

// OK and Cancel both resume a pending stitch and clear the pending flag. They differ in the lens:
// OK releases the fixed lens and vignetting values so that they are determined anew, Cancel leaves
// them fixed.
class FocalFinish : public FocalPage, public ::testing::WithParamInterface<FinishCase> {};

TEST_P(FocalFinish, LeavesTheStepAndResumesOrStitchesAgain)
{
    const FinishCase c = GetParam();
    project().state.stage = c.stage;
    open(c.action);
    // Set after the page is shown, so that nothing done on showing can change the starting point
    // of the case.
    focal->stitchPending = c.pending;
    project().options.lensFixed = project().options.vignettingFixed = true;
    // Not zero, so that the return to the first photo on going back to the selection can be seen.
    editor().selectedIndex = 1;
    if (c.ok)
        focal->okClicked(window);
    else
        focal->cancelClicked(window);
    EXPECT_EQ(stitch.calls, c.stitched);
    EXPECT_FALSE(focal->stitchPending);
    EXPECT_EQ(editor().editMode, c.modeAfter);
    if (c.modeAfter == kEditSelect && c.stage == 1) {
        EXPECT_EQ(editor().selectedIndex, 0);
    }
    EXPECT_EQ(project().options.lensFixed, c.lensFixedAfter);
    EXPECT_EQ(project().options.vignettingFixed, c.lensFixedAfter);
}

// Without a pending stitch at stage 1 the window returns to the selection. With one, the matching
// command runs and the window goes to scrolling. At stage 2 OK stitches again although nothing was
// pending and no action was given.
INSTANTIATE_TEST_SUITE_P(
    Ends, FocalFinish,
    ::testing::Values(FinishCase{"okToSelection", true, 1, false, kToolboxStitchPartial, {}, kEditSelect, false},
                      FinishCase{"cancelToSelection", false, 1, false, kToolboxStitchPartial, {}, kEditSelect, true},
                      FinishCase{"okResumesClosedRow", true, 1, true, kToolboxStitch360, {"closed"}, kEditScroll,
                                 false},
                      FinishCase{"cancelResumesPartial", false, 1, true, kToolboxStitchPartial, {"partial"},
                                 kEditScroll, true},
                      FinishCase{"okAfterStitching", true, 2, false, kToolboxNone, {"partial"}, kEditScroll, false}),
    [](const ::testing::TestParamInfo<FinishCase>& info) { return std::string(info.param.name); });

// --- texts whole in every language ----------------------------------------

// What a person would see cut off on the page: a text wider than its
// control, a control reaching past its box's edge, two controls on top of
// each other.
std::vector<std::string> cutTexts(QWidget* page)
{
    // One readable line for each fault, so a failing test names every control to be corrected
    // instead of stopping at the first.
    std::vector<std::string> faults;
    auto name = [](const QWidget* w) { return w->objectName().toStdString(); };
    auto narrow = [&](const QWidget* w, int needed, int has) {
        faults.push_back(name(w) + " is too narrow (needs " + std::to_string(needed) + ", has " + std::to_string(has) + ")");
    };
    // Covers the controls at every depth. isVisibleTo(page) leaves out rows the page has hidden,
    // whatever the state of the windows above it. Line edits are skipped here because a spin box
    // is measured through its inner one, and unnamed or qt_ widgets are parts of Qt's own
    // controls.
    for (QWidget* w : page->findChildren<QWidget*>()) {
        if (!w->isVisibleTo(page) || qobject_cast<QLineEdit*>(w) || !w->objectName().size() ||
            w->objectName().startsWith(QLatin1String("qt_")))
            continue;
        const QFontMetrics metrics(w->font());
        if (auto* label = qobject_cast<QLabel*>(w)) {
            // A wrapping label can take any width, so its height is what shows whether the text
            // fits.
            if (label->wordWrap()) {
                if (label->heightForWidth(label->width()) > label->height()) faults.push_back(name(w) + " wraps past its foot");
                continue;
            }
            const int needed = metrics.horizontalAdvance(label->text());
            if (needed > label->contentsRect().width()) narrow(w, needed, label->contentsRect().width());
        } else if (auto* spin = qobject_cast<QAbstractSpinBox*>(w)) {
            // The text sits in the spin box's inner line edit, which is narrower than the box by
            // its buttons and frame. Four pixels are added for the edit's margins: a text of 40
            // needs 44.
            QLineEdit* edit = spin->findChild<QLineEdit*>();
            if (edit && metrics.horizontalAdvance(edit->text()) + 4 > edit->width())
                narrow(w, metrics.horizontalAdvance(edit->text()) + 4, edit->width());
        } else if (auto* combo = qobject_cast<QComboBox*>(w)) {
            // The list opens as wide as its items; the box shows the chosen one.
            int widest = 0;
            for (int i = 0; i < combo->count(); ++i) widest = std::max(widest, metrics.horizontalAdvance(combo->itemText(i)));
            // The size hint allows for the widest item. Exchanging that width for the chosen
            // text's leaves the frame and arrow: a hint of 200 with a widest item of 160 and a
            // current text of 90 needs 130.
            const int needed = combo->sizeHint().width() - widest + metrics.horizontalAdvance(combo->currentText());
            if (needed > combo->width()) narrow(w, needed, combo->width());
        } else if (qobject_cast<QAbstractButton*>(w)) {
            if (w->sizeHint().width() > w->width()) narrow(w, w->sizeHint().width(), w->width());
        }
        // right() and bottom() name the last pixel inside a rectangle, so in a parent 100 wide a
        // control may end at 99 and 100 is already outside. Controls directly on the page are
        // exempt.
        QWidget* parent = w->parentWidget();
        if (parent != page && (w->x() < 0 || w->geometry().right() >= parent->width() ||
                               w->geometry().bottom() >= parent->height()))
            faults.push_back(name(w) + " reaches past " + name(parent));
    }
    // Only siblings are compared, since their positions are measured from the same parent and can
    // be intersected directly.
    for (QWidget* box : page->findChildren<QWidget*>()) {
        const auto children = box->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
        for (size_t i = 0; i < size_t(children.size()); ++i)
            for (size_t j = i + 1; j < size_t(children.size()); ++j) {
                QWidget *a = children[int(i)], *b = children[int(j)];
                // Plain frames are containers and decoration that may lie around or under other
                // controls. A QLabel is itself a QFrame and carries text, so it has to be taken
                // back in.
                if (!a->isVisibleTo(page) || !b->isVisibleTo(page) || qobject_cast<QFrame*>(a) && !qobject_cast<QLabel*>(a) ||
                    qobject_cast<QFrame*>(b) && !qobject_cast<QLabel*>(b))
                    continue;
                // Scaled geometry may leave neighbours sharing a pixel.
                const QRect common = a->geometry().intersected(b->geometry());
                // Both directions must exceed one pixel: an overlap of 1 by 20 passes, one of 2 by
                // 2 is reported.
                if (common.width() > 1 && common.height() > 1)
                    faults.push_back(a->objectName().toStdString() + " lies on " + b->objectName().toStdString());
            }
    }
    return faults;
}

struct TextsCase {
    const char* name;
    const char* language; // "" the program's own German
    int cameraType, lensMode;
};

// Repeats the page tests in another language, where the longer or shorter texts decide whether the
// layout holds.
class FocalPageTexts : public FocalPage, public ::testing::WithParamInterface<TextsCase> {
protected:
    void SetUp() override
    {
        installLanguage(translator, QString::fromLatin1(GetParam().language));
        FocalPage::SetUp();
    }
    QTranslator translator;
};

TEST_P(FocalPageTexts, AreWholeAndApart)
{
    const TextsCase c = GetParam();
    meta().exifMake = "Canon";
    meta().exifModel = "Canon EOS 300D DIGITAL";
    meta().focalLength = 24;
    meta().focalLength35 = 38.4;
    config().cameraType = c.cameraType;
    config().useExif = c.cameraType == 0;
    // Both copies are set, because showing the page brings the mode back from the setting.
    config().focalSearch = project().options.focalSearchSetting = 1;
    project().options.lensMode = c.lensMode;
    project().document->alignment.enabled = false;
    open();
    // Opened so that the controls inside the box are visible and get measured as well.
    ui->advancedBox->setChecked(true);
    // These checks need real geometry, so unlike most tests here this one shows the tool box and
    // lets the pending layout events run before measuring.
    toolbox->show();
    QCoreApplication::processEvents();
    ASSERT_TRUE(ui->camTypeBox->isVisible());
    const std::vector<std::string> faults = cutTexts(focal->getWidget());
    EXPECT_TRUE(faults.empty()) << ::testing::PrintToString(faults);
}

// Each language meets three layouts: the fisheye with its crop button, the film type with its
// editable film size, and the regular lens with the camera lines.
INSTANTIATE_TEST_SUITE_P(
    Languages, FocalPageTexts,
    ::testing::Values(TextsCase{"germanFisheye", "", 0, 4}, TextsCase{"germanRegularFilm", "", 5, 1},
                      TextsCase{"germanRegular", "", 0, 1}, TextsCase{"englishFisheye", "en", 0, 4},
                      TextsCase{"englishRegularFilm", "en", 5, 1}, TextsCase{"englishRegular", "en", 0, 1},
                      TextsCase{"frenchFisheye", "fr", 0, 4}, TextsCase{"frenchRegularFilm", "fr", 5, 1},
                      TextsCase{"frenchRegular", "fr", 0, 1}),
    [](const ::testing::TestParamInfo<TextsCase>& info) { return std::string(info.param.name); });

} // namespace
