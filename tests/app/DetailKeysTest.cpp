// The detail alignment's keys in the real main window: a row of two photos
// stitched for real, the details step opened by its command, key presses on
// the view. The arrows move the selected tile a pixel, Page Up and Page Down
// step to the next and previous tile, 0 puts the tile back where the
// alignment had it, the page shows the new offset, and the view does not
// scroll; keys the step does not use, and the arrows in another step, reach
// the view.
#include "ImageMenuFixture.h"

#include "app/Startup.h"
#include "core/Config.h"
#include "docview/PanoScrollCanvas.h"
#include "singlerow/Overlap.h"
#include "singlerow/PanoramaSingleRow.h"
#include "toolbox/ToolboxDetails.h"
#include "toolbox/ToolboxDialog.h"

#include <QScrollBar>
#include <QTest>

using kvl::globalConfig;
using kvl::singlerow::Overlap;
using kvl::singlerow::PanoramaSingleRow;

namespace {

class DetailKeys : public apptest::MainWindowWithPhotos {
protected:
    void SetUp() override
    {
        MainWindowWithPhotos::SetUp();
        if (HasFatalFailure()) return;
        // The sample row's camera, which its photos do not name.
        globalConfig.defaultFocalLength = 40.0;
        globalConfig.defaultFilmWidth = 36.0;
        globalConfig.defaultFilmHeight = 24.0;
        globalConfig.detailsViewMode = 0;
        import(2);
        row = dynamic_cast<PanoramaSingleRow*>(&panorama());
        ASSERT_NE(row, nullptr);
        ASSERT_TRUE(row->Stitch(false, false, nullptr, nullptr, true));
        zentrel::programHooks().makeToolbox(*main);
        ASSERT_NE(Toolbox, nullptr);
        main->UpdateControls();
        action("actionEditDetails")->trigger();
        QCoreApplication::processEvents();
        ASSERT_EQ(editor().editMode, kvl::kEditDetails);
        // Zoomed in, so that the view has room to scroll either way.
        window->view->zoom = -2;
        window->view->UpdateScrollBars();
        ASSERT_EQ(editor().selectedIndex, 0);
        overlap = row->overlaps[0];
        ASSERT_TRUE(overlap->inFineTuning());
        useGrid();
        window->canvas->setFocus();
    }
    void TearDown() override
    {
        globalConfig.detailsViewMode = 0;
        MainWindowWithPhotos::TearDown();
    }
    // Two rows of four tiles inside the overlap, with offsets k, -k, as the
    // alignment left them.
    void useGrid()
    {
        const int w = std::max(8, overlap->width / 4), h = std::max(8, overlap->height / 4);
        std::vector<kvl::_tileoffset> grid;
        for (int r = 0; r < 2; ++r)
            for (int c = 0; c < 4; ++c) {
                const int k = int(grid.size());
                grid.push_back({{c * w, r * h, (c + 1) * w, (r + 1) * h}, {k, -k}});
            }
        overlap->tiles = grid;
        overlap->savedTiles = grid;
    }
    void select(int tile)
    {
        overlap->selectedTiles = {tile};
        Toolbox->FormUpdate();
    }
    ToolboxDetails& page() { return *static_cast<ToolboxDetails*>(Toolbox->details); }
    QScrollBar* bar(bool horizontal)
    {
        return horizontal ? window->canvas->horizontalScrollBar() : window->canvas->verticalScrollBar();
    }
    void press(Qt::Key key) { QTest::keyClick(window->canvas, key); }

    // Closes a window the steps may open on the way (none is expected).
    apptest::ModalWatcher watcher;
    PanoramaSingleRow* row = nullptr;
    Overlap* overlap = nullptr;
};

struct KeyCase {
    const char* name;
    Qt::Key key;
    int dx, dy;    // the selected tile's move
    int selected;  // the tile selected afterwards
};

TEST_F(DetailKeys, ArrowsPageKeysAndZeroActOnTheTilesAndNotOnTheView)
{
    const KeyCase cases[] = {
        {"Left", Qt::Key_Left, 1, 0, 5},         {"Right", Qt::Key_Right, -1, 0, 5},
        {"Up", Qt::Key_Up, 0, 1, 5},             {"Down", Qt::Key_Down, 0, -1, 5},
        {"Page Up", Qt::Key_PageUp, 0, 0, 6},    {"Page Down", Qt::Key_PageDown, 0, 0, 4},
    };
    ASSERT_GT(bar(true)->maximum(), 0);
    ASSERT_GT(bar(false)->maximum(), 0);
    bar(true)->setValue(bar(true)->maximum() / 2);
    bar(false)->setValue(bar(false)->maximum() / 2);
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(c.name);
        useGrid();
        select(5);
        const int scrollX = bar(true)->value(), scrollY = bar(false)->value();
        press(c.key);
        EXPECT_EQ(overlap->tiles[5].offset.x, 5 + c.dx);
        EXPECT_EQ(overlap->tiles[5].offset.y, -5 + c.dy);
        EXPECT_EQ(overlap->selectedTiles, std::vector<int>{c.selected});
        const auto& shown = overlap->tiles[size_t(c.selected)].offset;
        EXPECT_EQ(page().ui.tileLabel->text(), QStringLiteral("Offset X: %1  Y: %2 Pixel").arg(shown.x).arg(shown.y));
        EXPECT_EQ(bar(true)->value(), scrollX);
        EXPECT_EQ(bar(false)->value(), scrollY);
    }
}

TEST_F(DetailKeys, ZeroPutsTheMovedTileBackWhereTheAlignmentHadIt)
{
    select(2);
    for (Qt::Key key : {Qt::Key_Left, Qt::Key_Left, Qt::Key_Down}) press(key);
    ASSERT_EQ(overlap->tiles[2].offset.x, 4);
    ASSERT_EQ(overlap->tiles[2].offset.y, -3);
    press(Qt::Key_0);
    EXPECT_EQ(overlap->tiles[2], overlap->savedTiles[2]);
    EXPECT_EQ(page().ui.tileLabel->text(), QStringLiteral("Offset X: 2  Y: -2 Pixel"));
}

TEST_F(DetailKeys, KeysTheStepDoesNotUseAndArrowsInAnotherStepReachTheView)
{
    select(5);
    bar(true)->setValue(0);
    bar(false)->setValue(0);
    // A key the details step has no use for passes the view's filter.
    QKeyEvent home(QEvent::KeyPress, Qt::Key_Home, Qt::NoModifier);
    EXPECT_FALSE(static_cast<QObject*>(window)->eventFilter(window->canvas, &home));
    EXPECT_EQ(overlap->tiles[5].offset.x, 5);

    // In the scroll step the arrows scroll and leave the tiles alone.
    editor().enterEditMode(kvl::kEditScroll, 0);
    window->EditMode(kvl::kEditScroll);
    QCoreApplication::processEvents();
    ASSERT_EQ(editor().editMode, kvl::kEditScroll);
    press(Qt::Key_Right);
    EXPECT_GT(bar(true)->value(), 0);
    press(Qt::Key_Down);
    EXPECT_GT(bar(false)->value(), 0);
    EXPECT_EQ(overlap->tiles[5].offset.x, 5);
    EXPECT_EQ(overlap->tiles[5].offset.y, -5);
}

} // namespace
