/*
 * Keeps one table of function pointers for the whole process and wraps its use, so that a dialog
 * can call the wrappers without checking whether the shell has filled the table. A wrapper whose
 * pointer is unset, or whose widget is null, does nothing.
 */
#include "dialogs/DialogShellServices.h"

#include <QtGlobal>
#include <QDir>

namespace {

DialogShellServices installed;

} // namespace

void installDialogShellServices(const DialogShellServices& services) { installed = services; }

const DialogShellServices& dialogShellServices() { return installed; }

std::vector<std::string> missingDialogShellServices()
{
    std::vector<std::string> names;
    if (!installed.dpiScale) names.push_back("dpiScale");
    if (!installed.setIconAtNx) names.push_back("setIconAtNx");
    if (!installed.addDropShadow) names.push_back("addDropShadow");
    if (!installed.mainWindowPositionFromInI) names.push_back("mainWindowPositionFromInI");
    return names;
}

void shellDpiScale(QWidget* widget)
{
    if (installed.dpiScale && widget)
        installed.dpiScale(widget, false);
}

void shellSetIcon(QAbstractButton* button, const QString& path)
{
    // An invalid size lets the icon take the picture's own size.
    if (installed.setIconAtNx && button)
        installed.setIconAtNx(button, path, 1.0, QSize(), QIcon::Normal, QIcon::Off);
}

void shellAddDropShadow(QLabel* label)
{
    if (installed.addDropShadow && label)
        installed.addDropShadow(label);
}

int shellMainWindowScreen()
{
    if (!installed.mainWindowPositionFromInI)
        return -1;
    int left = 0, top = 0, width = 0, height = 0, screen = 0;
    bool maximised = false;
    // The service fills in six values, of which only the screen is passed on; screen stays 0 if
    // the service leaves it alone.
    installed.mainWindowPositionFromInI(left, top, width, height, maximised, screen);
    return screen;
}

void initDialogResources()
{
    // The static initialiser runs the registration once, however many dialogs call this.
    static const bool done = [] {
        Q_INIT_RESOURCE(dialogs);
        return true;
    }();
    (void)done;
}
