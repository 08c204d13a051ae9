// The horizon page on a real document window: quarter and half turns of the
// panorama's roll, the horizontal-only switch, and the metadata pose of an
// imported panorama whose file carries a GPano packet (written and read back
// through the built format modules).
#include "ToolboxFixture.h"

#include "core/Config.h"
#include "core/PathUtils.h"
#include "imageio/ImageFormats.h"
#include "imageio/ImgMetadata.h"
#include "singlerow/PanoramaSingleRow.h"
#include "support/TempDir.h"
#include "toolbox/ToolboxHorizon.h"

#include <QTest>

#include <cmath>

using namespace kvl;

namespace {

// panoTempPath takes a plain function pointer, which cannot capture the fixture, so the path lives
// at namespace scope. SetUp must fill it before the page asks for it, and each new assignment ends
// the life of pointers handed out earlier.
std::wstring tempFolder;
const wchar_t* testTempPath() { return tempFolder.c_str(); }

// Shows the page for a project of one 400 x 200 photo. The renderer is given the address of
// invalidations, so a test reads there how many redraws its own action caused; the count starts at
// zero with each fixture object.
class HorizonPage : public ToolboxTest {
protected:
    void SetUp() override
    {
        // The base set-up goes first because the window, the editor and the tool box used below
        // come from it.
        ToolboxTest::SetUp();
        tempFolder = temp.wpath();
        panoInterface.panoTempPath = testTempPath;
        // A fatal failure here ends SetUp, and GoogleTest then skips the test body but still runs
        // TearDown.
        ASSERT_TRUE(formats.setup(Utf8ToWString(std::string(ZENTREL_BINARY_DIR) + "/bin/io/")).ok());
        // globalConfig outlives the fixture, so the switch is reset here and again in TearDown;
        // otherwise a test that leaves it at 1 would change the start of the next one.
        globalConfig.horizonToolState = 0;
        addPhotos({{400, 200}});
        window->setRenderer(new CountingRenderer(&invalidations));
        editor().editMode = kEditStraighten;
        editor().selectedIndex = -1;
        toolbox->SetMode(kEditStraighten, kToolboxStitchPartial);
        toolbox->show();
    }
    void TearDown() override
    {
        toolbox->hide();
        globalConfig.horizonToolState = 0;
        ToolboxTest::TearDown();
        // The formats member dies with the fixture right after this, so the global must not go on
        // referring to it.
        Formats = nullptr;
    }
    ToolboxHorizon& page() { return *static_cast<ToolboxHorizon*>(toolbox->horizon); }
    Ui::horizonWidget& ui() { return page().ui; }
    // A reference into the project itself: tests write the starting pose through it and read the
    // page's result from the same place.
    tImageProjection& pose() { return project().document->images[0]->projection; }

    // Makes the project an imported panorama whose file carries this XMP
    // packet.
    void importedWith(const std::string& packet)
    {
        editor().singleRow()->importedPanoFlag = true;
        PanoImage* picture = project().document->images[0]->workImage;
        const std::string path = temp.file("pano.jpg");
        ImgMetadata meta;
        // A fatal assertion leaves only this helper, not the calling test. After a failed save the
        // picture therefore keeps its old path and the test goes on to fail at its own checks.
        ASSERT_TRUE(formats.save(picture, &meta, Utf8ToWString(path).c_str(), formats.jpegId, packet.c_str(),
                                 nullptr, 0));
        picture->_fileInfo.path = Utf8ToWString(path);
    }
    // isVisibleTo asks whether the button would show if the page did, so the answer does not
    // depend on the page being on screen.
    bool metadataOffered() { return ui().horMetadataItem->isVisibleTo(page().getWidget()); }

