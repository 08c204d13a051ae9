// The levels filter (entry FXEntry5, parameter id 101): per channel a table
// from black point, white point, gamma and output range, then the master
// table. Inputs outside the black and white points are extrapolated (the
// gamma curve mirrored below), limited only by 0 and 255.
#include "filters/EffectFrame.h"
#include "filters/EntryCommon.h"
#include "filters/FilterParams.h"
#include "filters/FilterDialogs.h"
#include "filters/FilterState.h"

#include <algorithm>
#include <cmath>

namespace kvl {

namespace {

// The record of the latest entry call; effect4 and the preview work on it.
_EffectRecord* gfx4 = nullptr;
LevelsValues levVals{};
RawFilterParams par4{fxIdLevels, kLevelsBlockBytes, nullptr};
fx::DisplayName fxname4(QT_TRANSLATE_NOOP("QObject", "Ebenenausgleich"));
FXBatchDescriptor batch4{12, 1, fxIdLevels, 0};

// Working tables for red, green, blue and master, rebuilt from levVals on each effect call that
// has something to draw.
uint8_t r_look[256], g_look[256], b_look[256], a_look[256];

// Fills one table. With input 50 to 200, gamma 2 and full output, entry 125 becomes x = 127.5,
// then sqrt(0.5) * 255 = 180 after truncation.
void calc_lookup(uint8_t* table, int inLow, int inHigh, int outLow, int outHigh, double gamma)
{
    // The exponent is 1 / gamma; a gamma of zero leaves the table as it was.
    if (gamma == 0)
        return;
    inLow = std::clamp(inLow, 0, 254);
    inHigh = std::clamp(inHigh, 1, 255);
    outLow = std::clamp(outLow, 0, 254);
    outHigh = std::clamp(outHigh, 1, 255);
    // Keeps the span at 1 or more, so the division below has no zero divisor: 200 and 100 become
    // 99 and 100.
    if (inLow >= inHigh)
        inLow = inHigh - 1;
    if (outLow >= outHigh)
        outLow = outHigh - 1;
    for (int i = 0; i < 256; ++i) {
        const double x = (i - inLow) * (255.0 / (inHigh - inLow));
        // Dividing by a number of x's own sign keeps the base of pow at zero or above; multiplying
        // by it restores the sign. Input 20 in the example above gives x = -51 and v = -114.
        const double m = x < 0 ? -255.0 : 255.0;
        const double v = std::trunc(std::pow(x / m, 1.0 / gamma) * m);
        const double y = outLow + v * (outHigh - outLow) / 255.0;
        // v may lie outside 0 to 255, so the result can pass the output range: v = -114 with
        // output 100 to 200 gives 55.
        table[i] = uint8_t(y >= 0 ? std::min(y, 255.0) : 0.0);
    }
}

void calc_lookups()
{
    uint8_t* tables[4] = {r_look, g_look, b_look, a_look};
    for (int i = 0; i < 4; ++i)
        calc_lookup(tables[i], levVals.inLow[i], levVals.inHigh[i], levVals.outLow[i], levVals.outHigh[i],
                    levVals.gamma[i]);
}

void reset()
{
    for (int i = 0; i < 4; ++i) {
        levVals.inLow[i] = 0;
        levVals.inHigh[i] = 255;
        levVals.outLow[i] = 0;
        levVals.outHigh[i] = 255;
        levVals.gamma[i] = 1.0;
    }
    // Selects index 0 for the dialog; the tables do not depend on it.
    levVals.channel = 0;
}

// The channel's table is applied first and the master table to its result. 16-bit components go
// through lookup16 on the same 256-entry tables.
template <class C, unsigned Max>
void apply(const _EffectRecord* r, const fx::FrameArea& a)
{
    fx::forEachRow(r, a, fx::kProgressBound, [&](int, const void* src, void* dst) {
        fx::mapRow<C, Max>(static_cast<const C*>(src), static_cast<C*>(dst), a.x0, a.x1,
                           [](const C* s, unsigned out[3]) {
                               if constexpr (Max == 255) {
                                   out[fx::kRed] = a_look[r_look[s[fx::kRed]]];
                                   out[fx::kGreen] = a_look[g_look[s[fx::kGreen]]];
                                   out[fx::kBlue] = a_look[b_look[s[fx::kBlue]]];
                               } else {
                                   out[fx::kRed] = fx::lookup16(a_look, fx::lookup16(r_look, s[fx::kRed]));
                                   out[fx::kGreen] = fx::lookup16(a_look, fx::lookup16(g_look, s[fx::kGreen]));
                                   out[fx::kBlue] = fx::lookup16(a_look, fx::lookup16(b_look, s[fx::kBlue]));
                               }
                           });
    });
}

int effect4()
{
    // One read of the record: the entry may set it anew from the GUI thread
    // while a preview worker runs.
    const _EffectRecord* const rec = gfx4;
    fx::FrameArea a;
    if (!fx::beginFrame(rec, a))
        return 0;
    // Built anew per call, so an edit in the dialog shows at the next call. The preview calls once
    // per line and holds levelsLock meanwhile.
    calc_lookups();
    fx::reportStart(rec);
    if (a.is16)
        apply<uint16_t, 65535>(rec, a);
    else
        apply<uint8_t, 255>(rec, a);
    return 0;
}

} // namespace

namespace fx {

namespace {
// Shared by the dialog's edits and the preview, so calc_lookups does not read a half-written
// record there.
QMutex levelsLock;
int levelsPreview()
{
    QMutexLocker guard(&levelsLock);
    return effect4();
}
} // namespace

// Hands out references to the globals: a write through the state is a write to levVals itself.
FilterState<LevelsValues> levelsState() { return {levVals, levelsLock, gfx4, levelsPreview}; }

} // namespace fx

} // namespace kvl

using namespace kvl;

FX_ENTRY void FXEntry5(unsigned cmd, _EffectRecord* rec, intptr_t* io)
{
    // Set before the command runs, since effect4 takes its record from here and not from an
    // argument.
    gfx4 = rec;
    static const fx::EffectCommands levels{
        DoParameters4,
        [] { reset(); return intptr_t(7); },
        effect4,
        fxname4,
        [] { batch4 = {12, 1, fxIdLevels, 0}; return static_cast<const void*>(&batch4); },
        nullptr,
        [] {
            // The block points at levVals itself, so its data follows later edits.
            par4 = {fxIdLevels, kLevelsBlockBytes, reinterpret_cast<uint8_t*>(&levVals)};
            return static_cast<const RawFilterParams*>(&par4);
        },
        [](const RawFilterParams& block) {
            // Gamma and channel are put in order after the copy. The ranges are stored as they
            // come, because calc_lookup limits them on its own copies.
            fx::copyLeading(levVals, block, kLevelsBlockBytes);
            for (double& g : levVals.gamma)
                g = fx::saneGamma(g);
            levVals.channel = std::clamp(levVals.channel, 0, 3);
        },
    };
    fx::runCommand(levels, cmd, rec, io);
}
