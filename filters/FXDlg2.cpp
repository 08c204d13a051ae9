/*
 * Ties one slider to the strength in the sharpen filter's shared state: showing the dialog saves
 * the strength, each move stores a new one and refreshes the preview, and Reset or any end but
 * acceptance writes the saved one back.
 */
#include "filters/FXDlg2.h"

#include "filters/DialogRunner.h"
#include "filters/FilterDialogs.h"

#include <QPushButton>

QRect FXDlg2::PosRect(-1, -1, -1, -1);

namespace {
auto state() { return kvl::fx::sharpenState(); }
} // namespace

FXDlg2::FXDlg2(QWidget* parent) : QDialog(parent)
{
    setupUi(this);
    previewBox->resize(600, 280);
}

FXDlg2::~FXDlg2()
{
    if (result() != Accepted)
        kvl::fx::edit(state(), [&](kvl::SharpenValues& v) { v.strength = savedVals; });
}

void FXDlg2::showEvent(QShowEvent* event)
{
    // Saved before the slider is set: setValue can fire the slot below, which stores the slider's
    // value, clipped to the slider's range.
    savedVals = state().values.strength;
    sharpenBar->setValue(savedVals);
    QDialog::showEvent(event);
}

void FXDlg2::hideEvent(QHideEvent* event)
{
    PosRect = geometry();
    QDialog::hideEvent(event);
}

void FXDlg2::on_sharpenBar_valueChanged(int value)
{
    kvl::fx::edit(state(), [&](kvl::SharpenValues& v) { v.strength = value; });
    previewBox->UpdateResult();
}

void FXDlg2::on_buttonBox_clicked(QAbstractButton* button)
{
    if (buttonBox->standardButton(button) != QDialogButtonBox::Reset)
        return;
    // Stored directly as well, since a slider already at this value emits nothing.
    kvl::fx::edit(state(), [&](kvl::SharpenValues& v) { v.strength = savedVals; });
    sharpenBar->setValue(savedVals);
    previewBox->UpdateResult();
}

int kvl::DoParameters2(_EffectRecord* record) { return fx::runFilterDialog<FXDlg2>(record, state()); }
