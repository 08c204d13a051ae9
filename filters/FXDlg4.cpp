/*
 * Edits input range, output range and gamma of one channel at a time in the levels filter's shared
 * state. The channel field of the record picks the array entry through m2idx, and FormUpdate shows
 * that entry in the controls. Spin boxes and bars then store their changes through edit(), pass
 * them to each other and refresh the preview. The snapshot taken on show serves both Reset and the
 * destructor, which writes it back unless the dialog was accepted.
 */
#include "filters/FXDlg4.h"

#include "filters/DialogRunner.h"
#include "filters/FilterDialogs.h"
#include "filters/Histogram.h"

#include <QPushButton>

#include <cmath>
#include <cstring>

QRect FXDlg4::PosRect(-1, -1, -1, -1);

namespace {

auto state() { return kvl::fx::levelsState(); }

// The gamma slider is logarithmic: 0.1 sits at 0, 1.0 at 100 and 10 at 200. Adding 0.5 rounds to
// the nearest step.
int gammaPosition(double g) { return int(std::log10(g * 10.0) * 100.0 + 0.5); }
// The inverse, exact only on whole steps: gamma 2.0 gives log10(20) * 100 = 130.1, so position
// 130, which comes back as about 1.995.
double gammaOf(int position) { return std::pow(10.0, position / 100.0) / 10.0; }

} // namespace

// The list runs grey, red, green, blue, but the value arrays run red, green, blue, grey: channel 2
// (green) gives entry 1, channel 0 gives entry 3, as does any number outside the list.
int m2idx(int channel) { return channel >= 1 && channel <= 3 ? channel - 1 : 3; }

FXDlg4::FXDlg4(QWidget* parent) : QDialog(parent)
{
    setupUi(this);
    // Inserting the first entry selects it: the dialog opens on "Grau".
    for (const char* name : {QT_TRANSLATE_NOOP("QObject", "Grau"), QT_TRANSLATE_NOOP("QObject", "Rot"),
                             QT_TRANSLATE_NOOP("QObject", "Grün"), QT_TRANSLATE_NOOP("QObject", "Blau")})
        channelBox->addItem(QObject::tr(name));
    outBar->SetDown(false);
    gradientBar->vertical = 0;
    previewBox->resize(600, 280);
}

FXDlg4::~FXDlg4()
{
    if (result() != Accepted)
        kvl::fx::edit(state(), [&](kvl::LevelsValues& v) { v = savedVals; });
}

void FXDlg4::FormUpdate()
{
    // A copy, because setting the spin boxes fires their slots, which write to the live record
    // while this method is still reading.
    const kvl::LevelsValues v = state().values;
    const int e = m2idx(v.channel);
    inLowEdit->setValue(v.inLow[e]);
    inHiEdit->setValue(v.inHigh[e]);
    outLowEdit->setValue(v.outLow[e]);
    outHiEdit->setValue(v.outHigh[e]);
    inBar->SetPositionLo(v.inLow[e]);
    inBar->SetPositionHi(v.inHigh[e]);
    outBar->SetPositionLo(v.outLow[e]);
    outBar->SetPositionHi(v.outHigh[e]);
    // With the gamma slots active, merely showing a gamma of 2.0 would move the slider to 130 and
    // store 1.995 in its place.
    modify4 = false;
    gammaBar->setValue(gammaPosition(v.gamma[e]));
    gammaEdit->setValue(v.gamma[e]);
    modify4 = true;
    // Without the block, the list's slot would call FormUpdate again from inside itself.
    channelBox->blockSignals(true);
    channelBox->setCurrentIndex(v.channel);
    channelBox->blockSignals(false);
    // All layers go off first, so just the chosen channel's histogram remains visible.
    histogram->SetRed(false);
    histogram->SetGreen(false);
    histogram->SetBlue(false);
    histogram->SetGray(false);
    switch (v.channel) {
    case 1: histogram->SetRed(true); break;
    case 2: histogram->SetGreen(true); break;
    case 3: histogram->SetBlue(true); break;
    default: histogram->SetGray(true); break;
    }
}

void FXDlg4::showEvent(QShowEvent* event)
{
    // Taken before FormUpdate, whose spin boxes may write values clipped to their own ranges back
    // into the record.
    savedVals = state().values;
    kvl::_EffectRecord* rec = state().record;
    if (rec && rec->srcLineFn) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        std::memset(histogram->counts(), 0, sizeof(int) * kvl::kHistogramBins);
        // Only bit 0 tells the pixel size, so the other bits are masked out.
        if (rec->is16Bit & 1)
            kvl::doHistogram16(histogram->counts(), rec->srcLineFn, rec->imageWidth, rec->imageHeight);
        else
            kvl::doHistogram(histogram->counts(), rec->srcLineFn, rec->imageWidth, rec->imageHeight);
        QApplication::restoreOverrideCursor();
    }
    FormUpdate();
    QDialog::showEvent(event);
}

