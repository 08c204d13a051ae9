// The grid arrangement page on a real document window: what it shows of the
// document's grid settings (start image, photo count, spacing kinds, the
// layout picture), what its controls store (clamped, written back), the
// rows-and-columns proposal, the dark theme's links and menu style, and the
// stage it holds while shown.
#include "ToolboxFixture.h"

#include "widgets/SliderPopupLabel.h"
#include "core/Config.h"
#include "project/GridAlign.h"
#include "toolbox/ToolboxFocal.h"
#include "toolbox/ToolboxGridAlign.h"

#include <QMenu>
#include <QPointer>
#include <QSlider>
#include <QTest>

using namespace kvl;

namespace {

// Counts requests for a partial stitch only; a closed-row request leaves no trace here.
class RecordingStitch : public StitchCommands {
public:
    void stitchPartial() override { ++partial; }
    void stitchClosedRow() override {}
    int partial = 0;
};

class GridPage : public ToolboxTest {
protected:
    void SetUp() override
    {
        ToolboxTest::SetUp();
        globalConfig.darkTheme = false;
        // The grid page belongs to the focal page. The check comes before form() is called on it,
        // as a failed ASSERT ends SetUp there.
        grid = toolbox->focalPage->gridPage;
        ASSERT_NE(grid, nullptr);
        // The focal page gets the address of a fixture member, which lives until after TearDown.
        toolbox->focalPage->stitchCommands = &stitch;
        ui = &grid->form();
        project().state.stage = 1;
        editor().editMode = kEditHorizon;
        settings().enabled = true; // the page's controls are live only with the grid on
    }
    void TearDown() override
    {
        // Reset here and not at the end of a test, so a test that stops early in the dark theme
        // does not pass it on to the next one.
        globalConfig.darkTheme = false;
        ToolboxTest::TearDown();
    }
    GridBlock& settings() { return project().document->alignment; }
    void photos(int n) { addPhotos(std::vector<std::pair<int, int>>(size_t(n), {600, 400})); }
    void open()
    {
        // The request must be set before SetMode, which then picks the grid page. Settings a test
        // wants to see in the controls are made before open().
        toolbox->gridAlignRequested = true;
        toolbox->SetMode(kEditHorizon, kToolboxStitchPartial);
        // A failure here ends only open(); the calling test goes on.
        ASSERT_EQ(toolbox->currentTool, toolbox->gridAlign);
    }

