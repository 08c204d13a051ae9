/*
 * Keeps the unsharp mask's radius and threshold equal in slider, spin box and shared record. A
 * handler first sets the partner control, then stores the slider's value under the lock and
 * renders the preview. Reset and an unaccepted close write back the record saved at show time.
 */
#include "filters/FXDlg8.h"

#include "filters/DialogRunner.h"
#include "filters/FilterDialogs.h"

#include <QPushButton>

QRect FXDlg8::PosRect(-1, -1, -1, -1);

namespace {
auto state() { return kvl::fx::unsharpState(); }
} // namespace

FXDlg8::FXDlg8(QWidget* parent) : QDialog(parent)
{
    setupUi(this);
    previewBox->resize(600, 280);
}

FXDlg8::~FXDlg8()
{
    // Holds for every way of closing that does not go through accept().
    if (result() != Accepted)
        kvl::fx::edit(state(), [&](kvl::UnsharpValues& v) { v = savedVals; });
}

void FXDlg8::showValues()
{
    const kvl::UnsharpValues v = state().values;
    thresEdit->setValue(v.threshold);
    thresBar->setValue(v.threshold);
    // The spin box takes whole numbers: a radius of 2.7 is shown as 2, and the edit below then
    // stores 2.0.
    valueEdit->setValue(int(v.radius));
    valueBar->setValue(valueEdit->value());
    // The controls' handlers run only on a change; what the dialog shows is
    // what the filter applies, also when the controls stood there already.
    kvl::fx::edit(state(), [&](kvl::UnsharpValues& u) {
        u.radius = float(valueBar->value());
        u.threshold = thresBar->value();
    });
}

void FXDlg8::showEvent(QShowEvent* event)
{
    // Must precede showValues, which rewrites the record; Cancel thus brings back a radius of 2.7
    // unrounded.
    savedVals = state().values;
    showValues();
    QDialog::showEvent(event);
}

void FXDlg8::hideEvent(QHideEvent* event)
{
    PosRect = geometry();
    QDialog::hideEvent(event);
}

void FXDlg8::on_valueBar_valueChanged(int value)
{
    valueEdit->setValue(value);
    kvl::fx::edit(state(), [&](kvl::UnsharpValues& v) { v.radius = float(valueBar->value()); });
    previewBox->UpdateResult();
}

void FXDlg8::on_valueEdit_valueChanged(int value)
{
    // The slider has to move before the edit, which reads the slider and not the argument. A
    // number beyond the slider's range is therefore stored as the slider's limit.
    valueBar->setValue(value);
    kvl::fx::edit(state(), [&](kvl::UnsharpValues& v) { v.radius = float(valueBar->value()); });
    previewBox->UpdateResult();
}

void FXDlg8::on_thresBar_valueChanged(int value)
{
    thresEdit->setValue(value);
    kvl::fx::edit(state(), [&](kvl::UnsharpValues& v) { v.threshold = thresBar->value(); });
    previewBox->UpdateResult();
}

void FXDlg8::on_thresEdit_valueChanged(int value)
{
    thresBar->setValue(value);
    kvl::fx::edit(state(), [&](kvl::UnsharpValues& v) { v.threshold = thresBar->value(); });
    previewBox->UpdateResult();
}

void FXDlg8::on_buttonBox_clicked(QAbstractButton* button)
{
    if (buttonBox->standardButton(button) != QDialogButtonBox::Reset)
        return;
    kvl::fx::edit(state(), [&](kvl::UnsharpValues& v) { v = savedVals; });
    // Showing the restored values rounds the radius to the slider again, as at show time.
    showValues();
    previewBox->UpdateResult();
}

int kvl::DoParameters8(_EffectRecord* record) { return fx::runFilterDialog<FXDlg8>(record, state()); }
