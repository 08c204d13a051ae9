// Small free helpers the plug-in carries: buffers (array allocation; out of
// memory throws std::bad_alloc, no function copies contents), rectangles,
// plane geometry and a portable reentrant random generator. Used by the
// dialogs' preview box and histogram widget; any thread, no shared state.
#pragma once

#include "core/PointD.h"
#include "core/Rect.h"

#include <cstdint>

namespace kvl {

uint8_t* talloc(unsigned size);                  // null for 0
uint8_t* trealloc(uint8_t* buf, unsigned size);  // frees buf, then talloc
void tfree(void* buf);
uint32_t* tuintAlloc(unsigned count);            // a valid array, also for 0
uint32_t* tuintRealloc(uint32_t* buf, unsigned count);
uint8_t* palloc(int size);                       // null for 0
uint8_t* prealloc(uint8_t* buf, int size);       // frees buf, then palloc
void pfree(uint8_t* buf);

// r becomes the union of r and s.
void trectOR(_trect& r, const _trect& s);
void trectExpand(_trect& r, int n);
void trectTranslate(_trect& r, int dx, int dy);
double tDeterminant2D(double a, double b, double c, double d);
// Direction from c to p in radians, 0 <= angle < 2 pi, growing from the
// positive x axis towards the positive y axis; pi / 2 when p equals c.
double getAngle(_tpointd p, _tpointd c);
_tpointd rotatePoint(_tpointd p, _tpointd c, double angle);
// 0 .. 2^31 - 1 from three steps of the classic linear congruential
// generator; the same sequence on every platform. *seed becomes the third
// step.
int rand_r(unsigned* seed);

} // namespace kvl
