// The tile details page on a row of sample photos stitched for real: what
// it says of the overlap and the selected tiles, moving and resetting tiles
// pixel by pixel (with their previews drawn again), stepping through the
// tiles in reading order, the buttons for every tile, and a selection or a
// restored list that names tiles no longer there.
#include "ToolboxFixture.h"

#include "core/Config.h"
#include "core/PathUtils.h"
#include "imageio/ImageFormats.h"
#include "singlerow/Overlap.h"
#include "singlerow/PanoramaSingleRow.h"
#include "support/StitchEngineSetup.h"
#include "support/TempDir.h"
#include "toolbox/ToolboxDetails.h"
#include "../singlerow/StreamPoolEnvironment.h"

#include <QCryptographicHash>
#include <QTest>

using namespace kvl;
using namespace kvl::singlerow;
using testsupport::pixelsOf;

namespace {

// The tests work on the single overlap between two stitched photos. They write offsets or a
// selection into it, let the page catch up through FormUpdate, press a button, and compare the
// tile list, the labels and the pixels of the right preview. The list savedTiles is the start that
// the page's own reset buttons return to, and the overview event counter tells whether an action
// announced a redraw. Tests that need known positions replace the stitched tiles by a fixed grid.
// The stream pool environment is registered during static initialisation, so googletest sets it up
// before the first test.
const auto* const poolEnvironment = ::testing::AddGlobalTestEnvironment(new StreamPoolEnvironment);

// Two photos of the moon row stitched for real; the page edits their
// overlap.
class DetailsPage : public ToolboxTest {
protected:
    void SetUp() override
    {
        ToolboxTest::SetUp();
        ASSERT_TRUE(testsupport::useStitchEngine(temp.wpath(), formats));
        // The view mode and the theme are global and outlive a test, so they are put to known
        // values here and again in TearDown.
        globalConfig.detailsViewMode = 0;
        globalConfig.darkTheme = false;
        project().options.initConfig();
        // Two photos give the one overlap the page edits.
        const std::vector<std::wstring> paths = testsupport::moonRowPhotos(2);
        row = editor().singleRow();
        ASSERT_TRUE(row->loadImages(paths, false, nullptr, 12, true));
        ASSERT_TRUE(row->Stitch(false, false, nullptr, nullptr, true));
        window->setRenderer(new CountingRenderer(&invalidations));
        // Details can only be edited on a stitched row, so the mode is entered after Stitch.
        // Entering it also puts the overlap into fine tuning, which is asserted below.
        editor().enterEditMode(kEditDetails, 0);
        ASSERT_EQ(editor().editMode, kEditDetails);
        overlap = row->overlaps[0];
        ASSERT_TRUE(overlap->inFineTuning());
        toolbox->SetMode(kEditDetails, kToolboxStitchPartial);
        toolbox->show();
    }
    void TearDown() override
    {
        toolbox->hide();
        globalConfig.detailsViewMode = 0;
        globalConfig.darkTheme = false;
        ToolboxTest::TearDown();
        // This global outlives the fixture, while formats is one of its members; it is cleared
        // before the members are destroyed.
        Formats = nullptr;
    }
    ToolboxDetails& page() { return *static_cast<ToolboxDetails*>(toolbox->details); }
    Ui::detailsWidget& ui() { return page().ui; }

    // Two rows of four tiles inside the overlap, listed out of reading
    // order (the second row first), with offsets k, -k.
    void useGrid()
    {
        // A tile is a quarter of the overlap in each direction, but at least 8 pixels.
        const int w = std::max(8, overlap->width / 4), h = std::max(8, overlap->height / 4);
        std::vector<_tileoffset> grid;
        for (int r : {1, 0})
            for (int c = 0; c < 4; ++c) {
                // k is the tile's index in the list, so an offset tells which tile it came from.
                // The lower row gets 0 to 3 and the upper row 4 to 7: row 0, column 1 is index 5
                // with offset (5, -5).
                const int k = int(grid.size());
                grid.push_back({{c * w, r * h, (c + 1) * w, (r + 1) * h}, {k, -k}});
            }
        overlap->tiles = grid;
        // Both lists start out equal, so a later difference comes from what the test or the page
        // did.
        overlap->savedTiles = grid;
    }
    // The list index of the tile in row r, column c of the grid.
    static int gridTile(int r, int c) { return (1 - r) * 4 + c; }
    void select(std::vector<int> tiles)
    {
        // The selection is written past the page, which therefore has to be updated before its
        // buttons and labels are read.
        overlap->selectedTiles = std::move(tiles);
        toolbox->FormUpdate();
    }

