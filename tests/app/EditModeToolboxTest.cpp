// An edit-mode change of the real main window's document window opens the
// program's tool box on the page and action of the mode, and the scroll mode
// closes it again.
#include "AppFixture.h"

#include "app/ZentrelQT.h"
#include "core/HostInterface.h"
#include "core/PanoImage.h"
#include "docview/MDIChildWin.h"
#include "docview/PanoramaEditorHelper.h"
#include "project/InputImage.h"
#include "project/PanoramaProject.h"
#include "toolbox/ToolboxAlign.h"
#include "toolbox/ToolboxBlend.h"
#include "docview/DisplayProps.h"
#include "docview/HotspotsMouseHandler.h"
#include "docview/PanoScrollCanvas.h"
#include "project/Hotspots.h"
#include "toolbox/ToolboxDialog.h"
#include "toolbox/ToolboxHotspots.h"
#include "toolbox/ToolboxRender.h"

#include <QAction>
#include <QScrollBar>
#include <QTest>

namespace {

class EditModeToolbox : public ::testing::Test {
protected:
    void SetUp() override
    {
        main = std::make_unique<ZentrelQT>();
        zentrel::installHostTable(zentrel::programHooks());
        main->resize(1400, 900);
        window = apptest::startMainWindow(*main);
        ASSERT_NE(window, nullptr);
        zentrel::programHooks().makeToolbox(*main);
        ASSERT_NE(Toolbox, nullptr);
        // Three blank photos overlapping by 50 pixels.
        kvl::PanoramaBase* p = window->project->document;
        for (int i = 0; i < 3; ++i) {
            auto* input = new kvl::InputImage;
            input->workImage = new kvl::PanoImage(300, 200, kvl::pxBGR8);
            input->useCount = 1;
            if (i > 0) input->workImage->srState.overlapX = 50;
            p->images.push_back(input);
        }
        p->SizeUpdate();
        window->project->state.stage = 5;
        window->project->editor->selectedIndex = 0;
    }
    void TearDown() override
    {
        main.reset();
        kvl::resetPanoInterface();
    }
    void enter(kvl::tPanoEditMode mode)
    {
        window->project->editor->editMode = mode;
        window->EditMode(mode);
        QCoreApplication::processEvents();
    }

