/*
 * Edits the colour balance in the filter's shared state, one tonal range at a time. The range
 * field of the record decides which triple the sliders and spin boxes read and write, so it has to
 * be stored before FormUpdate refills them. Each control's slot writes through edit(), passes the
 * value to its partner control and refreshes the preview. The snapshot from the first show is
 * written back by the destructor unless the dialog was accepted.
 */
#include "filters/FXDlg3.h"

#include "filters/DialogRunner.h"
#include "filters/FilterDialogs.h"

#include <QPushButton>

#include <cstring>

QRect FXDlg3::PosRect(-1, -1, -1, -1);

namespace {

auto state() { return kvl::fx::balanceState(); }

// The triple the dialog edits: 0 shadows, 1 midtones, anything else the
// highlights.
int32_t* selectedTriple(kvl::BalanceValues& v)
{
    // The result points into v itself: setShift writes through it into the live record, FormUpdate
    // reads through it from a local copy.
    return v.range == 0 ? v.shadows : v.range == 1 ? v.midtones : v.highlights;
}

} // namespace

FXDlg3::FXDlg3(QWidget* parent) : QDialog(parent)
{
    setupUi(this);
    previewBox->resize(600, 280);
}

FXDlg3::~FXDlg3()
{
    // Cancel leaves the balance the user accepted last, not a neutral one:
    // the record is what the next run of the filter and its history use.
    if (result() != Accepted && shown)
        kvl::fx::edit(state(), [&](kvl::BalanceValues& v) { v = savedVals; });
}

void FXDlg3::FormUpdate()
{
    // A copy, because the setValue calls below fire slots that write to the live record. They
    // write to the range already stored there, so each value lands where it came from.
    kvl::BalanceValues v = state().values;
    brightBox->setChecked(v.keepBrightness != 0);
    const int32_t* t = selectedTriple(v);
    const int red = t[0], green = t[1], blue = t[2];
    redBar->setValue(red);
    redEdit->setValue(red);
    greenBar->setValue(green);
    greenEdit->setValue(green);
    blueBar->setValue(blue);
    blueEdit->setValue(blue);
    (v.range == 0 ? shadowRadio : v.range == 1 ? mediumRadio : lightRadio)->setChecked(true);
}

void FXDlg3::showEvent(QShowEvent* event)
{
    // A later show keeps the first snapshot, so Cancel also undoes changes made before the dialog
    // was hidden.
    if (!shown) savedVals = state().values;
    shown = true;
    FormUpdate();
    QDialog::showEvent(event);
}

void FXDlg3::hideEvent(QHideEvent* event)
{
    PosRect = geometry();
    QDialog::hideEvent(event);
}

void FXDlg3::setShift(int index, int value)
{
    kvl::fx::edit(state(), [&](kvl::BalanceValues& v) { selectedTriple(v)[index] = value; });
}

// Slider and spin box set each other, and this ends because Qt emits valueChanged only on a
// change: a slider moved to 20 sets the box to 20, whose slot stores 20 again and sets the slider
// to the 20 it already has.
void FXDlg3::on_redBar_valueChanged(int value)
{
    setShift(0, value);
    redEdit->setValue(value);
    previewBox->UpdateResult();
}

void FXDlg3::on_redEdit_valueChanged(int value)
{
    setShift(0, value);
    redBar->setValue(value);
    previewBox->UpdateResult();
}

void FXDlg3::on_greenBar_valueChanged(int value)
{
    setShift(1, value);
    greenEdit->setValue(value);
    previewBox->UpdateResult();
}

void FXDlg3::on_greenEdit_valueChanged(int value)
{
    setShift(1, value);
    greenBar->setValue(value);
    previewBox->UpdateResult();
}

void FXDlg3::on_blueBar_valueChanged(int value)
{
    setShift(2, value);
    blueEdit->setValue(value);
    previewBox->UpdateResult();
}

void FXDlg3::on_blueEdit_valueChanged(int value)
{
    setShift(2, value);
    blueBar->setValue(value);
    previewBox->UpdateResult();
}

void FXDlg3::on_brightBox_stateChanged(int)
{
    const uint8_t keep = brightBox->isChecked() ? 1 : 0;
    kvl::fx::edit(state(), [&](kvl::BalanceValues& v) { v.keepBrightness = keep; });
    previewBox->UpdateResult();
}

// If no button is checked the range stays as it is.
void FXDlg3::rangeChosen()
{
    kvl::fx::edit(state(), [&](kvl::BalanceValues& v) {
        if (shadowRadio->isChecked())
            v.range = 0;
        else if (mediumRadio->isChecked())
            v.range = 1;
        else if (lightRadio->isChecked())
            v.range = 2;
    });
    FormUpdate();
}

// The clicked signal does not come from setChecked, so FormUpdate can check a radio button without
// ending up here again.
void FXDlg3::on_shadowRadio_clicked() { rangeChosen(); }

void FXDlg3::on_mediumRadio_clicked() { rangeChosen(); }

void FXDlg3::on_lightRadio_clicked() { rangeChosen(); }

void FXDlg3::on_buttonBox_clicked(QAbstractButton* button)
{
    if (buttonBox->standardButton(button) != QDialogButtonBox::Reset)
        return;
    // Zero covers the whole record: the range returns to shadows and the brightness box is cleared
    // as well. savedVals is untouched, so Cancel still brings back the balance from before.
    kvl::fx::edit(state(), [](kvl::BalanceValues& v) { std::memset(&v, 0, sizeof v); });
    FormUpdate();
    previewBox->UpdateResult();
}

int kvl::DoParameters3(_EffectRecord* record) { return fx::runFilterDialog<FXDlg3>(record, state()); }
