// The operating system's ICC profile of the main display. The program reads
// it once at start-up to build the display transform of the views. On X11
// the colour-managed desktops publish it as the root window's property
// "_ICC_PROFILE" ("_ICC_PROFILE_n" for screen n > 0), bytes of format 8; on
// other platform plugins (off-screen, Wayland) the program cannot ask, and
// the answer is "no profile": the views assume sRGB. GUI thread, after the
// application object exists.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace kvl::platform {

// The profile bytes of the main display; empty when there is none, when it
// is longer than maxBytes (nothing beyond that is fetched) or when the
// property does not hold bytes.
std::vector<uint8_t> mainDisplayIccProfile(size_t maxBytes);

} // namespace kvl::platform
