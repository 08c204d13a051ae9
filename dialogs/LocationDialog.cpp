#include "dialogs/LocationDialog.h"

#include "dialogs/DialogShellServices.h"

#include <QMessageBox>

#include <cmath>
#include <locale>
#include <sstream>

namespace {

// One number at the front of the text in the given locale, leading blanks
// skipped and anything after it ignored. Values a float cannot hold are
// refused rather than stored as infinity.
bool readLeadingFloat(const QString& text, const std::locale& locale, float& value)
{
    std::istringstream in(text.toStdString());
    in.imbue(locale);
    float read = 0.0f;
    in >> read;
    if (in.fail() || !std::isfinite(read))
        return false;
    value = read;
    return true;
}

// A direction outside 0..360 in whole degrees within the circle.
double directionInRange(double degrees)
{
    if (degrees >= 0.0 && degrees <= 360.0)
        return degrees;
    double r = std::fmod(std::round(degrees), 360.0);
    if (r < 0.0)
        r += 360.0;
    return r;
}

} // namespace

LocationDialog::LocationDialog(QWidget* parent) : QDialog(parent)
{
    initDialogResources();
    ui.setupUi(this);
    setWindowFlags(Qt::Tool | Qt::WindowTitleHint | Qt::CustomizeWindowHint | Qt::WindowCloseButtonHint);
    connect(ui.buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);
    shellDpiScale(this);
    shellAddDropShadow(ui.textLabel);
    ui.longitudeEdit->setToolTip(
        tr("Zum Beispiel:\n-74,0445 oder\nW74° 2' 40,2\" oder\n74° 2,670' W oder\nW 74 2 40,2"));
    ui.latitudeEdit->setToolTip(
        tr("Zum Beispiel:\n40,68925 oder\nN40° 41' 21,3\" oder\n40° 41,355' N oder\nN 40 41 21,3"));
}

void LocationDialog::showEvent(QShowEvent* event)
{
    if (!projectLocation_) {
        QDialog::showEvent(event);
        QMetaObject::invokeMethod(this, "reject", Qt::QueuedConnection);
        return;
    }
    location_ = *projectLocation_;
    showCoordinates();
    ui.altitudeEdit->setText(QString::fromStdString(location_.getAltitude()));
    showDirection();
    QDialog::showEvent(event);
}

void LocationDialog::showError(const char* message)
{
    errorShown_ = true;
    QMessageBox::critical(this, QObject::tr("Fehler!"), QObject::tr(message), QMessageBox::Ok);
    errorShown_ = false;
}

void LocationDialog::showCoordinates()
{
    ui.longitudeEdit->setText(QString::fromStdString(location_.getLongitude()));
    ui.longitudeLabel->setText(QString::fromStdString(location_.getLongitudeHint()));
    ui.latitudeEdit->setText(QString::fromStdString(location_.getLatitude()));
    ui.latitudeLabel->setText(QString::fromStdString(location_.getLatitudeHint()));
}

void LocationDialog::showDirection()
{
    ui.directionEdit->setText(QString::fromStdString(location_.getDirection()));
    ui.directionLabel->setText(QString::fromStdWString(location_.getDirectionHint()));
}

void LocationDialog::on_directionEdit_editingFinished()
{
    if (errorShown_ || !ui.directionEdit->isModified())
        return;
    const QString text = ui.directionEdit->text();
    float value = 0.0f;
    if (text.isEmpty()) {
        location_.direction = 0.0;
        location_.hasDirection = 0;
        location_.directionEdited = 1;
    } else if (readLeadingFloat(text, location_.locale, value)) {
        location_.direction = directionInRange(double(value));
        location_.hasDirection = 1;
        location_.directionEdited = 1;
    } else {
        showError(QT_TRANSLATE_NOOP("QObject", "Die Richtung muss eine Gradzahl zwischen 0 und 360 sein."));
    }
    showDirection();
}