    ToolboxGridAlign* grid = nullptr;
    Ui::gridAlignWidget* ui = nullptr;
    RecordingStitch stitch;
};

// start counts from 0, while the page shows it counted from 1.
struct CountCase {
    int images, start, rows, columns;
    const char* label;
};

class GridCount : public GridPage, public ::testing::WithParamInterface<CountCase> {};

TEST_P(GridCount, NamesThePhotosTheGridPlaces)
{
    // The count is the smaller of the photos left from the start image and rows x columns, never
    // below 0. For 10 photos from index 2, a 3 x 4 grid places min(8, 12) = 8 and a 3 x 2 grid
    // min(8, 6) = 6.
    const CountCase c = GetParam();
    photos(c.images);
    settings().startImage = c.start;
    settings().rows = c.rows;
    settings().columns = c.columns;
    open();
    EXPECT_EQ(ui->gridSizeLabel->text(), QString::fromUtf8(c.label));
    // In the last case the start lies beyond the three photos and the box still shows 6: opening
    // the page does not clamp the stored value.
    EXPECT_EQ(ui->startImgEdit->value(), c.start + 1);
}

// 99999 x 99999 is 9,999,800,001, more than 32 bits hold. A single photo has its own wording
// without a total.
INSTANTIATE_TEST_SUITE_P(Counts, GridCount,
                         ::testing::Values(CountCase{10, 2, 3, 4, "8 von insgesamt 10 Bildern in"},
                                           CountCase{10, 2, 3, 2, "6 von insgesamt 10 Bildern in"},
                                           CountCase{1, 0, 3, 2, "1 Bild in"},
                                           // rows x columns beyond 32 bits is counted, not wrapped
                                           CountCase{10, 0, 99999, 99999, "10 von insgesamt 10 Bildern in"},
                                           CountCase{3, 5, 2, 2, "0 von insgesamt 3 Bildern in"}));

TEST_F(GridPage, StretchingOver360HidesTheHorizontalValueAndIgnoresTypedOnes)
{
    photos(4);
    settings().horizontalOverlap = 30.0;
    open();
    // isHidden looks at the widget's own state, so the answer does not depend on whether its
    // parents are on screen.
    ASSERT_FALSE(ui->horzEdit->isHidden());
    // The label is a link only while there is a value to set.
    EXPECT_TRUE(ui->horzEditLabel->text().contains(QStringLiteral("href")));
    ui->horzTypeBox->setCurrentIndex(gdStretch360);
    EXPECT_EQ(settings().horizontalMode, gdStretch360);
    EXPECT_TRUE(ui->horzEdit->isHidden());
    EXPECT_EQ(ui->horzEditLabel->text(), QStringLiteral("Horizontal"));
    // The slot is called directly because the edit is hidden. The stored overlap of 30 must
    // survive, since it comes back when the mode returns to overlap.
    grid->onHorzEdit_valueChanged(77.0);
    EXPECT_DOUBLE_EQ(settings().horizontalOverlap, 30.0);
    grid->formUpdate(&project());
    EXPECT_EQ(ui->horzEditLabel->text(), QStringLiteral("Horizontal")) << "a refresh keeps it plain";

    ui->horzTypeBox->setCurrentIndex(gdOverlap);
    EXPECT_FALSE(ui->horzEdit->isHidden());
    EXPECT_DOUBLE_EQ(ui->horzEdit->value(), 30.0);
    EXPECT_TRUE(ui->horzEditLabel->text().contains(QStringLiteral("href")));
    // The slider works in thousandths: 30.0 is 30000, and the distance limit of 180 degrees is
    // 180000.
    EXPECT_EQ(ui->horzEditLabel->slider()->value(), 30000);
    ui->horzTypeBox->setCurrentIndex(gdDistance);
    EXPECT_EQ(ui->horzEdit->suffix(), QStringLiteral("°"));
    EXPECT_EQ(ui->horzEditLabel->slider()->maximum(), 180000);
}

TEST_F(GridPage, TheLayoutButtonShowsTheChosenLayoutAndTheMenuSetsAllThree)
{
    photos(4);
    open();
    // The layout number is order * 8 + direction * 4 + corner, here 8 + 4 + 3 = 15.
    ui->orderBox->setCurrentIndex(1);
    ui->directionBox->setCurrentIndex(1);
    ui->startBox->setCurrentIndex(3);
    EXPECT_EQ(gridLayoutIcon(15), QStringLiteral(":/gridIcons/BMPS/png/grid_br_alt_col.png"));
    // Copies of one QIcon share their cache key, so equal keys mean the button carries that very
    // icon and not just a similar picture.
    EXPECT_EQ(ui->layoutButton->icon().cacheKey(), grid->layoutAction(15)->icon().cacheKey());
    EXPECT_FALSE(QIcon(gridLayoutIcon(15)).pixmap(64, 64).isNull()) << "the picture is in the resources";

    // These four numbers give each of the three settings different values: 5 is order 0, direction
    // 1, corner 1, and 10 is order 1, direction 0, corner 2.
    for (int a : {0, 5, 10, 15}) {
        grid->layoutAction(a)->trigger();
        EXPECT_EQ(settings().order, a / 8) << a;
        EXPECT_EQ(settings().direction, (a / 4) % 2) << a;
        EXPECT_EQ(settings().startCorner, a % 4) << a;
        EXPECT_EQ(ui->orderBox->currentIndex(), a / 8);
        EXPECT_EQ(ui->layoutButton->icon().cacheKey(), grid->layoutAction(a)->icon().cacheKey());
    }
    EXPECT_EQ(grid->menu()->style()->pixelMetric(QStyle::PM_SmallIconSize), 32);
}

TEST_F(GridPage, TheDarkThemeTurnsTheLinksWhiteAndMakesTheMenuStyleOnce)
{
    photos(2);
    open();
    // A QPointer turns null when its object is deleted, which lets the test see whether a style
    // was replaced or kept.
    const QPointer<QProxyStyle> light = grid->menuStyle();
    ASSERT_FALSE(light.isNull());
    globalConfig.darkTheme = true;
    grid->updateStyle();
    EXPECT_TRUE(light.isNull()) << "the light style made way";
    const QPointer<QProxyStyle> dark = grid->menuStyle();
    ASSERT_FALSE(dark.isNull());
    grid->updateStyle();
    EXPECT_FALSE(dark.isNull()) << "the same theme keeps its style";
    // The pointer that is not null and the equal address together rule out a new style made in the
    // old one's place.
    EXPECT_EQ(grid->menuStyle(), dark.data());
    EXPECT_EQ(grid->menu()->style(), dark.data());
    for (SliderPopupLabel* label :
         {ui->horzEditLabel, ui->vertEditLabel, ui->horzCenterLabel, ui->vertCenterLabel, ui->rotateLabel}) {
        // The link colour is part of the label's text, so a theme change has to rewrite the text
        // of all five labels.
        EXPECT_TRUE(label->linkText().contains(QStringLiteral("#fff"))) << label->objectName().toStdString();
        EXPECT_FALSE(label->linkText().contains(QStringLiteral("#000")));
    }
    globalConfig.darkTheme = false;
    grid->updateStyle();
    EXPECT_TRUE(ui->rotateLabel->linkText().contains(QStringLiteral("#000")));
}

TEST_F(GridPage, ValuesAreClampedAndWrittenBack)
{
    photos(5);
    open();
    // The box counts from 1 and the setting from 0. With five photos, 0 becomes 1 and is stored as
    // 0, and 9 becomes 5 and is stored as 4.
    ui->startImgEdit->setValue(0);
    EXPECT_EQ(ui->startImgEdit->value(), 1);
    EXPECT_EQ(settings().startImage, 0);
    ui->startImgEdit->setValue(9);
    EXPECT_EQ(ui->startImgEdit->value(), 5);
    EXPECT_EQ(settings().startImage, 4);

    // Overlap stops just short of 100, where neighbouring photos would lie on top of each other
    // with no step between them.
    ui->horzEdit->setValue(100.0);
    EXPECT_DOUBLE_EQ(settings().horizontalOverlap, 99.9);
    EXPECT_DOUBLE_EQ(ui->horzEdit->value(), 99.9);
    // The same edit now feeds the distance, which has its own field beside the overlap.
    ui->vertTypeBox->setCurrentIndex(gdDistance);
    ui->vertEdit->setValue(45.0);
    EXPECT_DOUBLE_EQ(settings().verticalDistance, 45.0);
    ui->horzCenterEdit->setValue(90.0);
    EXPECT_DOUBLE_EQ(settings().horizontalCenter, 90.0);
    ui->vertCenterEdit->setValue(-30.0);
    EXPECT_DOUBLE_EQ(settings().verticalCenter, -30.0);
    ui->rowsEdit->setValue(3);
    ui->columnsEdit->setValue(2);
    EXPECT_EQ(settings().rows, 3);
    EXPECT_EQ(settings().columns, 2);
}

TEST_F(GridPage, TurningByQuarterTurnsWrapsAround)
{
    photos(2);
    // The angle stays within half a turn either way: -135 - 90 = -225 becomes 135, and 135 + 90 =
    // 225 becomes -135. Two more right turns pass -45 and end at 45.
    settings().rotation = -135.0;
    open();
    ui->rotateLeftButton->click();
    EXPECT_DOUBLE_EQ(settings().rotation, 135.0);
    EXPECT_DOUBLE_EQ(ui->rotateEdit->value(), 135.0);
    ui->rotateRightButton->click();
    EXPECT_DOUBLE_EQ(settings().rotation, -135.0);
    ui->rotateRightButton->click();
    ui->rotateRightButton->click();
    EXPECT_DOUBLE_EQ(settings().rotation, 45.0);
}

TEST(GridEstimate, EightPhotosOfFortyByThirtyDegreesMakeTwoRowsOfFour)
{
    GridBlock grid;
    grid.order = 0;
    grid.horizontalMode = grid.verticalMode = gdOverlap;
    grid.horizontalOverlap = grid.verticalOverlap = 25.0;
    // The pair is rows, then columns. With 25 percent overlap a photo adds 30 degrees across and
    // 22.5 down, so two rows of four cover 130 x 52.5 degrees.
    EXPECT_EQ(estimateGridSize(grid, 8, 40.0, 30.0), std::make_pair(2, 4));
    // Photos as tall as the sphere leave no candidate.
    EXPECT_EQ(estimateGridSize(grid, 8, 40.0, 400.0), std::make_pair(1, 1));
}

TEST_F(GridPage, SwitchingTheGridOnProposesRowsAndColumnsOnlyForAFreshGrid)
{
    photos(8);
    // SetUp switched the grid on, so it is switched off before the page opens; otherwise ticking
    // the box would change nothing.
    settings().enabled = false;
    open();
    ui->gridEnableBox->setChecked(true);
    EXPECT_TRUE(settings().enabled);
    // Only a grid larger than 1 x 1 is asked for, not an exact size.
    EXPECT_GT(settings().rows * settings().columns, 1);
    EXPECT_EQ(ui->rowsEdit->value(), settings().rows);

    ui->gridEnableBox->setChecked(false);
    // 2 x 3 holds just six of the eight photos and is still kept: a grid that already has a size
    // is not proposed anew.
    settings().rows = 2;
    settings().columns = 3;
    ui->gridEnableBox->setChecked(true);
    EXPECT_EQ(settings().rows, 2);
    EXPECT_EQ(settings().columns, 3);
}

TEST_F(GridPage, AStitchedProjectIsHeldAtStageTwoUntilOkPutsItBack)
{
    photos(3);
    // The stage is set before open(), because showing the page saves it in savedStage and then
    // lowers it to 2.
    project().state.stage = 7;
    open();
    EXPECT_EQ(grid->savedStage, 7);
    EXPECT_EQ(project().state.stage, 2);
    // OK restores the saved stage and also leads to one partial stitch, which the recording object
    // counts.
    grid->okClicked(window);
    EXPECT_EQ(project().state.stage, 7);
    EXPECT_EQ(stitch.partial, 1) << "the focal page stitches again after stitching had started";
}

} // namespace
