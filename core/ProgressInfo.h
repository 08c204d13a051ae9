// The progress range a long operation reports into: it moves its progress
// from `from` towards `to` out of a total of `scale`. Filled by the caller,
// read by the operation; plain values, no thread contract of its own.
#pragma once

namespace kvl {

struct _tprogress_info {
    double from = 0.0;
    double to = 100.0;
    double scale = 100.0;
};

} // namespace kvl
