/*
 * Lets the user edit one camera record in a modal dialog. edit copies the record into the dialog's
 * own fields, showEvent moves them into the widgets, okQuery checks the widgets and writes them
 * back to the fields, and edit then copies these to the caller's record. The way back is taken
 * only after the checks have passed, so cancelling leaves the caller's record as it was.
 */
#include "dialogs/CamEditDialog.h"

#include "dialogs/DialogShellServices.h"
#include "imageio/CamDB.h"

#include <QMessageBox>

namespace {

QString fromLatin1(const std::string& s) { return QString::fromLatin1(s.data(), int(s.size())); }

// The database file separates its fields by tabs.
std::string toLatin1(QString text)
{
    text.replace(QLatin1Char('\t'), QLatin1Char(' '));
    // Characters outside Latin-1 do not survive this step; the record holds one byte per
    // character.
    return text.toLatin1().toStdString();
}

} // namespace

CamEditDialog::CamEditDialog(QWidget* parent) : QDialog(parent)
{
    initDialogResources();
    setupUi(this);
    setWindowFlags(Qt::Tool | Qt::WindowTitleHint | Qt::CustomizeWindowHint | Qt::WindowCloseButtonHint);
    // The order of the entries matters: an entry's index serves both as conversion mode and as
    // page of stackedWidget. They are added before connecting, since the first one makes index 0
    // current and would already call the slot.
    inputBox->addItems({QObject::tr("Brennweiten-Äquivalent"), QObject::tr("Brennweiten-Verlängerungsfaktor"),
                        QObject::tr("35mm-Brennweite aus Exif-Daten")});
    connect(inputBox, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &CamEditDialog::inputBoxIndexChanged);
    connect(stackedWidget, &QStackedWidget::currentChanged, this, &CamEditDialog::stackedChanged);
    connect(buttonBox, &QDialogButtonBox::accepted, this, &CamEditDialog::okQuery);

    QPalette pal = textLabel->palette();
    pal.setColor(QPalette::Active, QPalette::WindowText, Qt::white);
    pal.setColor(QPalette::Inactive, QPalette::WindowText, Qt::white);
    pal.setColor(QPalette::Disabled, QPalette::WindowText, QColor(118, 116, 108));
    textLabel->setPalette(pal);

    shellDpiScale(this);
    shellAddDropShadow(textLabel);
}

// Fills only the fields, not the widgets; call it before the dialog is shown, because showEvent
// does the rest.
void CamEditDialog::setCamera(const kvl::_digicam& c)
{
    make = c.makeName;
    model = c.modelName;
    exifMake = c.exifMake;
    exifModel = c.exifModel;
    minFocal = c.focalMin;
    maxFocal = c.focalMax;
    min35 = c.focal35Min;
    max35 = c.focal35Max;
    factor = c.cropFactor;
    inputMode = c.conversionMode;
}

void CamEditDialog::getCamera(kvl::_digicam& c) const
{
    c.makeName = make;
    c.modelName = model;
    c.exifMake = exifMake;
    c.exifModel = exifModel;
    c.focalMin = minFocal;
    c.focalMax = maxFocal;
    c.focal35Min = min35;
    c.focal35Max = max35;
    c.cropFactor = factor;
    c.conversionMode = inputMode;
}

bool CamEditDialog::edit(QWidget* parent, kvl::_digicam& camera)
{
    CamEditDialog dialog(parent);
    dialog.setCamera(camera);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    dialog.getCamera(camera);
    return true;
}

void CamEditDialog::showEvent(QShowEvent* event)
{
    // EXIF identifiers are typed in once and fixed afterwards.
    eMakeEdit->setEnabled(exifMake.empty());
    eModelEdit->setEnabled(exifModel.empty());
    makeEdit->setText(fromLatin1(make));
    modelEdit->setText(fromLatin1(model));
    eMakeEdit->setText(fromLatin1(exifMake));
    eModelEdit->setText(fromLatin1(exifModel));
    minEdit->setValue(minFocal);
    maxEdit->setValue(maxFocal);
    min35Edit->setValue(min35);
    max35Edit->setValue(max35);
    factorEdit->setValue(factor);
    // Comes after the spin boxes are filled: switching to entry 1 runs inputBoxIndexChanged, which
    // reads minEdit and min35Edit and may replace the factor just set. A mode outside 0..2 leaves
    // the selection as it is.
    if (inputMode >= 0 && inputMode <= 2)
        inputBox->setCurrentIndex(inputMode);
    textLabel->setText(QObject::tr(
        "Mit der EXIF-Kennung im Bild kann die verwendete Kamera erkannt werden. Mittels der "
        "Brennweiteninformation kann die Qualität und Geschwindigkeit bei der Berechnung eines Panoramas "
        "verbessert werden.\nInformation über die tatsächliche Brennweite und dem 35mm Kleinbild-Äquivalent "
        "bzw. dem Brennweitenverlängerungsfaktor können Sie meist dem Handbuch zur Kamera entnehmen."));
    QDialog::showEvent(event);
}

