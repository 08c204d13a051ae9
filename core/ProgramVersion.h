// The program's name and version as every window and file shows them: the
// splash, the about window and the window titles take their texts from here,
// so that no two places name different versions. Constants only.
#pragma once

namespace kvl {

constexpr const char* kProductName = "Zentrel";
// Major and minor, as the program introduces itself ("Zentrel 3.6").
constexpr const char* kVersionShort = "3.6";
// With the patch level, where the exact build matters.
constexpr const char* kVersionFull = "3.6.7";

} // namespace kvl