void FXDlg4::hideEvent(QHideEvent* event)
{
    PosRect = geometry();
    QDialog::hideEvent(event);
}

void FXDlg4::on_inLowEdit_valueChanged(int value)
{
    // The channel is looked up inside the edit, so the value goes to the entry that is current at
    // that moment.
    kvl::fx::edit(state(), [&](kvl::LevelsValues& v) { v.inLow[m2idx(v.channel)] = value; });
    inBar->SetPositionLo(value);
    previewBox->UpdateResult();
}

void FXDlg4::on_inHiEdit_valueChanged(int value)
{
    kvl::fx::edit(state(), [&](kvl::LevelsValues& v) { v.inHigh[m2idx(v.channel)] = value; });
    inBar->SetPositionHi(value);
    previewBox->UpdateResult();
}

void FXDlg4::on_outLowEdit_valueChanged(int value)
{
    kvl::fx::edit(state(), [&](kvl::LevelsValues& v) { v.outLow[m2idx(v.channel)] = value; });
    outBar->SetPositionLo(value);
    previewBox->UpdateResult();
}

void FXDlg4::on_outHiEdit_valueChanged(int value)
{
    kvl::fx::edit(state(), [&](kvl::LevelsValues& v) { v.outHigh[m2idx(v.channel)] = value; });
    outBar->SetPositionHi(value);
    previewBox->UpdateResult();
}

void FXDlg4::on_inBar_changed()
{
    // Both ends are stored in one edit, so that code taking the same lock does not meet a new high
    // end with an old low one. The spin boxes follow afterwards; their slots store the same
    // numbers again.
    kvl::fx::edit(state(), [&](kvl::LevelsValues& v) {
        v.inHigh[m2idx(v.channel)] = inBar->high;
        v.inLow[m2idx(v.channel)] = inBar->low;
    });
    inHiEdit->setValue(inBar->high);
    inLowEdit->setValue(inBar->low);
    previewBox->UpdateResult();
}

void FXDlg4::on_outBar_changed()
{
    kvl::fx::edit(state(), [&](kvl::LevelsValues& v) {
        v.outHigh[m2idx(v.channel)] = outBar->high;
        v.outLow[m2idx(v.channel)] = outBar->low;
    });
    outHiEdit->setValue(outBar->high);
    outLowEdit->setValue(outBar->low);
    previewBox->UpdateResult();
}

void FXDlg4::on_gammaEdit_valueChanged(double value)
{
    // The guard breaks the loop between box and slider. Without it a typed 2.0 would return from
    // the slider as 1.995.
    if (!modify4)
        return;
    modify4 = false;
    kvl::fx::edit(state(), [&](kvl::LevelsValues& v) { v.gamma[m2idx(v.channel)] = value; });
    gammaBar->setValue(gammaPosition(value));
    modify4 = true;
    previewBox->UpdateResult();
}

void FXDlg4::on_gammaBar_valueChanged(int value)
{
    if (!modify4)
        return;
    modify4 = false;
    // The unrounded g is stored; the spin box rounds to its own decimals, and the guard keeps that
    // rounded number out of the record.
    const double g = gammaOf(value);
    kvl::fx::edit(state(), [&](kvl::LevelsValues& v) { v.gamma[m2idx(v.channel)] = g; });
    gammaEdit->setValue(g);
    modify4 = true;
    previewBox->UpdateResult();
}

void FXDlg4::on_channelBox_currentIndexChanged(int index)
{
    // Stored before FormUpdate, which reads the channel from the record. The levels themselves
    // stay the same, so the preview is not asked for a new result here.
    kvl::fx::edit(state(), [&](kvl::LevelsValues& v) { v.channel = index; });
    FormUpdate();
}

void FXDlg4::on_buttonBox_clicked(QAbstractButton* button)
{
    if (buttonBox->standardButton(button) != QDialogButtonBox::Reset)
        return;
    // This brings back all channels and the channel choice of show time, not just the entry on
    // view.
    kvl::fx::edit(state(), [&](kvl::LevelsValues& v) { v = savedVals; });
    FormUpdate();
    previewBox->UpdateResult();
}

int kvl::DoParameters4(_EffectRecord* record) { return fx::runFilterDialog<FXDlg4>(record, state()); }