void CamEditDialog::inputBoxIndexChanged(int index)
{
    if (index == 0 || index == 2) {
        stackedWidget->setCurrentIndex(index);
    } else if (index == 1) {
        stackedWidget->setCurrentIndex(1);
        // The factor is derived from the lower ends of the ranges: 7 mm with an equivalent of 35
        // mm gives 5. A 0 or 1 in either box leaves the factor alone, which also rules out a
        // division by zero.
        const double f = minEdit->value(), f35 = min35Edit->value();
        if (f != 0.0 && f != 1.0 && f35 != 0.0 && f35 != 1.0)
            factorEdit->setValue(f35 / f);
    }
}

void CamEditDialog::stackedChanged(int) {}

void CamEditDialog::okQuery()
{
    // Reports one problem and moves the focus to its field; okQuery then returns without accept(),
    // so the dialog stays open. The messages are only marked for translation where they stand and
    // are translated here.
    auto fail = [this](QWidget* field, const char* message) {
        QMessageBox::critical(this, QObject::tr("Fehler"), QObject::tr(message), QMessageBox::Ok);
        field->setFocus();
    };
    if (makeEdit->text().isEmpty())
        return fail(makeEdit, QT_TRANSLATE_NOOP("QObject", "Das Feld für die Herstellerbezeichnung darf nicht leer sein!"));
    if (modelEdit->text().isEmpty())
        return fail(modelEdit, QT_TRANSLATE_NOOP("QObject", "Das Feld für die Modellbezeichnung darf nicht leer sein!"));
    // These ranges apply to entry 0 alone, limits included: 10 and 2000 pass, 9.9 does not. In the
    // other modes the four focal lengths are stored as they stand.
    if (inputBox->currentIndex() == 0) {
        const char* equivalent =
            QT_TRANSLATE_NOOP("QObject", "Für das Brennweitenäquivalent der Kamera sind nur Werte zwischen 10 mm und 2000 mm erlaubt!");
        const char* actual = QT_TRANSLATE_NOOP("QObject", "Für die Brennweite der Digitalkamera sind nur Werte zwischen 1 mm und 500 mm erlaubt!");
        for (QDoubleSpinBox* field : {min35Edit, max35Edit})
            if (field->value() < 10.0 || field->value() > 2000.0)
                return fail(field, equivalent);
        for (QDoubleSpinBox* field : {minEdit, maxEdit})
            if (field->value() < 1.0 || field->value() > 500.0)
                return fail(field, actual);
    }
    if (eMakeEdit->text().isEmpty() || eModelEdit->text().isEmpty())
        return fail(eMakeEdit->text().isEmpty() ? eMakeEdit : eModelEdit,
                    QT_TRANSLATE_NOOP("QObject", "Die Felder für die EXIF-Kennung dürfen nicht leer sein!"));

    // No check follows from here on, so a refused input never leaves the fields half updated.
    make = toLatin1(makeEdit->text());
    model = toLatin1(modelEdit->text());
    exifMake = toLatin1(eMakeEdit->text());
    exifModel = toLatin1(eModelEdit->text());
    minFocal = minEdit->value();
    maxFocal = maxEdit->value();
    min35 = min35Edit->value();
    max35 = max35Edit->value();
    const int index = inputBox->currentIndex();
    inputMode = index == 0 ? 0 : index == 1 ? 1 : 2;
    factor = factorEdit->value();
    // Ends exec() in edit with Accepted, which lets getCamera copy the fields set above.
    accept();
}
