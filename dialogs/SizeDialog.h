// "Panorama skalieren": the new size of the rendered panorama in pixels or
// in percent of the current size, optionally locked to the aspect ratio,
// with the print size it gives at a chosen resolution. The main window's
// scale action sets the members, runs the dialog and, when it is accepted,
// rescales to trunc(newWidth) x trunc(newHeight) and stores the dpi field.
// The ratio choice and the unit last for the program's run. GUI thread
// only; out-of-range input is prevented by the fields' ranges.
#pragma once

#include "ui_SizeDialog.h"

#include <QDialog>

class SizeDialog : public QDialog, public Ui::SizeDialog {
    Q_OBJECT
public:
    explicit SizeDialog(QWidget* parent);

    // The dialog as the scale command shows it for a panorama of width x
    // height pixels at dpi: the print units, the remembered ratio lock and
    // unit, the panorama's size as the new and the reference size.
    void prepare(float width, float height, int dpi);
    // Fills the size and dpi fields from the members, then the print size.
    void FormUpdate();
    // Shows the print size of the new size at the dpi field's resolution.
    void DpiUpdate();
    // Recompute one side from the other and the aspect ratio.
    void alignX();
    void alignY();

    float newWidth = 1.0f;
    float newHeight = 1.0f;
    float origWidth = 1.0f;
    float origHeight = 1.0f;

    // Keep the aspect ratio (0/1), the resolution in dpi, the unit of the
    // print size (0 "mm", 1 "cm", 2 "Zoll").
    static int _ratio;
    static int _dpi;
    static int _unit;

protected:
    void showEvent(QShowEvent* event) override;

private slots:
    void on_pixelXEdit_valueChanged(int value);
    void on_pixelYEdit_valueChanged(int value);
    void on_prozXEdit_valueChanged(int value);
    void on_prozYEdit_valueChanged(int value);
    void on_dpiEdit_valueChanged(int value);
    void on_ratioBox_stateChanged(int state);
    void on_mBox_currentIndexChanged(int index);
    void on_buttonBox_accepted();
};
