/*
 * Defines both stamps, zero until set, and truncates system time to whole milliseconds.
 */
#include "view3d/Timer.h"

#include <chrono>

namespace kvl {

int64_t Timer::start_t = 0;
int64_t Timer::stop_t = 0;

int64_t Timer::now()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

} // namespace kvl
