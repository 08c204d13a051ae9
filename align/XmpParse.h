// kvl::XmpParse: reading values out of an input image's XMP packet text.
// getGPanoPose finds the panorama pose (heading, pitch, roll in degrees) that
// other programs store in the GPano namespace, in either the element form
// <GPano:PoseRollDegrees>-3.5</GPano:PoseRollDegrees> or the attribute form
// GPano:PoseRollDegrees="-3.5"; the horizon panel offers it for imported
// panoramas. Pure functions of their arguments; nothing is reported beyond
// the found flags.
#pragma once

#include <string>

namespace kvl {
namespace XmpParse {

// Longest number text read for one value; a pose value needs a few dozen
// characters at most, and the packet is untrusted.
constexpr size_t kMaxNumberChars = 64;

// Looks for roll, pitch and heading; each output is written only when its
// key was found (the element form wins over the attribute form). True when
// roll and pitch were both found; an empty packet writes nothing.
bool getGPanoPose(const std::string& packet, double& heading, double& pitch, double& roll);

} // namespace XmpParse
} // namespace kvl
