// FXDlg8: the unsharp mask's dialog ("Unscharfmaske"): radius and threshold,
// each a slider mirrored by a spin box, under the before/after preview. The
// parameter is always taken from the slider, so showing the dialog leaves
// the radius a whole number within 1 to 16. Cancel puts back the record
// found at show time. GUI thread only.
#pragma once

#include "filters/FilterParams.h"

#include "ui_FXDlg8.h"

#include <QDialog>

class QAbstractButton;

class FXDlg8 : public QDialog, public Ui::FXDialog8 {
    Q_OBJECT
public:
    explicit FXDlg8(QWidget* parent = nullptr);
    ~FXDlg8() override;

    static QRect PosRect;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private slots:
    void on_buttonBox_clicked(QAbstractButton* button);
    void on_valueBar_valueChanged(int value);
    void on_valueEdit_valueChanged(int value);
    void on_thresBar_valueChanged(int value);
    void on_thresEdit_valueChanged(int value);

private:
    void showValues();

    kvl::UnsharpValues savedVals{};
};
