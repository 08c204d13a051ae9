// FXDlg2: the sharpen filter's dialog ("Schärfen"): one slider for the
// strength ("leicht", "mittel", "stark") under the before/after preview.
// Edits the filter's record in place under its lock; Cancel puts back the
// strength found at show time. GUI thread only.
#pragma once

#include "ui_FXDlg2.h"

#include <QDialog>

#include <cstdint>

class QAbstractButton;

class FXDlg2 : public QDialog, public Ui::FXDialog2 {
    Q_OBJECT
public:
    explicit FXDlg2(QWidget* parent = nullptr);
    ~FXDlg2() override;

    // Where the last sharpen dialog was when it closed.
    static QRect PosRect;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private slots:
    void on_buttonBox_clicked(QAbstractButton* button);
    void on_sharpenBar_valueChanged(int value);

private:
    int32_t savedVals = 0;
};