void LocationDialog::on_altitudeEdit_editingFinished()
{
    if (errorShown_ || !ui.altitudeEdit->isModified())
        return;
    const QString text = ui.altitudeEdit->text();
    float value = 0.0f;
    if (text.isEmpty()) {
        location_.altitude = 0.0;
        location_.hasAltitude = 0;
        location_.altitudeEdited = 1;
    } else if (readLeadingFloat(text, location_.locale, value)) {
        location_.altitude = double(value);
        location_.hasAltitude = 1;
        location_.altitudeEdited = 1;
    } else {
        showError(QT_TRANSLATE_NOOP("QObject", "Die Höhe muss eine Zahl in Metern sein."));
    }
    ui.altitudeEdit->setText(QString::fromStdString(location_.getAltitude()));
}

bool LocationDialog::readCoordinate(const QString& text, bool isLatitude)
{
    const std::wstring wide = text.toStdWString();
    // A coordinate has at most three whole digits, so a thousands separator
    // of the locale in the text is no grouping: "48.123" under a German
    // locale is not 48123 degrees. Such a text is read with the decimal
    // point alone.
    const auto& punctuation = std::use_facet<std::numpunct<wchar_t>>(location_.locale);
    const bool grouped =
        !punctuation.grouping().empty() && wide.find(punctuation.thousands_sep()) != std::wstring::npos;
    // No place lies beyond the poles or half a turn east or west; such a
    // value would be written into the panorama's GPS tags.
    auto onEarth = [](double value, double limit) { return std::isfinite(value) && std::fabs(value) <= limit; };
    const double limit = isLatitude ? 90.0 : 180.0;
    double& target = isLatitude ? location_.latitude : location_.longitude;
    // Each reader is tried with the locale's numbers first, then with the
    // decimal point; the first value on earth is taken.
    auto readWith = [&](auto read) {
        for (bool useLocale : {true, false}) {
            double value = 0.0;
            if ((!useLocale || !grouped) && read(value, useLocale) && onEarth(value, limit)) {
                target = value;
                return true;
            }
        }
        return false;
    };
    if (readWith([&](double& value, bool useLocale) {
            return location_.readLLAsSexagesimal(value, wide, useLocale, isLatitude);
        }) ||
        readWith([&](double& value, bool useLocale) { return location_.readLLAsDecimal(value, wide, useLocale); }))
        return true;
    double latitude = 0.0;
    double longitude = 0.0;
    if (location_.readLLAsUrl(latitude, longitude, wide) && onEarth(latitude, 90.0) && onEarth(longitude, 180.0)) {
        location_.latitude = latitude;
        location_.longitude = longitude;
        return true;
    }
    return false;
}

void LocationDialog::coordinateFinished(QLineEdit* edit, bool isLatitude)
{
    if (errorShown_ || !edit->isModified())
        return;
    const QString text = edit->text();
    if (text.isEmpty()) {
        // One position: clearing either coordinate removes both.
        (isLatitude ? location_.latitude : location_.longitude) = 0.0;
        location_.hasPosition = 0;
        location_.positionEdited = 1;
    } else if (readCoordinate(text, isLatitude)) {
        location_.hasPosition = 1;
        location_.positionEdited = 1;
    } else {
        showError(QT_TRANSLATE_NOOP("QObject", "Kein gültiger Wert für Längen-/Breitengrad."));
    }
    showCoordinates();
}

void LocationDialog::on_latitudeEdit_editingFinished() { coordinateFinished(ui.latitudeEdit, true); }

void LocationDialog::on_longitudeEdit_editingFinished() { coordinateFinished(ui.longitudeEdit, false); }

void LocationDialog::on_buttonBox_accepted()
{
    // A field that still had the focus has already been parsed: the edit
    // finishes its editing when OK takes the focus or Return reaches it.
    accept();
}

bool editLocation(QWidget* parent, kvl::LocationInformation& record)
{
    LocationDialog dialog(parent);
    dialog.setProjectLocation(&record);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    record = dialog.location();
    return true;
}
