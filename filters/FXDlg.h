// FXDlg: the tone-curve dialog ("Tonkurve"): the curve editor with its two
// gradient bars, the channel and mode lists, "Löschen", "Glätten", and
// loading and saving ".pcv" curve files, under the before/after preview. It
// edits the filter's curve in place under the filter's lock; Cancel (and
// Reset, without closing) put back the whole curve of show time. A curve
// file is taken only when it is whole and sound. GUI thread only.
#pragma once

#include "filters/FilterParams.h"

#include "ui_FXDlg.h"

#include <QDialog>

#include <string>

class QAbstractButton;

class FXDlg : public QDialog, public Ui::FXDialog {
    Q_OBJECT
public:
    explicit FXDlg(QWidget* parent = nullptr);
    ~FXDlg() override;

    static QRect PosRect;

    // Switches all four curves to a mode (0 manual, 1 curve, 2 linear).
    void SetMode(int mode);
    // Points the editor at a channel's curve (0 red, 1 green, 2 blue, 3 grey).
    void SetChannel(int channel);
    // Reads and writes a curve file (path in UTF-8); true on success.
    bool load(const std::string& path);
    bool saveAs(const std::string& path);

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private slots:
    void on_buttonBox_clicked(QAbstractButton* button);
    void on_openButton_clicked();
    void on_saveButton_clicked();
    void on_delButton_clicked();
    void on_smButton_clicked();
    void on_curveEdit_changed();
    void on_modeBox_currentIndexChanged(int index);
    void on_channelBox_currentIndexChanged(int index);

private:
    void showCurve();

    kvl::_CurveStruct savedVals;
    bool modify = true;
};

// A wide string (32-bit characters) as UTF-8.
std::string WStringToString(const std::wstring& s);
