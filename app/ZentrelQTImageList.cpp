// The main window's side of the image list dock: the image-list command that
// opens and removes a project window's dock, the document windows' requests
// to it, and what the dock needs of the main window (ImageListHost).
#include "app/ZentrelQT.h"

#include "toolbox/ToolboxHost.h"
#include "widgets/Translate.h"
#include "dialogs/ImageListHost.h"
#include "dialogs/ImageManageWidget.h"
#include "docview/MDIChildWin.h"
#include "project/PanoramaBase.h"
#include "project/PanoramaProject.h"

#include <QAction>
#include <QApplication>
#include <QMessageBox>

namespace {

// A null view and a sub-window of another class both come back as null, so callers need one check.
// The window's project may still be missing and has to be tested separately.
MDIChildWin* documentWindow(ProjectWindowView* view)
{
    return view ? qobject_cast<MDIChildWin*>(view->subWindow()) : nullptr;
}

// Hands the dock's requests on to the main window, so the dock code needs just the ImageListHost
// interface. The main window is its QObject parent and deletes it; nobody else should.
class MainImageListHost : public QObject, public ImageListHost {
public:
    explicit MainImageListHost(ZentrelQT* mainWindow) : QObject(mainWindow), main(mainWindow) {}

    QAction* mainAction(const char* objectName) override
    {
        return main->findChild<QAction*>(QString::fromLatin1(objectName));
    }
    void refreshImageActions() override { main->on_menuInputImages_aboutToShow(); }
    MDIChildWin* activeProjectWindow() override { return documentWindow(main->activeProjectWindow()); }
    void openImageAlign(MDIChildWin* window, int image, int control) override
    {
        main->openImageAlign(window, image, control);
    }
    // The interface wants an int, so true becomes 1 and false 0.
    int discardWarning(kvl::PanoramaBase* panorama) override { return main->DiscardWarning(panorama) ? 1 : 0; }

private:
    ZentrelQT* main;
};

} // namespace

ImageListHost* ZentrelQT::imageListHost()
{
    // Made on first use and shared by the docks opened later, so it must not hold anything that
    // belongs to a single project window.
    if (!listHost) listHost = new MainImageListHost(this);
    return listHost;
}

void ZentrelQT::on_actionImgManage_triggered()
{
    MDIChildWin* window = documentWindow(activeProjectWindow());
    // An imported panorama or a visible toolbox blocks closing the dock as well as opening it,
    // because the test stands before the toggle.
    if (window && window->project && window->project->document && !window->project->document->importedPano() &&
        !toolboxVisible()) {
        // The window's own pointer is the toggle state: set means the dock exists and is removed,
        // null means a new one is opened.
        if (window->imgManager)
            ImageManageWidget::remove(window);
        else
            ImageManageWidget::open(window, imageListHost());
    }
    UpdateControls();
}

void ZentrelQT::on_actionImgManage2_triggered() { on_actionImgManage_triggered(); }

void ZentrelQT::on_actionImportImages2_triggered()
{
    if (QApplication::activeModalWidget()) return;
    on_actionImportImages_triggered();
}

// A dock that exists but is hidden counts as not visible. The select and update calls below test
// just the pointer, so they reach a hidden dock too.
bool ZentrelQT::imageListVisible(MDIChildWin* window)
{
    return window && window->imgManager && window->imgManager->isVisible();
}

void ZentrelQT::imageListSelect(MDIChildWin* window, const std::vector<int>& selected, int focus)
{
    if (!window || !window->imgManager) return;
    window->imgManager->selectImages(selected);
    window->imgManager->setFocus(focus);
}

void ZentrelQT::imageListUpdateItem(MDIChildWin* window, int group, int rank)
{
    if (window && window->imgManager) window->imgManager->updateImageItem(group, rank);
}

void ZentrelQT::imageListUpdateItems(MDIChildWin* window, bool selectedOnly)
{
    if (window && window->imgManager) window->imgManager->updateItems(selectedOnly);
}

void ZentrelQT::imageListRearrange(MDIChildWin* window)
{
    if (window && window->imgManager) window->imgManager->rearrangeItems();
}

void ZentrelQT::imageListClearSelection(MDIChildWin* window)
{
    if (window && window->imgManager) window->imgManager->selectImages({});
}

void ZentrelQT::imageListResetMinimumSize(MDIChildWin* window)
{
    // The dock and its inner widget each carry a minimum size, and Qt respects both, so they are
    // reset together.
    if (!window || !window->imgManager) return;
    window->imgManager->setMinimumSize(ImageManageWidget::kMinimumSize);
    window->imgManager->dockWidgetContents->setMinimumSize(ImageManageWidget::kMinimumSize);
}
