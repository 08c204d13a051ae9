/*
 * Lets the user shape the tone curves directly in the filter's shared state, so the preview shows
 * each change at once. Showing the dialog takes a snapshot of the values, fills the controls and
 * counts the source image's histogram. After that each slot changes the state through edit(),
 * brings the editor into line and asks the preview for a new result. Reset copies the snapshot
 * back, and so does the destructor unless the dialog was accepted. The modify flag is off while
 * code sets the two lists, so that their slots react to the user alone.
 */
#include "filters/FXDlg.h"

#include "filters/CurveFile.h"
#include "filters/DialogRunner.h"
#include "filters/FilterDialogs.h"
#include "filters/Histogram.h"
#include "widgets/PlainMessageBox.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>

#include <cstring>

QRect FXDlg::PosRect(-1, -1, -1, -1);

namespace {

auto state() { return kvl::fx::curveState(); }

// The curve and histogram layer of each entry of the channel list.
kvl::_CurveChannel* channelCurve(kvl::_CurveStruct& c, int channel)
{
    // An index outside 0 to 3 gives null, which the callers test for.
    switch (channel) {
    case 0: return &c.red;
    case 1: return &c.green;
    case 2: return &c.blue;
    case 3: return &c.master;
    default: return nullptr;
    }
}
// The channel list starts with red and ends with grey, while the histogram keeps grey in layer 0:
// channel 3 maps to layer 0, channel 0 to layer 1.
constexpr int kHistogramLayer[4] = {1, 2, 3, 0};

} // namespace

std::string WStringToString(const std::wstring& s) { return QString::fromStdWString(s).toUtf8().toStdString(); }

FXDlg::FXDlg(QWidget* parent) : QDialog(parent)
{
    setupUi(this);
    // The first item added to an empty list becomes current and fires the list's slot. With modify
    // on, that would overwrite the stored channel and mode with 0 before the dialog has read them.
    modify = false;
    for (const char* name : {QT_TRANSLATE_NOOP("QObject", "Rot"), QT_TRANSLATE_NOOP("QObject", "Grün"),
                             QT_TRANSLATE_NOOP("QObject", "Blau"), QT_TRANSLATE_NOOP("QObject", "Grau")})
        channelBox->addItem(QObject::tr(name));
    for (const char* name : {QT_TRANSLATE_NOOP("QObject", "Manuell"), QT_TRANSLATE_NOOP("QObject", "Kurve"),
                             QT_TRANSLATE_NOOP("QObject", "Linear")})
        modeBox->addItem(QObject::tr(name));
    vertGradient->vertical = 1;
    horzGradient->vertical = 0;
    modify = true;
    curveEdit->setLock(&state().lock);
    previewBox->resize(600, 280);
}

FXDlg::~FXDlg()
{
    // result() is Rejected until the dialog is accepted, so closing the window counts as Cancel.
    // The editor is detached first because it points into the values that the assignment replaces.
    if (result() != Accepted) {
        curveEdit->setCurve(nullptr);
        kvl::fx::edit(state(), [&](kvl::_CurveStruct& v) { v = savedVals; });
    }
}

// An unknown channel leaves the editor on the curve it has. The order matters: the editor must
// already point at the new channel when its table is copied below.
void FXDlg::SetChannel(int channel)
{
    kvl::_CurveStruct& v = state().values;
    kvl::_CurveChannel* c = channelCurve(v, channel);
    if (c) {
        curveEdit->setCurve(c);
        curveEdit->setHistogramChannel(kHistogramLayer[channel]);
    }
    // In manual mode lut is the hand-made table itself; manualLut is the copy that SetMode brings
    // back after a visit to another mode.
    if (v.mode == 0 && curveEdit->currentCurve())
        kvl::fx::edit(state(), [&](kvl::_CurveStruct&) {
            std::memcpy(curveEdit->currentCurve()->manualLut, curveEdit->currentCurve()->lut, 256);
        });
    curveEdit->UpdateCurves();
}

// Going from manual to curve and back (0, 1, 0) first saves each lut in manualLut, then copies it
// back, so the hand-made tables survive whatever the other mode puts into lut. From 0 to 0 both
// copies run and lut ends as it was.
void FXDlg::SetMode(int m)
{
    kvl::_CurveStruct& v = state().values;
    kvl::_CurveChannel* all[4] = {&v.red, &v.green, &v.blue, &v.master};
    kvl::fx::edit(state(), [&](kvl::_CurveStruct&) {
        if (v.mode == 0)
            for (kvl::_CurveChannel* c : all)
                std::memcpy(c->manualLut, c->lut, 256);
        if (m == 0)
            for (kvl::_CurveChannel* c : all)
                std::memcpy(c->lut, c->manualLut, 256);
        // Stored last, because the test above needs the mode being left.
        v.mode = m;
    });
    // The editor holds one curve at a time, so the other channels are passed through it in turn
    // and the user's curve is put back at the end. If no curve was set yet, current is null and
    // all four take the loop.
    kvl::_CurveChannel* current = curveEdit->currentCurve();
    curveEdit->SetMode(m);
    for (kvl::_CurveChannel* c : all) {
        if (c == current)
            continue;
        curveEdit->setCurve(c);
        curveEdit->SetMode(m);
    }
    curveEdit->setCurve(current);
}

