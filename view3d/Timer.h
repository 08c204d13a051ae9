// kvl::Timer: two process-wide wall-clock stamps, milliseconds since the
// epoch, that the 3D view takes when a paint of its perspective view starts
// and when it ends; they tell how long the last 3D paint took. Written and
// read on the GUI thread only.
#pragma once

#include <cstdint>

namespace kvl {

struct Timer {
    static int64_t start_t;
    static int64_t stop_t;
    // The wall-clock time now.
    static int64_t now();
};

} // namespace kvl
