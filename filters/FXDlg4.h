// FXDlg4: the levels dialog ("Ebenenausgleich"): for the chosen channel the
// input and output ranges (spin boxes and pointer bars) and the gamma
// (logarithmic slider, 0.1 to 10), with the image's histogram between the
// bars, under the before/after preview. Edits the filter's record in place
// under its lock; Cancel (and Reset, without closing) put back all four
// channels of show time. GUI thread only.
#pragma once

#include "filters/FilterParams.h"

#include "ui_FXDlg4.h"

#include <QDialog>

class QAbstractButton;

class FXDlg4 : public QDialog, public Ui::FXDialog4 {
    Q_OBJECT
public:
    explicit FXDlg4(QWidget* parent = nullptr);
    ~FXDlg4() override;

    static QRect PosRect;

    // Shows the selected channel's values in every control.
    void FormUpdate();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private slots:
    void on_buttonBox_clicked(QAbstractButton* button);
    void on_inLowEdit_valueChanged(int value);
    void on_inHiEdit_valueChanged(int value);
    void on_outLowEdit_valueChanged(int value);
    void on_outHiEdit_valueChanged(int value);
    void on_channelBox_currentIndexChanged(int index);
    void on_gammaEdit_valueChanged(double value);
    void on_gammaBar_valueChanged(int value);
    void on_outBar_changed();
    void on_inBar_changed();

private:
    kvl::LevelsValues savedVals{};
    bool modify4 = true;
};

// The array entry of a channel list index: 1..3 red, green, blue, else master.
int m2idx(int channel);
