// The one way every filter dialog is run (see FilterDialogs.h): the dialog
// scales itself through the record's callback and comes back where it was
// last closed, its preview box gets the record and the locked effect, and
// the preview is stopped before the dialog's destructor settles the
// parameters. GUI thread only.
#pragma once

#include "filters/FilterState.h"
#include "filters/PreviewBoxFilter.h"

#include <QApplication>
#include <QDialog>

namespace kvl::fx {

template <class Dialog, class Values>
int runFilterDialog(_EffectRecord* record, const FilterState<Values>& state)
{
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return int(kFilterDialogMissing);
    Dialog dialog(record ? record->parentWidget : nullptr);
    if (record && record->applyDpiScaleFn)
        record->applyDpiScaleFn(&dialog, false);
    // The place kept from the last run was taken from a scaled dialog: put
    // back before the scaling, it grew by the scale at every opening.
    if (Dialog::PosRect.left() != -1 && Dialog::PosRect.top() != -1)
        dialog.setGeometry(Dialog::PosRect);
    dialog.previewBox->setPic(record, state.preview);
    dialog.previewBox->UpdateBoxes();
    dialog.previewBox->Start();
    const int result = dialog.exec();
    dialog.previewBox->Stop();
    return result == QDialog::Accepted ? 1 : 0;
}

} // namespace kvl::fx
