// The one place where the program wires the hooks that later parts of the
// user interface fill, and the services the dialogs take from the shell. A
// hook left empty here keeps the engine's headless behaviour (see
// unfilledHooks).
#include "app/CmdLineProcessor.h"
#include "app/DpiScale.h"
#include "app/Startup.h"
#include "app/ZentrelQT.h"
#include "dialogs/DialogShellServices.h"
#include "dialogs/Progress.h"
#include "dialogs/SplashDialog.h"
#include "docview/PanoPreviewThumb.h"

namespace zentrel {

namespace {

QWidget* makeSplashDialog(ZentrelQT& main)
{
    return new SplashDialog(&main);
}

bool progressWindowShown()
{
    return Progress::open;
}

} // namespace

ProgramHooks programHooks()
{
    DialogShellServices services;
    services.dpiScale = &dpiScale;
    services.setIconAtNx = &setIconAtNx;
    services.mainWindowPositionFromInI = &ZentrelQT::mainWindowPositionFromInI;
    services.addDropShadow = &addDropShadow;
    installDialogShellServices(services);

    ProgramHooks hooks;
    hooks.processCommandLine = &::processCommandLine;
    hooks.makeSplash = &makeSplashDialog;
    hooks.fillProgressSlots = &installProgressSlots;
    hooks.closeProgress = &Progress::Close;
    hooks.progressShown = &progressWindowShown;
    return hooks;
}

} // namespace zentrel
