/*
 * Moves brightness, contrast and gamma between the controls and the filter's shared record. A
 * slider or spin box handler writes its value under the record's lock, sets its partner and asks
 * the preview box for a new picture; the exchange ends because Qt signals valueChanged only on a
 * real change. The record found at show time is kept in savedVals and written back by Reset, and
 * by the destructor unless the dialog was accepted.
 */
#include "filters/FXDlg7.h"

#include "filters/DialogRunner.h"
#include "filters/FilterDialogs.h"

#include <QPushButton>

QRect FXDlg7::PosRect(-1, -1, -1, -1);

namespace {
auto state() { return kvl::fx::brightnessState(); }
// Added to the spin box's value so that gamma x 100, truncated, never lands
// one below the spin box's hundredths.
constexpr double kGammaNudge = 0.0001;
} // namespace

FXDlg7::FXDlg7(QWidget* parent) : QDialog(parent)
{
    gammaSync = false;
    setupUi(this);
    previewBox->resize(600, 280);
}

FXDlg7::~FXDlg7()
{
    // result() stays Rejected until accept() runs, so closing the window in any other way restores
    // the record as well.
    if (result() != Accepted)
        kvl::fx::edit(state(), [&](kvl::BrightnessValues& v) { v = savedVals; });
}

void FXDlg7::showValues()
{
    // With the gamma handlers live, a stored gamma of 1.239 would set the slider to 123 and come
    // back into the record as 1.23.
    gammaSync = false;
    const kvl::BrightnessValues v = state().values;
    brightBar->setValue(v.brightness);
    brightEdit->setValue(v.brightness);
    contrastBar->setValue(v.contrast);
    contrastEdit->setValue(v.contrast);
    gammaBar->setValue(int(v.gamma * 100.0f));
    gammaEdit->setValue(double(v.gamma));
    gammaSync = true;
}

void FXDlg7::showEvent(QShowEvent* event)
{
    // Taken before showValues, whose setters run the brightness and contrast handlers and so may
    // write to the record.
    savedVals = state().values;
    showValues();
    QDialog::showEvent(event);
}

void FXDlg7::hideEvent(QHideEvent* event)
{
    PosRect = geometry();
    QDialog::hideEvent(event);
}

void FXDlg7::on_brightBar_valueChanged(int value)
{
    kvl::fx::edit(state(), [&](kvl::BrightnessValues& v) { v.brightness = value; });
    brightEdit->setValue(value);
    previewBox->UpdateResult();
}

void FXDlg7::on_brightEdit_valueChanged(int value)
{
    kvl::fx::edit(state(), [&](kvl::BrightnessValues& v) { v.brightness = value; });
    brightBar->setValue(value);
    previewBox->UpdateResult();
}

void FXDlg7::on_contrastBar_valueChanged(int value)
{
    kvl::fx::edit(state(), [&](kvl::BrightnessValues& v) { v.contrast = value; });
    contrastEdit->setValue(value);
    previewBox->UpdateResult();
}

void FXDlg7::on_contrastEdit_valueChanged(int value)
{
    kvl::fx::edit(state(), [&](kvl::BrightnessValues& v) { v.contrast = value; });
    contrastBar->setValue(value);
    previewBox->UpdateResult();
}

void FXDlg7::on_gammaBar_valueChanged(int value)
{
    if (!gammaSync)
        return;
    const float gamma = float(value) / 100.0f;
    kvl::fx::edit(state(), [&](kvl::BrightnessValues& v) { v.gamma = gamma; });
    // gammaSync is still set, so a changed spin box runs its own handler, which has the last word:
    // slider 123 is first stored as 1.23 and then as 1.2301.
    gammaEdit->setValue(double(gamma));
    previewBox->UpdateResult();
}

void FXDlg7::on_gammaEdit_valueChanged(double value)
{
    if (!gammaSync)
        return;
    // A spin box value of 1.5 is stored as 1.5001, and the slider gets int(150.01) = 150.
    const float gamma = float(double(float(value)) + kGammaNudge);
    kvl::fx::edit(state(), [&](kvl::BrightnessValues& v) { v.gamma = gamma; });
    // The slider follows without writing back into the spin box, which would
    // reformat its text under the user's typing.
    gammaSync = false;
    gammaBar->setValue(int(gamma * 100.0f));
    gammaSync = true;
    previewBox->UpdateResult();
}

void FXDlg7::on_buttonBox_clicked(QAbstractButton* button)
{
    if (buttonBox->standardButton(button) != QDialogButtonBox::Reset)
        return;
    kvl::fx::edit(state(), [&](kvl::BrightnessValues& v) { v = savedVals; });
    // Reads the record, so the restore comes first. The gamma handlers are off meanwhile, so a
    // change of gamma alone is rendered by the explicit UpdateResult.
    showValues();
    previewBox->UpdateResult();
}

int kvl::DoParameters7(_EffectRecord* record) { return fx::runFilterDialog<FXDlg7>(record, state()); }
