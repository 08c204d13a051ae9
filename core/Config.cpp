/*
 * Holds the global settings record and turns projection settings into one line of text and back.
 * Reading stores each field in the object as soon as it is parsed, so a text rejected later has
 * already changed the earlier fields. isSet is touched only by an empty text or a fully accepted
 * one.
 */
#include "core/Config.h"

#include "core/CLocale.h"

#include <algorithm>
#include <cstdlib>

namespace kvl {

_CONFIG globalConfig;
std::wstring ExeDir;
std::wstring AppDataDir;

std::string ProjectionSettings::toString() const
{
    if (!isSet) return {};
    // The last field needs its semicolon too, since the reader takes a field only when it finds
    // one behind it.
    return formatC("%d;%.4f;%.4f;%.4f;%.4f;%.4f;%d;%d;%d;%d;", kind, pan, tilt, hfov, planetTilt, planetZoom,
                   interpolation, maxWidth, maxHeight, validAreaOnly ? 1 : 0);
}

namespace {

int clampInt(const std::string& piece, int low, int high)
{
    // Text without a number parses as 0 and so ends at the nearest bound: "abc" as maxWidth gives
    // 10. Clamping before the cast keeps large values from wrapping.
    const long value = std::strtol(piece.c_str(), nullptr, 10);
    return int(std::clamp<long>(value, low, high));
}

double clampDouble(const std::string& piece, double low, double high)
{
    return std::clamp(parseDoubleC(piece.c_str()), low, high);
}

} // namespace

void ProjectionSettings::fromString(const std::string& text)
{
    if (text.empty()) {
        isSet = false;
        return;
    }
    constexpr int kFields = 10;
    int fields = 0;
    size_t start = 0;
    for (size_t end = text.find(';'); end != std::string::npos; end = text.find(';', start)) {
        const std::string piece = text.substr(start, end - start);
        start = end + 1;
        switch (fields) {
        case 0:
            kind = std::atoi(piece.c_str());
            if (kind != 1 && kind != 8 && kind != 256) return;
            break;
        case 1: pan = clampDouble(piece, 0.0, 360.0); break;
        case 2: tilt = clampDouble(piece, -90.0, 90.0); break;
        case 3: hfov = clampDouble(piece, 1.0, 160.0); break;
        case 4: planetTilt = clampDouble(piece, -90.0, 90.0); break;
        case 5: planetZoom = clampDouble(piece, 1.0, 100.0); break;
        case 6: interpolation = clampInt(piece, 0, 12); break;
        case 7: maxWidth = clampInt(piece, 10, 32000); break;
        case 8: maxHeight = clampInt(piece, 10, 32000); break;
        case 9: validAreaOnly = std::atoi(piece.c_str()) != 0; break;
        default: break; // pieces after the tenth are consumed and ignored
        }
        ++fields;
    }
    // start is just past the last semicolon, so trailing text such as "x" after the tenth field
    // fails the size test, and an eleventh field fails the count.
    if (fields == kFields && start == text.size())
        isSet = true;
}

} // namespace kvl