// Calls SetMode and SetChannel directly and sets the lists with modify off; otherwise the list
// slots would do the same work again, and would do nothing at all where the index had not changed.
void FXDlg::showCurve()
{
    const kvl::_CurveStruct& v = state().values;
    SetMode(v.mode);
    modify = false;
    modeBox->setCurrentIndex(v.mode);
    modify = true;
    SetChannel(v.channel);
    modify = false;
    channelBox->setCurrentIndex(v.channel);
    modify = true;
    smButton->setEnabled(v.mode == 0);
}

void FXDlg::showEvent(QShowEvent* event)
{
    // Taken before showCurve, since SetMode and SetChannel already write to the tables.
    savedVals = state().values;
    showCurve();
    kvl::_EffectRecord* rec = state().record;
    // Without a record or a source callback the histogram is left alone. Clearing the bins drops
    // the counts of an earlier show.
    if (rec && rec->srcLineFn) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        std::memset(curveEdit->histogram(), 0, sizeof(int) * kvl::kHistogramBins);
        if (rec->is16Bit & 1)
            kvl::doHistogram16(curveEdit->histogram(), rec->srcLineFn, rec->imageWidth, rec->imageHeight);
        else
            kvl::doHistogram(curveEdit->histogram(), rec->srcLineFn, rec->imageWidth, rec->imageHeight);
        QApplication::restoreOverrideCursor();
    }
    QDialog::showEvent(event);
}

void FXDlg::hideEvent(QHideEvent* event)
{
    // Static, so the place outlives this dialog object.
    PosRect = geometry();
    QDialog::hideEvent(event);
}

void FXDlg::on_modeBox_currentIndexChanged(int index)
{
    if (!modify)
        return;
    SetMode(index);
    smButton->setEnabled(index == 0);
    previewBox->UpdateResult();
}

void FXDlg::on_channelBox_currentIndexChanged(int index)
{
    if (!modify)
        return;
    // The channel is stored first because on_delButton_clicked picks its curve by v.channel, not
    // by the list.
    kvl::fx::edit(state(), [&](kvl::_CurveStruct& v) { v.channel = index; });
    SetChannel(index);
    previewBox->UpdateResult();
}

void FXDlg::on_delButton_clicked()
{
    kvl::_CurveStruct& v = state().values;
    if (kvl::_CurveChannel* c = channelCurve(v, v.channel))
        kvl::fx::edit(state(), [&](kvl::_CurveStruct&) {
            // Both forms of the curve become the straight line: the table maps each value to
            // itself, and the points keep just the two ends. SetChannel below then makes the
            // editor take it up and, in manual mode, renews manualLut too.
            for (int k = 0; k < 256; ++k)
                c->lut[k] = uint8_t(k);
            c->points = {{0, 0}, {255, 255}};
        });
    SetChannel(v.channel);
    previewBox->UpdateResult();
}

void FXDlg::on_smButton_clicked()
{
    if (state().values.mode == 0)
        curveEdit->Smooth();
    previewBox->UpdateResult();
}

void FXDlg::on_curveEdit_changed() { previewBox->UpdateResult(); }

void FXDlg::on_buttonBox_clicked(QAbstractButton* button)
{
    // The other buttons need nothing here; Reset leaves the dialog open.
    if (buttonBox->standardButton(button) != QDialogButtonBox::Reset)
        return;
    kvl::fx::edit(state(), [&](kvl::_CurveStruct& v) { v = savedVals; });
    showCurve();
    previewBox->UpdateResult();
}

bool FXDlg::load(const std::string& path)
{
    kvl::CurveFileData file;
    // The file is read into a local first, so a failed read leaves the current curve untouched.
    if (!kvl::readCurveFile(path.c_str(), file))
        return false;
    kvl::fx::edit(state(), [&](kvl::_CurveStruct& v) { kvl::takeCurveFile(file, v); });
    SetMode(file.mode);
    return true;
}

bool FXDlg::saveAs(const std::string& path) { return kvl::writeCurveFile(path.c_str(), state().values); }

// The folder a curve was last loaded from or saved to in this session:
// both dialogs start there, where the user's curves are.
static QString lastCurveFolder;

void FXDlg::on_openButton_clicked()
{
    const QString name = QFileDialog::getOpenFileName(this, QObject::tr("Kurve laden..."), lastCurveFolder,
                                                      QObject::tr("Tonkurve (*.pcv)"));
    if (name.isEmpty())
        return;
    // Remembered before loading, so the folder is kept even if the file turns out to be
    // unreadable.
    lastCurveFolder = QFileInfo(name).absolutePath();
    if (!load(WStringToString(name.toStdWString()))) {
        PlainMessageBox::critical(this, QObject::tr("Fehler!"), QObject::tr("Fehler beim Öffnen von '%1'").arg(name));
        return;
    }
    // load() has already switched the mode; the list only has to follow without calling SetMode
    // again.
    modify = false;
    modeBox->setCurrentIndex(state().values.mode);
    modify = true;
    smButton->setEnabled(state().values.mode == 0);
    previewBox->UpdateResult();
}

void FXDlg::on_saveButton_clicked()
{
    const QString name = QFileDialog::getSaveFileName(this, QObject::tr("Kurve speichern..."), lastCurveFolder,
                                                      QObject::tr("Tonkurve (*.pcv)"));
    if (name.isEmpty())
        return;
    lastCurveFolder = QFileInfo(name).absolutePath();
    if (!saveAs(WStringToString(name.toStdWString())))
        PlainMessageBox::critical(this, QObject::tr("Fehler!"), QObject::tr("Fehler beim Speichern von '%1'").arg(name));
}

int kvl::DoParameters(_EffectRecord* record) { return fx::runFilterDialog<FXDlg>(record, state()); }
