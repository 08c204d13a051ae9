// The dialog runners behind command 1 of the entries: each creates its
// filter's dialog under the record's parent widget, attaches the record and
// the filter's preview function to the preview box, runs the dialog modally
// and stops the preview before the dialog goes. The answer is 1 when the
// dialog was accepted, 0 when not, and kFilterDialogMissing in a process
// without a widget application. GUI thread only.
#pragma once

#include "filters/EffectRecord.h"

namespace kvl {

int DoParameters2(_EffectRecord* record); // sharpen
int DoParameters8(_EffectRecord* record); // unsharp mask
int DoParameters7(_EffectRecord* record); // brightness, contrast, gamma
int DoParameters3(_EffectRecord* record); // colour balance
int DoParameters(_EffectRecord* record);  // tone curve
int DoParameters4(_EffectRecord* record); // levels

} // namespace kvl
