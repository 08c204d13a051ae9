// The main window: the MDI area of project windows, the menus and tool bars
// with the task and view boxes, the control state of every command
// (UpdateControls, the one place that computes it), the settings load and
// store, the temporary folder and the first-instance marker. One instance,
// built by the entry point and reachable as ZentrelQT::current. GUI thread
// only; failures are shown in message boxes by the commands themselves.
#pragma once

#include "app/ProjectWindowView.h"

#include <QCursor>
#include <QMainWindow>
#include <QString>

#include <functional>
#include <string>
#include <vector>

class PanoImportView;
class ProjectWindowOpener;
class QAction;
class QComboBox;
class QLabel;
class QMdiArea;
class QMdiSubWindow;
class QMenu;
class QSharedMemory;
class QSignalMapper;
class QSlider;
class ToolboxHost;
namespace Ui {
class ZentrelQTClass;
}

// The six texts of the layered and multi-file save dialogs, translated
// again once the translators are installed.
extern std::wstring strpmain18, strpmain19, strpmain20, strpmain21, strpmain22, strpmain23;

// Set while updateViewToolbar moves the slider, so that its change handler
// can tell the program's own change from the user's.
extern bool lockViewSlider;

class ZentrelQT : public QMainWindow {
    Q_OBJECT

public:
    explicit ZentrelQT(QWidget* parent = nullptr, Qt::WindowFlags flags = {});
    ~ZentrelQT() override;

    static ZentrelQT* current;

    // --- settings file (static: they never touch the window) ---
    static int iniReadInteger(const std::wstring& section, const std::wstring& key, int def,
                              const std::wstring& file);
    static bool iniReadBool(const std::wstring& section, const std::wstring& key, bool def,
                            const std::wstring& file);
    static double iniReadFloat(const std::wstring& section, const std::wstring& key, double def,
                               const std::wstring& file);
    static std::wstring iniReadString(const std::wstring& section, const std::wstring& key,
                                      const std::wstring& def, const std::wstring& file);
    static void iniWriteInteger(const std::wstring& section, const std::wstring& key, int value,
                                const std::wstring& file);
    static void iniWriteBool(const std::wstring& section, const std::wstring& key, bool value,
                             const std::wstring& file);
    static void iniWriteFloat(const std::wstring& section, const std::wstring& key, double value,
                              const std::wstring& file);
    static void iniWriteString(const std::wstring& section, const std::wstring& key,
                               const std::wstring& value, const std::wstring& file);
    // The settings path without the final "q".
    static std::wstring settingsFile();
    // The stored geometry fitted to the screens.
    static void mainWindowPositionFromInI(int& left, int& top, int& width, int& height, bool& maximised,
                                          int& screen);
    // The load in the constructor's three stages and the store of closing.
    static void loadSettingsUntilTemp();
    static void loadSettingsStitch();
    static void loadSettingsRest();
    void storeSettings();

    // Prepares tempPath; true when it names an existing folder. Sets *fell
    // to 1 when the configured place failed and the system folder was used.
    static bool UpdateTempDir(int* fell);
    // The per-user system temporary folder (mode 0700) with "/".
    static std::wstring systemTempFolder();

    // --- project windows ---
    QMdiArea* mdiArea = nullptr;
    QSignalMapper* windowMapper = nullptr;
    PanoImportView* panoImportDialog = nullptr;
    bool startupPending = true;
    int newProjectCount = 0;
    bool closingAll = false;
    void addProjectWindow(ProjectWindowView* window);
    void removeProjectWindow(ProjectWindowView* window);
    ProjectWindowView* projectWindowOf(QMdiSubWindow* sub) const;
    // The window the commands act on (current sub-window, else the last
    // activated one unless another top-level window is active).
    ProjectWindowView* activeProjectWindow();
    void setToolbox(ToolboxHost* host) { toolbox = host; }
    ToolboxHost* toolboxHost() const { return toolbox; }
    // How the command line opens project windows; null until the document
    // window offers it.
    void setProjectWindowOpener(ProjectWindowOpener* opener) { windowOpener = opener; }
    ProjectWindowOpener* projectWindowOpener() const { return windowOpener; }
    void alternativePath(const wchar_t* path, wchar_t* buffer);

    QCursor cursorRotate, cursorLeft, cursorRight, cursorUp, cursorDown, cursorLeftUp, cursorRightUp,
        cursorLeftDown, cursorRightDown;
    QSharedMemory* instanceMarker = nullptr;
    bool firstInstance = false;
    // False when neither the configured nor the system temporary folder
    // could be prepared; the entry point then stops with a message.
    bool tempFolderUsable = true;
    // Closes the shared progress dialog when the window closes; set by the
    // start-up wiring to the progress facade's close.
    std::function<void()> closeProgress;
    // Whether the shared progress dialog is shown; set by the same wiring.
    std::function<bool()> progressShown;

    // --- frame ---
    QComboBox* taskBox = nullptr;
    QLabel* taskLabel = nullptr;
    QComboBox* viewBox = nullptr;
    QLabel* viewLabel = nullptr;
    QSlider* viewSlider = nullptr;
    QAction* viewBoxAction = nullptr;
    QAction* viewSliderAction = nullptr;
    QAction* imagesTBAction = nullptr;
    QAction* stitchTBAction = nullptr;
    QMenu* stitchPopup = nullptr;
    QAction* saveTBAction = nullptr;
    QMenu* savePopup = nullptr;
    QWidget* overviewThumb = nullptr; // the overview thumbnail, once the document window offers one

    void updateStyle();
    void updateViewToolbar(bool thumbnails);
    static void setTBTextVisible(QAction* action, bool visible);
    static bool PrinterExists();

    // --- control state ---
    void UpdateControls();
    void DisableAll();
    void EnableAll();
    ProjectWindowView* lastActiveWindow = nullptr;

public slots:
    void on_menuFile_aboutToShow();
    void on_menuInputImages_aboutToShow();
    void on_menuPanorama_aboutToShow();
    void on_menuView_aboutToShow();
    void on_menuWindow_aboutToShow();
    void on_actionAbout_triggered();
    void on_actionPreferences_triggered();
    void on_actionQuit_triggered();
    void modeIndexChanged(int index);
    void viewBoxIndexChanged(int index);
    void viewSliderValueChanged(int value);
    void childWinActivated(QMdiSubWindow* window);
    void setActiveSubWindow(QWidget* window);

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void assembleFrame();
    void buildTaskBox();
    void buildViewWidgets();
    void insertPopupButton(QAction* action, QAction* before);
    void clearLeftoverImages();
    void setupStreamManager();
    void setMainToolTexts(bool document, bool busy, int stage);
    void disableActionsWithoutCommand();

    Ui::ZentrelQTClass* ui = nullptr;
    std::vector<ProjectWindowView*> projectWindows;
    ToolboxHost* toolbox = nullptr;
    ProjectWindowOpener* windowOpener = nullptr;
    bool noUpdate = false;
};
