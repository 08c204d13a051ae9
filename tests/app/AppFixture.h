// Shared set-up of the application tests: one application object, the
// program's resources, a fresh settings folder per test (XDG_CONFIG_HOME and
// AppDataDir), and a stand-in project window whose control state a test sets
// directly, registered with the main window as the document window will be.
#pragma once

#include "app/PanoApplication.h"
#include "docview/ProjectWindowView.h"
#include "app/Startup.h"
#include "app/ZentrelQT.h"
#include "core/Config.h"
#include "core/HostInterface.h"
#include "core/PathUtils.h"
#include "dialogs/DialogDriver.h"
#include "docview/MDIChildWin.h"

#include <QChildEvent>
#include <QCoreApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScrollArea>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace apptest {

// A fresh per-test settings and data folder.
class Folders {
public:
    Folders()
    {
        dialogtest::application();
        static bool resources = (initZentrelResources(), true);
        (void)resources;
        qputenv("XDG_CONFIG_HOME", dir.path().toUtf8());
        // The system temporary folder of the program lies in here too.
        QDir().mkpath(dir.path() + QStringLiteral("/tmp"));
        qputenv("TMPDIR", (dir.path() + QStringLiteral("/tmp")).toUtf8());
        kvl::AppDataDir = kvl::fromQString(dir.path()) + L"/Zentrel3/";
        QDir().mkpath(dir.path() + QStringLiteral("/Zentrel3"));
        OwnFilesDir = kvl::fromQString(dir.path()) + L"/home/";
        kvl::globalConfig = kvl::_CONFIG();
    }
    ~Folders() { qunsetenv("TMPDIR"); }
    QString settingsPath() const { return dir.path() + QStringLiteral("/Zentrel3/Zentrel.INIq"); }
    QTemporaryDir dir;
};

// A project window whose state the test writes.
class FakeProjectWindow : public ProjectWindowView {
public:
    explicit FakeProjectWindow(QMdiArea* area, const QString& name = QStringLiteral("Neues Panorama 1"))
        : name(name)
    {
        auto* scroll = new QScrollArea;
        auto* content = new QWidget;
        content->resize(2000, 1500);
        scroll->setWidget(content);
        sub = area->addSubWindow(scroll);
        sub->setWindowTitle(name);
        area_ = scroll;
        state.document = true;
        state.stage = 1;
    }
    QMdiSubWindow* subWindow() override { return sub; }
    ProjectControlState controlState() override { return state; }
    QString documentName() override { return name; }
    QAbstractScrollArea* viewCanvas() override { return area_; }
    void updateTitle() override { ++titleUpdates; }
    void setViewPages(bool present) override { viewPages = present; }

    ProjectControlState state;
    QString name;
    QMdiSubWindow* sub = nullptr;
    QScrollArea* area_ = nullptr;
    int titleUpdates = 0;
    int viewPages = -1; // -1 never set
};

using FreeSpaceQuery = int64_t (*)(const std::wstring& folder);

// The program's main window as the app tests build it before its start-up:
// the program's host table, 1400 x 900, and free disk space that never runs
// out (the machine's own would decide the save questions). Returns the
// free-space query it replaced, for closeMainWindow.
inline FreeSpaceQuery buildMainWindow(std::unique_ptr<ZentrelQT>& main)
{
    main = std::make_unique<ZentrelQT>();
    zentrel::installHostTable(zentrel::programHooks());
    const FreeSpaceQuery saved = MDIChildWin::freeSpaceQuery;
    MDIChildWin::freeSpaceQuery = [](const std::wstring&) -> int64_t { return int64_t(1) << 40; };
    main->resize(1400, 900);
    return saved;
}

// Ends what buildMainWindow began: the window, the free-space query, the host table.
inline void closeMainWindow(std::unique_ptr<ZentrelQT>& main, FreeSpaceQuery savedFreeSpace)
{
    main.reset();
    MDIChildWin::freeSpaceQuery = savedFreeSpace;
    kvl::resetPanoInterface();
}

// Shows a freshly built main window and runs the start-up as the program
// does when its command line opened nothing, without the update check and
// the project-type dialog; answers the window of start-up.
inline MDIChildWin* startMainWindow(ZentrelQT& main)
{
    kvl::globalConfig.autoUpdateCheck = false;
    kvl::globalConfig.showProjectDialog = false;
    main.show();
    QChildEvent event(QEvent::Type(kStartupEvent), nullptr);
    QCoreApplication::sendEvent(&main, &event);
    QCoreApplication::processEvents();
    return dynamic_cast<MDIChildWin*>(main.activeProjectWindow());
}

} // namespace apptest
