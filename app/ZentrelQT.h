// The main window: the MDI area of project windows, the menus and tool bars
// with the task and view boxes, the control state of every command
// (UpdateControls, the one place that computes it), the settings load and
// store, the temporary folder and the first-instance marker. One instance,
// built by the entry point and reachable as ZentrelQT::current. GUI thread
// only; failures are shown in message boxes by the commands themselves.
#pragma once

#include "docview/ProjectWindowView.h"
#include "docview/DocumentHost.h"
#include "docview/PanoPreviewThumb.h"
#include "widgets/SettingsFile.h"

#include <QCursor>
#include <QEvent>
#include <QMainWindow>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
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
class ImageListHost;
class MDIChildWin;
class EditorEntries;
class StitchPresets;
namespace kvl {
class DesktopLauncher;
class PanoramaBase;
namespace singlerow {
class PanoramaSingleRow;
}
}
namespace Ui {
class ZentrelQTClass;
}

// The six texts of the layered and multi-file save dialogs, translated
// again once the translators are installed.
extern std::wstring strpmain18, strpmain19, strpmain20, strpmain21, strpmain22, strpmain23;

// Set while updateViewToolbar moves the slider, so that its change handler
// can tell the program's own change from the user's.
extern bool lockViewSlider;

class ProjectTypeDialog;
// The project-type dialog while it runs; null otherwise.
extern ProjectTypeDialog* projTypeDialog;

// Posted by the main window to itself to load a project the system asked
// to open (the path of a project file).
class LoadProjectEvent : public QEvent {
public:
    static constexpr QEvent::Type kType = QEvent::Type(1753);
    explicit LoadProjectEvent(const std::wstring& path) : QEvent(kType), path(path) {}
    std::wstring path;
};

class ZentrelQT : public QMainWindow, public DocumentHost {
    Q_OBJECT

public:
    // Events the main window receives besides those of MainWindowEvents.h
    // and PanoApplication.h: the project-type dialog again after a failed
    // request from it (a QChildEvent), the command line's start (a
    // QChildEvent) and the load of a file the system asked to open.
    static constexpr int kShowProjectTypeEvent = 1712;
    static constexpr int kCommandLineStartEvent = 1714;
    static constexpr int kLoadProjectEvent = 1753;

    explicit ZentrelQT(QWidget* parent = nullptr, Qt::WindowFlags flags = {});
    ~ZentrelQT() override;

    static ZentrelQT* current;

    // The stored geometry fitted to the screens.
    static void mainWindowPositionFromInI(int& left, int& top, int& width, int& height, bool& maximised,
                                          int& screen);
    // The load in the constructor's three stages and the store of closing.
    static void loadSettingsUntilTemp();
    static void loadSettingsStitch();
    static void loadSettingsRest();
    void storeSettings();
    // Set once the window has been shown, cleared for a batch run's window
    // that nobody saw: such a window has no place of its own to store.
    bool ownPlace = false;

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
    // Shows the main tool bar's captions for the project's step; where the
    // bar is too narrow for all of them, the rarer commands show icons only.
    void setMainToolTexts(bool document, bool busy, int stage);
    // What the main tool bar's captions were last set for; a resize sets
    // them again for the new width.
    struct ToolTextState {
        bool document = false, busy = false;
        int stage = 0;
    } toolTexts;
    QMenu* savePopup = nullptr;
    QWidget* overviewThumb = nullptr; // the overview thumbnail of the thumbnail tool bar
    // What the overview thumbnails reach of this window, and the pop-up.
    OverviewHost overviewHost;
    PopupOverviewDialog* PopupOverview = nullptr;
    // Builds the overview thumbnail and its pop-up.
    void buildOverview();
    // Refreshes the overview on the view-changed (1710) and images-changed
    // (1711) events.
    void refreshOverview(bool viewOnly);

    void updateStyle();
    void updateViewToolbar(bool thumbnails);
    static void setTBTextVisible(QAction* action, bool visible);
    static bool PrinterExists();

    // --- control state ---
    void UpdateControls() override;
    void DisableAll();
    void EnableAll();
    ProjectWindowView* lastActiveWindow = nullptr;

