// The export dialog of the web export's dialog command: the page file, the
// presentation type (interactive 3D panorama or flat 2D zoom image) and the
// embedded viewer settings panel. Save takes the panel's values into the
// settings and the record and accepts with the page path; Reset restores
// the defaults; Cancel leaves the records as they were. Modal, GUI thread.
#pragma once

#include "ui_MainDlg.h"

#include <QDialog>

#include <string>

class QAbstractButton;

namespace kvl {

class InteractiveSettingsWidget;
struct ViewerProperties;

class MainDlg : public QDialog {
    Q_OBJECT

public:
    MainDlg(QWidget* parent, const std::wstring& initialName, ViewerProperties& properties);
    ~MainDlg() override;

    Ui_MainDlg ui;
    InteractiveSettingsWidget* settingsWidget = nullptr;
    std::wstring fileName; // the page path once Save went through

    bool eventFilter(QObject* watched, QEvent* event) override;

public slots:
    void on_buttonBox_clicked(QAbstractButton* button);
    void on_saveFileButton_clicked();
    void on_typeBox_currentIndexChanged(int index);

protected:
    void showEvent(QShowEvent* event) override;

    // Names in the dialog the files from outside the web folder that Save
    // would copy there, and those it refuses.
    void updateOutsideFilesNotice();

private:
    void fitCategoryColumn();

    ViewerProperties& properties;
    bool nameFromFileDialog = false;
    int heightWithoutNotice = 0; // the form's height, scaled for the display
};

} // namespace kvl
