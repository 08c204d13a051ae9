// What the dialogs of this folder take from the application shell: scaling a
// freshly built widget tree for the display, button icons with their
// high-resolution variants, the drop shadow of text over pictures, and the
// screen the main window was last placed on. The shell installs them once at
// start-up (GUI thread). Until it has, a dialog leaves that effect out (no
// scaling, the form's own icons, no shadow, screen 0) rather than imitate it;
// missingDialogShellServices names what is still unset, so that the shell's
// start-up test can require none.
#pragma once

#include <QIcon>
#include <QSize>
#include <QString>

#include <string>
#include <vector>

class QAbstractButton;
class QLabel;
class QWidget;

struct DialogShellServices {
    // Adapts a widget tree to the interface factor; withPosition also moves it.
    void (*dpiScale)(QWidget* widget, bool withPosition) = nullptr;
    // Gives the button the icon at path (and its "@2x" variant).
    void (*setIconAtNx)(QAbstractButton* button, const QString& path, double factor, const QSize& size,
                        QIcon::Mode mode, QIcon::State state) = nullptr;
    void (*addDropShadow)(QLabel* label) = nullptr;
    // The saved main-window geometry: left, top, width, height, maximised,
    // and the index of the screen that holds its centre.
    void (*mainWindowPositionFromInI)(int& left, int& top, int& width, int& height, bool& maximised,
                                      int& screen) = nullptr;
};

// Replaces the installed services as a whole.
void installDialogShellServices(const DialogShellServices& services);
const DialogShellServices& dialogShellServices();
// The names of the services still unset ("dpiScale", ...).
std::vector<std::string> missingDialogShellServices();

// The calls the dialogs make; each leaves its effect out while unset.
void shellDpiScale(QWidget* widget);
void shellSetIcon(QAbstractButton* button, const QString& path);
void shellAddDropShadow(QLabel* label);
// The index of the main window's screen as saved, -1 when unknown.
int shellMainWindowScreen();

// Registers the pictures of this folder's forms (the resource file of a
// static library is not linked in unless someone asks for it).
void initDialogResources();