    // --- projects (new, open, load, save, import) ---
    // Creates, shows and counts one project window titled title.
    MDIChildWin* createMDIChild(const std::wstring& title, int kind);
    void openProject(bool fromTypeDialog);
    bool saveProject(MDIChildWin* window) override;
    bool saveProjectAs(MDIChildWin* window);
    // Writes the window's project to path; false after telling the user.
    bool saveProjectTo(MDIChildWin* window, const std::wstring& path);
    static std::wstring SuggestNameFromSource(kvl::PanoramaBase& panorama);
    // The notice that not every file format can hold the panorama, unless switched off (ZentrelQTRender.cpp).
    static void FormatLimitMessage();
    // Whether a layered Photoshop file (photoshop) or a multipage TIFF of the
    // panorama stays within 2 GB; false after telling the user it may not.
    bool checkPSD_TIFF_Limit(kvl::PanoramaBase* panorama, bool photoshop);
    // Loads the files into the active project, sorted by full path; false
    // when there was nothing to load into or not every file loaded.
    bool importImageFiles(std::vector<std::wstring> files);
    // Zooms a window whose images just loaded as the settings ask.
    void zoomAfterImport(MDIChildWin* window);
    // The import of one finished panorama into the active, empty project.
    void importPanoImage(bool fromTypeDialog);
    // Loads file as the window's imported panorama and sets it up from its
    // XMP properties or through the import dialog; false when nothing loaded.
    bool importPanoramaFile(MDIChildWin* window, const std::wstring& file, bool fromTypeDialog);
    // After the import: on to cropping and rendering, or to straightening.
    void continueImportedPanorama(bool straighten);
    // The window that holds the project saved in the file at path, if any.
    MDIChildWin* windowOfProjectFile(const std::wstring& path) const;
    void showSubWindow(QMdiSubWindow* sub);
    // The message of a failed project load; empty when it has none.
    static QString loadFailureMessage(int result, const std::wstring& path, const wchar_t* loaderText);
    // The program folder with a trailing "/".
    static std::wstring programFolder();

    // --- DocumentHost ---
    void loadProject(const std::wstring& path, bool fromTypeDialog) override;
    // Opens the image alignment at an image (-1: the overlap at the view's
    // left edge) with the focus on one of its values (ZentrelQTEditMenu.cpp).
    void openImageAlign(MDIChildWin* window, int image, int control) override;
    int documentCount() const override { return newProjectCount; }
    bool quitting() const override { return closingAll; }
    QObject* eventReceiver() override { return this; }
    QComboBox* zoomBox() override { return viewBox; }
    QMenu* menuInputImages() override;
    bool toolboxVisible() override;
    void toolboxEndForSave() override;
    void toolboxCancel() override;
    void toolboxClearPage() override;
    void toolboxShowStep(int mode, int action) override;
    void toolboxHide() override;
    // The details step's keys, handed to the tool box's details page.
    void tileMoveClick(int direction) override;
    void tileNext() override;
    void tilePrevious() override;
    void tileReset() override;
    void deleteHotspot() override;
    kvl::HotspotPanelLink* hotspotPanel() override { return hotspotLink; }
    // The image list dock of a window (ZentrelQTImageList.cpp).
    bool imageListVisible(MDIChildWin* window) override;
    void imageListSelect(MDIChildWin* window, const std::vector<int>& selected, int focus) override;
    void imageListUpdateItem(MDIChildWin* window, int group, int rank) override;
    void imageListUpdateItems(MDIChildWin* window, bool selectedOnly) override;
    void imageListRearrange(MDIChildWin* window) override;
    void imageListClearSelection(MDIChildWin* window) override;
    void imageListResetMinimumSize(MDIChildWin* window) override;
    // What the image list dock needs of the main window.
    ImageListHost* imageListHost();
    // The focal panel's part in the stitch commands; null until it exists.
    StitchPresets* stitchPresets = nullptr;
    void windowDestroyed(MDIChildWin* window) override;
    bool mayCloseNow(MDIChildWin* window) override;
    // The window whose project is being stitched, null otherwise; and the
    // window (a project window or this one) that asked to close during that
    // stitch and closes once the cancelled stitch has ended.
    QPointer<MDIChildWin> stitchingWindow;
    QPointer<QWidget> closeAfterStitch;
    // A close request while a stitch runs: true when target may close now
    // (no stitch runs); otherwise the stitch's own Cancel question decides,
    // and on Yes the stitch is cancelled and target closes after it.
    bool closeDuringStitch(QWidget* target);

