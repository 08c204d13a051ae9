// The brightness, contrast and gamma filter (entry FXEntry3, parameter id 6):
// every colour component goes through a contrast table shifted by the
// brightness, then through a gamma table. Both tables are rebuilt on every
// call of the effect.
#include "filters/BrightnessTables.h"
#include "filters/EffectFrame.h"
#include "filters/EntryCommon.h"
#include "filters/FilterParams.h"
#include "filters/FilterDialogs.h"
#include "filters/FilterState.h"

#include <algorithm>
#include <cmath>

namespace kvl {

using fx::BCLut;
using fx::fill_gamma_lut;
using fx::GammaLut;
using fx::Lut;

namespace {

_EffectRecord* gfx7 = nullptr;
BrightnessValues Vals7{0, 0, 1.0f};
RawFilterParams par7{fxIdBrightnessContrast, kBrightnessBlockBytes, nullptr};
fx::DisplayName fxname7(QT_TRANSLATE_NOOP("QObject", "Helligkeit/Kontrast"));

struct BrightnessDescriptor {
    FXBatchDescriptor head;
    FXBatchValue values[3];
} ba_hk;
static_assert(sizeof(BrightnessDescriptor) == 256);

} // namespace

void fx::fill_gamma_lut()
{
    const double gamma = Vals7.gamma;
    for (int i = 0; i < 256; ++i) {
        double v = std::pow(i / 255.0, 1.0 / gamma) * 255.0;
        // Keeps a gamma from outside the dialog's range within the table.
        v = v >= 0 ? std::min(v, 255.0) : 0.0;
        GammaLut[i] = int(v);
    }
}

namespace {

template <class C, unsigned Max>
void apply(const _EffectRecord* r, const fx::FrameArea& a)
{
    fx::forEachRow(r, a, fx::kProgressBound, [&](int, const void* src, void* dst) {
        fx::mapRow<C, Max>(static_cast<const C*>(src), static_cast<C*>(dst), a.x0, a.x1,
                           [](const C* s, unsigned out[3]) {
                               for (int c = 0; c < 3; ++c) {
                                   if constexpr (Max == 255)
                                       out[c] = unsigned(GammaLut[Lut[s[c]]]);
                                   else
                                       out[c] = fx::lookup16(GammaLut, fx::lookup16(Lut, s[c]));
                               }
                           });
    });
}

int effect7()
{
    // One read of the record: the entry may set it anew from the GUI thread
    // while a preview worker runs.
    const _EffectRecord* const rec = gfx7;
    fx::FrameArea a;
    if (!fx::beginFrame(rec, a))
        return 0;
    BCLut(Vals7.contrast, Vals7.brightness);
    fill_gamma_lut();
    fx::reportStart(rec);
    if (a.is16)
        apply<uint16_t, 65535>(rec, a);
    else
        apply<uint8_t, 255>(rec, a);
    return 0;
}

void fillDescriptor()
{
    ba_hk.head = {sizeof(BrightnessDescriptor), 1, fxIdBrightnessContrast, 3};
    fx::setBatchValue(ba_hk.values[0], -127, 128, 0, QT_TRANSLATE_NOOP("QObject", "Kontrast"));
    fx::setBatchValue(ba_hk.values[1], -255, 255, 0, QT_TRANSLATE_NOOP("QObject", "Helligkeit"));
    fx::setBatchValue(ba_hk.values[2], 0, 250, 100, QT_TRANSLATE_NOOP("QObject", "Gamma"));
}

// Values from an edit history or from batch settings are held to the
// dialog's ranges: a contrast below them would invert the picture.
void sanitize()
{
    Vals7.gamma = float(fx::saneGamma(Vals7.gamma));
    Vals7.contrast = std::clamp(Vals7.contrast, fx::kMinContrast, fx::kMaxContrast);
    Vals7.brightness = std::clamp(Vals7.brightness, -fx::kMaxBrightness, fx::kMaxBrightness);
}

} // namespace

namespace fx {

namespace {
QMutex brightnessLock;
int brightnessPreview()
{
    QMutexLocker guard(&brightnessLock);
    return effect7();
}
} // namespace

FilterState<BrightnessValues> brightnessState() { return {Vals7, brightnessLock, gfx7, brightnessPreview}; }

} // namespace fx

} // namespace kvl

using namespace kvl;

FX_ENTRY void FXEntry3(unsigned cmd, _EffectRecord* rec, intptr_t* io)
{
    gfx7 = rec;
    static const fx::EffectCommands brightness{
        DoParameters7,
        [] { Vals7 = {0, 0, 1.0f}; return intptr_t(7); },
        effect7,
        fxname7,
        [] { fillDescriptor(); return static_cast<const void*>(&ba_hk); },
        [] {
            const BrightnessValues saved = Vals7;
            Vals7.contrast = ba_hk.values[0].value;
            Vals7.brightness = ba_hk.values[1].value;
            Vals7.gamma = std::max(0.25f, float(ba_hk.values[2].value) / 100.0f);
            sanitize();
            const int result = effect7();
            Vals7 = saved;
            return result;
        },
        [] {
            par7 = {fxIdBrightnessContrast, kBrightnessBlockBytes, reinterpret_cast<uint8_t*>(&Vals7)};
            return static_cast<const RawFilterParams*>(&par7);
        },
        [](const RawFilterParams& block) {
            fx::copyLeading(Vals7, block, kBrightnessBlockBytes);
            sanitize();
        },
    };
    fx::runCommand(brightness, cmd, rec, io);
}
