/*
 * Answers the tool box by forwarding its requests to the main window, the progress display and the
 * screen scaling. It holds only a reference to the main window, which must therefore outlive it.
 */
#include "app/MainToolboxHost.h"

#include "widgets/DpiScale.h"
#include "app/ZentrelQT.h"
#include "dialogs/Progress.h"
#include "docview/MDIChildWin.h"
#include "docview/MyMDIArea.h"

#include <QAction>

MainToolboxHost::MainToolboxHost(ZentrelQT& window) : main(window) {}

MainToolboxHost::~MainToolboxHost() = default;

MDIChildWin* MainToolboxHost::activeWindow()
{
    auto* area = static_cast<MyMDIArea*>(main.mdiArea);
    // Null when no document is active or the active subwindow is of another class. The cast of
    // mdiArea above is unchecked, so the main window must really use a MyMDIArea there.
    return area ? qobject_cast<MDIChildWin*>(area->activeSubWindow()) : nullptr;
}

QWidget* MainToolboxHost::mainWindow() { return &main; }
void MainToolboxHost::disableAll() { main.DisableAll(); }
void MainToolboxHost::enableAll() { main.EnableAll(); }
void MainToolboxHost::updateControls() { main.UpdateControls(); }
void MainToolboxHost::showBusy() { Progress::Show(0); }
void MainToolboxHost::closeBusy() { Progress::Close(); }
void MainToolboxHost::scaleForScreen(QWidget* widget) { dpiScale(widget, false); }
void MainToolboxHost::stitchPartial() { main.on_actionStitchPartial_triggered(); }

void MainToolboxHost::renderPanorama()
{
    // The render command is the main window's action; triggering it runs
    // exactly what the menu entry runs.
    if (QAction* render = main.findChild<QAction*>(QStringLiteral("actionRender"))) render->trigger();
}

void MainToolboxHost::formatLimitNotice() { ZentrelQT::FormatLimitMessage(); }

std::wstring MainToolboxHost::nameFromSource(kvl::PanoramaBase& panorama)
{
    return ZentrelQT::SuggestNameFromSource(panorama);
}