    // --- questions shared by the commands (ZentrelQTQuestions.cpp) ---
    // true when the user declined to discard the rendered panorama.
    bool DiscardWarning(kvl::PanoramaBase* panorama);
    // true when the stitch may go on: the photos share a focal length, or
    // the user accepted that they do not.
    bool EqualFocalLengthCheck(MDIChildWin* window);

    // --- editing and view (ZentrelQTEditMenu.cpp, ZentrelQTView.cpp) ---
    void showLocationDlg(QWidget* parent);
    void showPrefsDlg(bool tempPage);
    // The image commands' common ending after photos changed: scroll bars,
    // title, view and overview thumbnails.
    void imageRefresh(MDIChildWin* window);
    // The panorama-information entry's properties command; connected by
    // the constructor, not a slot, as no action carries its name.
    void on_actionImageProperties2_triggered();
    // How the file manager is reached; the system's unless a test set one.
    kvl::DesktopLauncher* desktopLauncher = nullptr;
    // The editors other parts of the program open (mask editor, update
    // check); null until they exist, and the command says so.
    EditorEntries* editorEntries = nullptr;
    // Joins the tool box's hotspot panel to the windows' hotspot tools.
    kvl::HotspotPanelLink* hotspotLink = nullptr;

public slots:
    void onNewProject() override;
    void on_actionOpenProject_triggered();
    void on_actionSaveProject_triggered();
    void on_actionSaveProjectAs_triggered();
    void on_actionCloseProject_triggered();
    void on_actionImportImages_triggered();
    void on_actionImportPanoImage_triggered();
    void on_actionPrintPanorama_triggered();
    // The output commands (ZentrelQTOutput.cpp).
    void on_actionSaveAsImage_triggered();
    void on_actionSaveAsFlash_triggered();
    void on_actionSaveAsScreensaver_triggered();
    void on_actionVistrumUpload_triggered();
    void on_action_exportPSDLayers_triggered();
    void on_actionExportTIFFSeries_triggered();
    void on_actionExportMultipageTIFF_triggered();
    void savePopup_aboutToShow();
    void effect_triggered();
    void on_menuFile_aboutToShow();
    void on_menuInputImages_aboutToShow();
    void on_menuPanorama_aboutToShow();
    void on_menuView_aboutToShow();
    void on_menuWindow_aboutToShow();
    void on_actionAbout_triggered();
    void on_actionPreferences_triggered();
    void on_actionPanoProps_triggered();
    void on_actionImageProperties_triggered();
    void on_actionQuit_triggered();
    void on_actionImgManage_triggered();
    void on_actionImgManage2_triggered();
    // The image list dock's "Hinzufügen": the image import.
    void on_actionImportImages2_triggered();
    // The stitch commands (ZentrelQTStitch.cpp).
    void on_actionStitchPartial_triggered();
    void on_actionStitch360_triggered();
    void stitchTBAction_triggered();
    void stitchPopup_aboutToShow();
    // The presets of camera, focal length and horizon (edit mode 2).
    void on_actionPresets_triggered();
    void on_actionRender_triggered(); // the finishing step with the render panel (ZentrelQTRender.cpp)
    // The image menu (ZentrelQTImageMenu.cpp).
    void on_actionImgSelectAll_triggered();
    void on_actionDeselectAll_triggered();
    void on_actionReverseOrder_triggered();
    void on_actionRotate90_triggered();
    void on_actionRotate180_triggered();
    void on_actionRotate270_triggered();
    void on_actionImageCrop_triggered();
    void on_actionOpenContainingFolder_triggered();
    void on_actionRestoreOriginals_triggered();
    void on_actionRemoveSelectedImages_triggered();
    void on_actionMoveRight_triggered();
    void on_actionMoveLeft_triggered();
    void on_actionReplaceImages_triggered();
    void on_actionRotateArb_triggered();
    void on_actionInputImageMask_triggered();
    void on_actionEditMask_triggered();
    // Panorama editing (ZentrelQTEditMenu.cpp).
    void on_actionEditFocal_triggered();
    void on_actionEditKeyPoints_triggered();
    void on_actionEditImgAlignment_triggered();
    void on_actionEditDetails_triggered();
    void on_actionEditBlendings_triggered();
    void on_actionEditExposure_triggered();
    void on_actionEditMRHorizon_triggered();
    void on_actionInsertGraphics_triggered();
    void on_actionHotspots_triggered();
    void on_actionScalePano_triggered();
    void on_actionPerspectiveProjection_triggered();
    void on_actionResetPano_triggered();
    void on_actionGeotag_triggered();
    // View, window and help (ZentrelQTView.cpp).
    void on_actionZoomIn_triggered();
    void on_actionZoomOut_triggered();
    void on_actionZoomOriginal_triggered();
    void on_actionOverview_triggered();
    void on_actionShowImgNumbers_triggered();
    void on_actionShowHotspots_triggered();
    void on_actionShowGrid_triggered();
    void on_actionWAWhite_triggered();
    void on_actionWADarkGray_triggered();
    void on_actionWABlack_triggered();
    void setWorkingAreaColor(int profile);
    void on_actionDesignLight_triggered() {}
    void on_actionDesignDark_triggered() {}
    void on_actionOpenManual_changed() {}
    void on_actionOpenManual_triggered();
    void on_actionOpenViewerDocu_triggered();
    void on_actionCheckForUpdates_triggered();
    void on_windowCascadeAction_triggered();
    void on_windowTileAction_triggered();
    void on_windowMinimizeAction_triggered();
    void on_menuBearbeiten_aboutToShow();
    void modeIndexChanged(int index);
    void viewBoxIndexChanged(int index);
    void viewSliderValueChanged(int value);
    void childWinActivated(QMdiSubWindow* window);
    void setActiveSubWindow(QWidget* window);

protected:
    void closeEvent(QCloseEvent* event) override;
    void customEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void firstShow();
    void startupUpdateCheck();
    void showProjectTypeDialog();
    void setActiveKind(int index);

