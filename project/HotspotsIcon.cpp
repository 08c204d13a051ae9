// The built-in lens-flare icon: a warm glow with a bright core and a faint
// ring, computed once when first used (64 x 64, R, G, B, A, plain alpha).
#include "project/Hotspots.h"

#include <algorithm>
#include <cmath>

namespace kvl {

namespace {

const LensFlareIcon& makeLensFlareIcon()
{
    static LensFlareIcon icon = [] {
        LensFlareIcon i{64, 64, 4, {}};
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x) {
                const double dx = (x + 0.5 - 32.0) / 32.0, dy = (y + 0.5 - 32.0) / 32.0;
                const double r = std::sqrt(dx * dx + dy * dy);
                const double core = std::exp(-r * r * 18.0);
                const double glow = std::max(0.0, 1.0 - r) * 0.55;
                const double ring = std::exp(-std::pow((r - 0.78) / 0.05, 2.0)) * 0.35;
                const double a = std::clamp(core + glow + ring, 0.0, 1.0);
                uint8_t* p = i.pixels + (y * 64 + x) * 4;
                p[0] = 255;
                p[1] = uint8_t(std::clamp(200.0 + 55.0 * core, 0.0, 255.0));
                p[2] = uint8_t(std::clamp(140.0 + 115.0 * core, 0.0, 255.0));
                p[3] = uint8_t(std::lround(a * 255.0));
            }
        return i;
    }();
    return icon;
}

} // namespace

const LensFlareIcon& g_image = makeLensFlareIcon();

} // namespace kvl
