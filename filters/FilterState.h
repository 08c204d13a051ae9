// The filters' parameter records as their dialogs reach them, each with the
// lock that makes a dialog's write and the preview worker's effect call
// exclusive (the dialog edits on the GUI thread while the worker reads), and
// the preview functions the dialogs' preview boxes run: the effect under the
// filter's lock. The host's own commands need no lock: they arrive on the
// GUI thread while no preview runs.
#pragma once

#include "filters/EffectRecord.h"
#include "filters/FilterParams.h"

#include <QMutex>
#include <QMutexLocker>

namespace kvl::fx {

template <class Values>
struct FilterState {
    Values& values;
    QMutex& lock;
    _EffectRecord*& record;
    int (*preview)();
};

FilterState<SharpenValues> sharpenState();
FilterState<UnsharpValues> unsharpState();
FilterState<BrightnessValues> brightnessState();
FilterState<BalanceValues> balanceState();
FilterState<_CurveStruct> curveState();
FilterState<LevelsValues> levelsState();

// Writes one change of a filter's record under its lock.
template <class Values, class Change>
void edit(const FilterState<Values>& s, Change change)
{
    QMutexLocker guard(&s.lock);
    change(s.values);
}

} // namespace kvl::fx
