// "Kameradaten bearbeiten": one camera of the camera database, its display
// names, the EXIF make and model by which images are matched to it, and its
// focal-length data by 35-mm equivalents, by extension factor or from the
// images' EXIF. The caller sets the members, runs the dialog modally and reads
// them back after an accepted run; OK checks the input first and keeps the
// dialog open, with the focus on the field, until it passes. GUI thread only.
#pragma once

#include "ui_CamEditDialog.h"

#include <QDialog>

#include <string>

namespace kvl {
struct _digicam;
} // namespace kvl

class CamEditDialog : public QDialog, private Ui::CamEditDialog {
    Q_OBJECT
public:
    explicit CamEditDialog(QWidget* parent);

    // Copies between a database record and the members.
    void setCamera(const kvl::_digicam& camera);
    void getCamera(kvl::_digicam& camera) const;
    // Runs the editor on a record; answers whether it was accepted, and only
    // then changes the record.
    static bool edit(QWidget* parent, kvl::_digicam& camera);

    std::string make;
    std::string model;
    std::string exifMake;
    std::string exifModel;
    double minFocal = 0.0;
    double maxFocal = 0.0;
    double min35 = 0.0;
    double max35 = 0.0;
    double factor = 1.0;
    int inputMode = 0;

    // The form, for the tests.
    Ui::CamEditDialog& form() { return *this; }

protected:
    void showEvent(QShowEvent* event) override;

private slots:
    void inputBoxIndexChanged(int index);
    void stackedChanged(int index);
    void okQuery();
};
