// ToolboxDialog: the one floating tool window of the editor. It shows the
// panel of the current editing step with a banner of help text, a title that
// names the step and a button bar: OK and Cancel (Load and Save for the lens
// step) for the steps that configure something, Ready, Reset, previous, next
// and collapse for the editing steps. The document window drives it through
// SetMode and show; the engine reaches it through the main window's host
// entries (mainWindowSide). While it is visible the main window's menus and
// tool bars are off. Everything it edits it finds through its
// ToolboxWindowHost on every call; without an active document window its
// operations do nothing, except OK, which ends the step of the window the
// tool box was shown for, or says why it cannot. GUI thread only.
#pragma once

#include "toolbox/ToolboxHost.h"
#include "project/EditBackup.h"
#include "project/PanoramaBase.h"
#include "toolbox/LensGroup.h"

#include <QDialog>
#include <QPointer>

#include "ui_ToolboxDialog.h"

class MDIChildWin;
class MultiRowArrangement;
class QPushButton;
class ToolboxAlign;
class ToolboxAlignMr;
class ToolboxBase;
class ToolboxBlend;
class ToolboxFocal;
class ToolboxRender;
class ToolboxWindowHost;

// What an open tool box is for: what Ready or OK continues with.
enum ToolboxAction : int {
    kToolboxNone = 0,
    kToolboxStitchPartial = 1, // Ready (or the lens panel's OK) continues the partial stitch
    kToolboxRender = 2,        // the render panel; OK renders, Cancel leaves the mode
    kToolboxCropImage = 3,     // no panel; OK crops the image, Cancel leaves the mode
    kToolboxStitch360 = 4,     // the lens panel's OK continues the 360-degree stitch
    kToolboxHotspots = 5,      // the hotspot panel handles show, hide, OK and Cancel itself
    kToolboxStraightenImport = 6, // Ready straightens an imported panorama, then stitches and renders
};

// Controls that SetOverlap can give the keyboard focus (0: none).
enum ToolControl : int {
    kControlNone = 0,
    kControlYaw = 1, // single-row alignment: the overlap's X box
    kControlPitch = 2, // single-row alignment: the overlap's Y box
    kControlRoll = 3,
    kControlVpYaw = 4,
    kControlVpPitch = 5,
    kControlVpX = 6,
    kControlVpY = 7,
    kControlVpZ = 8,
};

class ToolboxDialog : public QDialog, public Ui::ToolboxDialog {
    Q_OBJECT
public:
    // host may be null: the dialog then never finds a document window.
    ToolboxDialog(QWidget* parent, ToolboxWindowHost* host);
    ~ToolboxDialog() override;

    void setCurrentTool(ToolboxBase* panel);
    void SetMode(kvl::tPanoEditMode mode, int action);
    void SetDetailed(bool expanded);
    // Makes overlap (or image) index current; scroll brings it into view,
    // control names a box to focus.
    void SetOverlap(int index, bool scroll, int control);
    // Refreshes the previous and next buttons and the current panel.
    void FormUpdate();
    // Paints a swatch of the colour as the button's icon.
    static void UpdateColorButton(QPushButton* button, QColor colour);

    // What the main window and the engine's host entries reach.
    ToolboxHost* mainWindowSide() { return &mainSide; }

    // The host's view of the moment, for the panels.
    MDIChildWin* activeWindow() const;
    // The project window the tool box was last shown for, while it is open
    // with its project; null otherwise.
    MDIChildWin* shownWindow() const;
    MultiRowArrangement* arrangement() const;
    ToolboxWindowHost* windowHost() const { return host; }

    // The panels, owned; every step's panel is made by the constructor.
    ToolboxBase* focal = nullptr;
    ToolboxBlend* blend = nullptr;
    ToolboxAlign* align = nullptr;
    ToolboxAlignMr* alignMr = nullptr;
    ToolboxBase* exposure = nullptr;
    ToolboxBase* details = nullptr;
    ToolboxBase* horizon = nullptr;
    ToolboxBase* graphics = nullptr;
    ToolboxBase* hotspots = nullptr;
    ToolboxRender* render = nullptr;
    ToolboxBase* gridAlign = nullptr;
    // Set by the lens panel when the grid arrangement page replaces it.
    bool gridAlignRequested = false;
    // The lens panel itself (the same object as focal): the presets and the
    // stitch commands use its EXIF button.
    ToolboxFocal* focalPage = nullptr;

    QString hotspotHelpText;
    bool detailed = true;
    kvl::tPanoEditMode editMode = kvl::kEditScroll;
    int action = kToolboxNone;
    LensGroup optionsCopy;
    bool pendingShow = false;
    bool pendingHide = false;
    ToolboxBase* currentTool = nullptr;

public slots:
    void setVisible(bool visible) override;
    void on_OkButton_clicked();
    void on_ReadyButton_clicked();
    void on_CancelButton_clicked();
    void on_ResetButton_clicked();
    // The lens step's presets: load one into the project, save the
    // project's under a name.
    void on_LoadButton_clicked();
    void on_SaveButton_clicked();
    void on_detailsButton_clicked();
    void on_prevButton_clicked();
    void on_nextButton_clicked();

protected:
    bool event(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void changeEvent(QEvent* event) override;
    void reject() override;

private:
    // Moves the box off the crop band's right edge where it would cover it.
    void keepCropEdgeFree(const MDIChildWin& window);

    // The main window's view of the tool box.
    class MainWindowSide : public ToolboxHost {
    public:
        explicit MainWindowSide(ToolboxDialog& d) : dialog(d) {}
        void formUpdate() override { dialog.FormUpdate(); }
        bool isVisible() override { return dialog.isVisible(); }
        void setOverlap(int index, bool flag, int control) override { dialog.SetOverlap(index, flag, control); }
        void clickReadyOrOk() override;
        void close() override { dialog.on_CancelButton_clicked(); }
        void clearPage() override { dialog.setCurrentTool(nullptr); }
        void showStep(int mode, int action) override
        {
            dialog.SetMode(mode, action);
            dialog.show();
        }
        void hide() override { dialog.hide(); }
        void setAction(int action) override { dialog.action = action; }

    private:
        ToolboxDialog& dialog;
    };

    // The panel of the lens step: the grid page when it was asked for.
    ToolboxBase* lensPanel() const { return gridAlignRequested && gridAlign ? gridAlign : focal; }
    void addPanels();
    void fitToContents();
    void focusControl(int control);
    void leaveEditMode(MDIChildWin* window);
    // OK of the image crop: the first image cut to the crop rectangle, the
    // cut recorded in its history, back to image selection.
    void cropImage(MDIChildWin* window);
    // Bakes the straighten tool's angles into an imported panorama's pixels
    // and orientation; false when the re-projection failed (nothing changed).
    bool straightenImported(MDIChildWin* window);
    void repaintCanvas(MDIChildWin* window);

    ToolboxWindowHost* host = nullptr;
    MainWindowSide mainSide{*this};
    QPointer<MDIChildWin> shownFor;
};

// The program's one tool box, null until the main window built it.
extern ToolboxDialog* Toolbox;