    apptest::Folders folders;
    std::unique_ptr<ZentrelQT> main;
    MDIChildWin* window = nullptr;
};

TEST_F(EditModeToolbox, EachEditingModeOpensItsPageAndTheScrollModeClosesIt)
{
    const struct {
        kvl::tPanoEditMode mode;
        ToolboxBase* page;
        int action;
        kvl::tPanoEditMode shownMode;
    } cases[] = {{kvl::kEditAlign, Toolbox->align, kToolboxStitchPartial, kvl::kEditAlign},
                 {kvl::kEditBlending, Toolbox->blend, kToolboxStitchPartial, kvl::kEditBlending},
                 {kvl::kEditDetails, Toolbox->details, kToolboxStitchPartial, kvl::kEditDetails},
                 {kvl::kEditCrop, Toolbox->render, kToolboxRender, kvl::kEditCrop},
                 {kvl::kEditCrop2, nullptr, kToolboxCropImage, kvl::kEditCrop},
                 {kvl::kEditHorizon, Toolbox->focal, kToolboxStitchPartial, kvl::kEditHorizon}};
    for (const auto& c : cases) {
        enter(c.mode);
        EXPECT_TRUE(Toolbox->isVisible()) << c.mode;
        EXPECT_EQ(Toolbox->editMode, c.shownMode) << c.mode;
        EXPECT_EQ(Toolbox->action, c.action) << c.mode;
        EXPECT_EQ(Toolbox->currentTool, c.page) << c.mode;
        EXPECT_TRUE(main->toolboxVisible());
        // While it is open the main window's commands rest.
        EXPECT_FALSE(main->findChild<QAction*>(QStringLiteral("actionOpenProject"))->isEnabled()) << c.mode;

        enter(kvl::kEditScroll);
        EXPECT_FALSE(Toolbox->isVisible()) << c.mode;
        EXPECT_EQ(Toolbox->currentTool, nullptr);
    }
}

TEST_F(EditModeToolbox, TheSelectionModeLeavesTheToolBoxAsItIs)
{
    enter(kvl::kEditAlign);
    enter(kvl::kEditSelect);
    EXPECT_TRUE(Toolbox->isVisible());
    EXPECT_EQ(Toolbox->currentTool, nullptr); // no page of its own
    enter(kvl::kEditScroll);
    enter(kvl::kEditSelect);
    EXPECT_FALSE(Toolbox->isVisible());
}

TEST_F(EditModeToolbox, AFlareChosenOnTheHotspotPageIsPlacedByTheNextClickInTheView)
{
    enter(kvl::kEditHotspots);
    auto* tool = dynamic_cast<kvl::HotspotsMouseHandler*>(window->tool);
    ASSERT_NE(tool, nullptr);
    auto* page = static_cast<ToolboxHotspots*>(Toolbox->hotspots);
    ASSERT_EQ(Toolbox->currentTool, page);

    // The page arms the tool of the active window, not a stand-in.
    page->newLFButtonClicked(); // as opening the button's menu does
    page->lensFlareActions[0]->trigger();
    EXPECT_EQ(tool->placing.kind, kvl::hsLensFlareFirst);

    window->view->zoom = 0;
    window->view->UpdateScrollBars();
    window->canvas->horizontalScrollBar()->setValue(0);
    window->canvas->verticalScrollBar()->setValue(0);
    kvl::Hotspots* spots = window->project->document->hotspots;
    const size_t before = spots->list.size();
    QTest::mouseClick(window->canvas->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(60, 30));
    ASSERT_EQ(spots->list.size(), before + 1);
    EXPECT_EQ(spots->list.back()->type, kvl::hsLensFlareFirst);
    EXPECT_EQ(spots->current, spots->list.back());
    EXPECT_EQ(tool->placing.kind, -1);

    // Right after, a picture from the new-hotspot menu is placed too.
    // Any key on the button arms as a press does, without opening its menu.
    QKeyEvent key(QEvent::KeyPress, Qt::Key_Shift, Qt::NoModifier);
    QCoreApplication::sendEvent(page->ui.newHSButton, &key);
    QAction* target = nullptr;
    for (QAction* a : page->defaultIcons)
        if (a->text() == QStringLiteral("Ziel, gelb")) target = a;
    ASSERT_NE(target, nullptr);
    target->trigger();
    EXPECT_EQ(tool->placing.kind, kvl::hsBitmap);
    // On some desktops the view loses the focus to the tool box only now,
    // after the menu has closed: the pick stays armed.
    QApplication::setActiveWindow(Toolbox);
    ASSERT_NE(QApplication::focusWidget(), nullptr);
    ASSERT_EQ(QApplication::focusWidget()->window(), Toolbox);
    QFocusEvent out(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
    QCoreApplication::sendEvent(window->canvas, &out);
    EXPECT_EQ(tool->placing.kind, kvl::hsBitmap);
    QTest::mouseClick(window->canvas->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(160, 40));
    ASSERT_EQ(spots->list.size(), before + 2);
    EXPECT_EQ(spots->list.back()->type, kvl::hsBitmap);

    // A new visit to the mode brings a new tool, and the page arms that one.
    enter(kvl::kEditScroll);
    enter(kvl::kEditHotspots);
    auto* next = dynamic_cast<kvl::HotspotsMouseHandler*>(window->tool);
    ASSERT_NE(next, nullptr);
    page->newLFButtonClicked();
    page->lensFlareActions[1]->trigger();
    EXPECT_EQ(next->placing.kind, kvl::hsLensFlareFirst + 1);
}

} // namespace
