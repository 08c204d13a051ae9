// FXDlg3: the colour-balance dialog ("Farbausgleich"): three slider and
// spin-box pairs for the shifts of one tonal range, the range chosen by
// three radio buttons, and "Helligkeit beibehalten". The range is a field of
// the record, so the dialog reopens on the range last used. Reset sets the
// neutral balance (all zero) and stays open; Cancel puts back the record
// found when the dialog was shown. GUI thread only.
#pragma once

#include "filters/FilterParams.h"

#include "ui_FXDlg3.h"

#include <QDialog>

#include <cstdint>

class QAbstractButton;

class FXDlg3 : public QDialog, public Ui::FXDialog3 {
    Q_OBJECT
public:
    explicit FXDlg3(QWidget* parent = nullptr);
    ~FXDlg3() override;

    static QRect PosRect;

    // Puts the record into the controls.
    void FormUpdate();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private slots:
    void on_buttonBox_clicked(QAbstractButton* button);
    void on_redBar_valueChanged(int value);
    void on_redEdit_valueChanged(int value);
    void on_greenBar_valueChanged(int value);
    void on_greenEdit_valueChanged(int value);
    void on_blueBar_valueChanged(int value);
    void on_blueEdit_valueChanged(int value);
    void on_brightBox_stateChanged(int state);
    void on_shadowRadio_clicked();
    void on_mediumRadio_clicked();
    void on_lightRadio_clicked();

private:
    void setShift(int index, int value);
    // The record when the dialog was first shown, for Cancel.
    kvl::BalanceValues savedVals{};
    bool shown = false;
    void rangeChosen();
};
