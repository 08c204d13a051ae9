// kvl::tpoint: an integer pixel position, x then y. Plain value.
#pragma once

#include <cstdint>

namespace kvl {

struct tpoint {
    int32_t x = 0;
    int32_t y = 0;
};

inline bool operator==(const tpoint& a, const tpoint& b) { return a.x == b.x && a.y == b.y; }
inline bool operator!=(const tpoint& a, const tpoint& b) { return !(a == b); }

static_assert(sizeof(tpoint) == 8, "two 32-bit ints");

} // namespace kvl
