#include "align/XmpParse.h"

#include "core/CLocale.h"

#include <algorithm>

namespace kvl {
namespace XmpParse {

namespace {

struct PoseKey {
    const char* element;   // opening tag
    const char* attribute; // attribute name
};

constexpr PoseKey kRoll = {"<GPano:PoseRollDegrees>", "GPano:PoseRollDegrees"};
constexpr PoseKey kPitch = {"<GPano:PosePitchDegrees>", "GPano:PosePitchDegrees"};
constexpr PoseKey kHeading = {"<GPano:PoseHeadingDegrees>", "GPano:PoseHeadingDegrees"};

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// The number at the start of text[first, last), at most kMaxNumberChars of
// it, in the "C" locale; text without a number reads as 0.
double readNumber(const std::string& text, size_t first, size_t last)
{
    last = std::min({last, text.size(), first + kMaxNumberChars});
    if (first >= last) return 0.0;
    const std::string bounded = text.substr(first, last - first);
    return parseDoubleC(bounded.c_str());
}

// The value of an attribute written name="value" or name='value' (blanks
// allowed around the equals sign): the number inside the quotes. Other
// occurrences of the name (in text or as part of a longer name) are passed over.
bool readAttribute(const std::string& packet, const char* name, double& value)
{
    const std::string key(name);
    for (size_t at = packet.find(key); at != std::string::npos; at = packet.find(key, at + 1)) {
        if (at > 0 && !isSpace(packet[at - 1])) continue;
        size_t i = at + key.size();
        while (i < packet.size() && isSpace(packet[i])) ++i;
        if (i >= packet.size() || packet[i] != '=') continue;
        ++i;
        while (i < packet.size() && isSpace(packet[i])) ++i;
        if (i >= packet.size() || (packet[i] != '"' && packet[i] != '\'')) continue;
        const size_t close = packet.find(packet[i], i + 1);
        if (close == std::string::npos) continue;
        value = readNumber(packet, i + 1, close);
        return true;
    }
    return false;
}

bool readValue(const std::string& packet, const PoseKey& key, double& out)
{
    const std::string element(key.element);
    const size_t at = packet.find(element);
    if (at != std::string::npos) {
        const size_t first = at + element.size();
        out = readNumber(packet, first, packet.find('<', first));
        return true;
    }
    return readAttribute(packet, key.attribute, out);
}

} // namespace

bool getGPanoPose(const std::string& packet, double& heading, double& pitch, double& roll)
{
    if (packet.empty()) return false;
    const bool rollFound = readValue(packet, kRoll, roll);
    const bool pitchFound = readValue(packet, kPitch, pitch);
    readValue(packet, kHeading, heading);
    return rollFound && pitchFound;
}

} // namespace XmpParse
} // namespace kvl
