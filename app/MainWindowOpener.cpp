#include "app/MainWindowOpener.h"

#include "app/ZentrelQT.h"
#include "docview/DisplayProps.h"
#include "docview/MDIChildWin.h"
#include "docview/PanoScrollCanvas.h"
#include "docview/PanoramaEditorHelper.h"
#include "project/PanoramaBase.h"
#include "project/PanoramaProject.h"

namespace {

MDIChildWin* activeWindow(ZentrelQT& main) { return dynamic_cast<MDIChildWin*>(main.activeProjectWindow()); }

} // namespace

kvl::PanoramaProject* MainWindowOpener::openProject(const std::wstring& path, std::wstring&)
{
    // The load tells the user itself what went wrong; the command line only
    // needs to know whether the file is now open, and says so in the user's
    // language when it is not.
    main_.loadProject(path, false);
    MDIChildWin* window = main_.windowOfProjectFile(path);
    if (!window || window != activeWindow(main_)) return nullptr;
    return window->project;
}

kvl::PanoramaProject* MainWindowOpener::newProject()
{
    // The empty window of start-up takes the images; otherwise a new one.
    MDIChildWin* window = activeWindow(main_);
    const bool empty = window && window->project && window->project->document &&
                       window->project->document->images.empty() &&
                       window->project->state.stage <= kvl::kStageImagesLoaded;
    if (!empty) {
        main_.onNewProject();
        window = activeWindow(main_);
    }
    return window ? window->project : nullptr;
}

void MainWindowOpener::showLoadedImages()
{
    MDIChildWin* window = activeWindow(main_);
    if (!window || !window->project) return;
    main_.zoomAfterImport(window);
    kvl::PanoramaProject* project = window->project;
    if (project->state.stage == kvl::kStageImagesLoaded && project->editor) {
        project->editor->editMode = kvl::kEditSelect;
        project->editor->selectedIndex = -1;
    }
    window->EditMode(kvl::kEditSelect);
    if (window->view) window->view->UpdateScrollBars();
    window->UpdateTitle();
    main_.UpdateControls();
    if (window->canvas) window->canvas->viewport()->repaint();
}
