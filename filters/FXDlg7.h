// FXDlg7: the brightness, contrast and gamma dialog ("Helligkeit/Kontrast"):
// three slider and spin-box pairs under the before/after preview. The gamma
// slider holds gamma x 100; the two gamma controls update each other only
// while gammaSync is set, so the dialog's own settings do not write the
// gamma. Cancel puts back the record found at show time. GUI thread only.
#pragma once

#include "filters/FilterParams.h"

#include "ui_FXDlg7.h"

#include <QDialog>

class QAbstractButton;

class FXDlg7 : public QDialog, public Ui::FXDialog7 {
    Q_OBJECT
public:
    explicit FXDlg7(QWidget* parent = nullptr);
    ~FXDlg7() override;

    static QRect PosRect;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private slots:
    void on_buttonBox_clicked(QAbstractButton* button);
    void on_brightBar_valueChanged(int value);
    void on_brightEdit_valueChanged(int value);
    void on_contrastBar_valueChanged(int value);
    void on_contrastEdit_valueChanged(int value);
    void on_gammaBar_valueChanged(int value);
    void on_gammaEdit_valueChanged(double value);

private:
    void showValues();

    bool gammaSync = false;
    kvl::BrightnessValues savedVals{};
};
