// "Einstellungen": the program's preferences in five pages (general,
// import/export, stitch parameters, cameras, colour management). The dialog
// edits kvl::globalConfig, the colour-management switches, the search values
// of the tile aligner and the language index in memory only; the main window
// writes the settings file when it closes. The camera database is the
// exception: OK writes "camdb.dat" at once. Camera changes are made on a
// working copy that OK puts into kvl::Digicams and Cancel drops. Restore
// Defaults writes the factory values into the record at once, so Cancel after
// it keeps them. GUI thread only; the dialog is modal.
#pragma once

#include "ui_PrefsDialog.h"

#include <QDialog>

#include <functional>
#include <memory>

class QAbstractButton;
class QStandardItemModel;

namespace kvl {
class CamDB;
struct _digicam;
} // namespace kvl

// What the preferences need of the program around them: the temporary
// folder set up anew after the user chose another one, as at start-up. The
// program installs its own (PrefsDialog::tempFolder) once at start-up;
// without one OK warns and reports the change as failed.
class TempFolderSetup {
public:
    virtual ~TempFolderSetup() = default;
    // Prepares the temporary folder the settings name; false when no folder
    // is usable. Sets *fell to 1 when the system folder had to stand in.
    virtual bool prepare(int* fell) = 0;
};

class PrefsDialog : public QDialog, public Ui::PrefsDialog {
    Q_OBJECT
public:
    explicit PrefsDialog(QWidget* parent);
    ~PrefsDialog() override;

    // Loads every control from the settings, makes a new camera working copy
    // and updates the free-space line. Runs on every show and after Restore
    // Defaults.
    void FormInit();
    void UpdateMemLabel();
    // Refills the camera grid from the working copy; row becomes current
    // (a row outside the list leaves none).
    void UpdateCamGrid(int row);
    void updateStyle();

    // Runs the camera editor on a record, parented to the dialog; answers
    // whether it was accepted (CamEditDialog::edit; tests put their own).
    static std::function<bool(QWidget* parent, kvl::_digicam& camera)> editCamera;
    static TempFolderSetup* tempFolder;

    // The working copy of the camera database (null before the first show
    // and after OK); for the tests.
    const kvl::CamDB* workingCameras() const { return cameras_.get(); }

protected:
    bool eventFilter(QObject* object, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private slots:
    void on_buttonBox_accepted();
    void on_buttonBox_clicked(QAbstractButton* button);
    void on_CMSBox_stateChanged(int state);
    void on_monitorCMSBox_currentIndexChanged(int index);
    void on_langBox_currentIndexChanged(int index);
    void on_mrBlendAdaptiveBox_toggled();
    void on_mrBlendAdaptiveMPBox_toggled();
    void on_mrBlendStaticBox_toggled();
    void on_addCamButton_clicked();
    void on_editCamButton_clicked();
    void on_deleteCamButton_clicked();
    void on_winTempRadio_clicked();
    void on_userTempRadio_clicked();
    void on_dirButton_clicked();
    void on_minOverlapBar_valueChanged();
    void on_maxOverlapBar_valueChanged();
    void on_vertOffsetBar_valueChanged();
    void on_minTileBar_valueChanged();
    void on_iterBar_valueChanged();
    void on_dirEdit_editingFinished();
    void on_tabWidget_currentChanged(int index);
    void on_autoStrongDistortionLabel_clicked();
    void on_catList_currentRowChanged(int currentRow);
    void showDialogsBox_toggled(bool checked);
    void on_stitchTab_currentChanged(int index);

private:
    void widenCategoryColumn(int itemPixelSize);
    void buildStitchPage();
    void loadStitchPage();
    void storeStitchPage();
    void resetSettings();
    void updateTempControls();
    void updateCmsControls();
    void updateBlendEdit();
    void updateSliderLabels();
    void makeCameraCopy();
    void applyCameras();

    std::unique_ptr<kvl::CamDB> cameras_;
    QStandardItemModel* camModel_ = nullptr;
};
