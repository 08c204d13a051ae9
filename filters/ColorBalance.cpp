// The colour-balance filter (entry FXEntry6, parameter id 100): red, green
// and blue shift separately in the shadows, midtones and highlights through
// weight ramps over the level; optionally each pixel keeps its brightness
// (its largest component), taking only hue and saturation from the shift.
#include "filters/ColorConversion.h"
#include "filters/EffectFrame.h"
#include "filters/EntryCommon.h"
#include "filters/FilterParams.h"
#include "filters/FilterDialogs.h"
#include "filters/FilterState.h"

#include <algorithm>
#include <cstring>

namespace kvl {

namespace {

_EffectRecord* gfx3 = nullptr;
BalanceValues balVals{};
RawFilterParams par3{fxIdColorBalance, kBalanceBlockBytes, nullptr};
fx::DisplayName fxname3(QT_TRANSLATE_NOOP("QObject", "Farbausgleich"));
FXBatchDescriptor batch3{12, 1, fxIdColorBalance, 0};

int32_t w_low[256], w_med[256], w_hi[256];
uint8_t r_look3[256], g_look3[256], b_look3[256];

void calc_add_subs()
{
    for (int i = 0; i < 256; ++i) {
        w_low[i] = std::max(255 - 2 * i, 0);
        w_med[i] = i < 128 ? 2 * i : 255;
        w_hi[i] = std::max(2 * i - 255, 0);
    }
}

// The weights are built once at load as well, so that an effect run before
// the host's first reset still shifts by the ramps.
[[maybe_unused]] const bool weightsBuilt = (calc_add_subs(), true);

void calc_lookup()
{
    uint8_t* tables[3] = {r_look3, g_look3, b_look3};
    for (int c = 0; c < 3; ++c)
        for (int i = 0; i < 256; ++i) {
            // 64-bit so that shifts from any stored block cannot overflow.
            const long long shift = ((long long)w_low[i] * balVals.shadows[c] +
                                     (long long)w_med[i] * balVals.midtones[c] +
                                     (long long)w_hi[i] * balVals.highlights[c]) / 255;
            tables[c][i] = uint8_t(std::clamp<long long>(i + shift, 0, 255));
        }
}

} // namespace

_tHSB rgb2hsb(_tRGBF c)
{
    const float mx = std::max({c.red, c.green, c.blue});
    const float mn = std::min({c.red, c.green, c.blue});
    const float chroma = mx - mn;
    _tHSB h{0.0f, mx > 0 ? chroma / mx : 0.0f, mx};
    if (h.saturation == 0)
        return h;
    if (c.red == mx)
        h.hue = (c.green - c.blue) * 60 / chroma;
    else if (c.green == mx)
        h.hue = (c.blue - c.red) * 60 / chroma + 120;
    else
        h.hue = (c.red - c.green) * 60 / chroma + 240;
    if (h.hue < 0)
        h.hue += 360;
    if (h.hue > 360)
        h.hue -= 360;
    return h;
}

_tRGBF hsb2rgb(_tHSB h)
{
    const float v = h.brightness;
    if (h.saturation == 0)
        return {v, v, v};
    const float hue = h.hue == 360.0f ? 0.0f : h.hue;
    const float sector = hue / 60;
    const int i = int(sector);
    const float f = sector - i;
    const float s = h.saturation;
    const float p = (1 - s) * v;
    const float q = (1 - s * f) * v;
    const float t = (1 - s * (1 - f)) * v;
    switch (i) {
    case 1: return {q, v, p};
    case 2: return {p, v, t};
    case 3: return {p, q, v};
    case 4: return {t, p, v};
    case 5: return {v, p, q};
    default: return {v, t, p};
    }
}

uint32_t rgbf2rgb(_tRGBF c)
{
    // A component outside 0 .. 1 is held at the nearest end (NaN at 0), so
    // that it neither spills into its neighbour nor converts out of range.
    const auto byte = [](float x) { return x > 0 ? uint32_t(std::min(x, 1.0f) * 255 + 0.5f) : 0u; };
    return byte(c.red) | byte(c.green) << 8 | byte(c.blue) << 16;
}

_tRGBF rgb2rgbf(uint32_t c)
{
    return {float(c & 255) / 255, float((c >> 8) & 255) / 255, float((c >> 16) & 255) / 255};
}

namespace {

template <class C, unsigned Max>
void apply(const _EffectRecord* r, const fx::FrameArea& a)
{
    const bool keep = balVals.keepBrightness != 0;
    fx::forEachRow(r, a, fx::kProgressBound, [&](int, const void* src, void* dst) {
        fx::mapRow<C, Max>(static_cast<const C*>(src), static_cast<C*>(dst), a.x0, a.x1,
                           [keep](const C* s, unsigned out[3]) {
                               if constexpr (Max == 255) {
                                   out[fx::kRed] = r_look3[s[fx::kRed]];
                                   out[fx::kGreen] = g_look3[s[fx::kGreen]];
                                   out[fx::kBlue] = b_look3[s[fx::kBlue]];
                               } else {
                                   out[fx::kRed] = fx::lookup16(r_look3, s[fx::kRed]);
                                   out[fx::kGreen] = fx::lookup16(g_look3, s[fx::kGreen]);
                                   out[fx::kBlue] = fx::lookup16(b_look3, s[fx::kBlue]);
                               }
                               if (!keep)
                                   return;
                               const float F = float(Max);
                               _tHSB h = rgb2hsb({out[fx::kRed] / F, out[fx::kGreen] / F, out[fx::kBlue] / F});
                               h.brightness = float(std::max({s[fx::kRed], s[fx::kGreen], s[fx::kBlue]})) / F;
                               const _tRGBF c = hsb2rgb(h);
                               const auto scale = [F](float x) {
                                   return unsigned(Max == 255 ? x * F + 0.5f : x * F);
                               };
                               out[fx::kRed] = scale(c.red);
                               out[fx::kGreen] = scale(c.green);
                               out[fx::kBlue] = scale(c.blue);
                           });
    });
}

int effect3()
{
    // One read of the record: the entry may set it anew from the GUI thread
    // while a preview worker runs.
    const _EffectRecord* const rec = gfx3;
    fx::FrameArea a;
    if (!fx::beginFrame(rec, a))
        return 0;
    calc_lookup();
    fx::reportStart(rec);
    if (a.is16)
        apply<uint16_t, 65535>(rec, a);
    else
        apply<uint8_t, 255>(rec, a);
    return 0;
}

void reset()
{
    std::memset(balVals.shadows, 0, sizeof balVals.shadows);
    std::memset(balVals.midtones, 0, sizeof balVals.midtones);
    std::memset(balVals.highlights, 0, sizeof balVals.highlights);
    balVals.keepBrightness = 0;
    balVals.range = 0; // the reserved bytes are left as they are
    calc_add_subs();
}

} // namespace

namespace fx {

namespace {
QMutex balanceLock;
int balancePreview()
{
    QMutexLocker guard(&balanceLock);
    return effect3();
}
} // namespace

FilterState<BalanceValues> balanceState() { return {balVals, balanceLock, gfx3, balancePreview}; }

} // namespace fx

} // namespace kvl

using namespace kvl;

FX_ENTRY void FXEntry6(unsigned cmd, _EffectRecord* rec, intptr_t* io)
{
    gfx3 = rec;
    static const fx::EffectCommands balance{
        DoParameters3,
        [] { reset(); return intptr_t(7); },
        effect3,
        fxname3,
        [] { batch3 = {12, 1, fxIdColorBalance, 0}; return static_cast<const void*>(&batch3); },
        nullptr,
        [] {
            par3 = {fxIdColorBalance, kBalanceBlockBytes, reinterpret_cast<uint8_t*>(&balVals)};
            return static_cast<const RawFilterParams*>(&par3);
        },
        [](const RawFilterParams& block) { fx::copyLeading(balVals, block, kBalanceBlockBytes); },
    };
    fx::runCommand(balance, cmd, rec, io);
}
