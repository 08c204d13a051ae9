#include "dialogs/SizeDialog.h"

#include "core/CLocale.h"

#include <QSignalBlocker>

#include <algorithm>

int SizeDialog::_ratio = 1;
int SizeDialog::_dpi = 100;
int SizeDialog::_unit = 1;

namespace {

constexpr double kMillimetresPerInch = 25.4;
constexpr double kCentimetresPerInch = 2.54;

// Sets a field from code without re-entering its slot.
void setQuietly(QSpinBox* field, int value)
{
    const QSignalBlocker blocker(field);
    field->setValue(value);
}

// The percent a side of `pixels` shows of `original`, rounded: a side left
// as it is shows 100 %, however small.
int percentOf(int pixels, float original) { return int(double(pixels) * 100.0 / double(original) + 0.5); }

// The side that `percent` of `original` gives, in whole pixels and at least
// one: the pixel field and the other side's ratio both follow this side, so
// it carries no fraction that would round once more.
float sideOf(int percent, float original)
{
    return std::max(float(int(double(percent) * double(original) / 100.0 + 0.5)), 1.0f);
}

} // namespace

SizeDialog::SizeDialog(QWidget* parent) : QDialog(parent) { setupUi(this); }

void SizeDialog::prepare(float width, float height, int dpi)
{
    {
        // The fields follow once FormUpdate has the new size.
        const QSignalBlocker unitBlocker(mBox);
        const QSignalBlocker ratioBlocker(ratioBox);
        mBox->clear();
        mBox->addItems({QStringLiteral("mm"), QStringLiteral("cm"), tr("Zoll")});
        mBox->setCurrentIndex(std::clamp(_unit, 0, 2));
        ratioBox->setChecked(_ratio != 0);
    }
    newWidth = origWidth = width;
    newHeight = origHeight = height;
    _dpi = dpi;
    FormUpdate();
}

void SizeDialog::showEvent(QShowEvent* event)
{
    FormUpdate();
    QDialog::showEvent(event);
}

void SizeDialog::FormUpdate()
{
    setQuietly(pixelXEdit, int(newWidth));
    setQuietly(pixelYEdit, int(newHeight));
    setQuietly(prozXEdit, percentOf(int(newWidth), origWidth));
    setQuietly(prozYEdit, percentOf(int(newHeight), origHeight));
    setQuietly(dpiEdit, _dpi);
    DpiUpdate();
}

void SizeDialog::DpiUpdate()
{
    const double dpi = dpiEdit->value();
    const double wi = newWidth / dpi;
    const double hi = newHeight / dpi;
    QByteArray text;
    switch (mBox->currentIndex()) {
    case 0:
        text = QString::asprintf("%.1f x %.1f ", wi * kMillimetresPerInch, hi * kMillimetresPerInch).toLatin1();
        break;
    case 1:
        text = QString::asprintf("%.2f x %.2f ", wi * kCentimetresPerInch, hi * kCentimetresPerInch).toLatin1();
        break;
    case 2:
        text = QString::asprintf("%.2f x %.2f ", wi, hi).toLatin1();
        break;
    default:
        break;
    }
    // The physical size is shown with the decimal separator of the language
    // on screen.
    sizeLabel->setText(kvl::withLocaleDecimals(QString::fromLatin1(text)));
}

void SizeDialog::alignY()
{
    const int h = int(double(newWidth) / (double(origWidth) / double(origHeight)) + 0.5);
    newHeight = h != 0 ? float(h) : 1.0f;
    setQuietly(pixelYEdit, int(newHeight));
    setQuietly(prozYEdit, prozXEdit->value());
}

void SizeDialog::alignX()
{
    const int w = int(double(newHeight) / (double(origHeight) / double(origWidth)) + 0.5);
    newWidth = w != 0 ? float(w) : 1.0f;
    setQuietly(pixelXEdit, int(newWidth));
    setQuietly(prozXEdit, prozYEdit->value());
}

void SizeDialog::on_pixelXEdit_valueChanged(int value)
{
    newWidth = float(value);
    setQuietly(prozXEdit, percentOf(value, origWidth));
    if (ratioBox->isChecked())
        alignY();
    DpiUpdate();
}

void SizeDialog::on_pixelYEdit_valueChanged(int value)
{
    newHeight = float(value);
    setQuietly(prozYEdit, percentOf(value, origHeight));
    if (ratioBox->isChecked())
        alignX();
    DpiUpdate();
}

void SizeDialog::on_prozXEdit_valueChanged(int value)
{
    newWidth = sideOf(value, origWidth);
    setQuietly(pixelXEdit, int(newWidth));
    if (ratioBox->isChecked())
        alignY();
    DpiUpdate();
}

void SizeDialog::on_prozYEdit_valueChanged(int value)
{
    newHeight = sideOf(value, origHeight);
    setQuietly(pixelYEdit, int(newHeight));
    if (ratioBox->isChecked())
        alignX();
    DpiUpdate();
}

void SizeDialog::on_dpiEdit_valueChanged(int) { DpiUpdate(); }

void SizeDialog::on_ratioBox_stateChanged(int)
{
    // The width leads when the ratio is locked again.
    if (ratioBox->isChecked())
        alignY();
    DpiUpdate();
}

void SizeDialog::on_mBox_currentIndexChanged(int) { DpiUpdate(); }

void SizeDialog::on_buttonBox_accepted()
{
    _ratio = ratioBox->isChecked() ? 1 : 0;
    _unit = mBox->currentIndex();
    _dpi = dpiEdit->value();
    accept();
}
