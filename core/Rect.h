// kvl::_trect: an integer pixel rectangle; right and bottom are exclusive.
// Plain value, passed by value.
#pragma once

#include <cstdint>

namespace kvl {

struct _trect {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
};

static_assert(sizeof(_trect) == 16, "four 32-bit ints");

} // namespace kvl