    testsupport::TempDir temp;
    FormatFilterList openList, saveList;
    ImageFormats formats{&openList, &saveList};
    PanoramaSingleRow* row = nullptr;
    Overlap* overlap = nullptr;
    int invalidations = 0;
};

TEST_F(DetailsPage, NothingSelectedNamesTheOverlapAndOffersNoMove)
{
    ASSERT_FALSE(overlap->tiles.empty()); // the stitch found tiles
    select({});
    for (QPushButton* b : {ui().tileResetButton, ui().tileLeftButton, ui().tileRightButton, ui().tileUpButton,
                           ui().tileDownButton, ui().tileNextButton, ui().tilePrevButton})
        EXPECT_FALSE(b->isEnabled()) << b->objectName().toStdString();
    EXPECT_EQ(ui().tileLabel->text(), QStringLiteral("Offset X: 0  Y: 0 Pixel"));
    EXPECT_FALSE(ui().tileLabel->isEnabled());
    // Even with nothing selected the label names a tile, number 1.
    EXPECT_EQ(ui().tileLabel2->text(), QStringLiteral("Bild 1 und 2, Kachel 1"));
}

TEST_F(DetailsPage, TheTileNumberCountsInReadingOrder)
{
    useGrid();
    select({gridTile(1, 2)});
    // Row 1, column 2 is index 2 in the list, hence the offset (2, -2) below. In reading order a
    // full row of four comes before it, so its number is 4 + 2 + 1 = 7.
    EXPECT_EQ(ui().tileLabel2->text(), QStringLiteral("Bild 1 und 2, Kachel 7"));
    EXPECT_EQ(ui().tileLabel->text(), QStringLiteral("Offset X: 2  Y: -2 Pixel"));
    EXPECT_TRUE(ui().tileNextButton->isEnabled());
    EXPECT_TRUE(ui().tilePrevButton->isEnabled());
}

struct MoveCase {
    const char* name;
    // A pointer to member, because the table is built before any page exists; each test applies it
    // to its own page.
    QPushButton* Ui::detailsWidget::*button;
    // The expected change of the tile's offset for one click.
    int dx, dy;
};

class TileMove : public DetailsPage, public ::testing::WithParamInterface<MoveCase> {};

TEST_P(TileMove, OneClickMovesTheTileOnePixelAndRedrawsIt)
{
    const MoveCase c = GetParam();
    ASSERT_FALSE(overlap->tiles.empty());
    const int t = int(overlap->tiles.size()) / 2;
    select({t});
    // A copy, since the click changes the list in place.
    const _tileoffset before = overlap->tiles[size_t(t)];
    const QByteArray pixels = pixelsOf(overlap->right);
    const int events = documentHost.events.overview;
    QTest::mouseClick(ui().*c.button, Qt::LeftButton);
    EXPECT_EQ(overlap->tiles[size_t(t)].offset.x, before.offset.x + c.dx);
    EXPECT_EQ(overlap->tiles[size_t(t)].offset.y, before.offset.y + c.dy);
    EXPECT_EQ(overlap->tiles[size_t(t)].rect.left, before.rect.left);
    EXPECT_NE(pixelsOf(overlap->right), pixels); // the preview shows the new offset
    EXPECT_EQ(documentHost.events.overview, events + 1);
    EXPECT_EQ(ui().tileLabel->text(), QStringLiteral("Offset X: %1  Y: %2 Pixel")
                                          .arg(before.offset.x + c.dx)
                                          .arg(before.offset.y + c.dy));
}

// The offset runs against the direction on the button: left adds 1 to x and right takes 1 away, up
// adds 1 to y and down takes 1 away.
INSTANTIATE_TEST_SUITE_P(Directions, TileMove,
                         ::testing::Values(MoveCase{"left", &Ui::detailsWidget::tileLeftButton, 1, 0},
                                           MoveCase{"right", &Ui::detailsWidget::tileRightButton, -1, 0},
                                           MoveCase{"up", &Ui::detailsWidget::tileUpButton, 0, 1},
                                           MoveCase{"down", &Ui::detailsWidget::tileDownButton, 0, -1}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(DetailsPage, TwoSelectedTilesMoveTogetherWithoutNumbers)
{
    useGrid();
    // These are the indexes 5 and 3. Their offsets differ, so the label shows dashes in place of
    // numbers.
    select({gridTile(0, 1), gridTile(1, 3)});
    EXPECT_EQ(ui().tileLabel->text(), QStringLiteral("Offset X: -  Y: - Pixel"));
    EXPECT_EQ(ui().tileLabel2->text(), QStringLiteral("Bild 1 und 2"));
    QTest::mouseClick(ui().tileLeftButton, Qt::LeftButton);
    EXPECT_EQ(overlap->tiles[size_t(gridTile(0, 1))].offset.x, gridTile(0, 1) + 1);
    EXPECT_EQ(overlap->tiles[size_t(gridTile(1, 3))].offset.x, gridTile(1, 3) + 1);
    // The neighbour at index 4 was not selected and keeps its offset of 4, while the two selected
    // ones go from 5 to 6 and from 3 to 4.
    EXPECT_EQ(overlap->tiles[size_t(gridTile(0, 0))].offset.x, gridTile(0, 0));
    EXPECT_EQ(ui().tileLabel->text(), QStringLiteral("Offset X: -  Y: - Pixel"));
}

TEST_F(DetailsPage, TileResetRestoresOnlyTheSelectedTiles)
{
    useGrid();
    // Only the working list is changed; savedTiles keeps the grid's offsets for the reset.
    for (_tileoffset& t : overlap->tiles) t.offset = {9, 9};
    select({gridTile(0, 2)});
    QTest::mouseClick(ui().tileResetButton, Qt::LeftButton);
    EXPECT_EQ(overlap->tiles[size_t(gridTile(0, 2))], overlap->savedTiles[size_t(gridTile(0, 2))]);
    EXPECT_EQ(overlap->tiles[size_t(gridTile(0, 1))].offset.x, 9);
    // Row 0, column 2 is index 6, so its start offset is (6, -6).
    EXPECT_EQ(ui().tileLabel->text(), QStringLiteral("Offset X: 6  Y: -6 Pixel"));
}

struct StepCase {
    const char* name;
    int fromRow, fromColumn;
    bool next;
    int toRow, toColumn; // -1: stays
};

class TileStep : public DetailsPage, public ::testing::WithParamInterface<StepCase> {};

TEST_P(TileStep, StepsInReadingOrderAndStopsAtTheEnds)
{
    const StepCase c = GetParam();
    useGrid();
    select({gridTile(c.fromRow, c.fromColumn)});
    const int events = documentHost.events.overview;
    // The slots are called directly because a click on a disabled button has no effect and would
    // hide what the step itself does at either end.
    if (c.next)
        page().tileNextButtonClicked();
    else
        page().tilePrevButtonClicked();
    // A negative row in the table means that the selection must stay on the tile it started from.
    const int expected = c.toRow < 0 ? gridTile(c.fromRow, c.fromColumn) : gridTile(c.toRow, c.toColumn);
    EXPECT_EQ(overlap->selectedTiles, std::vector<int>{expected});
    EXPECT_EQ(documentHost.events.overview, events); // stepping draws no preview
}

// The grid's list order differs from reading order, which the wrapping cases make visible: after
// row 0, column 3 (index 7) comes row 1, column 0 (index 0), where counting up the list would run
// past its end.
INSTANTIATE_TEST_SUITE_P(Grid, TileStep,
                         ::testing::Values(StepCase{"nextInRow", 0, 1, true, 0, 2},
                                           StepCase{"nextWrapsToTheFollowingRow", 0, 3, true, 1, 0},
                                           StepCase{"nextStopsAtTheLastTile", 1, 3, true, -1, -1},
                                           StepCase{"previousInRow", 1, 2, false, 1, 1},
                                           StepCase{"previousWrapsToTheRowAbove", 1, 0, false, 0, 3},
                                           StepCase{"previousStopsAtTheFirstTile", 0, 0, false, -1, -1}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(DetailsPage, AllTilesToZeroAndBackToTheirStart)
{
    useGrid();
    select({gridTile(0, 0)});
    const int events = documentHost.events.overview;
    QTest::mouseClick(ui().tilesNullButton, Qt::LeftButton);
    // The bitwise or of the two offsets is 0 only if both are 0.
    for (const _tileoffset& t : overlap->tiles) EXPECT_EQ(t.offset.x | t.offset.y, 0);
    EXPECT_EQ(ui().tileLabel->text(), QStringLiteral("Offset X: 0  Y: 0 Pixel"));
    QTest::mouseClick(ui().tilesResetButton, Qt::LeftButton);
    EXPECT_EQ(overlap->tiles, overlap->savedTiles);
    // One event for each of the two clicks, however many tiles a click changed.
    EXPECT_EQ(documentHost.events.overview, events + 2);
}

TEST_F(DetailsPage, TheDifferenceViewRedrawsEveryTile)
{
    ASSERT_FALSE(overlap->tiles.empty());
    const QByteArray pixels = pixelsOf(overlap->right);
    QTest::mouseClick(ui().tileDiffBox, Qt::LeftButton);
    EXPECT_EQ(globalConfig.detailsViewMode, 1);
    EXPECT_NE(pixelsOf(overlap->right), pixels);
    QTest::mouseClick(ui().tileDiffBox, Qt::LeftButton);
    EXPECT_EQ(globalConfig.detailsViewMode, 0);
    // Switching back draws the plain view from unchanged tiles, so it must match the first picture
    // byte for byte.
    EXPECT_EQ(pixelsOf(overlap->right), pixels);
}

// The box is one choice for every pair: a pair that comes up after it was
// ticked (here: the page brought up to date with the choice made on another
// pair) is drawn in the difference view, and again plainly once it is
// cleared.
TEST_F(DetailsPage, APairThatComesUpIsDrawnAsTheDifferenceBoxShows)
{
    ASSERT_FALSE(overlap->tiles.empty());
    const QByteArray plain = pixelsOf(overlap->right);
    globalConfig.detailsViewMode = 1;
    toolbox->FormUpdate();
    EXPECT_TRUE(ui().tileDiffBox->isChecked());
    // The overlap notes for itself which view it was drawn in, apart from the global setting; the
    // update brings the two together.
    EXPECT_TRUE(overlap->differenceView);
    EXPECT_NE(pixelsOf(overlap->right), plain);
    globalConfig.detailsViewMode = 0;
    toolbox->FormUpdate();
    EXPECT_FALSE(ui().tileDiffBox->isChecked());
    EXPECT_EQ(pixelsOf(overlap->right), plain);
}

TEST_F(DetailsPage, SelectionsOfTilesNoLongerThereArePassedOver)
{
    useGrid();
    // A stored selection naming a tile past the list, and a start list that
    // lost its last tiles.
    overlap->savedTiles.resize(4);
    // 42 lies beyond the eight tiles. It must be skipped without keeping the two valid tiles
    // beside it from moving.
    select({gridTile(0, 0), 42, gridTile(1, 3)});
    QTest::mouseClick(ui().tileUpButton, Qt::LeftButton);
    // Index 4 goes from y = -4 to -3, and index 3 from -3 to -2.
    EXPECT_EQ(overlap->tiles[size_t(gridTile(0, 0))].offset.y, -gridTile(0, 0) + 1);
    EXPECT_EQ(overlap->tiles[size_t(gridTile(1, 3))].offset.y, -gridTile(1, 3) + 1);
    overlap->tiles[size_t(gridTile(0, 0))].offset = {5, 5};
    QTest::mouseClick(ui().tileResetButton, Qt::LeftButton);
    EXPECT_EQ(overlap->tiles[size_t(gridTile(0, 0))].offset.x, 5);     // beyond the start list: kept
    EXPECT_EQ(overlap->tiles[size_t(gridTile(1, 3))], overlap->savedTiles[size_t(gridTile(1, 3))]);

    // A selection with no valid tile counts as none: the move button is disabled and the label
    // falls back to tile 1.
    select({42});
    EXPECT_FALSE(ui().tileLeftButton->isEnabled());
    EXPECT_EQ(ui().tileLabel2->text(), QStringLiteral("Bild 1 und 2, Kachel 1"));
    QTest::mouseClick(ui().tilesResetButton, Qt::LeftButton);
    // This reset takes over the start list as a whole, so the list shrinks from eight tiles to
    // four and the old selection is dropped.
    EXPECT_EQ(overlap->tiles.size(), 4u);
    EXPECT_TRUE(overlap->selectedTiles.empty());
}

TEST_F(DetailsPage, ResetOfTheStepPutsTheTilesBackAgainAndAgain)
{
    ASSERT_FALSE(overlap->tiles.empty());
    // The stitch's own tiles serve as the start here, copied before the clicks change them.
    const std::vector<_tileoffset> start = overlap->tiles;
    const QByteArray pixels = pixelsOf(overlap->right);
    for (int round = 0; round < 2; ++round) {
        select({0});
        QTest::mouseClick(ui().tileLeftButton, Qt::LeftButton);
        QTest::mouseClick(ui().tileUpButton, Qt::LeftButton);
        // Makes sure the two clicks had an effect; otherwise the reset below would pass without
        // anything to undo.
        ASSERT_NE(overlap->tiles, start);
        toolbox->on_ResetButton_clicked();
        EXPECT_EQ(overlap->tiles, start);
        EXPECT_EQ(pixelsOf(overlap->right), pixels); // the previews show the start again
        // Unlike the page's own buttons, the step's reset is expected to show the busy indicator,
        // once per round.
        EXPECT_EQ(host.busyShown, round + 1);
        EXPECT_EQ(host.busyClosed, round + 1);
        EXPECT_EQ(editor().editMode, kEditDetails);
    }
}

// The arrow icons' first pixel that is not transparent.
QRgb firstInk(const QPushButton* button)
{
    const QImage image = button->icon().pixmap(16, 16).toImage();
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) > 0) return image.pixel(x, y);
    // Reached only if the icon is empty or fully transparent. Both themes would then give 0 and
    // the comparison of dark with light would fail.
    return 0;
}

TEST_F(DetailsPage, TheDarkThemeInvertsTheArrowsOnce)
{
    const QRgb light = firstInk(ui().tileUpButton);
    globalConfig.darkTheme = true;
    page().updateStyle();
    const QRgb dark = firstInk(ui().tileUpButton);
    EXPECT_NE(dark, light);
    // The theme is already applied at this point. Inverting once more on either call would bring
    // back the light arrows, which the next check rules out.
    toolbox->FormUpdate();
    page().updateStyle();
    EXPECT_EQ(firstInk(ui().tileUpButton), dark);
    globalConfig.darkTheme = false;
    page().updateStyle();
    // Going back has to give exactly the first colour, so the inversion must lose nothing.
    EXPECT_EQ(firstInk(ui().tileUpButton), light);
}

} // namespace
