// "Standort bearbeiten (Geotagging)": edits where a panorama was taken and
// which way it looks. Every field is parsed when its editing finishes and
// then rewritten from the record, so the dialog never holds an unparsed
// value; unreadable input is refused with an error box and the old value
// comes back. Only text the user changed is parsed: the rewritten text is
// the record's own, and the focus it loses to an error box or regains later
// must not parse it (or mark it edited) again. The dialog works on its own copy of the project's location;
// editLocation puts the copy into the project only when the user accepts.
// GUI thread only.
#pragma once

#include "imageio/LocationInformation.h"
#include "ui_LocationDialog.h"

#include <QDialog>

class LocationDialog : public QDialog {
    Q_OBJECT
public:
    // Builds the form as a scaled tool window with the text's shadow and the
    // coordinate tool tips.
    explicit LocationDialog(QWidget* parent);

    // The project's record the dialog copies when it is shown; without one
    // the dialog closes at once. Not owned.
    void setProjectLocation(const kvl::LocationInformation* record) { projectLocation_ = record; }

    // The working copy.
    const kvl::LocationInformation& location() const { return location_; }

    Ui_GeotaggingDialog ui;

protected:
    void showEvent(QShowEvent* event) override;

private slots:
    void on_directionEdit_editingFinished();
    void on_altitudeEdit_editingFinished();
    void on_latitudeEdit_editingFinished();
    void on_longitudeEdit_editingFinished();
    void on_buttonBox_accepted();

private:
    // Tries the coordinate parsers in their order; a map link also yields
    // the other coordinate.
    bool readCoordinate(const QString& text, bool isLatitude);
    void coordinateFinished(QLineEdit* edit, bool isLatitude);
    void showCoordinates();
    void showDirection();
    // The critical box of unreadable input. While it is up, the edit that
    // lost the focus to it finishes its editing again; that is ignored.
    void showError(const char* message);

    bool errorShown_ = false;

    kvl::LocationInformation location_;
    const kvl::LocationInformation* projectLocation_ = nullptr;
};

// Runs the dialog modally on the record; the record takes the edited copy
// (locale, values and flags) only when the dialog is accepted.
bool editLocation(QWidget* parent, kvl::LocationInformation& record);
