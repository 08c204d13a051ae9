// "Einstellungen" of the focal-length panel: the saved focal presets (the
// "*.iniq" files of AppDataDir + "focalSettings", shown without ".iniq"),
// to pick one or delete one. The caller reads the current row's text after
// an accepted run; no row means nothing to load. GUI thread only; a missing
// folder gives an empty list and a failed deletion leaves the row.
#pragma once

#include "ui_FocalSettingsDialog.h"

#include <QDialog>

class FocalSettingsDialog : public QDialog, public Ui::FocalSettingsDialog {
    Q_OBJECT
public:
    explicit FocalSettingsDialog(QWidget* parent);
    ~FocalSettingsDialog() override;

    void UpdateList();

protected:
    bool eventFilter(QObject* object, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private slots:
    void on_settings_currentRowChanged(int row);
    void on_deleteButton_clicked();
};
