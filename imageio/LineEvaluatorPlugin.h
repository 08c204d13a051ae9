// The colour library plug-in that runs 8-bit BGRA -> 8-bit BGRA transforms
// through the whole-line evaluators (LineEvaluator.h). When a transform is
// created, the library's own optimisation is run on its pipeline; a
// matrix-shaper or pre-linearised lookup-table result gets evaluator tables
// and the worker FastProcessFor8BGRA, everything else (other layouts, 16-bit,
// gamut checks, null transforms, other pipeline forms) keeps the library's
// standard path. Register once per colour context before its first transform;
// registration is not thread-safe against transforms being created.
#pragma once

#include <lcms2_plugin.h>

#include <cstdint>

namespace kvl {

enum class LineEvaluatorKind { None, MatShaper, Prelin };

// Registers the plug-in with a colour context (null: the process-wide
// context). Returns false when the library refuses it.
bool registerLineEvaluators(cmsContext context);

// Which evaluator a transform runs (None for the library's standard path).
LineEvaluatorKind lineEvaluatorOf(cmsHTRANSFORM transform);

// The transform worker: hands every line to the transform's evaluator.
void FastProcessFor8BGRA(struct _cmstransform_struct* transform, const void* in, void* out,
                         cmsUInt32Number pixelsPerLine, cmsUInt32Number lineCount,
                         const cmsStride* stride);

} // namespace kvl
