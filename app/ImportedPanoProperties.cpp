#include "app/ImportedPanoProperties.h"

#include "singlerow/PanoramaSingleRow.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <vector>

namespace {

using kvl::singlerow::PanoramaSingleRow;

constexpr double kPi = 3.141592653589793;
// Computed and stored tilt limits may differ by this much (degrees).
constexpr double kTiltTolerance = 2.0;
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

// A value is a decimal number only when the whole token is one, written
// with a point whatever the locale; anything else ("", "abc", "12abc",
// "nan", "inf") leaves the option unset.
bool number(const std::string& value, double low, double high, double* out)
{
    const char* begin = value.data();
    const char* end = begin + value.size();
    if (begin != end && *begin == '+') ++begin;
    double v = 0.0;
    const auto [stop, error] = std::from_chars(begin, end, v);
    if (error != std::errc() || stop != end || !std::isfinite(v)) return false;
    *out = std::clamp(v, low, high);
    return true;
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
            minPan = number(value, 0.0, 360.0, &p.minPan);
        } else if (name == "-maxpan") {
            maxPan = number(value, 0.0, 360.0, &p.maxPan);
        } else if (name == "-mintilt") {
            minTilt = number(value, -90.0, 90.0, &p.minTilt);
        } else if (name == "-maxtilt") {
            maxTilt = number(value, -90.0, 90.0, &p.maxTilt);
        } else if (name == "-projection") {
            if (value == "spherical" || value == "cylindrical") {
                p.spherical = value == "spherical";
                projection = true;
            }
        }
    }
    // A pan range that is empty or runs backwards describes no picture: the
    // dialog asks rather than set up a panorama of no or negative width.
    p.complete = minPan && maxPan && minTilt && maxTilt && projection && p.maxPan > p.minPan;
    return p;
}

bool applyImportedPanoProperties(PanoramaSingleRow& p, const ImportedPanoProperties& props)
{
    if (!props.complete || !p.options) return false;
    kvl::_panoconfig& cfg = p.options->config;
    const double hfov = props.maxPan - props.minPan;
    cfg.repeatFirst = std::fabs(hfov - 360.0) < 0.0001;
    cfg.spherical = props.spherical;
    p.section.panLeft = 0.0;
    p.section.panRight = hfov;
    p.section.tiltTop = props.minTilt;
    p.section.tiltBottom = props.maxTilt;
    double horizon;
    if (props.spherical && props.maxTilt != props.minTilt) {
        horizon = -props.minTilt / (props.maxTilt - props.minTilt);
    } else if (props.minTilt == 0.0) {
        horizon = 0.0;
    } else {
        p.SizeUpdate();
        horizon = std::tan(-props.minTilt * kPi / 180.0) * (double(p.width) / std::max(1, int(p.height)));
        if (hfov > 0) horizon /= hfov * kPi / 180.0;
    }
    p.importedPanoFlag = true;
    p.importedFov = hfov;
    p.importedHorizon = horizon;
    cfg.repeatFirst = hfov >= 359.9999;
    p.CalcFOV(kvl::tPanoEditMode(0));
    return std::fabs(p.section.tiltTop - props.minTilt) < kTiltTolerance &&
           std::fabs(p.section.tiltBottom - props.maxTilt) < kTiltTolerance;
}
