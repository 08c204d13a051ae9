// A main window for document-window tests: records what the window asks of
// it, answers saves and the quit state as the test sets them, and receives
// the overview events.
#pragma once

#include "docview/DocumentHost.h"
#include "docview/MDIChildWin.h"
#include "../dialogs/DialogDriver.h"

#include <QComboBox>
#include <QEvent>
#include <QObject>

#include <string>
#include <vector>

// Receives what the document window sends to its host's event receiver and counts the two overview
// events by type.
class EventCounter : public QObject {
public:
    int viewChanged = 0; // 1710
    int overview = 0;    // 1711
    bool event(QEvent* e) override
    {
        if (e->type() == MDIChildWin::kViewChangedEvent) ++viewChanged;
        if (e->type() == MDIChildWin::kOverviewEvent) ++overview;
        // Counting does not consume the event; the base class still gets it, along with the
        // ordinary object events it has to handle.
        return QObject::event(e);
    }
};

// The tests set the public answer fields and read the counters and logs directly. Calls that these
// tests have no use for do nothing or return a fixed value.
class FakeDocumentHost : public DocumentHost {
    // The widgets below need the application first.
    bool applicationReady = (dialogtest::application(), true);

public:
    // Fills 21 entries, so indexes 0 to 20 are valid for a window that selects a zoom step.
    FakeDocumentHost()
    {
        for (int i = 0; i <= 20; ++i) zoom.addItem(QString::number(i));
    }
    void UpdateControls() override { ++updates; }
    // The attempt is counted before the answer is given, so a refused save shows up as well.
    bool saveProject(MDIChildWin*) override
    {
        ++saves;
        return saveSucceeds;
    }
    void onNewProject() override { ++newProjects; }
    void loadProject(const std::wstring& path, bool quiet) override
    {
        loadedProjects.push_back(path);
        loadQuiet = quiet;
    }
    void openImageAlign(MDIChildWin*, int overlap, int) override { alignOpened = overlap; }
    int documentCount() const override { return documents; }
    bool quitting() const override { return quit; }
    QObject* eventReceiver() override { return &events; }
    QComboBox* zoomBox() override { return &zoom; }
    QMenu* menuInputImages() override { return nullptr; }
    bool toolboxVisible() override { return toolbox; }
    void toolboxEndForSave() override { steps.push_back("ready-or-ok"); }
    void toolboxCancel() override { steps.push_back("cancel"); }
    void toolboxClearPage() override { pages.push_back("none"); }
    // The text is compared literally by the tests: mode 5 with action 2 logs "show 5 2". It also
    // marks the tool box as visible, so later toolboxVisible() calls agree with the log;
    // toolboxHide() undoes that.
    void toolboxShowStep(int mode, int action) override
    {
        pages.push_back("show " + std::to_string(mode) + " " + std::to_string(action));
        toolbox = true;
    }
    void toolboxHide() override
    {
        pages.push_back("hide");
        toolbox = false;
    }
    void tileMoveClick(int d) override { keys.push_back("move" + std::to_string(d)); }
    void tileNext() override { keys.push_back("next"); }
    void tilePrevious() override { keys.push_back("previous"); }
    void tileReset() override { keys.push_back("reset"); }
    void deleteHotspot() override { keys.push_back("delete"); }
    bool imageListVisible(MDIChildWin*) override { return false; }
    void imageListSelect(MDIChildWin*, const std::vector<int>&, int) override {}
    void imageListUpdateItem(MDIChildWin*, int, int) override {}
    void imageListUpdateItems(MDIChildWin*, bool) override {}
    void imageListRearrange(MDIChildWin*) override {}
    void imageListClearSelection(MDIChildWin*) override {}
    void imageListResetMinimumSize(MDIChildWin*) override {}
    kvl::HotspotPanelLink* hotspotPanel() override { return panel; }

    // alignOpened stays at -1 until openImageAlign is called, which tells overlap 0 from no call.
    int updates = 0, saves = 0, newProjects = 0, documents = 1, alignOpened = -1;
    // loadQuiet starts true, so a load that is not quiet is noticeable.
    bool saveSucceeds = true, quit = false, toolbox = false, loadQuiet = true;
    std::vector<std::wstring> loadedProjects;
    std::vector<std::string> steps, keys, pages;
    EventCounter events;
    // Handed out by address, like the event counter, so the host has to outlive the windows that
    // use it.
    QComboBox zoom;
    // Supplied by a test that needs one and not deleted here; null means the host has no panel.
    kvl::HotspotPanelLink* panel = nullptr;
};
