// Showing a file in the desktop's file manager: the file manager that owns
// the session bus name org.freedesktop.FileManager1 is asked to show the
// file selected (ShowItems with the file's URI); when none answers, the
// file's folder is opened with xdg-open. The path reaches both only as an
// argument, never as script or shell text. The main window's "show in file
// manager" command uses it; tests put a recording launcher in place of the
// system one. GUI thread; nothing is reported, the result only says whether
// something was started.
#pragma once

#include <QString>
#include <QStringList>

#include <string>

namespace kvl {

// The two ways to reach the desktop, separate so that a test can record them.
class DesktopLauncher {
public:
    virtual ~DesktopLauncher() = default;
    // Calls ShowItems(uris, startupId) of the file manager on the session
    // bus; true when a file manager answered without an error.
    virtual bool showItems(const QStringList& uris, const QString& startupId) = 0;
    // Starts program with arguments, detached; false when it did not start.
    virtual bool startDetached(const QString& program, const QStringList& arguments) = 0;
};

// The launcher of this desktop: the session bus and QProcess.
DesktopLauncher& systemDesktopLauncher();

// Shows the file selected in the file manager, or its folder when no file
// manager answers; false when the path is empty or neither could start.
bool showInFileManager(const std::wstring& path, DesktopLauncher& launcher);

} // namespace kvl
