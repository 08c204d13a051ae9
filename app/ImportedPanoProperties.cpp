#include "app/ImportedPanoProperties.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace {

// At most this much of the property text is read.
constexpr size_t kMaxPropertyText = 1023;

std::string propertyText(const std::string& packet)
{
    static const std::string open = "<ZentrelXMP:properties>";
    static const std::string close = "</ZentrelXMP:properties>";
    static const std::string attribute = "ZentrelXMP:properties=\"";
    size_t start = packet.find(open);
    size_t end = std::string::npos;
    if (start != std::string::npos) {
        start += open.size();
        end = packet.find(close, start);
    } else {
        start = packet.find(attribute);
        if (start == std::string::npos) return {};
        start += attribute.size();
        end = packet.find('"', start);
    }
    if (end == std::string::npos) end = packet.size();
    return packet.substr(start, std::min(end - start, kMaxPropertyText));
}

// Blanks outside double quotes separate the tokens; a token loses one
// enclosing quote at either end.
std::vector<std::string> tokens(const std::string& text)
{
    std::vector<std::string> list;
    std::string current;
    bool quoted = false;
    auto flush = [&] {
        if (current.empty()) return;
        if (current.front() == '"') current.erase(0, 1);
        if (!current.empty() && current.back() == '"') current.pop_back();
        list.push_back(current);
        current.clear();
    };
    for (const char c : text) {
        if (c == '"') quoted = !quoted;
        if ((c == ' ' && !quoted) || c == '\n') {
            flush();
            continue;
        }
        current += c;
    }
    flush();
    return list;
}

double clamped(const std::string& value, double low, double high)
{
    return std::clamp(std::atof(value.c_str()), low, high);
}

} // namespace

ImportedPanoProperties readImportedPanoProperties(const std::string& xmpPacket)
{
    ImportedPanoProperties p;
    const std::vector<std::string> list = tokens(propertyText(xmpPacket));
    if (list.size() < 2) return p;
    bool minPan = false, maxPan = false, minTilt = false, maxTilt = false, projection = false;
    for (size_t i = 0; i + 1 < list.size(); ++i) {
        const std::string& name = list[i];
        const std::string& value = list[i + 1];
        if (name == "-minpan") {
            p.minPan = clamped(value, 0.0, 360.0);
            minPan = true;
        } else if (name == "-maxpan") {
            p.maxPan = clamped(value, 0.0, 360.0);
            maxPan = true;
        } else if (name == "-mintilt") {
            p.minTilt = clamped(value, -90.0, 90.0);
            minTilt = true;
        } else if (name == "-maxtilt") {
            p.maxTilt = clamped(value, -90.0, 90.0);
            maxTilt = true;
        } else if (name == "-projection") {
            if (value == "spherical" || value == "cylindrical") {
                p.spherical = value == "spherical";
                projection = true;
            }
        }
    }
    p.complete = minPan && maxPan && minTilt && maxTilt && projection;
    return p;
}
