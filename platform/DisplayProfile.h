// The operating system's ICC profile of the main display. The program reads
// it once at start-up to build the display transform of the views. This
// platform has no display colour service the program can query, so the
// answer is always "no profile" and the views assume sRGB. Any thread.
#pragma once

#include <cstdint>
#include <vector>

namespace kvl::platform {

// The profile bytes of the main display; empty when there is none.
std::vector<uint8_t> mainDisplayIccProfile();

} // namespace kvl::platform
