/*
 * Small helpers for rectangles, angles and rotation, and a repeatable random number generator
 * whose whole state is the caller's seed.
 */
#include "filters/BaseHelpers.h"

#include <algorithm>
#include <cmath>

namespace kvl {

// Grows r to the box around both; an empty s is not treated specially and still pulls the edges.
void trectOR(_trect& r, const _trect& s)
{
    r.left = std::min(r.left, s.left);
    r.top = std::min(r.top, s.top);
    r.right = std::max(r.right, s.right);
    r.bottom = std::max(r.bottom, s.bottom);
}

void trectExpand(_trect& r, int n)
{
    r.left -= n;
    r.top -= n;
    r.right += n;
    r.bottom += n;
}

void trectTranslate(_trect& r, int dx, int dy)
{
    r.left += dx;
    r.right += dx;
    r.top += dy;
    r.bottom += dy;
}

double tDeterminant2D(double a, double b, double c, double d) { return a * d - b * c; }

// Direction from c to p in radians, from 0 up to 2 pi. atan covers the right half alone, so the
// other cases are shifted: dx = -1, dy = 1 gives -pi/4 + pi = 3 pi/4. Equal points give pi/2.
double getAngle(_tpointd p, _tpointd c)
{
    const double dx = p.x - c.x;
    const double dy = p.y - c.y;
    double a = dx != 0 ? std::atan(dy / dx) : M_PI / 2;
    if (dx > 0 && dy < 0)
        a += 2 * M_PI;
    if (dx == 0 && dy < 0)
        a += M_PI;
    if (dx < 0)
        a += M_PI;
    return a;
}

_tpointd rotatePoint(_tpointd p, _tpointd c, double angle)
{
    const double dx = p.x - c.x;
    const double dy = p.y - c.y;
    const double cs = std::cos(angle);
    const double sn = std::sin(angle);
    return {c.x + dx * cs - dy * sn, c.y + dx * sn + dy * cs};
}

// Joins 11, 10 and 10 bits of three generator steps into 31 bits, so the int is not negative.
int rand_r(unsigned* seed)
{
    uint32_t next = *seed;
    next = next * 1103515245u + 12345u;
    uint32_t result = (next >> 16) & 2047u;
    next = next * 1103515245u + 12345u;
    result = result << 10 | ((next >> 16) & 1023u);
    next = next * 1103515245u + 12345u;
    result = result << 10 | ((next >> 16) & 1023u);
    *seed = next;
    return int(result);
}

} // namespace kvl