    void assembleFrame();
    void buildTaskBox();
    void buildViewWidgets();
    void insertPopupButton(QAction* action, QAction* before);
    void clearLeftoverImages();
    void setupStreamManager();
    // Caps the stream images' budget at the settings' Images/MemoryBudgetMB.
    void applyMemoryBudget();
    void disableActionsWithoutCommand();
    void stitchRow(bool closedRow);
    // A stitch stopped because the photos do not run left to right: the
    // user reverses the row, stitches it as given, or stops. True when the
    // stitch is to run again.
    enum class RowOrderChoice { reverse, asGiven, stop };
    RowOrderChoice askAboutRowOrder(kvl::singlerow::PanoramaSingleRow& row);
    bool followRowOrder(kvl::singlerow::PanoramaSingleRow& row);
    void nameAfterFailedLoad(MDIChildWin* window);
    // Connects the filter menu's entries to effect_triggered.
    void connectFilterActions();
    // Before an editor opens: ends an open tool-box mode; false when the
    // user keeps the rendered panorama.
    bool prepareEditor(MDIChildWin* window);
    void enterEditorMode(MDIChildWin* window, int mode, int argument);
    void editAtOverlap(int mode);
    void zoomStep(bool in);
    void tickWorkingArea(int profile);

    Ui::ZentrelQTClass* ui = nullptr;
    std::vector<ProjectWindowView*> projectWindows;
    ToolboxHost* toolbox = nullptr;
    ProjectWindowOpener* windowOpener = nullptr;
    std::unique_ptr<ProjectWindowOpener> ownOpener; // the command line's way to the windows
    ImageListHost* listHost = nullptr; // owned
    bool noUpdate = false;
};
