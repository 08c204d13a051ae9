// kvl::_tileoffset: one tile of an overlap's details alignment: a rectangle
// in overlap coordinates and the displacement of the right image against the
// left one at that tile. Plain 24-byte value; tile lists are stored raw in
// project files and edited by the details tools.
#pragma once

#include "core/Point.h"
#include "core/Rect.h"

#include <cstddef>
#include <cstdint>

namespace kvl {

struct _tileoffset {
    _trect rect;   // left, top, right, bottom; right and bottom exclusive
    tpoint offset; // full-resolution pixels
};

static_assert(sizeof(_tileoffset) == 24, "stored raw in project files");
static_assert(offsetof(_tileoffset, offset) == 16, "offset follows the rectangle");

// Tiles are equal when all six ints are.
inline bool operator==(const _tileoffset& a, const _tileoffset& b)
{
    return a.rect.left == b.rect.left && a.rect.top == b.rect.top && a.rect.right == b.rect.right &&
           a.rect.bottom == b.rect.bottom && a.offset.x == b.offset.x && a.offset.y == b.offset.y;
}
inline bool operator!=(const _tileoffset& a, const _tileoffset& b) { return !(a == b); }

} // namespace kvl
