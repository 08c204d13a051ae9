// The program's wiring of the tool box: built as a child of the main
// window and set on it, it finds the main window's active document window
// and, while shown, keeps the main window's commands off.
#include "../app/AppFixture.h"

#include "app/Startup.h"
#include "app/ZentrelQT.h"
#include "docview/MDIChildWin.h"
#include "docview/PanoramaEditorHelper.h"
#include "project/PanoramaProject.h"
#include "toolbox/ToolboxDialog.h"
#include "toolbox/ToolboxWindowHost.h"

#include <QAction>
#include <QMenu>

#include <gtest/gtest.h>

namespace {

TEST(ToolboxWiring, TheProgramsToolboxServesTheActiveDocumentWindow)
{
    apptest::Folders folders;
    ZentrelQT main;
    main.show();
    const zentrel::ProgramHooks hooks = zentrel::programHooks();
    ASSERT_NE(hooks.makeToolbox, nullptr);
    hooks.makeToolbox(main);
    ASSERT_NE(Toolbox, nullptr);
    EXPECT_EQ(Toolbox->parentWidget(), &main);
    EXPECT_EQ(main.toolboxHost(), Toolbox->mainWindowSide());
    EXPECT_FALSE(main.toolboxVisible());

    MDIChildWin* window = main.createMDIChild(L"Test", kvl::panoSingleRow);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(Toolbox->activeWindow(), window);
    EXPECT_EQ(Toolbox->windowHost()->mainWindow(), &main);

    window->project->editor->editMode = kvl::kEditBlending;
    Toolbox->SetMode(kvl::kEditBlending, kToolboxStitchPartial);
    EXPECT_EQ(Toolbox->windowTitle(), QStringLiteral("Überblendungen bearbeiten"));
    QAction* fileMenu = main.findChild<QMenu*>(QStringLiteral("menuFile"))->menuAction();
    Toolbox->show();
    EXPECT_TRUE(main.toolboxVisible());
    EXPECT_FALSE(fileMenu->isEnabled());
    Toolbox->hide();
    EXPECT_TRUE(fileMenu->isEnabled());

    main.closingAll = true; // the last window's close opens no new project
    window->close();
    delete Toolbox; // its host goes with it
    EXPECT_EQ(Toolbox, nullptr);
    main.setToolbox(nullptr);
}

} // namespace