    testsupport::TempDir temp;
    FormatFilterList openList, saveList;
    ImageFormats formats{&openList, &saveList};
    int invalidations = 0;
};

// A pitch of 100 lies past the zenith at 90, which forces the fold tested below. The heading of 33
// is there to show that it does not reach the yaw.
const std::string kPose = "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF "
                          "xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\"><rdf:Description "
                          "xmlns:GPano=\"http://ns.google.com/photos/1.0/panorama/\" GPano:PosePitchDegrees=\"100\" "
                          "GPano:PoseRollDegrees=\"10\" GPano:PoseHeadingDegrees=\"33\"/></rdf:RDF></x:xmpmeta>";

// One button press with the roll in degrees before and after it. The button is a pointer to member
// because the cases are built before any page exists.
struct TurnCase {
    const char* name;
    QPushButton* Ui::horizonWidget::*button;
    double rollBefore, rollAfter;
};

class HorizonTurn : public HorizonPage, public ::testing::WithParamInterface<TurnCase> {};

TEST_P(HorizonTurn, TurnsTheRollOnceAround)
{
    const TurnCase c = GetParam();
    // Yaw and pitch get values other than zero, so a turn that touched or reset them would be
    // noticed.
    pose().roll = c.rollBefore;
    pose().yaw = 12;
    pose().pitch = -3;
    // Set-up may already have raised overview events, so only the difference counts. The redraw
    // count is compared as it stands and therefore also requires that set-up caused none.
    const int events = documentHost.events.overview;
    QTest::mouseClick(ui().*c.button, Qt::LeftButton);
    EXPECT_DOUBLE_EQ(pose().roll, c.rollAfter);
    EXPECT_DOUBLE_EQ(pose().yaw, 12.0);
    EXPECT_DOUBLE_EQ(pose().pitch, -3.0);
    EXPECT_EQ(invalidations, 1);
    EXPECT_EQ(documentHost.events.overview, events + 1);
}

// The sums wrap into 0 to below 360: 300 + 90 = 390 gives 30, 270 + 90 = 360 gives 0, 0 - 90 gives
// 270 and 200 + 180 = 380 gives 20. GoogleTest needs unique names of letters, digits and
// underscores here.
INSTANTIATE_TEST_SUITE_P(Buttons, HorizonTurn,
                         ::testing::Values(TurnCase{"rightFrom300", &Ui::horizonWidget::horRot90Item, 300, 30},
                                           TurnCase{"rightFrom270", &Ui::horizonWidget::horRot90Item, 270, 0},
                                           TurnCase{"leftFrom0", &Ui::horizonWidget::horRot270Item, 0, 270},
                                           TurnCase{"halfFrom200", &Ui::horizonWidget::horRot180Item, 200, 20}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(HorizonPage, HorizontalOnlyLocksTheTurns)
{
    QTest::mouseClick(ui().horMoveHorizontallyBox, Qt::LeftButton);
    EXPECT_EQ(globalConfig.horizonToolState, 1);
    EXPECT_TRUE(ui().horMoveHorizontallyBox->isChecked());
    for (QWidget* w : std::initializer_list<QWidget*>{ui().horRot90Item, ui().horRot180Item, ui().horRot270Item,
                                                      ui().horizonBox})
        EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
    QTest::mouseClick(ui().horMoveHorizontallyBox, Qt::LeftButton);
    EXPECT_EQ(globalConfig.horizonToolState, 0);
    EXPECT_TRUE(ui().horRot90Item->isEnabled());

    // Showing the tool box again lets the tool move freely, whatever the box showed.
    QTest::mouseClick(ui().horMoveHorizontallyBox, Qt::LeftButton);
    // The switch is on at this point, so both the stored state and the check box have to be reset
    // by the hide and show.
    toolbox->hide();
    toolbox->show();
    EXPECT_EQ(globalConfig.horizonToolState, 0);
    EXPECT_FALSE(ui().horMoveHorizontallyBox->isChecked());
}

TEST_F(HorizonPage, TheMetadataPoseIsOfferedUntilTheStraighteningIsApplied)
{
    importedWith(kPose);
    toolbox->FormUpdate();
    EXPECT_TRUE(metadataOffered());
    // Nothing else changes between the two refreshes, so this flag alone withdraws the offer.
    project().state.flagC = true;
    toolbox->FormUpdate();
    EXPECT_FALSE(metadataOffered());
}

TEST_F(HorizonPage, AStitchedPanoramaOrOneWithoutAPoseNeverOffersIt)
{
    importedWith("<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><GPano:PoseRollDegrees>3</GPano:PoseRollDegrees></x:xmpmeta>");
    toolbox->FormUpdate();
    EXPECT_FALSE(metadataOffered()); // no pitch
    const double roll = pose().roll;
    // The hidden button cannot be clicked, so the handler is called directly; it has to refuse by
    // itself when the pose is incomplete.
    page().horMetadataItemClicked();
    EXPECT_DOUBLE_EQ(pose().roll, roll);
    EXPECT_EQ(invalidations, 0);

    importedWith(kPose);
    // The file now holds a complete pose, which leaves the cleared import flag as the only reason
    // not to offer it.
    editor().singleRow()->importedPanoFlag = false;
    toolbox->FormUpdate();
    EXPECT_FALSE(metadataOffered());
}

TEST_F(HorizonPage, ThePoseBeyondTheZenithIsBroughtBack)
{
    importedWith(kPose);
    // The result builds on the yaw already set: 50 + 180 = 230. The roll comes from the packet, 10
    // + 180 = 190, and the pitch folds to 180 - 100 = 80.
    pose().yaw = 50;
    toolbox->FormUpdate();
    QTest::mouseClick(ui().horMetadataItem, Qt::LeftButton);
    // Pitch 100 is pitch 80 seen from behind: yaw and roll turn by half a turn.
    EXPECT_NEAR(pose().pitch, 80.0, 1e-9);
    EXPECT_NEAR(pose().yaw, 230.0, 1e-9);
    EXPECT_NEAR(pose().roll, 190.0, 1e-9);
    EXPECT_EQ(invalidations, 1);
}

TEST_F(HorizonPage, TheAutomaticHorizonStaysHiddenAndChangesNothing)
{
    page().onShow();
    EXPECT_FALSE(ui().horRotAutoItem->isVisibleTo(page().getWidget()));
    pose().roll = 5;
    page().horRotAutoItemClicked();
    EXPECT_DOUBLE_EQ(pose().roll, 5.0);
    EXPECT_EQ(invalidations, 0);
}

TEST_F(HorizonPage, AMultiRowArrangementIsLevelledAutomatically)
{
    // The kind must change before onShow, which decides whether the button is shown.
    project().document->type = panoMultiRow;
    page().onShow();
    EXPECT_TRUE(ui().horRotAutoItem->isVisibleTo(page().getWidget()));
    pose().yaw = 40;
    pose().pitch = 8;
    pose().roll = 5;
    QTest::mouseClick(ui().horRotAutoItem, Qt::LeftButton);
    // One photo: rebased on itself and centred.
    EXPECT_NEAR(pose().yaw, 180.0, 1e-9);
    EXPECT_NEAR(pose().pitch, 0.0, 1e-9);
    // The remainder maps the roll to -180 to 180, so a result of 360, or one a rounding error
    // below it, counts as level too.
    EXPECT_NEAR(std::remainder(pose().roll, 360.0), 0.0, 1e-9);
    EXPECT_EQ(invalidations, 1);
    project().document->type = panoSingleRow;
}

TEST_F(HorizonPage, WithoutAWindowOnlyTheSwitchActs)
{
    host.window = nullptr;
    pose().roll = 10;
    page().horRot90ItemClicked();
    EXPECT_DOUBLE_EQ(pose().roll, 10.0);
    ui().horMoveHorizontallyBox->setChecked(true);
    // setChecked does not emit clicked, so the handler has to be called by hand. It stores the
    // state without needing a window, while the turn above left the roll alone.
    page().horMoveHorizontallyBoxClicked();
    EXPECT_EQ(globalConfig.horizonToolState, 1);
}

} // namespace
