// The screen side of an edit-mode change: each mode its mouse tool, its
// tool-box page and action, the help box, the tool tips and context menu,
// and the view scrolled to the current overlap or photo.
#include "ToolWindowFixture.h"

#include "docview/AlignMouseHandler.h"
#include "docview/BlendMouseHandler.h"
#include "docview/BrightMouseHandler.h"
#include "docview/CropMouseHandler.h"
#include "docview/DetailsMouseHandler.h"
#include "docview/GraphicsMouseHandler.h"
#include "docview/HorizonMouseHandler.h"
#include "docview/HotspotsMouseHandler.h"
#include "docview/ImgSelectMouseHandler.h"
#include "docview/Mouse3DHandler.h"
#include "docview/ScrollMouseHandler.h"

#include <functional>
#include <typeinfo>

using namespace kvl;
using namespace tooltest;

namespace {

// What one EditMode call should leave behind. The pages are compared as a whole, so a missing,
// extra or reordered request to the host fails the case.
struct ModeCase {
    tPanoEditMode mode;
    std::vector<std::string> pages; // what the tool box was asked, in order
    const std::type_info* tool;     // null: the tool stays
    bool helpShown;                 // starting from a shown box
    bool tipsAndMenu;
};

// ToolWindow already brings the GoogleTest base class, so the parameter comes in through
// WithParamInterface; TestWithParam would add a second Test base.
class EditModes : public ToolWindow, public ::testing::WithParamInterface<ModeCase> {};

TEST_P(EditModes, InstallTheToolAndThePageOfTheMode)
{
    const ModeCase c = GetParam();
    addImages({400, 400, 400}, 300, 50);
    enter(kEditSelect, 0);
    // Kept to compare addresses later: for the modes without a tool of their own, the very same
    // object must still be installed.
    ViewTool* before = w->tool;
    TooltipWindow* help = w->renderer->helpWindow();
    help->shown = true;
    help->rendered = true;
    help->boxWidth = 1; // a rendering sets the size anew
    // Entering the select mode may have left requests in the log, so it is emptied to compare just
    // those of the call under test.
    host.pages.clear();
    // Both flags start as the opposite of what is expected, so a mode that leaves them untouched
    // fails. For kEditSelect they start false and must become true.
    w->imageTooltips = w->contextMenuEnabled = !c.tipsAndMenu;

    w->EditMode(c.mode);
    EXPECT_EQ(host.pages, c.pages);
    if (c.tool) {
        ASSERT_NE(w->tool, nullptr);
        // typeid on the dereferenced pointer gives the exact dynamic type, so a class derived from
        // the expected handler would not pass. A null pointer would throw here, hence the
        // assertion before it.
        EXPECT_EQ(typeid(*w->tool), *c.tool);
        auto* t = static_cast<BaseMouseHandler*>(w->tool);
        // A new tool has to be wired to the window's own view, renderer, document and window, and
        // start at a distance factor of 1.
        EXPECT_EQ(t->view, w->view);
        EXPECT_EQ(t->renderer, w->renderer);
        EXPECT_EQ(t->panorama, w->project->document);
        EXPECT_EQ(t->window, w);
        EXPECT_EQ(t->distanceFactor, 1.0);
    } else {
        EXPECT_EQ(w->tool, before);
    }
    EXPECT_EQ(help->shown, c.helpShown);
    if (c.mode == kEditScroll) EXPECT_NE(help->boxWidth, 1);
    EXPECT_EQ(w->imageTooltips, c.tipsAndMenu);
    EXPECT_EQ(w->contextMenuEnabled, c.tipsAndMenu);
}

const std::vector<std::string> kNone{"none"};
// Builds the log of a mode with a page: the page is cleared first, then shown. For shown(5, 2)
// this is "none", "show 5 2", the same text that FakeDocumentHost writes.
std::vector<std::string> shown(int mode, int action)
{
    return {"none", "show " + std::to_string(mode) + " " + std::to_string(action)};
}

// The two crop modes share handler and page 5 and differ in the action, 2 or 3. The values 12 and
// -1 match no mode: the page is cleared and tips and menu go off, but the tool stays.
INSTANTIATE_TEST_SUITE_P(
    Cases, EditModes,
    ::testing::Values(ModeCase{kEditScroll, {"none", "hide"}, &typeid(ScrollMouseHandler), true, false},
                      ModeCase{kEditSelect, kNone, &typeid(ImgSelectMouseHandler), true, true},
                      ModeCase{kEditHorizon, shown(2, 1), &typeid(HorizonMouseHandler), false, false},
                      ModeCase{kEditAlign, shown(3, 1), &typeid(AlignMouseHandler), false, false},
                      ModeCase{kEditBrightness, shown(4, 1), &typeid(BrightMouseHandler), false, false},
                      ModeCase{kEditCrop, shown(5, 2), &typeid(CropMouseHandler), false, false},
                      ModeCase{kEditCrop2, shown(5, 3), &typeid(CropMouseHandler), false, false},
                      ModeCase{kEditDetails, shown(10, 1), &typeid(DetailsMouseHandler), false, false},
                      ModeCase{kEditBlending, shown(11, 1), &typeid(BlendMouseHandler), false, false},
                      ModeCase{kEditHotspots, shown(6, 5), &typeid(HotspotsMouseHandler), false, false},
                      ModeCase{kEditGraphics, shown(8, 1), &typeid(GraphicsMouseHandler), false, false},
                      // a stitched row cannot be straightened: nothing but the
                      // cleared page
                      ModeCase{kEditStraighten, kNone, nullptr, true, false},
                      ModeCase{12, kNone, nullptr, true, false},
                      ModeCase{-1, kNone, nullptr, true, false}));

class EditModeWindow : public ToolWindow {};

// Runs the modes one after another on the same window, so each check also depends on the tool that
// the previous mode left installed.
TEST_F(EditModeWindow, TheLaterModesTakeTheirOwnTools)
{
    addImages({400, 400}, 300, 50);
    w->EditMode(kEditHotspots);
    EXPECT_NE(dynamic_cast<HotspotsMouseHandler*>(w->tool), nullptr);
    w->EditMode(kEditGraphics);
    ASSERT_NE(dynamic_cast<GraphicsMouseHandler*>(w->tool), nullptr);
    EXPECT_EQ(static_cast<GraphicsMouseHandler*>(w->tool)->view, w->view);
    w->EditMode(kEditStraighten); // not an imported panorama
    EXPECT_NE(dynamic_cast<GraphicsMouseHandler*>(w->tool), nullptr) << "the graphics tool stays";

    // An imported panorama is straightened with the window's own tool.
    row()->importedPanoFlag = true;
    // Drops the requests of the three earlier modes; the comparison below must see just the
    // straighten page.
    host.pages.clear();
    w->EditMode(kEditStraighten);
    ASSERT_NE(dynamic_cast<Mouse3DHandler*>(w->tool), nullptr);
    EXPECT_EQ(static_cast<Mouse3DHandler*>(w->tool)->toolMode, 7);
    EXPECT_EQ(static_cast<Mouse3DHandler*>(w->tool)->view, w->view);
    EXPECT_EQ(host.pages, shown(7, 1));
    w->EditMode(kEditScroll);
    EXPECT_NE(dynamic_cast<ScrollMouseHandler*>(w->tool), nullptr) << "another mode deletes it";
}

// Overlap k begins where photo k + 1 begins, at 700 (k + 1): overlap 1 lies at 1400. The view
// stops a tenth of its width short of that, so some of the photo before stays visible. Brightness
// counts photos instead, so its index 2 gives the same 1400.
TEST_F(EditModeWindow, OverlapModesScrollToTheOverlapAndExposureToThePhoto)
{
    // Photos 800 wide overlapping by 100: photo k starts at 700 k.
    addImages({800, 800, 800, 800, 800}, 300, 100);
    const int tenth = vp()->width() / 10;
    // With five photos the brightness indexes -1 and 5 fall just outside 0 to 4 and must not
    // scroll. Crop has a valid index but no scroll target.
    const struct {
        tPanoEditMode mode;
        int selected;
        int expected; // -1: unchanged
    } cases[] = {{kEditAlign, 1, 1400 - tenth}, {kEditDetails, 2, 2100 - tenth}, {kEditBlending, 0, 700 - tenth},
                 {kEditGraphics, 1, 1400 - tenth}, {kEditBrightness, 2, 1400 - tenth},
                 {kEditBrightness, -1, -1},        {kEditBrightness, 5, -1},       {kEditCrop, 2, -1}};
    for (const auto& c : cases) {
        // Written straight into the helper, so that the window's EditMode is tested alone, without
        // the roll-back of a real mode change.
        editor()->editMode = c.mode;
        editor()->selectedIndex = c.selected;
        w->EditMode(kEditScroll);
        // Set after the switch to scrolling, so that switch cannot disturb it. The cases with -1
        // expect to find 333 again.
        w->canvas->horizontalScrollBar()->setValue(333);
        w->EditMode(c.mode);
        EXPECT_EQ(w->canvas->horizontalScrollBar()->value(), c.expected < 0 ? 333 : c.expected)
            << c.mode << " " << c.selected;
    }
}

// Also covers straighten, which is refused on a stitched row, and 40, which is no mode: the
// repaint does not depend on a tool being installed.
TEST_F(EditModeWindow, EveryModeRepaintsTheView)
{
    addImages({400, 400}, 300, 50);
    for (tPanoEditMode m : {kEditScroll, kEditSelect, kEditAlign, kEditStraighten, 40}) {
        const int before = painted.paints;
        w->EditMode(m);
        // More than one paint is allowed, since a single change may cause several paint events.
        EXPECT_GT(painted.paints, before) << m;
    }
}

} // namespace
